/*
 * Pins down the byte layout of the configuration record and how its file is read and written. Two
 * tables pair field names and byte offsets with pointers to members, and the codec tests walk them
 * to compare decoded records with raw images in both directions. The file tests place such images
 * in a scratch directory that serves as drive C, run the read or write as a program of its own,
 * and judge it by exit code, reports and the bytes left on the host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/ConfigFile.h"
#include "dos/DosProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

using kestriva::ConfigImage;
using kestriva::ConfigRecord;
using kestriva::ConfigRecordSize;
using kestriva::TextField;

namespace {

// One 16-bit field: its name for failure messages, the offset of its low byte, and a pointer to
// member, through which one loop can reach every listed field as record.*field.
struct WordAt {
    const char* name;
    std::size_t offset;
    uint16_t ConfigRecord::*field;
};

// The documented layout of the record.
const WordAt Words[] = {
    {"FlashDelay", 1024, &ConfigRecord::FlashDelay},
    {"ListColor", 1026, &ConfigRecord::ListColor},
    {"FirstRow", 1028, &ConfigRecord::FirstRow},
    {"NameColumn", 1030, &ConfigRecord::NameColumn},
    {"LocationColumn", 1032, &ConfigRecord::LocationColumn},
    {"SpeedColumn", 1034, &ConfigRecord::SpeedColumn},
    {"LogonColumn", 1036, &ConfigRecord::LogonColumn},
    {"LogoffColumn", 1038, &ConfigRecord::LogoffColumn},
    {"TimesColumn", 1040, &ConfigRecord::TimesColumn},
    {"LastRow", 1298, &ConfigRecord::LastRow},
    {"HiddenFlag", 1300, &ConfigRecord::HiddenFlag},
    {"Reserved1", 1302, &ConfigRecord::Reserved1},
    {"Reserved2", 1304, &ConfigRecord::Reserved2},
    {"PromptColor", 2074, &ConfigRecord::PromptColor},
    {"PromptColumn", 2076, &ConfigRecord::PromptColumn},
    {"PromptRow", 2078, &ConfigRecord::PromptRow},
    {"PromptEffect", 2080, &ConfigRecord::PromptEffect},
    {"PromptDelay", 2082, &ConfigRecord::PromptDelay},
    {"DateMode", 2084, &ConfigRecord::DateMode},
    {"DateColor", 2086, &ConfigRecord::DateColor},
    {"DateColumn", 2089, &ConfigRecord::DateColumn},
    {"DateRow", 2091, &ConfigRecord::DateRow},
    {"SeparatorColor", 2093, &ConfigRecord::SeparatorColor},
    {"ReturnColumn", 2351, &ConfigRecord::ReturnColumn},
    {"ReturnRow", 2353, &ConfigRecord::ReturnRow},
    {"ReturnColor", 2355, &ConfigRecord::ReturnColor},
};

// One text field. The offset is that of the length byte; the characters start one byte later and
// have room for 255, so a field takes 256 bytes.
struct TextAt {
    const char* name;
    std::size_t offset;
    TextField ConfigRecord::*field;
};

// The 256 bytes of each field lead straight to what follows: ScreenFile at 1042 ends where LastRow
// begins, at 1298, and ReturnText at 2095 ends at ReturnColumn, 2351.
const TextAt Texts[] = {
    {"FilesPath", 0, &ConfigRecord::FilesPath},
    {"NameKind", 256, &ConfigRecord::NameKind},
    {"NameEffect", 512, &ConfigRecord::NameEffect},
    {"LocalCalls", 768, &ConfigRecord::LocalCalls},
    {"ScreenFile", 1042, &ConfigRecord::ScreenFile},
    {"LocalCallText", 1306, &ConfigRecord::LocalCallText},
    {"NewCallText", 1562, &ConfigRecord::NewCallText},
    {"PromptText", 1818, &ConfigRecord::PromptText},
    {"ReturnText", 2095, &ConfigRecord::ReturnText},
};

// The only single-byte field, so it is in neither table and each test checks it by itself. It also
// moves the words after it to odd offsets, such as DateColumn at 2089.
constexpr std::size_t DateSeparatorOffset = 2088;

// Every byte differs from its neighbours, so a field read one byte off, or
// with its bytes swapped, shows.
ConfigImage PatternImage()
{
    ConfigImage image{};
    // Gives 3, 10, 17, 24 and so on. The pattern repeats every 251 bytes, not every 256, so text
    // fields that lie 256 apart start differently: offset 0 holds 3, offset 256 holds 38.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 7 + 3) % 251);
    return image;
}

// Builds the word from single bytes, low byte first, so the expected value does not depend on the
// byte order of the host: 0x34 followed by 0x12 gives 0x1234.
uint16_t WordIn(const ConfigImage& image, std::size_t offset)
{
    return static_cast<uint16_t>(image[offset] | image[offset + 1] << 8);
}

TEST(ConfigRecordTest, FieldsAreDecodedFromTheirOffsets)
{
    const ConfigImage image = PatternImage();
    const ConfigRecord record = kestriva::DecodeConfigRecord(image);
    for (const WordAt& w : Words) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(record.*w.field, WordIn(image, w.offset));
    }
    for (const TextAt& t : Texts) {
        SCOPED_TRACE(t.name);
        const TextField& text = record.*t.field;
        EXPECT_EQ(text.length, image[t.offset]);
        // Only the counted characters belong to the value. FilesPath has length 3 in the pattern,
        // so its value is the three bytes 10, 17 and 24, whatever follows them.
        EXPECT_EQ(text.value(), std::string(image.begin() + t.offset + 1, image.begin() + t.offset + 1 + text.length));
    }
    EXPECT_EQ(record.DateSeparator, image[DateSeparatorOffset]);
}

TEST(ConfigRecordTest, EveryByteSurvivesDecodeAndEncode)
{
    // Includes the bytes after each text's length, which are not part of
    // the value but must be written back as they were read.
    const ConfigImage image = PatternImage();
    // Compares the whole image, so a byte that no field covers, or one that is lost behind a short
    // text, would fail here too.
    EXPECT_EQ(kestriva::EncodeConfigRecord(kestriva::DecodeConfigRecord(image)), image);
}

TEST(ConfigRecordTest, FieldsAreEncodedAtTheirOffsetsLittleEndian)
{
    ConfigRecord record;
    // The words run 0x0102, 0x0305, 0x0508 and so on. Low and high byte differ in each of them, so
    // a swapped pair shows, and no two fields share a value.
    uint16_t next = 0x0102;
    for (const WordAt& w : Words) {
        record.*w.field = next;
        next = static_cast<uint16_t>(next + 0x0203);
    }
    record.DateSeparator = '/';
    record.NameKind.assign("NAME  ");
    record.ReturnText.assign("RETURN");
    const ConfigImage image = kestriva::EncodeConfigRecord(record);

    for (const WordAt& w : Words) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(image[w.offset], (record.*w.field) & 0xFF);
        EXPECT_EQ(image[w.offset + 1], (record.*w.field) >> 8);
    }
    EXPECT_EQ(image[DateSeparatorOffset], '/');
    // The two trailing blanks count: "NAME  " has length 6, and its characters start at 257, right
    // after the length byte.
    EXPECT_EQ(image[256], 6);
    EXPECT_EQ(std::string(image.begin() + 257, image.begin() + 263), "NAME  ");
    EXPECT_EQ(image[2095], 6);
    EXPECT_EQ(std::string(image.begin() + 2096, image.begin() + 2102), "RETURN");
}

TEST(ConfigRecordTest, OddOffsetsAroundTheDateSeparator)
{
    ConfigImage image{};
    // Fills offsets 2088 to 2094: the separator, then three words stored low byte first at 2089,
    // 2091 and 2093. Code that aligned words to even offsets would read them wrongly.
    const uint8_t bytes[] = {'-', 0x34, 0x12, 0x17, 0x00, 0x0E, 0x00};
    std::copy(std::begin(bytes), std::end(bytes), image.begin() + 2088);
    image[2351] = 0x28;
    image[2353] = 0x16;
    image[2355] = 0x0F;
    // The high byte of ReturnColor. With 0x0F below it the word is 0x800F, which shows that the
    // upper half is not dropped.
    image[2356] = 0x80;
    ConfigRecord record = kestriva::DecodeConfigRecord(image);
    EXPECT_EQ(record.DateSeparator, '-');
    EXPECT_EQ(record.DateColumn, 0x1234);
    EXPECT_EQ(record.DateRow, 0x17);
    EXPECT_EQ(record.SeparatorColor, 0x0E);
    EXPECT_EQ(record.ReturnColumn, 0x28);
    EXPECT_EQ(record.ReturnRow, 0x16);
    EXPECT_EQ(record.ReturnColor, 0x800F);
}

TEST(ConfigRecordTest, AssigningAShorterTextKeepsTheBytesAfterIt)
{
    // Writes the old text by hand, length 12 and then its characters, so that the record starts
    // out with known bytes behind the shorter text assigned later.
    ConfigImage image{};
    const std::string old = "C:\\OLD\\PATH\\";
    image[0] = static_cast<uint8_t>(old.size());
    std::copy(old.begin(), old.end(), image.begin() + 1);
    ConfigRecord record = kestriva::DecodeConfigRecord(image);
    EXPECT_EQ(record.FilesPath.value(), old);

    record.FilesPath.assign("D:\\");
    EXPECT_EQ(record.FilesPath.value(), "D:\\");
    ConfigImage written = kestriva::EncodeConfigRecord(record);
    EXPECT_EQ(written[0], 3);
    // Only the first three characters were replaced. The length byte now says 3, yet the remaining
    // nine bytes of the old path are still written out behind them.
    EXPECT_EQ(std::string(written.begin() + 1, written.begin() + 1 + old.size()), "D:\\OLD\\PATH\\");
}

// Each text field holds 255 characters: a text of 255 is kept whole, one
// of 300 is cut there, and a record of full fields survives the file.
TEST(ConfigRecordTest, EveryTextFieldHoldsItsFull255Characters)
{
    std::string full;
    // Cycles through 90 printable characters from '!' to 'z', so a text that is shifted or cut
    // short does not match by chance.
    for (int i = 0; i < 255; ++i)
        full += static_cast<char>('!' + i % 90);
    ConfigRecord record;
    for (const TextAt& t : Texts)
        (record.*t.field).assign(full + "beyond the capacity, never stored");
    const ConfigImage image = kestriva::EncodeConfigRecord(record);
    const ConfigRecord back = kestriva::DecodeConfigRecord(image);
    for (const TextAt& t : Texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ((record.*t.field).value(), full);
        // 255 is the most the length byte can express, so the cut has to come before the length is
        // stored.
        EXPECT_EQ(image[t.offset], 255);
        EXPECT_EQ(std::string(image.begin() + t.offset + 1, image.begin() + t.offset + 256), full);
        EXPECT_EQ((back.*t.field).length, 255);
        EXPECT_EQ((back.*t.field).value(), full);
    }
}

class ConfigFileTest : public ::testing::Test {
protected:
    // Makes the scratch directory drive C, so the program's C:\KESTRIVA.DAT is the host file that
    // writeImage creates. The setting follows the boot, in the same order as wherever a test boots
    // again.
    void SetUp() override
    {
        testing_support::BootTestMachine();
        pc::SetTestEnvironment("KESTRIVA_DRIVE_C", scratch.path());
    }
    // Runs before the scratch directory is destroyed, so no setting is left pointing at it.
    void TearDown() override { pc::ClearTestEnvironment(); }

    // Writes exactly size bytes and returns the host path. A size below the image's cuts the image
    // off; a larger one is filled up, so ConfigRecordSize + 5 ends in five fill characters.
    std::string writeImage(const ConfigImage& image, std::size_t size, char fill = 'T')
    {
        std::string bytes(size, fill);
        std::copy_n(image.begin(), std::min(size, image.size()), bytes.begin());
        return scratch.write("KESTRIVA.DAT", bytes);
    }

    testing_support::ScratchDirectory scratch;
};

TEST_F(ConfigFileTest, AMissingOrShortFileEndsTheProgramWithAnError)
{
    const struct {
        const char* name;
        long size;   // -1: no file
    } cases[] = {{"missing", -1}, {"empty", 0}, {"one byte short", ConfigRecordSize - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before ended its program with an error, so each round boots afresh and maps
        // the drive again.
        testing_support::BootTestMachine();
        pc::SetTestEnvironment("KESTRIVA_DRIVE_C", scratch.path());
        // Removes the file of an earlier round or test run in this directory, so that the missing
        // case really has none.
        std::remove(scratch.file("KESTRIVA.DAT").c_str());
        if (c.size >= 0)
            writeImage(PatternImage(), static_cast<std::size_t>(c.size));
        // Stays false only if ReadConfigFile ends the program itself; an exit code alone would not
        // show that the caller never got a record back.
        bool returned = false;
        int code = testing_support::RunAsProgram([&] {
            kestriva::ReadConfigFile("C:\\KESTRIVA.DAT");
            returned = true;
        });
        EXPECT_NE(code, 0);
        EXPECT_FALSE(returned);
        auto reports = pc::TakeExitReports();
        ASSERT_EQ(reports.size(), 1u);
        // The report has to name the file by the DOS path the program used, not by its place on
        // the host.
        EXPECT_NE(reports[0].find("C:\\KESTRIVA.DAT"), std::string::npos);
    }
}

TEST_F(ConfigFileTest, ALongerFileIsReadAsItsFirstRecord)
{
    const ConfigImage image = PatternImage();
    writeImage(image, ConfigRecordSize + 100);
    ConfigRecord record;
    // The lower-case path must find the upper-case host file, as DOS names ignore case. The 100
    // extra bytes are no error, unlike a single missing one.
    int code = testing_support::RunAsProgram([&] { record = kestriva::ReadConfigFile("c:\\kestriva.dat"); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(kestriva::EncodeConfigRecord(record), image);
}

TEST_F(ConfigFileTest, WritingReplacesTheRecordAndKeepsLaterBytes)
{
    // The five bytes of 'T' behind the record stand for data that a write must leave alone.
    std::string host = writeImage(PatternImage(), ConfigRecordSize + 5, 'T');
    ConfigRecord record = kestriva::DecodeConfigRecord(PatternImage());
    record.ReturnColor = 0x0C0A;
    int code = testing_support::RunAsProgram([&] { kestriva::WriteConfigFile("C:\\KESTRIVA.DAT", record); });
    EXPECT_EQ(code, 0);

    // Reads the file directly from the host, so the check does not depend on the reading code
    // under test.
    std::string bytes = testing_support::ReadHostFile(host);
    ASSERT_EQ(bytes.size(), ConfigRecordSize + 5);
    // 0x0C0A is stored low byte first: 0x0A at 2355 and 0x0C at 2356.
    EXPECT_EQ(static_cast<uint8_t>(bytes[2355]), 0x0A);
    EXPECT_EQ(static_cast<uint8_t>(bytes[2356]), 0x0C);
    EXPECT_EQ(bytes.substr(ConfigRecordSize), "TTTTT");
    ConfigImage expected = kestriva::EncodeConfigRecord(record);
    EXPECT_EQ(bytes.substr(0, ConfigRecordSize), std::string(expected.begin(), expected.end()));
}

TEST_F(ConfigFileTest, WritingNeverCreatesTheFile)
{
    // No file was put into the scratch directory, so the write must end the program with an error,
    // and the directory must still lack the file afterwards.
    int code = testing_support::RunAsProgram(
        [] { kestriva::WriteConfigFile("C:\\KESTRIVA.DAT", ConfigRecord{}); });
    EXPECT_NE(code, 0);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("KESTRIVA.DAT")));
}

} // namespace
