#pragma once
// A door installation in a fresh temporary directory, for whole-door runs:
// configuration record, control file, ANSI screen and last-callers file;
// and the setups whole-door tests start from.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ConfigFile.h"
#include "tests/support/ScratchDirectory.h"

namespace testing_support {

struct CallerEntry {
    std::string userName;
    std::string handle;
    std::string city;
    uint16_t speed = 0;
    int32_t times = 0;
    std::string logon = "10:00";
    std::string logoff = "10:30";
    uint8_t attribute = 0;
};

std::vector<uint8_t> EncodeLastCall(const CallerEntry& caller);

// A DOOR.SYS of a remote caller on COM1 at 38400, "Remote Tester" with 30
// minutes and ANSI (line 1 port, 5 speed, 10 name, 19 minutes, 20 graphics).
constexpr const char* RemoteCallerDoorSys =
    "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nRemote Tester\r\n"
    "Some Town\r\n555-1212\r\n555-1212\r\nSECRET\r\n100\r\n12\r\n01-01-99\r\n1800\r\n30\r\nGR\r\n";

// A record with every effect off and delays 0, columns 1, 30, 50, 60, 66, 72.
kestriva::ConfigRecord PlainConfig();

// The caller's bytes with each run of redraws of PlainConfig's prompt
// folded into one: the prompt is redrawn until the caller's key arrives, so
// how often it appears depends on timing.
std::string WithPromptRunsFolded(std::string bytes);

class DoorInstallation {
public:
    DoorInstallation();

    const std::filesystem::path& root() const { return root_; }
    std::string dosRoot() const { return root_.string() + "/"; }

    void writeConfig(const kestriva::ConfigRecord& record);
    void writeControlFile(const std::string& text);
    void writeScreen(const std::string& bytes, const std::string& name = "SCREEN.ANS");
    void writeCallers(const std::vector<CallerEntry>& callers, const std::string& extraBytes = "");
    void writeFile(const std::string& relativeName, const std::string& bytes);

    // Makes the machine ready to run the door here: cwd (until the
    // installation goes), RA, arguments.
    void prepareRun(std::vector<std::string> extraArguments = {});

private:
    ScratchDirectory directory_;
    std::filesystem::path root_;
};

// The files a whole-door run starts from.
struct DoorSetup {
    kestriva::ConfigRecord config;
    std::string screen;             // the sysop's ANSI screen, SCREEN.ANS
    std::string controlFile = "BBSTYPE DOORSYS\r\nSTATUS ON\r\n";
    std::string doorSys = RemoteCallerDoorSys;
    std::vector<CallerEntry> callers;
    std::string door32Sys;          // written as DOOR32.SYS when not empty
    // KESTRIVA_COM1 left unset (a drop file hands the door its line).
    bool comFromDropFile = false;
    // The test keeps its own copy of the door's end of an inherited line
    // while the door runs and after (as a BBS does): DoorUnderTest::doorEnd().
    bool keepDoorEnd = false;
};
// A DOOR.SYS session on COM1 for "Remote Tester" with 30 minutes, three
// callers on two pages, prompt "MORE", return text "BYE", small delays.
DoorSetup StandardSetup();
// The same caller as the in-process remote runs have him: PlainConfig's
// prompt without delay, two pages, the date day.month.year without padding,
// a control file with nothing but BBSTYPE DOORSYS.
DoorSetup RemoteCallerSetup();
// Writes the setup's files into an installation.
void InstallSetup(const DoorSetup& setup, DoorInstallation& install);

} // namespace testing_support
