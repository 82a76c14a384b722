#pragma once
// The long options of the Linux programs, read one way: "--name VALUE" or
// "--name=VALUE", in any order, among the program's words. Each program
// declares its own table of options; this module reads the arguments into
// it and ends a command line it cannot read in one style: the program's
// name and what is wrong, then its usage lines, on standard error, and
// exit code 2.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}

namespace cli {

constexpr int UsageExit = 2;

// A command line that is not understood; the message names what is wrong.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a program says of itself on its command line.
struct Program {
    const char* name;         // "kestriva-preview"
    const char* usage;        // its "Usage: ..." lines, as its manual page's synopsis
    const char* description;  // what --help prints after the usage lines
    const char* version;
};

enum class Request { Run, Help, Version };

class LongOptions {
public:
    // helpNames: the names of the help request ("--help", or "--help,-h").
    explicit LongOptions(const std::string& helpNames = "--help");
    ~LongOptions();
    LongOptions(const LongOptions&) = delete;
    LongOptions& operator=(const LongOptions&) = delete;

    // An option without a value: set when given.
    void flag(const std::string& name, bool& given);
    // An option with a text; the last one given counts.
    void text(const std::string& name, std::string& value);
    void text(const std::string& name, std::optional<std::string>& value);
    // An option that may be given again and again; every value counts.
    void texts(const std::string& name, std::vector<std::string>& values);
    // A whole number from lowest to highest; the last one given counts.
    void number(const std::string& name, int64_t lowest, int64_t highest, std::function<void(int64_t)> take);
    template <typename Number>
    void number(const std::string& name, Number& value, int64_t lowest, int64_t highest)
    {
        number(name, lowest, highest, [&value](int64_t n) { value = static_cast<Number>(n); });
    }
    template <typename Number>
    void number(const std::string& name, std::optional<Number>& value, int64_t lowest, int64_t highest)
    {
        number(name, lowest, highest, [&value](int64_t n) { value = static_cast<Number>(n); });
    }
    // A value the program reads itself; take throws UsageError for one it
    // cannot use. The last one given counts.
    void value(const std::string& name, std::function<void(const std::string&)> take);
    // An option whose value may be left out ("--init" or "--init DIR"):
    // given is set, value holds the value or stays as it is.
    void optionalValue(const std::string& name, bool& given, std::string& value);
    // The arguments that are no option, in their order, handed to take
    // once the options are read (also when there are none); take throws
    // UsageError for words the program does not take.
    void words(std::function<void(const std::vector<std::string>&)> take);

    // Reads the arguments (without the program's name) into the table;
    // throws UsageError for an unknown option, a value missing or a value
    // that is not one. A help or version request wins over the values.
    Request parse(const std::vector<std::string>& arguments);
    // The names of the options given ("--keep"), in the table's order.
    std::vector<std::string> given() const;

private:
    struct Declared;
    Declared& declare(const std::string& name, bool isFlag, std::function<void(const std::vector<std::string>&)> take);
    std::unique_ptr<CLI::App> app;
    std::vector<std::unique_ptr<Declared>> declared;
    std::vector<std::string> wordsGiven;
    std::function<void(const std::vector<std::string>&)> takeWords;
    CLI::Option* helpOption = nullptr;
    CLI::Option* versionOption = nullptr;
};

// --help: the usage lines and the description, on standard output.
void PrintHelp(const Program& program);
// --version: "NAME VERSION".
void PrintVersion(const Program& program);
// A usage error: "NAME: MESSAGE" and the usage lines on standard error;
// returns the exit code, 2.
int ReportUsageError(const Program& program, const std::string& message);

// Reads the arguments into the options: the exit code when the command line
// is answered here (help, version, a usage error), nullopt when the program
// is to run.
std::optional<int> ReadCommandLine(const Program& program, LongOptions& options,
                                   const std::vector<std::string>& arguments);

} // namespace cli
