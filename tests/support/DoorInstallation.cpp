#include "tests/support/DoorInstallation.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "pc/DosProcess.h"

namespace testing_support {
namespace {

void putText(std::vector<uint8_t>& record, std::size_t offset, std::size_t capacity, const std::string& text)
{
    std::size_t length = std::min(text.size(), capacity);
    record[offset] = static_cast<uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i)
        record[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

void putBytes(std::vector<uint8_t>& record, std::size_t offset, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        record[offset + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> EncodeLastCall(const CallerEntry& caller)
{
    std::vector<uint8_t> record(118, 0);
    record[0] = 1;
    putText(record, 1, 35, caller.userName);
    putText(record, 37, 35, caller.handle);
    putText(record, 73, 25, caller.city);
    putBytes(record, 99, caller.speed, 2);
    putBytes(record, 101, static_cast<uint32_t>(caller.times), 4);
    putText(record, 105, 5, caller.logon);
    putText(record, 111, 5, caller.logoff);
    record[117] = caller.attribute;
    return record;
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

DoorInstallation::DoorInstallation()
{
    char pattern[] = "/tmp/kestriva-door-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::create_directories(root_ / "RA");
}

DoorInstallation::~DoorInstallation()
{
    std::error_code ignored;
    std::filesystem::current_path(previousDirectory_, ignored);
    std::filesystem::remove_all(root_, ignored);
}

void DoorInstallation::writeFile(const std::string& relativeName, const std::string& bytes)
{
    std::filesystem::path path = root_ / relativeName;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
    writeFile("RA/LASTCALL.BBS", bytes + extraBytes);
}

void DoorInstallation::prepareRun(std::vector<std::string> extraArguments)
{
    std::filesystem::current_path(root_);
    pc::SetTestEnvironment("RA", (root_ / "RA").string());
    std::vector<std::string> arguments{dosRoot()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    pc::SetCommandLine(arguments);
}

} // namespace testing_support
