#include "callers/CallersOptions.h"

#include <charconv>
#include <set>

#include "callers/CallerText.h"
#include "callers/CallersError.h"

namespace callers {

const char* const CallersUsage =
    "Usage: kestriva-callers [--file PATH] COMMAND ...\n"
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
    "--days 7; no collapse, nothing hidden. --help, --version.\n";

namespace {

// Which options each command takes.
const std::set<std::string> AddOptions = {"type",     "name",    "handle", "city",      "speed",
                                          "calls",    "node",    "logon",  "logoff",    "hidden",
                                          "keep",     "collapse", "hide-name", "hide-file"};
const std::set<std::string> EndOptions = {"node", "logoff"};
const std::set<std::string> ListOptions = {"json"};
const std::set<std::string> ImportOptions = {"days", "speed", "keep", "collapse", "hide-name", "hide-file"};
const std::set<std::string> NoOptions = {};
// The web page: drawn by web, redrawn after every change with --web.
const std::set<std::string> WebOptions = {"door"};
const std::set<std::string> RedrawOptions = {"web", "door"};
const std::set<std::string> Flags = {"hidden", "json", "help", "version"};

bool isOption(const std::string& option)
{
    return option == "file" || Flags.count(option) || AddOptions.count(option) || EndOptions.count(option) ||
           ImportOptions.count(option) || RedrawOptions.count(option);
}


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

bool takesWebOption(const std::string& command, const std::string& option)
{
    if (command == "web")
        return WebOptions.count(option) > 0;
    return command != "list" && RedrawOptions.count(option) > 0;
}

std::string folder(const std::string& option, const std::string& value)
{
    if (value.empty())
        UsageError("--" + option + " takes a folder");
    return value;
}

int64_t number(const std::string& option, const std::string& value, int64_t lowest, int64_t highest)
{
    int64_t result = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (error != std::errc() || end != value.data() + value.size() || result < lowest || result > highest)
        UsageError("--" + option + " takes a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest) + ", not \"" + value + "\"");
    return result;
}

std::string timeOfDay(const std::string& option, const std::string& value)
{
    if (MinuteOfDay(value) < 0)
        UsageError("--" + option + " takes a time HH:MM from 00:00 to 23:59, not \"" + value + "\"");
    return value;
}

void take(CallersOptions& o, const std::string& option, const std::string& value)
{
    if (option == "file") o.file = value;
    else if (option == "type") o.type = value;
    else if (option == "name") o.name = value;
    else if (option == "handle") o.handle = value;
    else if (option == "city") o.city = value;
    else if (option == "speed") o.speed = static_cast<uint32_t>(number(option, value, 0, UINT32_MAX));
    else if (option == "calls") o.calls = static_cast<int32_t>(number(option, value, 0, INT32_MAX));
    else if (option == "node") o.node = static_cast<uint8_t>(number(option, value, 0, HighestNode));
    else if (option == "logon") o.logon = timeOfDay(option, value);
    else if (option == "logoff") o.logoff = timeOfDay(option, value);
    else if (option == "hidden") o.hidden = true;
    else if (option == "keep") o.keep = static_cast<int>(number(option, value, 1, 1000000));
    else if (option == "collapse") o.collapseMinutes = static_cast<int>(number(option, value, 0, MostCollapseMinutes));
    else if (option == "hide-name") o.hideNames.push_back(value);
    else if (option == "hide-file") o.hideFile = value;
    else if (option == "json") o.json = true;
    else if (option == "days") o.days = static_cast<int>(number(option, value, 1, 1000));
    else if (option == "web") o.web = folder(option, value);
    else if (option == "door") o.door = folder(option, value);
    else if (option == "help") o.help = true;
    else if (option == "version") o.version = true;
}

struct Given {
    std::string option;
    std::string value;
};

} // namespace

CallersOptions ParseCallersOptions(const std::vector<std::string>& arguments)
{
    CallersOptions o;
    std::vector<Given> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
            if (o.command.empty())
                o.command = argument;
            else
                o.words.push_back(argument);
            continue;
        }
        std::string option = argument.substr(2);
        std::string value;
        std::size_t equals = option.find('=');
        bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = option.substr(equals + 1);
            option.erase(equals);
        }
        if (!isOption(option))
            UsageError("unknown option --" + option);
        if (Flags.count(option)) {
            if (inlineValue)
                UsageError("--" + option + " takes no value");
        } else if (!inlineValue) {
            if (i + 1 >= arguments.size())
                UsageError("--" + option + " wants a value");
            value = arguments[++i];
        }
        given.push_back({option, value});
    }
    for (const Given& g : given)
        if (g.option == "help" || g.option == "version")
            take(o, g.option, g.value);
    if (o.help || o.version)
        return o;
    if (o.command.empty())
        UsageError("no command given");
    const std::set<std::string>& allowed = optionsOf(o.command);
    for (const Given& g : given) {
        if (g.option != "file" && !allowed.count(g.option) && !takesWebOption(o.command, g.option))
            UsageError("--" + g.option + " is not an option of " + o.command);
        take(o, g.option, g.value);
    }
    if (o.door && !o.web && o.command != "web")
        UsageError("--door goes with --web OUT-DIR");
    return o;
}

} // namespace callers
