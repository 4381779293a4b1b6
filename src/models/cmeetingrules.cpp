/*
 * Static rules for the meetings pages: each meeting is sorted into a permanent room, a running
 * meeting or a scheduled one, a meeting is flagged when another user created it, durations become
 * "hh:mm", a start time is offered for a new meeting, a form is checked against the server's
 * limits, and two meetings are compared field by field.
 */
#include "cmeetingrules.h"

namespace kd_app {
namespace models {

int CMeetingRules::kindOf(int numericId, const QString &status)
{
    // One unsigned comparison covers both ends of the range.
    if (quint32(numericId) - quint32(kFirstFixedRoom) <= quint32(kLastFixedRoom - kFirstFixedRoom)) {
        return Fixed;
    }
    if (status == QLatin1String("LAUNCHING") || status == QLatin1String("ONGOING")) {
        return Ongoing;
    }
    return Scheduled;
}

int CMeetingRules::kindOf(const ucmconferenceData &meeting)
{
    return kindOf(meeting.numericId, meeting.status);
}

int CMeetingRules::notMineFlag(quint64 signedInUserId, int applicantId)
{
    // Only the low 32 bits count: user id 0x100000005 reads as 5, so applicant 5 gives 0.
    return qint32(quint32(signedInUserId & 0xffffffffu)) != applicantId ? 1 : 0;
}

QString CMeetingRules::durationText(qint64 ms)
{
    if (ms < 0) {
        return QString();
    }
    // Whole minutes, rounded down: 5399999 ms is 89 minutes, shown as "01:29".
    const qint64 minutes = ms / 60000;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime CMeetingRules::nextStart(const QDateTime &now)
{
    const int remainder = now.time().minute() % 10;
    // At 10:03:20 the remainder is 3, so 2 minutes are added (10:05:20); at 10:05 it is 5, so 5
    // are added (10:10).
    const int minutes = remainder < 5 ? 5 - remainder : 10 - remainder;
    return now.addSecs(minutes * 60);
}

CMeetingRules::Field CMeetingRules::refusedField(const ucmconferenceParam &meeting)
{
    const QString title = meeting.name.trimmed();
    if (title.isEmpty() || title.size() > kLongestTitle) {
        return Title;
    }
    // Zero is refused; exactly 86400000 ms passes, and one ms more is refused.
    if (meeting.duration <= 0 || meeting.duration > kLongestDurationMs) {
        return Duration;
    }
    return NoField;
}

bool CMeetingRules::sameMeeting(const ucmconferenceData &a, const ucmconferenceData &b)
{
    return a.id == b.id && a.name == b.name && a.startTime == b.startTime && a.duration == b.duration &&
           a.numericId == b.numericId && a.confPassword == b.confPassword && a.remarks == b.remarks &&
           a.status == b.status && a.userIds == b.userIds && a.applicantId == b.applicantId &&
           a.applicantName == b.applicantName && a.applicantDisplayName == b.applicantDisplayName;
}

} // namespace models
} // namespace kd_app
