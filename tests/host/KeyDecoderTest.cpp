#include "host/KeyDecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/HostFiles.h"

namespace host {
static std::ostream& operator<<(std::ostream& out, HostKey key)
{
    return out << "{" << int(key.character) << "," << int(key.scanCode) << "}";
}
} // namespace host

namespace {

using host::HostKey;
using host::KeyDecoder;

HostKey Char(uint8_t character) { return HostKey{character, 0}; }
HostKey Ext(uint8_t scan) { return HostKey{0, scan}; }

// Feeds bytes at time 0 and lets the terminal fall silent, as a poll long
// after the last byte would.
std::vector<HostKey> Decode(const std::string& terminal, const std::string& bytes)
{
    KeyDecoder decoder(terminal);
    std::vector<HostKey> keys;
    auto collect = [&](HostKey key) { keys.push_back(key); };
    decoder.feed(bytes, 0, collect);
    decoder.flushStale(10000, collect);
    return keys;
}

struct Case {
    const char* terminal;
    const char* bytes;
    std::vector<HostKey> keys;
};

void ExpectDecoded(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.terminal, c.bytes), c.keys) << c.terminal << " sending \"" << c.bytes << "\"";
}

TEST(KeyDecoder, FunctionKeysInXtermAndVt220AndLinuxForms)
{
    ExpectDecoded({
        {"xterm", "\x1bOP", {Ext(59)}},      {"xterm", "\x1bOQ", {Ext(60)}},
        {"xterm", "\x1bOR", {Ext(61)}},      {"xterm", "\x1bOS", {Ext(62)}},
        {"xterm", "\x1b[15~", {Ext(63)}},    {"xterm", "\x1b[17~", {Ext(64)}},
        {"xterm", "\x1b[18~", {Ext(65)}},    {"xterm", "\x1b[19~", {Ext(66)}},
        {"xterm", "\x1b[20~", {Ext(67)}},    {"xterm", "\x1b[21~", {Ext(68)}},
        {"vt220", "\x1b[11~", {Ext(59)}},    {"vt220", "\x1b[12~", {Ext(60)}},
        {"vt220", "\x1b[13~", {Ext(61)}},    {"vt220", "\x1b[14~", {Ext(62)}},
        {"vt220", "\x1bOP", {Ext(59)}},      {"vt220", "\x1b[21~", {Ext(68)}},
        {"linux", "\x1b[[A", {Ext(59)}},     {"linux", "\x1b[[B", {Ext(60)}},
        {"linux", "\x1b[[C", {Ext(61)}},     {"linux", "\x1b[[D", {Ext(62)}},
        {"linux", "\x1b[[E", {Ext(63)}},     {"linux", "\x1b[17~", {Ext(64)}},
        {"linux", "\x1b[20~", {Ext(67)}},    {"linux", "\x1b[21~", {Ext(68)}},
        // Keys beyond F10 and with Shift, Ctrl, Alt, as a PC keyboard gives them.
        {"xterm", "\x1b[23~", {Ext(133)}},   {"xterm", "\x1b[24~", {Ext(134)}},
        {"xterm", "\x1b[1;2P", {Ext(84)}},   {"xterm", "\x1b[21;5~", {Ext(103)}},
        {"xterm", "\x1b[1;3Q", {Ext(105)}},
    });
}

TEST(KeyDecoder, MovementKeys)
{
    ExpectDecoded({
        {"xterm", "\x1b[A", {Ext(72)}},   {"xterm", "\x1b[B", {Ext(80)}},   {"xterm", "\x1b[C", {Ext(77)}},
        {"xterm", "\x1b[D", {Ext(75)}},   {"xterm", "\x1bOA", {Ext(72)}},   {"xterm", "\x1bOD", {Ext(75)}},
        {"xterm", "\x1b[H", {Ext(71)}},   {"xterm", "\x1b[F", {Ext(79)}},   {"xterm", "\x1bOH", {Ext(71)}},
        {"xterm", "\x1bOF", {Ext(79)}},   {"xterm", "\x1b[1~", {Ext(71)}},  {"xterm", "\x1b[4~", {Ext(79)}},
        {"xterm", "\x1b[2~", {Ext(82)}},  {"xterm", "\x1b[3~", {Ext(83)}},  {"xterm", "\x1b[5~", {Ext(73)}},
        {"xterm", "\x1b[6~", {Ext(81)}},  {"linux", "\x1b[1~", {Ext(71)}},  {"linux", "\x1b[4~", {Ext(79)}},
        {"linux", "\x1b[A", {Ext(72)}},   {"linux", "\x1b[2~", {Ext(82)}},  {"linux", "\x1b[3~", {Ext(83)}},
        {"vt220", "\x1b[1~", {Ext(71)}},  {"vt220", "\x1b[4~", {Ext(79)}},  {"vt220", "\x1b[6~", {Ext(81)}},
        {"rxvt", "\x1b[7~", {Ext(71)}},   {"rxvt", "\x1b[8~", {Ext(79)}},
        {"xterm", "\x1b[1;5A", {Ext(141)}}, {"xterm", "\x1b[1;5D", {Ext(115)}}, {"xterm", "\x1b[1;3B", {Ext(160)}},
        {"xterm", "\x1b[3;5~", {Ext(147)}},
    });
}

