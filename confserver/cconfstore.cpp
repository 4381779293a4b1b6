/*
 * Keeps the conference server's whole state in memory: users and their contacts, meetings with
 * their lists of who is in them, sign-in tokens, whiteboard (ACS) tokens, waiting rings, SIP
 * registrations, feedback uploads and the upgrade on offer. Most public methods take m_mutex,
 * resolve the caller's sign-in token to a user id with userOf and answer with a CResult; the
 * private helpers they call assume the lock is already held. loadSeed replaces users, meetings and
 * tokens in one go. Sign-in tokens, ended meetings, ended numbers and feedback files are each held
 * within limits and trimmed oldest first. All time comes from nowMs, so advanceClock moves every
 * expiry at once.
 */
#include "cconfstore.h"

#include <algorithm>
#include <cmath>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "cavatarimage.h"
#include "cjsonbody.h"
#include "cupgradepackage.h"
#include "cwhiteboards.h"

namespace confserver {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
// 24 hours, 86,400,000 ms; readMeetingBody refuses a longer duration.
constexpr qint64 kLongestMeetingMs = 24 * 60 * kMinuteMs;
// A meeting scheduled to start within this margin counts as started now.
constexpr qint64 kStartNowMarginMs = kMinuteMs;
// Statuses are kept as text in a meeting's "status" field; isRunning counts both this one and
// kLaunching as running.
const QString kOngoing = QStringLiteral("ONGOING");
// A meeting being started: it runs as far as anyone dialling in can tell.
const QString kLaunching = QStringLiteral("LAUNCHING");
// Meeting numbers of this range are permanent rooms; they are seeded, never
// handed out to new meetings.
constexpr int kFirstFixedRoom = 8201000;
// allocateMeetingNumber jumps past this range: a counter reaching 8201000 goes on at 8210000.
constexpr int kLastFixedRoom = 8209999;
// Given to a new or seeded meeting whose start lies beyond kStartNowMarginMs.
const QString kScheduled = QStringLiteral("SCHEDULED");
// Ended meetings drop out of every user's list, and are kept only up to the limits of
// forgetOldEndedMeetings.
const QString kEnded = QStringLiteral("ENDED");
// Longest meeting name, and longest name a participant may give.
constexpr int kMaxNameLength = 128;
// What else a client may have the server keep, and answer to others again
// and again (a meeting's fields go out with every meetings list).
constexpr int kMaxMeetingPasswordLength = 32;
// Lengths are counted in UTF-16 code units, as QString::size gives them.
constexpr int kMaxRemarksLength = 2000;
constexpr int kMaxFeedbackContactLength = 256;
constexpr int kMaxFeedbackDescriptionLength = 1000;
// A ring's caller and number, kept until the callee's client takes it.
constexpr int kMaxRingTextLength = 128;
// Counted as the fourth character type by characterTypes and sent to clients in the policy of a
// server with its own password rule.
const QString kSpecialCharacters = QStringLiteral("~!@#$%^&*()_+-=.,?");
// Only sent to clients in the local policy; acceptsNewPassword does not test against this list, it
// refuses only spaces.
const QString kPrintableSigns = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
// The local rule allows 4 to 16 characters, of any one type.
constexpr int kLocalRuleMinLength = 4;
constexpr int kLocalRuleMaxLength = 16;
// Numbers an upload tries before it gives up on a folder where others take
// every one first.
constexpr int kFeedbackNumberAttempts = 1000;

// Accepts one to nine ASCII digits and nothing else, so the value is at most 999999999 and always
// fits an int; "007" gives 7, while "", "-1", " 5" and "1e3" are refused.
bool parseWhole(const QString &text, int *value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch()) {
        return false;
    }
    *value = text.toInt();
    return true;
}

// A whole number of milliseconds from a request body; a value outside what
// a 64-bit time holds (1.7e22) is no time at all.
bool readMs(const QJsonValue &value, qint64 *ms)
{
    const double number = value.toDouble();
    // The comparisons are negated so that NaN, which compares false to everything, is refused too;
    // the upper bound is exclusive because 2^63 itself does not fit a qint64.
    if (!value.isDouble() || !(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        return false;
    }
    *ms = qint64(number);
    return true;
}

// Ids and meeting numbers of a seed: what a path's nine digits can name.
constexpr double kLargestSeedNumber = 999999999;
// Times of a seed, in minutes from the server's start: a century either way.
constexpr double kSeedMinutes = 100.0 * 366 * 24 * 60;

// A number of a seed entry, when it is there, within [low, high] (and whole
// when asked); otherwise false with a reason that names the field.
bool checkSeedNumber(const QJsonObject &entry, const QString &field, double low, double high, bool whole,
                     QString *error)
{
    // An absent field passes: loadSeed then falls back to its own default for it.
    const QJsonValue value = entry.value(field);
    if (value.isUndefined()) {
        return true;
    }
    const double number = value.toDouble();
    // A value of another JSON type fails isDouble. With whole set, 3.5 fails and 3 passes;
    // durationMinutes of 90.5 passes since it need not be whole.
    if (value.isDouble() && number >= low && number <= high && (!whole || std::floor(number) == number)) {
        return true;
    }
    *error = QStringLiteral("%1 must be a %2 from %3 to %4")
                 .arg(field, whole ? QStringLiteral("whole number") : QStringLiteral("number"))
                 .arg(low, 0, 'f', 0)
                 .arg(high, 0, 'f', 0);
    return false;
}

// Every number of a seed that the loader computes with, so that none is
// out of the range of what it is converted to.
bool checkSeedNumbers(const QJsonObject &seed, QString *error)
{
    // firstMeetingNumber seeds m_nextNumericId, so it must fit an int.
    if (!checkSeedNumber(seed, QStringLiteral("firstMeetingNumber"), 1, kLargestSeedNumber, true, error)) {
        return false;
    }
    // A missing or non-array "users" reads as an empty array, and nothing is checked.
    const QJsonArray users = seed.value("users").toArray();
    for (int i = 0; i < users.size(); ++i) {
        if (!checkSeedNumber(users.at(i).toObject(), QStringLiteral("id"), 1, kLargestSeedNumber, true, error)) {
            // The error then reads e.g. "users[3].id must be …", and loadSeed adds "the seed's "
            // in front.
            error->prepend(QStringLiteral("users[%1].").arg(i));
            return false;
        }
    }
    const QJsonArray meetings = seed.value("meetings").toArray();
    for (int i = 0; i < meetings.size(); ++i) {
        const QJsonObject meeting = meetings.at(i).toObject();
        // The || chain stops at the first failing field, so the error names only that one.
        if (!checkSeedNumber(meeting, QStringLiteral("id"), 1, kLargestSeedNumber, true, error) ||
            !checkSeedNumber(meeting, QStringLiteral("numericId"), 1, kLargestSeedNumber, true, error) ||
            !checkSeedNumber(meeting, QStringLiteral("startInMinutes"), -kSeedMinutes, kSeedMinutes, false, error) ||
            !checkSeedNumber(meeting, QStringLiteral("durationMinutes"), 0, kSeedMinutes, false, error)) {
            error->prepend(QStringLiteral("meetings[%1].").arg(i));
            return false;
        }
    }
    return true;
}

bool parseObject(const QByteArray &body, QJsonObject *object)
{
    return CJsonBody::parseObject(body, object);
}

// What one user may read of another: no password fields at all.
QJsonObject withoutSecrets(QJsonObject user)
{
    // userJson already blanks "password"; here both keys go, so the user's SIP password reaches
    // only the user it belongs to.
    user.remove(QStringLiteral("password"));
    user.remove(QStringLiteral("sipPassword"));
    return user;
}

// Refuses a text over its length, naming the field as the user knows it.
CResult tooLong(const QString &field, int length)
{
    return CResult::error(codes::kOutOfRange,
                          QStringLiteral("%1 is longer than %2 characters.").arg(field).arg(length));
}

// Whether a user signs in with this account name: the user's name or mail address.
bool isNamed(const QJsonObject &user, const QString &account)
{
    // An empty account matches nobody, even a user whose name or mail address is empty.
    return !account.isEmpty() &&
           (user.value("name").toString() == account || user.value("email").toString() == account);
}

CResult notAnObject()
{
    return CResult::error(codes::kInvalidParameter, QStringLiteral("The body is not a JSON object"));
}

bool isEnded(const QJsonObject &meeting)
{
    return meeting.value("status").toString() == kEnded;
}

CResult notRunning()
{
    // The code is kMeetingEnded even for a meeting that is only scheduled and has not started.
    return CResult::error(codes::kMeetingEnded, QStringLiteral("The meeting is not running"));
}

bool isRunning(const QJsonObject &meeting)
{
    const QString status = meeting.value("status").toString();
    // A meeting with any other status, or none, is not running.
    return status == kOngoing || status == kLaunching;
}

QString deviceKey(const CAcsGrant &grant)
{
    // E.g. user 12, meeting 80001, device 345 gives "12/80001/345"; m_deviceAcsTokens holds at
    // most one whiteboard token per such key.
    return QStringLiteral("%1/%2/%3").arg(grant.userId).arg(grant.meetingNumber).arg(grant.deviceId);
}

bool isFixedRoom(int number)
{
    return number >= kFirstFixedRoom && number <= kLastFixedRoom;
}

// The caller's device, when the join names one: digits, as the whiteboard's
// device ids. False for anything else.
bool readDeviceId(const QJsonObject &request, QString *deviceId)
{
    // Up to 20 digits, the same shape acsToken demands of its deviceId.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
    const QJsonValue value = request.value("deviceId");
    // An absent or null deviceId is allowed and leaves *deviceId as it was, empty for joinMeeting.
    if (value.isUndefined() || value.isNull()) {
        return true;
    }
    // A JSON number is printed without decimals; a negative one then carries a minus sign and
    // fails the digit test below.
    const QString text = value.isDouble() ? QString::number(value.toDouble(), 'f', 0) : value.toString();
    if (!digits.match(text).hasMatch()) {
        return false;
    }
    *deviceId = text;
    return true;
}

// The entry of a list of who is in a meeting that a signed-in user's join
// takes over: the one of the same device, else the one the invitation put
// there. A guest is nobody the server could tell again: each join is new.
int entryTakenOver(const QJsonArray &entries, int userId, const QString &deviceId)
{
    // A guest (user 0) never takes an entry over: each guest join adds one.
    if (!userId) {
        return -1;
    }
    int invited = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        // Entries of other users, and guests with user id 0, are passed over.
        if (entry.value("userId").toInt() != userId) {
            continue;
        }
        // A match on device wins at once, even over an earlier placeholder.
        if (!deviceId.isEmpty() && entry.value("deviceId").toString() == deviceId) {
            return i;
        }
        // Entries without a participantId are placeholders (such as the organiser's, put there
        // when the meeting starts); only the first is remembered.
        if (invited < 0 && !entry.contains("participantId")) {
            invited = i;
        }
    }
    return invited;
}

CResult meetingFull()
{
    // The limit is reported in the message, so the client can show how many may take part.
    return CResult::error(codes::kMeetingFull,
                          QStringLiteral("The meeting is full: %1 take part, or are invited and kept a place")
                              .arg(CConfStore::kParticipantsPerMeeting));
}

