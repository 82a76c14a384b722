/*
 * Runs a chat on rows 19 to 24 in which sysop and caller type into the same text. Each key is
 * echoed in the colour of the side that typed it, then the line is wrapped if it passed the
 * margin. ChatState carries the unfinished word between keys, while the row comes from the console
 * cursor. Text fills rows 19 to 21 and 22 to 24 in turn, and each half is cleared on entry.
 */
#include "runtime/DoorChat.h"

#include <string>

#include "dos/Console.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorOutput.h"

namespace {

constexpr int BannerRow = 19;
constexpr int LowerHalfRow = 22;
constexpr int BottomRow = 24;
constexpr int RightMargin = 75;
constexpr char PromptCharacter = '\xAF';
constexpr uint8_t CallerColor = 14;
constexpr uint8_t SysopColor = 11;
constexpr std::size_t WordLimit = 255;

struct ChatState {
    // Starts false to match the SysopColor set before the loop, so a first key from the caller
    // changes the colour.
    bool previousKeyRemote = false;
    // Column just after the last space typed; 0 until a space follows Enter.
    int wrapColumn = 0;
    std::string pendingWord;
};

void clearRows(int from, int to)
{
    for (int row = from; row <= to; ++row) {
        DoorGotoXY(1, static_cast<int16_t>(row));
        DoorClearEol();
    }
}

void writeByte(uint8_t ch) { DoorWrite(std::string(1, static_cast<char>(ch))); }

// From row 24 this returns to row 19 and writes the prompt itself, whatever newLine says.
void makeRoom(bool newLine)
{
    if (dos::console::WhereY() == BottomRow) {
        clearRows(BannerRow, BannerRow + 2);
        DoorGotoXY(1, BannerRow);
        writeByte(PromptCharacter);
    } else if (newLine) {
        DoorWriteLine("");
    }
    if (dos::console::WhereY() == LowerHalfRow) {
        clearRows(LowerHalfRow, BottomRow);
        DoorGotoXY(1, LowerHalfRow);
    }
}

void followKeySource(ChatState& chat)
{
    if (LastKeyRemote == chat.previousKeyRemote)
        return;
    DoorSetColor(LastKeyRemote ? CallerColor : SysopColor);
    chat.previousKeyRemote = LastKeyRemote;
}

void endLine(ChatState& chat)
{
    if (dos::console::WhereY() > 23) {
        makeRoom(false);
    } else {
        // The line feed is enough, as handleKey has already echoed the carriage return.
        writeByte(10);
        if (dos::console::WhereY() == LowerHalfRow)
            makeRoom(false);
        writeByte(PromptCharacter);
    }
    chat.wrapColumn = 0;
    chat.pendingWord.clear();
}

void wrapAtMargin(ChatState& chat)
{
    if (dos::console::WhereX() <= RightMargin)
        return;
    if (chat.wrapColumn == 0) {
        makeRoom(true);
        return;
    }
    // As many take-backs as the word has characters beyond the wrap
    // column, counted once: with the local display off a backspace moves
    // the local cursor right like any other character.
    for (int column = dos::console::WhereX(); column > chat.wrapColumn; --column)
        DoorWrite("\x08 \x08");
    // With wrapColumn 70 and the cursor at 76, six take-backs have erased the word, which is
    // rewritten on the new row.
    makeRoom(true);
    DoorWrite(chat.pendingWord);
}

void handleKey(ChatState& chat, uint8_t key)
{
    // Must precede the echo, or the key would appear in the other side's colour.
    followKeySource(chat);
    writeByte(key);
    if (key == 8) {
        DoorWrite(" \x08");
        if (!chat.pendingWord.empty())
            chat.pendingWord.pop_back();
    } else if (key == 13) {
        endLine(chat);
    }
    if (key != 32 && key != 8 && key != 13 && chat.pendingWord.size() < WordLimit)
        chat.pendingWord.push_back(static_cast<char>(key));
    if (key == 32) {
        chat.wrapColumn = dos::console::WhereX();
        chat.pendingWord.clear();
    }
    wrapAtMargin(chat);
}

} // namespace

void DoorChat()
{
    DoorGotoXY(1, BannerRow);
    DoorSetColorPair(0, 6);
    DoorWrite(" The SYSOP wants to chat with you.       [ESC] to exit.");
    DoorClearEol();
    DoorSetColorPair(7, 0);
    clearRows(BannerRow + 1, BottomRow);
    DoorGotoXY(1, BannerRow + 1);
    writeByte(PromptCharacter);
    DoorSetColor(SysopColor);

    ChatState chat;
    uint8_t key = 0;
    do {
        key = DoorReadKey();
        // ESC is echoed too before it ends the loop.
        handleKey(chat, key);
    } while (key != 27);

    DoorSetColorPair(7, 0);
    clearRows(BannerRow, BottomRow);
}
