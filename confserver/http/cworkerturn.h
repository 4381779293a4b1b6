#pragma once

#include <optional>
#include <string>

#include "http/crequestturns.h"

namespace confserver {

// The request turn a worker holds: that of the request it serves, from the
// request's head until its work is done. A worker serves one request at a
// time, so it holds one turn at most. The server's hooks and routes, which
// share nothing else but the worker's thread, reach it through that thread
// (ofThisThread()); the worker pool gives back what a task left held, when
// the answer went wrong before its turn was given back.
class CWorkerTurn
{
public:
    CWorkerTurn() = default;
    CWorkerTurn(const CWorkerTurn &) = delete;
    CWorkerTurn &operator=(const CWorkerTurn &) = delete;

    // The calling thread's.
    static CWorkerTurn &ofThisThread();

    // Holds the turn, if one was given, after giving back the one held.
    void hold(CRequestTurns::CTurn turn);
    // The turn held, if any, goes back.
    void giveBack();

    // Held over a long wait in which the request works at nothing (a
    // whiteboard poll that waits for a change): the worker's turn goes to
    // the party's next request meanwhile, and the worker takes one again
    // after.
    class CAside
    {
    public:
        explicit CAside(CWorkerTurn &worker);
        ~CAside();
        CAside(const CAside &) = delete;
        CAside &operator=(const CAside &) = delete;

    private:
        CWorkerTurn &m_worker;
        CRequestTurns *m_turns = nullptr;
        std::string m_party;
    };

private:
    std::optional<CRequestTurns::CTurn> m_turn;
};

} // namespace confserver