// Whether a join that adds an entry to the list finds a place. Guests, and
// others the meeting does not belong to, take only what leaves a place for
// each of `invited` (organiser, invited members) not listed yet; one of
// those takes the place kept for them.
bool hasPlaceFor(const QJsonArray &entries, const std::set<int> &invited, int userId)
{
    // User ids of every entry, placeholders included; all guests collapse into 0.
    std::set<int> listed;
    for (const QJsonValue &entry : entries) {
        listed.insert(entry.toObject().value("userId").toInt());
    }
    int kept = 0;
    // Only the invited who have no entry yet need a place kept.
    for (const int member : invited) {
        if (listed.count(member)) {
            continue;
        }
        if (member == userId) {
            // The joiner is one of those waiting for a kept place, so only the overall limit
            // applies to them.
            return entries.size() < CConfStore::kParticipantsPerMeeting;
        }
        ++kept;
    }
    // With kParticipantsPerMeeting at 10, 7 entries and 3 invited not yet listed: a guest finds 7
    // + 3 < 10 false and is refused, while one of the three finds 7 < 10 and gets in.
    return entries.size() + kept < CConfStore::kParticipantsPerMeeting;
}

// The organiser and the invited of a meeting.
std::set<int> invitedTo(const QJsonObject &meeting)
{
    // A meeting without an applicantId reads as 0 here, and 0 is erased below so guests are never
    // counted as invited.
    std::set<int> invited{meeting.value("applicantId").toInt()};
    for (const QJsonValue &id : meeting.value("userIds").toArray()) {
        invited.insert(id.toInt());
    }
    // Invitations that named no valid number also read as 0 and are dropped by this erase.
    invited.erase(0);
    return invited;
}

// Returns 0 to 4: one each for lower case, upper case, digit and a sign from kSpecialCharacters.
// "abcD1234" scores 3; "abc def" scores 1, since a space is no listed sign.
int characterTypes(const QString &password)
{
    bool lower = false, upper = false, digit = false, special = false;
    for (const QChar c : password) {
        // isLower and isUpper follow Unicode, so letters outside ASCII count too.
        lower = lower || c.isLower();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
        special = special || kSpecialCharacters.contains(c);
    }
    return int(lower) + int(upper) + int(digit) + int(special);
}

} // namespace

CConfStore::CConfStore() = default;

bool CConfStore::parseNumber(const QString &text, int *number)
{
    return parseWhole(text, number);
}

// Only reading the file can fail here; everything else is loadSeed's.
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

// The seed is parsed and its numbers checked before the lock is taken, so a seed that is refused
// leaves every part of the current state as it was.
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
    if (!checkSeedNumbers(seed, &outOfRange)) {
        if (error) {
            *error = QStringLiteral("the seed's %1").arg(outOfRange);
        }
        return false;
    }
    // Everything the seed describes is replaced, and every sign-in and whiteboard token ends with
    // it; waiting rings, kept feedback and the upgrade offer are left untouched.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_organisation = seed.value("organisation").toObject();
    m_users.clear();
    m_avatars.clear();
    m_contacts.clear();
    // Whiteboards are dropped while the old meetings are still there to name their numbers.
    for (const auto &meeting : m_meetings) {
        dropBoards(meeting.second);
    }
    m_meetings.clear();
    m_endedMeetings.clear();
    m_endedNumbers.clear();
    m_roomParticipants.clear();
    m_tokens.clear();
    m_tokensByAge.clear();
    m_sipRegistrations.clear();
    m_userTokens.clear();
    m_acsTokens.clear();
    m_signInAcsTokens.clear();
    m_deviceAcsTokens.clear();
    // One moment for every relative time, so seeded meetings keep their spacing exactly.
    const qint64 now = nowMs();
    for (const QJsonValue &value : seed.value("users").toArray()) {
        QJsonObject user = value.toObject();
        const int id = user.value("id").toInt();
        // Users without a positive id are skipped, which also keeps 0 free to mean "nobody"
        // throughout the store.
        if (id <= 0) {
            continue;
        }
        if (!user.contains("lastModifiedTime")) {
            // lastModifiedTime is kept in seconds; participantsJson turns it into milliseconds.
            user["lastModifiedTime"] = double(now / 1000);
        }
        m_users[id] = user;
        m_avatars[id] = CAvatarImage::jpeg(id, user.value("avatarColor").toString());
    }
    m_nextContactId = 1;
    for (const QJsonValue &value : seed.value("contacts").toArray()) {
        const QJsonObject contact = value.toObject();
        const int ownerId = contact.value("ownerId").toInt();
        const int userId = contact.value("userId").toInt();
        // A contact is kept only between two users that exist; contact ids are given anew from 1
        // in seed order.
        if (m_users.count(ownerId) && m_users.count(userId)) {
            m_contacts[m_nextContactId++] = {ownerId, userId};
        }
    }
    m_nextMeetingId = 1;
    // Without firstMeetingNumber new meetings are numbered from 80001.
    m_nextNumericId = seed.value("firstMeetingNumber").toInt(80001);
    for (const QJsonValue &value : seed.value("meetings").toArray()) {
        QJsonObject meeting = value.toObject();
        // Seeds give times relative to the server's start, so the demo
        // always shows a running meeting and upcoming ones.
        if (!meeting.contains("startTime")) {
            // startInMinutes of -30 gives a meeting that began half an hour before the load;
            // absent, it starts at load time.
            meeting["startTime"] = double(now + qint64(meeting.value("startInMinutes").toDouble()) * kMinuteMs);
        }
        if (!meeting.contains("duration")) {
            // durationMinutes defaults to 60, giving 3,600,000 ms.
            meeting["duration"] = double(qint64(meeting.value("durationMinutes").toDouble(60)) * kMinuteMs);
        }
        meeting.remove("startInMinutes");
        meeting.remove("durationMinutes");
        // Without an id the meeting takes the next free one; a seeded id that repeats replaces the
        // earlier meeting under it.
        const int id = meeting.value("id").toInt(m_nextMeetingId);
        meeting["id"] = id;
        if (!meeting.contains("numericId")) {
            meeting["numericId"] = allocateMeetingNumber();
        }
        if (!meeting.contains("status")) {
            meeting["status"] = kScheduled;
        }
        m_meetings[id] = meeting;
        // An ended seeded meeting enters the ended bookkeeping at once, which may already forget
        // older ended ones over the limits.
        if (isEnded(meeting)) {
            keepEnded(id);
            rememberEndedNumber(meeting.value("numericId").toInt());
        }
        // New meeting ids always go on above the highest seeded one.
        m_nextMeetingId = std::max(m_nextMeetingId, id + 1);
        const int number = meeting.value("numericId").toInt();
        // Fixed room numbers leave the counter alone: seeding 8201005 does not push new meetings
        // into the eight-million range.
        if (!isFixedRoom(number)) {
            m_nextNumericId = std::max(m_nextNumericId, number + 1);
        }
    }
    return true;
}

// Needs the lock held. E.g. a counter at 8201000 is moved to 8210000, which is returned, and the
// counter becomes 8210001.
int CConfStore::allocateMeetingNumber()
{
    if (isFixedRoom(m_nextNumericId)) {
        m_nextNumericId = kLastFixedRoom + 1;
    }
    return m_nextNumericId++;
}

// A signedInMs of 0 means a fresh sign-in at the current time; refreshUser passes the original
// sign-in time instead.
QString CConfStore::newToken(int userId, qint64 signedInMs)
{
    // 16 bytes from the system generator, given out as 32 hex characters.
    QByteArray random(16, Qt::Uninitialized);
    for (char &c : random) {
        c = char(QRandomGenerator::system()->bounded(256));
    }
    const QString token = QString::fromLatin1(random.toHex());
    const qint64 now = nowMs();
    // An account signed in on more devices than anybody has loses its
    // oldest sign-in, so that the account's sign-ins stay few.
    const auto own = m_userTokens.find(userId);
    // The account's tokens are appended in sign-in order, so the front is the oldest.
    if (own != m_userTokens.end() && own->second.size() >= size_t(kSessionsPerUser)) {
        forgetToken(own->second.front());
    }
    // Issued now; the sign-in time decides how long it may be renewed.
    m_tokens[token] = CTokenState{userId, false, now, signedInMs ? signedInMs : now};
    // Ordered by sign-in time, so forgetOldTokens finds the oldest first; a renewed token keeps
    // its place among sign-ins of its age.
    m_tokensByAge.emplace(m_tokens[token].signedInMs, token);
    m_userTokens[userId].push_back(token);
    // Every sign-in adds a token: those past their renewal go, oldest
    // first, so a server that runs for weeks neither grows nor slows down.
    forgetOldTokens();
    return token;
}

// The token is taken by value: callers pass references into m_userTokens and m_tokensByAge, which
// this method erases from.
void CConfStore::forgetToken(QString token)
{
    const auto found = m_tokens.find(token);
    if (found == m_tokens.end()) {
        return;
    }
    m_tokensByAge.erase({found->second.signedInMs, token});
    // The user's list goes when it empties, so isOnline and sessionCount see no user without
    // tokens.
    std::vector<QString> &own = m_userTokens[found->second.userId];
    own.erase(std::remove(own.begin(), own.end(), token), own.end());
    if (own.empty()) {
        m_userTokens.erase(found->second.userId);
    }
    m_tokens.erase(found);
    // Whiteboard tokens live no longer than the sign-in they were issued for.
    const auto boards = m_signInAcsTokens.find(token);
    if (boards == m_signInAcsTokens.end()) {
        return;
    }
    // A copy, because each forgetAcsToken removes its token from this very deque and may erase the
    // map entry that holds it.
    const std::deque<QString> jwts = boards->second;
    for (const QString &jwt : jwts) {
        forgetAcsToken(jwt);
    }
}

// A newer token ended by hand is passed over; the newest one that is not decides, by its own
// lifetime.
bool CConfStore::isOnline(int userId) const
{
    // Sign-ins are kept in the order they were made: the newest one not
    // ended by hand tells whether any is live.
    const auto own = m_userTokens.find(userId);
    if (own == m_userTokens.end()) {
        return false;
    }
    for (auto token = own->second.rbegin(); token != own->second.rend(); ++token) {
        // Every token in m_userTokens is also in m_tokens, since forgetToken removes both
        // together.
        const CTokenState &state = m_tokens.at(*token);
        if (!state.expired) {
            return isLive(state);
        }
    }
    return false;
}

// E.g. with a one-hour lifetime, a token issued 59 minutes ago is live, one issued 61 minutes ago
// is not, however recent its sign-in.
bool CConfStore::isLive(const CTokenState &state) const
{
    return !state.expired && nowMs() - state.issuedMs < m_tokenLifetimeMs && isRenewable(state);
}

bool CConfStore::isRenewable(const CTokenState &state) const
{
    // E.g. lifetime one hour and renewal 24 hours: a sign-in 10 hours old is not live but may
    // still be renewed; one 26 hours old may not.
    return nowMs() - state.signedInMs < m_tokenLifetimeMs + m_tokenRenewalMs;
}

