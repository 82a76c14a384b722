/*
 * Builds the whole page as one string from a WebPageContent and opens no file. WebPageHtml lays
 * down the head with its policy and style, then calls picture, table and madeAt in the order the
 * reader sees them. Texts from the content are plain until cell, heading or picture passes them
 * through HtmlEscaped, once, at the point where they enter the markup; the constants for the title
 * and the style go in as they stand.
 */
#include "callers/WebPageHtml.h"

namespace callers {

// The hash covers these bytes exactly as they stand between the style tags, so even one added
// space makes a browser drop the whole sheet.
const char* const WebPageStyle =
    "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}"
    "body{margin:0 auto;max-width:60em;padding:0.5em;background:#10101c;color:#e4e4e4;"
    "font:1em/1.4 system-ui,sans-serif}"
    "h1{font-size:1.4em;margin:0.3em 0}"
    "img{display:block;max-width:100%;height:auto;margin:0.5em 0;image-rendering:pixelated}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{padding:0.25em 0.4em;text-align:left;vertical-align:top}"
    "th{color:#6ff;border-bottom:1px solid #667}"
    "td{overflow-wrap:anywhere}"
    "td.number,td.time{white-space:nowrap}"
    "td.number{text-align:right}"
    "tbody tr:nth-child(odd){background:#1c1c2c}"
    "p.made{color:#aab;font-size:0.9em}"
    "@media (max-width:30em){body{font-size:0.85em;padding:0.25em}th,td{padding:0.2em 0.2em}}";

// base64 of the SHA-256 of WebPageStyle.
const char* const WebPageStyleHash = "sha256-AmtslXD5SL7qeFSD8Od9/g7AqBoLaMMjNJ01JDDK4/A=";

namespace {

constexpr const char* Title = "Last callers";
constexpr const char* PictureText =
    "The first page of the list as a caller sees it on the BBS; the same callers are in the table";
constexpr const char* NoCallsText = "No calls to show.";

// Everything is refused first, then pictures of the page's own origin and the one style sheet with
// this hash are let in. base-uri and form-action do not fall back on default-src, so they are
// named on their own. The sources are in single quotes because the attribute around them uses
// double ones.
std::string policy()
{
    return std::string("default-src 'none'; img-src 'self'; style-src '") + WebPageStyleHash +
           "'; base-uri 'none'; form-action 'none'";
}

// Names and towns break anywhere on a narrow screen; numbers and times never.
enum class Cell { Text, Number, Time };

std::string cell(const std::string& text, Cell kind = Cell::Text)
{
    // The two class names are the ones WebPageStyle selects on; rename them in both places, and
    // renew the hash.
    const char* start = kind == Cell::Number ? "<td class=\"number\">" : kind == Cell::Time ? "<td class=\"time\">" : "<td>";
    return start + HtmlEscaped(text) + "</td>";
}

std::string heading(const std::string& text) { return "<th scope=\"col\">" + HtmlEscaped(text) + "</th>"; }

std::string table(const WebPageContent& content)
{
    // With no rows a sentence stands in for the table, so no bare heading row is drawn.
    if (content.rows.empty())
        return std::string("<p>") + NoCallsText + "</p>\n";
    std::string html = "<table>\n<thead><tr>" + heading(content.nameHeading) + heading("City") + heading("Speed") +
                       heading("Logon") + heading("Logoff") + heading("Calls") + "</tr></thead>\n<tbody>\n";
    // The cells must keep the order of the six headings above, as nothing else ties a value to its
    // column.
    for (const WebRow& row : content.rows)
        html += "<tr>" + cell(row.name) + cell(row.city) + cell(row.speed, Cell::Number) +
                cell(row.logon, Cell::Time) + cell(row.logoff, Cell::Time) + cell(row.calls, Cell::Number) + "</tr>\n";
    return html + "</tbody>\n</table>\n";
}

std::string picture(const WebPageContent& content)
{
    if (!content.picture)
        return {};
    const WebPicture& p = *content.picture;
    // With width and height given a browser can keep the room free before the picture has loaded;
    // the style still shrinks it to a narrow screen.
    return "<p><img src=\"" + HtmlEscaped(p.file) + "\" width=\"" + std::to_string(p.width) + "\" height=\"" +
           std::to_string(p.height) + "\" alt=\"" + HtmlEscaped(PictureText) + "\"></p>\n";
}

// The local time, as HTML's datetime wants it (offset with a colon) and as
// people read it.
std::string madeAt(std::time_t made)
{
    std::tm local{};
    localtime_r(&made, &local);
    char machine[40], offset[8], shown[64];
    std::strftime(machine, sizeof machine, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local);
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M %Z", &local);
    // %z gives "+0200", five characters, and the colon put in at 3 makes "+02:00". Where no zone
    // is known it gives nothing, and the time then stands without an offset.
    std::string zone = offset;
    if (zone.size() == 5)
        zone.insert(3, ":");
    return "<p class=\"made\">Made <time datetime=\"" + std::string(machine) + zone + "\">" + HtmlEscaped(shown) +
           "</time>.</p>\n";
}

} // namespace

// Goes through the text once, so the ampersand of an entity just written is not escaped again.
// UTF-8 letters pass unchanged, since the bytes of a longer sequence are never one of these five
// characters.
std::string HtmlEscaped(std::string_view text)
{
    std::string escaped;
    // Only a first guess: a letter between two angle brackets grows from 3 characters to 9.
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string WebPageHtml(const WebPageContent& content)
{
    // The policy stands before the style because a policy in a meta element rules only what
    // follows it. No line break may come between the style tags and the sheet, or the hash no
    // longer fits.
    return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy() + "\">\n" +
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
           "<meta name=\"referrer\" content=\"no-referrer\">\n<title>" + Title + "</title>\n<style>" +
           WebPageStyle + "</style>\n</head>\n<body>\n<main>\n<h1>" + Title + "</h1>\n" + picture(content) +
           table(content) + madeAt(content.made) + "</main>\n</body>\n</html>\n";
}

} // namespace callers
