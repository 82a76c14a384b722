/*
 * Reads a command line with CLI11 but keeps its own rules and wording for errors. The declaring
 * methods each store an option together with a function that takes its values; parse lets CLI11
 * sort the arguments, checks what is left over, and then runs the functions of the options that
 * were given. Most targets are held by reference, so the caller's variables must live until parse
 * has run, and all options must be declared before it. ReadCommandLine turns the outcome into an
 * exit code or leave to go on.
 */
#include "cli/LongOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>

namespace cli {

// Ties an option as CLI11 knows it to the name it was declared by and to what is done with its
// values. The app owns the option; the pointer here only looks at it.
struct LongOptions::Declared {
    std::string name;
    CLI::Option* option = nullptr;
    std::function<void(const std::vector<std::string>&)> take;
};

namespace {

// What a flag (an option of no value) holds for each time it was given
// without one.
constexpr const char* FlagGiven = "true";

// "--colour=red" is the unknown option --colour.
std::string optionNameOf(const std::string& argument) { return argument.substr(0, argument.find('=')); }

// The whole text must be the number: for a range of 1 to 99, "7" is taken, "7x" fails because
// reading stops before the end, and "120" fails on the range. A number too large for 64 bits comes
// back as an error, not as a wrapped value.
int64_t wholeNumber(const std::string& name, const std::string& value, int64_t lowest, int64_t highest)
{
    int64_t number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < lowest || number > highest)
        throw UsageError(name + " takes a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not \"" + value + "\"");
    return number;
}

} // namespace

LongOptions::LongOptions(const std::string& helpNames) : app(std::make_unique<CLI::App>())
{
    // Takes away CLI11's own help flag, which would end the parse with an exception of its own;
    // help is an ordinary flag here, looked at after the checks.
    app->set_help_flag();
    // Unknown arguments are then kept for parse to report in its own words.
    app->allow_extras();
    helpOption = app->add_flag(helpNames);
    versionOption = app->add_flag("--version");
}

// Stands here because Declared is a complete type only in this file, and deleting the entries
// needs that.
LongOptions::~LongOptions() = default;

LongOptions::Declared& LongOptions::declare(const std::string& name, bool isFlag,
                                            std::function<void(const std::vector<std::string>&)> take)
{
    auto entry = std::make_unique<Declared>();
    entry->name = name;
    // Every value given is kept; the table's own rule says which counts.
    entry->option = isFlag ? app->add_flag(name)
                           : app->add_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    entry->take = std::move(take);
    // The entry itself lives on the heap, so the reference returned stays good when the vector
    // grows.
    declared.push_back(std::move(entry));
    return *declared.back();
}

void LongOptions::flag(const std::string& name, bool& given)
{
    // Only ever sets true; the caller gives the variable its starting value.
    declare(name, true, [&given](const std::vector<std::string>&) { given = true; });
}

void LongOptions::text(const std::string& name, std::string& value)
{
    // The last value counts: "--out a --out b" leaves b. back() needs at least one result, and
    // parse calls this only for an option that was given.
    declare(name, false, [&value](const std::vector<std::string>& results) { value = results.back(); });
}

void LongOptions::text(const std::string& name, std::optional<std::string>& value)
{
    // An option not given leaves the optional as it was, so the caller can tell it from an empty
    // value.
    declare(name, false, [&value](const std::vector<std::string>& results) { value = results.back(); });
}

void LongOptions::texts(const std::string& name, std::vector<std::string>& values)
{
    declare(name, false, [&values](const std::vector<std::string>& results) {
        // Here every value counts, added in the order given after those already there.
        values.insert(values.end(), results.begin(), results.end());
    });
}

void LongOptions::number(const std::string& name, int64_t lowest, int64_t highest, std::function<void(int64_t)> take)
{
    // Captured by copy, since this runs in parse, long after the arguments of number are gone.
    declare(name, false, [name, lowest, highest, take](const std::vector<std::string>& results) {
        take(wholeNumber(name, results.back(), lowest, highest));
    });
}

