/*
 * Reads the current call from a BBS drop file of one of many layouts into a DropFileCall.
 * ReadDropFileCall builds a table that pairs file names with reader functions, settles which entry
 * applies from the path, the directory's contents or the type word, and calls that reader. Text
 * layouts are read through TextDropFile and the two binary ones through readPcBoard. A field the
 * layout does not give keeps its default, and the caller of ReadDropFileCall fills in for it.
 */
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
#include "runtime/DropFileNames.h"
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

// A text drop file read line by line (each line number once, in order)
// into the call it describes.
class TextDropFile {
public:
    explicit TextDropFile(const std::string& path) : path_(path)
    {
        if (!lines_.openPath(path))
            BadInput("cannot read the drop file " + path);
    }
    std::string line(int number) { return lines_.line(number); }
    // Uses up the line just as line does, so a line wanted both as text and as a number has to be
    // kept by the reader.
    int32_t number(int line) { return ReadNumber(lines_.line(line)); }
    // The caller's name, and where it was read for a message about it.
    void takeName(int line, std::string name)
    {
        call.userName = std::move(name);
        call.nameAt = lineAt(path_, line);
    }
    void takeName(int line) { takeName(line, lines_.line(line)); }

    // Filled in by the reader function, which returns it at the end.
    DropFileCall call;

private:
    DropFileLines lines_;
    std::string path_;
};

// A name written as two lines, first and last.
std::string fullName(const std::string& first, const std::string& last)
{
    // "Ann" and an empty last name give "Ann" with no space after it. An empty first name leaves a
    // space in front, which is trimmed when the record is built.
    return Trimmed(first) + (Trimmed(last).empty() ? "" : " " + Trimmed(last));
}

DropFileCall readDoorSys(const std::string& path)
{
    TextDropFile f(path);
    f.call.local = DoorSysComPort(f.line(DoorSysLine::Port)) == 0;
    f.call.speed = f.number(DoorSysLine::Speed);
    f.takeName(DoorSysLine::UserName);
    f.call.city = f.line(DoorSysExtra::City);
    f.call.timesCalled = f.number(DoorSysExtra::TimesCalled);
    f.call.handle = f.line(DoorSysExtra::Alias);
    return f.call;
}

DropFileCall readDoor32(const std::string& path)
{
    TextDropFile f(path);
    // This layout tells a local call by its kind of connection, not by a port number of 0.
    f.call.local = !Door32IsRemote(f.number(Door32Line::CommType));
    f.call.speed = f.number(Door32Line::Speed);
    f.takeName(Door32Line::UserName);
    f.call.handle = f.line(Door32HandleLine);
    f.call.node = static_cast<uint8_t>(f.number(Door32Line::Node));
    return f.call;
}

DropFileCall readDorinfo(const std::string& path)
{
    TextDropFile f(path);
    bool noPort = DorinfoComPort(f.line(DorinfoLine::Port)) == 0;
    DropFileSpeed speed = DorinfoSpeed(f.line(DorinfoLine::Speed));
    // Either sign is enough for a local call: port 0, or a speed line that says so. The node is
    // not read here; ReadDropFileCall takes it from the file name.
    f.call.local = noPort || speed.local;
    f.call.speed = speed.baudRate;
    // Kept in a variable so that the first name is read before the last. With both reads as
    // arguments of one call, C++ would leave their order open.
    std::string first = f.line(DorinfoLine::FirstName);
    f.takeName(DorinfoLine::FirstName, fullName(first, f.line(DorinfoLine::LastName)));
    f.call.city = f.line(DorinfoCityLine);
    return f.call;
}

DropFileCall readChainTxt(const std::string& path)
{
    TextDropFile f(path);
    f.takeName(ChainTxtLine::UserName);
    f.call.local = ChainTxtLocal(f.line(ChainTxtLine::Remote));
    f.call.speed = f.number(ChainTxtLine::Speed);
    return f.call;
}

DropFileCall readInfoBbs(const std::string& path)
{
    TextDropFile f(path);
    // The name is cut to InfoBbsNameLength; a shorter line is taken whole.
    f.takeName(InfoBbsLine::UserName, f.line(InfoBbsLine::UserName).substr(0, InfoBbsNameLength));
    f.call.speed = f.number(InfoBbsLine::Speed);
    f.call.local = InfoBbsLocal(f.line(InfoBbsLine::Local));
    return f.call;
}

DropFileCall readSfDoors(const std::string& path)
{
    TextDropFile f(path);
    f.takeName(SfDoorsLine::UserName);
    f.call.speed = f.number(SfDoorsLine::Speed);
    // The port is narrowed to a byte before the test, so 256 counts as 0, no port.
    f.call.local = static_cast<uint8_t>(f.number(SfDoorsLine::Port)) == 0;
    return f.call;
}

