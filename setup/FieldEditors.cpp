/*
 * Lets the user change settings in place on a text screen. EditTextItem copies a field's value,
 * has EditLine run a LineEdit over it until Enter or Esc, applies the item's finishing rule and
 * stores the result. LineEdit handles one key at a time and redraws the field after changes.
 * EditColumn and EditExtra are shared inputs that must be set before EditLine runs. The Step
 * functions and ReadOneKey serve settings that change by a single key press.
 */
#include "setup/FieldEditors.h"

#include <algorithm>

#include "dos/Console.h"
#include "machine/Interrupts.h"
#include "machine/Registers.h"
#include "setup/MenuDrawing.h"

namespace kestriva {

// Read when a LineEdit is built. EditTextItem sets both this and EditExtra and does not put them
// back, so a direct caller of EditLine has to set its own.
uint8_t EditColumn = ValueColumn;
int16_t EditExtra = 0;

namespace {

constexpr uint8_t ShadeGlyph = 0xB1;   // ▒
// The last column a field may use: column 80 holds the settings frame.
constexpr int LastFieldColumn = 79;
constexpr std::size_t LongestText = 255;

namespace key {
constexpr uint8_t Backspace = 8, Enter = 13, Esc = 27;
// These are second bytes of extended keys and overlap with letters: 75 is also K. They may be
// compared only after the leading byte has been read.
constexpr uint8_t Home = 71, Left = 75, Right = 77, End = 79, Ins = 82, Del = 83;
} // namespace key

void setCursorShape(uint16_t shape)
{
    pc::Registers regs;
    regs.setAh(0x01);
    regs.cx = shape;
    pc::Intr(0x10, regs);
}

// One edit in progress: start column s, row r, cursor column c, capacity k.
class LineEdit {
public:
    // Edits the caller's string directly, with no copy to fall back on. The row comes from the
    // current cursor position, so the caller must place the cursor on the field's row first.
    LineEdit(const CharSet& allowed, int capacity, std::string& text)
        : allowed_(allowed), text_(text), start_(EditColumn), row_(dos::console::WhereY()), cursor_(EditColumn),
          capacity_(std::min<int>(capacity, static_cast<int>(LongestText)))
    {
    }

    void run()
    {
        redraw();
        for (bool done = false; !done;) {
            uint8_t b = dos::console::ReadKey();
            if (b >= 32) {
                // A character outside the allowed set is dropped without any sign on the screen.
                if (allowed_[b]) {
                    type(b);
                    redraw();
                }
                continue;
            }
            switch (b) {
            case key::Backspace:
                if (cursor_ > start_) {
                    // Removes the character to the left of the cursor, so the cursor has to move
                    // back with it.
                    text_.erase(static_cast<std::size_t>(position() - 1), 1);
                    --cursor_;
                    redraw();
                }
                break;
            case key::Enter:
                done = true;
                break;
            // Empties the text and ends the edit; the former value is not brought back.
            case key::Esc:
                text_.clear();
                cursor_ = start_;
                redraw();
                done = true;
                break;
            default:
                // An extended key arrives as a 0 byte followed by its code, and this second read
                // fetches the code.
                extendedKey(dos::console::ReadKey());
                break;
            }
        }
    }

private:
    // Turns the screen column into a string index: with the field starting at column 30, a cursor
    // at 33 stands on index 3.
    int position() const { return cursor_ - start_; }
    int length() const { return static_cast<int>(text_.size()); }

    // Below capacity a character is inserted, or in overwrite mode replaces the one under the
    // cursor or is appended at the end. In a full field only overwriting an existing character
    // works; other typing is ignored.
    void type(uint8_t b)
    {
        auto p = static_cast<std::size_t>(position());
        char ch = static_cast<char>(b);
        if (length() < capacity_) {
            if (insertMode_)
                text_.insert(p, 1, ch);
            else if (p < text_.size())
                text_[p] = ch;
            else
                text_.push_back(ch);
            ++cursor_;
        } else if (!insertMode_ && cursor_ < start_ + length()) {
            text_[p] = ch;
            ++cursor_;
        }
    }

    void extendedKey(uint8_t code)
    {
        switch (code) {
        case key::Del:
            if (cursor_ < start_ + length())
                text_.erase(static_cast<std::size_t>(position()), 1);
            redraw();
            break;
        case key::Ins:
            insertMode_ = !insertMode_;
            break;
        case key::Home:
            moveTo(start_);
            break;
        case key::End:
            moveTo(start_ + length());
            break;
        case key::Left:
            if (cursor_ > start_)
                moveTo(cursor_ - 1);
            break;
        case key::Right:
            // The cursor may stand one column past the last character, which is where typing
            // appends.
            if (cursor_ <= start_ + length() - 1)
                moveTo(cursor_ + 1);
            break;
        default:
            break;
        }
    }

    void moveTo(int column)
    {
        cursor_ = column;
        dos::console::GotoXY(cursor_, row_);
    }

