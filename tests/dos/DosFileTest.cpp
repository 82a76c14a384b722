/*
 * Checks line reading and record access on real files in a scratch directory that stands in for
 * drive C:. Each test writes its bytes on the host side, opens the file by its DOS name, and
 * compares what comes back, or reads the host file again after a write. Text reading goes through
 * a helper that drains a file into a list of lines, so a case is just bytes in and lines out. The
 * mapping of C: is made before each test and dropped after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/DosFile.h"
#include "dos/DosProcess.h"
#include "machine/WorkCounters.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

namespace {

class DosFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::BootTestMachine();
        pc::SetTestEnvironment("KESTRIVA_DRIVE_C", scratch.path());
    }
    void TearDown() override { pc::ClearTestEnvironment(); }

    // Each call overwrites the same LINES.TXT, so a test can call this repeatedly. The open is
    // checked with EXPECT because ASSERT returns without a value and can't be used in a function
    // that returns one.
    std::vector<std::string> readLines(std::string_view bytes, std::size_t maxLength = 255)
    {
        scratch.write("LINES.TXT", bytes);
        dos::DosTextFile file;
        EXPECT_EQ(file.open("C:\\LINES.TXT"), dos::DosError::None);
        std::vector<std::string> lines;
        std::string line;
        while (file.readLine(line, maxLength))
            lines.push_back(line);
        // readLine() returning false must coincide with eof(), also when a Ctrl-Z and not the
        // physical end stopped the reading.
        EXPECT_TRUE(file.eof());
        return lines;
    }

    testing_support::ScratchDirectory scratch;
};

using Lines = std::vector<std::string>;

TEST_F(DosFileTest, TextLinesEndAtCrLfLoneLfOrLoneCr)
{
    // In the "empty lines" case the bytes split as CR LF, LF, CR, CR LF and then x: four empty
    // lines and one of text. A CR takes a following LF with it, but an LF never takes a following
    // CR. Literals are broken after \x1a because a hex escape would otherwise swallow a following
    // a, b or c as another digit.
    const struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"all three endings", "one\r\ntwo\nthree\rfour\r\n", {"one", "two", "three", "four"}},
        {"empty lines", "\r\n\n\r\r\nx", {"", "", "", "", "x"}},
        {"CR CR LF is a line and an empty line", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two endings", "a\n\rb", {"a", "", "b"}},
        {"last line without an ending", "a\r\nlast", {"a", "last"}},
        {"empty file", "", {}},
        {"Ctrl-Z ends the file", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
        {"Ctrl-Z at the start", "\x1a" "a\r\n", {}},
        {"Ctrl-Z right after an ending", "a\r\n\x1a", {"a"}},
        {"Ctrl-Z after a lone CR", "a\r\x1a\n", {"a"}},
        {"high bytes are text", "\xb0\xb1\xdb\r\n", {"\xb0\xb1\xdb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readLines(c.bytes), c.lines);
    }
}

TEST_F(DosFileTest, LongLinesAreCutAndTheirRestSkipped)
{
    // With a limit of 4 the first line gives "abcd"; "efghij" is dropped up to the CR LF and does
    // not turn up as a line of its own.
    EXPECT_EQ(readLines("abcdefghij\r\nklm\r\nnopq", 4), (Lines{"abcd", "klm", "nopq"}));
    // A line of exactly 4 characters still has its ending consumed, so no empty line follows it.
    EXPECT_EQ(readLines("abcd\nefghi\r", 4), (Lines{"abcd", "efgh"}));
    EXPECT_EQ(readLines(std::string(300, 'x') + "\r\ny", 255), (Lines{std::string(255, 'x'), "y"}));
}

TEST_F(DosFileTest, OpeningReportsDosErrors)
{
    scratch.makeDirectory("SUB");
    dos::DosTextFile text;
    EXPECT_EQ(text.open("C:\\MISSING.TXT"), dos::DosError::FileNotFound);
    EXPECT_FALSE(text.isOpen());
    EXPECT_EQ(text.open("C:\\SUB"), dos::DosError::AccessDenied);
    dos::DosFile records;
    EXPECT_EQ(records.open("C:\\MISSING.DAT", dos::OpenMode::ReadWrite), dos::DosError::FileNotFound);
    // Opening for read and write must not create the file. An empty result here would also fit a
    // file created with no bytes, so the next check asks whether it exists.
    EXPECT_FALSE(testing_support::ReadHostFile(scratch.file("MISSING.DAT")).size());
    EXPECT_FALSE(dos::DosFileExists("C:\\MISSING.DAT"));
    EXPECT_FALSE(dos::DosFileExists("C:\\SUB"));
}

TEST_F(DosFileTest, RecordReadsPastTheEndAreReported)
{
    scratch.write("RECORDS.DAT", "0123456789");
    dos::DosFile file;
    ASSERT_EQ(file.open("C:\\RECORDS.DAT", dos::OpenMode::ReadOnly), dos::DosError::None);
    EXPECT_EQ(file.size(), 10u);

    uint8_t buffer[10] = {};
    EXPECT_EQ(file.readAt(0, buffer, 10), dos::DosError::None);
    EXPECT_EQ(std::string(buffer, buffer + 10), "0123456789");
    EXPECT_EQ(file.readAt(6, buffer, 4), dos::DosError::None);
    EXPECT_EQ(std::string(buffer, buffer + 4), "6789");
    // Offset 6 plus 5 bytes reaches 11 in a file of 10. A record that is only partly there is
    // reported as an error, not as a short read.
    EXPECT_EQ(file.readAt(6, buffer, 5), dos::DosError::ReadPastEnd);
    EXPECT_EQ(file.readAt(10, buffer, 1), dos::DosError::ReadPastEnd);
    EXPECT_EQ(file.readAt(1000, buffer, 1), dos::DosError::ReadPastEnd);
}

TEST_F(DosFileTest, RecordWritesNeedAReadWriteFileAndKeepTheRest)
{
    std::string host = scratch.write("RECORDS.DAT", "0123456789");
    const uint8_t bytes[] = {'a', 'b', 'c'};
    {
        // The block closes the file before the host copy is read back.
        dos::DosFile readOnly;
        ASSERT_EQ(readOnly.open("C:\\RECORDS.DAT", dos::OpenMode::ReadOnly), dos::DosError::None);
        EXPECT_NE(readOnly.writeAt(0, bytes, 3), dos::DosError::None);
    }
    EXPECT_EQ(testing_support::ReadHostFile(host), "0123456789");
    {
        dos::DosFile file;
        ASSERT_EQ(file.open("C:\\RECORDS.DAT", dos::OpenMode::ReadWrite), dos::DosError::None);
        EXPECT_EQ(file.writeAt(2, bytes, 3), dos::DosError::None);
        // Offset 12 lies beyond the 10 bytes, so the file grows to 13 and the gap at offsets 10
        // and 11 reads as zeros.
        EXPECT_EQ(file.writeAt(12, bytes, 1), dos::DosError::None);
    }
    // The length 13 is given because the zero bytes would end a plain C string early.
    EXPECT_EQ(testing_support::ReadHostFile(host), std::string("01abc56789\0\0a", 13));
}

TEST_F(DosFileTest, SequentialBytesEndWithMinusOne)
{
    scratch.write("BYTES.BIN", std::string("\x00\xff\x1a", 3));
    dos::DosFile file;
    ASSERT_EQ(file.open("C:\\BYTES.BIN", dos::OpenMode::ReadOnly), dos::DosError::None);
    // Only the difference is compared, so bytes counted earlier don't matter. The fourth
    // readByte() finds the end and must add nothing to the count.
    uint64_t before = pc::FileBytesRead();
    EXPECT_EQ(file.readByte(), 0x00);
    EXPECT_EQ(file.readByte(), 0xFF);
    EXPECT_EQ(file.readByte(), 0x1A);   // binary files do not stop at Ctrl-Z
    EXPECT_EQ(file.readByte(), -1);
    EXPECT_EQ(pc::FileBytesRead() - before, 3u);
}

} // namespace
