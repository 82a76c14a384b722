// Whole door runs with a remote caller whose date is drawn in two colours
// of every kind (normal, bright, blinking, bright and blinking): what the
// caller's terminal shows of each character, and the exact sequence each
// change of colour sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/InProcessDoor.h"

namespace {

enum Kind { Normal, Bright, Blinking, BrightBlinking };
const char* const KindNames[] = {"normal", "bright", "blinking", "bright blinking"};

// The attribute part of a change to a colour of the kind in the row from
// one of the kind in the column: only what must be added, a reset ("0;")
// where an attribute must go.
const char* const AttributesFor[4][4] = {
    {"", "0;", "0;", "0;"},
    {"1;", "", "0;1;", "0;1;"},
    {"5;", "0;5;", "", "0;5;"},
    {"1;5;", "5;", "1;", ""},
};

// Two PC colours whose ANSI numbers differ from their own: green (2, ANSI
// 32) for the day, month and year, red (4, ANSI 31) for the separators.
constexpr uint8_t DateBase = 2, SeparatorBase = 4;
constexpr char DateAnsi = '2', SeparatorAnsi = '1';

uint8_t colourOf(uint8_t base, int kind) { return static_cast<uint8_t>(base + 8 * kind); }

std::string change(int toKind, char toAnsi, int fromKind)
{
    return std::string("\x1b[") + AttributesFor[toKind][fromKind] + "3" + toAnsi + "m";
}

// What a terminal draws a character with.
struct Pen {
    int foreground = 7;   // ANSI colour number
    bool bold = false;
    bool blink = false;
    int background = 0;
    bool operator==(const Pen&) const = default;
};

Pen penOf(char ansi, int kind)
{
    return Pen{ansi - '0', kind == Bright || kind == BrightBlinking, kind == Blinking || kind == BrightBlinking, 0};
}

std::string describe(const Pen& pen)
{
    return "colour 3" + std::to_string(pen.foreground) + (pen.bold ? " bold" : "") + (pen.blink ? " blinking" : "") +
           " on 4" + std::to_string(pen.background);
}

void applySelectGraphicRendition(const std::string& parameters, Pen& pen)
{
    std::vector<int> values{0};
    for (char c : parameters) {
        if (c == ';')
            values.push_back(0);
        else
            values.back() = values.back() * 10 + (c - '0');
    }
    for (int value : values) {
        if (value == 0)
            pen = Pen{};
        else if (value == 1)
            pen.bold = true;
        else if (value == 5)
            pen.blink = true;
        else if (value >= 30 && value <= 37)
            pen.foreground = value - 30;
        else if (value >= 40 && value <= 47)
            pen.background = value - 40;
    }
}

// The pens of the first count characters the caller's terminal draws after
// the first occurrence of start (the terminal having read everything
// before it), as an ECMA-48 terminal reads colour sequences.
std::vector<std::pair<char, Pen>> drawnAfter(const std::string& stream, const std::string& start, std::size_t count)
{
    std::vector<std::pair<char, Pen>> drawn;
    std::size_t from = stream.find(start);
    if (from == std::string::npos)
        return drawn;
    from += start.size();
    Pen pen;
    for (std::size_t i = 0; i < stream.size() && drawn.size() < count; ++i) {
        if (stream[i] == '\x1b' && i + 1 < stream.size() && stream[i + 1] == '[') {
            std::size_t final = stream.find_first_not_of("0123456789;", i + 2);
            if (final == std::string::npos)
                break;
            if (stream[final] == 'm')
                applySelectGraphicRendition(stream.substr(i + 2, final - i - 2), pen);
            i = final;
        } else if (i >= from && static_cast<uint8_t>(stream[i]) >= 0x20) {
            drawn.emplace_back(stream[i], pen);
        }
    }
    return drawn;
}

std::string runWithDateColours(uint8_t dateColour, uint8_t separatorColour)
{
    testing_support::DoorSetup setup = testing_support::RemoteCallerSetup();
    setup.config.DateColor = dateColour;
    setup.config.SeparatorColor = separatorColour;
    testing_support::InProcessDoor door(setup);
    door.caller().whileRunning(testing_support::AnswerEveryPrompt());
    EXPECT_EQ(door.run(), 0);
    door.caller().hangUp();
    return door.caller().received();
}

TEST(ColourTransitionTest, EveryChangeBetweenNormalBrightAndBlinkingSendsExactlyWhatItMust)
{
    // The test clock's day: 22 December 2026, drawn at column 60 of row 1.
    const std::string dateAt = "\x1b[1;60f";
    for (int dateKind = Normal; dateKind <= BrightBlinking; ++dateKind) {
        for (int separatorKind = Normal; separatorKind <= BrightBlinking; ++separatorKind) {
            SCOPED_TRACE(std::string("date ") + KindNames[dateKind] + ", separators " + KindNames[separatorKind]);
            std::string received =
                runWithDateColours(colourOf(DateBase, dateKind), colourOf(SeparatorBase, separatorKind));

            // What the caller sees: each digit in the date's colour, each dot
            // in the separators', whatever came before.
            std::vector<std::pair<char, Pen>> drawn = drawnAfter(received, dateAt, 10);
            ASSERT_EQ(drawn.size(), 10u);
            std::string text;
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                text.push_back(drawn[i].first);
                bool separator = drawn[i].first == '.';
                Pen wanted = separator ? penOf(SeparatorAnsi, separatorKind) : penOf(DateAnsi, dateKind);
                EXPECT_EQ(describe(drawn[i].second), describe(wanted)) << "character " << i + 1;
            }
            EXPECT_EQ(text, "22.12.2026");

            // And no more than that: each change adds only what it needs.
            std::string toSeparator = change(separatorKind, SeparatorAnsi, dateKind);
            std::string toDate = change(dateKind, DateAnsi, separatorKind);
            std::string expected = "22" + toSeparator + "." + toDate + "12" + toSeparator + "." + toDate + "2026";
            EXPECT_NE(received.find(expected), std::string::npos) << "no " << testing::PrintToString(expected);
        }
    }
}

} // namespace
