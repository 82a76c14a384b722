#pragma once
// The last-callers file of the BBS: records of 118 bytes, read in order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/LastCallRecord.h"
#include "dos/DosFile.h"

class LastCallersFile {
public:
    // Opens the file; ends the program with an I/O error report when it
    // cannot be opened, followed by the lines whenMissing.
    void open(std::string_view dosName, const std::vector<std::string>& whenMissing = {});
    // Records are read as far as the file was long at open.
    bool recordsLeft() const { return nextRecord_ < recordCount_; }
    // Whether the next record is still there now: the BBS of another node
    // may have cut the file down since it was opened.
    bool nextRecordStillThere();
    // Reads the next record; a read error ends the program the same way.
    // A record that is no longer there (the file shrank) is no error: the
    // file then ends here, and nothing comes back.
    std::optional<LastCallRecord> readNext();

private:
    dos::DosFile file_;
    std::string name_;
    uint64_t recordCount_ = 0;
    uint64_t nextRecord_ = 0;
};
