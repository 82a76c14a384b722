#include "machine/DefinedPoints.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "machine/Clock.h"
#include "machine/PendingSignal.h"

namespace pc {
namespace {

// A registered device or poll. Polls are shared, so that one that removes
// itself while it runs stays alive until it returns.
struct Entry {
    int id = 0;
    ServeFunction serve = nullptr;
    std::shared_ptr<ServicePoll> poll;
};

struct IdleDescriptor {
    int fd = -1;
    bool woke = false;   // an idle wait found it readable; not taken yet
    bool quiet = false;  // the last idle wait found nothing to read; not taken yet
};

// The registries are never destroyed: devices held in other statics (the
// serial ports) unregister from their destructors at program exit, which may
// come after the end of any static defined here.
// Asked at every defined point: made once, at the first registration.
std::vector<Entry>* registeredEntries = nullptr;
std::vector<Entry>& entries()
{
    if (!registeredEntries)
        registeredEntries = new std::vector<Entry>;
    return *registeredEntries;
}
std::vector<IdleDescriptor>& idleDescriptors()
{
    static auto* fds = new std::vector<IdleDescriptor>;
    return *fds;
}
std::vector<Entry>& idlePreparations()
{
    static auto* registered = new std::vector<Entry>;
    return *registered;
}
void (*screenPresenter)(bool force) = nullptr;
int nextId = 1;
uint64_t idleWaits = 0;
uint64_t listChanges = 0;
int64_t sleptSinceIdleCallUs = 0;
InterruptDelivery interruptDelivery;

// What was raised on the way is delivered; a line still raised (or a
// source to ask) leaves the next access point something to look at.
void deliverInterrupts()
{
    if (interruptDelivery.deliver && interruptDelivery.deliver())
        MarkInterruptRaised();
    else
        ForgetLoweredInterrupts();
}

std::size_t firstAfter(int id)
{
    auto& list = entries();
    return static_cast<std::size_t>(
        std::upper_bound(list.begin(), list.end(), id, [](int value, const Entry& e) { return value < e.id; }) -
        list.begin());
}

void walk(PointKind kind)
{
    // A device may touch I/O ports itself (a device raising an interrupt
    // whose handler reads registers); those accesses must not recurse.
    if (accessPoints.walking || !registeredEntries)
        return;
    accessPoints.walking = true;
    struct Guard {
        ~Guard() { accessPoints.walking = false; }
    } guard;
    // A poll may add or remove entries (a test's scripted caller hanging
    // up): the walk then goes on after the last entry that ran. What the
    // devices raised is delivered before the next poll runs, and at the end.
    auto& list = entries();
    bool toDeliver = false;
    for (std::size_t i = 0; i < list.size();) {
        uint64_t changesBefore = listChanges;
        int lastRun = list[i].id;
        if (list[i].serve) {
            list[i].serve(kind);
            toDeliver = true;
        } else {
            if (toDeliver)
                deliverInterrupts();
            toDeliver = false;
            std::shared_ptr<ServicePoll> running = list[i].poll;
            (*running)();
        }
        i = changesBefore == listChanges ? i + 1 : firstAfter(lastRun);
    }
    if (toDeliver)
        deliverInterrupts();
}

// An access point with no news: a raised line goes straight to its
// handler, with no walk of the devices. The handler's own accesses are no
// points, as in a walk.
void deliverRaised()
{
    if (accessPoints.walking)
        return;
    accessPoints.walking = true;
    struct Guard {
        ~Guard() { accessPoints.walking = false; }
    } guard;
    deliverInterrupts();
}

void servePoint(PointKind kind)
{
    walk(kind);
    // Outside the walk: the end of the program that a signal asks for runs
    // the exit handlers, which must still find the devices served.
    CheckPendingSignal();
}

IdleDescriptor* findIdleDescriptor(int fd)
{
    for (IdleDescriptor& entry : idleDescriptors())
        if (entry.fd == fd)
            return &entry;
    return nullptr;
}

int64_t steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Blocks in ppoll on the idle descriptors; marks those found readable.
void blockOnHost(int maxMicroseconds)
{
    static std::vector<pollfd> fds;
    fds.clear();
    for (const IdleDescriptor& entry : idleDescriptors())
        fds.push_back(pollfd{entry.fd, POLLIN, 0});
    timespec timeout{maxMicroseconds / 1000000, (maxMicroseconds % 1000000) * 1000L};
    int64_t before = steadyMicroseconds();
    int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    sleptSinceIdleCallUs += steadyMicroseconds() - before;
    // Interrupted by a signal, the wait has not looked at the descriptors.
    if (ready < 0)
        return;
    for (const pollfd& fd : fds) {
        if (IdleDescriptor* entry = findIdleDescriptor(fd.fd)) {
            entry->quiet = fd.revents == 0;
            entry->woke = entry->woke || fd.revents != 0;
        }
    }
}

} // namespace

int AddServicedDevice(ServeFunction serve)
{
    int id = nextId++;
    entries().push_back(Entry{id, serve, nullptr});
    ++listChanges;
    return id;
}

int AddServicePoll(ServicePoll poll)
{
    int id = nextId++;
    entries().push_back(Entry{id, nullptr, std::make_shared<ServicePoll>(std::move(poll))});
    ++accessPoints.polls;
    accessPoints.news = true;
    ++listChanges;
    return id;
}

void RemoveServicePoll(int id)
{
    auto& list = entries();
    auto found = std::find_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
    if (found == list.end())
        return;
    if (found->poll)
        --accessPoints.polls;
    list.erase(found);
    ++listChanges;
}

void RunServicePoints()
{
    if (!accessPoints.walking) {
        accessPoints.toFullPoint = AccessPointsPerFullPoint;
        accessPoints.news = accessPoints.polls != 0;
        accessPoints.interruptRaised = false;
    }
    servePoint(PointKind::Full);
}

void ServeBusyAccessPoint()
{
    if (accessPoints.toFullPoint == 0) {
        RunServicePoints();
        return;
    }
    bool news = accessPoints.news;
    accessPoints.news = accessPoints.polls != 0;
    accessPoints.interruptRaised = false;
    if (news) {
        servePoint(PointKind::Access);
        return;
    }
    deliverRaised();
    CheckPendingSignal();
}

void SetInterruptDelivery(InterruptDelivery delivery) { interruptDelivery = delivery; }

void AddIdleDescriptor(int fd)
{
    if (!findIdleDescriptor(fd))
        idleDescriptors().push_back(IdleDescriptor{fd, false});
}

void RemoveIdleDescriptor(int fd)
{
    auto& fds = idleDescriptors();
    fds.erase(std::remove_if(fds.begin(), fds.end(), [fd](const IdleDescriptor& e) { return e.fd == fd; }),
              fds.end());
}

int AddIdlePreparation(ServicePoll prepare)
{
    int id = nextId++;
    idlePreparations().push_back(Entry{id, nullptr, std::make_shared<ServicePoll>(std::move(prepare))});
    return id;
}

void RemoveIdlePreparation(int id)
{
    auto& list = idlePreparations();
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }), list.end());
}

