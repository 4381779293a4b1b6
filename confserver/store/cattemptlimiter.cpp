#include "store/cattemptlimiter.h"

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

bool CAttemptLimiter::hasUsedUp(const Attempts &attempts) const
{
    return int(attempts.size()) >= m_attempts;
}

std::chrono::milliseconds CAttemptLimiter::waitOf(const Attempts *attempts, Clock::time_point now) const
{
    if (!attempts || !hasUsedUp(*attempts)) {
        return std::chrono::milliseconds(0);
    }
    // The key has an attempt again once the oldest of its last allowed ones is out of the window.
    const Clock::time_point oldest = (*attempts)[attempts->size() - size_t(std::max(m_attempts, 1))];
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::ceil<std::chrono::milliseconds>(oldest + m_window - now));
}

void CAttemptLimiter::makeRoom(Clock::time_point now)
{
    // Keys of clients that stopped trying go first, once their attempts are
    // old enough to be forgotten.
    forgetOldKeys(now);
    // Room for a part of the table at once, so that the look at every key
    // is paid once for many newcomers.
    const size_t part = std::max<size_t>(1, m_keyLimit / 16);
    const size_t kept = m_keyLimit > part ? m_keyLimit - part : 0;
    if (m_keys.size() <= kept) {
        return;
    }
    struct CCandidate
    {
        size_t attempts;
        Clock::time_point last;
        std::unordered_map<std::string, Attempts>::iterator entry;
    };
    std::vector<CCandidate> candidates;
    for (auto entry = m_keys.begin(); entry != m_keys.end(); ++entry) {
        if (!hasUsedUp(entry->second)) {
            candidates.push_back({entry->second.size(), entry->second.back(), entry});
        }
    }
    // A guesser who floods the table with keys of one attempt each forgets
    // its own first: a key with more attempts goes only once nearly every
    // other has as many.
    const size_t excess = std::min(m_keys.size() - kept, candidates.size());
    std::nth_element(candidates.begin(), candidates.begin() + excess, candidates.end(),
                     [](const CCandidate &one, const CCandidate &other) {
                         return one.attempts != other.attempts ? one.attempts < other.attempts : one.last < other.last;
                     });
    for (size_t i = 0; i < excess; ++i) {
        m_keys.erase(candidates[i].entry);
    }
    // Full of keys that used up their attempts, the table has room again
    // only once some of them leave the window.
    m_nextRoom = m_keys.size() >= m_keyLimit ? m_nextForget : Clock::time_point{};
}

bool CAttemptLimiter::hasRoom(Clock::time_point now)
{
    if (m_keys.size() >= m_keyLimit && now >= m_nextRoom) {
        makeRoom(now);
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

void CAttemptLimiter::count(const std::string &key, Clock::time_point now, Clock::time_point when)
{
    Attempts *attempts = find(key, now);
    if (!attempts) {
        // Not counted: every key kept has used up its attempts.
        if (!hasRoom(now)) {
            return;
        }
        attempts = &m_keys[key];
    }
    attempts->insert(std::upper_bound(attempts->begin(), attempts->end(), when), when);
    // The newest of them tell how long the key waits; older ones need not be kept.
    if (attempts->size() > size_t(std::max(m_attempts, 1))) {
        attempts->erase(attempts->begin());
    }
    m_nextForget = std::min(m_nextForget, attempts->front() + m_window);
}

bool CAttemptLimiter::blocked(const std::string &key)
{
    return waitOf(key).count() > 0;
}

std::chrono::milliseconds CAttemptLimiter::waitOf(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    return waitOf(find(boundedKey(key), now), now);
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
    if (attempts && hasUsedUp(*attempts)) {
        return false;
    }
    count(bounded, now, now);
    return true;
}

void CAttemptLimiter::setLimit(int attempts, std::chrono::milliseconds window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_attempts = attempts;
    m_window = window;
    // What the new window no longer holds is forgotten now: a window of
    // nothing starts every key afresh.
    forgetOldKeys(Clock::now());
    m_nextRoom = Clock::time_point{};
}

void CAttemptLimiter::setKeyLimit(size_t keys)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keyLimit = keys;
    m_nextRoom = Clock::time_point{};
}

} // namespace confserver
