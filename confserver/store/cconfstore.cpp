/*
 * Holds the server's state behind one mutex: the user directory, the meeting book, sign-ins,
 * whiteboard tokens, and the participant lists of meetings and personal rooms. Each API request
 * becomes a CResult carrying either JSON or an error code. Most requests name their caller by a
 * sign-in token, which userOf turns into a user id, with zero meaning refused; rights are then
 * checked against a meeting's organiser, its invited userIds and its participants list. Work whose
 * cost falls on one sender, such as parsing a meeting body or decoding a picture, runs outside the
 * lock, and the token is checked again under it because the sign-in may have ended meanwhile. When
 * the store ends a meeting, it empties the participants and tells each attached board listener,
 * through dropBoards, that the meeting's numeric id has ended. Private helpers such as
 * ownedMeeting, participantsOf, isMember and isAcsLive take no lock and must be called with
 * m_mutex held.
 */
#include "store/cconfstore.h"

#include <algorithm>

#include <QFile>
#include <QRegularExpression>

#include "pictures/cavatarimage.h"
#include "bodies/cjsonbody.h"
#include "store/cmeetingbody.h"
#include "store/cpasswordrules.h"
#include "store/cseedcheck.h"
#include "upgrade/cupgradepackage.h"
#include "bodies/cwholetext.h"

namespace confserver {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
// A meeting scheduled to start within this margin counts as started now.
constexpr qint64 kStartNowMarginMs = kMinuteMs;
// Longest name a participant may give, or a user take.
constexpr int kMaxNameLength = 128;
// Feedback text limits, counted in UTF-16 code units as QString::size counts them.
constexpr int kMaxFeedbackContactLength = 256;
constexpr int kMaxFeedbackDescriptionLength = 1000;
// A ring's caller and number, kept until the callee's client takes it.
constexpr int kMaxRingTextLength = 128;

// Accepts only 1 to 9 ASCII digits, so toInt cannot overflow an int (999999999 is the largest).
// Leading zeros pass ("007" gives 7), while a sign, a space or an empty text fails and leaves
// *value untouched.
bool parseWhole(const QString &text, int *value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch()) {
        return false;
    }
    *value = text.toInt();
    return true;
}

bool parseObject(const QByteArray &body, QJsonObject *object)
{
    return CJsonBody::parseObject(body, object);
}

// What one user may read of another: no password fields at all.
QJsonObject withoutSecrets(QJsonObject user)
{
    // Works on its own copy, so removing the password fields leaves the directory's user as it
    // was.
    user.remove(QStringLiteral("password"));
    user.remove(QStringLiteral("sipPassword"));
    return user;
}

bool isEnded(const QJsonObject &meeting)
{
    return CMeetingBook::isEnded(meeting);
}

bool isRunning(const QJsonObject &meeting)
{
    return CMeetingBook::isRunning(meeting);
}

// Given both for a meeting not yet started and for one that has ended; both carry kMeetingEnded.
CResult notRunning()
{
    return CResult::error(codes::kMeetingEnded, QStringLiteral("The meeting is not running"));
}

// The caller's device, when the join names one: digits, as the whiteboard's
// device ids. False for anything else.
bool readDeviceId(const QJsonObject &request, QString *deviceId)
{
    // An absent or null deviceId succeeds and leaves *deviceId as the caller set it. A JSON number
    // is printed with no decimals, so 42 reads as "42" and 4.6 as "5". A negative number, one of
    // more than 20 digits, a boolean, or a text with a non-digit fails.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    const QJsonValue value = request.value("deviceId");
    if (value.isUndefined() || value.isNull()) {
        return true;
    }
    const QString text = value.isDouble() ? QString::number(value.toDouble(), 'f', 0) : value.toString();
    if (!digits.match(text).hasMatch()) {
        return false;
    }
    *deviceId = text;
    return true;
}

// The count in the message is kParticipantsPerMeeting, for rooms as for meetings.
CResult meetingFull()
{
    return CResult::error(codes::kMeetingFull,
                          QStringLiteral("The meeting is full: %1 take part, or are invited and kept a place")
                              .arg(CConfStore::kParticipantsPerMeeting));
}

} // namespace

CConfStore::CConfStore() = default;

bool CConfStore::parseNumber(const QString &text, int *number)
{
    return parseWhole(text, number);
}

// An unreadable file is reported through *error only when error is not null; a file that opens is
// handed whole to loadSeed.
bool CConfStore::loadSeedFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("cannot read %1").arg(path);
        }
        return false;
    }
    return loadSeed(file.readAll(), error);
}

// Replaces the whole state with the seed. Parsing and the CSeedCheck range check run before the
// lock, so a seed that fails either one changes nothing.
bool CConfStore::loadSeed(const QByteArray &json, QString *error)
{
    QJsonObject seed;
    if (!parseObject(json, &seed)) {
        if (error) {
            *error = QStringLiteral("the seed is not a JSON object");
        }
        return false;
    }
    QString outOfRange;
    if (!CSeedCheck::numbers(seed, &outOfRange)) {
        if (error) {
            *error = QStringLiteral("the seed's %1").arg(outOfRange);
        }
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each meeting's boards are told it ended while the old book still holds it; clearing the book
    // first would leave nothing to name.
    for (const auto &meeting : m_meetings.all()) {
        dropBoards(meeting.second);
    }
    const qint64 now = m_clock.nowMs();
    m_directory.loadSeed(seed, now);
    // Meeting numbering restarts at the seed's firstMeetingNumber, or at 80001 when the seed has
    // none.
    m_meetings.clear(seed.value("firstMeetingNumber").toInt(80001));
    m_lists.clearRooms();
    // Sign-ins, SIP registrations and whiteboard tokens all go with the old directory, so none
    // outlives the users it was issued against.
    m_signIns.clear();
    m_sipRegistrations.clear();
    m_boardTokens.clear();
    for (const QJsonValue &value : seed.value("meetings").toArray()) {
        m_meetings.addSeeded(value.toObject());
    }
    return true;
}

void CConfStore::setTokenLifetime(std::chrono::milliseconds lifetime, std::chrono::milliseconds renewal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signIns.setLifetime(lifetime, renewal);
}

int CConfStore::sessionCount(int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signIns.liveCount(userId);
}

// Moves m_clock, from which this file reads every now it uses.
void CConfStore::advanceClock(std::chrono::milliseconds by)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock.advance(by);
}

int CConfStore::tokenCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signIns.count();
}

QString CConfStore::issueToken(int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signIns.issue(userId);
}

// Takes the lock through userOfToken, so it must be called without m_mutex held: the mutex is not
// recursive.
bool CConfStore::isTokenLive(const QString &token)
{
    return userOfToken(token) != 0;
}

int CConfStore::userOfToken(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return userOf(token);
}

