#pragma once
// The defined points at which the virtual PC looks at the outside world.
//
// There is one thread. Host lines, the keyboard and the screen are served
// only when foreground code touches an I/O port, enables interrupts, tests
// the keyboard or idles. Devices register a poll function here; idle waits
// block on the host descriptors the devices name, for a bounded time.
#include <cstdint>
#include <functional>

namespace pc {

using ServicePoll = std::function<void()>;

// A poll runs at every defined point; returns an id for removal.
int AddServicePoll(ServicePoll poll);
void RemoveServicePoll(int id);

// Runs every registered poll (delivering hardware interrupts as they come).
void RunServicePoints();

// Host descriptors an idle wait also wakes on (readable).
void AddIdleDescriptor(int fd);
void RemoveIdleDescriptor(int fd);

// Runs just before an idle wait blocks: devices hand the host what they
// hold back (output batches), so that nothing waits out the idle time.
int AddIdlePreparation(ServicePoll prepare);
void RemoveIdlePreparation(int id);

// Gives the CPU back to Linux for at most maxMs milliseconds, or until a
// watched descriptor or the keyboard has input; then runs the service
// points. With the test clock, the wait advances the clock instead.
void IdleWait(int maxMs);
void IdleWaitMicroseconds(int maxMicroseconds);

// How many idle waits the machine has made so far; the keyboard test uses
// it to see whether the program gives time back on its own.
uint64_t IdleWaitCount();

// True once after an idle wait found the descriptor readable.
bool TakeDescriptorWoke(int fd);

// Draws what changed on the sysop's terminal (no-op without one). Called at
// the defined points; force draws even between the usual intervals.
void PresentScreen(bool force = false);
// What PresentScreen runs: set by the presenter (pc/Presenter) while it
// draws on a terminal, empty otherwise.
void SetScreenPresenter(std::function<void(bool force)> present);

} // namespace pc
