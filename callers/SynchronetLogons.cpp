/*
 * Turns the day files of a logon list into call records in time order. Files are read from the
 * oldest day to today, each line is parsed and checked into a Logon, and the Logons are sorted by
 * time before their records go into the result. A line that fails the checks is noted by file and
 * line number and reading goes on; a missing file is passed over, and finding none at all ends in
 * BadInput.
 */
#include "callers/SynchronetLogons.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>

#include "callers/CallerText.h"
#include "callers/CallersError.h"

namespace callers {
namespace {

using nlohmann::json;

// Keeps the full Unix time beside the record, since LogonTime holds just a time of day and could
// not order calls of different days.
struct Logon {
    int64_t time = 0;
    LastCallRecord record;
};

// The files of the days asked for, oldest first.
std::vector<std::string> dayFiles(const std::string& directory, int days)
{
    std::string folder = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    std::vector<std::string> files;
    // For days = 3 this names logon.1 and logon.0; for days = 1 it names nothing and today's file
    // stands alone.
    for (int day = days - 2; day >= 0; --day)
        files.push_back(folder + "logon." + std::to_string(day) + ".jsonl");
    files.push_back(folder + "logon.jsonl");
    return files;
}

bool isText(const json& object, const char* key) { return object.contains(key) && object[key].is_string(); }
bool isNumber(const json& object, const char* key) { return object.contains(key) && object[key].is_number(); }

std::string localTimeOfDay(int64_t seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return TimeOfDay(local.tm_hour * 60 + local.tm_min);
}

// The logon of one line; false for a line that is none.
bool readLogon(const std::string& line, uint16_t speed, Logon& logon)
{
    // The false argument makes bad JSON come back as a discarded value instead of an exception, so
    // one broken line cannot stop the import.
    json entry = json::parse(line, nullptr, false);
    if (entry.is_discarded() || !entry.is_object() || !isNumber(entry, "time") || !isNumber(entry, "node") ||
        !entry.contains("user") || !entry["user"].is_object())
        return false;
    const json& user = entry["user"];
    if (!isText(user, "alias") || !isText(user, "name") || !isText(user, "location") || !isNumber(user, "logons"))
        return false;
    logon.time = entry["time"].get<int64_t>();
    LastCallRecord& r = logon.record;
    r.Handle = Utf8ToCp437(user["alias"].get<std::string>());
    r.UserName = Utf8ToCp437(user["name"].get<std::string>());
    if (Trimmed(r.UserName).empty())
        r.UserName = r.Handle;
    r.City = Utf8ToCp437(user["location"].get<std::string>());
    r.TimesCalled = user["logons"].get<int32_t>();
    r.LineNumber = static_cast<uint8_t>(entry["node"].get<int64_t>());
    r.ConnectSpeed = speed;
    r.LogonTime = localTimeOfDay(logon.time);
    return true;
}

} // namespace

SynchronetImport ReadSynchronetLogons(const std::string& dataDirectory, int days, uint16_t speed)
{
    std::vector<Logon> logons;
    SynchronetImport result;
    bool anyFile = false;
    for (const std::string& file : dayFiles(dataDirectory, days)) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue;
        anyFile = true;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Blank lines are not reported as skipped, yet they count in number, so later reports
            // still give the true line.
            if (line.empty())
                continue;
            Logon logon;
            if (readLogon(line, speed, logon))
                logons.push_back(std::move(logon));
            else
                result.skipped.push_back(file + " line " + std::to_string(number));
        }
    }
    if (!anyFile)
        BadInput(dataDirectory + ": no logon.jsonl nor logon.N.jsonl of the last " + std::to_string(days) +
                 " days");
    // Stable, so logons in the same second keep their file and line order.
    std::stable_sort(logons.begin(), logons.end(), [](const Logon& a, const Logon& b) { return a.time < b.time; });
    for (Logon& logon : logons)
        result.calls.push_back(std::move(logon.record));
    return result;
}

} // namespace callers
