/*
 * Reads the last-callers file record by record, with a count taken at open that later calls can
 * only lower when the file shrinks. Other I/O errors end the program.
 */
#include "door/LastCallersFile.h"

#include "dos/DosProcess.h"

namespace {

[[noreturn]] void reportIoError(const std::string& name, pc::DosError error,
                               const std::vector<std::string>& explanation = {})
{
    pc::IoErrorHalt(name, static_cast<int>(error), pc::DosErrorText(error), explanation);
}

} // namespace

void LastCallersFile::open(std::string_view dosName, const std::vector<std::string>& whenMissing)
{
    name_ = std::string(dosName);
    pc::DosError error = file_.open(dosName, pc::OpenMode::ReadOnly);
    if (error != pc::DosError::None)
        reportIoError(name_, error, whenMissing);
    // Whole records only: 300 bytes give 2, and the last 64 are ignored.
    recordCount_ = file_.size() / LastCallRecordSize;
    nextRecord_ = 0;
}

bool LastCallersFile::nextRecordStillThere()
{
    // With nextRecord_ at 2, the file must still hold 3 * 118 = 354 bytes; otherwise the list ends
    // here.
    if (recordsLeft() && file_.size() < (nextRecord_ + 1) * LastCallRecordSize)
        recordCount_ = nextRecord_;
    return recordsLeft();
}

std::optional<LastCallRecord> LastCallersFile::readNext()
{
    uint8_t bytes[LastCallRecordSize];
    pc::DosError error = file_.readAt(nextRecord_ * LastCallRecordSize, bytes, sizeof bytes);
    if (error == pc::DosError::ReadPastEnd) {
        recordCount_ = nextRecord_;
        return std::nullopt;
    }
    if (error != pc::DosError::None)
        reportIoError(name_, error);
    ++nextRecord_;
    return DecodeLastCallRecord(bytes);
}
