// A line that speaks UTF-8 to its caller, over a line in memory: what the
// door's code page 437 bytes become on the wire, what the caller's UTF-8
// becomes for the door, and back-pressure through the translation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/MemoryLine.h"
#include "host/Utf8Line.h"

namespace {

struct Wrapped {
    host::MemoryLine* wire;
    host::Utf8Line line;

    Wrapped() : Wrapped(std::make_unique<host::MemoryLine>()) {}
    explicit Wrapped(std::unique_ptr<host::MemoryLine> inner) : wire(inner.get()), line(std::move(inner)) {}

    std::string send(const std::string& bytes)
    {
        for (char c : bytes)
            EXPECT_TRUE(line.send(static_cast<uint8_t>(c)));
        line.flush(true);
        std::string out = wire->delivered;
        wire->delivered.clear();
        return out;
    }
    std::string receive(const std::string& typed, std::size_t room = 64)
    {
        wire->type(typed);
        std::string got(room, '\0');
        got.resize(line.receive(reinterpret_cast<uint8_t*>(got.data()), room));
        return got;
    }
};

TEST(Utf8Line, TheDoorsBytesGoAsGlyphsEscapeSequencesAndControlsAsTheyAre)
{
    struct Case {
        const char* what;
        std::string door, wire;
    };
    const Case cases[] = {
        {"ASCII text", "Hello, 123", "Hello, 123"},
        {"box drawing", "\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},
        {"shades and blocks", "\xB0\xB1\xB2\xDB\xDC\xDF", "░▒▓█▄▀"},
        {"accented letters and signs", "G\x94teborg \x82\x81\x9B\xF8\xAB\xE1", "Göteborg éü¢°½ß"},
        {"the glyph of 255", "\xFF", "\u00A0"},
        {"control bytes that have pictures on a PC screen", "\x18\x1A", "\x18\x1A"},
        {"control bytes", std::string("\r\n\x07\x08\x7F\x00", 6), std::string("\r\n\x07\x08\x7F\x00", 6)},
        {"colour and position sequences", "\x1b[1;37;44m\xDB\x1b[23;27f\xB3", "\x1b[1;37;44m█\x1b[23;27f│"},
        {"a private sequence with its intermediate", "\x1b[?25l\xFE", "\x1b[?25l■"},
        {"the RIP query, left open, then text", "\x1b[!\r\n\xC4", "\x1b[!\r\n─"},
        {"a two-byte escape", "\x1b" "c\xCD", "\x1b" "c═"},
        {"an escape inside a sequence starts anew", "\x1b[1\x1b[0m\xB0", "\x1b[1\x1b[0m░"},
    };
    for (const Case& c : cases) {
        Wrapped w;
        EXPECT_EQ(w.send(c.door), c.wire) << c.what;
    }
}

TEST(Utf8Line, TheCallersUtf8ArrivesAsCodePage437Bytes)
{
    struct Case {
        const char* what;
        std::string typed, door;
    };
    const Case cases[] = {
        {"ASCII and control keys", "abc\r\x1b\x03", "abc\r\x1b\x03"},
        {"letters of the code page", "éÜñß", "\x82\x9A\xA4\xE1"},
        {"box drawing and shades", "╔░", "\xC9\xB0"},
        {"look-alikes of the code page's Greek", "β", "\xE1"},
        {"a character the code page lacks", "€x", "?x"},
        {"a glyph whose byte is a control byte", "♪☺", "??"},
        {"a stray continuation byte", "\x80" "a", "?a"},
        {"a character cut short", "\xC3" "a", "?a"},
        {"a character written too long", "\xC0\xAF", "??"},
        {"a surrogate", "\xED\xA0\x80", "?"},
        {"bytes that never start a character", "\xFF\xFE", "??"},
    };
    for (const Case& c : cases) {
        Wrapped w;
        EXPECT_EQ(w.receive(c.typed), c.door) << c.what;
    }
}

// The pictures a PC screen shows for the control bytes 01h..1Fh and 7Fh.
const char* const ControlPictures[] = {
    "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",
    "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", "⌂",
};

std::string controlByte(int index) { return std::string(1, static_cast<char>(index < 32 ? index : 0x7F)); }

TEST(Utf8Line, EveryControlByteCrossesAsItIsAndItsPictureNever)
{
    // 00h..1Fh and DEL, each between two letters.
    for (int index = 0; index <= 32; ++index) {
        std::string control = controlByte(index);
        SCOPED_TRACE("byte " + std::to_string(static_cast<uint8_t>(control[0])));
        Wrapped w;
        EXPECT_EQ(w.send("a" + control + "b"), "a" + control + "b") << "from the door";
        EXPECT_EQ(w.receive("a" + control + "b"), "a" + control + "b") << "from the caller";
    }
    // The caller's terminal may send the pictures themselves: none of them
    // becomes the control byte it stands for on a PC screen.
    for (int index = 1; index <= 32; ++index) {
        SCOPED_TRACE(ControlPictures[index - 1]);
        Wrapped w;
        EXPECT_EQ(w.receive(std::string("a") + ControlPictures[index - 1] + "b"), "a?b");
    }
}

TEST(Utf8Line, CharactersSplitBetweenReadsAndReadsOfLittleRoom)
{
    Wrapped w;
    EXPECT_EQ(w.receive("\xE2\x95"), "");
    EXPECT_EQ(w.receive("\x94" "A"), "\xC9" "A");

    // One byte of room with half a character pending: the character cut
    // short and the byte that cut it make two bytes; the second waits for
    // the next read.
    Wrapped small;
    EXPECT_EQ(small.receive("\xC3", 1), "");
    EXPECT_EQ(small.receive("b", 1), "?");
    EXPECT_EQ(small.receive("", 1), "b");
}

TEST(Utf8Line, ALineThatTakesNoMoreHoldsTheRestOfACharacter)
{
    auto inner = std::make_unique<host::MemoryLine>();
    inner->batchLimit = 2;
    inner->setRoom(0);
    Wrapped w(std::move(inner));
    // Three bytes on the wire for one of the door's: two fit the batch, the
    // third waits, and the next byte is refused until it has gone.
    EXPECT_TRUE(w.line.send(0xC9));
    EXPECT_EQ(w.line.pendingOutput(), 3u);
    EXPECT_FALSE(w.line.send('A'));
    w.wire->setRoom(100);
    w.line.flush(true);
    EXPECT_TRUE(w.line.send('A'));
    w.line.flush(true);
    EXPECT_EQ(w.wire->delivered, "╔A");
    EXPECT_EQ(w.line.pendingOutput(), 0u);
}

// What the wrapped line is beyond its bytes: the caller it waits for, the
// terminal it is, its hang-up and its wake-ups.
struct ListeningTerminal : host::MemoryLine {
    std::string awaitedCaller() const override { return "127.0.0.1:2323"; }
    bool isControllingTerminal() const override { return true; }
    void hangUp() override { ++hangUps; }
    void inputReadable() override { ++wakeUps; }
    int hangUps = 0;
    int wakeUps = 0;
};

TEST(Utf8Line, TheWrappedLineAnswersForWhatItIs)
{
    auto inner = std::make_unique<ListeningTerminal>();
    ListeningTerminal* wire = inner.get();
    host::Utf8Line line(std::move(inner));
    EXPECT_EQ(line.awaitedCaller(), "127.0.0.1:2323");
    EXPECT_TRUE(line.isControllingTerminal());
    line.hangUp();
    line.inputReadable();
    EXPECT_EQ(wire->hangUps, 1);
    EXPECT_EQ(wire->wakeUps, 1);
}

} // namespace
