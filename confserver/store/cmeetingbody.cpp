/*
 * Reads the JSON body of a meeting add or edit into a CMeetingBody, checking the fields in turn
 * and refusing with an error that names the first bad one. Nothing is set on the body until every
 * check passes. checkUsers then asks the caller, through a callback, whether each invited id is a
 * user, and applyTo writes the accepted fields onto a stored meeting object.
 */
#include "store/cmeetingbody.h"

#include <unordered_set>

#include <QJsonArray>

#include "bodies/cjsonbody.h"
#include "bodies/cwholetext.h"

namespace confserver {

namespace {

// One day: 86,400,000 ms, the longest duration taken.
constexpr qint64 kLongestMeetingMs = 24 * 60 * 60 * 1000;

// A whole number of milliseconds from a request body; a value outside what
// a 64-bit time holds (1.7e22) is no time at all.
bool readMs(const QJsonValue &value, qint64 *ms)
{
    const double number = value.toDouble();
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // 1e19 is refused; 1500.7 passes and the cast makes it 1500.
    if (!value.isDouble() || !(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        return false;
    }
    *ms = qint64(number);
    return true;
}

} // namespace

CResult CMeetingBody::read(const QByteArray &body, CMeetingBody *meeting)
{
    QJsonObject request;
    if (!CJsonBody::parseObject(body, &request)) {
        return CResult::notAnObject();
    }
    // Only the name is trimmed; the password and the remarks keep their spaces.
    const QString name = CWholeText::clean(request.value("name").toString().trimmed());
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
    // A duration that is not a number is refused as missing here; its range is checked only after
    // the lengths, so a missing field is told before a too-long one.
    if (!request.value("duration").isDouble()) {
        return CResult::error(codes::kInvalidParameter, QStringLiteral("The duration is missing."));
    }
    const QString password = CWholeText::clean(request.value("confPassword").toString());
    const QString remarks = CWholeText::clean(request.value("remarks").toString());
    if (name.size() > kMaxNameLength) {
        return CResult::tooLong(QStringLiteral("The meeting name"), kMaxNameLength);
    }
    if (password.size() > kMaxPasswordLength) {
        return CResult::tooLong(QStringLiteral("The meeting password"), kMaxPasswordLength);
    }
    if (remarks.size() > kMaxRemarksLength) {
        return CResult::tooLong(QStringLiteral("The description"), kMaxRemarksLength);
    }
    if (!readMs(request.value("duration"), &duration) || duration <= 0 || duration > kLongestMeetingMs) {
        return CResult::error(codes::kOutOfRange,
                              QStringLiteral("The duration must be longer than 0 and at most 24 hours."));
    }
    meeting->m_name = name;
    meeting->m_startTime = startTime;
    meeting->m_duration = duration;
    meeting->m_password = password;
    meeting->m_remarks = remarks;
    // Cleared first, so that a body used again holds only this request's invited ids.
    meeting->m_userIds.clear();
    std::unordered_set<int> named;
    // Duplicates go and the first place stays: [3, 5, 3] gives [3, 5]. Without a userIds array
    // there are none, and an entry that is not a whole number counts as 0.
    for (const QJsonValue &id : request.value("userIds").toArray()) {
        if (named.insert(id.toInt()).second) {
            meeting->m_userIds.push_back(id.toInt());
        }
    }
    return CResult();
}

CResult CMeetingBody::checkUsers(const std::function<bool(int)> &isUser) const
{
    // Stops at the first id isUser refuses; an empty list passes.
    for (const int id : m_userIds) {
        if (!isUser(id)) {
            return CResult::error(codes::kInvalidParameter,
                                  QStringLiteral("Participant %1 is not a user of the organisation.").arg(id));
        }
    }
    return CResult();
}

void CMeetingBody::applyTo(QJsonObject *meeting) const
{
    // The times go into the object as doubles, the only kind of number a JSON value holds.
    QJsonArray userIds;
    for (const int id : m_userIds) {
        userIds.append(id);
    }
    (*meeting)["name"] = m_name;
    (*meeting)["startTime"] = double(m_startTime);
    (*meeting)["duration"] = double(m_duration);
    (*meeting)["confPassword"] = m_password;
    (*meeting)["remarks"] = m_remarks;
    (*meeting)["userIds"] = userIds;
}

} // namespace confserver
