// Time from the start of the door to its first complete page, with every
// delay set to 0, and the bytes that page costs the caller against the
// number the colour rule makes necessary.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "comm/PortLayer.h"
#include "door/DoorMainFlow.h"
#include "machine/Keyboard.h"
#include "dos/ProgramRun.h"
#include "runtime/DoorOutput.h"
#include "tests/support/CallerLine.h"
#include "tests/support/DoorInstallation.h"
#include "tests/support/InProcessDoor.h"
#include "tests/support/TestMachine.h"

using testing_support::CallerEntry;

namespace {

constexpr int Rounds = 30;
constexpr const char* PageEnd = "\x1b[23;1f";   // the prompt's position: the page is complete

std::vector<CallerEntry> callers()
{
    std::vector<CallerEntry> list;
    for (int i = 0; i < 40; ++i)
        list.push_back({"Caller Number " + std::to_string(i), "Handle " + std::to_string(i), "Some City",
                        static_cast<uint16_t>(2400 * (i % 5)), i, "10:00", "10:45", 0});
    return list;
}

kestriva::ConfigRecord pageConfig()
{
    kestriva::ConfigRecord c = testing_support::PlainConfig();
    c.FirstRow = 3;
    c.LastRow = 18;
    c.PromptText.assign("more");
    c.PromptDelay = 0;
    c.FlashDelay = 0;
    return c;
}

double secondsToFirstPage(testing_support::DoorInstallation& install)
{
    testing_support::BootTestMachine();
    install.prepareRun({"/F"});
    pc::TypeExtendedWhenIdle(68);   // F10 at the first page ends the run
    auto start = std::chrono::steady_clock::now();
    testing_support::RunDoorProgram();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes of one list row as the colour rule needs them: each column's
// position, its characters, and a colour sequence wherever the colour of
// the next character differs from the one before.
std::size_t necessaryBytes(const std::vector<CallerEntry>& page, const kestriva::ConfigRecord& c, uint8_t& color)
{
    std::size_t bytes = 0;
    uint16_t row = c.FirstRow;
    for (const CallerEntry& caller : page) {
        std::string times = caller.times == 1 ? "NEW" : std::to_string(caller.times);
        const std::pair<uint16_t, std::string> columns[] = {
            {c.NameColumn, caller.userName},
            {c.LocationColumn, caller.city},
            {c.SpeedColumn, caller.speed == 0 ? std::string("LOCAL") : std::to_string(caller.speed)},
            {c.LogonColumn, caller.logon},
            {c.LogoffColumn, caller.logoff},
            {c.TimesColumn, times},
        };
        for (const auto& [column, text] : columns) {
            if (text.empty())
                continue;
            bytes += ("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f").size() + text.size();
            for (std::size_t p = 1; p <= text.size(); ++p) {
                uint8_t wanted = ColumnTextColor(p, c.ListColor);
                if (wanted != color)
                    bytes += ColorSequence(wanted, color, 0).size();
                color = wanted;
            }
        }
        ++row;
    }
    return bytes;
}

void measurePageBytes(testing_support::DoorInstallation& install, const std::vector<CallerEntry>& list)
{
    testing_support::BootTestMachine();
    // Line 1 port, 5 speed, 10 name, 19 minutes, 20 graphics.
    install.writeFile("DOOR.SYS", "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\nY\r\nY\r\nY\r\nY\r\nPage Tester\r\n"
                                  "Town\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n60\r\nGR\r\n");
    install.writeControlFile("BBSTYPE DOORSYS\r\nSTATUS OFF\r\n");
    install.prepareRun();
    testing_support::CallerLine caller(1);
    caller.whileRunning(testing_support::HangUpOnSeeing(PageEnd));
    testing_support::RunDoorProgram();
    const std::string& bytes = caller.received();
    // The list starts after the screen file, which ends with the reset to light grey.
    std::size_t listStart = bytes.find("LAST CALLERS");
    listStart = bytes.find('m', bytes.find("\x1b[", listStart)) + 1;
    std::size_t listEnd = bytes.find(PageEnd, listStart);
    // The prompt sets its colour before it moves there: that is not the list's.
    if (bytes[listEnd - 1] == 'm')
        listEnd = bytes.rfind("\x1b[", listEnd - 1);
    std::vector<CallerEntry> page(list.begin(), list.begin() + 16);
    uint8_t color = 7;
    std::size_t needed = necessaryBytes(page, pageConfig(), color);
    std::size_t sent = listEnd - listStart;
    ReportBenchResult("bytes sent for one full page of 16 callers", static_cast<double>(sent), "bytes");
    ReportBenchResult("bytes the colour rule makes necessary for it", static_cast<double>(needed), "bytes");
    ReportBenchResult("sent / necessary", static_cast<double>(sent) / static_cast<double>(needed), "ratio");
}

} // namespace

int main()
{
    testing_support::DoorInstallation install;
    std::vector<CallerEntry> list = callers();
    install.writeConfig(pageConfig());
    install.writeControlFile("STATUS OFF\r\n");
    install.writeScreen("\x1b[2J\x1b[1;1HLAST CALLERS\x1b[0m");
    install.writeCallers(list);

    std::vector<double> times;
    for (int i = 0; i < Rounds; ++i)
        times.push_back(secondsToFirstPage(install));
    std::sort(times.begin(), times.end());
    ReportBenchResult("start to first complete page, delays 0 (median)", times[Rounds / 2] * 1000, "ms");

    measurePageBytes(install, list);
    return 0;
}