void CConfStore::expireToken(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signIns.expire(token);
}

// Generated meetings start an hour from now and follow one another every 30 minutes, each lasting
// 30 minutes; the third (i = 2) starts at now + 120 minutes. They are scheduled, with only the
// applicant invited and no participants list.
void CConfStore::addGeneratedMeetings(int count, int applicantId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 start = m_clock.nowMs() + kMinuteMs * 60;
    for (int i = 0; i < count; ++i) {
        QJsonObject meeting;
        const int id = m_meetings.takeId();
        meeting["id"] = id;
        meeting["numericId"] = m_meetings.allocateNumber();
        meeting["name"] = QStringLiteral("Generated meeting %1").arg(i + 1);
        meeting["startTime"] = double(start + qint64(i) * kMinuteMs * 30);
        meeting["duration"] = double(kMinuteMs * 30);
        meeting["confPassword"] = QString();
        meeting["remarks"] = QStringLiteral("Weekly sync of team %1").arg(i % 50);
        meeting["status"] = CMeetingBook::kScheduled;
        meeting["applicantId"] = applicantId;
        meeting["userIds"] = QJsonArray{applicantId};
        // Written straight into the book's map, without the organiser limit that addMeeting keeps.
        m_meetings.all()[id] = meeting;
    }
}

void CConfStore::addGeneratedUsers(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directory.addGenerated(count, m_clock.nowMs());
}

bool CConfStore::setMeetingStatus(int meetingId, const QString &status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_meetings.all().find(meetingId);
    if (found == m_meetings.all().end()) {
        return false;
    }
    // The status string is stored as given.
    found->second["status"] = status;
    // Any status the store does not count as running empties the participants and ends the boards.
    // Setting a running meeting back to scheduled therefore also clears who was in it.
    if (!isRunning(found->second)) {
        found->second.remove("participants");
        dropBoards(found->second);
    }
    // m_meetings.statusChanged hears of every change, whether or not the meeting runs.
    m_meetings.statusChanged(meetingId);
    return true;
}

void CConfStore::setEndedMeetingsKept(int perOrganiser, int inAll)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_meetings.setEndedKept(perOrganiser, inAll);
}

void CConfStore::setEndedNumbersKept(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_meetings.setEndedNumbersKept(count);
}

// Takes no lock; callers hold m_mutex. A number the book remembers as ended answers kMeetingEnded,
// and any other number answers kMeetingUnavailable.
CResult CConfStore::meetingGone(int number)
{
    if (m_meetings.isEndedNumber(number)) {
        return CResult::error(codes::kMeetingEnded, QStringLiteral("The meeting has ended"));
    }
    return CResult::error(codes::kMeetingUnavailable, QStringLiteral("The meeting does not exist"));
}

bool CConfStore::isMeetingRunning(int meetingNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int meetingId = m_meetings.idByNumber(meetingNumber);
    return meetingId && isRunning(m_meetings.all().at(meetingId));
}

void CConfStore::attachBoards(const std::shared_ptr<IMeetingEndListener> &boards)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Listeners are held weakly, so the store keeps none of them alive. Those already gone are
    // pruned here before the new one is added, which keeps the list from growing.
    m_boards.erase(std::remove_if(m_boards.begin(), m_boards.end(),
                                  [](const std::weak_ptr<IMeetingEndListener> &kept) { return kept.expired(); }),
                   m_boards.end());
    m_boards.push_back(boards);
}

// Runs under m_mutex and calls each live listener while holding it, so a listener's meetingEnded
// must not call back into a store method that locks. A missing numericId reads as 0.
void CConfStore::dropBoards(const QJsonObject &meeting)
{
    for (const std::weak_ptr<IMeetingEndListener> &kept : m_boards) {
        if (const std::shared_ptr<IMeetingEndListener> boards = kept.lock()) {
            boards->meetingEnded(meeting.value("numericId").toInt());
        }
    }
}

// The id of the first user in the directory's own order, or 0 when the directory is empty.
int CConfStore::firstUserId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto &users = m_directory.users();
    return users.empty() ? 0 : users.begin()->first;
}

int CConfStore::userCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_directory.users().size());
}

CResult CConfStore::tokenError() const
{
    return CResult::error(codes::kInvalidToken, QStringLiteral("Invalid token"));
}

// Every user comes without password fields, the caller included; user() is the call that shows a
// caller its own record.
CResult CConfStore::users(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!userOf(token)) {
        return tokenError();
    }
    QJsonArray users;
    for (const auto &user : m_directory.users()) {
        users.append(withoutSecrets(m_directory.userJson(user.second)));
    }
    return CResult::ok(users);
}

CResult CConfStore::user(const QString &token, const QString &id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int caller = userOf(token);
    if (!caller) {
        return tokenError();
    }
    int userId = 0;
    // A text that is not 1 to 9 digits answers the same as an unknown id.
    if (!parseWhole(id, &userId) || !m_directory.users().count(userId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("No such user"));
    }
    const QJsonObject user = m_directory.userJson(m_directory.users().at(userId));
    return CResult::ok(userId == caller ? user : withoutSecrets(user));
}

CResult CConfStore::contacts(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int owner = userOf(token);
    if (!owner) {
        return tokenError();
    }
    QJsonArray contacts;
    for (const auto &contact : m_directory.contactsOf(owner)) {
        contacts.append(m_directory.contactJson(contact.first, owner, contact.second, isOnline(contact.second)));
    }
    return CResult::ok(contacts);
}

CResult CConfStore::addContact(const QString &token, const QByteArray &body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int owner = userOf(token);
    if (!owner) {
        return tokenError();
    }
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    // A missing or non-integer userId reads as 0 and goes to the directory check like any other
    // id.
    const int userId = request.value("userId").toInt();
    if (!m_directory.users().count(userId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("No such user"));
    }
    const int contactId = m_directory.addContact(owner, userId);
    return CResult::ok(m_directory.contactJson(contactId, owner, userId, isOnline(userId)));
}

CResult CConfStore::deleteContact(const QString &token, const QString &id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int owner = userOf(token);
    if (!owner) {
        return tokenError();
    }
    int contactId = 0;
    // An unknown contact answers kInvalidParameter, while another owner's contact answers
    // kNoPermission.
    if (!parseWhole(id, &contactId) || !m_directory.contactOwner(contactId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("No such contact"));
    }
    if (m_directory.contactOwner(contactId) != owner) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Not your contact"));
    }
    m_directory.deleteContact(contactId);
    return CResult::empty();
}

CResult CConfStore::meetings(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    QJsonArray meetings;
    // Lists every meeting that has not ended and that the caller organises or is invited to
    // through userIds.
    for (const auto &entry : m_meetings.all()) {
        const QJsonObject &meeting = entry.second;
        const bool invited = meeting.value("userIds").toArray().contains(userId);
        if (!isEnded(meeting) && (invited || meeting.value("applicantId").toInt() == userId)) {
            meetings.append(m_directory.meetingJson(meeting));
        }
    }
    return CResult::ok(meetings);
}

