#include "runtime/ControlFile.h"

#include <optional>
#include <vector>

#include "common/ConfigRecord.h"
#include "local/TextHelpers.h"
#include "dos/DosFile.h"
#include "dos/DosPath.h"
#include "dos/DosProcess.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileRules.h"

namespace {

constexpr std::size_t PieceLimit = 80;
constexpr std::size_t LineLimit = 255;
constexpr std::size_t DropFilePathLimit = 255;

struct ControlLine {
    std::string keyword;    // first word, upper case
    std::string value;      // second word, upper case
    std::string third;      // third word, upper case
    std::string rest;       // after the keyword, outer spaces cut, case kept
    std::string wholeRest;  // the same, not cut to a piece's length (a path)
};

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> found;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            found.push_back(line.substr(start, i - start));
    }
    return found;
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string piece(std::string_view text) { return std::string(text.substr(0, PieceLimit)); }

std::optional<ControlLine> cutLine(std::string_view line)
{
    if (line.empty() || line[0] == ';' || (line.size() > 1 && line[1] == ';'))
        return std::nullopt;
    std::vector<std::string_view> found = words(line);
    if (found.empty())
        return std::nullopt;
    ControlLine cut;
    cut.keyword = UpperCaseText(piece(found[0]));
    if (found.size() > 1)
        cut.value = UpperCaseText(piece(found[1]));
    if (found.size() > 2)
        cut.third = UpperCaseText(piece(found[2]));
    std::size_t afterKeyword = static_cast<std::size_t>(found[0].data() - line.data()) + found[0].size();
    cut.rest = std::string(trimSpaces(piece(line.substr(afterKeyword))));
    cut.wholeRest = std::string(trimSpaces(line.substr(afterKeyword)));
    return cut;
}

struct BbsTypeName {
    const char* name;
    uint8_t code;
};

constexpr BbsTypeName BbsTypeNames[] = {
    {"LOCAL", 1},    {"QUICK", 3},    {"PCB12", 4},   {"WWIV", 5},     {"PCB15", 6},
    {"RBBS", 7},     {"PHOENIX", 8},  {"DORINFO1", 9}, {"PCB14", 10},  {"DOORSYS", 11},
    {"SPITFIRE", 12}, {"2AM", 13},    {"TRIBBS", 14}, {"DOOR32", 15},
};

[[noreturn]] void invalidParameter() { DoorFatalError("Invalid parameter"); }

void setBbsType(const std::string& value)
{
    std::optional<uint8_t> code = BbsTypeCode(value);
    if (!code)
        invalidParameter();
    DoorSession.BbsType = *code;
}

void setPortEntry(int index, const ControlLine& line)
{
    DoorSession.PortBase[static_cast<std::size_t>(index)] = static_cast<uint16_t>(ReadNumber("$" + line.value));
    DoorSession.PortIrq[static_cast<std::size_t>(index)] = static_cast<uint8_t>(ReadNumber(line.third));
}

void applyKeyword(const ControlLine& line)
{
    const std::string& k = line.keyword;
    if (k == "SYSOPFIRST")
        StoreSessionText(DoorSession.SysopFirstName, line.rest);
    else if (k == "SYSOPLAST")
        StoreSessionText(DoorSession.SysopLastName, line.rest);
    else if (k == "BBSTYPE")
        setBbsType(line.value);
    else if (k == "STATUS") {
        if (line.value == "OFF")
            DoorSession.StatusLineOn = false;
        else if (line.value == "ON")
            DoorSession.StatusLineOn = true;
        else
            invalidParameter();
    } else if (k == "DIGI")
        DoorSession.UseDigiBoard = true;
    else if (k == "FOSSIL")
        DoorSession.UseFossil = true;
    else if (k == "XFOSSIL")
        DoorSession.UseFossil = DoorSession.ExtendedFossil = true;
    else if (k == "LOCKBAUD")
        DoorSession.LockedBaud = ReadNumber(line.value);
    else if (k.size() == 5 && k.compare(0, 4, "PORT") == 0 && k[4] >= '1' && k[4] <= '4')
        setPortEntry(k[4] - '1', line);
    else if (k == "STATFORE")
        DoorSession.StatusForeground = static_cast<uint8_t>(ReadNumber(line.value));
    else if (k == "STATBACK")
        DoorSession.StatusBackground = static_cast<uint8_t>(ReadNumber(line.value));
    else if (k == "MAXTIME")
        DoorSession.MaxMinutes = static_cast<uint16_t>(ReadNumber(line.value));
    else if (k == "INACTIVITY")
        DoorSession.InactivityMinutes = static_cast<uint16_t>(ReadNumber(line.value));
    else if (k == "COLOR")
        DoorSession.LocalColor = true;
    else if (k == "MONO")
        DoorSession.LocalColor = false;
    else if (k == "COLOR1")
        DoorSession.ColorCodeOne = true;
    else if (k == "COMPORT")
        DoorSession.ComPort = static_cast<uint8_t>(ReadNumber(line.value));
    else if (k == "LASTCALL")
        DoorSession.LastCallersFile = line.wholeRest;
    else if (k == "RECORDCALL")
        DoorSession.RecordCallOptions = line.wholeRest;
    // BBSNAME, PAUSECODE and unknown keywords are accepted without effect.
}

