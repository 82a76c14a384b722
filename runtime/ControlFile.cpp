#include "runtime/ControlFile.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "common/ConfigFile.h"
#include "bbsfiles/Cp437Text.h"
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

// One control-file line, cut in several ways at once, because the keywords differ in what they
// need: numbers and choices use the upper-case words, the sysop's names use rest, and the LASTCALL
// path uses wholeRest.
struct ControlLine {
    std::string keyword;    // first word, upper case
    std::string value;      // second word, upper case
    std::string third;      // third word, upper case
    std::string rest;       // after the keyword, outer spaces cut, case kept
    std::string wholeRest;  // the same, not cut to a piece's length (a path)
};

// Splits at spaces only, and a run of them counts as one, so no empty word is returned. The words
// are views into line, which has to outlive them; cutLine also relies on this to find where the
// keyword ends.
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
    cut.keyword = bbsfiles::UpperCaseText(piece(found[0]));
    if (found.size() > 1)
        cut.value = bbsfiles::UpperCaseText(piece(found[1]));
    if (found.size() > 2)
        cut.third = bbsfiles::UpperCaseText(piece(found[2]));
    std::size_t afterKeyword = static_cast<std::size_t>(found[0].data() - line.data()) + found[0].size();
    cut.rest = std::string(trimSpaces(piece(line.substr(afterKeyword))));
    cut.wholeRest = std::string(trimSpaces(line.substr(afterKeyword)));
    return cut;
}

// The file being read, named in the messages about its lines.
std::string controlFileRead;
// While the installation is checked: where the lines the door would refuse
// or leave out are told, instead of standard error or the end of the door.
std::vector<ControlFileFinding>* checkFindings = nullptr;

void tellLineProblem(std::string sentence)
{
    if (checkFindings)
        checkFindings->push_back({false, std::move(sentence)});
    else
        pc::AddExitReport(dos::HostPath(controlFileRead) + ": " + sentence);
}

// A value not in its keyword's list ends the door; a check says so instead.
void invalidParameter(const ControlLine& line)
{
    if (!checkFindings)
        DoorFatalError("Invalid parameter");
    std::string value = line.value.empty() ? std::string("no value") : "\"" + line.value + "\"";
    checkFindings->push_back({true, line.keyword + " has " + value +
                                        ": the door would end at once with \"ERROR: Invalid parameter\"."});
}

// Whether text is the number 0 under the number rule (which reads anything
// that is no number as 0 too).
bool isZeroText(std::string_view text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return false;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    if (i < text.size() && text[i] == '$')
        ++i;
    return i < text.size() && text.find_first_not_of('0', i) == std::string_view::npos;
}

// A count of minutes or bit/s: a number from 0 to largest. Anything else
// (letters, no value, a sign, a number the field cannot hold) would be taken
// cut or wrapped round: one line on standard error names the keyword, and
// the line is left out, so the setting stays as if it were not there.
std::optional<uint32_t> countSetting(const ControlLine& line, uint32_t largest)
{
    int32_t number = ReadNumber(line.value);
    bool readable = number != 0 || isZeroText(line.value);
    if (readable && number >= 0 && static_cast<uint32_t>(number) <= largest)
        return static_cast<uint32_t>(number);
    std::string value = line.value.empty() ? std::string("no value") : "\"" + line.value + "\"";
    tellLineProblem(line.keyword + " has " + value + ", not a number from 0 to " + std::to_string(largest) +
                    "; the line is left out.");
    return std::nullopt;
}

template <typename Field>
void setCount(Field& field, const ControlLine& line, uint32_t largest)
{
    if (std::optional<uint32_t> count = countSetting(line, largest))
        field = static_cast<Field>(*count);
}

void setBbsType(const ControlLine& line)
{
    if (std::optional<uint8_t> code = BbsTypeCode(line.value))
        DoorSession.BbsType = *code;
    else
        invalidParameter(line);
}

// The $ is the Pascal mark of a hexadecimal number, so the base is written without a prefix in the
// file, while the IRQ is read as it stands. The caller must keep index within 0 to 3: PORT1 3F8 4
// goes to entry 0.
void setPortEntry(int index, const ControlLine& line)
{
    DoorSession.PortBase[static_cast<std::size_t>(index)] = static_cast<uint16_t>(ReadNumber("$" + line.value));
    DoorSession.PortIrq[static_cast<std::size_t>(index)] = static_cast<uint8_t>(ReadNumber(line.third));
}

// DOOR32TELNET OFF: the DOOR32.SYS socket carries no telnet, the BBS took
// it out of the caller's input and doubles FFh itself (Synchronet).
void setDoor32Telnet(const ControlLine& line)
{
    if (line.value == "OFF")
        DoorSession.Door32Telnet = false;
    else if (line.value == "ON")
        DoorSession.Door32Telnet = true;
    else
        invalidParameter(line);
}