TEST(KeyDecoder, ControlCharactersAndEditingKeys)
{
    ExpectDecoded({
        {"xterm", "\r", {Char(13)}},      {"xterm", "\t", {Char(9)}},        {"xterm", "\x7f", {Char(8)}},
        {"xterm", "\x08", {Char(8)}},     {"linux", "\x7f", {Char(8)}},      {"xterm", "\x01", {Char(1)}},
        {"xterm", "\x03", {Char(3)}},     {"xterm", "\x0b", {Char(11)}},     {"xterm", "\x0e", {Char(14)}},
        {"xterm", "\x11", {Char(17)}},    {"xterm", "\x13", {Char(19)}},     {"xterm", "\x1a", {Char(26)}},
        {"xterm", "\n", {Char(10)}},      {"xterm", "\x1c", {Char(28)}},     {"xterm", "\x1b[Z", {Ext(15)}},
        {"xterm", "\x1bOM", {Char(13)}},  {"xterm", "\x1b", {Char(27)}},     {"xterm", "\x1b\x1b", {Char(27), Char(27)}},
        {"xterm", "\x1bx", {Ext(45)}},    {"xterm", "\x1bq", {Ext(16)}},     {"xterm", "\x1b" "1", {Ext(120)}},
    });
}

TEST(KeyDecoder, TextArrivesAsCodePage437)
{
    ExpectDecoded({
        {"xterm", "aZ ~", {Char('a'), Char('Z'), Char(' '), Char('~')}},
        {"xterm", "\xe2\x96\x91", {Char(176)}},         // light shade
        {"xterm", "\xc3\xa9\xc3\xbc", {Char(130), Char(129)}},
        {"xterm", "\xe2\x98\xba", {Char(1)}},           // the smiling face of byte 1
        {"xterm", "\xe2\x82\xac", {}},                  // no glyph in the code page: dropped
        {"xterm", "ab\x1bOP\r", {Char('a'), Char('b'), Ext(59), Char(13)}},
        {"no-such-terminal", "\x1b[A\x1bOP", {Ext(72), Ext(59)}},
    });
}

class LoneEsc : public ::testing::Test {
protected:
    KeyDecoder decoder{"xterm"};
    std::vector<HostKey> keys;
    host::KeyDelivery collect = [this](HostKey key) { keys.push_back(key); };
};

TEST_F(LoneEsc, IsDeliveredOnceTheTerminalFallsSilent)
{
    decoder.feed("\x1b", 1000, collect);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.holdsPartialSequence());
    decoder.flushStale(1000 + decoder.waitMs() - 1, collect);
    EXPECT_TRUE(keys.empty());
    decoder.flushStale(1000 + decoder.waitMs(), collect);
    EXPECT_EQ(keys, std::vector<HostKey>{Char(27)});
    EXPECT_FALSE(decoder.holdsPartialSequence());
    decoder.feed("a", 2000, collect);
    EXPECT_EQ(keys, (std::vector<HostKey>{Char(27), Char('a')}));
}

TEST_F(LoneEsc, SequenceSplitAcrossReadsIsOneKey)
{
    decoder.feed("\x1b", 1000, collect);
    decoder.feed("[", 1010, collect);
    decoder.flushStale(1040, collect);   // silent for less than the wait since the last byte
    decoder.feed("A", 1050, collect);
    decoder.feed("\x1bO", 1060, collect);
    decoder.feed("P", 1070, collect);
    decoder.feed("\xe2\x96", 1080, collect);
    decoder.feed("\x91", 1090, collect);
    EXPECT_EQ(keys, (std::vector<HostKey>{Ext(72), Ext(59), Char(176)}));
}

