#pragma once
// The picture of the web page: the list's first page as a caller sees it,
// drawn by kestriva-preview from the door's own stream (the sysop's screen,
// colours and all). The preview runs the door on a machine of its own, so
// it runs as a child process: found beside this program, else on PATH,
// started with its arguments and no shell, its files written into a
// scratch folder inside the web folder and the picture renamed from there.
#include <string>
#include <string_view>

#include "callers/WebFolder.h"
#include "callers/WebPageHtml.h"

namespace callers {

constexpr const char* PictureFileName = "callers.png";
// A preview that takes longer than this is stopped: the web folder's lock
// is held while it runs.
constexpr int LongestPreviewSeconds = 60;

// The preview to run: kestriva-preview as host::FindProgram finds it (in
// this program's own folder, then on PATH), else the name alone.
std::string PreviewProgram();

// Draws the first page of a list (the bytes of its records) as doorFolder's
// door shows it and writes it as callers.png in folder; bad input, naming
// what went wrong, when it cannot (callers.png then stays as it was).
WebPicture DrawCallersPicture(const WebFolder& folder, const std::string& doorFolder, std::string_view listBytes);

} // namespace callers