CResult CConfStore::addMeeting(const QString &token, const QByteArray &body)
{
    // A first token check that takes and releases the lock, so a caller without a sign-in is
    // refused before its body is parsed.
    if (!isTokenLive(token)) {
        return tokenError();
    }
    // Read outside the lock: a large body costs its sender, not everyone
    // else waiting for the store.
    CMeetingBody fields;
    const CResult read = CMeetingBody::read(body, &fields);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked again under the lock, because the sign-in may have ended while the body was read. A
    // token error is reported before any error in the body.
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    if (read.isError()) {
        return read;
    }
    // Every user the body invites must be in the directory, checked under the lock against the
    // directory as it stands.
    const CResult invited = fields.checkUsers([this](int id) { return m_directory.users().count(id) > 0; });
    if (invited.isError()) {
        return invited;
    }
    if (m_meetings.organisedBy(userId) >= kMeetingsPerUser) {
        return CResult::error(
            codes::kOutOfRange,
            QStringLiteral("You organise %1 meetings that have not ended, as many as one may").arg(kMeetingsPerUser));
    }
    QJsonObject meeting;
    fields.applyTo(&meeting);
    const int id = m_meetings.takeId();
    meeting["id"] = id;
    meeting["numericId"] = m_meetings.allocateNumber();
    meeting["applicantId"] = userId;
    // A start within kStartNowMarginMs counts as now. With now at 1,000,000 ms, a startTime of
    // 1,050,000 is at most 1,060,000, so the meeting opens ongoing with its organiser as its one
    // participant.
    const bool startsNow = qint64(meeting.value("startTime").toDouble()) <= m_clock.nowMs() + kStartNowMarginMs;
    meeting["status"] = startsNow ? CMeetingBook::kOngoing : CMeetingBook::kScheduled;
    meeting["participants"] = QJsonArray{QJsonObject{{"userId", userId}, {"videoMode", true}}};
    m_meetings.all()[id] = meeting;
    return CResult::ok(m_directory.meetingJson(meeting));
}

// Takes no lock; callers hold m_mutex. Fills *userId and *meetingId as it goes, and lets through
// the organiser or a user whose record has systemmanager set; any meeting status passes.
CResult CConfStore::ownedMeeting(const QString &token, const QString &id, int *userId, int *meetingId) const
{
    *userId = userOf(token);
    if (!*userId) {
        return tokenError();
    }
    if (!parseWhole(id, meetingId) || !m_meetings.all().count(*meetingId)) {
        return CResult::error(codes::kMeetingMissing, QStringLiteral("Meeting does not exist"));
    }
    const bool organiser = m_meetings.all().at(*meetingId).value("applicantId").toInt() == *userId;
    // systemmanager lets a user change any meeting, not only the ones they organise.
    if (!organiser && !m_directory.users().at(*userId).value("systemmanager").toBool()) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Only the organiser may change the meeting"));
    }
    return CResult();
}

CResult CConfStore::editMeeting(const QString &token, const QString &id, const QByteArray &body)
{
    int userId = 0;
    int meetingId = 0;
    {
        // Who may change the meeting is told before the body is read, as
        // before any other work.
        std::lock_guard<std::mutex> lock(m_mutex);
        const CResult access = editableMeeting(token, id, &userId, &meetingId);
        if (access.isError()) {
            return access;
        }
    }
    // Read outside the lock: a large body costs its sender, not everyone
    // else waiting for the store.
    CMeetingBody fields;
    const CResult read = CMeetingBody::read(body, &fields);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Asked again: the meeting may have ended, or the sign-in gone, meanwhile.
    const CResult access = editableMeeting(token, id, &userId, &meetingId);
    if (access.isError()) {
        return access;
    }
    if (read.isError()) {
        return read;
    }
    const CResult invited = fields.checkUsers([this](int id) { return m_directory.users().count(id) > 0; });
    if (invited.isError()) {
        return invited;
    }
    // The change is made on a copy and stored whole, after the status is settled.
    QJsonObject meeting = m_meetings.all().at(meetingId);
    fields.applyTo(&meeting);
    // An edit that moves a meeting not yet running to within the start margin starts it. Its list
    // then becomes the editing caller alone, who may be a system manager rather than the
    // organiser.
    if (!isRunning(meeting) && qint64(meeting.value("startTime").toDouble()) <= m_clock.nowMs() + kStartNowMarginMs) {
        meeting["status"] = CMeetingBook::kOngoing;
        meeting["participants"] = QJsonArray{QJsonObject{{"userId", userId}, {"videoMode", true}}};
    }
    m_meetings.all()[meetingId] = meeting;
    return CResult::ok(m_directory.meetingJson(meeting));
}

// Adds one check to ownedMeeting's: an ended meeting can no longer be changed.
CResult CConfStore::editableMeeting(const QString &token, const QString &id, int *userId, int *meetingId) const
{
    const CResult access = ownedMeeting(token, id, userId, meetingId);
    if (access.isError()) {
        return access;
    }
    if (isEnded(m_meetings.all().at(*meetingId))) {
        return CResult::error(codes::kMeetingEnded, QStringLiteral("The meeting has ended"));
    }
    return CResult();
}

CResult CConfStore::deleteMeeting(const QString &token, const QString &id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int userId = 0;
    int meetingId = 0;
    const CResult access = ownedMeeting(token, id, &userId, &meetingId);
    if (access.isError()) {
        return access;
    }
    // A running meeting must be terminated first; a scheduled or ended one is removed outright.
    if (isRunning(m_meetings.all().at(meetingId))) {
        return CResult::error(codes::kMeetingRunning, QStringLiteral("The meeting is in progress"));
    }
    m_meetings.remove(meetingId);
    return CResult::empty();
}

CResult CConfStore::terminateMeeting(const QString &token, const QString &id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int userId = 0;
    int meetingId = 0;
    const CResult access = ownedMeeting(token, id, &userId, &meetingId);
    if (access.isError()) {
        return access;
    }
    // A reference into the book, so the changes below land in the stored meeting.
    QJsonObject &meeting = m_meetings.all().at(meetingId);
    if (!isRunning(meeting)) {
        return notRunning();
    }
    // The meeting is marked ended and emptied, and its boards are told, before m_meetings.ended
    // hears of it.
    meeting["status"] = CMeetingBook::kEnded;
    meeting.remove("participants");
    dropBoards(meeting);
    m_meetings.ended(meetingId);
    return CResult::empty();
}

