// kestriva-callers on large lists: each command that changes the list, on a
// list of 10,000 records and on one ten times as long, and the import of a
// logon list as long, with and without --collapse. Every command reads and
// writes the whole list, so its time should grow with the list and no
// faster: the last rows divide the long list's time by the short one's.
//
//   CallersListBench [--program PATH] [--sizes N,M,...] [--runs R] [--old-reader]
//
// --program measures another build of the program on the same files;
// --old-reader writes the logons so that a build whose reader took only
// UTF-8 and looked for the count in user.logons imports them too: the
// count there as well as in user.stats.total_logons, and the city in ASCII.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "bbsfiles/LastCallRecord.h"
#include "tests/support/ScratchDirectory.h"

namespace {

struct Settings {
    std::string program = std::string(KESTRIVA_BUILD_DIR) + "/kestriva-callers";
    std::vector<std::size_t> sizes = {10000, 100000};
    int runs = 3;
    bool oldReader = false;
};

// Every other record is one regular caller, so that hide changes half the list.
std::string listBytes(std::size_t records)
{
    std::string bytes;
    bytes.reserve(records * LastCallRecordSize);
    for (std::size_t i = 0; i < records; ++i) {
        LastCallRecord r;
        r.LineNumber = static_cast<uint8_t>(1 + i % 8);
        r.UserName = i % 2 ? "Regular Caller" : "Caller " + std::to_string(i);
        r.Handle = r.UserName;
        r.City = "Some Town";
        r.ConnectSpeed = 38400;
        r.TimesCalled = static_cast<int32_t>(i + 1);
        r.LogonTime = "10:00";
        r.LogoffTime = i + 1 == records ? "" : "10:05";
        auto encoded = EncodeLastCallRecord(r);
        bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    }
    return bytes;
}

// A logon list of that many lines as Synchronet writes them (fields in its
// order, one call each two seconds up to now), every caller a new one.
std::string logonList(std::size_t lines, bool oldReader)
{
    std::time_t now = std::time(nullptr);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string name = "Caller " + std::to_string(i);
        std::string count = std::to_string(i % 500 + 1);
        text += "{\"time\":" + std::to_string(now - static_cast<std::time_t>(2 * (lines - i))) +
                ",\"protocol\":\"Telnet\",\"user\":{\"stats\":{\"laston_date\":1798930870,\"firston_date\":1577836800,"
                "\"total_logons\":" + count + ",\"logons_today\":1,\"total_timeon\":4321},\"number\":" +
                std::to_string(i + 1) + ",\"alias\":\"" + name + "\",\"name\":\"" + name +
                "\",\"handle\":\"" + name + "\",\"lang\":\"\",\"note\":\"\",\"location\":\"" + (oldReader ? "Malmo" : "Malm\x94") +
                ", Sverige\"," +
                (oldReader ? "\"logons\":" + count + "," : std::string()) +
                "\"connection\":\"Telnet\",\"logontime\":" + std::to_string(now) +
                ",\"cached\":false},\"node\":" + std::to_string(1 + i % 8) +
                ",\"total\":1006,\"terminal\":{\"desc\":\"ANSI\",\"type\":\"ANSI\",\"charset\":\"CP437\","
                "\"support\":1285,\"columns\":80,\"rows\":24}}\n";
    }
    return text;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

struct Took {
    double seconds = 0;      // from start to end
    double cpuSeconds = 0;   // user and system: less subject to the machine's load
};

// What the program takes for one command line; its output goes nowhere.
Took timeOf(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), pointers.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " " + arguments[2] + " failed");
    auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime)};
}

struct Command {
    const char* what;
    std::vector<std::string> arguments;   // after --file LIST
};

std::vector<Command> commands(const std::string& data, std::size_t records)
{
    std::string keep = std::to_string(records + 1);
    return {
        {"add", {"add", "--name", "New Caller", "--logon", "10:10", "--keep", keep}},
        {"add --collapse", {"add", "--name", "Caller 2", "--logon", "10:10", "--keep", keep, "--collapse", "30"}},
        {"hide", {"hide", "Regular Caller"}},
        {"unhide", {"unhide", "Regular Caller"}},
        {"remove", {"remove", "1"}},
        {"end", {"end", "--logoff", "10:20"}},
        {"import", {"import", "synchronet", data, "--keep", keep}},
        {"import --collapse", {"import", "synchronet", data, "--keep", keep, "--collapse", "30"}},
    };
}

// Median seconds of each command on a list of that many records.
std::map<std::string, double> measure(const Settings& settings, std::size_t records)
{
    testing_support::ScratchDirectory scratch("callers-bench");
    std::string list = scratch.file("LASTCALL.BBS");
    std::string original = listBytes(records);
    scratch.makeDirectory("data");
    writeFile(scratch.file("data/logon.jsonl"), logonList(records, settings.oldReader));
    std::map<std::string, double> medians;
    for (const Command& command : commands(scratch.file("data"), records)) {
        std::vector<double> runs, cpu;
        for (int run = 0; run < settings.runs; ++run) {
            writeFile(list, original);
            std::vector<std::string> arguments = {"--file", list};
            arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
            Took took = timeOf(settings.program, arguments);
            runs.push_back(took.seconds);
            cpu.push_back(took.cpuSeconds);
        }
        std::string what = std::string(command.what) + ", list of " + std::to_string(records) + " records";
        ReportBenchMedian(what, runs, "s");
        ReportBenchMedian(what + ", CPU", cpu, "CPU-s");
        medians[command.what] = Median(runs);
        medians[std::string(command.what) + ", CPU"] = Median(cpu);
    }
    return medians;
}

Settings settingsOf(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--program" && i + 1 < argc) {
            settings.program = argv[++i];
        } else if (argument == "--sizes" && i + 1 < argc) {
            settings.sizes.clear();
            for (std::string rest = argv[++i]; !rest.empty();) {
                std::size_t comma = rest.find(',');
                settings.sizes.push_back(std::stoul(rest.substr(0, comma)));
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
        } else if (argument == "--runs" && i + 1 < argc) {
            settings.runs = std::stoi(argv[++i]);
        } else if (argument == "--old-reader") {
            settings.oldReader = true;
        } else {
            throw std::runtime_error("usage: CallersListBench [--program PATH] [--sizes N,M] [--runs R] [--old-reader]");
        }
    }
    return settings;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings = settingsOf(argc, argv);
    std::vector<std::map<std::string, double>> results;
    for (std::size_t records : settings.sizes)
        results.push_back(measure(settings, records));
    for (std::size_t i = 1; i < results.size(); ++i)
        for (const auto& [what, seconds] : results[i])
            ReportBenchResult(what + ", " + std::to_string(settings.sizes[i]) + " records / " +
                                  std::to_string(settings.sizes[i - 1]),
                              seconds / results[i - 1].at(what), "ratio of times");
}
