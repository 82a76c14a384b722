#pragma once
// The changes the commands make to the list, newest call last (the order
// the door lists). Records are never reordered, and none is rewritten but
// the ones a change names.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/LastCallRecord.h"

namespace callers {

struct AddRules {
    int keep = 0;                          // the newest this many stay
    std::optional<int> collapseMinutes;    // unset: every call gets its record
    std::vector<std::string> hiddenNames;  // callers whose calls are written hidden
};

// Whether the record is a call of that caller: the user name or the handle,
// without regard to case, the name cut as the record would hold it.
bool IsCallOf(const LastCallRecord& record, const std::string& name);

// Appends the call, or, when collapsing and the caller's newest record is
// at most collapseMinutes old at the call's logon, gives that record the
// call's logoff time and count instead. Then drops the oldest records
// beyond keep.
void AddCall(std::vector<LastCallRecord>& list, LastCallRecord call, const AddRules& rules);

// Sets the logoff time of the newest record without one (of that node when
// given); false when there is none.
bool EndCall(std::vector<LastCallRecord>& list, std::optional<uint8_t> node, const std::string& logoff);

// Marks every call of the caller hidden or ordinary; how many there were.
int SetHidden(std::vector<LastCallRecord>& list, const std::string& name, bool hidden);

} // namespace callers
