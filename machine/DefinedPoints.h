#pragma once
// The defined points at which the virtual PC looks at the outside world.
//
// There is one thread. Host lines, the keyboard and the screen are served
// only when foreground code touches an I/O port, enables interrupts, tests
// the keyboard or idles. Devices register here; idle waits block on the
// host descriptors the devices name, for a bounded time.
//
// A point costs only what changed. At a port access, at enabling interrupts
// and at a keyboard test (an access point) a device does only what its news
// asks for (a byte arrived, room on the line, a batch due); every so many
// access points, and at every wait and idle call (a full point), every
// device looks at the host as well.
#include <cstdint>
#include <functional>

#include "machine/CpuFlag.h"
#include "machine/PendingSignal.h"

namespace pc {

// The devices are served at these; at an access point without news only a
// raised interrupt line may be due, and it is delivered with no walk.
enum class PointKind {
    Access,      // an access point after a device marked news
    Full,        // a wait, an idle call, or the periodic look at the host
};

// A device served at every defined point by a plain function, told the
// kind of point; in the order devices were added. Returns an id.
using ServeFunction = void (*)(PointKind kind);
int AddServicedDevice(ServeFunction serve);

// A poll runs at every defined point, whatever its kind (tests' scripted
// callers use these); returns an id for removal.
using ServicePoll = std::function<void()>;
int AddServicePoll(ServicePoll poll);
void RemoveServicePoll(int id);   // either kind of id

// A full point: every device looks at the host, then the hardware
// interrupts they raised are delivered.
void RunServicePoints();

// Interrupt delivery, which the interrupt controllers register: at every
// point, after the devices have been served (and before the polls run),
// deliver hands the CPU what may be delivered now and says whether a line
// is still raised or a source must be asked (the next point must look
// again).
struct InterruptDelivery {
    bool (*deliver)() = nullptr;
};
void SetInterruptDelivery(InterruptDelivery delivery);

constexpr unsigned AccessPointsPerFullPoint = 256;

// What an access point asks before it does anything: kept here so that the
// question costs no call.
struct AccessPointState {
    bool walking = false;   // the devices are being served (nested accesses do nothing)
    bool news = false;      // a device has marked news since the last walk, or polls are registered
    bool interruptRaised = false;   // a line may be delivered once interrupts are enabled
    int polls = 0;          // polls registered (they run at every point)
    unsigned toFullPoint = AccessPointsPerFullPoint;
};
inline AccessPointState accessPoints;

// The access point when it has something to do.
void ServeBusyAccessPoint();

// An access point; every AccessPointsPerFullPoint-th one is a full point.
// Devices are walked there only when one has marked news since the last
// walk, or while polls are registered; otherwise only a pending signal is
// looked at.
[[gnu::always_inline]] inline void ServeAccessPoint()
{
    if (accessPoints.walking)
        return;
    if (--accessPoints.toFullPoint == 0 || accessPoints.news || (accessPoints.interruptRaised && InterruptsEnabled()))
        ServeBusyAccessPoint();
    else
        CheckPendingSignal();
}

// A device has news (its state changed in a way that an access point must
// look at: an interrupt raised, a byte held for want of room, a line's
// news, a controller's mask or end of interrupt): the next access point
// walks the devices. Devices mark again while the news lasts.
inline void MarkNews() { accessPoints.news = true; }
// An interrupt line is raised (or may be: a source that is asked): the
// first access point with interrupts enabled walks the devices.
inline void MarkInterruptRaised() { accessPoints.interruptRaised = true; }
// After a delivery that left no line raised (and no source to ask): a line
// raised and lowered again on the way (by the handler's own accesses) leaves
// nothing for the next access point.
inline void ForgetLoweredInterrupts() { accessPoints.interruptRaised = false; }

// Host descriptors an idle wait also wakes on (readable).
void AddIdleDescriptor(int fd);
void RemoveIdleDescriptor(int fd);

// Runs just before an idle wait blocks: devices hand the host what they
// hold back (output batches), so that nothing waits out the idle time.
int AddIdlePreparation(ServicePoll prepare);
void RemoveIdlePreparation(int id);

// Gives the CPU back to Linux for at most maxMs milliseconds, or until a
// watched descriptor or the keyboard has input; then runs a full point.
// With the test clock, the wait advances the clock instead.
void IdleWait(int maxMs);
void IdleWaitMicroseconds(int maxMicroseconds);

// An idle call of the program (the DOS idle interrupt, a multitasker's
// release): gives back idleMs, less what the program has slept in its own
// waits since its last idle call, so that a loop which waits on its own
// and also idles is not slowed down by the idle calls. With the test clock
// it is an IdleWait of idleMs.
void IdleCall(int idleMs);

// How many idle waits and idle calls the machine has made so far; the
// keyboard test uses it to see whether the program gives time back on its own.
uint64_t IdleWaitCount();

// True once after an idle wait found the descriptor readable (it stays
// marked until taken, however many waits see it).
bool TakeDescriptorWoke(int fd);
// True once after the last idle wait watched the descriptor and found it
// with nothing to read: whoever reads it need not ask it now.
bool TakeDescriptorQuiet(int fd);

// Draws what changed on the sysop's terminal (no-op without one). Called at
// the defined points; force draws even between the usual intervals.
void PresentScreen(bool force = false);
// What PresentScreen runs: set by the presenter (machine/Presenter) while it
// draws on a terminal, null otherwise.
void SetScreenPresenter(void (*present)(bool force));

} // namespace pc
