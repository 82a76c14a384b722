// The two PCBoard records: field offsets, the speed and time rules of
// version 12, the name trimming and RIP flag of version 14/15, and records
// that are missing or too short.
#include <array>
#include <cstdint>
#include <string>

#include "runtime/DoorSession.h"
#include "runtime/DropFileReaders.h"
#include "runtime/PcBoardDropFiles.h"
#include "tests/dropfiles/DropFileTesting.h"
#include "tests/support/HostFiles.h"

using namespace dropfile_testing;

namespace {

using Bytes4 = std::array<uint8_t, 4>;

// A whole number in Microsoft binary format.
Bytes4 msBinary(int64_t value)
{
    // Zero has no highest set bit, and __builtin_clzll is undefined for 0, so it must leave before
    // the exponent is worked out.
    if (value == 0)
        return {0, 0, 0, 0};
    bool negative = value < 0;
    uint64_t magnitude = negative ? -value : value;
    // The position of the highest set bit: 15 for 36000, which lies between 32768 and 65536.
    int exponent = 63 - __builtin_clzll(magnitude);
    // Moves the highest set bit to bit 23. 36000 is shifted left by 8 and becomes 0x8CA000; values
    // of more than 24 bits lose their low bits.
    uint64_t mantissa = exponent <= 23 ? (magnitude << (23 - exponent)) : (magnitude >> (exponent - 23));
    // The leading one is implied by the format and not stored. Clearing it leaves 0x0CA000 for
    // 36000 and frees bit 23 for the sign.
    mantissa &= 0x7FFFFF;
    // Mantissa low byte first, the sign in the top bit of the third byte, the exponent last with
    // 129 added. 36000 gives 00 A0 0C 90, as 15 + 129 is 0x90, the same bytes the decoding test
    // below uses.
    return {static_cast<uint8_t>(mantissa), static_cast<uint8_t>(mantissa >> 8),
            static_cast<uint8_t>((mantissa >> 16) | (negative ? 0x80 : 0)), static_cast<uint8_t>(exponent + 129)};
}

// Builds a record in memory by overwriting fields at their offsets. The setters return the record
// itself, so a case can start from version12() or version15() and change just the field it is
// about; the result is copied into the case before the temporary ends.
class Record {
public:
    // Fields nobody sets read as spaces, not as zero bytes. That suits text, but a binary field
    // left alone holds 0x20 in each byte.
    Record() { bytes_.assign(PcBoardRecordSize, ' '); }
    Record& text(std::size_t offset, std::string_view text)
    {
        // Overwrites exactly as many bytes as the text has, so the caller pads it to the field's
        // width or the old tail stays. The text must end within the record, or the string grows
        // past the record size.
        bytes_.replace(offset, text.size(), text);
        return *this;
    }
    Record& byte(std::size_t offset, uint8_t value)
    {
        bytes_[offset] = static_cast<char>(value);
        return *this;
    }
    Record& real(std::size_t offset, Bytes4 value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            byte(offset + i, value[i]);
        return *this;
    }
    // For whole seconds only; a case that needs a fraction or an odd exponent passes its four
    // bytes to real().
    Record& seconds(std::size_t offset, int64_t value) { return real(offset, msBinary(value)); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A version 12 record of a remote caller at 2400 with colour and 50 minutes.
Record version12()
{
    Record r;
    // The name field is 25 bytes: nine of text and sixteen zero bytes, so the base record already
    // tests zero padding.
    r.text(10, "2400 ").text(14, std::string("NIGHT OWL") + std::string(16, '\0')).text(57, "1");
    // The minutes come from the first real plus the second minus the third: 36000 + 3600 - 36600
    // is 3000 seconds, or 50 minutes.
    r.seconds(72, 36000).seconds(76, 3600).seconds(80, 36600);
    return r;
}

// A version 15 record of a remote caller on COM1 at 2400 with colour.
Record version15()
{
    Record r;
    // The five characters at 18 are where the word Local would stand; blanks there leave the speed
    // and the port to decide.
    r.text(11, "Y").text(13, "2400 ").text(18, "     ");
    // The first name has its own field of 15 characters at 25, while the last name is cut from the
    // full name of 25 characters at 84.
    r.text(25, "NIGHT          ").text(84, "NIGHT OWL                ");
    // The minutes are a 16-bit number, low byte first. The high byte must be cleared by hand: left
    // as a space it would add 0x20 * 256 and turn 30 minutes into 8222.
    r.byte(109, 30).byte(110, 0).text(125, "1").byte(127, 0);
    return r;
}

class PcBoardTest : public DropFileTest {};

} // namespace

TEST(MsBinaryReal, DecodesSignExponentAndMantissa)
{
    struct Case {
        // The value is the mantissa with its implied leading one, times two to the exponent less
        // 129. For 2.5, 0x20 in the third byte makes the mantissa 1.25, and 0x82 - 129 is 1, so
        // 1.25 * 2.
        Bytes4 bytes;
        double value;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x81}, 1.0},
        {{0x00, 0x00, 0x80, 0x81}, -1.0},
        {{0x00, 0x00, 0x20, 0x82}, 2.5},
        {{0x00, 0x00, 0xA0, 0x82}, -2.5},
        {{0x00, 0x00, 0x00, 0x80}, 0.5},
        {{0x00, 0xA0, 0x0C, 0x90}, 36000.0},
        {{0xFF, 0xFF, 0xFF, 0x00}, 0.0},          // exponent 0 is zero, whatever the mantissa
        {{0x00, 0x00, 0x00, 0xFF}, 0x1p126},      // the largest exponent stays finite
        {{0x00, 0x00, 0x00, 0x01}, 0x1p-128},
    };
    // Exact comparison is right here, as each value is a short binary fraction that a double holds
    // without rounding.
    for (const Case& c : cases)
        EXPECT_EQ(MsBinaryRealValue(c.bytes.data()), c.value) << c.value;
}

