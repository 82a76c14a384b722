/*
 * Acts out a byte stream on the local text window through dos::console, one character at a time.
 * LocalWriteChar writes plain characters directly; once an escape is followed by "[", collect
 * gathers bytes until a final arrives, and interpretSequence then moves the cursor, clears or
 * changes colours. Progress lives in the single writer state, so a half-received sequence, bold,
 * blink and the saved cursor carry over between calls. Sequences are stored without the escape,
 * and the parsers start at index 1 because index 0 holds "[".
 */
#include "local/LocalScreenWriter.h"

#include <string>

#include "dos/Console.h"

namespace {

constexpr uint8_t FormFeed = 12;
constexpr uint8_t Tab = 9;
constexpr uint8_t Escape = 27;
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t TextEchoFinal = 14;   // ends a sequence and prints what was collected
constexpr std::size_t CollectorCapacity = 255;
constexpr int TabWidth = 8;

constexpr uint8_t BrightFlag = 8;
constexpr uint8_t BlinkFlag = 16;

struct WriterState {
    bool inSequence = false;
    // True only until the byte after the escape is seen; that byte must be "[" for the sequence to
    // go on.
    bool justSawEscape = false;
    std::string AnsiCollector;
    bool bold = false;
    bool blink = false;
    // Kept so that a list without a colour, such as "1", can set the same colour again with new
    // flags.
    uint8_t currentForeground = 0;   // ANSI index 0-7
    int savedColumn = 0;
    int savedRow = 0;
};

WriterState writer;

// What one attribute list has seen; cleared after every sequence.
struct AttributeFindings {
    bool reset = false;
    // Not set by 1, so applyEndRules can tell a lone "1" from a list that has already acted.
    bool attribute = false;
    bool foreground = false;
    bool background = false;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Each final listed here needs its case in interpretSequence; without one the sequence is
// collected and then dropped.
bool isFinal(uint8_t c)
{
    switch (c) {
    case TextEchoFinal:
    case 'A': case 'B': case 'C': case 'D':
    case 'H': case 'J': case 'K':
    case 'f': case 'k': case 'm': case 's': case 'u':
        return true;
    default:
        return false;
    }
}

// Reads a number at position: one digit, or two when the next character is
// a digit too. Returns false (position unchanged) when there is no digit.
bool readNumber(const std::string& text, std::size_t& position, int& number)
{
    // On failure number is untouched too, so callers preset it to their default.
    if (position >= text.size() || !isDigit(text[position]))
        return false;
    number = text[position] - '0';
    ++position;
    // A third digit is left for the next read: "133" gives 13, then 3.
    if (position < text.size() && isDigit(text[position])) {
        number = number * 10 + (text[position] - '0');
        ++position;
    }
    return true;
}

// The count of a cursor move: the number right after "[", else 1.
int moveCount(const std::string& sequence)
{
    std::size_t position = 1;
    int count = 1;
    readNumber(sequence, position, count);
    return count;
}

// The PC colour of an ANSI colour index, in its bright half or not.
uint8_t colorOfIndex(uint8_t index, bool bright)
{
    return static_cast<uint8_t>(dos::console::ColorOfAnsiIndex(index) + (bright ? BrightFlag : 0));
}

void setForeground(uint8_t pcColor, bool blinking)
{
    // The flags add up: a bright, blinking colour is the plain one plus 8 plus 16.
    dos::console::TextColor(static_cast<uint8_t>(pcColor + (blinking ? BlinkFlag : 0)));
}

void moveCursorVertically(int count)
{
    int column = dos::console::WhereX();
    int row = dos::console::WhereY();
    // A move past the edge is dropped whole, not shortened: from row 3, a count of -5 leaves the
    // cursor where it is.
    if (count < 0 && row + count >= 1)
        dos::console::GotoXY(column, row + count);
    else if (count > 0 && row + count <= 25)
        dos::console::GotoXY(column, row + count);   // the window's bottom applies too
}

void moveCursorHorizontally(int count)
{
    int column = dos::console::WhereX();
    int row = dos::console::WhereY();
    if (count < 0 && column + count >= 1)
        dos::console::GotoXY(column + count, row);
    else if (count > 0 && column + count <= 80)
        dos::console::GotoXY(column + count, row);
}

void positionCursor(const std::string& sequence)
{
    std::size_t position = 1;
    int row = 1;
    readNumber(sequence, position, row);
    ++position;   // the separator
    int column = 1;
    std::size_t finalPosition = sequence.size() - 1;
    // For "[5;10H" position is 3 and the final is at 5, so column becomes 10; for "[H" position 2
    // is past the final at 1 and both stay 1.
    if (position < finalPosition)
        readNumber(sequence, position, column);
    dos::console::GotoXY(column, row);
}

void applyParameter(int parameter, AttributeFindings& seen)
{
    if (parameter == 0) {
        seen.reset = true;
        seen.attribute = true;
        // Cleared at once, so later numbers in the same list can turn them on again, as in
        // "0;1;33".
        writer.bold = false;
        writer.blink = false;
    } else if (parameter == 1) {
        writer.bold = true;
    } else if (parameter == 2) {
        seen.attribute = true;
        dos::console::ClrScr();
    } else if (parameter == 5) {
        seen.attribute = true;
        writer.blink = true;
    } else if (parameter >= 30 && parameter <= 37) {
        seen.attribute = true;
        seen.foreground = true;
        writer.currentForeground = static_cast<uint8_t>(parameter - 30);
        uint8_t index = writer.currentForeground;
        // Uses the bold known so far: in "1;33" the 1 comes first, so index 3 gets its bright
        // colour.
        setForeground(colorOfIndex(index, writer.bold), writer.blink);
    } else if (parameter >= 40 && parameter <= 47) {
        seen.attribute = true;
        seen.background = true;
        dos::console::TextBackground(colorOfIndex(static_cast<uint8_t>(parameter - 40), false));
    }
}

// Settles what depends on the whole list, once all its numbers have been applied.
void applyEndRules(const AttributeFindings& seen)
{
    if (seen.foreground) {
        if (seen.reset && !seen.background)
            dos::console::TextBackground(0);
        // applyParameter has already set the colour with its flags; going on would overwrite it.
        return;
    }
    if (seen.reset) {
        writer.currentForeground = 7;
        dos::console::TextColor(7);
        if (!seen.background)
            dos::console::TextBackground(0);
    }
    uint8_t index = writer.currentForeground;
    if (!seen.attribute)
        dos::console::TextColor(colorOfIndex(index, true));
    // After "0;1" the TextColor(7) above carried no flag, so index 7 is set again in its bright
    // half.
    if (writer.bold || writer.blink)
        setForeground(colorOfIndex(index, writer.bold), writer.blink);
}

// The characters between "[" and the final: numbers applied in order, any
// other character only separating them.
void applyAttributeList(const std::string& sequence)
{
    AttributeFindings seen;
    // The index of the final, which is not part of the list.
    std::size_t end = sequence.size() - 1;
    std::size_t position = 1;
    while (position < end) {
        int parameter = 0;
        if (readNumber(sequence, position, parameter))
            applyParameter(parameter, seen);
        else
            ++position;
    }
    applyEndRules(seen);
}

void interpretSequence(const std::string& sequence)
{
    // back() needs a non-empty sequence; collect has stored at least "[" by then.
    switch (static_cast<uint8_t>(sequence.back())) {
    case 'K':
    case 'k':
        dos::console::ClrEol();
        break;
    case 's':
        writer.savedColumn = dos::console::WhereX();
        writer.savedRow = dos::console::WhereY();
        break;
    case 'u':
        dos::console::GotoXY(writer.savedColumn, writer.savedRow);
        break;
    case 'A':
        moveCursorVertically(-moveCount(sequence));
        break;
    case 'B':
        moveCursorVertically(moveCount(sequence));
        break;
    case 'C':
        moveCursorHorizontally(moveCount(sequence));
        break;
    case 'D':
        moveCursorHorizontally(-moveCount(sequence));
        break;
    case 'H':
    case 'f':
        positionCursor(sequence);
        break;
    case 'm':
    case 'J':
        // Clears share the list: the 2 of "[2J" reaches ClrScr in applyParameter.
        applyAttributeList(sequence);
        break;
    case TextEchoFinal:
        dos::console::WriteLn(sequence);
        break;
    default:
        break;   // a full collector ends on a character that is no final
    }
}

void abandonSequence()
{
    // Bold and blink go too, but the current foreground and the saved cursor stay.
    writer.bold = false;
    writer.blink = false;
    writer.inSequence = false;
    writer.justSawEscape = false;
    writer.AnsiCollector.clear();
}

void writeTab()
{
    // Bounded: a window narrower than a tab stop never reaches a multiple of 8.
    int written = 0;
    // Writes at least one space: from column 1 seven, ending at column 8; from column 8 eight,
    // ending at 16.
    do {
        dos::console::Write(uint8_t{' '});
        ++written;
    } while (dos::console::WhereX() % TabWidth != 0 && written < TabWidth);
}

void collect(uint8_t c)
{
    writer.justSawEscape = false;
    // Beyond the capacity bytes are not stored but still examined below, so a final can still end
    // the sequence.
    if (writer.AnsiCollector.size() < CollectorCapacity)
        writer.AnsiCollector.push_back(static_cast<char>(c));
    // A carriage return cancels the sequence without interpreting it.
    if (c == CarriageReturn) {
        writer.inSequence = false;
        writer.AnsiCollector.clear();
    } else if (isFinal(c)) {
        writer.inSequence = false;
        std::string sequence;
        // Leaves the collector empty for the next sequence.
        sequence.swap(writer.AnsiCollector);
        interpretSequence(sequence);
    }
}

} // namespace

void LocalWriteChar(uint8_t c)
{
    // Form feed and tab are tested first, so they act even inside a sequence and are never
    // collected.
    if (c == FormFeed) {
        dos::console::ClrScr();
    } else if (c == Tab) {
        writeTab();
    } else if (c == Escape) {
        writer.inSequence = true;
        writer.justSawEscape = true;
    } else if (writer.inSequence) {
        if (writer.justSawEscape && c != '[') {
            abandonSequence();
            dos::console::Write(Escape);
        } else {
            collect(c);
        }
    } else {
        dos::console::Write(c);
    }
}

void LocalWriteString(std::string_view text)
{
    for (char c : text)
        LocalWriteChar(static_cast<uint8_t>(c));
}

void LocalAnsiReset()
{
    // justSawEscape may keep its value: it is read only while inSequence is set, and the next
    // escape sets both.
    writer.inSequence = false;
    writer.AnsiCollector.clear();
    writer.bold = false;
    writer.blink = false;
}

void LocalWriterRestart() { writer = WriterState{}; }
