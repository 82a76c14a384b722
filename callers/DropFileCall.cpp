/*
 * Finds out which kind of drop file a path stands for and turns its contents into a DropFileCall.
 * ReadDropFileCall settles two things separately, the file to open and the family name it is to be
 * read as, which differ when --type is given for a file of another name. The family then picks the
 * reader: text files are parsed into facts that callOf copies, while PCBoard files are fixed
 * binary records told apart by size. The node is added afterwards, only where the format or the
 * file's name tells it.
 */
#include "callers/DropFileCall.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "bbsfiles/Cp437Text.h"
#include "bbsfiles/DoorSysFiles.h"
#include "bbsfiles/Door32File.h"
#include "bbsfiles/DorinfoFiles.h"
#include "bbsfiles/DosNames.h"
#include "bbsfiles/DropFileNames.h"
#include "bbsfiles/PcBoardFiles.h"
#include "callers/CallersError.h"

namespace callers {
namespace {

using bbsfiles::DropFileFacts;
using bbsfiles::PcBoardGeneration;
using bbsfiles::TextLines;

// More than any drop file holds; a longer file is read this far.
constexpr std::size_t MostBytesRead = 64 * 1024;
constexpr int HighestNode = 255;

// A drop file's bytes and its size, as the file is.
struct FileBytes {
    std::string bytes;
    // The full size by the file system, even when bytes was cut at 64 KiB, because a PCBoard
    // record's version is judged by the size of the whole file.
    uint64_t size = 0;
};

// Used for system calls; messages name the path as the user gave it.
std::string linuxPath(const std::string& path) { return bbsfiles::LinuxPath(path); }

// A regular file only: a device or FIFO is no drop file to read.
FileBytes readFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO, which the check below then
    // refuses.
    int descriptor = ::open(linuxPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info{};
    // The tests run from left to right, so fstat is not asked about a descriptor that failed to
    // open. The descriptor is closed below only if there is one.
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (descriptor >= 0)
            ::close(descriptor);
        BadInput("cannot read the drop file " + path);
    }
    FileBytes file;
    file.size = static_cast<uint64_t>(info.st_size);
    std::string buffer(MostBytesRead, '\0');
    std::size_t filled = 0;
    // Reads until the end of the file or until the buffer is full, since one read may give less
    // than was asked for.
    while (filled < buffer.size()) {
        ssize_t got = ::read(descriptor, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            ::close(descriptor);
            BadInput("cannot read the drop file " + path);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    buffer.resize(filled);
    file.bytes = std::move(buffer);
    return file;
}

// The call of a text file's facts.
DropFileCall callOf(const std::string& path, const DropFileFacts& facts)
{
    // The node is left unset here, because only some formats tell it reliably; their readers fill
    // it in themselves.
    DropFileCall call;
    call.userName = facts.userName;
    call.nameAt = path + " line " + std::to_string(facts.nameLine);
    call.handle = facts.handle;
    call.city = facts.city;
    call.speed = facts.baudRate;
    call.local = facts.local;
    call.timesCalled = facts.timesCalled;
    return call;
}

// The node as --node takes it, 0 to 255: any other is refused, never cut.
std::optional<uint8_t> nodeOf(const std::string& path, const DropFileFacts& facts, int line)
{
    // A file that tells no node is no error: the call stays without one. Only a number that is
    // there but out of range, such as 300, is refused.
    if (!facts.node)
        return std::nullopt;
    std::optional<uint8_t> node = bbsfiles::NodeNumber(*facts.node);
    if (!node)
        BadInput(path + " line " + std::to_string(line) + ": the node " + std::to_string(*facts.node) +
                 " is not a whole number from 0 to " + std::to_string(HighestNode));
    return node;
}

TextLines textLines(const std::string& path) { return TextLines::FromBytes(readFile(path).bytes, bbsfiles::TextLinesRead); }

DropFileCall readDoorSys(const std::string& path)
{
    DropFileFacts facts = bbsfiles::DoorSysFacts(textLines(path));
    DropFileCall call = callOf(path, facts);
    call.node = nodeOf(path, facts, bbsfiles::DoorSysLine::Node);
    return call;
}

// A local comm type beside a descriptor is the caller's socket of a BBS
// that writes 0 for everyone (bbsfiles::Door32LocalWithHandle).
DropFileCall readDoor32(const std::string& path)
{
    DropFileFacts facts = bbsfiles::Door32Facts(textLines(path));
    DropFileCall call = callOf(path, facts);
    // Such a caller counts as remote, so the call is recorded with a speed instead of the 0 of a
    // local one.
    call.local = facts.local && !bbsfiles::Door32LocalWithHandle(facts);
    call.node = nodeOf(path, facts, bbsfiles::Door32Line::Node);
    return call;
}

// The node of a DORINFO file comes from its name, not its text, so ReadDropFileCall adds it.
DropFileCall readDorinfo(const std::string& path) { return callOf(path, bbsfiles::DorinfoFacts(textLines(path), false)); }
// This reader and the three below leave the node unset, so the record holds 0 unless --node is
// given.
DropFileCall readChainTxt(const std::string& path) { return callOf(path, bbsfiles::ChainTxtFacts(textLines(path))); }
DropFileCall readInfoBbs(const std::string& path) { return callOf(path, bbsfiles::InfoBbsFacts(textLines(path))); }
DropFileCall readSfDoors(const std::string& path) { return callOf(path, bbsfiles::SfDoorsFacts(textLines(path))); }
DropFileCall readJumper(const std::string& path) { return callOf(path, bbsfiles::JumperFacts(textLines(path))); }

DropFileCall readTribbs(const std::string& path)
{
    DropFileFacts facts = bbsfiles::TribbsFacts(textLines(path));
    DropFileCall call = callOf(path, facts);
    call.node = nodeOf(path, facts, bbsfiles::TribbsLine::Node);
    return call;
}

std::string sizeText(uint64_t size) { return std::to_string(size) + " bytes"; }

// Which record a PCBoard file holds: by its size where it tells, else as
// its name (or --type) says; a size of no kind is refused.
PcBoardGeneration pcBoardGeneration(const std::string& path, uint64_t size, PcBoardGeneration named, bool typeGiven)
{
    if (size < bbsfiles::PcBoardRecordSize)
        BadInput(path + ": shorter than one record of " + std::to_string(bbsfiles::PcBoardRecordSize) + " bytes");
    // A --type is taken at its word and not overruled by the size, but a size that cannot belong
    // to the named version is still refused.
    if (typeGiven) {
        if (!bbsfiles::PcBoardSizeFits(named, size))
            BadInput(path + ": a PCBoard 14.5 record of " + sizeText(size) + ", not version 12 (--type PCB14)");
        return named;
    }
    // The name's version is passed along for sizes that do not settle the question.
    std::optional<PcBoardGeneration> bySize = bbsfiles::PcBoardGenerationOfSize(size, named);
    if (!bySize)
        BadInput(path + ": " + sizeText(size) + " is no PCBoard record (" + sizeText(bbsfiles::PcBoardRecordSize) +
                 ", or " + sizeText(bbsfiles::PcBoard145FileSize) + " of PCBoard 14.5); name it with --type");
    return *bySize;
}

DropFileCall readPcBoard(const std::string& path, PcBoardGeneration named, bool typeGiven)
{
    FileBytes file = readFile(path);
    PcBoardGeneration generation = pcBoardGeneration(path, file.size, named, typeGiven);
    // The size checked before came from fstat, and the file may have become shorter by the time it
    // was read. The copy below needs a whole record.
    if (file.bytes.size() < bbsfiles::PcBoardRecordSize)
        BadInput(path + ": shorter than one record of " + std::to_string(bbsfiles::PcBoardRecordSize) + " bytes");
    bbsfiles::PcBoardRecord record{};
    std::copy_n(file.bytes.begin(), record.size(), record.begin());
    DropFileFacts facts = generation == PcBoardGeneration::Version12 ? bbsfiles::PcBoard12Facts(record)
                                                                    : bbsfiles::PcBoard15Facts(record, false);
    // Handle, city, node and count of calls are not filled in, so add falls back on its options,
    // the user name as handle and the count from the list.
    DropFileCall call;
    call.userName = facts.userName;
    call.nameAt = path + " (the caller's full name)";
    call.speed = facts.baudRate;
    call.local = facts.local;
    return call;
}

// The kind says how ReadDropFileCall goes on: Text uses the reader's result as it is, Dorinfo adds
// the node from the file's name, and the PCBoard kinds go to readPcBoard.
enum class FamilyKind { Text, PcBoard12, PcBoard15, Dorinfo };

struct Family {
    std::string fileName;   // as the door opens it
    FamilyKind kind = FamilyKind::Text;
    // Stays null for the two PCBoard kinds, whose reader needs more than a path. It must not be
    // called for them.
    DropFileCall (*reader)(const std::string& path) = nullptr;
};

// Every drop file the door reads, by the name its reader opens; the
// DORINFO files by the node's name.
std::vector<Family> families()
{
    std::vector<Family> known = {
        {bbsfiles::DoorSysFileName, FamilyKind::Text, readDoorSys},
        {bbsfiles::Door32FileName, FamilyKind::Text, readDoor32},
        {bbsfiles::ChainTxtFileName, FamilyKind::Text, readChainTxt},
        {bbsfiles::PcBoard12FileName, FamilyKind::PcBoard12},
        {bbsfiles::PcBoard15FileName, FamilyKind::PcBoard15},
        {bbsfiles::InfoBbsFileName, FamilyKind::Text, readInfoBbs},
        {bbsfiles::SfDoorsFileName, FamilyKind::Text, readSfDoors},
        {bbsfiles::JumperFileName, FamilyKind::Text, readJumper},
        {bbsfiles::TribbsFileName, FamilyKind::Text, readTribbs},
    };
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int node = 0; node <= HighestNode; ++node)
        known.push_back({bbsfiles::DorinfoFileName(static_cast<uint8_t>(node)), FamilyKind::Dorinfo, readDorinfo});
    return known;
}

// The family of a file name: matched exactly first (PCBOARD.SYS and
// PCBoard.Sys differ only so), then without regard to case.
const Family* familyOfName(const std::vector<Family>& known, const std::string& name)
{
    // The result points into known, which therefore has to outlive it and must not grow meanwhile.
    // The exact pass has to finish first, or a PCBoard file could be taken for the other version.
    for (const Family& family : known)
        if (family.fileName == name)
            return &family;
    for (const Family& family : known)
        if (bbsfiles::SameName(family.fileName, name))
            return &family;
    return nullptr;
}

bool isDirectory(const std::string& path)
{
    // A path that does not exist is no directory either, so the caller goes on to treat it as a
    // file and the open reports it.
    struct stat info{};
    return ::stat(linuxPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name.
std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> dropFilesIn(const std::string& directory, const std::vector<Family>& known)
{
    std::vector<std::string> found;
    DIR* dir = ::opendir(linuxPath(directory).c_str());
    if (!dir)
        BadInput("cannot read the directory " + directory);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // The name is kept as the directory spells it, so that the same entry is opened later. A
        // directory that happens to bear a drop file's name is passed over.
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

// Upper case is applied first, so "pcb14" and "PCB14" are the same type. An empty type has no
// code.
std::optional<uint8_t> typeCode(const std::string& type)
{
    return type.empty() ? std::nullopt : bbsfiles::BbsTypeCode(bbsfiles::UpperCaseText(type));
}

// The family a --type word names, by the name its reader opens.
std::string typeFileName(const std::string& type, uint8_t dorinfoNode)
{
    // An unknown word and a type without a drop file both end with an empty name, and so in the
    // same usage error.
    std::optional<uint8_t> code = typeCode(type);
    std::string name = code ? bbsfiles::DropFileNameOf(*code, dorinfoNode) : "";
    if (name.empty())
        UsageError("--type " + type + " names no BBS type that leaves a drop file");
    return name;
}

// A DORINFO file's name tells the node where the BBS type reads the file of
// its node. DORINFO1.DEF, without a type that says so, is written whatever
// the node (WWIV always writes dorinfo1.def): no node.
std::optional<uint8_t> dorinfoNode(const std::string& fileName, const std::string& type)
{
    std::optional<uint8_t> code = typeCode(type);
    std::optional<uint8_t> node = bbsfiles::DorinfoNodeOfName(fileName);
    if (code)
        return bbsfiles::ReadsDorinfoByNode(*code) ? node : std::nullopt;
    // Without a type DORINFO5.DEF gives node 5 and DORINFO1.DEF none. With a type that reads by
    // node, DORINFO1.DEF does give node 1.
    return node == 1 ? std::nullopt : node;
}

} // namespace

// The node given serves only to build a DORINFO file name for --type; it does not override the
// node of the returned call, which is left to add.
DropFileCall ReadDropFileCall(const std::string& path, const std::string& type, uint8_t dorinfoNodeGiven)
{
    std::vector<Family> known = families();
    std::string file = path;
    std::string familyName = fileNameOf(path);
    if (isDirectory(path)) {
        // Adds the slash only where it is missing: "/bbs" becomes "/bbs/", to which the file name
        // is joined.
        std::string directory = path.empty() || path.back() == '/' ? path : path + "/";
        if (!type.empty()) {
            familyName = typeFileName(type, dorinfoNodeGiven);
            file = directory + familyName;
        } else {
            // Without a type the directory has to hold exactly one known drop file. With several,
            // guessing could record an old call of another format, so the user is asked to choose.
            std::vector<std::string> found = dropFilesIn(path, known);
            if (found.empty())
                BadInput(path + ": no drop file in this directory");
            if (found.size() > 1)
                BadInput(path + ": several drop files (" + joined(found) + "); choose one with --type");
            familyName = found.front();
            file = directory + familyName;
        }
    } else if (!type.empty()) {
        // Only the way of reading changes, not the file: a copy named caller.txt is opened as it
        // is and read as the type's format.
        familyName = typeFileName(type, dorinfoNodeGiven);
    }
    const Family* family = familyOfName(known, familyName);
    if (!family)
        BadInput(path + ": not a drop file the door reads (name it with --type)");
    switch (family->kind) {
    // The version passed is only what the name suggests; readPcBoard may settle on the other one
    // by size unless a type was given.
    case FamilyKind::PcBoard12: return readPcBoard(file, PcBoardGeneration::Version12, !type.empty());
    case FamilyKind::PcBoard15: return readPcBoard(file, PcBoardGeneration::Version14, !type.empty());
    case FamilyKind::Dorinfo: {
        DropFileCall call = family->reader(file);
        // The node is taken from the name of the file actually opened, not from familyName, which
        // may have been built from the type.
        call.node = dorinfoNode(fileNameOf(file), type);
        return call;
    }
    case FamilyKind::Text: break;
    }
    return family->reader(file);
}

} // namespace callers
