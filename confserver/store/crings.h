#pragma once

#include <map>
#include <mutex>

#include <QJsonObject>

namespace confserver {

// The latest call ringing each user, until the user's client takes it. Its
// own lock: a ring touches nothing else of the store.
class CRings
{
public:
    void ring(int userId, const QJsonObject &call);
    // The call ringing the user, once; empty when none does.
    QJsonObject take(int userId);
    bool hasWaiting() const;

private:
    mutable std::mutex m_mutex;
    std::map<int, QJsonObject> m_rings;
};

} // namespace confserver