    // Draws the text, then shades the unused capacity. The shading also wipes what a deletion
    // leaves behind: going from 5 to 4 characters with capacity 10 draws 6 shades, the first over
    // the old fifth character. The cursor is hidden meanwhile so it is not seen moving.
    void redraw()
    {
        HideCursor();
        dos::console::GotoXY(start_, row_);
        dos::console::TextColor(color::White);
        WriteGlyphs(text_, LastFieldColumn);
        dos::console::TextColor(color::DarkGrey);
        if (capacity_ > length())
            WriteGlyphs(std::string(static_cast<std::size_t>(capacity_ - length()), static_cast<char>(ShadeGlyph)),
                        LastFieldColumn);
        dos::console::GotoXY(cursor_, row_);
        ShowUnderlineCursor();
    }

    const CharSet& allowed_;
    std::string& text_;
    const int start_;
    const int row_;
    // An absolute screen column, kept from start_ to start_ + length() inclusive; the string
    // indexes above depend on that range.
    int cursor_;
    const int capacity_;
    // Each edit begins in insert mode, as Ins changes only the current one.
    bool insertMode_ = true;
};

// Changes a to z only; accented letters above 127 stay as they are.
void upperCase(std::string& text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
}

} // namespace

CharSet CharRange(uint8_t first, uint8_t last)
{
    CharSet set;
    // The counter is an int because a uint8_t could never pass a last value of 255 and the loop
    // would not end.
    for (int b = first; b <= last; ++b)
        set.set(static_cast<std::size_t>(b));
    return set;
}

// Bit 5 of the start line, the high byte, tells the BIOS to hide the cursor.
void HideCursor() { setCursorShape(0x3000); }
void ShowUnderlineCursor() { setCursorShape(0x0607); }

void EditLine(const CharSet& allowed, uint8_t lengthArgument, std::string& text)
{
    LineEdit edit(allowed, lengthArgument + EditExtra, text);
    edit.run();
}

// Runs the whole edit of one text setting. The field itself is untouched until the final assign,
// since the editing happens in a local copy.
void EditTextItem(uint8_t row, TextField& field, const TextItem& item)
{
    dos::console::TextColor(color::DarkGrey);
    WriteAt(ValueColumn, row, std::string(item.placeholderLength, static_cast<char>(ShadeGlyph)));
    dos::console::GotoXY(ValueColumn, row);
    dos::console::TextColor(color::White);
    EditColumn = ValueColumn;
    EditExtra = item.editExtra;
    std::string text = field.value();
    // Admits every byte from 32 up, including the CP437 characters above 127.
    EditLine(CharRange(32, 255), TextItemLengthArgument, text);
    switch (item.finish) {
    case TextFinish::UpperCase:
        upperCase(text);
        break;
    // Esc leaves an empty text, so it brings in the default here just as erasing everything does.
    case TextFinish::DefaultWhenEmpty:
        if (text.empty())
            text = item.emptyDefault;
        break;
    case TextFinish::AsTyped:
        break;
    }
    // Clears the shading and the typed text. The stored value is not drawn again here.
    WriteAt(ValueColumn, row, Spaces(item.spacesAfter));
    field.assign(text);
}

// Steps by one and returns to bottom after top: in the range 1 to 5, 4 gives 5 and 5 gives 1.
uint16_t StepNumeric(uint16_t value, uint16_t bottom, uint16_t top)
{
    value = static_cast<uint16_t>(value + 1);
    return value > top ? bottom : value;
}

uint16_t StepDelay(uint16_t value, uint16_t wrapValue)
{
    value = static_cast<uint16_t>(value + 20);
    // Tests for equality, so wrapValue must be reachable in steps of 20. With 100 the values run
    // 0, 20, 40, 60, 80 and back to 0.
    return value == wrapValue ? 0 : value;
}

uint16_t StepTwoWay(uint16_t value)
{
    value = static_cast<uint16_t>(value + 1);
    // Besides switching between 0 and 1, this brings a larger stored value such as 7 back to 0.
    return value >= 2 ? 0 : value;
}

int16_t StepTwoWay(int16_t value)
{
    // The sum is formed from the unsigned value and cast back, so -1 gives 0. Other negative
    // values also move up by one: -5 gives -4.
    value = static_cast<int16_t>(static_cast<uint16_t>(value) + 1);
    return value >= 2 ? 0 : value;
}

// Shows one shaded cell as a prompt, waits for a key and blanks the cell. The byte comes back
// unfiltered, so the caller decides which keys count and draws the new value.
uint8_t ReadOneKey(uint8_t row)
{
    dos::console::TextColor(color::DarkGrey);
    WriteAt(ValueColumn, row, std::string(1, static_cast<char>(ShadeGlyph)));
    dos::console::GotoXY(ValueColumn, row);
    dos::console::TextColor(color::White);
    uint8_t key = dos::console::ReadKey();
    WriteAt(ValueColumn, row, " ");
    return key;
}

} // namespace kestriva
