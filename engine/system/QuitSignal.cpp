/*
 * Keeps the first quit signal in an atomic flag that ordinary code polls, with 0 meaning none.
 */
#include "engine/system/QuitSignal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace engine {

namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

extern "C" void onQuitSignal(int signal) {
    int expected = 0;
    // The exchange succeeds only while the flag is 0. After SIGINT (2), a further signal fails it,
    // expected becomes 2 and the process ends with status 130; _exit() may be called from a
    // handler, unlike exit().
    if (!g_signal.compare_exchange_strong(expected, signal)) _exit(128 + expected);
}

}  // namespace

void installQuitSignalHandlers() {
    // The static initialiser makes the installation run once.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        // Blocking reads and waits go on after the handler; the loops look at the flag often enough.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        return true;
    }();
    (void)installed;
}

bool isQuitSignalled() { return g_signal.load() != 0; }

int quitSignalNumber() { return g_signal.load(); }

int quitSignalExitStatus() { return g_signal.load() ? 128 + g_signal.load() : 0; }

void setQuitSignalForTesting(int signal) { g_signal.store(signal); }

}  // namespace engine