void setDefaults()
{
    DoorSession.MaxMinutes = 999;
    DoorSession.InactivityMinutes = 0;
    DoorSession.LocalColor = true;
    StoreSessionText(DoorSession.SysopFirstName, DefaultSysopFirstName);
    StoreSessionText(DoorSession.SysopLastName, DefaultSysopLastName);
    DoorSession.BbsType = 1;
    DoorSession.StatusLineOn = true;
    DoorSession.ColorCodeOne = false;
    DoorSession.LocalDisplayOff = false;
    DoorSession.KeepNetworkKind = false;
    DoorSession.UseFossil = false;
    DoorSession.ExtendedFossil = false;
    DoorSession.UseDigiBoard = false;
    DoorSession.LockedBaud = 0;
    DoorSession.DropFilePath.clear();
    DoorSession.ForcedMode = ForcedSessionMode::Normal;
    DoorSession.ControlFileSuffix.clear();
    DoorSession.LastCallersFile.clear();
    DoorSession.RecordCallOptions.reset();
    DoorSession.NodeFromCommandLine = false;
}

void applySwitch(char letter, const std::string& value)
{
    switch (letter) {
    case 'B':
        DoorSession.LockedBaud = ReadNumber(value);
        break;
    case 'C':
        DoorSession.ComPort = static_cast<uint8_t>(ReadNumber(value));
        break;
    case 'F':
    case 'H':
        DoorSession.ForcedMode = ForcedSessionMode::Maintenance;
        break;
    case 'L':
        DoorSession.ForcedMode = ForcedSessionMode::Local;
        break;
    case 'M':
        StoreSessionText(DoorSession.ControlFileSuffix, value, 2);
        break;
    case 'N':
        DoorSession.NodeNumber = static_cast<uint8_t>(ReadNumber(value));
        DoorSession.NodeFromCommandLine = true;
        break;
    case 'P':
        // The path always ends in its separator (a backslash, or "/" for a
        // path written with "/"): a longer one gives up its last character
        // for it rather than the separator.
        if (pc::EndsWithSeparator(value))
            StoreSessionText(DoorSession.DropFilePath, value, DropFilePathLimit);
        else
            StoreSessionText(DoorSession.DropFilePath,
                             value.substr(0, DropFilePathLimit - 1) + pc::JoiningSeparator(value), DropFilePathLimit);
        break;
    case 'R':
        DoorSession.LocalRip = true;
        break;
    case 'V':
        DoorSession.LocalDisplayOff = true;
        break;
    case 'W':
        DoorSession.KeepNetworkKind = true;
        break;
    default:
        break;
    }
}

void readKeywordLines(pc::DosTextFile& file)
{
    std::string line;
    while (file.readLine(line, LineLimit)) {
        if (std::optional<ControlLine> cut = cutLine(line))
            applyKeyword(*cut);
    }
}

void applyForcedMode()
{
    if (DoorSession.ForcedMode == ForcedSessionMode::Maintenance)
        DoorSession.BbsType = 0;
    else if (DoorSession.ForcedMode == ForcedSessionMode::Local)
        DoorSession.BbsType = 1;
}

// The door's directory comes first on the command line. Written as a Linux
// path it begins with "/" like a switch ("/home/..." would read as /H): an
// existing directory there is the door's directory, not a switch.
bool firstArgumentIsDirectory()
{
    std::string first = pc::ParamStr(1);
    return first.size() > 1 && first[0] == '/' && pc::DosDirectoryExists(first);
}

} // namespace

std::optional<uint8_t> BbsTypeCode(std::string_view word)
{
    for (const BbsTypeName& entry : BbsTypeNames)
        if (word == entry.name)
            return entry.code;
    return std::nullopt;
}

std::string BbsTypeWord(uint8_t code)
{
    for (const BbsTypeName& entry : BbsTypeNames)
        if (code == entry.code)
            return entry.name;
    return {};
}

void ParseCommandLine()
{
    for (int i = firstArgumentIsDirectory() ? 2 : 1; i <= pc::ParamCount(); ++i) {
        std::string argument = UpperCaseText(pc::ParamStr(i));
        if (argument.size() > 1 && argument[0] == '/')
            applySwitch(argument[1], argument.substr(2));
    }
}

std::string ControlFileNameWithSuffix(std::string_view controlFile, std::string_view suffix)
{
    std::size_t directoryEnd = pc::FileNameStart(controlFile);
    std::string_view directory = controlFile.substr(0, directoryEnd);
    std::string_view fileName = controlFile.substr(directoryEnd);
    std::size_t dot = fileName.find_last_of('.');
    std::string_view baseName = fileName.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot);
    return std::string(directory.substr(0, kestriva::ControlFolderLimit)) + std::string(baseName.substr(0, 8)) + std::string(suffix) +
           std::string(extension.substr(0, 4));
}

void ReadControlFile(std::string_view controlFile)
{
    setDefaults();
    ParseCommandLine();
    std::string name = ControlFileNameWithSuffix(controlFile.substr(0, ControlFileNameLimit),
                                                 DoorSession.ControlFileSuffix);
    pc::DosTextFile file;
    if (!OpenRegularFile(file, name) && !OpenRegularFile(file, FallbackControlFile))
        DoorFatalError("Configuration file, " + name + ", is missing!");
    readKeywordLines(file);
    file.close();
    applyForcedMode();
}
