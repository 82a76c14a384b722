#include "callers/CallersRun.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iostream>

#include "callers/CallerListChanges.h"
#include "callers/CallerText.h"
#include "callers/CallersError.h"
#include "callers/CallersFile.h"
#include "callers/CallersListing.h"
#include "callers/CallersOptions.h"
#include "callers/DropFileCall.h"
#include "callers/SynchronetLogons.h"

namespace callers {
namespace {

constexpr const char* ProgramName = "kestriva-callers";
constexpr uint32_t HighestSpeed = 65535;   // the record's 16 bits
constexpr uint8_t FirstDorinfoNode = 1;

std::string now()
{
    std::time_t time = std::time(nullptr);
    std::tm local{};
    localtime_r(&time, &local);
    return TimeOfDay(local.tm_hour * 60 + local.tm_min);
}

uint16_t recordedSpeed(uint32_t speed) { return static_cast<uint16_t>(std::min(speed, HighestSpeed)); }

void reportStrayBytes(const std::string& path, const CallerList& list, const char* fate)
{
    if (list.strayBytes > 0)
        std::cerr << ProgramName << ": " << path << ": " << list.strayBytes
                  << " stray bytes after the last whole record " << fate << "\n";
}

// Texts given on the command line are UTF-8; the list holds code page 437.
std::string listText(const std::string& given) { return Utf8ToCp437(given); }

// Every call of these callers is written hidden.
std::vector<std::string> hiddenNames(const CallersOptions& o)
{
    std::vector<std::string> names;
    for (const std::string& name : o.hideNames)
        names.push_back(listText(name));
    if (o.hideFile) {
        std::ifstream in(*o.hideFile, std::ios::binary);
        if (!in)
            BadInput("cannot read the file of hidden callers " + *o.hideFile);
        for (std::string line; std::getline(in, line);) {
            std::string name = Trimmed(line.substr(0, line.find_last_not_of('\r') + 1));
            if (!name.empty())
                names.push_back(listText(name));
        }
    }
    return names;
}

AddRules addRules(const CallersOptions& o) { return {o.keep, o.collapseMinutes, hiddenNames(o)}; }

// The list after a change: read, changed and written under the lock.
template <typename Change>
void changeList(const std::string& path, Change change)
{
    LockedCallersFile file(path);
    CallerList list = file.read();
    std::vector<LastCallRecord> records = list.records;
    change(records);
    file.write(list, records);
    reportStrayBytes(path, list, "left out of the new file");
}

std::string textOption(const std::optional<std::string>& given, const std::string& read)
{
    return HarmlessCallerText(given ? listText(*given) : Trimmed(read));
}

LastCallRecord callFromDropFile(const CallersOptions& o)
{
    DropFileCall read;
    bool fromDropFile = !o.words.empty() || !o.name;
    if (fromDropFile) {
        if (o.words.size() > 1)
            UsageError("add takes one drop file or directory");
        read = ReadDropFileCall(o.words.empty() ? "." : o.words.front(), o.type, o.node.value_or(FirstDorinfoNode));
    }
    LastCallRecord r;
    r.UserName = textOption(o.name, read.userName);
    if (r.UserName.empty())
        BadInput(read.nameAt + ": no caller's name");
    r.Handle = textOption(o.handle, read.handle);
    if (r.Handle.empty())
        r.Handle = r.UserName;
    r.City = textOption(o.city, read.city);
    uint32_t speed = read.speed > 0 ? static_cast<uint32_t>(read.speed) : DefaultSpeed;
    r.ConnectSpeed = o.speed ? recordedSpeed(*o.speed) : read.local ? 0 : recordedSpeed(speed);
    r.TimesCalled = o.calls.value_or(read.timesCalled);
    r.LineNumber = o.node ? *o.node : read.node.value_or(0);
    r.LogonTime = o.logon.value_or(now());
    r.LogoffTime = o.logoff.value_or("");
    r.Attribute = o.hidden ? LastCallHiddenAttribute : 0;
    return r;
}

void add(const CallersOptions& o, const std::string& path)
{
    LastCallRecord call = callFromDropFile(o);
    AddRules rules = addRules(o);
    changeList(path, [&](std::vector<LastCallRecord>& records) { AddCall(records, call, rules); });
}

void end(const CallersOptions& o, const std::string& path)
{
    if (!o.words.empty())
        UsageError("end takes no words, only --node and --logoff");
    std::string logoff = o.logoff.value_or(now());
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        if (!EndCall(records, o.node, logoff))
            BadInput(path + ": no call without a logoff time" +
                     (o.node ? " on node " + std::to_string(*o.node) : std::string()));
    });
}

void list(const CallersOptions& o, const std::string& path)
{
    if (!o.words.empty())
        UsageError("list takes no words, only --json");
    CallerList list = ReadCallerList(path);
    std::cout << (o.json ? CallerJsonLines(list.records) : CallerTable(list.records));
    reportStrayBytes(path, list, "(left out at the next change)");
}

std::string oneWord(const CallersOptions& o, const char* what)
{
    if (o.words.size() != 1)
        UsageError(o.command + " takes one " + what);
    return o.words.front();
}

void hide(const CallersOptions& o, const std::string& path, bool hidden)
{
    std::string name = listText(oneWord(o, "name"));
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        if (SetHidden(records, name, hidden) == 0)
            BadInput(path + ": no call of " + name);
    });
}

void remove(const CallersOptions& o, const std::string& path)
{
    std::string word = oneWord(o, "record number");
    std::size_t number = 0;
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9 ||
        (number = std::stoul(word)) == 0)
        UsageError("remove takes a record number from 1, as list shows them, not \"" + word + "\"");
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        if (number > records.size())
            BadInput(path + ": no record " + word + " (the list holds " + std::to_string(records.size()) + ")");
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(number - 1));
    });
}

void import(const CallersOptions& o, const std::string& path)
{
    if (o.words.size() != 2 || o.words[0] != "synchronet")
        UsageError("import takes synchronet DATA-DIR");
    SynchronetImport logons = ReadSynchronetLogons(o.words[1], o.days, recordedSpeed(o.speed.value_or(DefaultSpeed)));
    if (!logons.skipped.empty()) {
        std::cerr << ProgramName << ": " << logons.skipped.size() << " lines skipped, not a logon record:";
        for (const std::string& where : logons.skipped)
            std::cerr << " " << where << (&where == &logons.skipped.back() ? "" : ",");
        std::cerr << "\n";
    }
    AddRules rules = addRules(o);
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        records.clear();
        for (const LastCallRecord& call : logons.calls)
            AddCall(records, call, rules);
    });
}

void run(const CallersOptions& o)
{
    std::string path = CallersFilePath(o.file);
    if (o.command == "add") add(o, path);
    else if (o.command == "end") end(o, path);
    else if (o.command == "list") list(o, path);
    else if (o.command == "hide") hide(o, path, true);
    else if (o.command == "unhide") hide(o, path, false);
    else if (o.command == "remove") remove(o, path);
    else if (o.command == "import") import(o, path);
}

} // namespace

int RunCallers(const std::vector<std::string>& arguments)
{
    try {
        CallersOptions o = ParseCallersOptions(arguments);
        if (o.help) {
            cli::PrintHelp(CallersProgram);
            return 0;
        }
        if (o.version) {
            cli::PrintVersion(CallersProgram);
            return 0;
        }
        run(o);
        return 0;
    } catch (const CallersError& error) {
        if (error.exitCode == UsageExit)
            return cli::ReportUsageError(CallersProgram, error.what());
        std::cerr << ProgramName << ": " << error.what() << "\n";
        return error.exitCode;
    }
}

} // namespace callers