void CConfStore::forgetOldTokens()
{
    // Tokens whose sign-in is older than lifetime plus renewal can never be live or renewed again.
    const qint64 oldest = nowMs() - m_tokenLifetimeMs - m_tokenRenewalMs;
    // The sort by sign-in time lets the loop stop at the first young token; tokens ended by hand
    // stay until they age out here.
    while (!m_tokensByAge.empty() && m_tokensByAge.begin()->first < oldest) {
        forgetToken(m_tokensByAge.begin()->second);
    }
}

void CConfStore::setTokenLifetime(std::chrono::milliseconds lifetime, std::chrono::milliseconds renewal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tokenLifetimeMs = lifetime.count();
    m_tokenRenewalMs = renewal.count();
    // Shorter limits take effect at once on the tokens already held.
    forgetOldTokens();
}

int CConfStore::sessionCount(int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto own = m_userTokens.find(userId);
    if (own == m_userTokens.end()) {
        return 0;
    }
    // Tokens ended by hand, or past their lifetime, are not counted.
    return int(std::count_if(own->second.begin(), own->second.end(), [this](const QString &token) {
        const auto state = m_tokens.find(token);
        return state != m_tokens.end() && isLive(state->second);
    }));
}

qint64 CConfStore::nowMs() const
{
    // The offset lets advanceClock move the store's time without touching the system clock.
    return QDateTime::currentMSecsSinceEpoch() + m_clockOffsetMs;
}

void CConfStore::advanceClock(std::chrono::milliseconds by)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clockOffsetMs += by.count();
}

int CConfStore::tokenCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Aged tokens are dropped first, so the count holds only tokens that could still be used.
    forgetOldTokens();
    return int(m_tokens.size());
}

QString CConfStore::issueToken(int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return newToken(userId);
}

bool CConfStore::isTokenLive(const QString &token)
{
    // Live in the strict sense: a token only renewable counts as not live.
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
    auto found = m_tokens.find(token);
    if (found != m_tokens.end()) {
        // The token stays stored, so isOnline can still see it and forgetOldTokens removes it
        // later; isLive is false for it from now on.
        found->second.expired = true;
    }
}

// Meetings start one hour from now, 30 minutes apart and 30 minutes long: the third one (i = 2)
// starts two hours from now.
void CConfStore::addGeneratedMeetings(int count, int applicantId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 start = nowMs() + kMinuteMs * 60;
    for (int i = 0; i < count; ++i) {
        QJsonObject meeting;
        meeting["id"] = m_nextMeetingId;
        meeting["numericId"] = allocateMeetingNumber();
        meeting["name"] = QStringLiteral("Generated meeting %1").arg(i + 1);
        meeting["startTime"] = double(start + qint64(i) * kMinuteMs * 30);
        meeting["duration"] = double(kMinuteMs * 30);
        meeting["confPassword"] = QString();
        // Remarks cycle through 50 team numbers: meeting 51 names team 0 again.
        meeting["remarks"] = QStringLiteral("Weekly sync of team %1").arg(i % 50);
        meeting["status"] = kScheduled;
        meeting["applicantId"] = applicantId;
        // The organiser is both applicant and sole invited user; the id given is not checked
        // against the users.
        meeting["userIds"] = QJsonArray{applicantId};
        m_meetings[m_nextMeetingId++] = meeting;
    }
}

void CConfStore::addGeneratedUsers(int count)
{
    static const char *const givenNames[] = {"Anna", "Ben",  "Carla", "Dmitri", "Elif",  "Farah", "Goran", "Hana",
                                             "Ivo",  "Jana", "Kenji", "Lena",   "Malik", "Nora",  "Oskar", "Pia"};
    static const char *const familyNames[] = {"Berg",   "Lindqvist", "Novak",  "Sato", "Okafor", "Meyer", "Costa",
                                              "Horvat", "Kaya",      "Brandt", "Ito",  "Silva",  "Weber"};
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids go on after the highest existing one, so generated users never replace seeded ones.
    int id = m_users.empty() ? 1 : m_users.rbegin()->first + 1;
    const qint64 now = nowMs();
    for (int i = 0; i < count; ++i, ++id) {
        QJsonObject user;
        user["id"] = id;
        user["name"] = QStringLiteral("user%1").arg(id);
        user["password"] = QStringLiteral("Harbour#2026");
        user["displayName"] = QStringLiteral("%1 %2 %3")
                                  .arg(QLatin1String(givenNames[i % 16]), QLatin1String(familyNames[(i / 16) % 13]))
                                  .arg(id);
        user["email"] = QStringLiteral("user%1@harbourline.example").arg(id);
        // The call number is 700000 + id and the personal room 9700000 + id: user 5 is called at
        // 700005 and meets in room 9700005.
        user["callNumber"] = QString::number(700000 + id);
        user["vmr"] = QString::number(9700000 + id);
        user["sipUserName"] = user["callNumber"];
        user["status"] = 1;
        user["lastModifiedTime"] = double(now / 1000);
        // No picture is stored here; avatar() draws one the first time it is asked for.
        m_users[id] = user;
    }
}

bool CConfStore::setMeetingStatus(int meetingId, const QString &status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_meetings.find(meetingId);
    if (found == m_meetings.end()) {
        return false;
    }
    found->second["status"] = status;
    // The id leaves the ended list first, so setting ENDED twice lists the meeting once, and a
    // meeting restarted is no longer counted as ended.
    m_endedMeetings.erase(std::remove(m_endedMeetings.begin(), m_endedMeetings.end(), meetingId),
                          m_endedMeetings.end());
    // Any status that is not running clears who is in the meeting and its whiteboards.
    if (!isRunning(found->second)) {
        found->second.remove("participants");
        dropBoards(found->second);
    }
    if (isEnded(found->second)) {
        keepEnded(meetingId);
        rememberEndedNumber(found->second.value("numericId").toInt());
    }
    return true;
}

void CConfStore::setEndedMeetingsKept(int perOrganiser, int inAll)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // At least one of each is always kept.
    m_endedPerOrganiserKept = std::max(1, perOrganiser);
    m_endedMeetingsKept = std::max(1, inAll);
    forgetOldEndedMeetings();
}

// Needs the lock held; may erase this very meeting if its organiser or the store is over the
// limits.
void CConfStore::keepEnded(int meetingId)
{
    m_endedMeetings.push_back(meetingId);
    forgetOldEndedMeetings();
}

void CConfStore::forgetOldEndedMeetings()
{
    // Newest first: what is over the limits by then is the oldest.
    std::map<int, int> keptOf;
    std::deque<int> kept;
    for (auto id = m_endedMeetings.rbegin(); id != m_endedMeetings.rend(); ++id) {
        const auto found = m_meetings.find(*id);
        // Ids whose meetings are gone already (deleted, or forgotten with their number) drop out
        // of the list here.
        if (found == m_meetings.end()) {
            continue;
        }
        int &organisers = keptOf[found->second.value("applicantId").toInt()];
        if (organisers < m_endedPerOrganiserKept && int(kept.size()) < m_endedMeetingsKept) {
            ++organisers;
            // Built with push_front while walking newest to oldest, so the list stays in
            // oldest-first order.
            kept.push_front(*id);
        } else {
            m_meetings.erase(found);
        }
    }
    m_endedMeetings.swap(kept);
}

void CConfStore::setEndedNumbersKept(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_endedNumbersKept = std::max(1, count);
    forgetOldEndedNumbers();
}

void CConfStore::rememberEndedNumber(int number)
{
    // A number ended again is moved to the back with a new time, not listed twice.
    m_endedNumbers.erase(std::remove_if(m_endedNumbers.begin(), m_endedNumbers.end(),
                                        [number](const CEndedNumber &ended) { return ended.number == number; }),
                         m_endedNumbers.end());
    m_endedNumbers.push_back(CEndedNumber{number, nowMs()});
    forgetOldEndedNumbers();
}

bool CConfStore::isEndedNumber(int number)
{
    // Old numbers are pruned before the test, so the answer never rests on a number past its
    // keeping time; this is why the method is not const.
    forgetOldEndedNumbers();
    return std::any_of(m_endedNumbers.begin(), m_endedNumbers.end(),
                       [number](const CEndedNumber &ended) { return ended.number == number; });
}

void CConfStore::forgetOldEndedNumbers()
{
    // Entries are appended with the current time, so the front is the oldest and the loop can stop
    // at the first young one.
    const qint64 oldest = nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(kEndedNumberKeptFor).count();
    while (!m_endedNumbers.empty() &&
           (int(m_endedNumbers.size()) > m_endedNumbersKept || m_endedNumbers.front().endedMs < oldest)) {
        const int number = m_endedNumbers.front().number;
        m_endedNumbers.pop_front();
        // What is kept of the meeting goes with its number, or the meeting
        // would still read as over; one started again meanwhile stays.
        const int meetingId = meetingIdByNumber(number);
        // Only a meeting still ended is erased; one whose status was set back to running keeps its
        // place.
        if (meetingId && isEnded(m_meetings.at(meetingId))) {
            m_meetings.erase(meetingId);
        }
    }
}

CResult CConfStore::meetingGone(int number)
{
    // A number forgotten here reads the same as one that never existed.
    if (isEndedNumber(number)) {
        return CResult::error(codes::kMeetingEnded, QStringLiteral("The meeting has ended"));
    }
    return CResult::error(codes::kMeetingUnavailable, QStringLiteral("The meeting does not exist"));
}

bool CConfStore::isMeetingRunning(int meetingNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int meetingId = meetingIdByNumber(meetingNumber);
    // meetingIdByNumber returns only ids present in m_meetings, so at() finds it.
    return meetingId && isRunning(m_meetings.at(meetingId));
}

void CConfStore::attachBoards(const std::shared_ptr<CWhiteboards> &boards)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Whiteboard sets that no longer exist are pruned on each attach, so the list does not grow
    // with them.
    m_boards.erase(std::remove_if(m_boards.begin(), m_boards.end(),
                                  [](const std::weak_ptr<CWhiteboards> &kept) { return kept.expired(); }),
                   m_boards.end());
    m_boards.push_back(boards);
}

void CConfStore::dropBoards(const QJsonObject &meeting)
{
    for (const std::weak_ptr<CWhiteboards> &kept : m_boards) {
        if (const std::shared_ptr<CWhiteboards> boards = kept.lock()) {
            boards->drop(meeting.value("numericId").toInt());
        }
    }
}

int CConfStore::firstUserId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Users are ordered by id, so this is the lowest id, or 0 with no users.
    return m_users.empty() ? 0 : m_users.begin()->first;
}

int CConfStore::userCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_users.size());
}

int CConfStore::userOf(const QString &token, bool acceptExpired) const
{
    // Unknown tokens, tokens past lifetime and hand-ended tokens all give 0, which no stored user
    // has.
    const auto found = m_tokens.find(token);
    if (found == m_tokens.end()) {
        return 0;
    }
    const CTokenState &state = found->second;
    // With acceptExpired a token that is not live still counts while its sign-in may be renewed;
    // refreshUser relies on this.
    if (!isLive(state) && (!acceptExpired || !isRenewable(state))) {
        return 0;
    }
    return state.userId;
}

CResult CConfStore::tokenError() const
{
    return CResult::error(codes::kInvalidToken, QStringLiteral("Invalid token"));
}

