/*
 * Carries out one command on the last-callers file and turns its outcome into an exit code.
 * RunCallers parses the arguments and run picks the command's function. Commands that change the
 * list prepare their input first and then go through changeList, which reads, changes and writes
 * the file under one lock. The list command instead streams the records to standard output.
 * Failures are thrown as CallersError from wherever they are found, and one thrown before the
 * write leaves the list as it was.
 */
#include "callers/CallersRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>

#include "callers/CallerListChanges.h"
#include "callers/CallerText.h"
#include "callers/CallersError.h"
#include "callers/CallersFile.h"
#include "callers/CallersListing.h"
#include "callers/CallersOptions.h"
#include "callers/DropFileCall.h"
#include "callers/SynchronetLogons.h"
#include "callers/WebPage.h"
#include "common/SampleInstallation.h"

namespace callers {
namespace {

constexpr const char* ProgramName = "kestriva-callers";
constexpr uint32_t HighestSpeed = 65535;   // the record's 16 bits
// Used only to build a DORINFO file name when --node is not given; it is not recorded as the
// call's node.
constexpr uint8_t FirstDorinfoNode = 1;
// A file of hidden callers is a few names a line each; more is no such file.
constexpr off_t HideFileLimit = 1 << 20;
constexpr std::size_t OutputPiece = 1 << 16;

std::string now()
{
    std::time_t time = std::time(nullptr);
    std::tm local{};
    localtime_r(&time, &local);
    return TimeOfDay(local.tm_hour * 60 + local.tm_min);
}

// The cap comes before the cast: 115200 is recorded as 65535, where the cast alone would wrap it
// to 49664.
uint16_t recordedSpeed(uint32_t speed) { return static_cast<uint16_t>(std::min(speed, HighestSpeed)); }

// Goes to standard error, so that the table or the JSON lines on standard output stay free of it.
void reportStrayBytes(const std::string& path, std::size_t strayBytes, const char* fate)
{
    if (strayBytes > 0)
        std::cerr << ProgramName << ": " << path << ": " << strayBytes << " stray bytes after the last whole record "
                  << fate << "\n";
}

// Texts given on the command line are UTF-8; the list holds code page 437.
std::string listText(const std::string& given) { return Utf8ToCp437(given); }

// The file of hidden callers, whole: only a regular file, and only one of
// a size a list of names has (a device, pipe or directory is refused, not
// read for ever or taken for an empty list).
[[noreturn]] void refuseHideFile(const std::string& path, const std::string& why)
{
    BadInput("cannot read the file of hidden callers " + path + ": " + why + "; nothing was changed");
}

std::string hideFileText(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. The kind and
    // size are then checked on the open descriptor, so they belong to the very file that is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        refuseHideFile(path, std::strerror(errno));
    const std::string tooLarge = "larger than " + std::to_string(HideFileLimit >> 20) + " MiB, more than a list of names";
    struct stat info{};
    std::string text;
    std::string problem;
    if (::fstat(fd, &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = "not a regular file (a directory, a device or a pipe)";
    else if (info.st_size > HideFileLimit)
        problem = tooLarge;
    char buffer[1 << 12];
    // Does not run at all when a check above has found a problem. Later problems are also only
    // noted, so that the descriptor is closed in one place before the refusal is thrown.
    while (problem.empty()) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = std::strerror(errno);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each piece, so the text passes the limit by at most one buffer of 4096
        // bytes before the reading stops.
        if (text.size() > static_cast<std::size_t>(HideFileLimit))
            problem = tooLarge;   // grown since it was measured
    }
    ::close(fd);
    if (!problem.empty())
        refuseHideFile(path, problem);
    return text;
}

// Every call of these callers is written hidden.
std::vector<std::string> hiddenNames(const CallersOptions& o)
{
    // Names from --hide-name come first, then those of the file, one a line. All are converted to
    // code page 437, the form in which the list holds its names.
    std::vector<std::string> names;
    for (const std::string& name : o.hideNames)
        names.push_back(listText(name));
    if (o.hideFile) {
        std::string text = hideFileText(*o.hideFile);
        for (std::size_t at = 0; at < text.size();) {
            // A last line without a newline makes find return npos; the minimum turns that into
            // the end of the text, and the loop then stops.
            std::size_t end = std::min(text.find('\n', at), text.size());
            std::string line = text.substr(at, end - at);
            at = end + 1;
            // Drops the carriage return of a DOS line end: in "ANNA\r" the last other character is
            // at 3, so 4 characters are kept. For a line of nothing but "\r", npos + 1 is 0 and
            // the line becomes empty, to be skipped below like a blank one.
            std::string name = Trimmed(line.substr(0, line.find_last_not_of('\r') + 1));
            if (!name.empty())
                names.push_back(listText(name));
        }
    }
    return names;
}

// May throw, since it reads the file of hidden callers, so it is called before changeList takes
// the lock.
AddRules addRules(const CallersOptions& o) { return {o.keep, o.collapseMinutes, hiddenNames(o)}; }

// The list after a change: read, changed and written under the lock.
template <typename Change>
void changeList(const std::string& path, Change change)
{
    // The lock is held from before the read until after the write, so that no change made by
    // another run in between is lost. When change throws, the write is skipped and the file keeps
    // its old contents; the commands below rely on this to refuse a request. Stray bytes are
    // reported as left out only once the new file is written.
    LockedCallersFile file(path);
    CallerList list = file.read();
    change(list.records);
    file.write(list, list.records);
    reportStrayBytes(path, list.strayBytes, "left out of the new file");
}

// The command line wins over the drop file. Its text is converted from UTF-8, while the drop
// file's text is used without conversion and only trimmed. Both pass through HarmlessCallerText.
std::string textOption(const std::optional<std::string>& given, const std::string& read)
{
    return HarmlessCallerText(given ? listText(*given) : Trimmed(read));
}

// The call to add; its count unset when neither the command line nor the
// drop file gives one.
struct NewCall {
    LastCallRecord record;
    std::optional<int32_t> timesCalled;
};

NewCall callFromDropFile(const CallersOptions& o)
{
    DropFileCall read;
    // With --name and no path the call is described by the options alone, and no drop file is
    // looked for. With neither, the current directory is searched; with a path and --name, the
    // file is read and the name overridden.
    bool fromDropFile = !o.words.empty() || !o.name;
    if (fromDropFile) {
        if (o.words.size() > 1)
            UsageError("add takes one drop file or directory");
        read = ReadDropFileCall(o.words.empty() ? "." : o.words.front(), o.type, o.node.value_or(FirstDorinfoNode));
    }
    if (o.name && Trimmed(*o.name).empty())
        UsageError("--name \"" + *o.name + "\" holds no caller's name");
    LastCallRecord r;
    r.UserName = textOption(o.name, read.userName);
    // Reached with a blank name in the drop file, so the message tells where in the file the name
    // was looked for.
    if (r.UserName.empty())
        BadInput(read.nameAt + ": no caller's name");
    r.Handle = textOption(o.handle, read.handle);
    if (r.Handle.empty())
        r.Handle = r.UserName;
    r.City = textOption(o.city, read.city);
    uint32_t speed = read.speed > 0 ? static_cast<uint32_t>(read.speed) : DefaultSpeed;
    // An explicit --speed comes first, then 0 for a local call, then the drop file's speed. A
    // remote call whose file gives 0 is recorded as 38400, and one at 115200 as 65535.
    r.ConnectSpeed = o.speed ? recordedSpeed(*o.speed) : read.local ? 0 : recordedSpeed(speed);
    // 0 stands for a node that neither the command line nor the drop file tells.
    r.LineNumber = o.node ? *o.node : read.node.value_or(0);
    r.LogonTime = o.logon.value_or(now());
    r.LogoffTime = o.logoff.value_or("");
    r.Attribute = o.hidden ? LastCallHiddenAttribute : 0;
    // As the list holds it, so that the caller's records are found by it.
    r = DecodeLastCallRecord(EncodeLastCallRecord(r).data());
    return {r, o.calls ? o.calls : read.timesCalled};
}

void add(const CallersOptions& o, const std::string& path)
{
    NewCall call = callFromDropFile(o);
    AddRules rules = addRules(o);
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        // The count is worked out from the records just read under the lock, and before AddCall
        // changes them.
        call.record.TimesCalled = call.timesCalled ? *call.timesCalled : NextCallCount(records, call.record.UserName);
        AddCall(records, call.record, rules);
    });
}

void end(const CallersOptions& o, const std::string& path)
{
    if (!o.words.empty())
        UsageError("end takes no words, only --node and --logoff");
    std::string logoff = o.logoff.value_or(now());
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        // Throwing from inside the change keeps the file from being rewritten when there is no
        // open call to end.
        if (!EndCall(records, o.node, logoff))
            BadInput(path + ": no call without a logoff time" +
                     (o.node ? " on node " + std::to_string(*o.node) : std::string()));
    });
}

