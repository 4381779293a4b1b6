#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace confserver {

// Counts attempts per key within a window: failed guesses (of a meeting
// password, of an account's password), so that a short password cannot be
// found by trying them all, or requests that each cost the server, so that
// one client cannot make them without end.
class CAttemptLimiter
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CAttemptLimiter(int attempts = 5, std::chrono::milliseconds window = std::chrono::minutes(1));

    // True while the key has used up its failures within the window.
    bool blocked(const std::string &key);
    void failed(const std::string &key);
    // An attempt made earlier (one a former run of the server remembers).
    void failedAt(const std::string &key, Clock::time_point when);
    // Counts an attempt unless the key has used them up: false then.
    bool take(const std::string &key);
    // Attempts older than the new window are forgotten at once.
    void setLimit(int attempts, std::chrono::milliseconds window);

private:
    // Under the lock.
    void count(const std::string &key);
    void forgetOld(std::deque<Clock::time_point> &failures, Clock::time_point now) const;

    std::mutex m_mutex;
    int m_attempts;
    std::chrono::milliseconds m_window;
    std::map<std::string, std::deque<Clock::time_point>> m_failures;
};

} // namespace confserver
