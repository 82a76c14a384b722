/*
 * Moves whole files between disk and strings in binary mode, so line ends stay as stored, and
 * builds fixture paths below the directory compiled in as KESTRIVA_FIXTURES.
 */
#include "tests/support/HostFiles.h"

#include <fstream>
#include <iterator>

namespace testing_support {

std::string ReadHostFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteHostFile(const std::string& hostPath, std::string_view bytes)
{
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

std::string FixturePath(std::string_view relative)
{
    return std::string(KESTRIVA_FIXTURES) + "/" + std::string(relative);
}

std::string ReadFixture(std::string_view relative) { return ReadHostFile(FixturePath(relative)); }

// The last line gets its end too: "a" and "b" become "a\r\nb\r\n" by default, and an empty list
// gives empty text.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

} // namespace testing_support