// Standard output in pieces; a write that fails (a full disk, an output
// that was closed) is the command's error, never a silent success.
class StandardOutput {
public:
    // Gathers the text and writes it once 64 KiB have come together. What is left at the end is
    // written only by an explicit flush, which list calls after its last record.
    void add(const std::string& text)
    {
        buffer_ += text;
        if (buffer_.size() >= OutputPiece)
            flush();
    }
    void flush()
    {
        // A write may take only part of the text, so the view moves on by what was taken. It
        // points into buffer_, which must not change until the loop is done.
        std::string_view rest = buffer_;
        while (!rest.empty()) {
            ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
            if (n < 0 && errno == EINTR)
                continue;
            // A write that takes nothing sets no errno, so it is reported as an input/output error
            // instead of being tried for ever.
            if (n <= 0)
                BadInput(std::string("cannot write the list to standard output: ") +
                         std::strerror(n < 0 ? errno : EIO));
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        buffer_.clear();
    }

private:
    std::string buffer_;
};

// Read a record at a time (twice for the table: once to measure it), so
// that a list of any length is shown in little memory.
void list(const CallersOptions& o, const std::string& path)
{
    if (!o.words.empty())
        UsageError("list takes no words, only --json");
    CallerListReader reader(path);
    StandardOutput out;
    std::size_t number = 0;
    if (o.json) {
        reader.forEach([&](const LastCallRecord& r, const LastCallBytes&) { out.add(CallerJsonLine(++number, r)); });
    } else {
        CallerTableLayout table;
        // The first pass only measures. Headings and rows depend on the final widths, so nothing
        // can be put out before it ends.
        reader.forEach([&](const LastCallRecord& r, const LastCallBytes&) { table.measure(++number, r); });
        out.add(table.headings());
        // Counted anew, so that the rows carry the numbers from 1 that remove expects.
        number = 0;
        reader.forEach([&](const LastCallRecord& r, const LastCallBytes&) { out.add(table.row(++number, r)); });
    }
    out.flush();
    reportStrayBytes(path, reader.strayBytes(), "(left out at the next change)");
}

std::string oneWord(const CallersOptions& o, const char* what)
{
    if (o.words.size() != 1)
        UsageError(o.command + " takes one " + what);
    return o.words.front();
}

void hide(const CallersOptions& o, const std::string& path, bool hidden)
{
    // Compared in the list's code page and turned back to UTF-8 for the message.
    std::string name = listText(oneWord(o, "name"));
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        if (SetHidden(records, name, hidden) == 0)
            BadInput(path + ": no call of " + Cp437ToUtf8(name));
    });
}