// Takes no lock; callers hold m_mutex. A callerId of 0 marks no entry as the caller's own.
CResult CConfStore::participantsOf(const QString &number, double callerId) const
{
    int meetingNumber = 0;
    if (!parseWhole(number, &meetingNumber)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The meeting number is not a number"));
    }
    const int meetingId = m_meetings.idByNumber(meetingNumber);
    if (!meetingId) {
        // A number that is no meeting but is a user's room answers with that room's list, or with
        // an empty one when nobody is in it.
        if (m_directory.byRoom(number)) {
            // A personal room is always open: whoever is in it now.
            const QJsonArray *room = m_lists.findRoom(number);
            return CResult::ok(participantsJson(room ? *room : QJsonArray(), callerId));
        }
        return CResult::error(codes::kMeetingMissing, QStringLiteral("Meeting does not exist"));
    }
    const QJsonObject &meeting = m_meetings.all().at(meetingId);
    const QJsonArray entries = meeting.value("participants").toArray();
    // Who dialled into a meeting before its start is in it all the same.
    const bool joined = std::any_of(entries.begin(), entries.end(), [this](const QJsonValue &entry) {
        // An entry counts here only when it carries a participantId and m_lists still takes it as
        // present.
        return entry.toObject().contains("participantId") && m_lists.isPresent(entry.toObject());
    });
    // A meeting that is not running therefore answers notRunning unless someone has joined it; in
    // that case its list is shown all the same.
    if (!isRunning(meeting) && !joined) {
        return notRunning();
    }
    return CResult::ok(participantsJson(entries, callerId));
}

QJsonArray CConfStore::participantsJson(const QJsonArray &entries, double callerId) const
{
    QJsonArray participants;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // Entries that m_lists no longer takes as present are left out.
        if (!m_lists.isPresent(entry)) {
            continue;
        }
        const int userId = entry.value("userId").toInt();
        const auto user = m_directory.users().find(userId);
        QJsonObject participant;
        participant["userId"] = userId;

        // videoMode defaults to true and halfDuplex to false when the entry lacks them.
        participant["videoMode"] = entry.value("videoMode").toBool(true);
        participant["halfDuplex"] = entry.value("halfDuplex").toBool(false);
        if (user != m_directory.users().end()) {
            participant["name"] = user->second.value("displayName").toString();
            participant["sipUserName"] = user->second.value("sipUserName").toString();
            // Kept in seconds and sent in milliseconds: 1700 becomes 1700000.
            participant["userLastModifiedTime"] = user->second.value("lastModifiedTime").toDouble() * 1000;
        } else if (userId == 0 && entry.contains("participantId")) {
            // A guest who joined: known by the name it gave.
            participant["name"] = entry.value("name").toString();
            // A guest has no SIP name and 0 as its modification time.
            participant["sipUserName"] = QString();
            participant["userLastModifiedTime"] = 0;
        } else {
            // An entry whose user is not in the directory is left out, as is a user-0 entry
            // without a participantId.
            continue;
        }
        // Compared as doubles, since JSON stores every number that way.
        if (callerId != 0 && entry.value("participantId").toDouble() == callerId) {
            participant["self"] = true;
        }
        participants.append(participant);
    }
    return participants;
}

bool CConfStore::isMember(const QJsonObject &meeting, int userId) const
{
    // Guests join as user 0, so a guest is never a member.
    if (userId == 0) {
        return false;
    }
    if (meeting.value("applicantId").toInt() == userId) {
        return true;
    }
    // The invited are listed from the start; who joins is added on joining.
    const QJsonArray entries = meeting.value("participants").toArray();
    // Besides the organiser, membership needs an entry with the user's id that m_lists takes as
    // present.
    return std::any_of(entries.begin(), entries.end(), [this, userId](const QJsonValue &entry) {
        return entry.toObject().value("userId").toInt() == userId && m_lists.isPresent(entry.toObject());
    });
}

CResult CConfStore::participants(const QString &token, const QString &number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    int meetingNumber = 0;
    // A number that does not parse, or that names no meeting, skips both checks below and goes to
    // participantsOf, which answers for rooms and missing meetings.
    const int meetingId = parseWhole(number, &meetingNumber) ? m_meetings.idByNumber(meetingNumber) : 0;
    // Ending a meeting empties its list, and with it what made its people
    // members: they must hear that it ended, not that they have no right to
    // ask. That it ended is no secret (the engine API tells anyone).
    if (meetingId && isEnded(m_meetings.all().at(meetingId))) {
        return notRunning();
    }
    // Those invited may see who is in it before they join.
    if (meetingId && !isMember(m_meetings.all().at(meetingId), userId) &&
        !CParticipantLists::invitedTo(m_meetings.all().at(meetingId)).count(userId)) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Not a member of this meeting"));
    }
    return participantsOf(number);
}

CResult CConfStore::acsToken(const QString &token, const QString &number, const QString &deviceId,
                             const QString &edgeHost)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    // Device ids are 1 to 20 digits, the same as readDeviceId accepts on a join.
    static const QRegularExpression device(QStringLiteral("^[0-9]{1,20}$"));
    int meetingNumber = 0;
    if (!parseWhole(number, &meetingNumber) || !device.match(deviceId).hasMatch()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("confNumericId and deviceId must be numbers"));
    }
    const int meetingId = m_meetings.idByNumber(meetingNumber);
    if (!meetingId) {
        return CResult::error(codes::kMeetingMissing, QStringLiteral("Meeting does not exist"));
    }
    if (!isRunning(m_meetings.all().at(meetingId))) {
        return notRunning();
    }
    if (!isMember(m_meetings.all().at(meetingId), userId)) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Not a member of this meeting"));
    }
    const CAcsGrant grant{userId, meetingNumber, deviceId};
    QJsonObject reply;
    // Both edge addresses are the edgeHost the caller passes in.
    reply["internalEdgeIp"] = edgeHost;
    reply["externalEdgeIp"] = edgeHost;
    // The device's existing token is handed back only when it came from this same sign-in and is
    // still live. Otherwise a new one is issued, which also forgets the device's old one. Asking
    // twice with one sign-in gives the same token, and signing in again gives a new one.
    const QString given = m_boardTokens.ofDevice(grant);
    const CBoardTokens::CState *state = m_boardTokens.find(given);
    if (state && state->issuer == token && isAcsLive(*state)) {
        reply["acsJsonWebToken"] = given;
        return CResult::ok(reply);
    }
    // issue also forgets the sign-in's oldest token once that sign-in holds
    // CBoardTokens::kPerSignIn.
    reply["acsJsonWebToken"] = m_boardTokens.issue(grant, token, m_clock.nowMs());
    return CResult::ok(reply);
}

bool CConfStore::acsGrant(const QString &jwt, CAcsGrant *grant)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const CBoardTokens::CState *state = m_boardTokens.find(jwt);
    if (!state || !isAcsLive(*state)) {
        return false;
    }
    // grant may be null when the caller only asks whether the token is live.
    if (grant) {
        *grant = state->grant;
    }
    return true;
}

