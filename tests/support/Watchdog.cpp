#include "Watchdog.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

std::atomic<qint64> g_beat{0};    // wall clock at the last beat, ms
std::atomic<qint64> g_beatCpu{0}; // the main thread's processor time then, ms
clockid_t g_mainClock;
std::atomic<int> g_paused{0};
std::atomic<bool> g_running{false};
std::atomic<bool> g_stop{false};
std::atomic<const char*> g_function{nullptr};
int g_limit = 3000;
// Waiting (a lock, a server) spends no processor time: a loop that waits
// this long is taken as frozen too.
constexpr int kWaitFactor = 10;
pthread_t g_main;
std::thread g_thread;

// Filled by the signal handler on the main thread.
constexpr int kMaxFrames = 128;
void* g_frames[kMaxFrames];
std::atomic<int> g_frameCount{-1};

int stackSignal()
{
    return SIGRTMIN + 3;
}

qint64 mainCpuMs()
{
    timespec ts{};
    if (clock_gettime(g_mainClock, &ts) != 0)
        return 0;
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void onStackSignal(int)
{
    g_frameCount.store(backtrace(g_frames, kMaxFrames));
}

// "binary(mangled+0x12) [0x...]" with the name demangled.
QByteArray readable(const char* line)
{
    QByteArray s(line);
    const int open = s.indexOf('('), plus = s.indexOf('+', open);
    if (open < 0 || plus < 0 || plus == open + 1)
        return s;
    const QByteArray mangled = s.mid(open + 1, plus - open - 1);
    int status = 0;
    char* name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    if (status != 0 || !name)
        return s;
    QByteArray out = s.left(open + 1) + name + s.mid(plus);
    std::free(name);
    return out;
}

[[noreturn]] void fire()
{
    const char* fn = QTest::currentTestFunction();
    if (!fn)
        fn = g_function.load();
    std::fprintf(stderr,
                 "FAIL!  : %s() the event loop has not turned for %d ms: a window froze "
                 "(watchdog)\nStack of the main thread:\n",
                 fn ? fn : "?", g_limit);
    g_frameCount.store(-1);
    pthread_kill(g_main, stackSignal());
    for (int i = 0; i < 200 && g_frameCount.load() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int n = g_frameCount.load();
    if (n > 0) {
        char** lines = backtrace_symbols(g_frames, n);
        for (int i = 0; i < n; ++i)
            std::fprintf(stderr, "  #%d %s\n", i, lines ? readable(lines[i]).constData() : "?");
        std::free(lines);
    } else {
        std::fprintf(stderr, "  (the main thread did not answer)\n");
    }
    std::fflush(stderr);
    std::fflush(stdout);
    _exit(3);
}

void watch()
{
    while (!g_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (g_paused.load() > 0) {
            g_beat.store(nowMs());
            g_beatCpu.store(mainCpuMs());
            continue;
        }
        // Processor time, not the wall clock: a loaded machine slows a test
        // down without freezing it, a spinning loop burns the time anyway.
        if (mainCpuMs() - g_beatCpu.load() > g_limit ||
            nowMs() - g_beat.load() > qint64(g_limit) * kWaitFactor)
            fire();
    }
}

void stop()
{
    g_stop.store(true);
    if (g_thread.joinable())
        g_thread.join();
    g_running.store(false);
}

} // namespace

namespace Watchdog {

void Start(int limitMs)
{
    if (g_running.exchange(true))
        return;
    if (const QByteArray env = qgetenv("VELMORA_WATCHDOG_MS"); !env.isEmpty())
        limitMs = env.toInt();
    if (limitMs <= 0) { // switched off, e.g. under a debugger
        g_running.store(false);
        return;
    }
    g_limit = limitMs;
    g_main = pthread_self();
    pthread_getcpuclockid(g_main, &g_mainClock);
    backtrace(g_frames, 1); // loads what backtrace needs before any signal
    struct sigaction sa = {};
    sa.sa_handler = onStackSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(stackSignal(), &sa, nullptr);
    auto* beat = new QTimer(QCoreApplication::instance());
    beat->setInterval(100);
    QObject::connect(beat, &QTimer::timeout, beat, [] {
        g_beat.store(nowMs());
        g_beatCpu.store(mainCpuMs());
        g_function.store(QTest::currentTestFunction());
    });
    beat->start();
    g_beat.store(nowMs());
    g_beatCpu.store(mainCpuMs());
    g_stop.store(false);
    g_thread = std::thread(watch);
    qAddPostRoutine(stop);
    // A program may end without destroying its application object (Qt
    // Test's -functions and -datatags list and call exit()): the thread is
    // joined before its std::thread object goes with the other statics.
    std::atexit(stop);
}

bool Running()
{
    return g_running.load();
}

void Fail(const char* why)
{
    const char* fn = QTest::currentTestFunction();
    std::fprintf(stderr, "FAIL!  : %s() %s (watchdog)\nStack of the main thread:\n", fn ? fn : "?",
                 why);
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    char** lines = backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i)
        std::fprintf(stderr, "  #%d %s\n", i, lines ? readable(lines[i]).constData() : "?");
    std::free(lines);
    std::fflush(stderr);
    std::fflush(stdout);
    _exit(3);
}

Pause::Pause()
{
    g_paused.fetch_add(1);
}

Pause::~Pause()
{
    g_beat.store(nowMs());
    g_beatCpu.store(mainCpuMs());
    g_paused.fetch_sub(1);
}

} // namespace Watchdog