DropFileCall readJumper(const std::string& path)
{
    TextDropFile f(path);
    std::string first = f.line(JumperLine::FirstName);
    f.takeName(JumperLine::FirstName, fullName(first, f.line(JumperLine::LastName)));
    bool noPort = static_cast<uint8_t>(f.number(JumperLine::Port)) == 0;
    f.call.speed = f.number(JumperLine::Speed);
    // A speed of 0 also means local here, so a call from this layout is never remote with an
    // unknown speed.
    f.call.local = noPort || f.call.speed == 0;
    return f.call;
}

DropFileCall readTribbs(const std::string& path)
{
    TextDropFile f(path);
    f.takeName(TribbsLine::UserName);
    f.call.node = static_cast<uint8_t>(f.number(TribbsLine::Node));
    bool noPort = static_cast<uint8_t>(f.number(TribbsLine::Port)) == 0;
    f.call.speed = f.number(TribbsLine::Speed);
    // Each line is read in a statement of its own, in file order, before the test. Inside the
    // condition below, a true first part would skip the later reads. Any one of the three being 0
    // makes the call local.
    bool noLockedSpeed = f.number(TribbsLine::LockedSpeed) == 0;
    f.call.local = noPort || f.call.speed == 0 || noLockedSpeed;
    return f.call;
}

PcBoardRecord readPcBoardRecord(const std::string& path)
{
    PcBoardRecord record{};
    // The two failures get messages of their own; any other result counts as a record read.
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
    // Copied into a string because the view may point into record, which ends with this function.
    // The message place names the field, since a binary record has no line numbers.
    call.userName = std::string(fullName(record));
    call.nameAt = path + " (the caller's full name)";
    DropFileSpeed speed = speedOf(record);
    call.speed = speed.baudRate;
    call.local = speed.local;
    return call;
}

// The two layouts share all steps and differ only in the functions that pick the name and the
// speed out of the record.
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
    // The one list behind all ways of choosing a file: a reader added here is found by file name
    // and by directory search, and by --type if the type gives the same name.
    std::vector<Family> known = {
        {DoorSysFileName, readDoorSys},     {Door32FileName, readDoor32},   {ChainTxtFileName, readChainTxt},
        {PcBoard12FileName, readPcBoard12}, {PcBoard15FileName, readPcBoard15}, {InfoBbsFileName, readInfoBbs},
        {SfDoorsFileName, readSfDoors},     {JumperFileName, readJumper},   {TribbsFileName, readTribbs},
    };
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int node = 0; node <= HighestNode; ++node)
        known.push_back({DorinfoFileName(static_cast<uint8_t>(node)), readDorinfo});
    return known;
}

// The family of a file name: matched exactly first (PCBOARD.SYS and
// PCBoard.Sys differ only so), then without regard to case.
const Family* familyOfName(const std::vector<Family>& known, const std::string& name)
{
    // Two full passes, so that an exact match late in the table wins over an earlier entry that
    // differs only in case. The pointer returned points into known, which must outlive it.
    for (const Family& family : known)
        if (family.fileName == name)
            return &family;
    for (const Family& family : known)
        if (SameName(family.fileName, name))
            return &family;
    return nullptr;
}

// Gives the lowest node whose DORINFO name matches, or nothing for a name of another kind.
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
    // A path that does not exist counts as no directory; it is then treated as a file, and its
    // reader reports that it cannot be opened. A link to a directory counts as one, since stat
    // follows links.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> dropFilesIn(const std::string& directory, const std::vector<Family>& known)
{
    std::vector<std::string> found;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        BadInput("cannot read the directory " + directory);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // Names are kept as the directory spells them, so the file can be opened even where its
        // case differs from the table's. A directory that bears such a name is passed over.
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
    // An unknown type and a known one without a drop file both end as an empty name, and so in the
    // same usage error.
    std::string name = code ? DropFileNameOf(*code, dorinfoNode) : "";
    if (name.empty())
        UsageError("--type " + type + " names no BBS type that leaves a drop file");
    return name;
}

} // namespace

DropFileCall ReadDropFileCall(const std::string& path, const std::string& type, uint8_t dorinfoNode)
{
    std::vector<Family> known = families();
    // Two things are settled separately: file is what gets opened, familyName is what picks the
    // reader. For a plain file with a type they differ: "/tmp/call.txt" is opened but read in the
    // layout the type names.
    std::string file = path;
    std::string familyName = fileNameOf(path);
    if (isDirectory(path)) {
        std::string directory = path.empty() || path.back() == '/' ? path : path + "/";
        if (!type.empty()) {
            familyName = typeFileName(type, dorinfoNode);
            // The name is built from the type and not searched for, so other drop files in the
            // directory do not matter.
            file = directory + familyName;
        } else {
            std::vector<std::string> found = dropFilesIn(path, known);
            if (found.empty())
                BadInput(path + ": no drop file in this directory");
            // Several files may be left from different calls or boards, so none is picked by
            // guess.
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
    // These files carry their node in the name alone. With a type given, familyName was made from
    // dorinfoNode, so the node follows from that and not from the name of the file opened.
    if (family->reader == readDorinfo)
        call.node = dorinfoNodeOf(familyName);
    return call;
}

} // namespace callers
