/*
 * Goes through what the door uses at the start of a session and collects a verdict line for each
 * finding, in the order checked. CheckInstallation passes one Findings list from check to check;
 * the configuration record comes first, because the files path, the screen file and the list's
 * rows are taken from it. The drop-file and last-callers checks read the global DoorSession, which
 * is reset at the start, so they follow the control-file check. CheckReport and CheckExitCode then
 * turn the finished lines into text and an exit code.
 */
#include "door/InstallationCheck.h"

#include <optional>

#include "common/ConfigFile.h"
#include "bbsfiles/DropFileNames.h"
#include "bbsfiles/LastCallRecord.h"
#include "door/DoorMainFlow.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileRules.h"
#include "runtime/FileDisplay.h"

namespace {

// The rows the list may use: row 25 is the sysop's status line.
constexpr uint16_t LastListRow = 24;
// The graphics level of an ANSI caller, for the screen file the display picks.
constexpr uint8_t AnsiGraphicsLevel = 3;

// Keeps the lines in the order they are reported. take() moves them out, so it belongs at the very
// end, as in both returns of CheckInstallation.
class Findings {
public:
    void ok(std::string text) { lines_.push_back({CheckVerdict::Ok, std::move(text)}); }
    void warning(std::string text) { lines_.push_back({CheckVerdict::Warning, std::move(text)}); }
    void error(std::string text) { lines_.push_back({CheckVerdict::Error, std::move(text)}); }
    std::vector<CheckLine> take() { return std::move(lines_); }

private:
    std::vector<CheckLine> lines_;
};

std::string shown(const std::string& dosName) { return dos::HostPath(dosName); }

std::string plural(uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Opens a file the door reads, as the door opens it: the error when the
// BBS's user (whoever runs the check) could not.
dos::DosError openAsTheDoor(dos::DosFile& file, const std::string& dosName)
{
    return file.open(dosName, dos::OpenMode::ReadOnly);
}

// Returns the sentence without its full stop, so that each caller can go on with a colon and the
// consequence, or simply end it.
std::string cannotOpen(const std::string& what, const std::string& dosName, dos::DosError error)
{
    return what + " " + shown(dosName) + " cannot be read (DOS error " + std::to_string(static_cast<int>(error)) +
           ", " + dos::DosErrorText(error) + ")";
}

// Returns the decoded record, or nothing after adding an error. CheckInstallation then stops, so
// an unreadable record gives a report with that single finding.
std::optional<kestriva::ConfigRecord> checkRecord(Findings& findings, const std::string& dosName)
{
    dos::DosFile file;
    dos::DosError error = openAsTheDoor(file, dosName);
    if (error != dos::DosError::None) {
        findings.error(cannotOpen("KESTRIVA.DAT", dosName, error) +
                       ": the door ends with an I/O error (kestriva-setup --init writes one).");
        return std::nullopt;
    }
    kestriva::ConfigImage image{};
    // The read asks for a whole record from offset 0, so a shorter file fails here, while extra
    // bytes after the first record go unnoticed.
    error = file.readAt(0, image.data(), image.size());
    if (error != dos::DosError::None) {
        findings.error("KESTRIVA.DAT " + shown(dosName) + " holds " + std::to_string(file.size()) + " bytes, not the " +
                       std::to_string(kestriva::ConfigRecordSize) + " of a record: the door ends with an I/O error.");
        return std::nullopt;
    }
    findings.ok("KESTRIVA.DAT " + shown(dosName) + " is read.");
    return kestriva::DecodeConfigRecord(image);
}

void checkFilesPath(Findings& findings, const std::string& filesPath)
{
    if (filesPath.empty()) {
        findings.warning("The record's files path is empty: the control file is looked for in the working "
                         "directory the BBS starts the door in.");
        return;
    }
    // The length is tested before the folder: an overlong path is used cut to its first
    // ControlFolderLimit characters, so whether the full path exists would say nothing about the
    // folder really searched.
    if (filesPath.size() > kestriva::ControlFolderLimit)
        findings.warning("The record's files path " + filesPath + " is longer than " +
                         std::to_string(kestriva::ControlFolderLimit) +
                         " characters: the control file is looked for in " +
                         filesPath.substr(0, kestriva::ControlFolderLimit) + ".");
    else if (!dos::DosDirectoryExists(filesPath))
        findings.warning("The record's files path " + shown(filesPath) + " is no folder.");
    else
        findings.ok("The record's files path is " + shown(filesPath) + ".");
}

void checkControlFile(Findings& findings, const std::string& dosName)
{
    ControlFileCheck check = CheckControlFile(dosName);
    if (!check.found) {
        findings.error("Neither " + shown(check.nameRead) + " nor " + FallbackControlFile +
                       " can be read: the door ends with \"Configuration file, " + check.nameRead +
                       ", is missing!\".");
        return;
    }
    if (check.nameRead == FallbackControlFile)
        findings.warning("The control file is the fallback " + shown(check.nameRead) + " of the working directory.");
    else
        findings.ok("The control file " + shown(check.nameRead) + " is read.");
    // Only a finding that ends the door becomes an error and so changes the exit code.
    for (const ControlFileFinding& finding : check.findings) {
        std::string text = "Control file: " + finding.text;
        if (finding.endsTheDoor)
            findings.error(text);
        else
            findings.warning(text);
    }
}

// Sessions that need no drop file are settled first: type 0 and an empty file name are both fine
// and return before the folder is looked at.
void checkDropFile(Findings& findings)
{
    if (DoorSession.BbsType == 0) {
        findings.ok("A maintenance session (/F or /H): no drop file is read.");
        return;
    }
    std::string name = bbsfiles::DropFileNameOf(DoorSession.BbsType, DoorSession.NodeNumber);
    if (name.empty()) {
        findings.ok("BBSTYPE LOCAL (or /L): a local logon at the keyboard, no drop file is read.");
        return;
    }
    const std::string& folder = DoorSession.DropFilePath;
    // An empty folder stands for the working directory, so only a named one has to exist.
    if (!folder.empty() && !dos::DosDirectoryExists(folder)) {
        findings.error("The drop-file folder " + shown(folder) + " (/P) is no folder: the door ends without " + name +
                       ".");
        return;
    }
    std::string where = folder.empty() ? std::string("the working directory") : shown(folder);
    dos::DosFile file;
    dos::DosError error = openAsTheDoor(file, DropFileName(name));
    // FileNotFound is kept apart from the other errors because the file comes and goes with the
    // calls; one that is there but cannot be opened would fail the door too.
    if (error == dos::DosError::None)
        findings.ok("The drop file " + shown(DropFileName(name)) + " is read.");
    else if (error == dos::DosError::FileNotFound)
        findings.ok("The drop file " + name + " is not in " + where +
                    " now: the BBS writes it there at each call (the door ends without it).");
    else
        findings.error(cannotOpen("The drop file", DropFileName(name), error) + ".");
}

// RA matters only when the control file sets no LASTCALL, but the file itself is opened in either
// case, so an unset RA can give a warning here and an error below.
void checkCallersFile(Findings& findings, const std::string& remoteAccessDirectory)
{
    if (DoorSession.LastCallersFile.empty()) {
        if (remoteAccessDirectory.empty())
            findings.warning("RA is not set and the control file sets no LASTCALL: the door shows \"ERROR 1 has "
                             "occured\" and waits 3 seconds.");
        else if (!dos::DosDirectoryExists(remoteAccessDirectory))
            findings.error("RA names " + shown(remoteAccessDirectory) + ", which is no folder.");
        else
            findings.ok("RA is " + shown(remoteAccessDirectory) + ".");
    }
    std::string name = DoorCallersFileName(remoteAccessDirectory);
    dos::DosFile file;
    dos::DosError error = openAsTheDoor(file, name);
    if (error != dos::DosError::None) {
        findings.error(cannotOpen("The last-callers file", name, error) + ": the door ends with an I/O error.");
        return;
    }
    uint64_t bytes = file.size();
    // The division gives the callers that can be listed, the remainder the torn end: with 118-byte
    // records, 250 bytes are 2 records and 14 bytes of a third.
    uint64_t records = bytes / LastCallRecordSize;
    uint64_t cut = bytes % LastCallRecordSize;
    std::string list = "The last-callers file " + shown(name);
    if (cut != 0)
        findings.warning(list + " is not whole: " + plural(bytes, "byte", "bytes") + ", " +
                         plural(records, "record", "records") + " and " + plural(cut, "byte", "bytes") +
                         " of a cut one, which is never shown.");
    else if (records == 0)
        findings.warning(list + " holds no caller: the list is empty.");
    else
        findings.ok(list + " holds " + plural(records, "caller", "callers") + ".");
}

// The worst verdict here is a warning, since a caller gets a message in place of the screen.
void checkScreenFile(Findings& findings, const std::string& screenFile)
{
    if (screenFile.empty()) {
        findings.warning("The record names no screen file: callers see \"File  missing - please inform sysop\".");
        return;
    }
    // The file opened is the one chosen for ANSI callers, but a failure is reported under the
    // record's own name, as that is what callers would see.
    std::string chosen = ChooseDisplayFile(screenFile, AnsiGraphicsLevel);
    dos::DosFile file;
    dos::DosError error = openAsTheDoor(file, chosen);
    if (error != dos::DosError::None)
        findings.warning(cannotOpen("The screen file", screenFile, error) + ": callers see \"File " + screenFile +
                         " missing - please inform sysop\" instead.");
    else
        findings.ok("The screen file " + shown(chosen) + " is read.");
}

// Rows 5 to 22 give one ok line. First row 0 with last row 20 gives only the warning about the
// first row; first row 25 with last row 20 gives two warnings.
void checkRows(Findings& findings, const kestriva::ConfigRecord& record)
{
    const std::string first = "Y-AXiS " + std::to_string(record.FirstRow);
    const std::string last = "Y-AXiS END " + std::to_string(record.LastRow);
    if (record.FirstRow == 0 || record.FirstRow > LastListRow)
        findings.warning(first + " is off the screen's rows 1 to " + std::to_string(LastListRow) + ".");
    // A first row greater than 24 always ends in one of the first two branches, since the last row
    // is then either smaller or also greater than 24. That leaves 0 as the only bad first row to
    // keep out of the ok line.
    if (record.LastRow < record.FirstRow)
        findings.warning(last + " is before " + first +
                         ": the list never reaches it, so it never stops at a full page and runs off the screen.");
    else if (record.LastRow > LastListRow)
        findings.warning(last + " is beyond the screen's rows 1 to " + std::to_string(LastListRow) +
                         ": the list runs off the screen before its page is full.");
    else if (record.FirstRow != 0)
        findings.ok("The list fills rows " + std::to_string(record.FirstRow) + " to " + std::to_string(record.LastRow) +
                    ".");
}

} // namespace

std::vector<CheckLine> CheckInstallation()
{
    Findings findings;
    // Values left from an earlier run would otherwise be taken for this installation's node,
    // drop-file folder and last-callers file.
    DoorSession = DoorSessionRecord{};
    std::string remoteAccessDirectory = pc::GetEnv("RA");
    std::string recordName = DoorDirectoryPrefix(dos::ParamStr(1)) + kestriva::ConfigFileName;
    std::optional<kestriva::ConfigRecord> record = checkRecord(findings, recordName);
    if (!record)
        return findings.take();
    std::string filesPath = record->FilesPath.value();
    checkFilesPath(findings, filesPath);
    checkControlFile(findings, filesPath + kestriva::ControlFileName);
    checkDropFile(findings);
    checkCallersFile(findings, remoteAccessDirectory);
    checkScreenFile(findings, record->ScreenFile.value());
    checkRows(findings, *record);
    return findings.take();
}

// One error is enough, warnings never change the code, and an empty list counts as served.
int CheckExitCode(const std::vector<CheckLine>& lines)
{
    for (const CheckLine& line : lines)
        if (line.verdict == CheckVerdict::Error)
            return CheckNotServed;
    return CheckServed;
}

// The closing line names only the gravest kind: 1 error and 2 warnings end with "A caller would
// not be served: 1 error.", and the warnings are left to their own lines.
std::string CheckReport(const std::vector<CheckLine>& lines)
{
    std::string report;
    std::size_t warnings = 0;
    std::size_t errors = 0;
    for (const CheckLine& line : lines) {
        const char* verdict = "ok";
        if (line.verdict == CheckVerdict::Warning) {
            verdict = "warning";
            ++warnings;
        } else if (line.verdict == CheckVerdict::Error) {
            verdict = "error";
            ++errors;
        }
        report += std::string(verdict) + ": " + line.text + "\n";
    }
    if (errors != 0)
        report += "A caller would not be served: " + plural(errors, "error", "errors") + ".\n";
    else if (warnings != 0)
        report += "A caller would be served, but see " + plural(warnings, "warning", "warnings") + ".\n";
    else
        report += "A caller would be served.\n";
    return report;
}
