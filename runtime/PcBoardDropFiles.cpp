/*
 * Reads one fixed-size binary record from a PCBoard file and stores what it says in DoorSession.
 * ReadPcBoardRecord only reports how the read went; readFirstRecord turns each failure into the
 * end of the door, so the readers below it always hold a complete record of an accepted size. The
 * bbsfiles library decodes that record. The version 12 reader then splits one full name, while the
 * other takes the two names ready-made.
 */
#include "runtime/PcBoardDropFiles.h"

#include <string>
#include <string_view>

#include "bbsfiles/Cp437Text.h"
#include "dos/DosFile.h"
#include "runtime/DoorSession.h"
#include "runtime/DropFileDispatch.h"
#include "runtime/DropFileReaders.h"
#include "runtime/DropFileRules.h"

namespace {

// The messages for the three ways a record can be refused, so that each reader keeps its own
// wording.
struct RecordErrors {
    std::string_view open;       // the file cannot be opened
    std::string_view tooShort;   // shorter than one record
    std::string_view otherKind;  // a size of another kind of record
};

// Opens DropFilePath + fileName and reads its first record; a file that
// cannot be opened, one too short (or unreadable) and one whose size is of
// another generation end the door with their errors.
PcBoardRecord readFirstRecord(std::string_view fileName, bbsfiles::PcBoardGeneration generation,
                              const RecordErrors& errors)
{
    PcBoardRecord record{};
    uint64_t size = 0;
    PcBoardRead result = ReadPcBoardRecord(DropFileName(fileName), record, size);
    // The results are tested in this order because size is filled in only once the file has been
    // opened, and the record only after a complete read.
    if (result == PcBoardRead::NotOpened)
        DropFileMissing(fileName, errors.open);
    if (result == PcBoardRead::TooShort)
        DoorFatalError(errors.tooShort);
    if (!bbsfiles::PcBoardSizeFits(generation, size))
        DoorFatalError(errors.otherKind);
    // Set last, so a refused file is not recorded as the one that was read.
    DoorSession.DropFileRead = DropFileName(fileName);
    return record;
}

void storeUpperCase(std::string& field, const std::string& text) { StoreSessionText(field, bbsfiles::UpperCaseText(text)); }

} // namespace

PcBoardRead ReadPcBoardRecord(std::string_view dosName, PcBoardRecord& record, uint64_t& fileSize)
{
    dos::DosFile file;
    if (!OpenRegularFile(file, dosName))
        return PcBoardRead::NotOpened;
    // Stored before the read, so the caller learns the size of a file that turns out too short as
    // well.
    fileSize = file.size();
    // Asks for the whole record at offset 0; any error, not just a short file, is reported as
    // TooShort.
    if (file.readAt(0, record.data(), record.size()) != dos::DosError::None)
        return PcBoardRead::TooShort;
    return PcBoardRead::Read;
}

void ReadPcBoard12()
{
    // Holds only until TakeDropFileCall replaces it with what the record says.
    DoorSession.LocalMode = false;
    PcBoardRecord record =
        readFirstRecord(PcBoard12FileName, bbsfiles::PcBoardGeneration::Version12,
                        {"Can't read system file PCBOARD.SYS", "System file PCBOARD.SYS is shorter than one record",
                         "System file PCBOARD.SYS is a PCBoard 14.5 record, not version 12"});
    bbsfiles::DropFileFacts facts = bbsfiles::PcBoard12Facts(record);
    StoreSplitName(facts.userName, DoorSession.UserFirstName, DoorSession.UserLastName, true);
    TakeDropFileCall(facts);
    // Works on the session fields, which StoreSplitName has already filled and cut to the name
    // limit.
    storeUpperCase(DoorSession.UserFirstName, DoorSession.UserFirstName);
    storeUpperCase(DoorSession.UserLastName, DoorSession.UserLastName);
}

void ReadPcBoard15(bool honourRip)
{
    PcBoardRecord record =
        readFirstRecord(PcBoard15FileName, bbsfiles::PcBoardGeneration::Version14,
                        {"... Unable to open pcboard.sys file...", "... pcboard.sys file is shorter than one record...", ""});
    // honourRip is true for BbsType 6 and false for 10; otherwise the two types share this whole
    // path.
    bbsfiles::DropFileFacts facts = bbsfiles::PcBoard15Facts(record, honourRip);
    storeUpperCase(DoorSession.UserFirstName, facts.firstName);
    storeUpperCase(DoorSession.UserLastName, facts.lastName);
    TakeDropFileCall(facts);
}
