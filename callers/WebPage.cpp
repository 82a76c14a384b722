#include "callers/WebPage.h"

#include <sys/stat.h>

#include <ctime>
#include <iostream>

#include <nlohmann/json.hpp>

#include "callers/CallerText.h"
#include "callers/CallersError.h"
#include "callers/CallersFile.h"
#include "callers/CallersListing.h"
#include "callers/DoorListSettings.h"
#include "callers/WebFolder.h"
#include "callers/WebPageHtml.h"
#include "callers/WebPicture.h"

namespace callers {
namespace {

constexpr const char* ProgramName = "kestriva-callers";
// Longer than the picture may take (its program is stopped after 60 s).
constexpr int PageLockWaitSeconds = 120;

// Which file the list is: every change renames a new file over it.
struct ListVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const ListVersion&) const = default;
};

ListVersion listVersion(const std::string& listPath)
{
    struct stat info{};
    if (::stat(listPath.c_str(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, info.st_size, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

// A call of the list with its number there (as list numbers it).
struct ShownCall {
    std::size_t number = 0;
    const LastCallRecord* call = nullptr;
};

std::vector<ShownCall> shownCalls(const std::vector<LastCallRecord>& records, const DoorListSettings& settings)
{
    std::vector<ShownCall> shown;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (ShownOnWeb(records[i], settings))
            shown.push_back({i + 1, &records[i]});
    return shown;
}

// The records the door may draw in the picture: the list as read, bytes
// unchanged, without its hidden callers (which the door lists where its
// HiDDEN FLAG says so).
std::string pictureList(const CallerList& list)
{
    std::string bytes;
    for (std::size_t i = 0; i < list.records.size(); ++i)
        if (list.records[i].Attribute == 0)
            bytes.append(reinterpret_cast<const char*>(list.recordBytes(i)), LastCallRecordSize);
    return bytes;
}

std::string webText(const std::string& text) { return Cp437ToUtf8(HarmlessCallerText(text)); }

WebRow rowOf(const LastCallRecord& call, const DoorListSettings& settings)
{
    return {webText(NameText(call, settings)), webText(call.City),
            webText(SpeedText(call, settings)), webText(call.LogonTime),
            webText(call.LogoffTime),          webText(CallsText(call, settings))};
}

// list --json's line of each call shown, with its number in the list; the
// name the door does not show stays out (a board that shows handles keeps
// its callers' real names off the web).
std::string jsonLines(const std::vector<ShownCall>& shown, const DoorListSettings& settings)
{
    std::string lines;
    for (const ShownCall& s : shown) {
        nlohmann::ordered_json object = nlohmann::ordered_json::parse(CallerJsonLine(s.number, *s.call));
        object["record"] = s.number;
        if (settings.name != NameShown::UserName)
            object.erase("name");
        if (settings.name != NameShown::Handle)
            object.erase("handle");
        lines += object.dump() + "\n";
    }
    return lines;
}

std::string nameHeading(const DoorListSettings& settings)
{
    return settings.name == NameShown::Handle ? "Handle" : "Name";
}

// The page's files from the list as it now is.
void drawFromList(const WebFolder& folder, const WebPageRequest& request, const DoorListSettings& settings,
                  const std::string& listPath)
{
    CallerList list = ReadCallerList(listPath);
    WebPageContent content;
    std::string pictureProblem;
    if (request.door) {
        try {
            content.picture = DrawCallersPicture(folder, *request.door, pictureList(list));
        } catch (const CallersError& error) {
            pictureProblem = error.what();
        }
    }
    std::vector<ShownCall> shown = shownCalls(list.records, settings);
    content.nameHeading = nameHeading(settings);
    for (const ShownCall& s : shown)
        content.rows.push_back(rowOf(*s.call, settings));
    content.made = std::time(nullptr);
    folder.writeFile(JsonFileName, jsonLines(shown, settings));
    folder.writeFile(PageFileName, WebPageHtml(content));
    if (!pictureProblem.empty())
        BadInput("the page is written without its picture (" + pictureProblem + ")");
}

// With the folder's lock taken: draws, and draws again while the list was
// changed meanwhile. A change whose own drawing found the lock taken leaves
// its page to the holder, so no change waits for another's page, and the
// last page drawn is of the newest list.
void drawUntilCurrent(const WebFolder& folder, const WebPageRequest& request, const DoorListSettings& settings,
                      const std::string& listPath)
{
    for (;;) {
        ListVersion drawn = listVersion(listPath);
        try {
            drawFromList(folder, request, settings, listPath);
        } catch (...) {
            folder.unlock();
            throw;
        }
        folder.unlock();
        if (listVersion(listPath) == drawn || !folder.tryLock())
            return;
    }
}

} // namespace

void DrawWebPage(const WebPageRequest& request, const std::string& listPath)
{
    WebFolder folder(request.folder);
    DoorListSettings settings = request.door ? ReadDoorListSettings(*request.door) : DoorListSettings{};
    folder.waitForLock(PageLockWaitSeconds);
    drawUntilCurrent(folder, request, settings, listPath);
}

void RedrawWebPageAfterChange(const WebPageRequest& request, const std::string& listPath)
{
    try {
        WebFolder folder(request.folder);
        DoorListSettings settings = request.door ? ReadDoorListSettings(*request.door) : DoorListSettings{};
        if (folder.tryLock())
            drawUntilCurrent(folder, request, settings, listPath);
    } catch (const std::exception& error) {
        std::cerr << ProgramName << ": the list is changed; the web page in " << request.folder << ": "
                  << error.what() << "\n";
    }
}

} // namespace callers
