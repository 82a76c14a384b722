#include "callers/DropFileCall.h"

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "callers/CallerText.h"
#include "callers/CallersError.h"
#include "local/TextHelpers.h"
#include "runtime/ControlFile.h"
#include "runtime/Door32DropFile.h"
#include "runtime/DoorSysDropFiles.h"
#include "runtime/DorinfoDropFiles.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileRules.h"
#include "runtime/PcBoardDropFiles.h"

namespace callers {
namespace {

// What the door does not read of these families.
namespace DoorSysExtra {
constexpr int City = 11, TimesCalled = 16, Alias = 36;
}
constexpr int DorinfoCityLine = 9;
constexpr int Door32HandleLine = 7;
constexpr int HighestNode = 255;

using FamilyReader = DropFileCall (*)(const std::string& path);

std::string lineAt(const std::string& path, int line) { return path + " line " + std::to_string(line); }

void openLines(DropFileLines& lines, const std::string& path)
{
    if (!lines.openPath(path))
        BadInput("cannot read the drop file " + path);
}

DropFileCall readDoorSys(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    call.local = DoorSysComPort(lines.line(DoorSysLine::Port)) == 0;
    call.speed = ReadNumber(lines.line(DoorSysLine::Speed));
    call.userName = lines.line(DoorSysLine::UserName);
    call.nameAt = lineAt(path, DoorSysLine::UserName);
    call.city = lines.line(DoorSysExtra::City);
    call.timesCalled = ReadNumber(lines.line(DoorSysExtra::TimesCalled));
    call.handle = lines.line(DoorSysExtra::Alias);
    return call;
}

DropFileCall readDoor32(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    call.local = !Door32IsRemote(ReadNumber(lines.line(Door32Line::CommType)));
    call.speed = ReadNumber(lines.line(Door32Line::Speed));
    call.userName = lines.line(Door32Line::UserName);
    call.nameAt = lineAt(path, Door32Line::UserName);
    call.handle = lines.line(Door32HandleLine);
    call.node = static_cast<uint8_t>(ReadNumber(lines.line(Door32Line::Node)));
    return call;
}

DropFileCall readDorinfo(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    bool noPort = DorinfoComPort(lines.line(DorinfoLine::Port)) == 0;
    DropFileSpeed speed = DorinfoSpeed(lines.line(DorinfoLine::Speed));
    call.local = noPort || speed.local;
    call.speed = speed.baudRate;
    std::string first = lines.line(DorinfoLine::FirstName);
    std::string last = lines.line(DorinfoLine::LastName);
    call.userName = Trimmed(first) + (Trimmed(last).empty() ? "" : " " + Trimmed(last));
    call.nameAt = lineAt(path, DorinfoLine::FirstName);
    call.city = lines.line(DorinfoCityLine);
    return call;
}

DropFileCall readChainTxt(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    call.userName = lines.line(ChainTxtLine::UserName);
    call.nameAt = lineAt(path, ChainTxtLine::UserName);
    call.local = ChainTxtLocal(lines.line(ChainTxtLine::Remote));
    call.speed = ReadNumber(lines.line(ChainTxtLine::Speed));
    return call;
}

DropFileCall readInfoBbs(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    call.userName = lines.line(InfoBbsLine::UserName).substr(0, InfoBbsNameLength);
    call.nameAt = lineAt(path, InfoBbsLine::UserName);
    call.speed = ReadNumber(lines.line(InfoBbsLine::Speed));
    call.local = InfoBbsLocal(lines.line(InfoBbsLine::Local));
    return call;
}

DropFileCall readSfDoors(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    call.userName = lines.line(SfDoorsLine::UserName);
    call.nameAt = lineAt(path, SfDoorsLine::UserName);
    call.speed = ReadNumber(lines.line(SfDoorsLine::Speed));
    call.local = static_cast<uint8_t>(ReadNumber(lines.line(SfDoorsLine::Port))) == 0;
    return call;
}

DropFileCall readJumper(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    std::string first = Trimmed(lines.line(JumperLine::FirstName));
    std::string last = Trimmed(lines.line(JumperLine::LastName));
    call.userName = first + (last.empty() ? "" : " " + last);
    call.nameAt = lineAt(path, JumperLine::FirstName);
    bool noPort = static_cast<uint8_t>(ReadNumber(lines.line(JumperLine::Port))) == 0;
    call.speed = ReadNumber(lines.line(JumperLine::Speed));
    call.local = noPort || call.speed == 0;
    return call;
}

DropFileCall readTribbs(const std::string& path)
{
    DropFileLines lines;
    openLines(lines, path);
    DropFileCall call;
    call.userName = lines.line(TribbsLine::UserName);
    call.nameAt = lineAt(path, TribbsLine::UserName);
    call.node = static_cast<uint8_t>(ReadNumber(lines.line(TribbsLine::Node)));
    bool noPort = static_cast<uint8_t>(ReadNumber(lines.line(TribbsLine::Port))) == 0;
    call.speed = ReadNumber(lines.line(TribbsLine::Speed));
    bool noLockedSpeed = ReadNumber(lines.line(TribbsLine::LockedSpeed)) == 0;
    call.local = noPort || call.speed == 0 || noLockedSpeed;
    return call;
}

PcBoardRecord readPcBoardRecord(const std::string& path)
{
    PcBoardRecord record{};
    PcBoardRead result = ReadPcBoardRecord(path, record);
    if (result == PcBoardRead::NotOpened)
        BadInput("cannot read the drop file " + path);
    if (result == PcBoardRead::TooShort)
        BadInput(path + ": shorter than one record of " + std::to_string(PcBoardRecordSize) + " bytes");
    return record;
}

// Both PCBoard records give the caller's full name and the line's speed.
DropFileCall readPcBoard(const std::string& path, std::string_view (*fullName)(const PcBoardRecord&),
                         DropFileSpeed (*speedOf)(const PcBoardRecord&))
{
    PcBoardRecord record = readPcBoardRecord(path);
    DropFileCall call;
    call.userName = std::string(fullName(record));
    call.nameAt = path + " (the caller's full name)";
    DropFileSpeed speed = speedOf(record);
    call.speed = speed.baudRate;
    call.local = speed.local;
    return call;
}

DropFileCall readPcBoard12(const std::string& path) { return readPcBoard(path, PcBoard12FullName, PcBoard12Speed); }
DropFileCall readPcBoard15(const std::string& path) { return readPcBoard(path, PcBoard15FullName, PcBoard15Speed); }

struct Family {
    std::string fileName;   // as the door opens it
    FamilyReader reader;
};

// Every drop file the door reads, by the name its reader opens; the
// DORINFO files by the node's name.
std::vector<Family> families()
{
    std::vector<Family> known = {
        {DoorSysFileName, readDoorSys},     {Door32FileName, readDoor32},   {ChainTxtFileName, readChainTxt},
        {PcBoard12FileName, readPcBoard12}, {PcBoard15FileName, readPcBoard15}, {InfoBbsFileName, readInfoBbs},
        {SfDoorsFileName, readSfDoors},     {JumperFileName, readJumper},   {TribbsFileName, readTribbs},
    };
    for (int node = 0; node <= HighestNode; ++node)
        known.push_back({DorinfoFileName(static_cast<uint8_t>(node)), readDorinfo});
    return known;
}

// The family of a file name: matched exactly first (PCBOARD.SYS and
// PCBoard.Sys differ only so), then without regard to case.
const Family* familyOfName(const std::vector<Family>& known, const std::string& name)
{
    for (const Family& family : known)
        if (family.fileName == name)
            return &family;
    for (const Family& family : known)
        if (SameName(family.fileName, name))
            return &family;
    return nullptr;
}

std::optional<uint8_t> dorinfoNodeOf(const std::string& name)
{
    for (int node = 0; node <= HighestNode; ++node)
        if (SameName(DorinfoFileName(static_cast<uint8_t>(node)), name))
            return static_cast<uint8_t>(node);
    return std::nullopt;
}

bool isDirectory(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> dropFilesIn(const std::string& directory, const std::vector<Family>& known)
{
    std::vector<std::string> found;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        BadInput("cannot read the directory " + directory);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (familyOfName(known, name) && !isDirectory(directory + "/" + name))
            found.push_back(name);
    }
    ::closedir(dir);
    return found;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The family a --type word names, by the name its reader opens.
std::string typeFileName(const std::string& type, uint8_t dorinfoNode)
{
    std::optional<uint8_t> code = BbsTypeCode(UpperCaseText(type));
    std::string name = code ? DropFileNameOf(*code, dorinfoNode) : "";
    if (name.empty())
        UsageError("--type " + type + " names no BBS type that leaves a drop file");
    return name;
}

} // namespace

DropFileCall ReadDropFileCall(const std::string& path, const std::string& type, uint8_t dorinfoNode)
{
    std::vector<Family> known = families();
    std::string file = path;
    std::string familyName = fileNameOf(path);
    if (isDirectory(path)) {
        std::string directory = path.empty() || path.back() == '/' ? path : path + "/";
        if (!type.empty()) {
            familyName = typeFileName(type, dorinfoNode);
            file = directory + familyName;
        } else {
            std::vector<std::string> found = dropFilesIn(path, known);
            if (found.empty())
                BadInput(path + ": no drop file in this directory");
            if (found.size() > 1)
                BadInput(path + ": several drop files (" + joined(found) + "); choose one with --type");
            familyName = found.front();
            file = directory + familyName;
        }
    } else if (!type.empty()) {
        familyName = typeFileName(type, dorinfoNode);
    }
    const Family* family = familyOfName(known, familyName);
    if (!family)
        BadInput(path + ": not a drop file the door reads (name it with --type)");
    DropFileCall call = family->reader(file);
    if (family->reader == readDorinfo)
        call.node = dorinfoNodeOf(familyName);
    return call;
}

} // namespace callers
