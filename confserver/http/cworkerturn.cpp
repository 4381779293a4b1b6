#include "http/cworkerturn.h"

#include <utility>

namespace confserver {

CWorkerTurn &CWorkerTurn::ofThisThread()
{
    thread_local CWorkerTurn worker;
    return worker;
}

void CWorkerTurn::hold(CRequestTurns::CTurn turn)
{
    m_turn.reset();
    if (turn.taken() == CRequestTurns::Taken::Turn) {
        m_turn.emplace(std::move(turn));
    }
}

void CWorkerTurn::giveBack()
{
    m_turn.reset();
}

CWorkerTurn::CAside::CAside(CWorkerTurn &worker) : m_worker(worker)
{
    if (!worker.m_turn) {
        return;
    }
    m_turns = worker.m_turn->turns();
    m_party = worker.m_turn->party();
    worker.giveBack();
}

CWorkerTurn::CAside::~CAside()
{
    // Refused a turn after the wait (the party's other requests fill the
    // queue), the answer goes out all the same: the party's waits are few,
    // and a poll left unanswered would be asked again at once.
    if (m_turns) {
        m_worker.hold(m_turns->take(m_party));
    }
}

} // namespace confserver
