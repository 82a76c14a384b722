/*
 * Carries out each output operation twice, as bytes or ANSI sequences to a remote caller and as
 * console calls on the sysop's screen. CurrentForeground and CurrentBackground record the colours
 * last set, and the colour setters compare with them to send only what changes. LocalColors is a
 * separate record of the local console, because the status row uses colours there that the caller
 * does not get. With the local display off, text only moves the local cursor.
 */
#include "runtime/DoorOutput.h"

#include "local/LocalScreenWriter.h"
#include "dos/Console.h"
#include "dos/DosProcess.h"
#include "dos/ShortText.h"
#include "comm/PortLayer.h"
#include "runtime/DoorSession.h"

uint8_t CurrentForeground = 7;
uint8_t CurrentBackground = 0;
uint8_t DefaultForeground = 7;
uint8_t DefaultBackground = 0;
bool LocalAnsiWriter = false;
LocalColorRecord LocalColors;

namespace {

char ansiDigit(uint8_t color) { return static_cast<char>('0' + dos::console::AnsiIndexOfColor(color)); }

std::string foregroundCode(uint8_t color) { return {'3', ansiDigit(color)}; }
std::string backgroundCode(uint8_t color) { return {'4', ansiDigit(color)}; }

// The order matters: a value is the colour divided by 8 and also an index into the prefix table.
// Colours 0 to 7 are Normal, 8 to 15 Bright, 16 to 23 Blinking and 24 to 31 BrightBlinking. A
// colour above 31 would index past the table, so the setters reject it.
enum ColorClass { Normal, Bright, Blinking, BrightBlinking };

ColorClass classOf(uint8_t color) { return static_cast<ColorClass>(color / 8); }

// The attribute prefix for a change from the current foreground's class to
// the new one's: only what has to be added, or a reset when an attribute
// has to go.
const char* attributePrefix(uint8_t foreground, uint8_t currentForeground)
{
    // Rows are the new class, columns the current one. Normal to Blinking is row 2, column 0 and
    // only adds 5; Bright to Normal is row 0, column 1 and needs the reset, since no entry
    // switches off a single attribute.
    static const char* const prefixes[4][4] = {
        {"", "0;", "0;", "0;"},
        {"1;", "", "0;1;", "0;1;"},
        {"5;", "0;5;", "", "0;5;"},
        {"1;5;", "5;", "1;", ""},
    };
    return prefixes[classOf(foreground)][classOf(currentForeground)];
}

// A reset also puts the caller's background back to black, so whoever builds a sequence has to
// know whether to name the background again.
bool resets(std::string_view prefix) { return prefix.rfind("0;", 0) == 0; }

// Moves the cursor along its row without showing the text, for a local display that is off.
void advanceLocalCursor(std::size_t count)
{
    dos::console::GotoXY(dos::console::WhereX() + static_cast<int>(count), dos::console::WhereY());
}

void writeLocal(std::string_view text)
{
    if (DoorSession.LocalDisplayOff)
        advanceLocalCursor(text.size());
    else if (LocalAnsiWriter)
        LocalWriteString(text);
    else
        dos::console::Write(text);
}

void showLocalOffNotice()
{
    std::string_view banner = DoorBanner;
    // The banner has 24 characters, so it starts in column 28.
    dos::console::GotoXY(static_cast<int>((80 - banner.size()) / 2), 10);
    dos::console::Write(banner);
    dos::console::GotoXY(26, 12);
    dos::console::Write("Local screen mode turned off.");
    dos::console::GotoXY(1, 1);
}

// For texts at hand; sequences that must be built are built only for a
// remote caller.
void sendUnlessLocal(std::string_view sequence)
{
    if (!DoorSession.LocalMode)
        DoorSendRaw(sequence);
}

} // namespace

// Grey on black is the terminal's default and needs just the reset. Going from 10 to 2 on
// background 5 gives the prefix 0; then 32 and, because the reset dropped the background, 45.
// Without a reset the background still stands and is left out.
std::string ColorSequence(uint8_t foreground, uint8_t currentForeground, uint8_t currentBackground)
{
    if (foreground == 7 && currentBackground == 0)
        return "\x1b[0m";
    std::string_view prefix = attributePrefix(foreground, currentForeground);
    std::string sequence = "\x1b[" + std::string(prefix) + foregroundCode(foreground);
    if (resets(prefix) && currentBackground != 0)
        sequence += ";" + backgroundCode(currentBackground);
    return sequence + "m";
}

std::string BackgroundSequence(uint8_t background, uint8_t currentForeground)
{
    if (currentForeground == 7 && background == 0)
        return "\x1b[0m";
    return "\x1b[" + backgroundCode(background) + "m";
}

std::string ColorPairSequence(uint8_t foreground, uint8_t background, uint8_t currentForeground)
{
    if (foreground == 7 && background == 0)
        return "\x1b[0m";
    std::string_view prefix = attributePrefix(foreground, currentForeground);
    std::string sequence = "\x1b[" + std::string(prefix) + foregroundCode(foreground);
    // The background may be omitted only when a reset has just made it black. From 10 to 2 on
    // black 0;32 is enough, but from 7 to 2 on black the old background has to be replaced, giving
    // 32;40.
    if (!(resets(prefix) && background == 0))
        sequence += ";" + backgroundCode(background);
    return sequence + "m";
}

