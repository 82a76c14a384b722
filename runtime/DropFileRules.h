#pragma once
// How the door reads its drop files and control file through DOS: line by
// line, into the session's name fields, and the end of the door when a
// file cannot be read. What the files say is read in bbsfiles/.
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/DropFileFacts.h"
#include "bbsfiles/DropFileRules.h"
#include "dos/DosFile.h"

// The rules every reader shares, from the library of the BBS's files.
using bbsfiles::DropFileSpeed;
using bbsfiles::ReadNumber;
using bbsfiles::SplitName;

// The session's line and time from what a drop file says: its port where it
// names one, local or not, speed, minutes (as many as the session holds)
// and graphics.
void TakeDropFileCall(const bbsfiles::DropFileFacts& facts);

// SplitName into two session name fields, each cut to the name limit.
void StoreSplitName(std::string_view fullName, std::string& firstField, std::string& lastField,
                    bool zeroSeparates = false);

// Lines of a text drop file, read in order. A missing line reads as empty.
class DropFileLines {
public:
    // Opens DropFilePath + fileName; false when it cannot be opened.
    bool open(std::string_view fileName);
    // Opens DropFilePath + fileName or ends the door through DoorFatalError
    // with errorMessage.
    void openOrFail(std::string_view fileName, std::string_view errorMessage);
    // Shows the reader's notice on the local screen, then openOrFail.
    void openWithNotice(std::string_view fileName, std::string_view notice, std::string_view errorMessage);
    // The lines of a drop file, opened with a notice (none when empty) or
    // the end of the door.
    static bbsfiles::TextLines readOrFail(std::string_view fileName, std::string_view notice,
                                          std::string_view errorMessage);
    // Opens the file of that DOS name itself, wherever it lies; false when
    // it cannot be opened.
    bool openPath(std::string_view dosName);
    // The next line, at most 255 characters; empty once the file is done.
    std::string next();
    // Skips lines up to and including line number lineNumber (1-based) and
    // returns that line; lines already read are not read again.
    std::string line(int lineNumber);
    int linesRead() const { return linesRead_; }
    // The lines a reader of the library takes, from the next on.
    bbsfiles::TextLines textLines(int count = bbsfiles::TextLinesRead);

private:
    dos::DosTextFile file_;
    int linesRead_ = 0;
};

// The path of a drop file: DropFilePath followed by the file name.
std::string DropFileName(std::string_view fileName);

// A drop file that cannot be read ends the door through DoorFatalError with
// the reader's message; the sysop is also told in which folder it was
// looked for.
[[noreturn]] void DropFileMissing(std::string_view fileName, std::string_view message);

// Opens a drop file or the control file for reading. One that is not a
// regular file (a device such as /dev/zero, a FIFO) counts as a file that
// cannot be read: false, and the file is left closed.
bool OpenRegularFile(dos::DosTextFile& file, std::string_view dosName);
bool OpenRegularFile(dos::DosFile& file, std::string_view dosName);
