// Files that are not regular files: opening one never blocks (a FIFO with
// no writer), a read finding nothing there is its end, and the device bit
// tells them from regular files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "dos/DosFile.h"
#include "dos/DosProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestMachine.h"

namespace {

class DosFileDeviceTest : public ::testing::Test {
protected:
    // Every test starts with one regular file, one FIFO and one link to a character device on
    // drive C:, so the three kinds are opened through the same DOS path code.
    void SetUp() override
    {
        testing_support::BootTestMachine();
        pc::SetTestEnvironment("KESTRIVA_DRIVE_C", scratch.path());
        scratch.write("PLAIN.TXT", "text\r\n");
        ASSERT_EQ(::mkfifo(scratch.file("FIFO.TXT").c_str(), 0644), 0);
        // The link has an ordinary DOS name, so isDevice() can only answer rightly from what the
        // link leads to, not from the name or the link itself.
        ASSERT_EQ(::symlink("/dev/zero", scratch.file("ZERO.TXT").c_str()), 0);
    }
    void TearDown() override { pc::ClearTestEnvironment(); }

    testing_support::ScratchDirectory scratch;
};

TEST_F(DosFileDeviceTest, AFifoNobodyWritesOpensAtOnceAndReadsAsEnded)
{
    dos::DosFile file;
    // A plain POSIX open of a FIFO for reading waits for a writer. None ever comes here, so a
    // blocking open would hang the test rather than fail it.
    ASSERT_EQ(file.open("C:\\FIFO.TXT", dos::OpenMode::ReadOnly), dos::DosError::None);
    EXPECT_EQ(file.readByte(), -1);
    dos::DosTextFile text;
    ASSERT_EQ(text.open("C:\\FIFO.TXT"), dos::DosError::None);
    std::string line;
    EXPECT_FALSE(text.readLine(line));
}

TEST_F(DosFileDeviceTest, TheDeviceBitTellsRegularFilesFromTheRest)
{
    struct Case {
        const char* name;
        bool device;
    };
    // Both file classes are asked about each name, since they must agree.
    for (const Case& c : {Case{"C:\\PLAIN.TXT", false}, Case{"C:\\FIFO.TXT", true}, Case{"C:\\ZERO.TXT", true}}) {
        dos::DosFile file;
        ASSERT_EQ(file.open(c.name, dos::OpenMode::ReadOnly), dos::DosError::None) << c.name;
        EXPECT_EQ(file.isDevice(), c.device) << c.name;
        dos::DosTextFile text;
        ASSERT_EQ(text.open(c.name), dos::DosError::None) << c.name;
        EXPECT_EQ(text.isDevice(), c.device) << c.name;
    }
}

} // namespace
