#pragma once
// The web page of the list: one HTML file that stands alone. Its style is
// inside it, it runs no script and loads nothing from elsewhere, and its
// Content-Security-Policy forbids scripts, so a caller's name that holds
// markup is shown as text and can never run.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace callers {

// The picture beside the table: a file in the page's folder and its size.
struct WebPicture {
    std::string file;
    unsigned width = 0, height = 0;
};

// One row as the page shows it; UTF-8 texts, not yet escaped.
struct WebRow {
    std::string name, city, speed, logon, logoff, calls;
};

struct WebPageContent {
    std::string nameHeading;              // "Name" or "Handle"
    std::vector<WebRow> rows;             // in the order shown
    std::optional<WebPicture> picture;    // none: the page says nothing of one
    std::time_t made = 0;
};

std::string WebPageHtml(const WebPageContent& content);

// Text made safe inside an element or a quoted attribute.
std::string HtmlEscaped(std::string_view text);

// The page's style sheet and the policy's hash of it: a change of the one
// needs the other (the tests compute the hash anew).
extern const char* const WebPageStyle;
extern const char* const WebPageStyleHash;

} // namespace callers
