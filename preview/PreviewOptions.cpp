/*
 * Turns the command line into a PreviewOptions. A table of handlers is built first, each writing
 * into the caller's options or throwing a usage error, and the shared command line reader then
 * works from that table. An option that is not given keeps its default, which the run reads as its
 * own case. Dates are checked here in full, so the clock is handed a real day.
 */
#include "preview/PreviewOptions.h"

#include <chrono>
#include <string_view>

#include "cli/LongOptions.h"
#include "common/SampleInstallation.h"
#include "host/WholeNumber.h"

namespace preview {
namespace {

// YYYY-MM-DD, a real day within the years a DOS clock can hold.
std::optional<pc::CalendarDate> calendarDate(std::string_view text)
{
    // The fixed length and dashes make the three substr calls below fall on whole fields:
    // "2024-1-05" has nine characters and stops here.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto year = host::ParseWholeNumber(text.substr(0, 4));
    auto month = host::ParseWholeNumber(text.substr(5, 2));
    auto day = host::ParseWholeNumber(text.substr(8, 2));
    // Short-circuiting tests each field for a value before it is dereferenced, and the ranges keep
    // the casts below from changing a number.
    if (!year || !month || !day || *year < 1980 || *year > 2099 || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31)
        return std::nullopt;
    std::chrono::year_month_day calendar{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
    // Catches days the ranges let through: 2023-02-30 passes them, but February has no such day.
    if (!calendar.ok())
        return std::nullopt;
    pc::CalendarDate date;
    date.year = static_cast<uint16_t>(*year);
    date.month = static_cast<uint16_t>(*month);
    date.day = static_cast<uint16_t>(*day);
    return date;
}

const cli::Program PreviewProgram = {
    "kestriva-preview",
    "Usage: kestriva-preview [DOOR-DIRECTORY] [--out PREFIX] [--lastcall FILE] [--page N] [--date YYYY-MM-DD]\n"
    "       kestriva-preview --help | --version\n",
    "\n"
    "Runs the door on the installation with a caller inside the program and writes\n"
    "the caller's pages as PREFIX-1.png, PREFIX-2.png, ... and its stream as\n"
    "PREFIX.ans (default PREFIX: kestriva-page). See kestriva-preview(1).\n",
    kestriva::ProgramVersion,
};

// A second word is no second installation.
void takeDoorDirectory(const std::vector<std::string>& words, PreviewOptions& options)
{
    if (words.size() > 1)
        throw cli::UsageError("one door directory only (\"" + words[0] + "\" and \"" + words[1] + "\")");
    // Without a word the directory stays empty, and the door is then started with no argument.
    if (!words.empty())
        options.doorDirectory = words.front();
}

} // namespace

std::optional<int> ReadPreviewOptions(const std::vector<std::string>& arguments, PreviewOptions& options)
{
    cli::LongOptions table("--help,-h");
    table.words([&](const std::vector<std::string>& words) { takeDoorDirectory(words, options); });
    table.value("--out", [&](const std::string& value) {
        // An empty prefix would name the files "-1.png" and ".ans".
        if (value.empty())
            throw cli::UsageError("--out needs a file name prefix");
        options.outputPrefix = value;
    });
    table.value("--lastcall", [&](const std::string& value) {
        if (value.empty())
            throw cli::UsageError("--lastcall needs a file");
        options.lastCallers = value;
    });
    table.number("--page", options.page, 1, 1000000);
    table.value("--date", [&](const std::string& value) {
        // A bad day leaves the date empty, which is what the next test looks for.
        options.date = calendarDate(value);
        if (!options.date)
            throw cli::UsageError("--date " + value + " is not a day written YYYY-MM-DD (1980 to 2099)");
    });
    return cli::ReadCommandLine(PreviewProgram, table, arguments);
}

} // namespace preview
