/*
 * Holds at most one waiting call per user. take hands a call out once and removes it, and every
 * access holds the mutex.
 */
#include "store/crings.h"

namespace confserver {

void CRings::ring(int userId, const QJsonObject &call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A newer ring replaces one not yet taken.
    m_rings[userId] = call;
}

QJsonObject CRings::take(int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto ringing = m_rings.find(userId);
    if (ringing == m_rings.end()) {
        return QJsonObject();
    }
    const QJsonObject call = ringing->second;
    m_rings.erase(ringing);
    return call;
}

bool CRings::hasWaiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_rings.empty();
}

} // namespace confserver
