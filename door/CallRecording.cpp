/*
 * Turns the RECORDCALL options held in DoorSession into one run of a separate recorder program,
 * and turns the outcome into exit reports. It depends on the session's drop file and options being
 * known, so DoorMain calls it after DoorStart and before it opens the list file. No result goes
 * back to the caller: a failed run becomes a report line and the listing goes on.
 */
#include "door/CallRecording.h"

#include <vector>

#include "dos/DosExec.h"
#include "dos/DosPath.h"
#include "machine/ExitReports.h"
#include "runtime/ControlFile.h"
#include "runtime/DoorSession.h"

namespace {

constexpr const char* CallRecorderProgram = "kestriva-callers";

// Splits at blanks only, and a run of them yields no empty word: "--keep  16" gives --keep and 16.
// Quotes and tabs stay ordinary characters of a word.
std::vector<std::string> spaceSeparatedWords(const std::string& text)
{
    std::vector<std::string> found;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            found.push_back(text.substr(start, i - start));
    }
    return found;
}

void reportNotRecorded(const std::string& why)
{
    pc::AddExitReport(std::string("RECORDCALL: the call was not recorded: ") + why);
}

// The words add is given: the file, the drop file the door read with its
// BBSTYPE, the node when /N named it, then the keyword's own words. Empty
// when nothing is to be recorded.
std::vector<std::string> callRecorderArguments(const std::string& callersFile)
{
    // Options that are present but empty still record the call, with no extra words.
    if (!DoorSession.RecordCallOptions || DoorSession.DropFileRead.empty())
        return {};
    std::vector<std::string> arguments = {"--file", dos::HostPath(callersFile), "add",
                                          dos::HostPath(DoorSession.DropFileRead), "--type",
                                          BbsTypeWord(DoorSession.BbsType)};
    if (DoorSession.NodeFromCommandLine) {
        arguments.push_back("--node");
        arguments.push_back(std::to_string(DoorSession.NodeNumber));
    }
    for (std::string& word : spaceSeparatedWords(*DoorSession.RecordCallOptions))
        arguments.push_back(std::move(word));
    return arguments;
}

} // namespace

void RecordCallIfAsked(const std::string& callersFile)
{
    std::vector<std::string> arguments = callRecorderArguments(callersFile);
    if (arguments.empty())
        return;
    dos::ExecResult result = dos::Exec(CallRecorderProgram, arguments);
    if (!result.ran) {
        reportNotRecorded(result.problem);
        return;
    }
    if (result.returnCode != 0) {
        // Only the first line of the recorder's output goes into the failure report.
        std::string said = result.output.empty() ? std::string("no message") : result.output.front();
        reportNotRecorded(std::string(CallRecorderProgram) + " ended with exit code " +
                          std::to_string(result.returnCode) + ": " + said);
        return;
    }
    for (const std::string& line : result.output)
        pc::AddExitReport(line);
}