QString CConfStore::avatarPath(int userId) const
{
    // A path, not a file: the picture itself is served from m_avatars by avatar().
    return QStringLiteral("/userFiles/avatar/%1.jpg").arg(userId);
}

QJsonObject CConfStore::userJson(const QJsonObject &stored) const
{
    // Each listed field is always present in the reply, as empty text when the stored user lacks
    // it.
    static const char *const texts[] = {"name",        "displayName",      "email", "telephone",   "cellphone",
                                        "description", "callNumber",       "vmr",   "sipUserName", "sipAuthName",
                                        "sipPassword", "companyShortName", "dept"};
    QJsonObject user;
    const int id = stored.value("id").toInt();
    user["id"] = id;
    for (const char *key : texts) {
        user[key] = stored.value(key).toString();
    }
    // A user without a company short name shows the organisation's.
    if (user.value("companyShortName").toString().isEmpty()) {
        user["companyShortName"] = m_organisation.value("companyShortName").toString();
    }
    // Passwords never leave the server.
    user["password"] = QString();
    user["imageURL"] = avatarPath(id);
    // Kept as stored, in seconds, or absent if the user never had one.
    user["lastModifiedTime"] = stored.value("lastModifiedTime");
    user["systemmanager"] = stored.value("systemmanager").toBool();
    // Defaults fill what the stored user lacks: status 1, passwordModifiedByUser true, company 1,
    // and endpoint 1000 above the id, so user 5 gets 1005.
    user["status"] = stored.value("status").toInt(1);
    user["passwordModifiedByUser"] = stored.value("passwordModifiedByUser").toBool(true);
    user["company"] = m_organisation.value("company").toInt(1);
    user["endpointId"] = stored.value("endpointId").toInt(id + 1000);
    return user;
}

QJsonObject CConfStore::contactJson(int contactId, int ownerId, int userId) const
{
    // at() requires the contact's user to exist; addContact and loadSeed store contacts only
    // between existing users.
    const QJsonObject &user = m_users.at(userId);
    const bool online = isOnline(userId);
    QJsonObject contact;
    contact["id"] = contactId;
    contact["name"] = user.value("displayName").toString();
    contact["ownerId"] = ownerId;
    contact["email"] = user.value("email").toString();
    contact["telephone"] = user.value("telephone").toString();
    contact["cellphone"] = user.value("cellphone").toString();
    contact["userId"] = userId;
    contact["lastModifiedTime"] = user.value("lastModifiedTime");
    contact["userName"] = user.value("name").toString();
    contact["h323ConfNumber"] = user.value("callNumber").toString();
    contact["sipConfNumber"] = user.value("sipUserName").toString();
    // pstn repeats the telephone field; both fields come from the same stored value.
    contact["pstn"] = user.value("telephone").toString();
    contact["callNumber"] = user.value("callNumber").toString();
    contact["imageURL"] = avatarPath(userId);
    // Online means the user's newest sign-in not ended by hand is still live, as isOnline decides.
    contact["status"] = online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
    return contact;
}

QJsonObject CConfStore::personJson(int userId) const
{
    QJsonObject person;
    person["id"] = userId;
    // An id of no known user gives an object with only its id.
    const auto found = m_users.find(userId);
    if (found != m_users.end()) {
        person["name"] = found->second.value("name").toString();
        person["displayName"] = found->second.value("displayName").toString();
    }
    return person;
}

QJsonObject CConfStore::meetingJson(const QJsonObject &stored) const
{
    QJsonObject meeting;
    // Only these fields go out: the list of who is in the meeting and its waiting queue stay on
    // the server.
    for (const char *key : {"id", "name", "startTime", "duration", "numericId", "confPassword", "remarks", "status"}) {
        meeting[key] = stored.value(key);
    }
    QJsonArray users;
    // Invited ids and the applicant are expanded into small person objects via personJson.
    for (const QJsonValue &id : stored.value("userIds").toArray()) {
        users.append(personJson(id.toInt()));
    }
    meeting["users"] = users;
    meeting["applicant"] = personJson(stored.value("applicantId").toInt());
    return meeting;
}

int CConfStore::meetingIdByNumber(int number) const
{
    // A linear scan in id order; the first meeting with the number wins, and 0 means none since
    // ids start at 1.
    for (const auto &meeting : m_meetings) {
        if (meeting.second.value("numericId").toInt() == number) {
            return meeting.first;
        }
    }
    return 0;
}

CResult CConfStore::users(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!userOf(token)) {
        return tokenError();
    }
    QJsonArray users;
    for (const auto &user : m_users) {
        // Every user, the caller included, is sent without password fields.
        users.append(withoutSecrets(userJson(user.second)));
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
    // The id must be plain digits (see parseWhole) and name a stored user.
    if (!parseWhole(id, &userId) || !m_users.count(userId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("No such user"));
    }
    const QJsonObject user = userJson(m_users.at(userId));
    // Callers read their own record with its SIP password; any other user's record loses it.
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
    for (const auto &contact : m_contacts) {
        // A linear scan over every contact of every owner.
        if (contact.second.first == owner) {
            contacts.append(contactJson(contact.first, owner, contact.second.second));
        }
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
        return notAnObject();
    }
    const int userId = request.value("userId").toInt();
    // A missing or non-numeric userId reads as 0 and is refused, since no user has id 0.
    if (!m_users.count(userId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("No such user"));
    }
    for (const auto &contact : m_contacts) {
        // Adding a contact twice returns the existing one instead of a second entry.
        if (contact.second == std::make_pair(owner, userId)) {
            return CResult::ok(contactJson(contact.first, owner, userId));
        }
    }
    const int contactId = m_nextContactId++;
    m_contacts[contactId] = {owner, userId};
    return CResult::ok(contactJson(contactId, owner, userId));
}

CResult CConfStore::deleteContact(const QString &token, const QString &id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int owner = userOf(token);
    if (!owner) {
        return tokenError();
    }
    int contactId = 0;
    if (!parseWhole(id, &contactId) || !m_contacts.count(contactId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("No such contact"));
    }
    // Contact ids are shared by all owners, so ownership is checked after the id is found.
    if (m_contacts.at(contactId).first != owner) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Not your contact"));
    }
    m_contacts.erase(contactId);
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
    for (const auto &entry : m_meetings) {
        const QJsonObject &meeting = entry.second;
        // Only meetings the caller organises or was invited to are listed, and only those not
        // ended.
        const bool invited = meeting.value("userIds").toArray().contains(userId);
        if (meeting.value("status").toString() != kEnded &&
            (invited || meeting.value("applicantId").toInt() == userId)) {
            meetings.append(meetingJson(meeting));
        }
    }
    return CResult::ok(meetings);
}

// Fills *meeting only when every check passes; id, number, applicant and status are left to the
// caller.
CResult CConfStore::readMeetingBody(const QByteArray &body, QJsonObject *meeting) const
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    // The name is trimmed first, so a name of only spaces counts as missing.
    const QString name = request.value("name").toString().trimmed();
    qint64 startTime = 0;
    qint64 duration = 0;
    // Each refusal names its field: the client can only tell the user what
    // it is told.
    if (name.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The meeting name is missing."));
    }
    if (!readMs(request.value("startTime"), &startTime)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The start time is missing."));
    }
    // A duration of another JSON type reads as missing; a number out of range gets the range
    // message below instead.
    if (!request.value("duration").isDouble()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The duration is missing."));
    }
    const QString password = request.value("confPassword").toString();
    const QString remarks = request.value("remarks").toString();
    if (name.size() > kMaxNameLength) {
        return tooLong(QStringLiteral("The meeting name"), kMaxNameLength);
    }
    if (password.size() > kMaxMeetingPasswordLength) {
        return tooLong(QStringLiteral("The meeting password"), kMaxMeetingPasswordLength);
    }
    if (remarks.size() > kMaxRemarksLength) {
        return tooLong(QStringLiteral("The description"), kMaxRemarksLength);
    }
    // Zero, negative or over 24 hours is refused: 86,400,000 passes, 86,400,001 does not.
    if (!readMs(request.value("duration"), &duration) || duration <= 0 || duration > kLongestMeetingMs) {
        return CResult::error(codes::kOutOfRange,
                              QStringLiteral("The duration must be longer than 0 and at most 24 hours."));
    }
    QJsonArray userIds;
    for (const QJsonValue &id : request.value("userIds").toArray()) {
        // A non-numeric entry reads as 0 and is refused as no user.
        if (!m_users.count(id.toInt())) {
            return CResult::error(codes::kInvalidParameter,
                                  QStringLiteral("Participant %1 is not a user of the organisation.").arg(id.toInt()));
        }
        // Repeated ids are stored once: [3, 3, 5] becomes [3, 5], in first-seen order.
        if (!userIds.contains(id.toInt())) {
            userIds.append(id.toInt());
        }
    }
    (*meeting)["name"] = name;
    (*meeting)["startTime"] = double(startTime);
    (*meeting)["duration"] = double(duration);
    (*meeting)["confPassword"] = password;
    (*meeting)["remarks"] = remarks;
    (*meeting)["userIds"] = userIds;
    return CResult();
}

CResult CConfStore::addMeeting(const QString &token, const QByteArray &body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    QJsonObject meeting;
    const CResult check = readMeetingBody(body, &meeting);
    if (check.isError()) {
        return check;
    }
    // Only meetings not yet ended count toward the caller's limit.
    const auto organised = std::count_if(m_meetings.begin(), m_meetings.end(), [userId](const auto &entry) {
        return entry.second.value("applicantId").toInt() == userId && entry.second.value("status").toString() != kEnded;
    });
    if (organised >= kMeetingsPerUser) {
        return CResult::error(
            codes::kOutOfRange,
            QStringLiteral("You organise %1 meetings that have not ended, as many as one may").arg(kMeetingsPerUser));
    }
    const int id = m_nextMeetingId++;
    meeting["id"] = id;
    meeting["numericId"] = allocateMeetingNumber();
    meeting["applicantId"] = userId;
    // With the margin of one minute, a start 45 seconds ahead begins at once; one 90 seconds ahead
    // is scheduled.
    const bool startsNow = qint64(meeting.value("startTime").toDouble()) <= nowMs() + kStartNowMarginMs;
    meeting["status"] = startsNow ? kOngoing : kScheduled;
    // A placeholder without participantId: it keeps the organiser's place and makes them a member
    // before they join; their first join takes it over.
    meeting["participants"] = QJsonArray{QJsonObject{{"userId", userId}, {"videoMode", true}}};
    m_meetings[id] = meeting;
    return CResult::ok(meetingJson(meeting));
}

// Needs the lock held. The organiser, or any system manager, passes; the outputs are filled as far
// as the checks got.
CResult CConfStore::ownedMeeting(const QString &token, const QString &id, int *userId, int *meetingId) const
{
    *userId = userOf(token);
    if (!*userId) {
        return tokenError();
    }
    if (!parseWhole(id, meetingId) || !m_meetings.count(*meetingId)) {
        return CResult::error(codes::kMeetingMissing, QStringLiteral("Meeting does not exist"));
    }
    const bool organiser = m_meetings.at(*meetingId).value("applicantId").toInt() == *userId;
    if (!organiser && !m_users.at(*userId).value("systemmanager").toBool()) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Only the organiser may change the meeting"));
    }
    return CResult();
}

