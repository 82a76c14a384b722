/*
 * Reads the callers' records one after another by position, against a count taken at open that is
 * lowered when the file turns out shorter. open() must come before any reading.
 */
#include "door/LastCallersFile.h"

#include "dos/DosProcess.h"

namespace {

[[noreturn]] void reportIoError(const std::string& name, dos::DosError error,
                               const std::vector<std::string>& explanation = {})
{
    dos::IoErrorHalt(name, static_cast<int>(error), dos::DosErrorText(error), explanation);
}

} // namespace

void LastCallersFile::open(std::string_view dosName, const std::vector<std::string>& whenMissing)
{
    name_ = std::string(dosName);
    dos::DosError error = file_.open(dosName, dos::OpenMode::ReadOnly);
    if (error != dos::DosError::None)
        reportIoError(name_, error, whenMissing);
    // A partial record at the end is dropped: 250 bytes give 2 records of 118.
    recordCount_ = file_.size() / LastCallRecordSize;
    nextRecord_ = 0;
}

bool LastCallersFile::nextRecordStillThere()
{
    // With two records read, the next one needs 354 bytes; with fewer, the list ends after those
    // two.
    if (recordsLeft() && file_.size() < (nextRecord_ + 1) * LastCallRecordSize)
        recordCount_ = nextRecord_;
    return recordsLeft();
}

std::optional<LastCallRecord> LastCallersFile::readNext()
{
    uint8_t bytes[LastCallRecordSize];
    dos::DosError error = file_.readAt(nextRecord_ * LastCallRecordSize, bytes, sizeof bytes);
    if (error == dos::DosError::ReadPastEnd) {
        recordCount_ = nextRecord_;
        return std::nullopt;
    }
    if (error != dos::DosError::None)
        reportIoError(name_, error);
    ++nextRecord_;
    return DecodeLastCallRecord(bytes);
}
