/*
 * Draws timed text effects through the door's output at the positions, colours and delays in
 * DoorConfig, which has to be loaded first. Each effect runs in the foreground: it writes, sleeps
 * and moves on, so its length is at least the sum of its delays. WaitWithPrompt only waits until a
 * key is there; its callers read that key afterwards.
 */
#include "door/DisplayEffects.h"

#include <string>

#include "door/ListColumns.h"
#include "machine/Clock.h"
#include "dos/Console.h"
#include "runtime/DoorInput.h"
#include "runtime/DoorOutput.h"

namespace {

constexpr uint8_t PulseColors[] = {8, 7, 15};
constexpr uint8_t White = 15;
constexpr uint8_t LightGrey = 7;

uint8_t lowByte(uint16_t value) { return static_cast<uint8_t>(value & 0xFF); }
int16_t position(uint16_t value) { return static_cast<int16_t>(value); }

void drawPrompt(uint8_t color)
{
    const kestriva::ConfigRecord& c = DoorConfig;
    DoorGotoXY(position(c.PromptColumn), position(c.PromptRow));
    DoorSetColor(color);
    DoorWrite(c.PromptText.value());
    dos::console::Delay(c.PromptDelay);
}

// With effect 0 a round draws the prompt in three pulse colours and then in its resting colour,
// four delays in all: 120 ms each makes 480 ms, and a key is noticed only between rounds.
void drawPromptRound()
{
    const kestriva::ConfigRecord& c = DoorConfig;
    if (c.PromptText.length == 0) {
        // Nothing to draw, but the empty write still tests the carrier, so
        // that a caller who hangs up here does not hold the line for ever.
        DoorWrite("");
        return;
    }
    if (c.PromptEffect == 0)
        for (uint8_t color : PulseColors)
            drawPrompt(color);
    DoorSetColor(lowByte(c.PromptColor));
    DoorGotoXY(position(c.PromptColumn), position(c.PromptRow));
    DoorWrite(c.PromptText.value());
    dos::console::Delay(c.PromptDelay);
}

// Overwrites the same cells with the same text, black on black, so the text must not change
// between drawing and erasing.
void erasePrompt()
{
    const kestriva::ConfigRecord& c = DoorConfig;
    DoorSetBackground(0);
    DoorSetColor(0);
    DoorGotoXY(position(c.PromptColumn), position(c.PromptRow));
    DoorWrite(c.PromptText.value());
}

} // namespace

void FlashName(uint16_t column, uint16_t row, const std::string& text)
{
    DoorGotoXY(position(column), position(row));
    dos::console::Delay(DoorConfig.FlashDelay);
    DoorSetColor(White);
    DoorWrite(text);
    dos::console::Delay(DoorConfig.FlashDelay);
    DoorSetColor(LightGrey);
    DoorGotoXY(position(column), position(row));
    DoorWrite(text);
    dos::console::Delay(DoorConfig.FlashDelay);
}

void WaitWithPrompt()
{
    do {
        drawPromptRound();
        DoorWatchTime();
    } while (!DoorKeyPressed());
    erasePrompt();
}

void ShineText()
{
    const kestriva::ConfigRecord& c = DoorConfig;
    std::string text = c.ReturnText.value();
    auto row = position(c.ReturnRow);
    // The text starts one column after ReturnColumn, so that character i, counted from 1, lies at
    // ReturnColumn + i.
    auto firstColumn = static_cast<int16_t>(c.ReturnColumn + 1);
    // Step 0 shows the text without a highlight, and each later step repaints it and whitens one
    // character: 28 characters take 29 steps of 130 ms, about 3.8 seconds.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        DoorGotoXY(firstColumn, row);
        DoorSetColor(lowByte(c.ReturnColor));
        DoorWrite(text);
        DoorGotoXY(firstColumn, row);
        DoorSetColor(White);
        if (i >= 1) {
            DoorGotoXY(static_cast<int16_t>(c.ReturnColumn + i), row);
            DoorWrite(text.substr(i - 1, 1));
        }
        dos::console::Delay(ShineStepMs);
        DoorWatchTime();
    }
}

void DrawDate()
{
    const kestriva::ConfigRecord& c = DoorConfig;
    if (c.DateMode != 0)
        return;
    DoorGotoXY(position(c.DateColumn), position(c.DateRow));
    pc::CalendarDate today = pc::GetDate();
    const std::string separator(1, static_cast<char>(c.DateSeparator));
    const std::string parts[] = {std::to_string(today.day), separator, std::to_string(today.month), separator,
                                 std::to_string(today.year)};
    // Even parts are numbers and odd ones separators, hence the alternating colours; numbers are
    // not padded, as in 5.3.2024.
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        DoorSetColor(lowByte(i % 2 == 0 ? c.DateColor : c.SeparatorColor));
        DoorWrite(parts[i]);
    }
}
