/*
 * Gives each party a bounded number of turns at once and queues the rest by ticket under one
 * mutex. take either counts a running request, or waits on the party's condition variable until
 * its ticket leads the queue and a place is free. The returned CTurn calls giveBack when
 * destroyed, which frees the place, wakes the party's waiters and drops a party with nothing left.
 * A party stays in m_parties only while something of it runs or waits.
 */
#include "http/crequestturns.h"

#include <algorithm>
#include <utility>

namespace confserver {

// At least one turn runs at once; a negative waiting limit counts as zero, so every request that
// finds its party busy is refused.
CRequestTurns::CRequestTurns(int atOnce, int waiting, std::chrono::milliseconds longestWait)
    : m_atOnce(std::max(1, atOnce)), m_waiting(size_t(std::max(0, waiting))), m_longestWait(longestWait)
{
}

CRequestTurns::CTurn::CTurn(CRequestTurns *turns, std::string party, Taken taken)
    : m_turns(turns), m_party(std::move(party)), m_taken(taken)
{
}

CRequestTurns::CTurn::CTurn(CTurn &&other) noexcept
    : m_turns(other.m_turns), m_party(std::move(other.m_party)), m_taken(other.m_taken)
{
    // The moved-from turn holds null, so only one destructor gives the place back.
    other.m_turns = nullptr;
}

CRequestTurns::CTurn::~CTurn()
{
    if (m_turns) {
        m_turns->giveBack(m_party);
    }
}

CRequestTurns::Taken CRequestTurns::CTurn::taken() const
{
    return m_taken;
}

CRequestTurns *CRequestTurns::CTurn::turns() const
{
    return m_turns;
}

const std::string &CRequestTurns::CTurn::party() const
{
    return m_party;
}

CRequestTurns::CTurn CRequestTurns::take(const std::string &key)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bClosed) {
        // A refused turn holds null, so its destructor gives nothing back.
        return CTurn(nullptr, key, Taken::Closed);
    }
    // try_emplace makes an empty party on first use. Map references stay valid while other parties
    // are added or erased, so `party` survives the wait, which releases the lock.
    const auto found = m_parties.try_emplace(key).first;
    CParty &party = found->second;
    // A newcomer queues even when a place is free if others already wait, which keeps requests in
    // the order they came.
    if (party.running >= m_atOnce || !party.queue.empty()) {
        if (party.queue.size() >= m_waiting) {
            return CTurn(nullptr, key, Taken::TooMany);
        }
        const uint64_t ticket = ++m_lastTicket;
        party.queue.push_back(ticket);
        // Tickets come from one counter shared by all parties. Example with atOnce 2: running 2,
        // queue [7, 8]; giveBack makes running 1 and wakes both; 7 leads and proceeds, 8 waits.
        const bool turn = party.turn.wait_for(lock, m_longestWait, [&] {
            return m_bClosed || (party.running < m_atOnce && party.queue.front() == ticket);
        });
        // The ticket leaves the queue however the wait ended: turn, timeout or close.
        party.queue.erase(std::find(party.queue.begin(), party.queue.end(), ticket));
        // Whoever waits behind may be first now.
        party.turn.notify_all();
        if (m_bClosed || !turn) {
            const Taken refused = m_bClosed ? Taken::Closed : Taken::TimedOut;
            // A party whose only request timed out is dropped here.
            forgetIfIdle(found);
            return CTurn(nullptr, key, refused);
        }
    }
    // The place is counted under the lock before the turn is handed out.
    ++party.running;
    return CTurn(this, key, Taken::Turn);
}

void CRequestTurns::giveBack(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_parties.find(key);
    if (found == m_parties.end()) {
        return;
    }
    --found->second.running;
    found->second.turn.notify_all();
    forgetIfIdle(found);
}

void CRequestTurns::forgetIfIdle(std::map<std::string, CParty>::iterator party)
{
    if (party->second.running <= 0 && party->second.queue.empty()) {
        m_parties.erase(party);
    }
}

void CRequestTurns::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Waiters see m_bClosed in their predicate and leave with Closed; turns already running are
    // untouched and still give their places back.
    m_bClosed = true;
    for (auto &party : m_parties) {
        party.second.turn.notify_all();
    }
}

int CRequestTurns::running(const std::string &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_parties.find(key);
    // A party that is unknown has nothing running.
    return found != m_parties.end() ? found->second.running : 0;
}

int CRequestTurns::waiting(const std::string &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_parties.find(key);
    return found != m_parties.end() ? int(found->second.queue.size()) : 0;
}

} // namespace confserver
