/*
 * Builds the large coloured screen for the door to send and turns captured bytes into forms that
 * can be searched or printed. The functions keep no state. MissingInOrder searches the raw bytes
 * and uses PlainText just to name a fragment in its report, so escape sequences in a fragment
 * count in the search.
 */
#include "tests/support/CallerStream.h"

#include <cstdio>
#include <sstream>

namespace peers {

const char* PhaseName(Phase phase)
{
    switch (phase) {
    case Phase::StartUp: return "StartUp";
    case Phase::RipWait: return "RipWait";
    case Phase::FileDisplay: return "FileDisplay";
    case Phase::List: return "List";
    case Phase::Prompt: return "Prompt";
    case Phase::Chat: return "Chat";
    }
    return "?";
}

std::string LargeScreen(std::size_t size)
{
    std::string screen = "\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m\r\n";
    for (int line = 1; screen.size() < size; ++line) {
        std::string text = "\x1b[0;3" + std::to_string(line % 7 + 1) + "m" + std::to_string(line) + " ";
        // The 78 counts the 7 bytes of the colour sequence too; at most 81 bytes leave 74 visible
        // columns, so no line wraps at 80.
        while (text.size() < 78)
            text += "\xb0\xb1\xb2 ";
        screen += text + "\r\n";
    }
    return screen + std::string(ScreenEnd) + "\x1b[0m\x1a";
}

std::string PlainText(std::string_view ansi)
{
    std::string plain;
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        if (ansi[i] != '\x1b') {
            plain.push_back(ansi[i]);
            continue;
        }
        // In \x1b[1;33mX the inner loop stops on m and the outer increment passes it. A sequence
        // cut off at the end swallows the rest, and an ESC without [ loses just the ESC.
        if (i + 1 < ansi.size() && ansi[i + 1] == '[') {
            i += 2;
            while (i < ansi.size() && !(ansi[i] >= 0x40 && ansi[i] <= 0x7e))
                ++i;
        }
    }
    return plain;
}

std::string Printable(std::string_view bytes, std::size_t limit)
{
    std::string shown;
    for (char c : bytes.substr(0, limit)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1b) {
            shown += "\\e";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            shown += code;
        } else {
            shown.push_back(c);
        }
    }
    if (bytes.size() > limit)
        shown += "... (" + std::to_string(bytes.size() - limit) + " bytes more)";
    return shown;
}

// Each search starts behind the previous match, so equal fragments need separate occurrences: A, A
// in the stream AB fails after byte 1.
std::string MissingInOrder(std::string_view stream, const std::vector<std::string>& fragments)
{
    std::size_t at = 0;
    for (const std::string& fragment : fragments) {
        std::size_t found = stream.find(fragment, at);
        if (found == std::string_view::npos) {
            std::ostringstream report;
            report << "\"" << PlainText(fragment) << "\" (" << fragment.size() << " bytes) not found after byte " << at
                   << " of " << stream.size();
            return report.str();
        }
        at = found + fragment.size();
    }
    return {};
}

} // namespace peers
