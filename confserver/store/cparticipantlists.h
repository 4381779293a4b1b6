#pragma once

#include <chrono>
#include <map>
#include <set>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace confserver {

class CStoreClock;

// The lists of who is in a meeting or personal room: who holds a place,
// who is still there, and the entry of one who joins. No lock of its own: a
// list is read and changed with its meeting, under the store's lock.
class CParticipantLists
{
public:
    // Who may be in one meeting (or personal room) at once, the places kept
    // for its organiser and invited members who are not in it yet included.
    static constexpr int kPerMeeting = 500;
    // A joined entry whose engine has not asked the meeting's state for this
    // long leaves the list, as a dropped call would (an engine in a call
    // asks every 2 s).
    static constexpr std::chrono::milliseconds kPresenceTimeout{60000};

    explicit CParticipantLists(const CStoreClock &clock);

    // The list of a personal room; empty until someone joins it.
    QJsonArray &room(const QString &number) { return m_rooms[number]; }
    const QJsonArray *findRoom(const QString &number) const;
    void clearRooms() { m_rooms.clear(); }
    void setPresenceTimeout(std::chrono::milliseconds timeout);

    // Whether an entry is still there: an invitation always, a join while
    // its engine keeps asking.
    bool isPresent(const QJsonObject &entry) const;
    QJsonArray withoutAbsent(QJsonArray entries) const;
    // The entry with this participant id is seen now; false when none has it.
    bool markSeen(QJsonArray *entries, double participantId) const;
    // The list entry of one who joins, with a new participant id.
    QJsonObject joinedEntry(int userId, const QString &deviceId, const QString &name, bool videoMode) const;

    // The entry a signed-in user's join takes over: the one of the same
    // device, else the one the invitation put there; -1 for none.
    static int entryTakenOver(const QJsonArray &entries, int userId, const QString &deviceId);
    // Whether a join that adds an entry finds a place.
    static bool hasPlaceFor(const QJsonArray &entries, const std::set<int> &invited, int userId);
    // The organiser and the invited of a meeting.
    static std::set<int> invitedTo(const QJsonObject &meeting);

private:
    const CStoreClock &m_clock;
    // personal room number -> who is in it (as a meeting's "participants")
    std::map<QString, QJsonArray> m_rooms;
    qint64 m_presenceTimeoutMs = kPresenceTimeout.count();
};

} // namespace confserver