CResult CConfStore::editMeeting(const QString &token, const QString &id, const QByteArray &body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int userId = 0;
    int meetingId = 0;
    const CResult access = ownedMeeting(token, id, &userId, &meetingId);
    if (access.isError()) {
        return access;
    }
    // A copy: the stored meeting changes only once the whole body has been read and checked.
    QJsonObject meeting = m_meetings.at(meetingId);
    if (meeting.value("status").toString() == kEnded) {
        return CResult::error(codes::kMeetingEnded, QStringLiteral("The meeting has ended"));
    }
    // The body replaces name, times, password, remarks and invitations; id, number, organiser and
    // status stay.
    const CResult check = readMeetingBody(body, &meeting);
    if (check.isError()) {
        return check;
    }
    // A scheduled meeting moved into the start margin starts now, with a fresh list holding only
    // the editor's placeholder; a running meeting keeps its list.
    if (!isRunning(meeting) && qint64(meeting.value("startTime").toDouble()) <= nowMs() + kStartNowMarginMs) {
        meeting["status"] = kOngoing;
        meeting["participants"] = QJsonArray{QJsonObject{{"userId", userId}, {"videoMode", true}}};
    }
    m_meetings[meetingId] = meeting;
    return CResult::ok(meetingJson(meeting));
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
    const QJsonObject &meeting = m_meetings.at(meetingId);
    if (isRunning(meeting)) {
        return CResult::error(codes::kMeetingRunning, QStringLiteral("The meeting is in progress"));
    }
    const int number = meeting.value("numericId").toInt();
    m_meetings.erase(meetingId);
    // The deleted meeting's number is remembered, so dialling it reads as ended rather than
    // unknown.
    rememberEndedNumber(number);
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
    QJsonObject &meeting = m_meetings.at(meetingId);
    if (!isRunning(meeting)) {
        return notRunning();
    }
    // Ending empties the list and drops the whiteboards before the meeting joins the ended
    // bookkeeping.
    meeting["status"] = kEnded;
    meeting.remove("participants");
    dropBoards(meeting);
    // The number is read first: keepEnded may erase this meeting, leaving the reference to it
    // invalid.
    const int number = meeting.value("numericId").toInt();
    keepEnded(meetingId);
    rememberEndedNumber(number);
    return CResult::empty();
}

// Needs the lock held. callerId marks the caller's own entry; 0 marks none.
CResult CConfStore::participantsOf(const QString &number, double callerId) const
{
    int meetingNumber = 0;
    if (!parseWhole(number, &meetingNumber)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The meeting number is not a number"));
    }
    const int meetingId = meetingIdByNumber(meetingNumber);
    if (!meetingId) {
        // A number that is no meeting but some user's personal room is answered from the room's
        // list.
        if (userByRoom(number)) {
            // A personal room is always open: whoever is in it now.
            const auto room = m_roomParticipants.find(number);
            return CResult::ok(
                participantsJson(room != m_roomParticipants.end() ? room->second : QJsonArray(), callerId));
        }
        return CResult::error(codes::kMeetingMissing, QStringLiteral("Meeting does not exist"));
    }
    const QJsonObject &meeting = m_meetings.at(meetingId);
    const QJsonArray entries = meeting.value("participants").toArray();
    // Who dialled into a meeting before its start is in it all the same.
    const bool joined = std::any_of(entries.begin(), entries.end(), [this](const QJsonValue &entry) {
        return entry.toObject().contains("participantId") && isPresent(entry.toObject());
    });
    if (!isRunning(meeting) && !joined) {
        return notRunning();
    }
    return CResult::ok(participantsJson(entries, callerId));
}

// Entries no longer present are left out; placeholders of known users are listed, so invited
// people show before they join.
QJsonArray CConfStore::participantsJson(const QJsonArray &entries, double callerId) const
{
    QJsonArray participants;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        if (!isPresent(entry)) {
            continue;
        }
        const int userId = entry.value("userId").toInt();
        const auto user = m_users.find(userId);
        QJsonObject participant;
        participant["userId"] = userId;

        participant["videoMode"] = entry.value("videoMode").toBool(true);
        participant["halfDuplex"] = entry.value("halfDuplex").toBool(false);
        if (user != m_users.end()) {
            participant["name"] = user->second.value("displayName").toString();
            participant["sipUserName"] = user->second.value("sipUserName").toString();
            // Stored in seconds, reported in milliseconds: 1,700,000 becomes 1,700,000,000.
            participant["userLastModifiedTime"] = user->second.value("lastModifiedTime").toDouble() * 1000;
        } else if (userId == 0 && entry.contains("participantId")) {
            // A guest who joined: known by the name it gave.
            participant["name"] = entry.value("name").toString();
            participant["sipUserName"] = QString();
            participant["userLastModifiedTime"] = 0;
        } else {
            continue;
        }
        // participantIds are compared as doubles; joinedEntry keeps them within what a double
        // holds exactly.
        if (callerId != 0 && entry.value("participantId").toDouble() == callerId) {
            participant["self"] = true;
        }
        participants.append(participant);
    }
    return participants;
}

// A guest is never a member. Others are members as organiser or through a present entry in the
// list, placeholders included.
bool CConfStore::isMember(const QJsonObject &meeting, int userId) const
{
    if (userId == 0) {
        return false;
    }
    if (meeting.value("applicantId").toInt() == userId) {
        return true;
    }
    // The invited are listed from the start; who joins is added on joining.
    const QJsonArray entries = meeting.value("participants").toArray();
    return std::any_of(entries.begin(), entries.end(), [this, userId](const QJsonValue &entry) {
        return entry.toObject().value("userId").toInt() == userId && isPresent(entry.toObject());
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
    const int meetingId = parseWhole(number, &meetingNumber) ? meetingIdByNumber(meetingNumber) : 0;
    // Ending a meeting empties its list, and with it what made its people
    // members: they must hear that it ended, not that they have no right to
    // ask. That it ended is no secret (the engine API tells anyone).
    if (meetingId && isEnded(m_meetings.at(meetingId))) {
        return notRunning();
    }
    // Those invited may see who is in it before they join.
    if (meetingId && !isMember(m_meetings.at(meetingId), userId) &&
        !invitedTo(m_meetings.at(meetingId)).count(userId)) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Not a member of this meeting"));
    }
    return participantsOf(number);
}

// Issues the whiteboard token of one user, meeting and device; edgeHost is returned as both edge
// addresses.
CResult CConfStore::acsToken(const QString &token, const QString &number, const QString &deviceId,
                             const QString &edgeHost)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    static const QRegularExpression device(QStringLiteral("^[0-9]{1,20}$"));
    int meetingNumber = 0;
    // The meeting number must satisfy parseWhole and the device id be 1 to 20 digits.
    if (!parseWhole(number, &meetingNumber) || !device.match(deviceId).hasMatch()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("confNumericId and deviceId must be numbers"));
    }
    const int meetingId = meetingIdByNumber(meetingNumber);
    if (!meetingId) {
        return CResult::error(codes::kMeetingMissing, QStringLiteral("Meeting does not exist"));
    }
    if (!isRunning(m_meetings.at(meetingId))) {
        return notRunning();
    }
    if (!isMember(m_meetings.at(meetingId), userId)) {
        return CResult::error(codes::kNoPermission, QStringLiteral("Not a member of this meeting"));
    }
    const CAcsGrant grant{userId, meetingNumber, deviceId};
    QJsonObject reply;
    reply["internalEdgeIp"] = edgeHost;
    reply["externalEdgeIp"] = edgeHost;
    const auto given = m_deviceAcsTokens.find(deviceKey(grant));
    // The token of this device is given again only if the same sign-in asked for it and it is
    // still live; otherwise it goes before a new one is made.
    if (given != m_deviceAcsTokens.end()) {
        const CAcsTokenState &state = m_acsTokens.at(given->second);
        if (state.issuer == token && isAcsLive(state)) {
            reply["acsJsonWebToken"] = given->second;
            return CResult::ok(reply);
        }
        forgetAcsToken(given->second);
    }
    std::deque<QString> &issued = m_signInAcsTokens[token];
    // Each sign-in holds at most kAcsTokensPerSignIn whiteboard tokens; the oldest goes to make
    // room.
    if (issued.size() >= size_t(kAcsTokensPerSignIn)) {
        forgetAcsToken(issued.front());
    }
    // iat is in seconds, as JWT claims are.
    const QJsonObject claims{{"sub", userId}, {"conf", meetingNumber}, {"dev", deviceId}, {"iat", nowMs() / 1000}};
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact);
    const QByteArray header = QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})");
    const auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray signedPart = header.toBase64(base64) + '.' + payload.toBase64(base64);
    // The signature is a SHA-256 of the signed part followed by the sign-in token; acsGrant checks
    // a token by looking it up whole in m_acsTokens, not by this signature.
    const QByteArray signature = QCryptographicHash::hash(signedPart + token.toUtf8(), QCryptographicHash::Sha256);
    const QString jwt = QString::fromLatin1(signedPart + '.' + signature.toBase64(base64));
    m_acsTokens[jwt] = CAcsTokenState{grant, token, false};
    // Looked up again rather than through issued: forgetAcsToken above may have erased the entry
    // that reference named.
    m_signInAcsTokens[token].push_back(jwt);
    m_deviceAcsTokens[deviceKey(grant)] = jwt;
    reply["acsJsonWebToken"] = jwt;
    return CResult::ok(reply);
}

// Optional output: a null grant just tests the token.
bool CConfStore::acsGrant(const QString &jwt, CAcsGrant *grant)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_acsTokens.find(jwt);
    if (found == m_acsTokens.end() || !isAcsLive(found->second)) {
        return false;
    }
    if (grant) {
        *grant = found->second.grant;
    }
    return true;
}

void CConfStore::expireAcsToken(const QString &jwt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_acsTokens.find(jwt);
    if (found != m_acsTokens.end()) {
        // Like expireToken, this only marks; the token stays stored until its sign-in ends or it
        // is replaced.
        found->second.expired = true;
    }
}

bool CConfStore::isAcsLive(const CAcsTokenState &state) const
{
    if (state.expired) {
        return false;
    }
    // The holder must still be signed in with the sign-in the token came
    // from, and still be in the meeting: one who left, or signed out, no
    // longer reads or draws on its board.
    const int meetingId = meetingIdByNumber(state.grant.meetingNumber);
    // The sign-in that issued the token must still resolve, strictly, to the same user.
    return meetingId && isRunning(m_meetings.at(meetingId)) && userOf(state.issuer) == state.grant.userId &&
           isMember(m_meetings.at(meetingId), state.grant.userId);
}

