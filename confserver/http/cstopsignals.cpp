/*
 * Makes SIGTERM and SIGINT a stop request: the constructor blocks both, watch() waits for one on
 * its own thread and calls stop, and stopped() sets the shared flag, wakes and joins that thread.
 */
#include "http/cstopsignals.h"

#include <cstdlib>

#include <pthread.h>

namespace confserver {

CStopSignals::CStopSignals()
{
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGTERM);
    sigaddset(&m_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
}

CStopSignals::~CStopSignals()
{
    stopped();
}

void CStopSignals::watch(std::function<void()> stop, std::chrono::milliseconds grace, std::function<void()> beforeExit)
{
    m_thread = std::thread([this, stop = std::move(stop), grace, beforeExit = std::move(beforeExit)] {
        int signal = 0;
        // Retried until sigwait succeeds with one of the set.
        while (sigwait(&m_signals, &signal) != 0) {
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStopped) {
                return; // woken by stopped()
            }
        }
        stop();
        std::unique_lock<std::mutex> lock(m_mutex);
        // False only when grace ran out with m_bStopped unset: e.g. with 2 s still draining,
        // beforeExit runs, then _Exit(0) ends without destructors.
        if (!m_stoppedChanged.wait_for(lock, grace, [this] { return m_bStopped; })) {
            beforeExit();
            std::_Exit(0);
        }
    });
}

void CStopSignals::stopped()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopped = true;
    }
    m_stoppedChanged.notify_all();
    // Without watch() there is no thread to wake; a second call, after the join, returns here too.
    if (!m_thread.joinable()) {
        return;
    }
    // A signal of the set for the thread alone ends its wait.
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
}

} // namespace confserver
