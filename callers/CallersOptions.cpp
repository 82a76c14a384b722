/*
 * Turns the argument list into one CallersOptions value and holds the help text. A single table
 * with the options of all commands is declared first, each entry writing straight into the result,
 * so values are parsed and range-checked before the command is looked at. ParseCallersOptions then
 * finds the command's own set of options and refuses what does not belong to it. Complaints of the
 * table's parser are turned into this program's own usage errors, so that RunCallers has one kind
 * of error to handle.
 */
#include "callers/CallersOptions.h"

#include <set>

#include "callers/CallerText.h"
#include "callers/CallersError.h"
#include "common/SampleInstallation.h"

namespace callers {

// The defaults in this text are typed by hand, while the code takes them from DefaultKeep,
// DefaultSpeed and DefaultDays. A change to one of those constants has to be made here too.
const cli::Program CallersProgram = {
    "kestriva-callers",
    "Usage: kestriva-callers [--file PATH] COMMAND ...\n"
    "       kestriva-callers --help | --version\n",
    "  add [DROP-FILE | DIRECTORY] [--type BBSTYPE] [--name TEXT] [--handle TEXT]\n"
    "      [--city TEXT] [--speed BPS] [--calls N] [--node N] [--logon HH:MM]\n"
    "      [--logoff HH:MM] [--hidden] [--keep N] [--collapse MINUTES]\n"
    "      [--hide-name NAME]... [--hide-file FILE]\n"
    "                      record the current call from the BBS's drop file\n"
    "  end [--node N] [--logoff HH:MM]\n"
    "                      set the logoff time of the node's newest open call\n"
    "  list [--json]       show the list (JSON lines with --json)\n"
    "  hide NAME           mark every call of NAME hidden\n"
    "  unhide NAME         mark every call of NAME ordinary again\n"
    "  remove N            remove record N (as list numbers them)\n"
    "  import synchronet DATA-DIR [--days N] [--speed BPS] [--keep N]\n"
    "      [--collapse MINUTES] [--hide-name NAME]... [--hide-file FILE]\n"
    "                      build the list from Synchronet's logon list\n"
    "  web OUT-DIR [--door DOOR-DIR]\n"
    "                      write the list's web page into OUT-DIR: index.html,\n"
    "                      callers.json, and callers.png with --door\n"
    "  --web OUT-DIR [--door DOOR-DIR] on add, end, hide, unhide, remove, import:\n"
    "                      the web page drawn anew after the change\n"
    "The file is --file PATH, else LASTCALL.BBS in the directory named by RA.\n"
    "Defaults: --keep 16, --speed 38400 (a remote call of unknown speed),\n"
    "--days 7; no collapse, nothing hidden. See kestriva-callers(1).\n",
    kestriva::ProgramVersion,
};

namespace {

// Which options each command takes (--file goes with every one).
const std::set<std::string> AddOptions = {"--type",   "--name",     "--handle",    "--city",     "--speed",
                                          "--calls",  "--node",     "--logon",     "--logoff",   "--hidden",
                                          "--keep",   "--collapse", "--hide-name", "--hide-file"};
const std::set<std::string> EndOptions = {"--node", "--logoff"};
const std::set<std::string> ListOptions = {"--json"};
const std::set<std::string> ImportOptions = {"--days",     "--speed",     "--keep",
                                             "--collapse", "--hide-name", "--hide-file"};
const std::set<std::string> NoOptions = {};
// The web page: drawn by web, redrawn after every change with --web.
const std::set<std::string> WebOptions = {"--door"};
const std::set<std::string> RedrawOptions = {"--web", "--door"};


// The lookup is also the check of the command's name: one that matches nothing ends in UsageError.
// The sets live as long as the program, so the returned reference stays valid.
const std::set<std::string>& optionsOf(const std::string& command)
{
    if (command == "add")
        return AddOptions;
    if (command == "end")
        return EndOptions;
    if (command == "list")
        return ListOptions;
    if (command == "import")
        return ImportOptions;
    if (command == "hide" || command == "unhide" || command == "remove" || command == "web")
        return NoOptions;
    UsageError("unknown command " + command);
}

// The web command gets its folder as a word, so of the two options it takes only --door. The list
// command changes nothing and so has no page to redraw; the other commands take both.
bool takesWebOption(const std::string& command, const std::string& option)
{
    if (command == "web")
        return WebOptions.count(option) > 0;
    return command != "list" && RedrawOptions.count(option) > 0;
}

// An empty value, as "--web=" would give, is refused here. The error is the parser's own kind
// because this runs inside table.parse.
void folder(const std::string& option, const std::string& value, std::optional<std::string>& place)
{
    if (value.empty())
        throw cli::UsageError(option + " takes a folder");
    place = value;
}

// MinuteOfDay gives a negative number for a text that is no time of day. A good value is kept as
// it was typed, not as minutes.
void timeOfDay(const std::string& option, const std::string& value, std::optional<std::string>& time)
{
    if (MinuteOfDay(value) < 0)
        throw cli::UsageError(option + " takes a time HH:MM from 00:00 to 23:59, not \"" + value + "\"");
    time = value;
}

// The table of every command's options; the words are the command and what
// follows it.
void declareOptions(cli::LongOptions& table, CallersOptions& o)
{
    table.text("--file", o.file);
    table.text("--type", o.type);
    table.text("--name", o.name);
    table.text("--handle", o.handle);
    table.text("--city", o.city);
    // Wider than the record's 16 bits on purpose: a speed such as 115200 is accepted here and
    // capped by recordedSpeed when the record is made.
    table.number("--speed", o.speed, 0, UINT32_MAX);
    table.number("--calls", o.calls, 0, INT32_MAX);
    table.number("--node", o.node, 0, 255);
    table.value("--logon", [&o](const std::string& value) { timeOfDay("--logon", value, o.logon); });
    table.value("--logoff", [&o](const std::string& value) { timeOfDay("--logoff", value, o.logoff); });
    table.flag("--hidden", o.hidden);
    table.number("--keep", o.keep, 1, 1000000);
    table.number("--collapse", o.collapseMinutes, 0, MostCollapseMinutes);
    table.texts("--hide-name", o.hideNames);
    table.text("--hide-file", o.hideFile);
    table.flag("--json", o.json);
    table.number("--days", o.days, 1, 1000);
    table.value("--web", [&o](const std::string& value) { folder("--web", value, o.web); });
    table.value("--door", [&o](const std::string& value) { folder("--door", value, o.door); });
    // Without words the command stays empty, which ParseCallersOptions reports only after it has
    // dealt with --help and --version.
    table.words([&o](const std::vector<std::string>& words) {
        if (words.empty())
            return;
        o.command = words.front();
        o.words.assign(words.begin() + 1, words.end());
    });
}

} // namespace

CallersOptions ParseCallersOptions(const std::vector<std::string>& arguments)
{
    CallersOptions o;
    cli::LongOptions table;
    // The table's entries write into o through references, so o has to outlive the parsing.
    declareOptions(table, o);
    cli::Request request = cli::Request::Run;
    try {
        request = table.parse(arguments);
    } catch (const cli::UsageError& error) {
        UsageError(error.what());
    }
    o.help = request == cli::Request::Help;
    o.version = request == cli::Request::Version;
    // Help and version need no command, so they return before the checks below.
    if (o.help || o.version)
        return o;
    if (o.command.empty())
        UsageError("no command given");
    const std::set<std::string>& allowed = optionsOf(o.command);
    // The table accepts the options of all commands; this is where "list --keep 5" is refused. The
    // command's own set is asked first, then the web options.
    for (const std::string& option : table.given())
        if (option != "--file" && !allowed.count(option) && !takesWebOption(o.command, option))
            UsageError(option + " is not an option of " + o.command);
    // "hide NAME --door DIR" passes the check above, since --door belongs to a redraw, but without
    // --web there is no page to draw it for.
    if (o.door && !o.web && o.command != "web")
        UsageError("--door goes with --web OUT-DIR");
    return o;
}

} // namespace callers