// Taken by value: callers pass references into m_deviceAcsTokens and m_signInAcsTokens, which this
// erases from.
void CConfStore::forgetAcsToken(QString jwt)
{
    const auto found = m_acsTokens.find(jwt);
    if (found == m_acsTokens.end()) {
        return;
    }
    const auto device = m_deviceAcsTokens.find(deviceKey(found->second.grant));
    // The device slot is cleared only if it still names this token; a newer token for the same
    // device keeps it.
    if (device != m_deviceAcsTokens.end() && device->second == jwt) {
        m_deviceAcsTokens.erase(device);
    }
    const auto issued = m_signInAcsTokens.find(found->second.issuer);
    if (issued != m_signInAcsTokens.end()) {
        issued->second.erase(std::remove(issued->second.begin(), issued->second.end(), jwt), issued->second.end());
        if (issued->second.empty()) {
            m_signInAcsTokens.erase(issued);
        }
    }
    m_acsTokens.erase(found);
}

int CConfStore::acsTokenCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_acsTokens.size());
}

CResult CConfStore::features()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QJsonObject features;
    features["apiVersion"] = QStringLiteral("v1");
    // Organisation settings default to allowing password changes, server type "UCM" and an empty
    // URL suffix.
    features["enableChangePassword"] = m_organisation.value("enableChangePassword").toBool(true);
    features["appServerType"] = m_organisation.value("appServerType").toString(QStringLiteral("UCM"));
    features["urlSuffixForPC"] = m_organisation.value("urlSuffixForPC").toString();
    features["whiteboard"] = true;
    return CResult::ok(features);
}

CResult CConfStore::login(const QByteArray &body)
{
    QJsonObject request;
    // The body is parsed before the lock, so a malformed body holds up no one.
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    const QString account = request.value("account").toString();
    const QString password = request.value("password").toString();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &user : m_users) {
        // The first user in id order whose name or mail matches and whose password equals the one
        // given signs in.
        if (!isNamed(user.second, account) || user.second.value("password").toString() != password) {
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
        // A new token also ages out stale tokens of every account, and the oldest of this account
        // if it is at its limit.
        reply["token"] = newToken(user.first);
        reply["user"] = userJson(user.second);
        return CResult::ok(reply);
    }
    return CResult::error(codes::kInvalidLogin, QStringLiteral("Invalid username or password"));
}

int CConfStore::accountUserId(const QString &account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &user : m_users) {
        // First match in id order, by name or mail, with no password checked.
        if (isNamed(user.second, account)) {
            return user.first;
        }
    }
    return 0;
}

CResult CConfStore::refreshUser(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A token past its lifetime is accepted here as long as its sign-in is still renewable.
    const int userId = userOf(token, true);
    if (!userId) {
        return tokenError();
    }
    QString current = token;
    // A live token is returned as it is; only a token past its lifetime is swapped for a new one.
    if (!isLive(m_tokens.at(token))) {
        // The new token lives until the sign-in's renewal ends, not a whole
        // renewal from now: renewed again and again, a token taken once
        // would live for ever.
        const qint64 signedInMs = m_tokens.at(token).signedInMs;
        // at() above cannot fail, since userOf found the token.
        forgetToken(token);
        current = newToken(userId, signedInMs);
    }
    QJsonObject reply;
    reply["token"] = current;
    reply["user"] = userJson(m_users.at(userId));
    return CResult::ok(reply);
}

CResult CConfStore::changeDisplayName(const QString &token, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    // Checked before the lock; a name of only spaces counts as empty.
    const QString name = request.value("displayName").toString().trimmed();
    if (name.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The display name is empty"));
    }
    if (name.size() > kMaxNameLength) {
        return tooLong(QStringLiteral("The display name"), kMaxNameLength);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    QJsonObject &user = m_users.at(userId);
    user["displayName"] = name;
    // Seconds, as everywhere users are stored; clients see the change through lastModifiedTime.
    user["lastModifiedTime"] = double(nowMs() / 1000);
    return CResult::ok(QJsonObject{{"displayName", name}});
}

// No token needed: the call is parked for the callee, found by name or mail, until their client
// collects it.
CResult CConfStore::ring(const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    const QString account = request.value("account").toString();
    const QString from = request.value("from").toString();
    const QString number = request.value("number").toString();
    if (account.isEmpty() || from.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("account and from are required"));
    }
    if (from.size() > kMaxRingTextLength) {
        return tooLong(QStringLiteral("from"), kMaxRingTextLength);
    }
    if (number.size() > kMaxRingTextLength) {
        return tooLong(QStringLiteral("number"), kMaxRingTextLength);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &user : m_users) {
        if (user.second.value("name").toString() != account && user.second.value("email").toString() != account) {
            continue;
        }
        QJsonObject call;
        call["from"] = from;
        call["number"] = number;
        call["audioOnly"] = request.value("audioOnly").toBool();
        // One ring per user: a newer one replaces one not yet taken.
        m_rings[user.first] = call;
        return CResult::ok(QJsonObject());
    }
    return CResult::error(codes::kInvalidParameter, QStringLiteral("No such account"));
}

CResult CConfStore::takeIncoming(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token, false);
    if (!userId) {
        return tokenError();
    }
    QJsonObject reply;
    const auto ringing = m_rings.find(userId);
    if (ringing != m_rings.end()) {
        // Handed out once: the ring is erased as it is read, and a reply without "incoming" means
        // none.
        reply["incoming"] = ringing->second;
        m_rings.erase(ringing);
    }
    return CResult::ok(reply);
}

bool CConfStore::hasOwnPasswordPolicy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a "CCM" server applies its own password rule; any other type, or none, uses the local
    // one.
    return m_organisation.value("appServerType").toString() == QStringLiteral("CCM");
}

bool CConfStore::hasWaitingRing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_rings.empty();
}

CResult CConfStore::passwordPolicy()
{
    QJsonObject policy;
    // The organisation's rule asks for 8 to 32 characters of at least 2 types.
    if (hasOwnPasswordPolicy()) {
        policy["minLength"] = 8;
        policy["maxLength"] = 32;
        policy["charTypes"] = 2;
        policy["specialChars"] = kSpecialCharacters;
    } else {
        // The client's own rule for such a server: any printable character
        // but a space, so every sign the engine might test for is allowed.
        policy["minLength"] = kLocalRuleMinLength;
        policy["maxLength"] = kLocalRuleMaxLength;
        policy["charTypes"] = 1;
        policy["specialChars"] = kPrintableSigns;
    }
    return CResult::ok(policy);
}

bool CConfStore::acceptsNewPassword(const QString &password)
{
    if (hasOwnPasswordPolicy()) {
        // "abcdefgh" fails with one type; "abcdefg1" passes with two.
        return password.size() >= 8 && password.size() <= 32 && characterTypes(password) >= 2;
    }
    // The rule the client tests before it asks for a change on a server
    // without a policy of its own, so that what it lets through is taken.
    return password.size() >= kLocalRuleMinLength && password.size() <= kLocalRuleMaxLength &&
           !password.contains(QLatin1Char(' '));
}

CResult CConfStore::changePassword(const QString &token, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    const QString password = request.value("newPassword").toString();
    // Computed before the lock: hasOwnPasswordPolicy takes m_mutex itself, which is not recursive.
    const bool accepted = acceptsNewPassword(password);
    std::lock_guard<std::mutex> lock(m_mutex);
    const int userId = userOf(token);
    if (!userId) {
        return tokenError();
    }
    QJsonObject &user = m_users.at(userId);
    // The old password is checked before the policy, so only one who knows it learns whether the
    // new one fits.
    if (user.value("password").toString() != request.value("oldPassword").toString()) {
        return CResult::error(codes::kWrongCredentials, QStringLiteral("The old password is wrong"));
    }
    if (!accepted) {
        return CResult::error(codes::kPasswordPolicy, QStringLiteral("The new password breaks the password policy"));
    }
    user["password"] = password;
    user["passwordModifiedByUser"] = true;
    // Whoever had the old password may have signed in with it: the
    // account's other sign-ins end. The one that changed it goes on.
    const std::vector<QString> signIns = m_userTokens[userId];
    for (const QString &other : signIns) {
        if (other != token) {
            forgetToken(other);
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
    // Rate-limited per user, keyed by the user id as text.
    if (!takePictureUpload(userId)) {
        return CResult::error(codes::kTooManyAttempts, QStringLiteral("Too many pictures, try again later"));
    }
    QByteArray kept;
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
    // Checked again, since the sign-in may have ended while the picture was decoded.
    if (userOf(token) != userId) {
        return tokenError();
    }
    m_avatars[userId] = kept;
    // Bumping lastModifiedTime tells clients the profile, and with it the picture, has changed.
    m_users.at(userId)["lastModifiedTime"] = double(nowMs() / 1000);
    return CResult::ok(QJsonObject{{"imageURL", avatarPath(userId)}});
}

void CConfStore::setPictureUploadLimit(int pictures, std::chrono::milliseconds window)
{
    m_pictureUploads.setLimit(pictures, window);
}

bool CConfStore::takePictureUpload(int userId)
{
    return m_pictureUploads.take(std::to_string(userId));
}

CResult CConfStore::uploadFeedback(const QString &token, const QString &contact, const QString &description,
                                   const QByteArray &archive, const QString &address)
{
    if (contact.size() > kMaxFeedbackContactLength) {
        return tooLong(QStringLiteral("The contact"), kMaxFeedbackContactLength);
    }
    if (description.size() > kMaxFeedbackDescriptionLength) {
        return tooLong(QStringLiteral("The description"), kMaxFeedbackDescriptionLength);
    }
    CFeedbackRecord record;
    QString folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty token uploads anonymously as user 0; a token given must be valid.
        const int userId = token.isEmpty() ? 0 : userOf(token);
        if (!token.isEmpty() && !userId) {
            return tokenError();
        }
        if (archive.isEmpty()) {
            return CResult::error(codes::kInvalidParameter, QStringLiteral("The feedback is empty"));
        }
        // Counted before anything is written, so the count includes uploads that later fail to
        // store.
        ++m_feedbackCount;
        record.user = userId ? m_users.at(userId).value("name").toString() : QString();
        // Chosen under the lock, as feedbackFolder may create the scratch folder.
        folder = feedbackFolder();
    }
    record.contact = contact;
    record.description = description;
    record.size = archive.size();
    record.address = address;
    const QDateTime now = QDateTime::currentDateTime();
    record.receivedAt = now.toMSecsSinceEpoch();
    // Written outside the lock: an archive of many megabytes holds up nobody else.
    const QString receivedAt = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
    const QJsonObject details{{"contact", contact}, {"description", description}, {"user", record.user},
                              {"address", address}, {"size", archive.size()},     {"receivedAt", receivedAt}};
    QString base;
    // An empty folder means the store's own files were removed and no folder is set.
    if (folder.isEmpty() || !writeFeedbackFiles(folder, archive, QJsonDocument(details).toJson(), &record.id, &base)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The feedback could not be stored"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_feedbacks.push_back(CKeptFeedback{record, base});
    m_feedbackBytes += record.size;
    // The new upload may push the oldest ones out at once.
    forgetOldFeedbacks();
    return CResult::ok(QJsonObject{{"feedbackId", record.id}, {"size", archive.size()}});
}

// Called without m_mutex held; the lock is taken only to draw each number.
bool CConfStore::writeFeedbackFiles(const QString &folder, const QByteArray &archive, const QByteArray &details,
                                    int *id, QString *base)
{
    // Both files are readable and writable by the owner only.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (int attempt = 0; attempt < kFeedbackNumberAttempts; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            *id = ++m_lastFeedbackId;
        }
        *base = QStringLiteral("%1/feedback-%2").arg(folder).arg(*id);
        QFile zip(*base + QStringLiteral(".zip"));
        QFile about(*base + QStringLiteral(".json"));
        // Created, never opened over: a number another upload took first,
        // of this server or another on the folder, is passed over.
        if (!zip.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(zip.fileName())) {
                continue;
            }
            return false;
        }
        if (!about.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The archive just created is removed, so no number is left with half its files.
            zip.remove();
            if (QFileInfo::exists(about.fileName())) {
                continue;
            }
            return false;
        }
        // Any failed write removes both files, so a failed upload leaves nothing behind.
        if (!zip.setPermissions(ownerOnly) || zip.write(archive) != archive.size() || !zip.flush() ||
            !about.setPermissions(ownerOnly) || about.write(details) != details.size() || !about.flush()) {
            zip.remove();
            about.remove();
            return false;
        }
        return true;
    }
    return false;
}

