/*
 * Reads the preview's command line in one pass from left to right and stops at the first argument
 * it cannot use, with the reason in problem. Apart from -h, an argument that does not begin with
 * two dashes is taken as the door directory, while the options with a value accept it after = or
 * as the next argument. Values are checked here, so the run that follows gets a page of at least 1
 * and a date that exists. When such an option comes twice, the later one counts.
 */
#include "preview/PreviewOptions.h"

#include <chrono>
#include <string_view>

#include "host/WholeNumber.h"

namespace preview {
namespace {

// YYYY-MM-DD, a real day within the years a DOS clock can hold.
std::optional<pc::CalendarDate> calendarDate(std::string_view text)
{
    // The fixed length and the two dashes settle where the three numbers lie, so 2024-1-5 is
    // refused for its length before a number is read.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto year = host::ParseWholeNumber(text.substr(0, 4));
    auto month = host::ParseWholeNumber(text.substr(5, 2));
    auto day = host::ParseWholeNumber(text.substr(8, 2));
    if (!year || !month || !day || *year < 1980 || *year > 2099 || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31)
        return std::nullopt;
    // The ranges above let 2023-02-29 through, as 29 is below 32; the calendar check knows that
    // this February has 28 days and refuses it.
    std::chrono::year_month_day calendar{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
    if (!calendar.ok())
        return std::nullopt;
    pc::CalendarDate date;
    date.year = static_cast<uint16_t>(*year);
    date.month = static_cast<uint16_t>(*month);
    date.day = static_cast<uint16_t>(*day);
    return date;
}

} // namespace

const char* const PreviewUsage =
    "Usage: kestriva-preview [DOOR-DIRECTORY] [--out PREFIX] [--lastcall FILE] [--page N] [--date YYYY-MM-DD]\n"
    "       kestriva-preview --help | --version\n"
    "\n"
    "Runs the door on the installation with a caller inside the program and writes\n"
    "the caller's pages as PREFIX-1.png, PREFIX-2.png, ... and its stream as\n"
    "PREFIX.ans (default PREFIX: kestriva-page). See kestriva-preview(1).";

std::optional<PreviewOptions> ParsePreviewOptions(const std::vector<std::string>& arguments, std::string& problem)
{
    PreviewOptions options;
    bool haveDirectory = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        if (argument.rfind("--", 0) != 0) {
            if (haveDirectory) {
                problem = "one door directory only (\"" + options.doorDirectory + "\" and \"" + argument + "\")";
                return std::nullopt;
            }
            options.doorDirectory = argument;
            haveDirectory = true;
            continue;
        }
        std::string name = argument, value;
        // The split is at the first =, so --out=a=b gives the name --out and the value a=b.
        std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if (name == "--out" || name == "--lastcall" || name == "--page" || name == "--date") {
            if (i + 1 == arguments.size()) {
                problem = name + " needs a value";
                return std::nullopt;
            }
            // Stepping i here keeps the loop from reading the value again as an argument. The
            // value is taken as it stands, even when it begins with two dashes.
            value = arguments[++i];
        }
        if (name == "--out") {
            if (value.empty()) {
                problem = "--out needs a file name prefix";
                return std::nullopt;
            }
            options.outputPrefix = value;
        } else if (name == "--lastcall") {
            if (value.empty()) {
                problem = "--lastcall needs a file";
                return std::nullopt;
            }
            options.lastCallers = value;
        } else if (name == "--page") {
            auto page = host::ParseWholeNumber(value);
            // The upper bound keeps the cast to int below within range; whether the door shows
            // that many pages is known only after the run.
            if (!page || *page < 1 || *page > 1000000) {
                problem = "--page " + value + " is not a page number (1, 2, ...)";
                return std::nullopt;
            }
            options.page = static_cast<int>(*page);
        } else if (name == "--date") {
            options.date = calendarDate(value);
            if (!options.date) {
                problem = "--date " + value + " is not a day written YYYY-MM-DD (1980 to 2099)";
                return std::nullopt;
            }
        } else {
            problem = "unknown option " + argument;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace preview
