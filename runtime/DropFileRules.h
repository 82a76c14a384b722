#pragma once
// The reading rules that every reader of a drop file or control file
// shares: the number rule, the name split and line-by-line reading.
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/DosFile.h"

// Leading spaces, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing after them; anything else, or a value
// that does not fit 32 bits, reads as 0.
int32_t ReadNumber(std::string_view text);

// Splits a full name: the characters before the first separator form the
// first name; every later non-separator character is appended to the last
// name. The space separates; with zeroSeparates byte 0 does too.
void SplitName(std::string_view fullName, std::string& firstName, std::string& lastName,
               bool zeroSeparates = false);

// SplitName into two session name fields, each cut to the name limit.
void StoreSplitName(std::string_view fullName, std::string& firstField, std::string& lastField,
                    bool zeroSeparates = false);

// A caller's line speed as a reader takes it from its drop file, and
// whether that reading makes the session a local one.
struct DropFileSpeed {
    int32_t baudRate = 0;
    bool local = false;
};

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
    // Opens the file of that DOS name itself, wherever it lies; false when
    // it cannot be opened.
    bool openPath(std::string_view dosName);
    // The next line, at most 255 characters; empty once the file is done.
    std::string next();
    // Skips lines up to and including line number lineNumber (1-based) and
    // returns that line; lines already read are not read again.
    std::string line(int lineNumber);
    int linesRead() const { return linesRead_; }

private:
    pc::DosTextFile file_;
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
bool OpenRegularFile(pc::DosTextFile& file, std::string_view dosName);
bool OpenRegularFile(pc::DosFile& file, std::string_view dosName);
