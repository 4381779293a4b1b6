#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>

namespace confserver {

// Turns at decoding pictures. The decodes that run at once are few, and
// the memory they take together stays within a budget; an owner (an
// account) decodes one picture at a time, and of the owners waiting the
// one whose last turn began longest ago goes next. So one owner's pictures
// queue behind each other, never in front of another owner's, and another
// owner waits at most for the decodes already running. No decode takes the
// last `reserve` bytes of the budget: a small picture waits for no large
// one, which takes seconds.
class CDecodeTurns
{
public:
    CDecodeTurns(int64_t memory, int atOnce, int64_t reserve = 0);
    CDecodeTurns(const CDecodeTurns &) = delete;
    CDecodeTurns &operator=(const CDecodeTurns &) = delete;

    // Held while a picture is decoded; the place goes back with it.
    class CTurn
    {
    public:
        CTurn(CTurn &&other) noexcept;
        CTurn(const CTurn &) = delete;
        CTurn &operator=(const CTurn &) = delete;
        CTurn &operator=(CTurn &&) = delete;
        ~CTurn();

    private:
        friend class CDecodeTurns;
        CTurn(CDecodeTurns *turns, int owner, int64_t bytes);

        CDecodeTurns *m_turns;
        int m_owner;
        int64_t m_bytes;
    };

    // Waits for the owner's turn and for `bytes` of room; a decode larger
    // than the budget less the reserve counts as that much, and so waits
    // until it runs with none but decodes of the reserve's size beside it.
    CTurn take(int owner, int64_t bytes);
    // Turns asked for and not given yet (tests).
    int waiting() const;

private:
    struct CWaiter
    {
        int owner;
        int64_t bytes;
    };

    void giveBack(int owner, int64_t bytes);
    // Under the lock: the waiter whose turn is next, or the end.
    std::list<CWaiter>::iterator next();

    const int64_t m_memory;
    const int m_atOnce;
    const int64_t m_reserve;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_used = 0;
    // Waiting, in the order they came.
    std::list<CWaiter> m_waiting;
    std::set<int> m_decoding;
    // The number of the latest turn begun by each owner that is waiting or
    // decoding; an owner without one counts as served never.
    std::map<int, uint64_t> m_lastTurn;
    uint64_t m_turnsBegun = 0;
};

} // namespace confserver
