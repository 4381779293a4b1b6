/*
 * Keeps the meetings as JSON objects keyed by id, hands out their ids and meeting numbers, and
 * prunes what is kept of meetings that are over. A meeting that ends goes through keepEnded, which
 * caps ended meetings per organiser and in all. An ended or deleted meeting also goes through
 * rememberEndedNumber, which keeps its number for a week and up to a count. Forgetting a number
 * also erases its meeting if that meeting is still ended. Status changes must be reported through
 * statusChanged or ended so the ended list stays in step with each meeting's status.
 */
#include "store/cmeetingbook.h"

#include <algorithm>

#include "store/cstoreclock.h"

namespace confserver {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
// Meeting numbers of this range are permanent rooms; they are seeded, never
// handed out to new meetings.
constexpr int kFirstFixedRoom = 8201000;
constexpr int kLastFixedRoom = 8209999;

bool isFixedRoom(int number)
{
    return number >= kFirstFixedRoom && number <= kLastFixedRoom;
}

} // namespace

const QString CMeetingBook::kOngoing = QStringLiteral("ONGOING");
const QString CMeetingBook::kLaunching = QStringLiteral("LAUNCHING");
const QString CMeetingBook::kScheduled = QStringLiteral("SCHEDULED");
const QString CMeetingBook::kEnded = QStringLiteral("ENDED");

bool CMeetingBook::isEnded(const QJsonObject &meeting)
{
    return meeting.value("status").toString() == kEnded;
}

bool CMeetingBook::isRunning(const QJsonObject &meeting)
{
    const QString status = meeting.value("status").toString();
    return status == kOngoing || status == kLaunching;
}

CMeetingBook::CMeetingBook(const CStoreClock &clock) : m_clock(clock)
{
}

// Scans every meeting. A result of 0 means no meeting has the number, since ids handed out here
// start at 1.
int CMeetingBook::idByNumber(int number) const
{
    for (const auto &meeting : m_meetings) {
        if (meeting.second.value("numericId").toInt() == number) {
            return meeting.first;
        }
    }
    return 0;
}

int CMeetingBook::organisedBy(int userId) const
{
    return int(std::count_if(m_meetings.begin(), m_meetings.end(), [userId](const auto &entry) {
        return entry.second.value("applicantId").toInt() == userId && !isEnded(entry.second);
    }));
}

int CMeetingBook::allocateNumber()
{
    // Jumps over the whole permanent range. At 8201000 it returns 8210000, and the next call
    // returns 8210001.
    if (isFixedRoom(m_nextNumber)) {
        m_nextNumber = kLastFixedRoom + 1;
    }
    return m_nextNumber++;
}

void CMeetingBook::clear(int firstNumber)
{
    m_meetings.clear();
    m_endedMeetings.clear();
    m_endedNumbers.clear();
    m_nextId = 1;
    m_nextNumber = firstNumber;
}

void CMeetingBook::addSeeded(QJsonObject meeting)
{
    const qint64 now = m_clock.nowMs();
    // Seeds give times relative to the server's start, so the demo always
    // shows a running meeting and upcoming ones.
    if (!meeting.contains("startTime")) {
        // Minutes are cut to whole minutes before scaling. startInMinutes -30 gives now minus
        // 1,800,000 ms, and a missing value gives now.
        meeting["startTime"] = double(now + qint64(meeting.value("startInMinutes").toDouble()) * kMinuteMs);
    }
    if (!meeting.contains("duration")) {
        // A missing length defaults to 60 minutes, which is 3,600,000 ms.
        meeting["duration"] = double(qint64(meeting.value("durationMinutes").toDouble(60)) * kMinuteMs);
    }
    meeting.remove("startInMinutes");
    meeting.remove("durationMinutes");
    // An id given by the seed is kept and overwrites any meeting with that id; otherwise the next
    // free id is used.
    const int id = meeting.value("id").toInt(m_nextId);
    meeting["id"] = id;
    if (!meeting.contains("numericId")) {
        meeting["numericId"] = allocateNumber();
    }
    if (!meeting.contains("status")) {
        meeting["status"] = kScheduled;
    }
    m_meetings[id] = meeting;
    if (isEnded(meeting)) {
        keepEnded(id);
        rememberEndedNumber(meeting.value("numericId").toInt());
    }
    m_nextId = std::max(m_nextId, id + 1);
    const int number = meeting.value("numericId").toInt();
    // Permanent room numbers do not raise the counter, so seeding room 8201500 leaves new numbers
    // below the range.
    if (!isFixedRoom(number)) {
        m_nextNumber = std::max(m_nextNumber, number + 1);
    }
}