// Needs the lock held. A set folder wins; otherwise a scratch folder is made once and reused,
// unless removeOwnFiles ran, after which no folder is given.
QString CConfStore::feedbackFolder()
{
    if (!m_feedbackFolder.isEmpty()) {
        return m_feedbackFolder;
    }
    if (m_bOwnFilesRemoved) {
        return QString();
    }
    if (!m_feedbackScratch) {
        m_feedbackScratch = std::make_unique<QTemporaryDir>();
    }
    return m_feedbackScratch->isValid() ? m_feedbackScratch->path() : QString();
}

void CConfStore::forgetOldFeedbacks()
{
    // At least the newest upload always stays, even one larger than the byte limit; with a limit
    // of 3, a fourth upload removes the first one's two files.
    while (m_feedbacks.size() > 1 &&
           (m_feedbacks.size() > size_t(m_feedbacksKept) || m_feedbackBytes > m_feedbackBytesKept)) {
        const CKeptFeedback &oldest = m_feedbacks.front();
        QFile::remove(oldest.base + QStringLiteral(".zip"));
        QFile::remove(oldest.base + QStringLiteral(".json"));
        m_feedbackBytes -= oldest.record.size;
        m_feedbacks.pop_front();
    }
}

int CConfStore::feedbackCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_feedbackCount;
}

std::vector<CFeedbackRecord> CConfStore::feedbacks()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CFeedbackRecord> records;
    for (const CKeptFeedback &kept : m_feedbacks) {
        records.push_back(kept.record);
        // The archive is read from disk under the lock; a file gone missing leaves the record
        // without one.
        QFile zip(kept.base + QStringLiteral(".zip"));
        if (zip.open(QIODevice::ReadOnly)) {
            records.back().archive = zip.readAll();
        }
    }
    return records;
}

std::deque<CConfStore::CKeptFeedback> CConfStore::heldFeedbacks(const QString &folder)
{
    // Only files named feedback-<1 to 9 digits>.zip or .json are taken, hidden ones included.
    static const QRegularExpression name(QStringLiteral("^(feedback-([0-9]{1,9}))\\.(zip|json)$"));
    const QDir files(folder);
    std::map<int, CKeptFeedback> held;
    for (const QString &file : files.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch()) {
            continue;
        }
        // Both files of one number fill the same entry; the size comes from the zip, the rest from
        // the json.
        CKeptFeedback &kept = held[match.captured(2).toInt()];
        kept.record.id = match.captured(2).toInt();
        kept.base = files.filePath(match.captured(1));
        if (match.captured(3) == QLatin1String("zip")) {
            kept.record.size = QFileInfo(files.filePath(file)).size();
            continue;
        }
        QFile about(files.filePath(file));
        QJsonObject details;
        // A json that cannot be read leaves the record's texts empty; the files are kept and
        // counted all the same.
        if (!about.open(QIODevice::ReadOnly) || !parseObject(about.readAll(), &details)) {
            continue;
        }
        kept.record.contact = details.value("contact").toString();
        kept.record.description = details.value("description").toString();
        kept.record.user = details.value("user").toString();
        kept.record.address = details.value("address").toString();
        const QDateTime received = QDateTime::fromString(details.value("receivedAt").toString(), Qt::ISODate);
        // A time that cannot be parsed reads as 0.
        kept.record.receivedAt = received.isValid() ? received.toMSecsSinceEpoch() : 0;
    }
    std::deque<CKeptFeedback> oldestFirst;
    // The map is ordered by number, so the lowest number counts as the oldest upload.
    for (auto &entry : held) {
        oldestFirst.push_back(std::move(entry.second));
    }
    return oldestFirst;
}

void CConfStore::setFeedbackFolder(const QString &folder)
{
    // What the folder holds, of earlier runs or of another server on it,
    // counts as the oldest uploads kept; numbers go on after theirs.
    std::deque<CKeptFeedback> held = heldFeedbacks(folder);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting the same folder again changes nothing, so its files are not counted twice.
    if (folder == m_feedbackFolder) {
        return;
    }
    m_feedbackFolder = folder;
    if (!held.empty()) {
        // Numbers go on after the highest found: with feedback-41 held, the next upload is
        // feedback-42.
        m_lastFeedbackId = std::max(m_lastFeedbackId, held.back().record.id);
    }
    // Walked backwards with push_front, so the held uploads sit before any kept this run, in their
    // own order.
    for (auto kept = held.rbegin(); kept != held.rend(); ++kept) {
        m_feedbackBytes += kept->record.size;
        m_feedbacks.push_front(std::move(*kept));
    }
    forgetOldFeedbacks();
}

void CConfStore::setFeedbackLimits(int count, qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_feedbacksKept = std::max(1, count);
    // The count is at least 1; the byte limit is taken as given.
    m_feedbackBytesKept = bytes;
    forgetOldFeedbacks();
}

std::vector<CFeedbackRecord> CConfStore::anonymousFeedbacks()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CFeedbackRecord> records;
    for (const CKeptFeedback &kept : m_feedbacks) {
        // Uploads with no signed-in user are those with an empty user name.
        if (kept.record.user.isEmpty()) {
            records.push_back(kept.record);
        }
    }
    return records;
}

void CConfStore::removeOwnFiles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag stops feedbackFolder from making a new scratch folder, so uploads without a set
    // folder fail from now on.
    m_bOwnFilesRemoved = true;
    if (m_feedbackScratch) {
        m_feedbackScratch->remove();
    }
}

void CConfStore::publishUpgrade(const QString &version, const QString &packageName, const QByteArray &package)
{
    publishUpgrade(version, packageName, CUpgradePackage::fromBytes(package));
}

void CConfStore::publishUpgrade(const QString &version, const QString &packageName,
                                const std::shared_ptr<const CUpgradePackage> &package)
{
    // A null package is offered as an empty one, so offered is never null below.
    const std::shared_ptr<const CUpgradePackage> offered = package ? package : CUpgradePackage::fromBytes({});
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upgrade.version = version;
    m_upgrade.packageName = packageName;
    m_upgrade.package = offered;
    // A line in the format sha256sum writes: hex digest, two spaces, file name, newline.
    m_upgrade.checksumLine = offered->sha256().toHex() + "  " + packageName.toUtf8() + "\n";
    // The checksum counts as published only when the package has a name.
    m_upgrade.checksumPublished = !packageName.isEmpty();
}

void CConfStore::setUpgradeChecksum(const QByteArray &line, bool published)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upgrade.checksumLine = line;
    m_upgrade.checksumPublished = published;
}

void CConfStore::setUpgradeUrlAbsolute(bool absolute)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upgrade.absoluteUrl = absolute;
}

CUpgradeOffer CConfStore::upgradeOffer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returned as a copy, so the caller reads it without the lock.
    return m_upgrade;
}

int CConfStore::userByRoom(const QString &number) const
{
    for (const auto &user : m_users) {
        // A linear scan by personal room number; an empty number never matches.
        if (!number.isEmpty() && user.second.value("vmr").toString() == number) {
            return user.first;
        }
    }
    return 0;
}

int CConfStore::userByCallNumber(const QString &number) const
{
    for (const auto &user : m_users) {
        if (!number.isEmpty() && user.second.value("callNumber").toString() == number) {
            return user.first;
        }
    }
    return 0;
}

CResult CConfStore::meetingInfo(const QString &number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? meetingIdByNumber(meetingNumber) : 0;
    // meetingNumber stays 0 when the text fails parseWhole, so only a valid number can reach a
    // room or a user; "9700005" with no meeting of that number finds user 5's room.
    if (!meetingId && meetingNumber > 0) {
        // A user's permanent room is always open; a user's own number is a
        // direct call to that user.
        QJsonObject info;
        info["numericId"] = meetingNumber;
        info["status"] = kOngoing;
        info["passwordRequired"] = false;
        if (const int owner = userByRoom(number)) {
            info["name"] = QStringLiteral("%1's room").arg(m_users.at(owner).value("displayName").toString());
            return CResult::ok(info);
        }
        if (const int callee = userByCallNumber(number)) {
            info["name"] = m_users.at(callee).value("displayName").toString();
            info["pointToPoint"] = true;
            return CResult::ok(info);
        }
    }
    // Ended meetings answer like unknown ones, as meetingGone decides between the two.
    if (!meetingId || isEnded(m_meetings.at(meetingId))) {
        return meetingGone(meetingNumber);
    }
    const QJsonObject &meeting = m_meetings.at(meetingId);
    QJsonObject info;
    info["numericId"] = meetingNumber;
    info["status"] = meeting.value("status").toString();
    const bool passwordRequired = !meeting.value("confPassword").toString().isEmpty();
    info["passwordRequired"] = passwordRequired;
    // Anyone may dial a number; what a password protects is told only
    // after the password.
    if (!passwordRequired) {
        info["name"] = meeting.value("name").toString();
    }
    // The queue is reported only when it holds someone.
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
    const int meetingId = meetingIdByNumber(meetingNumber);
    // A person's room stays open, and a person's own number is no meeting
    // that could end: a call to them is rung with it.
    const bool room = !meetingId && userByRoom(number);
    const bool person = !meetingId && !room && userByCallNumber(number);
    // A number without a meeting counts as ended while it is remembered in m_endedNumbers.
    const bool ended = meetingId ? isEnded(m_meetings.at(meetingId)) : isEndedNumber(meetingNumber);
    // A number that never was a meeting has not ended: it is none.
    if (!meetingId && !room && !person && !ended) {
        return meetingGone(meetingNumber);
    }
    bool numeric = false;
    const double caller = participantId.toDouble(&numeric);
    // Without a numeric participant id, or for an ended number or a direct call, only the ended
    // flag is answered and no entry is touched.
    if (!numeric || ended || person) {
        return CResult::ok(QJsonObject{{"ended", ended}});
    }
    // The engine in the call asks: its entry stays listed.
    QJsonArray entries =
        withoutAbsent(room ? m_roomParticipants[number] : m_meetings.at(meetingId).value("participants").toArray());
    for (int i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries.at(i).toObject();
        if (entry.contains("participantId") && entry.value("participantId").toDouble() == caller) {
            // Stamping seenMs keeps the caller present for another presence timeout.
            entry["seenMs"] = double(nowMs());
            entries[i] = entry;
            if (room) {
                m_roomParticipants[number] = entries;
            } else {
                m_meetings.at(meetingId)["participants"] = entries;
            }
            break;
        }
    }
    return CResult::ok(QJsonObject{{"ended", ended}});
}