void CConfStore::expireAcsToken(const QString &jwt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boardTokens.expire(jwt);
}

// Takes no lock; callers hold m_mutex. An expired flag refuses at once, before any lookup.
bool CConfStore::isAcsLive(const CBoardTokens::CState &state) const
{
    if (state.expired) {
        return false;
    }
    // The holder must still be signed in with the sign-in the token came
    // from, and still be in the meeting: one who left, or signed out, no
    // longer reads or draws on its board.
    const int meetingId = m_meetings.idByNumber(state.grant.meetingNumber);
    return meetingId && isRunning(m_meetings.all().at(meetingId)) && userOf(state.issuer) == state.grant.userId &&
           isMember(m_meetings.all().at(meetingId), state.grant.userId);
}

int CConfStore::acsTokenCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boardTokens.count();
}

CResult CConfStore::features()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QJsonObject &organisation = m_directory.organisation();
    QJsonObject features;
    features["apiVersion"] = QStringLiteral("v1");
    // Each value falls back to its default when the organisation record lacks it; whiteboard is
    // always on.
    features["enableChangePassword"] = organisation.value("enableChangePassword").toBool(true);
    features["appServerType"] = organisation.value("appServerType").toString(QStringLiteral("UCM"));
    features["urlSuffixForPC"] = organisation.value("urlSuffixForPC").toString();
    features["whiteboard"] = true;
    return CResult::ok(features);
}

CResult CConfStore::login(const QByteArray &body)
{
    // The body is parsed before the lock, so a malformed one costs nobody else.
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    const QString account = request.value("account").toString();
    const QString password = request.value("password").toString();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Users are tried in directory order, and the first whose name and password both match signs
    // in. An unknown account and a wrong password answer the same kInvalidLogin.
    for (const auto &user : m_directory.users()) {
        if (!CUserDirectory::isNamed(user.second, account) || user.second.value("password").toString() != password) {
            continue;
        }
        // Only the account's owner learns that it is locked or not in use:
        // without the password every refusal reads the same.
        const QString state = user.second.value("accountState").toString();
        if (state == QLatin1String("locked")) {
            return CResult::error(codes::kAccountLocked, QStringLiteral("Account is locked"));
        }
        if (state == QLatin1String("unused")) {
            return CResult::error(codes::kAccountUnused, QStringLiteral("Account is not used"));
        }
        QJsonObject reply;
        reply["token"] = m_signIns.issue(user.first);
        reply["user"] = m_directory.userJson(user.second);
        return CResult::ok(reply);
    }
    return CResult::error(codes::kInvalidLogin, QStringLiteral("Invalid username or password"));
}

int CConfStore::accountUserId(const QString &account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_directory.byAccount(account);
}

CResult CConfStore::refreshUser(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token, true);
    if (!userId) {
        return tokenError();
    }
    QJsonObject reply;
    // The reply carries the token m_signIns.renewed gives for this one, together with the user's
    // full record, password fields included.
    reply["token"] = m_signIns.renewed(token);
    reply["user"] = m_directory.userJson(m_directory.users().at(userId));
    return CResult::ok(reply);
}

CResult CConfStore::changeDisplayName(const QString &token, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    // Cleaned by CWholeText after trimming, then checked. An empty result is refused, and the
    // length, counted in UTF-16 code units, may be at most kMaxNameLength.
    const QString name = CWholeText::clean(request.value("displayName").toString().trimmed());
    if (name.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The display name is empty"));
    }
    if (name.size() > kMaxNameLength) {
        return CResult::tooLong(QStringLiteral("The display name"), kMaxNameLength);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    QJsonObject &user = m_directory.users().at(userId);
    user["displayName"] = name;
    // lastModifiedTime is whole seconds: 90,500 ms gives 90.
    user["lastModifiedTime"] = double(m_clock.nowMs() / 1000);
    return CResult::ok(QJsonObject{{"displayName", name}});
}

// Needs no sign-in: the callee is found by account alone, and only the caller's texts are cleaned
// and bounded.
CResult CConfStore::ring(const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    const QString account = request.value("account").toString();
    const QString from = CWholeText::clean(request.value("from").toString());
    const QString number = CWholeText::clean(request.value("number").toString());
    if (account.isEmpty() || from.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("account and from are required"));
    }
    if (from.size() > kMaxRingTextLength) {
        return CResult::tooLong(QStringLiteral("from"), kMaxRingTextLength);
    }
    if (number.size() > kMaxRingTextLength) {
        return CResult::tooLong(QStringLiteral("number"), kMaxRingTextLength);
    }
    int userId = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the account lookup needs the store's lock; m_rings is reached after the lock is
        // released.
        userId = m_directory.byAccount(account);
    }
    if (!userId) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("No such account"));
    }
    QJsonObject call;
    call["from"] = from;
    call["number"] = number;
    // audioOnly reads as false when absent.
    call["audioOnly"] = request.value("audioOnly").toBool();
    m_rings.ring(userId, call);
    return CResult::ok(QJsonObject());
}

// userOf runs under the lock, and m_rings.take runs after it is released. An empty call leaves the
// reply without an incoming field.
CResult CConfStore::takeIncoming(const QString &token)
{
    int userId = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        userId = userOf(token, false);
    }
    if (!userId) {
        return tokenError();
    }
    QJsonObject reply;
    const QJsonObject call = m_rings.take(userId);
    if (!call.isEmpty()) {
        reply["incoming"] = call;
    }
    return CResult::ok(reply);
}

bool CConfStore::hasWaitingRing() const
{
    return m_rings.hasWaiting();
}

CResult CConfStore::passwordPolicy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return CResult::ok(CPasswordRules::policy(CPasswordRules::isOwnPolicy(m_directory.organisation())));
}

CResult CConfStore::changePassword(const QString &token, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    const QString password = request.value("newPassword").toString();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The policy is judged here, but a refusal waits: a bad token, and then a wrong old password,
    // are reported before a weak new one.
    const bool accepted = CPasswordRules::accepts(CPasswordRules::isOwnPolicy(m_directory.organisation()), password);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    QJsonObject &user = m_directory.users().at(userId);
    if (user.value("password").toString() != request.value("oldPassword").toString()) {
        return CResult::error(codes::kWrongCredentials, QStringLiteral("The old password is wrong"));
    }
    if (!accepted) {
        return CResult::error(codes::kPasswordPolicy, QStringLiteral("The new password breaks the password policy"));
    }
    // The new password is stored as given, and passwordModifiedByUser marks it as the user's own.
    user["password"] = password;
    user["passwordModifiedByUser"] = true;
    // Whoever had the old password may have signed in with it: the
    // account's other sign-ins end. The one that changed it goes on.
    for (const QString &other : m_signIns.tokensOf(userId)) {
        if (other != token) {
            m_signIns.forget(other);
        }
    }
    return CResult::ok(QJsonObject());
}

