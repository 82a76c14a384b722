#include "callers/CallerListChanges.h"

#include "callers/CallerText.h"

namespace callers {
namespace {

constexpr int MinutesPerDay = 24 * 60;

// How long before the call the record's call was: from its logoff time, or
// its logon time while it has none, to the new logon. Only times of day are
// kept, so an earlier time of day is taken as the day before.
std::optional<int> minutesBefore(const LastCallRecord& record, const std::string& logon)
{
    int end = MinuteOfDay(record.LogoffTime);
    if (end < 0)
        end = MinuteOfDay(record.LogonTime);
    int now = MinuteOfDay(logon);
    if (end < 0 || now < 0)
        return std::nullopt;
    return (now - end + MinutesPerDay) % MinutesPerDay;
}

LastCallRecord* newestCallOf(std::vector<LastCallRecord>& list, const std::string& userName)
{
    for (auto record = list.rbegin(); record != list.rend(); ++record)
        if (SameCallerName(record->UserName, userName))
            return &*record;
    return nullptr;
}

bool isHiddenCaller(const LastCallRecord& call, const std::vector<std::string>& hiddenNames)
{
    for (const std::string& name : hiddenNames)
        if (IsCallOf(call, name))
            return true;
    return false;
}

} // namespace

bool IsCallOf(const LastCallRecord& record, const std::string& name)
{
    // A name longer than the record holds is compared as the record holds it.
    std::string_view stored = std::string_view(name).substr(0, LastCallNameCapacity);
    return SameCallerName(record.UserName, stored) || SameCallerName(record.Handle, stored);
}

void AddCall(std::vector<LastCallRecord>& list, LastCallRecord call, const AddRules& rules)
{
    // The call as the file holds it (texts cut to their capacity), so that
    // it is compared with the records as they are.
    call = DecodeLastCallRecord(EncodeLastCallRecord(call).data());
    if (isHiddenCaller(call, rules.hiddenNames))
        call.Attribute = LastCallHiddenAttribute;
    LastCallRecord* earlier = rules.collapseMinutes ? newestCallOf(list, call.UserName) : nullptr;
    std::optional<int> age = earlier ? minutesBefore(*earlier, call.LogonTime) : std::nullopt;
    if (age && *age <= *rules.collapseMinutes) {
        earlier->LogoffTime = call.LogoffTime;
        earlier->TimesCalled = call.TimesCalled;
        if (call.Attribute == LastCallHiddenAttribute)
            earlier->Attribute = LastCallHiddenAttribute;
    } else {
        list.push_back(std::move(call));
    }
    if (list.size() > static_cast<std::size_t>(rules.keep))
        list.erase(list.begin(), list.end() - rules.keep);
}

bool EndCall(std::vector<LastCallRecord>& list, std::optional<uint8_t> node, const std::string& logoff)
{
    for (auto record = list.rbegin(); record != list.rend(); ++record) {
        if (!record->LogoffTime.empty() || (node && record->LineNumber != *node))
            continue;
        record->LogoffTime = logoff;
        return true;
    }
    return false;
}

int SetHidden(std::vector<LastCallRecord>& list, const std::string& name, bool hidden)
{
    int count = 0;
    for (LastCallRecord& record : list) {
        if (IsCallOf(record, name)) {
            record.Attribute = hidden ? LastCallHiddenAttribute : 0;
            ++count;
        }
    }
    return count;
}

} // namespace callers
