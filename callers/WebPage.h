#pragma once
// The list on the BBS's web page: index.html (the table), callers.png (the
// first page as a caller sees it, when the door's folder is named) and
// callers.json (list --json's lines), written into a folder a web server
// serves. The calls are those the door lists, in its order (the file's,
// the newest last), hidden callers never; the name is the one the door's
// HANDLE/NAME setting shows. One program draws at a time, under a lock on
// the web folder (never the list's, which nodes recording their calls
// wait for), from the list as it then is, and draws again when the list
// changed meanwhile: of pages drawn at once the last is of the newest list.
#include <optional>
#include <string>

namespace callers {

constexpr const char* PageFileName = "index.html";
constexpr const char* JsonFileName = "callers.json";

struct WebPageRequest {
    std::string folder;                 // the web folder
    std::optional<std::string> door;    // the door's folder, with KESTRIVA.DAT
};

// Writes the page's files; bad input when one cannot be written. A
// picture that cannot be drawn leaves the page without it (and is bad
// input once the rest is written).
void DrawWebPage(const WebPageRequest& request, const std::string& listPath);

// After a change of the list: the page drawn anew, a failure said on
// standard error and nothing more (the list is already written).
void RedrawWebPageAfterChange(const WebPageRequest& request, const std::string& listPath);

} // namespace callers