CResult CConfStore::uploadAvatar(const QString &token, const QByteArray &image)
{
    int userId = 0;
    {
        // Who may upload is settled before any work is spent on the picture.
        std::lock_guard<std::mutex> lock(m_mutex);
        userId = userOf(token);
        if (!userId) {
            return tokenError();
        }
    }
    // One upload per user is counted in m_pictureUploads before decoding, whether or not the
    // picture then decodes.
    if (!takePictureUpload(userId)) {
        return CResult::error(codes::kTooManyAttempts, QStringLiteral("Too many pictures, try again later"));
    }
    QByteArray kept;
    // CAvatarImage::keep writes the kept bytes into kept; only a Picture result goes on.
    switch (CAvatarImage::keep(image, userId, CAvatarImage::Kept::Avatar, &kept)) {
    case CAvatarImage::Decoded::Picture:
        break;
    case CAvatarImage::Decoded::NotAPicture:
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The body is not an image"));
    case CAvatarImage::Decoded::TooLarge:
        return CResult::error(codes::kInvalidParameter,
                              QStringLiteral("The picture is larger than %1 x %1 pixels").arg(CAvatarImage::kMaxSide));
    case CAvatarImage::Decoded::TooComplex:
        return CResult::error(codes::kInvalidParameter,
                              QStringLiteral("The picture is made of more parts than the server decodes"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Asked again, because decoding ran without the lock and the sign-in may have ended or changed
    // user meanwhile.
    if (userOf(token) != userId) {
        return tokenError();
    }
    m_directory.setAvatar(userId, kept);
    // lastModifiedTime moves too, so clients see that the user changed.
    m_directory.users().at(userId)["lastModifiedTime"] = double(m_clock.nowMs() / 1000);
    return CResult::ok(QJsonObject{{"imageURL", CUserDirectory::avatarPath(userId)}});
}

void CConfStore::setPictureUploadLimit(int pictures, std::chrono::milliseconds window)
{
    m_pictureUploads.setLimit(pictures, window);
}

bool CConfStore::takePictureUpload(int userId)
{
    // The limiter keys users by their decimal id: user 42 is "42".
    return m_pictureUploads.take(std::to_string(userId));
}

CResult CConfStore::uploadFeedback(const QString &token, const QString &contact, const QString &description,
                                   const QByteArray &archive, const QString &address)
{
    // The text limits are checked before any lock or token.
    if (contact.size() > kMaxFeedbackContactLength) {
        return CResult::tooLong(QStringLiteral("The contact"), kMaxFeedbackContactLength);
    }
    if (description.size() > kMaxFeedbackDescriptionLength) {
        return CResult::tooLong(QStringLiteral("The description"), kMaxFeedbackDescriptionLength);
    }
    CFeedbackRecord record;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty token sends anonymous feedback as user 0; a non-empty token must be live.
        const int userId = token.isEmpty() ? 0 : userOf(token);
        if (!token.isEmpty() && !userId) {
            return tokenError();
        }
        // The record keeps the signed-in user's account name, or stays empty for anonymous
        // feedback.
        record.user = userId ? m_directory.users().at(userId).value("name").toString() : QString();
    }
    // The archive is checked after the token, so a bad token is reported first.
    if (archive.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The feedback is empty"));
    }
    record.contact = CWholeText::clean(contact);
    record.description = CWholeText::clean(description);
    record.address = address;
    // keep returns 0 when the record could not be stored, and the feedback's id otherwise.
    const int id = m_feedback.keep(record, archive);
    if (!id) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The feedback could not be stored"));
    }
    // The reply echoes the archive's size in bytes.
    return CResult::ok(QJsonObject{{"feedbackId", id}, {"size", archive.size()}});
}

int CConfStore::feedbackCount()
{
    return m_feedback.count();
}

std::vector<CFeedbackRecord> CConfStore::feedbacks()
{
    return m_feedback.records();
}

void CConfStore::setFeedbackFolder(const QString &folder)
{
    m_feedback.setFolder(folder);
}

void CConfStore::setFeedbackLimits(int count, qint64 bytes)
{
    m_feedback.setLimits(count, bytes);
}

std::vector<CFeedbackRecord> CConfStore::anonymousFeedbacks()
{
    return m_feedback.anonymous();
}

void CConfStore::removeOwnFiles()
{
    m_feedback.removeOwnFiles();
}

void CConfStore::publishUpgrade(const QString &version, const QString &packageName, const QByteArray &package)
{
    // The bytes are wrapped by CUpgradePackage::fromBytes before being published.
    m_upgrade.publish(version, packageName, CUpgradePackage::fromBytes(package));
}

void CConfStore::publishUpgrade(const QString &version, const QString &packageName,
                                const std::shared_ptr<const CUpgradePackage> &package)
{
    m_upgrade.publish(version, packageName, package);
}

void CConfStore::setUpgradeChecksum(const QByteArray &line, bool published)
{
    m_upgrade.setChecksum(line, published);
}

void CConfStore::setUpgradeUrlAbsolute(bool absolute)
{
    m_upgrade.setUrlAbsolute(absolute);
}

CUpgradeOffer CConfStore::upgradeOffer()
{
    return m_upgrade.offer();
}

CResult CConfStore::meetingInfo(const QString &number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? m_meetings.idByNumber(meetingNumber) : 0;
    // A number that names no meeting may still be a user's room or a user's own call number,
    // checked in that order; both report ongoing with no password. A text that does not parse
    // leaves meetingNumber at 0 and falls through to meetingGone(0).
    if (!meetingId && meetingNumber > 0) {
        // A user's permanent room is always open; a user's own number is a
        // direct call to that user.
        QJsonObject info;
        info["numericId"] = meetingNumber;
        info["status"] = CMeetingBook::kOngoing;
        info["passwordRequired"] = false;
        if (const int owner = m_directory.byRoom(number)) {
            info["name"] =
                QStringLiteral("%1's room").arg(m_directory.users().at(owner).value("displayName").toString());
            return CResult::ok(info);
        }
        if (const int callee = m_directory.byCallNumber(number)) {
            info["name"] = m_directory.users().at(callee).value("displayName").toString();
            info["pointToPoint"] = true;
            return CResult::ok(info);
        }
    }
    if (!meetingId || isEnded(m_meetings.all().at(meetingId))) {
        return meetingGone(meetingNumber);
    }
    const QJsonObject &meeting = m_meetings.all().at(meetingId);
    QJsonObject info;
    info["numericId"] = meetingNumber;
    info["status"] = meeting.value("status").toString();
    // A meeting asks for a password when its confPassword is not empty.
    const bool passwordRequired = !meeting.value("confPassword").toString().isEmpty();
    info["passwordRequired"] = passwordRequired;
    // Anyone may dial a number; what a password protects is told only
    // after the password.
    if (!passwordRequired) {
        info["name"] = meeting.value("name").toString();
    }
    // waitQueue is sent only when it is positive.
    if (meeting.value("waitQueue").toInt() > 0) {
        info["waitQueue"] = meeting.value("waitQueue").toInt();
    }
    return CResult::ok(info);
}

CResult CConfStore::meetingState(const QString &number, const QString &participantId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    if (!parseWhole(number, &meetingNumber)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The meeting number is not a number"));
    }
    const int meetingId = m_meetings.idByNumber(meetingNumber);
    // A person's room stays open, and a person's own number is no meeting
    // that could end: a call to them is rung with it.
    const bool room = !meetingId && m_directory.byRoom(number);
    const bool person = !meetingId && !room && m_directory.byCallNumber(number);
    // For a number with no meeting id, ended comes from the book's memory of ended numbers.
    const bool ended = meetingId ? isEnded(m_meetings.all().at(meetingId)) : m_meetings.isEndedNumber(meetingNumber);
    // A number that never was a meeting has not ended: it is none.
    if (!meetingId && !room && !person && !ended) {
        return meetingGone(meetingNumber);
    }
    bool numeric = false;
    const double caller = participantId.toDouble(&numeric);
    // Without a numeric participantId, or for an ended meeting or a person's number, only the
    // ended flag is answered and nothing changes.
    if (!numeric || ended || person) {
        return CResult::ok(QJsonObject{{"ended", ended}});
    }
    // The engine in the call asks: its entry stays listed.
    QJsonArray entries = m_lists.withoutAbsent(room ? m_lists.room(number)
                                                    : m_meetings.all().at(meetingId).value("participants").toArray());
    // markSeen refreshes the caller's entry. The list, with absent entries already dropped, is
    // written back only when markSeen reports a change.
    if (m_lists.markSeen(&entries, caller)) {
        if (room) {
            m_lists.room(number) = entries;
        } else {
            m_meetings.all().at(meetingId)["participants"] = entries;
        }
    }
    return CResult::ok(QJsonObject{{"ended", ended}});
}

void CConfStore::setPresenceTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lists.setPresenceTimeout(timeout);
}