bool CConfStore::isPresent(const QJsonObject &entry) const
{
    // Entries nobody joined with stand for the invited, not for a call.
    return !entry.contains("participantId") || nowMs() - qint64(entry.value("seenMs").toDouble()) < m_presenceTimeoutMs;
}

QJsonArray CConfStore::withoutAbsent(QJsonArray entries) const
{
    // Walking backwards lets removeAt shift only entries already looked at.
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (!isPresent(entries.at(i).toObject())) {
            entries.removeAt(i);
        }
    }
    return entries;
}

void CConfStore::setPresenceTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_presenceTimeoutMs = timeout.count();
}

bool CConfStore::belongsTo(const QString &token, int meetingNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without a valid token there is no user, and nothing belongs to them.
    const int userId = token.isEmpty() ? 0 : userOf(token);
    const int meetingId = userId ? meetingIdByNumber(meetingNumber) : 0;
    if (!meetingId) {
        return false;
    }
    const QJsonObject &meeting = m_meetings.at(meetingId);
    // Invited users belong as well, even before they join.
    return isMember(meeting, userId) || meeting.value("userIds").toArray().contains(userId);
}

CResult CConfStore::checkMeetingPassword(const QString &number, const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? meetingIdByNumber(meetingNumber) : 0;
    // An ended meeting answers as unknown or ended, never with its name.
    if (!meetingId || isEnded(m_meetings.at(meetingId))) {
        return meetingGone(meetingNumber);
    }
    const QJsonObject &meeting = m_meetings.at(meetingId);
    if (meeting.value("confPassword").toString() != request.value("password").toString()) {
        return CResult::error(codes::kWrongMeetingRoomPassword, QStringLiteral("Wrong meeting password"));
    }
    // Reached only with the right password, so the name may go out here.
    return CResult::ok(QJsonObject{{"numericId", meetingNumber},
                                   {"name", meeting.value("name").toString()},
                                   {"status", meeting.value("status").toString()},
                                   {"passwordRequired", true}});
}

CResult CConfStore::peopleIn(const QString &number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return participantsOf(number);
}

CResult CConfStore::meetingParticipants(const QString &number, const QString &token, const QString &participantId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? meetingIdByNumber(meetingNumber) : 0;
    if (meetingId && isEnded(m_meetings.at(meetingId))) {
        return notRunning();
    }
    bool numeric = false;
    const double caller = participantId.toDouble(&numeric);
    if (meetingId) {
        const QJsonObject &meeting = m_meetings.at(meetingId);
        // A meeting without password is open to anyone; one with a password needs a member's token
        // or a present participant id.
        bool allowed = meeting.value("confPassword").toString().isEmpty() || isMember(meeting, userOf(token));
        const QJsonArray entries = meeting.value("participants").toArray();
        allowed =
            allowed || (numeric && std::any_of(entries.begin(), entries.end(), [this, caller](const QJsonValue &entry) {
                            const QJsonValue id = entry.toObject().value("participantId");
                            // The caller's entry must have come from a join and still be present.
                            return !id.isUndefined() && id.toDouble() == caller && isPresent(entry.toObject());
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
        return notAnObject();
    }
    QString deviceId;
    if (!readDeviceId(request, &deviceId)) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("deviceId must be a number"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int userId = 0;
    // An empty token joins as a guest; a token that no longer works is refused rather than turned
    // into a guest.
    if (!token.isEmpty()) {
        userId = userOf(token);
        if (!userId) {
            return tokenError();
        }
    }
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? meetingIdByNumber(meetingNumber) : 0;
    if (!meetingId && meetingNumber > 0) {
        if (const int owner = userByRoom(number)) {
            // A personal room needs no password, and its owner is the only one with a place kept.
            return joinRoom(number, owner, userId, deviceId, request);
        }
    }
    if (!meetingId || isEnded(m_meetings.at(meetingId))) {
        return meetingGone(meetingNumber);
    }
    QJsonObject &meeting = m_meetings.at(meetingId);
    // The join itself proves the password, so the list holds nobody who
    // skipped the password check.
    if (meeting.value("confPassword").toString() != request.value("password").toString()) {
        return CResult::error(codes::kWrongMeetingRoomPassword, QStringLiteral("Wrong meeting password"));
    }
    // Entries no longer present are pruned before places are counted.
    QJsonArray participants = withoutAbsent(meeting.value("participants").toArray());
    const int takenOver = entryTakenOver(participants, userId, deviceId);
    // Taking over an entry adds none, so it needs no free place.
    if (takenOver < 0 && !hasPlaceFor(participants, invitedTo(meeting), userId)) {
        return meetingFull();
    }
    // Who is in it before the caller: the joiner learns it with the join,
    // as the list is only for those in the meeting. The entry taken over is
    // the caller, not another (who would see themselves as a remote).
    QJsonArray others;
    // others stays empty when participantsOf refuses, e.g. a scheduled meeting nobody has joined
    // yet.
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
        for (auto field = entry.begin(); field != entry.end(); ++field) {
            // A placeholder's name is kept; every other field, participantId and seenMs included,
            // comes from this join.
            if (field.key() != QLatin1String("name") || !taken.contains(field.key())) {
                taken[field.key()] = field.value();
            }
        }
        participants[takenOver] = taken;
    } else {
        participants.append(entry);
    }
    meeting["participants"] = participants;
    // Guests never control a meeting; the organiser and system managers do.
    const bool controllable = userId != 0 && (meeting.value("applicantId").toInt() == userId ||
                                              m_users.at(userId).value("systemmanager").toBool());
    return CResult::ok(QJsonObject{
        {"participantId", entry.value("participantId")}, {"controllable", controllable}, {"participants", others}});
}

QJsonObject CConfStore::joinedEntry(int userId, const QString &deviceId, const QJsonObject &request) const
{
    // The given name is trimmed and cut to kMaxNameLength; without one, a user's display name or
    // "Guest" is used.
    QString name = request.value("displayName").toString().trimmed().left(kMaxNameLength);
    if (name.isEmpty()) {
        name = userId ? m_users.at(userId).value("displayName").toString() : QStringLiteral("Guest");
    }
    // Not a counter: a participant id is all a leave needs, so others must
    // not be able to guess it.
    const qint64 participantId = qint64(QRandomGenerator::system()->generate64() >> 12) + 1;
    QJsonObject entry{{"participantId", double(participantId)},
                      {"userId", userId},
                      {"name", name},
                      {"videoMode", request.value("videoMode").toBool(true)},
                      {"seenMs", double(nowMs())}};
    if (!deviceId.isEmpty()) {
        entry["deviceId"] = deviceId;
    }
    return entry;
}

CResult CConfStore::joinRoom(const QString &number, int owner, int userId, const QString &deviceId,
                             const QJsonObject &request)
{
    // Needs the lock held. The reference stays valid through this call; operator[] creates an
    // empty list for a room no one is in.
    QJsonArray &participants = m_roomParticipants[number];
    participants = withoutAbsent(participants);
    const int takenOver = entryTakenOver(participants, userId, deviceId);
    // Only the room's owner has a place kept.
    if (takenOver < 0 && !hasPlaceFor(participants, {owner}, userId)) {
        return meetingFull();
    }
    QJsonArray before = participants;
    if (takenOver >= 0) {
        before.removeAt(takenOver);
    }
    const QJsonArray others = participantsJson(before);
    const QJsonObject entry = joinedEntry(userId, deviceId, request);
    if (takenOver >= 0) {
        // In a room the whole entry is replaced, name included.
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
        return notAnObject();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    int meetingNumber = 0;
    const int meetingId = parseWhole(number, &meetingNumber) ? meetingIdByNumber(meetingNumber) : 0;
    const bool room = !meetingId && meetingNumber > 0 && userByRoom(number);
    if (!meetingId && !room) {
        return CResult::error(codes::kMeetingUnavailable, QStringLiteral("The meeting does not exist or has ended"));
    }
    // An absent id reads as -1, which no entry holds, since ids are at least 1.
    const double participantId = request.value("participantId").toDouble(-1);
    QJsonArray participants =
        withoutAbsent(room ? m_roomParticipants[number] : m_meetings.at(meetingId).value("participants").toArray());
    for (int i = 0; i < participants.size(); ++i) {
        const QJsonValue id = participants.at(i).toObject().value("participantId");
        if (!id.isUndefined() && id.toDouble() == participantId) {
            participants.removeAt(i);
            if (room) {
                m_roomParticipants[number] = participants;
            } else {
                m_meetings.at(meetingId)["participants"] = participants;
            }
            return CResult::ok(QJsonObject());
        }
    }
    return CResult::error(codes::kInvalidParameter, QStringLiteral("No such participant"));
}

QByteArray CConfStore::avatar(int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Seeded users have their picture from the load; uploads replace it.
    const auto found = m_avatars.find(userId);
    if (found != m_avatars.end()) {
        return found->second;
    }
    // Generated users get their picture when it is first asked for.
    const auto user = m_users.find(userId);
    if (user == m_users.end()) {
        return QByteArray();
    }
    // Drawn once, then served from m_avatars.
    return m_avatars[userId] = CAvatarImage::jpeg(userId, user->second.value("avatarColor").toString());
}

QByteArray CConfStore::avatarOfToken(const QString &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown token resolves to user 0, which has no stored picture.
    const auto found = m_avatars.find(userOf(token));
    return found == m_avatars.end() ? QByteArray() : found->second;
}

CResult CConfStore::registerSip(const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    const QString username = request.value("username").toString();
    const QString password = request.value("password").toString();
    if (username.isEmpty()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("username is missing"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &user : m_users) {
        const QJsonObject &stored = user.second;
        const QString authName = stored.value("sipAuthName").toString();
        // The SIP auth name, when set, is what the client signs in with; otherwise the SIP user
        // name.
        const QString sipName = authName.isEmpty() ? stored.value("sipUserName").toString() : authName;
        const QString secret = stored.value("sipPassword").toString();
        // A user without a SIP password can never register.
        if (sipName != username || secret.isEmpty() || secret != password) {
            continue;
        }
        m_sipRegistrations.insert(username);
        // The reply gives the user's SIP number and a lifetime of 3600, which nothing here
        // enforces.
        return CResult::ok(
            QJsonObject{{"registered", true}, {"number", stored.value("sipUserName").toString()}, {"expires", 3600}});
    }
    return CResult::error(codes::kWrongCredentials, QStringLiteral("Wrong SIP user name or password"));
}

CResult CConfStore::unregisterSip(const QByteArray &body)
{
    QJsonObject request;
    if (!parseObject(body, &request)) {
        return notAnObject();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removes the given name from the registered set; unknown names change nothing.
    m_sipRegistrations.erase(request.value("username").toString());
    return CResult::ok(QJsonObject());
}

bool CConfStore::isSipRegistered(const QString &username)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // True while the name has registered and not been unregistered.
    return m_sipRegistrations.count(username) > 0;
}

} // namespace confserver