// Tests the carrier once before the text, not before each byte, and does not return if it is gone.
// Callers check LocalMode first, as there is no line in a local session.
void DoorSendRaw(std::string_view text)
{
    if (!PortCarrier())
        DoorCarrierLost();
    for (char c : text)
        PortSendChar(static_cast<uint8_t>(c));
}

void DoorWrite(std::string_view text)
{
    sendUnlessLocal(text);
    writeLocal(text);
}

void DoorWriteLine(std::string_view text)
{
    std::string withLineEnd = dos::ShortText(std::string(text) + "\r\n");
    sendUnlessLocal(withLineEnd);
    if (DoorSession.LocalDisplayOff) {
        // Writes nothing but leaves the cursor on the next row, as the shown line would.
        advanceLocalCursor(text.size());
        dos::console::WriteLn();
    } else if (LocalAnsiWriter) {
        LocalWriteString(withLineEnd);
    } else {
        dos::console::WriteLn(text);
    }
}

void DoorWriteChar(uint8_t ch)
{
    if (!DoorSession.LocalMode)
        PortSendChar(ch);
    if (DoorSession.LocalDisplayOff)
        advanceLocalCursor(1);
    else if (LocalAnsiWriter)
        LocalWriteChar(ch);
    else
        dos::console::Write(ch);
}

void LocalTextColor(uint8_t color)
{
    if (DoorSession.LocalColor)
        dos::console::TextColor(color);
    // Recorded even when local colour is off, so that the status row can save and restore a value
    // that matches the last request.
    LocalColors.foreground = color;
}

void LocalTextBackground(uint8_t color)
{
    if (DoorSession.LocalColor)
        dos::console::TextBackground(color);
    LocalColors.background = color;
}

void DoorSetColor(uint8_t foreground)
{
    if (foreground > 31 || foreground == CurrentForeground)
        return;
    // With the local display off the console keeps the status colours DoorClearScreen gave it;
    // only the caller's colour and the record change.
    if (!DoorSession.LocalDisplayOff)
        LocalTextColor(foreground);
    // The sequence depends on the colour being left, so CurrentForeground may be updated only
    // afterwards.
    if (!DoorSession.LocalMode)
        DoorSendRaw(ColorSequence(foreground, CurrentForeground, CurrentBackground));
    CurrentForeground = foreground;
}

void DoorSetBackground(uint8_t background)
{
    if (background > 7 || background == CurrentBackground)
        return;
    if (!DoorSession.LocalDisplayOff)
        LocalTextBackground(background);
    CurrentBackground = background;
    if (!DoorSession.LocalMode)
        DoorSendRaw(BackgroundSequence(background, CurrentForeground));
}

void DoorSetColorPair(uint8_t foreground, uint8_t background)
{
    if (foreground > 31 || background > 7)
        return;
    bool foregroundChanges = foreground != CurrentForeground;
    bool backgroundChanges = background != CurrentBackground;
    if (!foregroundChanges && !backgroundChanges)
        return;
    // If only one half changes, the single setter does the work; the combined sequence below is
    // for a change of both.
    if (!foregroundChanges) {
        DoorSetBackground(background);
        return;
    }
    if (!backgroundChanges) {
        DoorSetColor(foreground);
        return;
    }
    if (!DoorSession.LocalDisplayOff) {
        LocalTextColor(foreground);
        LocalTextBackground(background);
    }
    if (!DoorSession.LocalMode)
        DoorSendRaw(ColorPairSequence(foreground, background, CurrentForeground));
    CurrentForeground = foreground;
    CurrentBackground = background;
}

void DoorGotoXY(int16_t column, int16_t row)
{
    dos::console::GotoXY(column, row);
    // The sequence takes the row first: column 10, row 5 is sent as 5;10f.
    if (!DoorSession.LocalMode)
        DoorSendRaw("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f");
}

void DoorClearScreen()
{
    sendUnlessLocal("\x1b[2J");
    // The colours are set before the notice is written, so that it appears in the status colours.
    if (DoorSession.LocalDisplayOff) {
        LocalTextColor(DoorSession.StatusForeground);
        LocalTextBackground(DoorSession.StatusBackground);
    }
    dos::console::ClrScr();
    if (DoorSession.LocalDisplayOff)
        showLocalOffNotice();
}

void DoorClearEol()
{
    sendUnlessLocal("\x1b[K");
    dos::console::ClrEol();
}

// Writes to the console directly. DoorWriteLine would send to the caller, find no carrier and come
// back here without end.
void DoorCarrierLost()
{
    dos::console::WriteLn();
    dos::console::WriteLn("Carrier Dropped, returning to BBS.");
    pc::AddExitReport("Carrier Dropped, returning to BBS.");
    dos::Halt(0);
}

void DoorOutputReset()
{
    CurrentForeground = DefaultForeground = 7;
    CurrentBackground = DefaultBackground = 0;
    LocalAnsiWriter = false;
    LocalColors = {};
}