void remove(const CallersOptions& o, const std::string& path)
{
    std::string word = oneWord(o, "record number");
    std::size_t number = 0;
    // The order matters: the word is known to be one to nine digits before std::stoul sees it, so
    // the conversion can neither fail nor overflow. "007" is record 7; "0" and "-1" are refused.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 9 ||
        (number = std::stoul(word)) == 0)
        UsageError("remove takes a record number from 1, as list shows them, not \"" + word + "\"");
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        if (number > records.size())
            BadInput(path + ": no record " + word + " (the list holds " + std::to_string(records.size()) + ")");
        // Numbers shown start at 1, so record 1 is at index 0.
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(number - 1));
    });
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Builds the list anew from the logons of the days asked for. An import
// that finds no call to list leaves the list as it was.
void import(const CallersOptions& o, const std::string& path)
{
    if (o.words.size() != 2 || o.words[0] != "synchronet")
        UsageError("import takes synchronet DATA-DIR");
    const std::string& folder = o.words[1];
    // The logons are read before the list is locked or touched, so a folder without usable calls
    // costs the old list nothing.
    SynchronetImport logons = ReadSynchronetLogons(folder, o.days, recordedSpeed(o.speed.value_or(DefaultSpeed)));
    std::string summary = SkippedSummary(logons);
    if (logons.calls.empty())
        BadInput(folder + ": no call of the last " + std::to_string(o.days) + (o.days == 1 ? " day" : " days") +
                 " in " + joined(logons.filesRead) + (summary.empty() ? "" : "; " + summary) + "; " + path +
                 " kept as it was");
    if (!summary.empty())
        std::cerr << ProgramName << ": " << folder << ": " << summary << "\n";
    AddRules rules = addRules(o);
    changeList(path, [&](std::vector<LastCallRecord>& records) {
        // The old records are dropped, not merged with the imported ones. The new ones then go
        // through the same rules of keeping, collapsing and hiding that add uses.
        records.clear();
        AddCalls(records, std::move(logons.calls), rules);
    });
}

// The chain needs no last else, since parsing has already refused unknown commands.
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
    else if (o.command == "web") DrawWebPage({oneWord(o, "web folder"), o.door}, path);
    // Runs after the change is written and changeList has returned. Parsing accepts --web only on
    // commands that change the list, so the web command does not draw twice.
    if (o.web)
        RedrawWebPageAfterChange({*o.web, o.door}, path);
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
        // A usage error is reported together with the program's usage data; other errors give a
        // single line and their own exit code.
        if (error.exitCode == UsageExit)
            return cli::ReportUsageError(CallersProgram, error.what());
        std::cerr << ProgramName << ": " << error.what() << "\n";
        return error.exitCode;
    }
}

} // namespace callers
