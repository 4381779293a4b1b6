#pragma once

#include <chrono>

#include <QtGlobal>

namespace confserver {

// The store's idea of now: the wall clock, moved forward by tests so that
// lifetimes pass without waiting for them. Read and moved under the store's
// lock.
class CStoreClock
{
public:
    qint64 nowMs() const;
    void advance(std::chrono::milliseconds by);

private:
    qint64 m_offsetMs = 0;
};

} // namespace confserver