TEST_F(PcBoardTest, Version12Fields)
{
    // The time rows follow one rule: each real is cut to whole seconds, the sum is divided by 60
    // and rounded, and the result is held within 0 to 255. So 90 / 60 = 1.5 gives 2, 89 / 60 =
    // 1.48 gives 1, and 20000 / 60 = 333 gives 255.
    struct Case {
        const char* name;
        Record record;
        // Holds just the fields a row is about. In the name rows the spaces after the first word
        // vanish, so "red fox hollow" gives FOXHOLLOW, where the version 15 reader keeps FOX
        // HOLLOW.
        Expected expected;
    } cases[] = {
        {"remote 2400, NIGHT OWL padded with zero bytes", version12(),
         {.first = "NIGHT", .last = "OWL", .baudRate = 2400, .local = false, .minutes = 50, .graphics = 3}},
        {"1200", version12().text(10, "1200 "), {.baudRate = 1200}},
        {"4800", version12().text(10, "4800 "), {.baudRate = 4800}},
        {"9600", version12().text(10, "9600 "), {.baudRate = 9600}},
        {"19200", version12().text(10, "19200"), {.baudRate = 19200, .local = false}},
        {"38400 is not known and reads as 300", version12().text(10, "38400"), {.baudRate = 300}},
        {"Local", version12().text(10, "Local"), {.baudRate = 300, .local = true}},
        {"garbage speed", version12().byte(10, 0xFF).byte(11, 0), {.baudRate = 300, .local = false}},
        {"graphics 0 is plain text", version12().text(57, "0"), {.graphics = 1}},
        {"any other graphics character is colour", version12().byte(57, 0), {.graphics = 3}},
        {"two spaces in the name", version12().text(14, "red fox hollow           "),
         {.first = "RED", .last = "FOXHOLLOW"}},
        {"one word", version12().text(14, "SYSOP                    "), {.first = "SYSOP", .last = ""}},
        {"25 characters without a separator", version12().text(14, "ABCDEFGHIJKLMNOPQRSTUVWXY"),
         {.first = "ABCDEFGHIJKLMNOPQRSTUVWXY", .last = ""}},
        {"333 minutes are capped at 255",
         version12().seconds(72, 5000).seconds(76, 20000).seconds(80, 5000), {.minutes = 255}},
        {"halves round away from zero: 90 s is 2 minutes",
         version12().seconds(72, 0).seconds(76, 90).seconds(80, 0), {.minutes = 2}},
        {"89 s is 1 minute", version12().seconds(72, 0).seconds(76, 89).seconds(80, 0), {.minutes = 1}},
        {"fractions of the reals are dropped before the sum",
         version12().seconds(72, 0).seconds(76, 30).real(80, {0x00, 0x00, 0x60, 0x80}),
         {.minutes = 1}},   // C = 0.875 reads as 0: 30 / 60 = 0.5 -> 1 (with the fraction it would be 0)
        {"an exponent of 0 reads as zero",
         version12().real(72, {0xFF, 0xFF, 0x7F, 0x00}).seconds(76, 600).real(80, {0x12, 0x34, 0x56, 0x00}),
         {.minutes = 10}},
        {"time used up gives 0, not a negative count",
         version12().seconds(72, 0).seconds(76, 600).seconds(80, 7200), {.minutes = 0}},
        {"huge reals are capped, not overflowed",
         version12().real(72, {0, 0, 0, 0xFF}).real(76, {0, 0, 0, 0xFF}).real(80, {0, 0, 0, 0xFE}),
         {.minutes = 255}},
        {"huge negative reals give 0",
         version12().real(72, {0, 0, 0x80, 0xFF}).real(76, {0, 0, 0x80, 0xFF}).seconds(80, 0), {.minutes = 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        // Set after the reset and before the read, to show that the reader leaves the port alone.
        // Even the "Local" row keeps port 3: in this version the speed text alone makes a caller
        // local.
        DoorSession.ComPort = 3;
        writeFile("PCBOARD.SYS", c.record.bytes());
        ReadPcBoard12();
        ExpectSession(c.expected);
        EXPECT_EQ(DoorSession.ComPort, 3) << "the port comes from the control file";
    }
}

TEST_F(PcBoardTest, Version15Fields)
{
    // Here a caller is local when the marker reads exactly "Local", when the speed is 0 or when
    // the port is 0, and the first two also force the port to 0. The minutes are signed: F6 FF is
    // -10, and 2C 01 is 0x012C, or 300.
    struct Case {
        const char* name;
        Record record;
        // Handed to ReadPcBoard15. When true, bit 0x02 of byte 127 gives graphics 5 even over an N
        // at offset 11; when false the letter decides. The 0xFD row sets each bit but that one.
        bool honourRip;
        // Trimming stops at one character, so a field of nothing but padding yields a single space
        // or zero byte, not an empty name. The zero byte is built with std::string(1, '\0')
        // because a literal would end at it and compare as empty.
        Expected expected;
    } cases[] = {
        {"remote on COM1 at 2400 with colour", version15(), false,
         {.first = "NIGHT", .last = "OWL", .comPort = 1, .baudRate = 2400, .local = false, .minutes = 30,
          .graphics = 3}},
        {"Local with a speed gives speed 0 and port 0", version15().text(18, "Local"), true,
         {.comPort = 0, .baudRate = 0, .local = true}},
        {"\"LOCAL\" in another case is not the local marker", version15().text(18, "LOCAL"), true,
         {.comPort = 1, .baudRate = 2400, .local = false}},
        {"speed text that is no number is 0, so local", version15().text(13, "FAST "), true,
         {.comPort = 0, .baudRate = 0, .local = true}},
        {"leading spaces of the speed are allowed", version15().text(13, " 9600"), true, {.baudRate = 9600}},
        {"port 0 is local at any speed", version15().text(125, "0"), true,
         {.comPort = 0, .baudRate = 2400, .local = true}},
        {"a port that is no digit is 0", version15().byte(125, 0xB3), true, {.comPort = 0, .local = true}},
        {"port 4", version15().text(125, "4"), true, {.comPort = 4, .local = false}},
        {"N is plain text", version15().text(11, "N"), true, {.graphics = 1}},
        {"7 is plain text", version15().text(11, "7"), true, {.graphics = 1}},
        {"an unknown graphics character is plain text", version15().text(11, "?"), true, {.graphics = 1}},
        {"PCB15 honours the RIP bit", version15().text(11, "N").byte(127, 0x02), true, {.graphics = 5}},
        {"PCB14 ignores it", version15().text(11, "N").byte(127, 0x02), false, {.graphics = 1}},
        {"other flag bits are not RIP", version15().byte(127, 0xFD), true, {.graphics = 3}},
        {"negative minutes are kept as read", version15().byte(109, 0xF6).byte(110, 0xFF), true, {.minutes = -10}},
        {"minutes low byte first", version15().byte(109, 0x2C).byte(110, 0x01), true, {.minutes = 300}},
        {"one-word full name leaves one space", version15().text(84, "SYSOP                    "), true,
         {.last = " "}},
        {"a full name without a space is the last name whole",
         version15().text(84, "ABCDEFGHIJKLMNOPQRSTUVWXY"), true, {.last = "ABCDEFGHIJKLMNOPQRSTUVWXY"}},
        {"the last name keeps inner spaces", version15().text(84, "red fox hollow           "), true,
         {.last = "FOX HOLLOW"}},
        {"names padded with zero bytes and leading spaces",
         version15().text(25, std::string("  jo") + std::string(11, '\0')).text(84, std::string("JO  DOE") +
                                                                                     std::string(18, '\0')),
         true, {.first = "JO", .last = "DOE"}},
        {"a first name of padding only keeps one character", version15().text(25, std::string(15, '\0')), true,
         {.first = std::string(1, '\0')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        writeFile("PCBoard.Sys", c.record.bytes());
        ReadPcBoard15(c.honourRip);
        ExpectSession(c.expected);
    }
}

TEST_F(PcBoardTest, FixtureFilesFoundWhateverTheCaseOfTheirNames)
{
    useFixtureFolder("pcboard12-remote");
    ReadPcBoard12();
    ExpectSession({.first = "NIGHT", .last = "OWL", .baudRate = 2400, .local = false, .minutes = 50, .graphics = 3});

    // The second reader must start from a blank session, or a field it failed to set could still
    // hold the first caller's value.
    resetSession();
    useFixtureFolder("pcboard15-rip");   // holds "pcboard.sys"
    ReadPcBoard15(true);
    ExpectSession({.first = "RED", .last = "FOX", .comPort = 2, .baudRate = 9600, .local = false, .minutes = 45,
                   .graphics = 5});
}

TEST_F(PcBoardTest, MissingOrShortRecordEndsTheDoor)
{
    struct Case {
        const char* name;
        // This name decides whether a file exists: when empty, nothing is written. A name with
        // empty contents, as in the version 14 row, gives a file of zero bytes, which is reported
        // as too short and not as missing.
        std::string fileName;
        std::string contents;   // empty: no file
        // A std::function, so that ReadPcBoard12 fits as it is and ReadPcBoard15 can be wrapped
        // with its argument already chosen.
        std::function<void()> reader;
        // Compared as a whole line, so the wording differs by reader. The last row has 128 + 16 =
        // 144 bytes: enough for a record, yet the version 12 reader must refuse it for its kind.
        std::string error;
    } cases[] = {
        {"version 12 missing", "", "", ReadPcBoard12, "ERROR: Can't read system file PCBOARD.SYS"},
        {"version 15 missing", "", "", [] { ReadPcBoard15(true); }, "ERROR: ... Unable to open pcboard.sys file..."},
        {"version 12 of 127 bytes", "PCBOARD.SYS", version12().bytes().substr(0, 127), ReadPcBoard12,
         "ERROR: System file PCBOARD.SYS is shorter than one record"},
        {"version 14 empty", "PCBoard.Sys", "", [] { ReadPcBoard15(false); },
         "ERROR: ... pcboard.sys file is shorter than one record..."},
        {"version 12 of a 14.5 file", "PCBOARD.SYS", version15().bytes() + std::string(16, '\0'), ReadPcBoard12,
         "ERROR: System file PCBOARD.SYS is a PCBoard 14.5 record, not version 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        // Both spellings have to go before each case. The readers ignore case, so a file left by
        // the row before would turn a missing file into a found one.
        removeFile("PCBOARD.SYS");
        removeFile("PCBoard.Sys");
        if (!c.fileName.empty())
            writeFile(c.fileName, c.contents);
        ReaderOutcome outcome = RunReader(c.reader);
        EXPECT_TRUE(outcome.halted);
        // Halting over a bad drop file still exits with 0; the error line is what tells it from a
        // normal end.
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.errorLine, c.error);
    }

    // The same check on a stored file, found through the fixture folder and not written by the
    // test.
    resetSession();
    useFixtureFolder("pcboard12-short");
    EXPECT_EQ(RunReader(ReadPcBoard12).errorLine, "ERROR: System file PCBOARD.SYS is shorter than one record");
}

TEST_F(PcBoardTest, WwivsPcBoardSysOf144BytesIsReadAsVersion14)
{
    // WWIV writes pcboard.sys in lower case, 144 bytes of the 14.5 kind.
    writeFile("pcboard.sys", testing_support::ReadFixture("dropfiles/samples/wwiv5-node1-telnet/pcboard.sys"));
    ReaderOutcome outcome = RunReader([] { ReadPcBoard15(false); });
    EXPECT_FALSE(outcome.halted) << outcome.errorLine;
    ExpectSession({.first = "KESTREL", .comPort = 1, .baudRate = 38400, .local = false, .minutes = 600});
    // Clears the session but not the folder: the file written above is still there, and the
    // version 12 reader must now reject the very bytes the version 14 reader accepted.
    resetSession();
    EXPECT_EQ(RunReader(ReadPcBoard12).errorLine,
              "ERROR: System file PCBOARD.SYS is a PCBoard 14.5 record, not version 12");
}