// Esc [ [ is a whole sequence to libtermkey, and the start of F1..F5 on the
// Linux console: a read that ends after it must not cost the key.
TEST(KeyDecoder, LinuxConsoleFunctionKeySplitAfterEscBracketBracket)
{
    KeyDecoder decoder("linux");
    std::vector<HostKey> keys;
    auto collect = [&](HostKey key) { keys.push_back(key); };
    decoder.feed("x\x1b[[", 1000, collect);
    EXPECT_TRUE(decoder.holdsPartialSequence());
    decoder.feed("A", 1010, collect);
    decoder.feed("\x1b\x1b[", 1020, collect);
    decoder.feed("[", 1030, collect);
    decoder.feed("E", 1040, collect);
    EXPECT_EQ(keys, (std::vector<HostKey>{Char('x'), Ext(59), Ext(108)}));   // F1, Alt-F5

    // Nothing follows: the terminal falls silent and the sequence is dropped.
    decoder.feed("\x1b[[", 2000, collect);
    decoder.flushStale(2000 + decoder.waitMs(), collect);
    EXPECT_FALSE(decoder.holdsPartialSequence());
    decoder.feed("A", 5000, collect);
    EXPECT_EQ(keys.back(), Char('A'));
}

TEST_F(LoneEsc, PollingWithoutBytesDeliversNothingElse)
{
    decoder.flushStale(5000, collect);
    decoder.feed("q", 5000, collect);
    decoder.flushStale(9000, collect);
    EXPECT_EQ(keys, std::vector<HostKey>{Char('q')});
}

std::vector<HostKey> Letters(const std::string& letters)
{
    std::vector<HostKey> keys;
    for (char letter : letters)
        keys.push_back(Char(static_cast<uint8_t>(letter)));
    return keys;
}

// Control sequences with an intermediate byte (Esc [ - C, 9Bh / Z, ...) or
// a private mark after the introducer (Esc [ = ; 1 P, Esc [ ? C) once sent
// libtermkey reading past its key tables, also when they came after a key
// forced out of an unfinished string (Esc P ...); so did character-code
// sequences without their code (Esc [ u, Esc [ 27 ~, a code of 20 digits).
// They are no key: each is dropped up to its final byte, whole or arriving
// byte by byte, and the keys around them come through.
TEST(KeyDecoder, ControlSequencesLibtermkeyMisreadsAreDropped)
{
    struct Regression {
        const char* fixture;
        std::vector<HostKey> keys;
    };
    std::vector<HostKey> lettersThenUp = Letters("abcdefgh");
    lettersThenUp.push_back(Ext(72));
    const Regression regressions[] = {
        {"KeyDecoder-csi-intermediate-or-private-mark.bin", lettersThenUp},
        {"KeyDecoder-forced-key-before-csi-intermediate.bin", {Ext(25), Char('1'), Char('z')}},
        {"KeyDecoder-code-point-sequence-without-its-code.bin",
         {Char('a'), Char('b'), Char('c'), Char('d'), Char('e'), Char('f'), Char('g'), Char(1), Char(1)}},
    };
    for (const Regression& regression : regressions) {
        const std::string bytes = testing_support::ReadFixture("fuzz-regressions/" + std::string(regression.fixture));
        ASSERT_FALSE(bytes.empty()) << regression.fixture;
        for (const char* terminal : {"xterm", "vt220", "linux"}) {
            EXPECT_EQ(Decode(terminal, bytes), regression.keys) << regression.fixture << " on " << terminal;

            KeyDecoder decoder(terminal);
            std::vector<HostKey> keys;
            auto collect = [&](HostKey key) { keys.push_back(key); };
            for (char byte : bytes)
                decoder.feed(std::string(1, byte), 0, collect);
            decoder.flushStale(10000, collect);
            EXPECT_EQ(keys, regression.keys) << regression.fixture << " on " << terminal << ", byte by byte";
        }
    }
}

// When libtermkey's buffer is full of an unfinished string, a key is forced
// out of it and what was left goes in again; a sequence opened by those
// bytes is judged like any other.
TEST(KeyDecoder, ASequenceOpenedByWhatAForcedKeyLeftIsStillJudged)
{
    const std::string bytes = "\x1bP" + std::string(252, 'x') + "\x1b[-Cq";   // the string fills the buffer
    std::vector<HostKey> expected{Ext(25)};
    for (int i = 0; i < 252; ++i)
        expected.push_back(Char('x'));
    expected.push_back(Char('q'));
    EXPECT_EQ(Decode("xterm", bytes), expected);
}

} // namespace
