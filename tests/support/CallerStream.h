#pragma once
// What a caller receives in a session: the marks tests look for in it, the
// phases where it can go away, the screens tests send, and ways to search
// and show the bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

// Where in a session the caller can go away, in the order a session meets them.
enum class Phase { StartUp, RipWait, FileDisplay, List, Prompt, Chat };
const char* PhaseName(Phase phase);

// Marks in the caller's stream.
constexpr std::string_view RipQuery = "\x1b[!";
constexpr std::string_view ScreenTitle = "LAST CALLERS";
constexpr std::string_view Prompt = "MORE";
constexpr std::string_view ChatBanner = " The SYSOP wants to chat with you.       [ESC] to exit.";
constexpr std::string_view CarrierDropped = "Carrier Dropped, returning to BBS.";

// A screen of about size bytes: the title, numbered coloured lines, and
// ScreenEnd as its last line.
std::string LargeScreen(std::size_t size);
constexpr std::string_view ScreenEnd = "END OF THE SYSOP'S SCREEN";

// The door's text with its escape sequences taken out.
std::string PlainText(std::string_view ansi);

// Bytes shown for a failure message: ESC as \e, other controls as \xNN.
std::string Printable(std::string_view bytes, std::size_t limit = 4000);

// Empty when every fragment occurs in stream in this order; else which one
// is missing and where the search was.
std::string MissingInOrder(std::string_view stream, const std::vector<std::string>& fragments);

} // namespace peers
