#include "store/cparticipantlists.h"

#include <QRandomGenerator>

#include "store/cstoreclock.h"

namespace confserver {

CParticipantLists::CParticipantLists(const CStoreClock &clock) : m_clock(clock)
{
}

const QJsonArray *CParticipantLists::findRoom(const QString &number) const
{
    const auto room = m_rooms.find(number);
    return room == m_rooms.end() ? nullptr : &room->second;
}

void CParticipantLists::setPresenceTimeout(std::chrono::milliseconds timeout)
{
    m_presenceTimeoutMs = timeout.count();
}

bool CParticipantLists::isPresent(const QJsonObject &entry) const
{
    // Entries nobody joined with stand for the invited, not for a call.
    return !entry.contains("participantId") ||
           m_clock.nowMs() - qint64(entry.value("seenMs").toDouble()) < m_presenceTimeoutMs;
}

QJsonArray CParticipantLists::withoutAbsent(QJsonArray entries) const
{
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (!isPresent(entries.at(i).toObject())) {
            entries.removeAt(i);
        }
    }
    return entries;
}

bool CParticipantLists::markSeen(QJsonArray *entries, double participantId) const
{
    for (int i = 0; i < entries->size(); ++i) {
        QJsonObject entry = entries->at(i).toObject();
        if (entry.contains("participantId") && entry.value("participantId").toDouble() == participantId) {
            entry["seenMs"] = double(m_clock.nowMs());
            (*entries)[i] = entry;
            return true;
        }
    }
    return false;
}

QJsonObject CParticipantLists::joinedEntry(int userId, const QString &deviceId, const QString &name,
                                           bool videoMode) const
{
    // Not a counter: a participant id is all a leave needs, so others must
    // not be able to guess it.
    const qint64 participantId = qint64(QRandomGenerator::system()->generate64() >> 12) + 1;
    QJsonObject entry{{"participantId", double(participantId)},
                      {"userId", userId},
                      {"name", name},
                      {"videoMode", videoMode},
                      {"seenMs", double(m_clock.nowMs())}};
    if (!deviceId.isEmpty()) {
        entry["deviceId"] = deviceId;
    }
    return entry;
}

int CParticipantLists::entryTakenOver(const QJsonArray &entries, int userId, const QString &deviceId)
{
    // A guest is nobody the server could tell again: each join is new.
    if (!userId) {
        return -1;
    }
    int invited = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        if (entry.value("userId").toInt() != userId) {
            continue;
        }
        if (!deviceId.isEmpty() && entry.value("deviceId").toString() == deviceId) {
            return i;
        }
        if (invited < 0 && !entry.contains("participantId")) {
            invited = i;
        }
    }
    return invited;
}

bool CParticipantLists::hasPlaceFor(const QJsonArray &entries, const std::set<int> &invited, int userId)
{
    // Guests, and others the meeting does not belong to, take only what
    // leaves a place for each of `invited` (organiser, invited members) not
    // listed yet; one of those takes the place kept for them.
    std::set<int> listed;
    for (const QJsonValue &entry : entries) {
        listed.insert(entry.toObject().value("userId").toInt());
    }
    int kept = 0;
    for (const int member : invited) {
        if (listed.count(member)) {
            continue;
        }
        if (member == userId) {
            return entries.size() < kPerMeeting;
        }
        ++kept;
    }
    return entries.size() + kept < kPerMeeting;
}

std::set<int> CParticipantLists::invitedTo(const QJsonObject &meeting)
{
    std::set<int> invited{meeting.value("applicantId").toInt()};
    for (const QJsonValue &id : meeting.value("userIds").toArray()) {
        invited.insert(id.toInt());
    }
    invited.erase(0);
    return invited;
}

} // namespace confserver
