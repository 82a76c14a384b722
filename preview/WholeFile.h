#pragma once
// Output files that are never seen half-written: the bytes go to a fresh
// file beside the target, which then takes the target's name at once.
#include <string>
#include <string_view>

namespace preview {

// Empty on success; otherwise what failed, naming the file. Nothing is left
// behind on failure.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

} // namespace preview
