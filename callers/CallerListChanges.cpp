#include "callers/CallerListChanges.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "callers/CallerText.h"

namespace callers {
namespace {

constexpr int MinutesPerDay = 24 * 60;
constexpr std::size_t CompactionSlack = 64;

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

// The call as the file holds it (texts cut to their capacity), so that it
// is compared with the records as they are, and marked hidden when it is a
// hidden caller's.
LastCallRecord callAsKept(LastCallRecord call, const std::unordered_set<std::string>& hiddenKeys)
{
    call = DecodeLastCallRecord(EncodeLastCallRecord(call).data());
    if (hiddenKeys.count(NameKey(call.UserName)) || hiddenKeys.count(NameKey(call.Handle)))
        call.Attribute = LastCallHiddenAttribute;
    return call;
}

std::unordered_set<std::string> hiddenKeys(const AddRules& rules)
{
    std::unordered_set<std::string> keys;
    for (const std::string& name : rules.hiddenNames)
        keys.insert(NameKey(std::string_view(name).substr(0, LastCallNameCapacity)));
    return keys;
}

// Whether the call folds into the caller's earlier record; if so, the call
// takes the record's first logon time and its hidden mark.
bool foldInto(const LastCallRecord& earlier, LastCallRecord& call, const AddRules& rules)
{
    std::optional<int> age = minutesBefore(earlier, call.LogonTime);
    if (!rules.collapseMinutes || !age || *age > *rules.collapseMinutes)
        return false;
    call.LogonTime = earlier.LogonTime;
    if (call.Attribute != LastCallHiddenAttribute)
        call.Attribute = earlier.Attribute;
    return true;
}

// The list while calls are added: a record dropped or folded away is only
// marked, and the marked ones are cleared out once they are as many as the
// rest, so that each call costs the same whatever the list's length. When
// collapsing, each caller's newest record is found by name in an index.
class GrowingList {
public:
    GrowingList(std::vector<LastCallRecord>& list, const AddRules& rules) : rules_(rules), hidden_(hiddenKeys(rules))
    {
        slots_.reserve(list.size() + 1);
        for (LastCallRecord& record : list)
            slots_.push_back({std::move(record), true});
        live_ = slots_.size();
        indexCallers();
        dropBeyondKeep();
    }

    void add(LastCallRecord call)
    {
        call = callAsKept(std::move(call), hidden_);
        if (rules_.collapseMinutes)
            foldIntoEarlier(call);
        if (rules_.collapseMinutes)
            newest_[NameKey(call.UserName)] = slots_.size();
        slots_.push_back({std::move(call), true});
        ++live_;
        dropBeyondKeep();
        if (slots_.size() - front_ > 2 * live_ + CompactionSlack)
            compact();
    }

    std::vector<LastCallRecord> records() &&
    {
        std::vector<LastCallRecord> list;
        list.reserve(live_);
        for (std::size_t i = front_; i < slots_.size(); ++i)
            if (slots_[i].live)
                list.push_back(std::move(slots_[i].record));
        return list;
    }

private:
    struct Slot {
        LastCallRecord record;
        bool live;
    };

    // The caller's newest record, when recent enough, leaves its place to
    // the call folded into it.
    void foldIntoEarlier(LastCallRecord& call)
    {
        auto found = newest_.find(NameKey(call.UserName));
        if (found == newest_.end())
            return;
        Slot& earlier = slots_[found->second];
        if (foldInto(earlier.record, call, rules_)) {
            earlier.live = false;
            --live_;
        }
    }

    void dropBeyondKeep()
    {
        while (live_ > static_cast<std::size_t>(rules_.keep)) {
            while (!slots_[front_].live)
                ++front_;
            Slot& oldest = slots_[front_++];
            oldest.live = false;
            --live_;
            if (rules_.collapseMinutes) {
                auto found = newest_.find(NameKey(oldest.record.UserName));
                if (found != newest_.end() && found->second == front_ - 1)
                    newest_.erase(found);
            }
        }
    }

    void compact()
    {
        std::vector<Slot> kept;
        kept.reserve(live_);
        for (std::size_t i = front_; i < slots_.size(); ++i)
            if (slots_[i].live)
                kept.push_back(std::move(slots_[i]));
        slots_ = std::move(kept);
        front_ = 0;
        indexCallers();
    }

    void indexCallers()
    {
        newest_.clear();
        if (!rules_.collapseMinutes)
            return;
        for (std::size_t i = front_; i < slots_.size(); ++i)
            if (slots_[i].live)
                newest_[NameKey(slots_[i].record.UserName)] = i;
    }

    const AddRules& rules_;
    const std::unordered_set<std::string> hidden_;
    std::vector<Slot> slots_;
    std::size_t front_ = 0;   // no live record before it
    std::size_t live_ = 0;
    std::unordered_map<std::string, std::size_t> newest_;
};

} // namespace

bool IsCallOf(const LastCallRecord& record, const std::string& name)
{
    // A name longer than the record holds is compared as the record holds it.
    std::string_view stored = std::string_view(name).substr(0, LastCallNameCapacity);
    return SameCallerName(record.UserName, stored) || SameCallerName(record.Handle, stored);
}

void AddCalls(std::vector<LastCallRecord>& list, std::vector<LastCallRecord> calls, const AddRules& rules)
{
    GrowingList growing(list, rules);
    for (LastCallRecord& call : calls)
        growing.add(std::move(call));
    list = std::move(growing).records();
}

// One call is added in place: the list is searched once and shifted at
// most twice, with no copy of it made.
void AddCall(std::vector<LastCallRecord>& list, LastCallRecord call, const AddRules& rules)
{
    call = callAsKept(std::move(call), hiddenKeys(rules));
    if (rules.collapseMinutes) {
        auto same = [&](const LastCallRecord& record) { return SameCallerName(record.UserName, call.UserName); };
        auto earlier = std::find_if(list.rbegin(), list.rend(), same);
        if (earlier != list.rend() && foldInto(*earlier, call, rules))
            list.erase(std::next(earlier).base());
    }
    list.push_back(std::move(call));
    if (list.size() > static_cast<std::size_t>(rules.keep))
        list.erase(list.begin(), list.end() - rules.keep);
}

int32_t NextCallCount(const std::vector<LastCallRecord>& list, const std::string& userName)
{
    for (auto record = list.rbegin(); record != list.rend(); ++record)
        if (SameCallerName(record->UserName, userName))
            return record->TimesCalled < std::numeric_limits<int32_t>::max() ? std::max(record->TimesCalled, 0) + 1
                                                                             : record->TimesCalled;
    return 1;
}

bool EndCall(std::vector<LastCallRecord>& list, std::optional<uint8_t> node, const std::string& logoff)
{
    for (auto record = list.rbegin(); record != list.rend(); ++record) {
        if (node && record->LineNumber != *node)
            continue;
        if (!record->LogoffTime.empty()) {
            if (node)
                return false;
            continue;
        }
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
