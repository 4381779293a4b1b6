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
// with attempts within the window are kept. A key it does not keep has no
// attempts to hold it back. Full, it makes room for a newcomer by
// forgetting the keys with the fewest attempts, the longest quiet of them
// first, a part of the table at once; a key that has used up its attempts
// is never forgotten before its time, so a flood of new keys does not wipe
// out the count of one being guessed. While every key kept has used them
// up, a newcomer's attempts are not counted: a full table gives up counting
// the attackers, never holds back anybody else.
class CAttemptLimiter
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr size_t kLongestKey = 64;
    static constexpr size_t kDefaultKeys = 10000;

    explicit CAttemptLimiter(int attempts = 5, std::chrono::milliseconds window = std::chrono::minutes(1),
                             size_t keys = kDefaultKeys);

    // True while the key has used up its attempts within the window.
    bool blocked(const std::string &key);
    // How long the key waits before its next attempt: zero when it has one now.
    std::chrono::milliseconds waitOf(const std::string &key);
    void failed(const std::string &key);
    // An attempt made earlier (one a former run of the server remembers).
    void failedAt(const std::string &key, Clock::time_point when);
    // Counts an attempt unless the key has used them up: false then.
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
    bool hasUsedUp(const Attempts &attempts) const;
    std::chrono::milliseconds waitOf(const Attempts *attempts, Clock::time_point now) const;
    // Whether another key may be kept, once room is made for it.
    bool hasRoom(Clock::time_point now);
    // Forgets the keys that need be forgotten least, so that a number of
    // newcomers fit: never one that has used up its attempts.
    void makeRoom(Clock::time_point now);
    // Adds an attempt of the key made at `when` (now, or a moment within the
    // window), unless the key cannot be kept.
    void count(const std::string &key, Clock::time_point now, Clock::time_point when);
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
    // Before this time a full table would find no key it may forget.
    Clock::time_point m_nextRoom{};
};

} // namespace confserver
