#pragma once
// The reading rules every drop file shares: the number rule, the name
// split, the lines of a text file, and the bounds of the numbers a session
// keeps (minutes, node, port).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bbsfiles {

// Leading spaces, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing after them; anything else, or a value
// that does not fit 32 bits, reads as 0.
int32_t ReadNumber(std::string_view text);

// Splits a full name: the characters before the first separator form the
// first name; every later non-separator character is appended to the last
// name. The space separates; with zeroSeparates byte 0 does too.
void SplitName(std::string_view fullName, std::string& firstName, std::string& lastName,
               bool zeroSeparates = false);

// A name written as two fields, first and last, as one: "RED FOX".
std::string JoinedName(std::string_view first, std::string_view last);

// A caller's line speed as a reader takes it from its drop file, and
// whether that reading makes the session a local one.
struct DropFileSpeed {
    int32_t baudRate = 0;
    bool local = false;
};

// The minutes a session keeps (16 bits): more than it can hold is as many as
// it holds, never a count cut to 16 bits; the door caps them at MAXTIME.
int16_t SessionMinutes(int32_t minutes);
// A node number as the list keeps it, 0 to 255; nullopt for any other.
std::optional<uint8_t> NodeNumber(int32_t node);
// A COM port number, 0 to 255; any other names no port (0).
uint8_t PortNumber(int32_t port);

// The lines of a text drop file as DOS reads them: a line ends at CR, LF or
// CR LF, the file at its end or at Ctrl-Z, and a line keeps at most 255
// characters. A line the file does not have reads as empty.
class TextLines {
public:
    static constexpr std::size_t LineLimit = 255;

    TextLines() = default;
    explicit TextLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // The first count lines of a file's bytes.
    static TextLines FromBytes(std::string_view bytes, int count);

    // Line number (1-based); empty where the file has none.
    std::string line(int number) const;
    int32_t number(int line) const { return ReadNumber(this->line(line)); }

private:
    std::vector<std::string> lines_;
};

// Every text drop file is read this far: beyond the last line any reader
// uses (DOOR.SYS line 36, the alias).
constexpr int TextLinesRead = 64;

} // namespace bbsfiles