void LongOptions::value(const std::string& name, std::function<void(const std::string&)> take)
{
    declare(name, false, [take](const std::vector<std::string>& results) { take(results.back()); });
}

void LongOptions::optionalValue(const std::string& name, bool& given, std::string& value)
{
    Declared& entry = declare(name, false, [&given, &value](const std::vector<std::string>& results) {
        given = true;
        // Empty results are passed over, so an option given without a value sets given and leaves
        // value at the caller's default.
        for (const std::string& result : results)
            if (!result.empty())
                value = result;
    });
    // Allows the option to stand alone; without this a missing value would be an error.
    entry.option->expected(0, 1);
}

void LongOptions::words(std::function<void(const std::vector<std::string>&)> take)
{
    takeWords = std::move(take);
    // A name without dashes makes this a positional option. A program that never calls words has
    // its loose words refused in parse as unexpected.
    app->add_option("words", wordsGiven);
}

Request LongOptions::parse(const std::vector<std::string>& arguments)
{
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        // ArgumentMismatch is a kind of ParseError, so its handler has to come first.
        app->parse(reversed);
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // "--out: 1 required TEXT missing": the option is named first.
        std::string what = mismatch.what();
        throw UsageError(what.substr(0, what.find(':')) + " needs a value");
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    // Leftovers are checked before help is looked at, so an unknown option is an error even beside
    // --help.
    for (const std::string& extra : app->remaining()) {
        if (extra == "--")
            continue;
        // A lone "-" is a word, not an option, hence the test of the size.
        if (extra.size() > 1 && extra[0] == '-')
            throw UsageError("unknown option " + optionNameOf(extra));
        throw UsageError("unexpected word " + extra);
    }
    // A flag can still be given a value, as in "--version=yes", which is refused here. The help
    // and version flags are among these options too.
    for (const CLI::Option* option : app->get_options())
        if (option->get_expected_max() == 0)
            for (const std::string& result : option->results())
                if (result != FlagGiven)
                    throw UsageError(option->get_name() + " takes no value");
    // Asked before any value is taken, so help is shown even when a number is out of its range.
    // Help wins over version when both are given.
    if (helpOption->count() > 0)
        return Request::Help;
    if (versionOption->count() > 0)
        return Request::Version;
    // Runs in the order of declaration, not that of the command line. A number out of range throws
    // here, when the options declared before it have already set their variables.
    for (const auto& entry : declared)
        if (entry->option->count() > 0)
            entry->take(entry->option->results());
    // Called even when no words were given, so the function itself must decide whether none is too
    // few.
    if (takeWords)
        takeWords(wordsGiven);
    return Request::Run;
}

std::vector<std::string> LongOptions::given() const
{
    // Names come in the order of declaration, each once however often it was given; help and
    // version are not in the table and so not in the list.
    std::vector<std::string> names;
    for (const auto& entry : declared)
        if (entry->option->count() > 0)
            names.push_back(entry->name);
    return names;
}

void PrintHelp(const Program& program)
{
    // fputs adds no line break, so the usage and the description must end with their own.
    std::fputs(program.usage, stdout);
    std::fputs(program.description, stdout);
}

void PrintVersion(const Program& program) { std::printf("%s %s\n", program.name, program.version); }

int ReportUsageError(const Program& program, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program.name, message.c_str());
    std::fputs(program.usage, stderr);
    return UsageExit;
}

// A value is the exit code to leave with, 0 after help or version; no value means that the options
// are set and the program should run. Only a UsageError is caught, so anything else thrown while
// values are taken reaches the caller.
std::optional<int> ReadCommandLine(const Program& program, LongOptions& options,
                                   const std::vector<std::string>& arguments)
{
    try {
        switch (options.parse(arguments)) {
        case Request::Help:
            PrintHelp(program);
            return 0;
        case Request::Version:
            PrintVersion(program);
            return 0;
        case Request::Run:
            return std::nullopt;
        }
    } catch (const UsageError& error) {
        return ReportUsageError(program, error.what());
    }
    return std::nullopt;
}

} // namespace cli
