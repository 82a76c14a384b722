#pragma once
// Whole files on the host, as tests read and write them: bytes in, bytes out.
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Every byte of the file; empty when it cannot be read.
std::string ReadHostFile(const std::string& hostPath);
// Replaces the file with bytes (its directory must exist); false when the
// bytes did not all go in.
bool WriteHostFile(const std::string& hostPath, std::string_view bytes);

// A file's text of lines: a line end after each.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

// The host path of a file kept beside the tests, "transcripts/x.ans" for
// tests/fixtures/transcripts/x.ans, and its bytes.
std::string FixturePath(std::string_view relative);
std::string ReadFixture(std::string_view relative);

} // namespace testing_support
