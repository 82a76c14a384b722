#pragma once
// The changes the commands make to the list, newest call last (the order
// the door lists). Records keep their order; a call folded into a caller's
// earlier record moves that record to the newest place, as the newest call.
// None is rewritten but the ones a change names. Each change takes time in
// proportion to the list and the calls it adds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/LastCallRecord.h"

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
// at most collapseMinutes old at the call's logon, folds the call into it:
// that record leaves its place and the call takes the newest place with
// the record's first logon time (and hidden when either was). Then drops
// the oldest records beyond keep.
void AddCall(std::vector<LastCallRecord>& list, LastCallRecord call, const AddRules& rules);
// The same for each call in turn, oldest first.
void AddCalls(std::vector<LastCallRecord>& list, std::vector<LastCallRecord> calls, const AddRules& rules);

// The count of a call whose drop file carries none: the caller's newest
// record's count plus one, or 1, a new caller, when the list holds none.
int32_t NextCallCount(const std::vector<LastCallRecord>& list, const std::string& userName);

// Sets the logoff time of the open call: with a node, that node's newest
// record while it has none (a node's older records are earlier callers',
// whose calls ended unrecorded); without, the newest record without one.
// False when there is no such call.
bool EndCall(std::vector<LastCallRecord>& list, std::optional<uint8_t> node, const std::string& logoff);

// Marks every call of the caller hidden or ordinary; how many there were.
int SetHidden(std::vector<LastCallRecord>& list, const std::string& name, bool hidden);

} // namespace callers
