#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace confserver {

// Turns at the server's work, per party: an account, or the address of a
// client that names none. A party's requests run a few at a time; the rest
// wait in the order they came, a bounded number of them for a bounded time,
// and beyond that are refused. So what one party asks queues behind its own
// requests, never in front of another party's: a member who asks for his
// largest list from a hundred connections at once keeps a core or two busy,
// and everybody else finds the others free. A turn is held while the
// request's work runs (by the worker that serves it: CWorkerTurn) and goes
// back when the work is done.
class CRequestTurns
{
public:
    CRequestTurns(int atOnce, int waiting, std::chrono::milliseconds longestWait);
    CRequestTurns(const CRequestTurns &) = delete;
    CRequestTurns &operator=(const CRequestTurns &) = delete;

    enum class Taken {
        Turn,
        // As many of the party's requests wait as may.
        TooMany,
        // The longest wait passed without a turn.
        TimedOut,
        // The server stops.
        Closed,
    };

    // Held while a request works; the place goes back with it. One refused
    // holds no place and says why none was given.
    class CTurn
    {
    public:
        CTurn(CTurn &&other) noexcept;
        CTurn(const CTurn &) = delete;
        CTurn &operator=(const CTurn &) = delete;
        CTurn &operator=(CTurn &&) = delete;
        ~CTurn();

        Taken taken() const;
        // Whose turns these are, and whose party's: to take one again after
        // a wait. Null when it holds none (refused, or moved from).
        CRequestTurns *turns() const;
        const std::string &party() const;

    private:
        friend class CRequestTurns;
        CTurn(CRequestTurns *turns, std::string party, Taken taken);

        CRequestTurns *m_turns;
        std::string m_party;
        Taken m_taken;
    };

    // Waits for a turn of the party. The turns outlive every turn they
    // give: the server's workers give theirs back before it stops.
    CTurn take(const std::string &party);

    // Every waiting request is refused at once, and so is every later one:
    // the server stops.
    void close();

    // The party's requests that run, and that wait; for tests.
    int running(const std::string &party) const;
    int waiting(const std::string &party) const;

private:
    struct CParty
    {
        int running = 0;
        // The tickets of the waiting requests, in the order they came.
        std::deque<uint64_t> queue;
        std::condition_variable turn;
    };

    void giveBack(const std::string &party);
    // Under the lock: a party with nothing running or waiting is forgotten.
    void forgetIfIdle(std::map<std::string, CParty>::iterator party);

    const int m_atOnce;
    const size_t m_waiting;
    const std::chrono::milliseconds m_longestWait;
    mutable std::mutex m_mutex;
    std::map<std::string, CParty> m_parties;
    uint64_t m_lastTicket = 0;
    bool m_bClosed = false;
};

} // namespace confserver
