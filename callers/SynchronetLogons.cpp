/*
 * Turns the JSON lines of Synchronet's logon files into call records, oldest first, and words a
 * one-line summary of what was left out. ReadSynchronetLogons goes through the file names from
 * newest to oldest; readLines hands it one line at a time, and readLogon judges that line and
 * fills a record. A line that can't be used is counted by reason and the import goes on, while a
 * file that can't be used ends it through BadInput. Texts reach the records as code page 437
 * bytes, whichever way their line was encoded.
 */
#include "callers/SynchronetLogons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "callers/CallerText.h"
#include "callers/CallersError.h"
#include "callers/CallersOptions.h"

namespace callers {
namespace {

using nlohmann::json;

constexpr int RotatedFiles = 10;                         // logon.0.jsonl to logon.9.jsonl
// Checked against the size before reading and again against the bytes really read, since a file
// can grow in between.
constexpr off_t MostFileBytes = off_t{256} << 20;        // some 150,000 logons a day
// Counted without the newline but with a carriage return, if the line has one. The wording in
// reasonText repeats this bound and must change with it.
constexpr std::size_t MostLineBytes = std::size_t{64} << 10;   // a logon is under 2 KB
// Per reason and over all files together, not per file.
constexpr std::size_t PlacesShown = 3;
constexpr int64_t LatestTime = 253402300799;             // the end of the year 9999
constexpr const char* WebNode = "Web";

// The time stays beside the record because the record gets only hour and minute, too little to
// sort calls of several days.
struct Logon {
    int64_t time = 0;
    LastCallRecord record;
};

// Only Skipped counts as a bad line. BeforeTheDays and WebLogon are good lines that give no call,
// but their times still help decide whether older files need reading.
enum class Outcome { Call, WebLogon, BeforeTheDays, Skipped };

struct LineResult {
    Outcome outcome = Outcome::Skipped;
    // Has a meaning only with Skipped; the other outcomes carry NotALogon here as a mere filler.
    SkipReason reason = SkipReason::NotALogon;
    int64_t time = 0;   // for every outcome but Skipped
};

LineResult skipped(SkipReason reason) { return {Outcome::Skipped, reason, 0}; }

// The order matters: the reader takes these as newest first, stops early on that ground, and
// reverses the files afterwards.
std::vector<std::string> fileNames()
{
    std::vector<std::string> names = {"logon.jsonl"};
    for (int day = 0; day < RotatedFiles; ++day)
        names.push_back("logon." + std::to_string(day) + ".jsonl");
    return names;
}

// Local midnight days - 1 calendar days before today.
int64_t startOfDays(std::time_t now, int days)
{
    std::tm local{};
    localtime_r(&now, &local);
    // May go to zero or below, which mktime carries into the month before: on 2 March with days 5
    // this gives -2. Subtracting 86,400 seconds a day instead would miss midnight where the clocks
    // changed.
    local.tm_mday -= days - 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Lets mktime find out whether summer time holds on that earlier day, which may differ from
    // today.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// Whether the bytes are UTF-8 as the JSON parser demands it: shortest
// forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<uint8_t>(text[at]);
        // The number of continuation bytes the lead byte calls for. 4 marks a byte that can't
        // lead: a stray continuation byte, C0 or C1 (which could only begin overlong forms), or
        // anything from F5 up.
        std::size_t following = byte < 0x80 ? 0 : byte >= 0xC2 && byte <= 0xDF ? 1 : byte >= 0xE0 && byte <= 0xEF ? 2
                                : byte >= 0xF0 && byte <= 0xF4                ? 3
                                                                              : 4;
        // The second test catches a sequence cut off by the end of the text. It can't strike a
        // plain ASCII byte, where following is 0.
        if (following == 4 || at + following >= text.size())
            return false;
        // Keeps the payload bits of the lead byte. For C3 A9, C3 & 3F gives 3, and the loop makes
        // it (3 << 6) | 29h = E9h.
        uint32_t code = byte & (0x7F >> following);
        for (std::size_t i = 1; i <= following; ++i) {
            auto next = static_cast<uint8_t>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Two-byte forms need no test here, as leads from C2 up already give at least 80h.
        if ((following == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (following == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        at += following + 1;
    }
    return true;
}

// A line of code page 437 bytes in the form the JSON parser takes: each
// byte from 80h up as the character of that number (U+0080 to U+00FF).
// Synchronet's own script sees the line the same way, one character a byte,
// and its escapes (\u0007, \u007f) stand for bytes too, so after parsing
// every character is again the byte it stands for.
std::string bytesAsCharacters(std::string_view bytes)
{
    std::string text;
    // Room for a quarter more, as each byte from 80h up takes two; a line with more of them just
    // grows the string.
    text.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Byte E1h becomes C3 A1: C0h | 3, then 80h | 21h.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// The reverse, on a parsed text: a character above U+00FF (only an escape
// can give one) is no byte and becomes "?".
std::string charactersAsBytes(std::string_view text)
{
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<uint8_t>(text[at]);
        if (byte < 0x80) {
            // Covers escapes below 80h as well, since the parser has already turned them into
            // plain bytes.
            bytes += text[at++];
        } else if (byte <= 0xC3 && at + 1 < text.size()) {
            // C2 and C3 lead exactly the characters U+0080 to U+00FF. C3 A1 gives (3 << 6) | 21h =
            // E1h, undoing bytesAsCharacters.
            bytes += static_cast<char>(((byte & 0x03) << 6) | (static_cast<uint8_t>(text[at + 1]) & 0x3F));
            at += 2;
        } else {
            bytes += '?';
            // Steps over the continuation bytes too, so one character gives one "?" and not one
            // for each of its bytes.
            for (++at; at < text.size() && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80;)
                ++at;
        }
    }
    return bytes;
}

// Null when the key is absent. The pointer leads into the object itself, so it is good only as
// long as the parsed entry lives.
const json* member(const json& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const json* textMember(const json& object, const char* key)
{
    const json* value = member(object, key);
    return value && value->is_string() ? value : nullptr;
}

// The two failures stay apart because they are reported differently: NoNumber makes the line no
// logon record, OutOfRange a logon with a bad number.
enum class Number { Fits, OutOfRange, NoNumber };

// A whole number within lowest and highest; a fraction, or an exponent form
// such as 1e30, is no whole number the field can hold.
Number wholeNumber(const json* value, int64_t lowest, int64_t highest, int64_t& result)
{
    if (!value || !value->is_number())
        return Number::NoNumber;
    // The parser stores whole numbers without a minus sign as unsigned, so most values come this
    // way and only negative ones reach the signed branch.
    if (value->is_number_unsigned()) {
        auto number = value->get<uint64_t>();
        // The upper bound is tested first, so the cast to a signed type can't overflow. This
        // relies on highest not being negative.
        if (number > static_cast<uint64_t>(highest) || static_cast<int64_t>(number) < lowest)
            return Number::OutOfRange;
        result = static_cast<int64_t>(number);
        return Number::Fits;
    }
    if (value->is_number_integer()) {
        result = value->get<int64_t>();
        return result >= lowest && result <= highest ? Number::Fits : Number::OutOfRange;
    }
    // Only floating-point values get here: 5.0 is refused like 5.5, and so is a whole number too
    // large for 64 bits, which the parser stores as floating point.
    return Number::OutOfRange;
}

std::string timeOfDay(int64_t seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    // Minutes since local midnight, so 14:05:59 is passed as 845 and the seconds are dropped.
    return TimeOfDay(local.tm_hour * 60 + local.tm_min);
}

// One text of the user record as the list holds it.
std::string listText(const json& value, bool utf8)
{
    const std::string& text = value.get_ref<const std::string&>();
    // The flag must be the one the whole line was parsed with. Taking text from a byte-wise line
    // for real UTF-8 would convert characters that only stand for bytes.
    return HarmlessCallerText(Trimmed(utf8 ? Utf8ToCp437(text) : charactersAsBytes(text)));
}

// The checks run from cheap to detailed, and their order decides how a line is counted. The logon
// is filled only near the end and may be half filled on NoName, so the caller must use it only
// with Outcome::Call.
LineResult readLogon(std::string_view line, uint16_t speed, int64_t firstTime, Logon& logon)
{
    bool utf8 = isUtf8(line);
    // With exceptions turned off, a syntax error gives a discarded value, tested next, so one bad
    // line doesn't end the import.
    json entry = utf8 ? json::parse(line, nullptr, false) : json::parse(bytesAsCharacters(line), nullptr, false);
    if (entry.is_discarded() || !entry.is_object())
        return skipped(SkipReason::NotALogon);
    int64_t time = 0;
    Number timeNumber = wholeNumber(member(entry, "time"), 0, LatestTime, time);
    if (timeNumber != Number::Fits)
        return skipped(timeNumber == Number::NoNumber ? SkipReason::NotALogon : SkipReason::NumberOutOfRange);
    // Comes before the look at node and user, so an old line with a broken user record isn't
    // reported as skipped, nor an old web logon counted.
    if (time < firstTime)
        return {Outcome::BeforeTheDays, SkipReason::NotALogon, time};
    const json* node = member(entry, "node");
    // Must precede the number check on node, which would turn the text "Web" into NotALogon.
    if (node && node->is_string() && node->get_ref<const std::string&>() == WebNode)
        return {Outcome::WebLogon, SkipReason::NotALogon, time};
    const json* user = member(entry, "user");
    const json* stats = user && user->is_object() ? member(*user, "stats") : nullptr;
    if (!stats || !stats->is_object() || !textMember(*user, "alias") || !textMember(*user, "name") ||
        !textMember(*user, "location"))
        return skipped(SkipReason::NotALogon);
    int64_t nodeNumber = 0, count = 0;
    Number nodeFits = wholeNumber(node, 0, HighestNode, nodeNumber);
    Number countFits = wholeNumber(member(*stats, "total_logons"), 0, std::numeric_limits<int32_t>::max(), count);
    // Where one number is missing and the other too large, the line counts as no logon record.
    if (nodeFits == Number::NoNumber || countFits == Number::NoNumber)
        return skipped(SkipReason::NotALogon);
    if (nodeFits == Number::OutOfRange || countFits == Number::OutOfRange)
        return skipped(SkipReason::NumberOutOfRange);
    LastCallRecord& r = logon.record;
    r.Handle = listText(*textMember(*user, "alias"), utf8);
    r.UserName = listText(*textMember(*user, "name"), utf8);
    // Tested after trimming, so a name of blanks also falls back to the alias. If both are empty,
    // the line is skipped.
    if (r.UserName.empty())
        r.UserName = r.Handle;
    if (r.UserName.empty())
        return skipped(SkipReason::NoName);
    r.City = listText(*textMember(*user, "location"), utf8);
    // The ranges given to wholeNumber above are what keep this cast and the next from cutting off
    // digits.
    r.TimesCalled = static_cast<int32_t>(count);
    r.LineNumber = static_cast<uint8_t>(nodeNumber);
    r.ConnectSpeed = speed;
    r.LogonTime = timeOfDay(time);
    logon.time = time;
    return {Outcome::Call, SkipReason::NotALogon, time};
}

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// The file's lines, without their line ends, numbered from 1; a line longer
// than the bound is passed as too long and not kept. False when there is no
// such file. Only a regular file is read (opening a FIFO does not wait),
// and not one larger than the bound.
using LineVisitor = std::function<void(int number, std::string_view line, bool tooLong)>;

// Lines may span several reads, so each is gathered in one string. The view given to visit points
// into that string and must not be kept after the call.
bool readLines(const std::string& path, const LineVisitor& visit)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Only a missing file is an ordinary answer, as not all rotated files need exist; other
        // errors are reported.
        if (errno == ENOENT)
            return false;
        BadInput(systemError("cannot read", path));
    }
    struct stat info{};
    // Checked on the open descriptor and not on the path, so the file examined is the one read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        BadInput(path + ": not a regular file, not read");
    }
    if (info.st_size > MostFileBytes) {
        ::close(fd);
        BadInput(path + ": larger than " + std::to_string(MostFileBytes >> 20) + " MB, not read");
    }
    std::string line;
    bool tooLong = false;
    int number = 1;
    char buffer[1 << 16];
    for (off_t total = 0;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Built before close, which may change errno.
            std::string message = systemError("cannot read", path);
            ::close(fd);
            BadInput(message);
        }
        // The running total stops a file that keeps growing while it is read.
        if (got == 0 || (total += got) > MostFileBytes)
            break;
        for (std::string_view rest(buffer, static_cast<std::size_t>(got)); !rest.empty();) {
            std::size_t end = rest.find('\n');
            std::string_view piece = rest.substr(0, end);
            // Once a line is too long, its later pieces are dropped up to the newline, so memory
            // stays bounded and line numbers stay right.
            if (!tooLong && line.size() + piece.size() <= MostLineBytes)
                line.append(piece);
            else
                tooLong = true;
            // No newline in the rest of the buffer: the piece waits in line for the next read.
            if (end == std::string_view::npos)
                break;
            visit(number++, line, tooLong);
            line.clear();
            tooLong = false;
            rest.remove_prefix(end + 1);
        }
    }
    ::close(fd);
    // Gives the last line even without a newline; a file that ends in one gets no extra empty
    // line.
    if (!line.empty() || tooLong)
        visit(number, line, tooLong);
    return true;
}

bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

void noteSkipped(SynchronetImport& result, SkipReason reason, const std::string& place)
{
    auto same = [&](const SkippedLines& s) { return s.reason == reason; };
    auto found = std::find_if(result.skipped.begin(), result.skipped.end(), same);
    if (found == result.skipped.end())
        found = result.skipped.insert(result.skipped.end(), SkippedLines{reason, 0, {}});
    // Every line is counted, though places are kept only for the first few, so the summary can say
    // how many more there were.
    ++found->count;
    if (found->first.size() < PlacesShown)
        found->first.push_back(place);
}

const char* reasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NotALogon: return "not a logon record";
    case SkipReason::NumberOutOfRange: return "with a number out of range";
    case SkipReason::NoName: return "without a caller's name";
    case SkipReason::TooLong: return "longer than 64 KB";
    }
    return "";
}

