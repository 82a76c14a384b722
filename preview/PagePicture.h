#pragma once
// A page as a picture: what a caller's 80x25 screen shows after a stream of
// bytes, drawn by libansilove in the code page 437 VGA font (9 by 16 pixels
// a cell, so 720 by 400) with the 16 colours; blinking text is drawn in its
// colour.
#include <optional>
#include <string>
#include <string_view>

namespace preview {

constexpr int PictureCellWidth = 9, PictureCellHeight = 16;
constexpr int PictureColumns = 80, PictureRows = 25;

// The PNG file's bytes of the page the bytes draw; nullopt, with
// libansilove's complaint in problem, when it cannot draw them.
std::optional<std::string> DrawPage(std::string_view page, std::string& problem);

// What an error code of libansilove means, for the sysop.
std::string PictureLibraryProblem(int errorCode);

} // namespace preview
