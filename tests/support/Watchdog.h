#pragma once

// Fails a window test whose event loop stops turning: a frozen window (a
// handler that never returns, a layout that never settles) ends the test
// with the main thread's stack instead of hanging until CTest's timeout.
//
// Every test that reaches a window library starts it at QApplication's
// construction (the build links WatchdogStart into those tests). A timer in
// the main thread beats; a thread of its own checks the beat and, when the
// main thread spent `limit` of processor time without one (or waited ten
// times as long), prints the test function and the main thread's stack to
// stderr and ends the test as failed. Processor time keeps a test on a
// loaded machine from failing for being slow; VELMORA_WATCHDOG_MS changes
// the limit, 0 switches the watchdog off (under a debugger).
namespace Watchdog {

// Starts the watchdog (once per process; later calls change nothing). Call
// on the main thread after the application object exists.
void Start(int limitMs = 3000);
bool Running();

// Ends the test as failed from the main thread itself: `why`, the test
// function and this thread's stack on stderr.
[[noreturn]] void Fail(const char* why);

// Long synchronous set-up that is not a window's work (building an account
// set, a demo company): the watchdog waits while one is alive.
class Pause
{
public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
};

} // namespace Watchdog