std::string counted(int count, const char* one, const char* more)
{
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

} // namespace

SynchronetImport ReadSynchronetLogons(const std::string& dataDirectory, int days, uint16_t speed, std::time_t now)
{
    // An empty directory stays empty, so the names are taken from the current folder and not from
    // the root.
    std::string folder = dataDirectory.empty() || dataDirectory.back() == '/' ? dataDirectory : dataDirectory + "/";
    int64_t firstTime = startOfDays(now, days);
    SynchronetImport result;
    std::vector<std::vector<Logon>> files;   // newest first
    for (const std::string& name : fileNames()) {
        std::vector<Logon> logons;
        // The lowest value means no time was read in this file. Such a file, empty or with only
        // bad lines, says nothing about its age and doesn't end the search.
        int64_t newest = std::numeric_limits<int64_t>::min();
        bool found = readLines(folder + name, [&](int number, std::string_view line, bool tooLong) {
            // Done before the line is parsed, for files with CR LF line ends.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!tooLong && isBlank(line))
                return;
            Logon logon;
            LineResult read = tooLong ? skipped(SkipReason::TooLong) : readLogon(line, speed, firstTime, logon);
            if (read.outcome == Outcome::Skipped) {
                noteSkipped(result, read.reason, name + " line " + std::to_string(number));
                return;
            }
            newest = std::max(newest, read.time);
            if (read.outcome == Outcome::WebLogon)
                ++result.webLogons;
            else if (read.outcome == Outcome::Call)
                logons.push_back(std::move(logon));
        });
        // A gap in the numbers doesn't end the search; the later names are still tried.
        if (!found)
            continue;
        result.filesRead.push_back(name);
        files.push_back(std::move(logons));
        // The files are rotated in order of days: once one holds only
        // logons before the days asked for, the older ones do too.
        if (newest != std::numeric_limits<int64_t>::min() && newest < firstTime)
            break;
    }
    if (result.filesRead.empty())
        BadInput(dataDirectory + ": no logon.jsonl nor logon.N.jsonl there");
    std::vector<Logon> logons;
    std::size_t total = 0;
    for (const std::vector<Logon>& file : files)
        total += file.size();
    logons.reserve(total);
    // Files were gathered newest first but each holds its own lines oldest first, so only the
    // order of the files is reversed.
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        std::move(file->begin(), file->end(), std::back_inserter(logons));
    // The logons are written in the order of their times, so they are
    // mostly in order already; a sort would move each record many times.
    auto earlier = [](const Logon& a, const Logon& b) { return a.time < b.time; };
    // Stable, so logons of the same second keep the order in which they were written.
    if (!std::is_sorted(logons.begin(), logons.end(), earlier))
        std::stable_sort(logons.begin(), logons.end(), earlier);
    result.calls.reserve(logons.size());
    for (Logon& logon : logons)
        result.calls.push_back(std::move(logon.record));
    return result;
}

std::string SkippedSummary(const SynchronetImport& import)
{
    int lines = 0;
    std::string reasons;
    for (const SkippedLines& s : import.skipped) {
        lines += s.count;
        reasons += std::string(reasons.empty() ? "" : "; ") + std::to_string(s.count) + " " + reasonText(s.reason) + ":";
        // Comparing addresses finds the first place, which follows the colon without a comma.
        for (const std::string& place : s.first)
            reasons += std::string(&place == &s.first.front() ? " " : ", ") + place;
        if (s.count > static_cast<int>(s.first.size()))
            reasons += " and " + std::to_string(s.count - static_cast<int>(s.first.size())) + " more";
    }
    std::string summary = lines ? counted(lines, "line skipped", "lines skipped") + " (" + reasons + ")" : "";
    if (import.webLogons)
        summary += (summary.empty() ? "" : "; ") + counted(import.webLogons, "web logon", "web logons") + " left out";
    return summary;
}

} // namespace callers