void applyKeyword(const ControlLine& line)
{
    const std::string& k = line.keyword;
    if (k == "SYSOPFIRST")
        StoreSessionText(DoorSession.SysopFirstName, line.rest);
    else if (k == "SYSOPLAST")
        StoreSessionText(DoorSession.SysopLastName, line.rest);
    else if (k == "BBSTYPE")
        setBbsType(line);
    else if (k == "STATUS") {
        if (line.value == "OFF")
            DoorSession.StatusLineOn = false;
        else if (line.value == "ON")
            DoorSession.StatusLineOn = true;
        else
            invalidParameter(line);
    } else if (k == "DIGI")
        DoorSession.UseDigiBoard = true;
    else if (k == "FOSSIL")
        DoorSession.UseFossil = true;
    else if (k == "XFOSSIL")
        DoorSession.UseFossil = DoorSession.ExtendedFossil = true;
    else if (k == "LOCKBAUD")
        setCount(DoorSession.LockedBaud, line, INT32_MAX);
    else if (k.size() == 5 && k.compare(0, 4, "PORT") == 0 && k[4] >= '1' && k[4] <= '4')
        setPortEntry(k[4] - '1', line);
    else if (k == "STATFORE")
        DoorSession.StatusForeground = static_cast<uint8_t>(ReadNumber(line.value));
    else if (k == "STATBACK")
        DoorSession.StatusBackground = static_cast<uint8_t>(ReadNumber(line.value));
    else if (k == "MAXTIME")
        setCount(DoorSession.MaxMinutes, line, UINT16_MAX);
    else if (k == "INACTIVITY")
        setCount(DoorSession.InactivityMinutes, line, UINT16_MAX);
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
    else if (k == "DOOR32TELNET")
        setDoor32Telnet(line);
    else if (k == "RECORDCALL")
        DoorSession.RecordCallOptions = line.wholeRest;
    // BBSNAME, PAUSECODE and unknown keywords are accepted without effect;
    // a check names an unknown one (a keyword mistyped does nothing).
    else if (checkFindings && k != "BBSNAME" && k != "PAUSECODE")
        checkFindings->push_back({false, k + " is no keyword of the door's: the line does nothing."});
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
    DoorSession.Door32Telnet = true;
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
        if (dos::EndsWithSeparator(value))
            StoreSessionText(DoorSession.DropFilePath, value, DropFilePathLimit);
        else
            StoreSessionText(DoorSession.DropFilePath,
                             value.substr(0, DropFilePathLimit - 1) + dos::JoiningSeparator(value), DropFilePathLimit);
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

void readKeywordLines(dos::DosTextFile& file)
{
    std::string line;
    while (file.readLine(line, LineLimit)) {
        if (std::optional<ControlLine> cut = cutLine(line))
            applyKeyword(*cut);
    }
}

// Called after the file is read, since a BBSTYPE line would otherwise undo the forced type. When
// several of these switches are given, the last one on the command line has set ForcedMode.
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
    std::string first = dos::ParamStr(1);
    return first.size() > 1 && first[0] == '/' && dos::DosDirectoryExists(first);
}

// The switches, then the file: true once a file was read, false when
// neither it nor the fallback can be opened (missingName gets the name).
bool readSwitchesAndFile(std::string_view controlFile, std::string& missingName)
{
    setDefaults();
    ParseCommandLine();
    std::string name = ControlFileNameWithSuffix(controlFile.substr(0, ControlFileNameLimit),
                                                 DoorSession.ControlFileSuffix);
    dos::DosTextFile file;
    controlFileRead = name;
    if (!OpenRegularFile(file, name)) {
        controlFileRead = FallbackControlFile;
        if (!OpenRegularFile(file, FallbackControlFile)) {
            missingName = name;
            return false;
        }
    }
    readKeywordLines(file);
    file.close();
    applyForcedMode();
    return true;
}

} // namespace

void ParseCommandLine()
{
    for (int i = firstArgumentIsDirectory() ? 2 : 1; i <= dos::ParamCount(); ++i) {
        std::string argument = bbsfiles::UpperCaseText(dos::ParamStr(i));
        if (argument.size() > 1 && argument[0] == '/')
            applySwitch(argument[1], argument.substr(2));
    }
}

std::string ControlFileNameWithSuffix(std::string_view controlFile, std::string_view suffix)
{
    std::size_t directoryEnd = dos::FileNameStart(controlFile);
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
    std::string missingName;
    if (!readSwitchesAndFile(controlFile, missingName))
        DoorFatalError("Configuration file, " + missingName + ", is missing!");
}

ControlFileCheck CheckControlFile(std::string_view controlFile)
{
    ControlFileCheck check;
    checkFindings = &check.findings;
    std::string missingName;
    check.found = readSwitchesAndFile(controlFile, missingName);
    checkFindings = nullptr;
    check.nameRead = check.found ? controlFileRead : missingName;
    return check;
}
