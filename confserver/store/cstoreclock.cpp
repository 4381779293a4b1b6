/*
 * Gives wall-clock milliseconds plus an offset that advance adds to.
 */
#include "store/cstoreclock.h"

#include <QDateTime>

namespace confserver {

qint64 CStoreClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_offsetMs;
}

void CStoreClock::advance(std::chrono::milliseconds by)
{
    m_offsetMs += by.count();
}

} // namespace confserver