void CMeetingBook::statusChanged(int meetingId)
{
    // Drops the id first, so a meeting is never listed twice and one started again is no longer
    // pruned as ended.
    m_endedMeetings.erase(std::remove(m_endedMeetings.begin(), m_endedMeetings.end(), meetingId),
                          m_endedMeetings.end());
    const QJsonObject &meeting = m_meetings.at(meetingId);
    if (isEnded(meeting)) {
        // The number is read before keepEnded, whose pruning may erase this entry and leave the
        // reference dangling.
        const int number = meeting.value("numericId").toInt();
        keepEnded(meetingId);
        rememberEndedNumber(number);
    }
}

void CMeetingBook::ended(int meetingId)
{
    // The number is read first for the same reason: keepEnded may erase the meeting.
    const int number = m_meetings.at(meetingId).value("numericId").toInt();
    keepEnded(meetingId);
    rememberEndedNumber(number);
}

void CMeetingBook::remove(int meetingId)
{
    const int number = m_meetings.at(meetingId).value("numericId").toInt();
    m_meetings.erase(meetingId);
    rememberEndedNumber(number);
}

void CMeetingBook::setEndedKept(int perOrganiser, int inAll)
{
    // At least one of each is kept, so a zero or negative limit still keeps the newest.
    m_endedPerOrganiserKept = std::max(1, perOrganiser);
    m_endedInAllKept = std::max(1, inAll);
    forgetOldEnded();
}

void CMeetingBook::keepEnded(int meetingId)
{
    m_endedMeetings.push_back(meetingId);
    forgetOldEnded();
}

void CMeetingBook::forgetOldEnded()
{
    // Newest first: what is over the limits by then is the oldest.
    std::map<int, int> keptOf;
    std::deque<int> kept;
    for (auto id = m_endedMeetings.rbegin(); id != m_endedMeetings.rend(); ++id) {
        const auto found = m_meetings.find(*id);
        // Ids whose meeting was already erased, by remove or by number pruning, are left out of
        // the rebuilt list.
        if (found == m_meetings.end()) {
            continue;
        }
        // Counts per applicantId. Walking newest first and using push_front keeps the survivors
        // oldest first. With a per-organiser limit of 1 and ended ids [5, 7] of one organiser, 7
        // is kept and meeting 5 is erased.
        int &organisers = keptOf[found->second.value("applicantId").toInt()];
        if (organisers < m_endedPerOrganiserKept && int(kept.size()) < m_endedInAllKept) {
            ++organisers;
            kept.push_front(*id);
        } else {
            m_meetings.erase(found);
        }
    }
    m_endedMeetings.swap(kept);
}

void CMeetingBook::setEndedNumbersKept(int count)
{
    m_endedNumbersKept = std::max(1, count);
    forgetOldEndedNumbers();
}

void CMeetingBook::rememberEndedNumber(int number)
{
    // Removes any earlier entry for the number, so each appears once and the deque stays ordered
    // by time with the newest at the back.
    m_endedNumbers.erase(std::remove_if(m_endedNumbers.begin(), m_endedNumbers.end(),
                                        [number](const CEndedNumber &ended) { return ended.number == number; }),
                         m_endedNumbers.end());
    m_endedNumbers.push_back(CEndedNumber{number, m_clock.nowMs()});
    forgetOldEndedNumbers();
}

bool CMeetingBook::isEndedNumber(int number)
{
    // Prunes before answering, which is why this query is not const.
    forgetOldEndedNumbers();
    return std::any_of(m_endedNumbers.begin(), m_endedNumbers.end(),
                       [number](const CEndedNumber &ended) { return ended.number == number; });
}

void CMeetingBook::forgetOldEndedNumbers()
{
    const qint64 oldest =
        m_clock.nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(kEndedNumberKeptFor).count();
    // The front is the oldest, so popping stops at the first entry within both the count and the
    // week.
    while (!m_endedNumbers.empty() &&
           (int(m_endedNumbers.size()) > m_endedNumbersKept || m_endedNumbers.front().endedMs < oldest)) {
        const int number = m_endedNumbers.front().number;
        m_endedNumbers.pop_front();
        // What is kept of the meeting goes with its number, or the meeting
        // would still read as over; one started again meanwhile stays.
        const int meetingId = idByNumber(number);
        if (meetingId && isEnded(m_meetings.at(meetingId))) {
            m_meetings.erase(meetingId);
        }
    }
}

} // namespace confserver
