#include "pc/ServicePoints.h"

#include <poll.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "pc/Clock.h"
#include "pc/PendingSignal.h"

namespace pc {
namespace {

// The registries are never destroyed: devices held in other statics (the
// serial ports) unregister from their destructors at program exit, which may
// come after the end of any static defined here.
// Shared, so that a poll that removes itself while it runs stays alive
// until it returns.
std::map<int, std::shared_ptr<ServicePoll>>& polls()
{
    static auto* registered = new std::map<int, std::shared_ptr<ServicePoll>>;
    return *registered;
}
std::vector<int>& idleDescriptors()
{
    static auto* fds = new std::vector<int>;
    return *fds;
}
std::map<int, ServicePoll>& idlePreparations()
{
    static auto* registered = new std::map<int, ServicePoll>;
    return *registered;
}
std::vector<int>& wokenDescriptors()
{
    static auto* fds = new std::vector<int>;
    return *fds;
}
// Once in the list until taken: a descriptor nobody asks about (a line's
// input, read at every defined point anyway) keeps its one entry.
void noteWoken(int fd)
{
    auto& woken = wokenDescriptors();
    if (std::find(woken.begin(), woken.end(), fd) == woken.end())
        woken.push_back(fd);
}
std::function<void(bool force)>& screenPresenter()
{
    static auto* present = new std::function<void(bool force)>;
    return *present;
}
int nextPollId = 1;
uint64_t idleWaits = 0;
bool runningPolls = false;
uint64_t pollListChanges = 0;

} // namespace

int AddServicePoll(ServicePoll poll)
{
    int id = nextPollId++;
    polls()[id] = std::make_shared<ServicePoll>(std::move(poll));
    ++pollListChanges;
    return id;
}

void RemoveServicePoll(int id)
{
    polls().erase(id);
    ++pollListChanges;
}

void RunServicePoints()
{
    // A poll may touch I/O ports itself (a device raising an interrupt whose
    // handler reads registers); those accesses must not recurse.
    if (runningPolls)
        return;
    {
        runningPolls = true;
        struct Guard {
            ~Guard() { runningPolls = false; }
        } guard;
        // A poll may add or remove polls (a test's scripted caller hanging
        // up): the walk then starts over after the last poll that ran.
        int lastRun = 0;
        for (auto it = polls().begin(); it != polls().end();) {
            uint64_t changesBefore = pollListChanges;
            lastRun = it->first;
            std::shared_ptr<ServicePoll> running = it->second;
            (*running)();
            it = changesBefore == pollListChanges ? std::next(it) : polls().upper_bound(lastRun);
        }
    }
    // Outside the walk: the end of the program that a signal asks for runs
    // the exit handlers, which must still find the devices served.
    CheckPendingSignal();
}

void AddIdleDescriptor(int fd)
{
    auto& fds = idleDescriptors();
    if (std::find(fds.begin(), fds.end(), fd) == fds.end())
        fds.push_back(fd);
}

void RemoveIdleDescriptor(int fd)
{
    auto& fds = idleDescriptors();
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

int AddIdlePreparation(ServicePoll prepare)
{
    int id = nextPollId++;
    idlePreparations()[id] = std::move(prepare);
    return id;
}

void RemoveIdlePreparation(int id) { idlePreparations().erase(id); }

void IdleWait(int maxMs) { IdleWaitMicroseconds(maxMs < 0 ? 0 : maxMs * 1000); }

void IdleWaitMicroseconds(int maxMicroseconds)
{
    ++idleWaits;
    PresentScreen();
    for (auto& [id, prepare] : idlePreparations())
        prepare();
    if (maxMicroseconds < 0)
        maxMicroseconds = 0;
    if (UsingTestClock()) {
        AdvanceClock(static_cast<uint64_t>((maxMicroseconds + 999) / 1000));
    } else {
        std::vector<pollfd> fds;
        for (int fd : idleDescriptors())
            fds.push_back(pollfd{fd, POLLIN, 0});
        timespec timeout{maxMicroseconds / 1000000, (maxMicroseconds % 1000000) * 1000L};
        if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) > 0)
            for (const pollfd& fd : fds)
                if (fd.revents != 0)
                    noteWoken(fd.fd);
    }
    RunServicePoints();
}

void PresentScreen(bool force)
{
    if (screenPresenter())
        screenPresenter()(force);
}

void SetScreenPresenter(std::function<void(bool force)> present) { screenPresenter() = std::move(present); }

uint64_t IdleWaitCount() { return idleWaits; }

bool TakeDescriptorWoke(int fd)
{
    auto& woken = wokenDescriptors();
    auto found = std::find(woken.begin(), woken.end(), fd);
    if (found == woken.end())
        return false;
    woken.erase(found);
    return true;
}

} // namespace pc
