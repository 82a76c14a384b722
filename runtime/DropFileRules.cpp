/*
 * Connects the drop-file readers to DOS files and to the session. DropFileLines opens a file,
 * counts the lines it hands out and can pass a block of them to the bbsfiles library. The facts
 * that come back are stored by TakeDropFileCall and StoreSplitName. A failed openOrFail goes
 * through DropFileMissing, which ends the door, so code after it can rely on an open file.
 */
#include "runtime/DropFileRules.h"

#include <vector>

#include "dos/Console.h"
#include "dos/DosPath.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"

void TakeDropFileCall(const bbsfiles::DropFileFacts& facts)
{
    // A file that names no port leaves the session's ComPort as it was, while the other fields are
    // overwritten.
    if (facts.comPort)
        DoorSession.ComPort = *facts.comPort;
    DoorSession.LocalMode = facts.local;
    DoorSession.BaudRate = facts.baudRate;
    DoorSession.MinutesLeft = bbsfiles::SessionMinutes(facts.minutesLeft);
    DoorSession.GraphicsLevel = facts.graphicsLevel;
}

void StoreSplitName(std::string_view fullName, std::string& firstField, std::string& lastField, bool zeroSeparates)
{
    std::string first;
    std::string last;
    SplitName(fullName, first, last, zeroSeparates);
    StoreSessionText(firstField, first);
    StoreSessionText(lastField, last);
}

bool OpenRegularFile(dos::DosTextFile& file, std::string_view dosName)
{
    if (file.open(dosName) == dos::DosError::None && !file.isDevice())
        return true;
    // Reached after a failed open and also after a device was opened successfully, which is the
    // case that needs the close.
    file.close();
    return false;
}

bool OpenRegularFile(dos::DosFile& file, std::string_view dosName)
{
    if (file.open(dosName, dos::OpenMode::ReadOnly) == dos::DosError::None && !file.isDevice())
        return true;
    file.close();
    return false;
}

bool DropFileLines::open(std::string_view fileName)
{
    std::string dosName = DropFileName(fileName);
    if (!openPath(dosName))
        return false;
    // Recorded only after a successful open. openPath does not touch DropFileRead.
    DoorSession.DropFileRead = dosName;
    return true;
}

bool DropFileLines::openPath(std::string_view dosName)
{
    // Line numbers start again with each file, so one object can open several in turn.
    linesRead_ = 0;
    return OpenRegularFile(file_, dosName);
}

void DropFileLines::openOrFail(std::string_view fileName, std::string_view errorMessage)
{
    if (!open(fileName))
        DropFileMissing(fileName, errorMessage);
}

void DropFileLines::openWithNotice(std::string_view fileName, std::string_view notice,
                                   std::string_view errorMessage)
{
    dos::console::WriteLn(notice);
    openOrFail(fileName, errorMessage);
}

std::string DropFileLines::next()
{
    std::string text;
    if (file_.isOpen() && !file_.readLine(text, 255))
        text.clear();
    // Counted even past the end of the file. The loop in line() depends on this: line(40) on a
    // ten-line file still stops, with an empty result.
    ++linesRead_;
    return text;
}

bbsfiles::TextLines DropFileLines::textLines(int count)
{
    std::vector<std::string> lines;
    // A short file still gives count entries, the missing ones empty, so line positions stay
    // fixed.
    for (int i = 0; i < count; ++i)
        lines.push_back(next());
    return bbsfiles::TextLines(std::move(lines));
}

bbsfiles::TextLines DropFileLines::readOrFail(std::string_view fileName, std::string_view notice,
                                              std::string_view errorMessage)
{
    DropFileLines lines;
    if (notice.empty())
        lines.openOrFail(fileName, errorMessage);
    else
        lines.openWithNotice(fileName, notice, errorMessage);
    return lines.textLines();
}

std::string DropFileLines::line(int lineNumber)
{
    std::string text;
    // After line(2), line(5) reads three lines and returns the last. Asking for a line already
    // passed reads nothing and returns an empty string.
    while (linesRead_ < lineNumber)
        text = next();
    return text;
}

std::string DropFileName(std::string_view fileName)
{
    // No separator is added, so a DropFilePath that is not empty has to end with its own.
    return DoorSession.DropFilePath + std::string(fileName);
}

void DropFileMissing(std::string_view fileName, std::string_view message)
{
    const std::string& folder = DoorSession.DropFilePath;
    std::string where;
    if (folder.empty()) {
        where = "the current directory, " + dos::CurrentDirectory() + " (/P<folder> names another)";
    } else {
        // The host's form of the folder is added in brackets only when it differs from the DOS
        // form.
        std::string hostFolder = dos::HostPath(folder);
        where = "the /P folder " + folder + (hostFolder == folder ? "" : " (" + hostFolder + ")");
    }
    DoorFatalError(message, std::string(fileName) + " was looked for in " + where + ".");
}
