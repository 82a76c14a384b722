#pragma once
// Texts between the list (code page 437) and the sysop's side (UTF-8), and
// the small text rules the commands share.
#include <string>
#include <string_view>

#include "bbsfiles/Cp437Text.h"

namespace callers {

using bbsfiles::Cp437ToUtf8;
using bbsfiles::SameName;
using bbsfiles::Trimmed;
using bbsfiles::Utf8Length;
using bbsfiles::Utf8ToCp437;
using bbsfiles::NameKey;
using bbsfiles::SameCallerName;

// "HH:MM", 00:00 to 23:59, as minutes of the day; -1 for anything else.
int MinuteOfDay(std::string_view time);
std::string TimeOfDay(int minuteOfDay);

} // namespace callers
