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
// and everybody else finds the others free. A turn belongs to the thread
// that took it, the worker that serves the request, until that thread gives
// it back (the request's work is done) or takes another.
class CRequestTurns
{
public:
    CRequestTurns(int atOnce, int waiting, std::chrono::milliseconds longestWait);
    ~CRequestTurns();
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

    // Waits for a turn of the party for this thread, after giving back one
    // that the thread still holds.
    Taken take(const std::string &party);
    // This thread's turn goes back, if it holds one.
    static void giveBack();

    // Held over a long wait in which the request works at nothing (a
    // whiteboard poll that waits for a change): its turn goes to the
    // party's next request meanwhile, and the request takes one again after.
    class CAside
    {
    public:
        CAside();
        ~CAside();
        CAside(const CAside &) = delete;
        CAside &operator=(const CAside &) = delete;

    private:
        CRequestTurns *m_turns = nullptr;
        std::string m_party;
    };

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

    void release(const std::string &party);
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
