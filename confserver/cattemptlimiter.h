#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace confserver {

// Counts attempts per key within a window: failed guesses (of a meeting
// password, of an account's password), so that a short password cannot be
// found by trying them all, or requests that each cost the server, so that
// one client cannot make them without end.
//
// What it keeps is bounded whatever clients send: a key longer than
// kLongestKey is kept as a digest of itself, and at most a number of keys
// with attempts within the window are kept. While that many are kept, a key
// that is not among them is refused rather than counted: dropping another
// key to make room would let a flood of new keys wipe out the count of a key
// that is being guessed.
class CAttemptLimiter
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr size_t kLongestKey = 64;
    static constexpr size_t kDefaultKeys = 10000;

    explicit CAttemptLimiter(int attempts = 5, std::chrono::milliseconds window = std::chrono::minutes(1),
                             size_t keys = kDefaultKeys);

    // True while the key has used up its failures within the window, or
    // could not be counted.
    bool blocked(const std::string &key);
    void failed(const std::string &key);
    // An attempt made earlier (one a former run of the server remembers).
    void failedAt(const std::string &key, Clock::time_point when);
    // Counts an attempt unless the key has used them up (or cannot be
    // counted): false then.
    bool take(const std::string &key);
    // Attempts older than the new window are forgotten at once.
    void setLimit(int attempts, std::chrono::milliseconds window);
    // Keys with attempts within the window kept at most.
    void setKeyLimit(size_t keys);

private:
    using Attempts = std::vector<Clock::time_point>;

    static std::string boundedKey(const std::string &key);
    // Under the lock. The key's attempts within the window; null when it has none.
    Attempts *find(const std::string &key, Clock::time_point now);
    // Whether another key may be kept.
    bool hasRoom(Clock::time_point now);
    // Adds an attempt of the key made at `when` (now, or a moment within the
    // window); false when it cannot be kept.
    bool count(const std::string &key, Clock::time_point now, Clock::time_point when);
    void forgetOld(Attempts &attempts, Clock::time_point now) const;
    // Forgets the attempts older than the window, and the keys left without any.
    void forgetOldKeys(Clock::time_point now);

    std::mutex m_mutex;
    int m_attempts;
    std::chrono::milliseconds m_window;
    size_t m_keyLimit;
    std::unordered_map<std::string, Attempts> m_keys;
    // Before this time no kept attempt is older than the window: looking
    // for keys to forget would find none.
    Clock::time_point m_nextForget{};
};

} // namespace confserver
