#include "runtime/DropFileRules.h"

#include "dos/Console.h"
#include "dos/DosPath.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int32_t ReadNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    if (i == text.size())
        return 0;

    int64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return 0;
        value = value * (hex ? 16 : 10) + digit;
        if (value > (hex ? 0xFFFFFFFFLL : 0x80000000LL))
            return 0;
    }
    if (hex)
        value = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<int32_t>(value);
}

void SplitName(std::string_view fullName, std::string& firstName, std::string& lastName, bool zeroSeparates)
{
    firstName.clear();
    lastName.clear();
    auto isSeparator = [zeroSeparates](char c) { return c == ' ' || (zeroSeparates && c == '\0'); };
    std::size_t i = 0;
    while (i < fullName.size() && !isSeparator(fullName[i]))
        firstName.push_back(fullName[i++]);
    for (; i < fullName.size(); ++i)
        if (!isSeparator(fullName[i]))
            lastName.push_back(fullName[i]);
}

void StoreSplitName(std::string_view fullName, std::string& firstField, std::string& lastField, bool zeroSeparates)
{
    std::string first;
    std::string last;
    SplitName(fullName, first, last, zeroSeparates);
    StoreSessionText(firstField, first);
    StoreSessionText(lastField, last);
}

bool OpenRegularFile(pc::DosTextFile& file, std::string_view dosName)
{
    if (file.open(dosName) == pc::DosError::None && !file.isDevice())
        return true;
    file.close();
    return false;
}

bool OpenRegularFile(pc::DosFile& file, std::string_view dosName)
{
    if (file.open(dosName, pc::OpenMode::ReadOnly) == pc::DosError::None && !file.isDevice())
        return true;
    file.close();
    return false;
}

bool DropFileLines::open(std::string_view fileName)
{
    std::string dosName = DropFileName(fileName);
    if (!openPath(dosName))
        return false;
    DoorSession.DropFileRead = dosName;
    return true;
}

bool DropFileLines::openPath(std::string_view dosName)
{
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
    pc::console::WriteLn(notice);
    openOrFail(fileName, errorMessage);
}

std::string DropFileLines::next()
{
    std::string text;
    if (file_.isOpen() && !file_.readLine(text, 255))
        text.clear();
    ++linesRead_;
    return text;
}

std::string DropFileLines::line(int lineNumber)
{
    std::string text;
    while (linesRead_ < lineNumber)
        text = next();
    return text;
}

std::string DropFileName(std::string_view fileName)
{
    return DoorSession.DropFilePath + std::string(fileName);
}

void DropFileMissing(std::string_view fileName, std::string_view message)
{
    const std::string& folder = DoorSession.DropFilePath;
    std::string where;
    if (folder.empty()) {
        where = "the current directory, " + pc::CurrentDirectory() + " (/P<folder> names another)";
    } else {
        std::string hostFolder = pc::HostPath(folder);
        where = "the /P folder " + folder + (hostFolder == folder ? "" : " (" + hostFolder + ")");
    }
    DoorFatalError(message, std::string(fileName) + " was looked for in " + where + ".");
}
