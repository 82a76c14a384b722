#pragma once
// Synchronet's logon list: DATA-DIR/logon.jsonl holds the logons since the
// last daily rotation, logon.0.jsonl to logon.9.jsonl the days before that
// had logons, newest first (a day without one is not rotated, so a file's
// place gives no date; only each logon's "time" does). Each line is one JSON
// object: "time" (Unix seconds), "protocol", "user" (the BBS's user record
// at logon: "stats" with "total_logons", "alias", "name", "location", ...),
// then "node", a number, or "Web" for a logon on the web site.
//
// The texts are code page 437 bytes as they are (JSON escapes only the
// control bytes), so a line is mostly not UTF-8; one that is UTF-8 is read
// as UTF-8.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "bbsfiles/LastCallRecord.h"

namespace callers {

// Why a line of the list gave no call.
enum class SkipReason { NotALogon, NumberOutOfRange, NoName, TooLong };

struct SkippedLines {
    SkipReason reason;
    int count = 0;
    std::vector<std::string> first;   // "FILE line N" of the first few
};

struct SynchronetImport {
    std::vector<LastCallRecord> calls;    // oldest first; no logoff times
    std::vector<SkippedLines> skipped;    // by reason, in the order first met
    int webLogons = 0;                    // left out: no call of a node
    std::vector<std::string> filesRead;   // file names, newest first
};

// The calls of the last days calendar days (today and days - 1 before it,
// by each logon's time in local time), at the given speed (the list has
// none). A user without a real name is listed by the alias. Blank lines are
// passed over. Only regular files of a bounded size are read; any other, or
// one that cannot be read, is a bad input naming it, as is a folder that
// holds no logon list at all.
SynchronetImport ReadSynchronetLogons(const std::string& dataDirectory, int days, uint16_t speed,
                                      std::time_t now = std::time(nullptr));

// One short line of what was left out: counts by reason, the first few
// places of each; empty when nothing was.
std::string SkippedSummary(const SynchronetImport& import);

} // namespace callers
