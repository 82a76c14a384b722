#include "pc/ServicePoints.h"

#include <poll.h>

#include <algorithm>
#include <map>
#include <vector>

#include "pc/Clock.h"
#include "pc/Machine.h"

namespace pc {
namespace {

std::map<int, ServicePoll>& polls()
{
    static std::map<int, ServicePoll> registered;
    return registered;
}
std::vector<int>& idleDescriptors()
{
    static std::vector<int> fds;
    return fds;
}
std::map<int, ServicePoll>& idlePreparations()
{
    static std::map<int, ServicePoll> registered;
    return registered;
}
int nextPollId = 1;
bool runningPolls = false;

} // namespace

int AddServicePoll(ServicePoll poll)
{
    int id = nextPollId++;
    polls()[id] = std::move(poll);
    return id;
}

void RemoveServicePoll(int id) { polls().erase(id); }

void RunServicePoints()
{
    // A poll may touch I/O ports itself (a device raising an interrupt whose
    // handler reads registers); those accesses must not recurse.
    if (runningPolls)
        return;
    runningPolls = true;
    struct Guard {
        ~Guard() { runningPolls = false; }
    } guard;
    if (polls().empty()) {
        CheckPendingSignal();
        return;
    }
    std::vector<ServicePoll> snapshot;
    snapshot.reserve(polls().size());
    for (auto& [id, poll] : polls())
        snapshot.push_back(poll);
    for (auto& poll : snapshot)
        poll();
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

void IdleWait(int maxMs)
{
    PresentScreen();
    for (auto& [id, prepare] : idlePreparations())
        prepare();
    if (maxMs < 0)
        maxMs = 0;
    if (UsingTestClock()) {
        AdvanceClock(static_cast<uint64_t>(maxMs));
    } else {
        std::vector<pollfd> fds;
        for (int fd : idleDescriptors())
            fds.push_back(pollfd{fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), maxMs);
    }
    RunServicePoints();
}

} // namespace pc
