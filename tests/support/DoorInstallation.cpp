/*
 * Builds the files of a door installation in a scratch directory and offers ready-made setups to
 * fill it. A DoorSetup is plain data until InstallSetup writes it out through the installation's
 * write methods. For a door run in the test's own process, prepareRun then sets the directory,
 * environment and command line, so it belongs after the files and before the door starts.
 * RemoteCallerSetup builds on StandardSetup, which in turn builds on PlainConfig.
 */
#include "tests/support/DoorInstallation.h"

#include "door/LastCallersFile.h"
#include "dos/DosProcess.h"

namespace testing_support {
std::vector<uint8_t> EncodeLastCall(const CallerEntry& caller)
{
    LastCallRecord record;
    record.LineNumber = 1;
    record.UserName = caller.userName;
    record.Handle = caller.handle;
    record.City = caller.city;
    record.ConnectSpeed = caller.speed;
    record.TimesCalled = caller.times;
    record.LogonTime = caller.logon;
    record.LogoffTime = caller.logoff;
    record.Attribute = caller.attribute;
    auto bytes = EncodeLastCallRecord(record);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

kestriva::ConfigRecord PlainConfig()
{
    kestriva::ConfigRecord c;
    c.NameKind.assign("NAME  ");
    c.NameEffect.assign("NONE    ");
    c.LocalCalls.assign("SHOW THEM");
    c.ListColor = 2;
    c.FirstRow = 3;
    c.LastRow = 10;
    c.NameColumn = 1;
    c.LocationColumn = 30;
    c.SpeedColumn = 50;
    c.LogonColumn = 60;
    c.LogoffColumn = 66;
    c.TimesColumn = 72;
    c.ScreenFile.assign("SCREEN.ANS");
    c.LocalCallText.assign("LOCAL");
    c.NewCallText.assign("NEW");
    // The text MORE at row 23, column 1 is also spelled out in WithPromptRunsFolded. If the prompt
    // changes here, that search string must change too, or runs are no longer folded.
    c.PromptText.assign("MORE");
    c.PromptColor = 11;
    c.PromptColumn = 1;
    c.PromptRow = 23;
    c.PromptEffect = 1;
    c.DateMode = 1;
    c.DateColor = 14;
    c.DateSeparator = '.';
    c.DateColumn = 60;
    c.DateRow = 1;
    c.SeparatorColor = 12;
    c.ReturnText.assign("BYE");
    c.ReturnColumn = 40;
    c.ReturnRow = 23;
    c.ReturnColor = 9;
    return c;
}

std::string WithPromptRunsFolded(std::string bytes)
{
    const std::string redraw = "\x1b[23;1fMORE";
    // The match at the current position stays while the copies directly behind it are erased, so
    // three adjacent redraws followed by X become one redraw and X. Redraws with other bytes
    // between them are kept apart.
    for (std::size_t at = bytes.find(redraw); at != std::string::npos; at = bytes.find(redraw, at + 1))
        while (bytes.compare(at + redraw.size(), redraw.size(), redraw) == 0)
            bytes.erase(at + redraw.size(), redraw.size());
    return bytes;
}

// Under /tmp whatever TMPDIR says: the door takes the root as a DOS path,
// which must stay short.
DoorInstallation::DoorInstallation() : directory_("door", "/tmp"), root_(directory_.path())
{
    std::filesystem::create_directories(root_ / "RA");
}

void DoorInstallation::writeFile(const std::string& relativeName, const std::string& bytes)
{
    directory_.write(relativeName, bytes);
}

void DoorInstallation::writeConfig(const kestriva::ConfigRecord& record)
{
    kestriva::ConfigImage image = kestriva::EncodeConfigRecord(record);
    writeFile("KESTRIVA.DAT", std::string(image.begin(), image.end()));
}

void DoorInstallation::writeControlFile(const std::string& text) { writeFile("KESTRIVA.CTL", text); }

void DoorInstallation::writeScreen(const std::string& bytes, const std::string& name) { writeFile(name, bytes); }

void DoorInstallation::writeCallers(const std::vector<CallerEntry>& callers, const std::string& extraBytes)
{
    std::string bytes;
    for (const CallerEntry& caller : callers) {
        std::vector<uint8_t> record = EncodeLastCall(caller);
        bytes.append(record.begin(), record.end());
    }
    // The extra bytes follow the last whole record, so a test can give the file a tail that is no
    // complete record.
    writeFile("RA/LASTCALL.BBS", bytes + extraBytes);
}

void DoorInstallation::prepareRun(std::vector<std::string> extraArguments)
{
    directory_.enter();
    pc::SetTestEnvironment("RA", (root_ / "RA").string());
    // The installation's root comes first, with its trailing slash, and the test's own arguments
    // follow it.
    std::vector<std::string> arguments{dosRoot()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    dos::SetCommandLine(arguments);
}

DoorSetup StandardSetup()
{
    DoorSetup setup;
    setup.config = PlainConfig();
    // With FirstRow at 3 this leaves rows 3 and 4 for the list, so the three callers below need
    // two pages.
    setup.config.LastRow = 4;
    setup.config.PromptDelay = 20;
    setup.screen = "\x1b[2J\x1b[1;1H\x1b[1;33mLAST CALLERS\x1b[0m\x1a";
    // The entries differ on purpose: a full one, one with an empty city and speed 0, and one whose
    // user name carries an escape sequence.
    setup.callers = {
        {"Alice Example", "Ally", "Springfield", 14400, 12, "10:01", "10:31", 0},
        {"Bob Local", "Bobby", "", 0, 1, "11:00", "11:05", 0},
        {"Evil\x1b[2J", "Evil", "Nowhere", 2400, 3, "12:00", "12:30", 0},
    };
    return setup;
}

DoorSetup RemoteCallerSetup()
{
    DoorSetup setup = StandardSetup();
    // Starting again from PlainConfig drops the prompt delay of 20 that StandardSetup put in, so
    // LastRow has to be set once more.
    setup.config = PlainConfig();
    setup.config.LastRow = 4;
    setup.config.DateMode = 0;
    setup.controlFile = "BBSTYPE DOORSYS\r\n";
    return setup;
}

void InstallSetup(const DoorSetup& setup, DoorInstallation& install)
{
    install.writeConfig(setup.config);
    install.writeControlFile(setup.controlFile);
    install.writeFile("DOOR.SYS", setup.doorSys);
    install.writeScreen(setup.screen);
    install.writeCallers(setup.callers);
    if (!setup.door32Sys.empty())
        install.writeFile("DOOR32.SYS", setup.door32Sys);
}

} // namespace testing_support