void IdleWait(int maxMs) { IdleWaitMicroseconds(maxMs < 0 ? 0 : maxMs * 1000); }

void IdleWaitMicroseconds(int maxMicroseconds)
{
    ++idleWaits;
    PresentScreen();
    for (const Entry& prepare : idlePreparations())
        (*prepare.poll)();
    if (maxMicroseconds < 0)
        maxMicroseconds = 0;
    if (UsingTestClock())
        AdvanceClock(static_cast<uint64_t>((maxMicroseconds + 999) / 1000));
    else
        blockOnHost(maxMicroseconds);
    RunServicePoints();
}

void IdleCall(int idleMs)
{
    if (UsingTestClock()) {
        IdleWait(idleMs);
        return;
    }
    int64_t owed = static_cast<int64_t>(idleMs) * 1000 - sleptSinceIdleCallUs;
    if (owed > 0) {
        IdleWaitMicroseconds(static_cast<int>(owed));
    } else {
        ++idleWaits;
        RunServicePoints();
    }
    // What was slept up to here, this call's own wait too, is paid for.
    sleptSinceIdleCallUs = 0;
}

uint64_t IdleWaitCount() { return idleWaits; }

bool TakeDescriptorWoke(int fd)
{
    IdleDescriptor* entry = findIdleDescriptor(fd);
    if (!entry || !entry->woke)
        return false;
    entry->woke = false;
    return true;
}

bool TakeDescriptorQuiet(int fd)
{
    IdleDescriptor* entry = findIdleDescriptor(fd);
    if (!entry || !entry->quiet)
        return false;
    entry->quiet = false;
    return true;
}

void PresentScreen(bool force)
{
    if (screenPresenter)
        screenPresenter(force);
}

void SetScreenPresenter(void (*present)(bool force)) { screenPresenter = present; }

} // namespace pc