bool CConfStore::belongsTo(const QString &token, int meetingNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty or dead token, or a number that names no meeting, answers false, and so does a room
    // number. Users invited through userIds belong as well as members do.
    const int userId = token.isEmpty() ? 0 : userOf(token);
    const int meetingId = userId ? m_meetings.idByNumber(meetingNumber) : 0;
    if (!meetingId) {
        return false;
    }
    const QJsonObject &meeting = m_meetings.all().at(meetingId);
    return isMember(meeting, userId) || meeting.value("userIds").toArray().contains(userId);
}

CResult CConfStore::checkMeetingPassword(const QString &number, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    // An unknown number and an ended meeting answer alike, through meetingGone.
    const int meetingId = parseWhole(number, &meetingNumber) ? m_meetings.idByNumber(meetingNumber) : 0;
    if (!meetingId || isEnded(m_meetings.all().at(meetingId))) {
        return meetingGone(meetingNumber);
    }
    const QJsonObject &meeting = m_meetings.all().at(meetingId);
    // Only a matching password reveals the meeting's name and status.
    if (meeting.value("confPassword").toString() != request.value("password").toString()) {
        return CResult::error(codes::kWrongMeetingRoomPassword, QStringLiteral("Wrong meeting password"));
    }
    return CResult::ok(QJsonObject{{"numericId", meetingNumber},
                                   {"name", meeting.value("name").toString()},
                                   {"status", meeting.value("status").toString()},
                                   {"passwordRequired", true}});
}

// Asks for neither a token nor membership: any caller gets the list participantsOf gives.
CResult CConfStore::peopleIn(const QString &number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return participantsOf(number);
}

CResult CConfStore::meetingParticipants(const QString &number, const QString &token, const QString &participantId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? m_meetings.idByNumber(meetingNumber) : 0;
    if (meetingId && isEnded(m_meetings.all().at(meetingId))) {
        return notRunning();
    }
    bool numeric = false;
    const double caller = participantId.toDouble(&numeric);
    if (meetingId) {
        const QJsonObject &meeting = m_meetings.all().at(meetingId);
        // Allowed when the meeting has no password, when the token's user is a member, or when the
        // caller's participantId names a present entry. A room number skips these checks.
        bool allowed = meeting.value("confPassword").toString().isEmpty() || isMember(meeting, userOf(token));
        const QJsonArray entries = meeting.value("participants").toArray();
        allowed =
            allowed || (numeric && std::any_of(entries.begin(), entries.end(), [this, caller](const QJsonValue &entry) {
                            const QJsonValue id = entry.toObject().value("participantId");
                            return !id.isUndefined() && id.toDouble() == caller && m_lists.isPresent(entry.toObject());
                        }));
        if (!allowed) {
            return CResult::error(codes::kNoPermission, QStringLiteral("Not a member of this meeting"));
        }
    }
    // A caller in the meeting tells its own entry from the others: a name
    // does not, two guests may give the same one.
    return participantsOf(number, numeric ? caller : 0);
}

