/*
 * Grants decode turns under one mutex: take() queues a waiter and sleeps until next() picks it and
 * the count and memory allow; the CTurn destructor gives its bytes back and wakes every waiter.
 */
#include "pictures/cdecodeturns.h"

#include <algorithm>

namespace confserver {

CDecodeTurns::CDecodeTurns(int64_t memory, int atOnce, int64_t reserve)
    : m_memory(memory), m_atOnce(atOnce), m_reserve(std::clamp<int64_t>(reserve, 0, memory))
{
}

CDecodeTurns::CTurn::CTurn(CDecodeTurns *turns, int owner, int64_t bytes)
    : m_turns(turns), m_owner(owner), m_bytes(bytes)
{
}

CDecodeTurns::CTurn::CTurn(CTurn &&other) noexcept
    : m_turns(other.m_turns), m_owner(other.m_owner), m_bytes(other.m_bytes)
{
    // A moved-from turn gives nothing back, so each grant is returned once.
    other.m_turns = nullptr;
}

CDecodeTurns::CTurn::~CTurn()
{
    if (m_turns) {
        m_turns->giveBack(m_owner, m_bytes);
    }
}

CDecodeTurns::CTurn CDecodeTurns::take(int owner, int64_t bytes)
{
    // E.g. a budget of 256 MiB and a reserve of 32: a 400 MiB decode counts as 224, so it runs
    // once others use 32 MiB or less; a negative size counts 0.
    bytes = std::clamp<int64_t>(bytes, 0, m_memory - m_reserve);
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto me = m_waiting.insert(m_waiting.end(), CWaiter{owner, bytes});
    // Strictly in turn: a large decode that waits for room is not passed by
    // smaller ones that would keep it waiting.
    m_changed.wait(lock,
                   [&] { return next() == me && int(m_decoding.size()) < m_atOnce && m_used + bytes <= m_memory; });
    m_waiting.erase(me);
    m_decoding.insert(owner);
    m_used += bytes;
    // Numbering starts at 1, so an owner never served, counted 0 in next(), goes before any served
    // one.
    m_lastTurn[owner] = ++m_turnsBegun;
    // The next in line may fit beside this one.
    m_changed.notify_all();
    return CTurn(this, owner, bytes);
}

int CDecodeTurns::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_waiting.size());
}

void CDecodeTurns::giveBack(int owner, int64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_decoding.erase(owner);
    m_used -= bytes;
    const bool waits = std::any_of(m_waiting.begin(), m_waiting.end(),
                                   [owner](const CWaiter &waiter) { return waiter.owner == owner; });
    // The owner's number stays while it still waits, so its next picture goes behind owners served
    // longer ago; otherwise it is dropped.
    if (!waits) {
        m_lastTurn.erase(owner);
    }
    m_changed.notify_all();
}

std::list<CDecodeTurns::CWaiter>::iterator CDecodeTurns::next()
{
    auto chosen = m_waiting.end();
    uint64_t chosenTurn = 0;
    for (auto waiter = m_waiting.begin(); waiter != m_waiting.end(); ++waiter) {
        // An owner already decoding is passed over: one picture at a time each.
        if (m_decoding.count(waiter->owner)) {
            continue;
        }
        const auto last = m_lastTurn.find(waiter->owner);
        const uint64_t turn = last == m_lastTurn.end() ? 0 : last->second;
        // The first of equals came first.
        if (chosen == m_waiting.end() || turn < chosenTurn) {
            chosen = waiter;
            chosenTurn = turn;
        }
    }
    return chosen;
}

} // namespace confserver
