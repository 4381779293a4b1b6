/*
 * Keeps the set of SIP user names registered now, each call taking the mutex so that threads can
 * add, remove and check names at once. Adding a name twice keeps one entry.
 */
#include "store/csipregistrations.h"

namespace confserver {

void CSipRegistrations::add(const QString &username)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registered.insert(username);
}

void CSipRegistrations::remove(const QString &username)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removing a name that is not there does nothing.
    m_registered.erase(username);
}

bool CSipRegistrations::contains(const QString &username) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registered.count(username) > 0;
}

void CSipRegistrations::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registered.clear();
}

} // namespace confserver
