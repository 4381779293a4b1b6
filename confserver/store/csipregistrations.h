#pragma once

#include <mutex>
#include <set>

#include <QString>

namespace confserver {

// The SIP names registered now. Its own lock: who may register is settled
// by the store, what is registered touches nothing else.
class CSipRegistrations
{
public:
    void add(const QString &username);
    void remove(const QString &username);
    bool contains(const QString &username) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::set<QString> m_registered;
};

} // namespace confserver
