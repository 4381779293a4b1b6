#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <signal.h>

namespace confserver {

// SIGTERM and SIGINT as a request to stop, taken by a thread of their own
// (sigwait) instead of a handler: the default action ends the process
// without its destructors, which remove what it made for itself, and a
// handler may do next to nothing safely.
class CStopSignals
{
public:
    // Blocks both signals in the calling thread, and so in every thread it
    // starts later: to be made before any other thread is.
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals &) = delete;
    CStopSignals &operator=(const CStopSignals &) = delete;

    // At the first of the signals calls `stop` on a thread of its own; when
    // stopped() is not called within `grace` after that, calls `beforeExit`
    // and ends the process at once, so that requests a slow client keeps
    // in flight do not hold its end.
    void watch(std::function<void()> stop, std::chrono::milliseconds grace, std::function<void()> beforeExit);
    // The server has stopped by itself or as asked: no signal is waited
    // for any more, and the process ends as it likes.
    void stopped();

private:
    sigset_t m_signals;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_stoppedChanged;
    bool m_bStopped = false;
};

} // namespace confserver