CResult CConfStore::joinMeeting(const QString &token, const QString &number, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    QString deviceId;
    // The device id is checked before the lock, as the body is.
    if (!readDeviceId(request, &deviceId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("deviceId must be a number"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int userId = 0;
    // An empty token joins as guest user 0; a non-empty one must be live.
    if (!token.isEmpty()) {
        userId = userOf(token);
        if (!userId) {
            return tokenError();
        }
    }
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? m_meetings.idByNumber(meetingNumber) : 0;
    if (!meetingId && meetingNumber > 0) {
        if (const int owner = m_directory.byRoom(number)) {
            // A user's room is joined without a password and without the meeting checks below.
            return joinRoom(number, owner, userId, deviceId, request);
        }
    }
    if (!meetingId || isEnded(m_meetings.all().at(meetingId))) {
        return meetingGone(meetingNumber);
    }
    QJsonObject &meeting = m_meetings.all().at(meetingId);
    // The join itself proves the password, so the list holds nobody who
    // skipped the password check.
    if (meeting.value("confPassword").toString() != request.value("password").toString()) {
        return CResult::error(codes::kWrongMeetingRoomPassword, QStringLiteral("Wrong meeting password"));
    }
    QJsonArray participants = m_lists.withoutAbsent(meeting.value("participants").toArray());
    // takenOver is the index of an entry this caller takes over, or negative. Only a new entry
    // needs hasPlaceFor to find it a place, given those invited to the meeting.
    const int takenOver = CParticipantLists::entryTakenOver(participants, userId, deviceId);
    if (takenOver < 0 && !CParticipantLists::hasPlaceFor(participants, CParticipantLists::invitedTo(meeting), userId)) {
        return meetingFull();
    }
    // Who is in it before the caller: the joiner learns it with the join,
    // as the list is only for those in the meeting. The entry taken over is
    // the caller, not another (who would see themselves as a remote).
    QJsonArray others;
    // When participantsOf refuses, as for a meeting not running that nobody has joined, others
    // stays empty.
    if (!participantsOf(number).isError()) {
        QJsonArray before = participants;
        if (takenOver >= 0) {
            before.removeAt(takenOver);
        }
        others = participantsJson(before);
    }
    const QJsonObject entry = joinedEntry(userId, deviceId, request);
    if (takenOver >= 0) {
        // An invited person's entry keeps what the invitation said of them.
        QJsonObject taken = participants.at(takenOver).toObject();
        // The new entry's fields overwrite the taken entry's, except name, which the invitation's
        // entry keeps when it has one.
        for (auto field = entry.begin(); field != entry.end(); ++field) {
            if (field.key() != QLatin1String("name") || !taken.contains(field.key())) {
                taken[field.key()] = field.value();
            }
        }
        participants[takenOver] = taken;
    } else {
        participants.append(entry);
    }
    // The updated list replaces the stored one only after the place check and the list of others
    // for the reply are settled.
    meeting["participants"] = participants;
    // Only a signed-in organiser or system manager controls the meeting; guests never do.
    const bool controllable = userId != 0 && (meeting.value("applicantId").toInt() == userId ||
                                              m_directory.users().at(userId).value("systemmanager").toBool());
    return CResult::ok(QJsonObject{
        {"participantId", entry.value("participantId")}, {"controllable", controllable}, {"participants", others}});
}

QJsonObject CConfStore::joinedEntry(int userId, const QString &deviceId, const QJsonObject &request) const
{
    // The given name is trimmed, cut to kMaxNameLength and trimmed again. An empty result falls
    // back to the user's display name, or to "Guest" for user 0.
    QString name = CWholeText::cut(request.value("displayName").toString().trimmed(), kMaxNameLength).trimmed();
    if (name.isEmpty()) {
        name = userId ? m_directory.users().at(userId).value("displayName").toString() : QStringLiteral("Guest");
    }
    return m_lists.joinedEntry(userId, deviceId, name, request.value("videoMode").toBool(true));
}

// Takes no lock; callers hold m_mutex. participants refers to the room's own list in m_lists, so
// changes are made in place.
CResult CConfStore::joinRoom(const QString &number, int owner, int userId, const QString &deviceId,
                             const QJsonObject &request)
{
    QJsonArray &participants = m_lists.room(number);
    // Absent entries are dropped from the room before the place check, and stay dropped even when
    // the room then turns out to be full.
    participants = m_lists.withoutAbsent(participants);
    const int takenOver = CParticipantLists::entryTakenOver(participants, userId, deviceId);
    // The room's owner stands in the place of the invited.
    if (takenOver < 0 && !CParticipantLists::hasPlaceFor(participants, {owner}, userId)) {
        return meetingFull();
    }
    QJsonArray before = participants;
    if (takenOver >= 0) {
        before.removeAt(takenOver);
    }
    // others is built from the room before the caller's entry goes in.
    const QJsonArray others = participantsJson(before);
    const QJsonObject entry = joinedEntry(userId, deviceId, request);
    if (takenOver >= 0) {
        // A taken-over entry is replaced whole, unlike a meeting's entry, which keeps its name.
        participants[takenOver] = entry;
    } else {
        participants.append(entry);
    }
    // The owner runs the room; nobody needs a password for it.
    return CResult::ok(QJsonObject{
        {"participantId", entry.value("participantId")}, {"controllable", userId == owner}, {"participants", others}});
}

CResult CConfStore::leaveMeeting(const QString &number, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? m_meetings.idByNumber(meetingNumber) : 0;
    // Needs no token: the participantId alone picks the entry to remove.
    const bool room = !meetingId && meetingNumber > 0 && m_directory.byRoom(number);
    if (!meetingId && !room) {
        return CResult::error(codes::kMeetingUnavailable, QStringLiteral("The meeting does not exist or has ended"));
    }
    // A missing or non-numeric participantId reads as -1.
    const double participantId = request.value("participantId").toDouble(-1);
    // The dropping of absent entries is saved only together with a removal; when no entry matches,
    // the list is left as stored.
    QJsonArray participants = m_lists.withoutAbsent(
        room ? m_lists.room(number) : m_meetings.all().at(meetingId).value("participants").toArray());
    for (int i = 0; i < participants.size(); ++i) {
        const QJsonValue id = participants.at(i).toObject().value("participantId");
        if (!id.isUndefined() && id.toDouble() == participantId) {
            participants.removeAt(i);
            if (room) {
                m_lists.room(number) = participants;
            } else {
                m_meetings.all().at(meetingId)["participants"] = participants;
            }
            return CResult::ok(QJsonObject());
        }
    }
    return CResult::error(codes::kInvalidParameter, QStringLiteral("No such participant"));
}

QByteArray CConfStore::avatar(int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_directory.avatar(userId);
}

QByteArray CConfStore::avatarOfToken(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An invalid token gives user 0 to keptAvatar.
    return m_directory.keptAvatar(userOf(token));
}

CResult CConfStore::registerSip(const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    const QString username = request.value("username").toString();
    const QString password = request.value("password").toString();
    if (username.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("username is missing"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Users are tried in directory order, and the first match registers.
    for (const auto &user : m_directory.users()) {
        const QJsonObject &stored = user.second;
        const QString authName = stored.value("sipAuthName").toString();
        // The name to match is sipAuthName, or sipUserName when sipAuthName is empty. A user with
        // no SIP password never registers.
        const QString sipName = authName.isEmpty() ? stored.value("sipUserName").toString() : authName;
        const QString secret = stored.value("sipPassword").toString();
        if (sipName != username || secret.isEmpty() || secret != password) {
            continue;
        }
        m_sipRegistrations.add(username);
        // expires is always 3600 in the reply.
        return CResult::ok(
            QJsonObject{{"registered", true}, {"number", stored.value("sipUserName").toString()}, {"expires", 3600}});
    }
    return CResult::error(codes::kWrongCredentials, QStringLiteral("Wrong SIP user name or password"));
}

CResult CConfStore::unregisterSip(const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    // Removes the named registration; the body carries no password and none is checked.
    m_sipRegistrations.remove(request.value("username").toString());
    return CResult::ok(QJsonObject());
}

bool CConfStore::isSipRegistered(const QString &username)
{
    return m_sipRegistrations.contains(username);
}

} // namespace confserver
