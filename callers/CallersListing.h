#pragma once
// The list as the sysop reads it: a table of every field, or JSON lines for
// scripts (one object a record, texts in UTF-8).
#include <string>
#include <vector>

#include "bbsfiles/LastCallRecord.h"

namespace callers {

std::string CallerTable(const std::vector<LastCallRecord>& records);
std::string CallerJsonLines(const std::vector<LastCallRecord>& records);

} // namespace callers
