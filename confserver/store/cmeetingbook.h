#pragma once

#include <chrono>
#include <deque>
#include <map>

#include <QJsonObject>
#include <QString>

namespace confserver {

class CStoreClock;

// The meetings, and what is kept of those that ended. No lock of its own:
// meetings are read with the users and sign-ins of the store, under the
// store's lock.
class CMeetingBook
{
public:
    // Ended meetings are kept for those still asking about them, the newest
    // of each organiser and in all; older ones are forgotten.
    static constexpr int kEndedPerOrganiser = 50;
    static constexpr int kEndedInAll = 1000;
    // The numbers of meetings that ended or were deleted are kept longer, so
    // that one who dials such a number hears that its meeting is over, not
    // that there never was one: for a week, and the newest so many. A number
    // forgotten goes with what is kept of its meeting.
    static constexpr std::chrono::hours kEndedNumberKeptFor{7 * 24};
    static constexpr int kEndedNumbersKept = 10000;

    static const QString kOngoing;
    // A meeting being started: it runs as far as anyone dialling in can tell.
    static const QString kLaunching;
    static const QString kScheduled;
    static const QString kEnded;

    static bool isEnded(const QJsonObject &meeting);
    static bool isRunning(const QJsonObject &meeting);

    explicit CMeetingBook(const CStoreClock &clock);

    std::map<int, QJsonObject> &all() { return m_meetings; }
    const std::map<int, QJsonObject> &all() const { return m_meetings; }
    int idByNumber(int number) const;
    // Meetings of the organiser that have not ended.
    int organisedBy(int userId) const;
    int takeId() { return m_nextId++; }
    // The next number for a new meeting: never one of the permanent rooms.
    int allocateNumber();

    // Forgets every meeting; new numbers start at firstNumber.
    void clear(int firstNumber);
    // A meeting of a seed, its id, number and status given or made here.
    void addSeeded(QJsonObject meeting);
    // After a meeting's status was set from outside: kept as ended or not.
    void statusChanged(int meetingId);
    // The meeting ended: kept among the ended, its number remembered.
    void ended(int meetingId);
    // The meeting is deleted; its number is remembered.
    void remove(int meetingId);
    // Whether the number was that of a meeting now over, while it is kept.
    bool isEndedNumber(int number);
    void setEndedKept(int perOrganiser, int inAll);
    void setEndedNumbersKept(int count);

private:
    void keepEnded(int meetingId);
    void forgetOldEnded();
    // Notes that the meeting with this number is over: ended or deleted.
    void rememberEndedNumber(int number);
    void forgetOldEndedNumbers();

    struct CEndedNumber
    {
        int number = 0;
        qint64 endedMs = 0;
    };

    const CStoreClock &m_clock;
    std::map<int, QJsonObject> m_meetings;
    // The ended meetings' ids, in the order they ended.
    std::deque<int> m_endedMeetings;
    int m_endedPerOrganiserKept = kEndedPerOrganiser;
    int m_endedInAllKept = kEndedInAll;
    // The numbers of meetings over, in the order they ended, each once.
    std::deque<CEndedNumber> m_endedNumbers;
    int m_endedNumbersKept = kEndedNumbersKept;
    int m_nextId = 1;
    int m_nextNumber = 80001;
};

} // namespace confserver
