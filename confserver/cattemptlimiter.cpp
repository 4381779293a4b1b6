#include "cattemptlimiter.h"

#include <algorithm>

#include <QByteArray>
#include <QCryptographicHash>

namespace confserver {

CAttemptLimiter::CAttemptLimiter(int attempts, std::chrono::milliseconds window, size_t keys)
    : m_attempts(attempts), m_window(window), m_keyLimit(keys)
{
}

std::string CAttemptLimiter::boundedKey(const std::string &key)
{
    if (key.size() <= kLongestKey) {
        return key;
    }
    // Longer than any key kept as it is, so a digest never stands for a short key.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromRawData(key.data(), int(key.size())), QCryptographicHash::Sha256);
    return "digest|" + digest.toHex().toStdString();
}

void CAttemptLimiter::forgetOld(Attempts &attempts, Clock::time_point now) const
{
    const auto recent = std::find_if(attempts.begin(), attempts.end(),
                                     [&](Clock::time_point attempt) { return now - attempt < m_window; });
    attempts.erase(attempts.begin(), recent);
}

void CAttemptLimiter::forgetOldKeys(Clock::time_point now)
{
    Clock::time_point next = Clock::time_point::max();
    for (auto entry = m_keys.begin(); entry != m_keys.end();) {
        forgetOld(entry->second, now);
        if (entry->second.empty()) {
            entry = m_keys.erase(entry);
            continue;
        }
        next = std::min(next, entry->second.front() + m_window);
        ++entry;
    }
    m_nextForget = next;
}

bool CAttemptLimiter::hasRoom(Clock::time_point now)
{
    // Keys of clients that stopped trying make room, once their attempts
    // are old enough to be forgotten.
    if (m_keys.size() >= m_keyLimit && now >= m_nextForget) {
        forgetOldKeys(now);
    }
    return m_keys.size() < m_keyLimit;
}

CAttemptLimiter::Attempts *CAttemptLimiter::find(const std::string &key, Clock::time_point now)
{
    const auto found = m_keys.find(key);
    if (found == m_keys.end()) {
        return nullptr;
    }
    forgetOld(found->second, now);
    if (found->second.empty()) {
        m_keys.erase(found);
        return nullptr;
    }
    return &found->second;
}

bool CAttemptLimiter::count(const std::string &key, Clock::time_point now, Clock::time_point when)
{
    Attempts *attempts = find(key, now);
    if (!attempts) {
        if (!hasRoom(now)) {
            return false;
        }
        attempts = &m_keys[key];
    }
    attempts->insert(std::upper_bound(attempts->begin(), attempts->end(), when), when);
    // The newest of them tell how long the key waits; older ones need not be kept.
    if (attempts->size() > size_t(std::max(m_attempts, 1))) {
        attempts->erase(attempts->begin());
    }
    m_nextForget = std::min(m_nextForget, attempts->front() + m_window);
    return true;
}

bool CAttemptLimiter::blocked(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    const Attempts *attempts = find(boundedKey(key), now);
    if (!attempts) {
        // A key that could not be counted has no count to go by.
        return !hasRoom(now);
    }
    return int(attempts->size()) >= m_attempts;
}

void CAttemptLimiter::failed(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    count(boundedKey(key), now, now);
}

void CAttemptLimiter::failedAt(const std::string &key, Clock::time_point when)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    if (now - when >= m_window) {
        return;
    }
    count(boundedKey(key), now, when);
}

bool CAttemptLimiter::take(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    const std::string bounded = boundedKey(key);
    const Attempts *attempts = find(bounded, now);
    if (attempts && int(attempts->size()) >= m_attempts) {
        return false;
    }
    return count(bounded, now, now);
}

void CAttemptLimiter::setLimit(int attempts, std::chrono::milliseconds window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_attempts = attempts;
    m_window = window;
    // What the new window no longer holds is forgotten now: a window of
    // nothing starts every key afresh.
    forgetOldKeys(Clock::now());
}

void CAttemptLimiter::setKeyLimit(size_t keys)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keyLimit = keys;
}

} // namespace confserver
