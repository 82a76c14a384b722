#pragma once
// Synchronet's logon list: DATA-DIR/logon.jsonl holds today's logons,
// logon.0.jsonl, logon.1.jsonl, ... the days before, newest first. Each line
// is one JSON object: "time" (the logon, Unix seconds), "node", and "user",
// the BBS's user record at logon ("alias", "name", "location", "logons").
#include <cstdint>
#include <string>
#include <vector>

#include "bbsfiles/LastCallRecord.h"

namespace callers {

struct SynchronetImport {
    std::vector<LastCallRecord> calls;   // oldest first; no logoff times
    std::vector<std::string> skipped;    // "FILE line N" of every line that is no logon
};

// The calls of the last days days (today's file and days - 1 before it), at
// the given speed (the list has none). A user without a real name is listed
// by the alias.
SynchronetImport ReadSynchronetLogons(const std::string& dataDirectory, int days, uint16_t speed);

} // namespace callers
