#include "http/crequestturns.h"

#include <algorithm>

namespace confserver {

namespace {

// The turn the thread holds: a worker serves one request at a time.
struct CHeldTurn
{
    CRequestTurns *turns = nullptr;
    std::string party;
};
thread_local CHeldTurn t_held;

} // namespace

CRequestTurns::CRequestTurns(int atOnce, int waiting, std::chrono::milliseconds longestWait)
    : m_atOnce(std::max(1, atOnce)), m_waiting(size_t(std::max(0, waiting))), m_longestWait(longestWait)
{
}

CRequestTurns::~CRequestTurns()
{
    // A thread that took a turn and never gave it back (a test's) must not
    // give it back into turns that are gone.
    if (t_held.turns == this) {
        t_held.turns = nullptr;
    }
}

CRequestTurns::Taken CRequestTurns::take(const std::string &key)
{
    giveBack();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bClosed) {
        return Taken::Closed;
    }
    const auto found = m_parties.try_emplace(key).first;
    CParty &party = found->second;
    if (party.running >= m_atOnce || !party.queue.empty()) {
        if (party.queue.size() >= m_waiting) {
            return Taken::TooMany;
        }
        const uint64_t ticket = ++m_lastTicket;
        party.queue.push_back(ticket);
        const bool turn = party.turn.wait_for(lock, m_longestWait, [&] {
            return m_bClosed || (party.running < m_atOnce && party.queue.front() == ticket);
        });
        party.queue.erase(std::find(party.queue.begin(), party.queue.end(), ticket));
        // Whoever waits behind may be first now.
        party.turn.notify_all();
        if (m_bClosed || !turn) {
            const Taken refused = m_bClosed ? Taken::Closed : Taken::TimedOut;
            forgetIfIdle(found);
            return refused;
        }
    }
    ++party.running;
    t_held.turns = this;
    t_held.party = key;
    return Taken::Turn;
}

void CRequestTurns::giveBack()
{
    CRequestTurns *turns = t_held.turns;
    if (!turns) {
        return;
    }
    t_held.turns = nullptr;
    turns->release(t_held.party);
}

void CRequestTurns::release(const std::string &key)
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
    m_bClosed = true;
    for (auto &party : m_parties) {
        party.second.turn.notify_all();
    }
}

int CRequestTurns::running(const std::string &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_parties.find(key);
    return found != m_parties.end() ? found->second.running : 0;
}

int CRequestTurns::waiting(const std::string &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_parties.find(key);
    return found != m_parties.end() ? int(found->second.queue.size()) : 0;
}

CRequestTurns::CAside::CAside()
{
    if (!t_held.turns) {
        return;
    }
    m_turns = t_held.turns;
    m_party = t_held.party;
    giveBack();
}

CRequestTurns::CAside::~CAside()
{
    // Refused a turn after the wait (the party's other requests fill the
    // queue), the answer goes out all the same: the party's waits are few,
    // and a poll left unanswered would be asked again at once.
    if (m_turns) {
        m_turns->take(m_party);
    }
}

} // namespace confserver
