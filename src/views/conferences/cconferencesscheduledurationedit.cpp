#include "cconferencesscheduledurationedit.h"

#include <QLineEdit>
#include <QRegularExpression>

#include "models/cmeetingrules.h"

using kd_app::models::CMeetingRules;

namespace {

constexpr int kMinutesPerHour = 60;
// The server refuses a meeting of no length and one of more than a day.
constexpr int kShortestMinutes = int(CMeetingRules::kShortestDurationMs / CMeetingRules::kMinuteMs);
constexpr int kLongestMinutes = int(CMeetingRules::kLongestDurationMs / CMeetingRules::kMinuteMs);

// Hours and minutes with a colon, or digits alone: up to two are hours
// ("2" is two hours), more end in the minutes as on a clock ("130" is
// 01:30, "2400" 24:00).
const QRegularExpression &durationPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{0,5})(:(\\d{0,2}))?\\s*$"));
    return pattern;
}

// The minutes a text stands for, or -1 where it does not read as a duration.
int minutesOf(const QString &text)
{
    const QRegularExpressionMatch match = durationPattern().match(text);
    if (!match.hasMatch()) {
        return -1;
    }
    QString hours = match.captured(1);
    QString minutes = match.captured(3);
    if (match.capturedStart(2) < 0 && hours.size() > 2) {
        minutes = hours.right(2);
        hours.chop(2);
    }
    if (hours.size() > 3 || (hours.isEmpty() && minutes.isEmpty())) {
        return -1;
    }
    const int minute = minutes.toInt();
    return minute < kMinutesPerHour ? hours.toInt() * kMinutesPerHour + minute : -1;
}

} // namespace

CConferencesScheduleDurationEdit::CConferencesScheduleDurationEdit(QWidget *parent)
    : QSpinBox(parent), m_icon(this, QStringLiteral(":/resources/images/conferences/icon_time.png"))
{
    setRange(kShortestMinutes, kLongestMinutes);
    // What cannot be read as a duration (an emptied field) gives back the
    // duration it replaced, not zero.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

CConferencesScheduleDurationEdit::~CConferencesScheduleDurationEdit() = default;

void CConferencesScheduleDurationEdit::updateDpi(double scale)
{
    m_icon.updateDpi(scale);
}

QString CConferencesScheduleDurationEdit::textFromValue(int minutes) const
{
    return CMeetingRules::durationText(qint64(minutes) * CMeetingRules::kMinuteMs);
}

int CConferencesScheduleDurationEdit::valueFromText(const QString &text) const
{
    const int minutes = minutesOf(text);
    return minutes < 0 ? value() : minutes;
}

QValidator::State CConferencesScheduleDurationEdit::validate(QString &text, int &position) const
{
    Q_UNUSED(position)
    const QRegularExpressionMatch match = durationPattern().match(text);
    if (!match.hasMatch()) {
        return QValidator::Invalid;
    }
    const int minutes = minutesOf(text);
    if (minutes < 0) {
        // Up to three digits may still become hours once a colon follows;
        // anything else that does not read as a duration is refused as it
        // is typed.
        const bool hoursSoFar = match.capturedStart(2) < 0 && match.captured(1).size() <= 3;
        const bool empty = match.captured(1).isEmpty() && match.captured(3).isEmpty();
        return hoursSoFar || empty ? QValidator::Intermediate : QValidator::Invalid;
    }
    // Outside the range is kept while typing ("00:0" on the way to "00:05")
    // and brought to its nearer end when the field is left: the user sees
    // the limit instead of a key that does nothing.
    const bool whole = !match.captured(1).isEmpty() && match.captured(3).size() == 2;
    const bool inRange = minutes >= minimum() && minutes <= maximum();
    return whole && inRange ? QValidator::Acceptable : QValidator::Intermediate;
}

void CConferencesScheduleDurationEdit::fixup(QString &text) const
{
    const int minutes = minutesOf(text);
    if (minutes >= 0) {
        text = textFromValue(qBound(minimum(), minutes, maximum()));
    }
}

void CConferencesScheduleDurationEdit::stepBy(int steps)
{
    const int colon = lineEdit()->text().indexOf(QLatin1Char(':'));
    const bool inHours = colon >= 0 && lineEdit()->cursorPosition() <= colon;
    const int cursor = lineEdit()->cursorPosition();
    QSpinBox::stepBy(inHours ? steps * kMinutesPerHour : steps);
    lineEdit()->setCursorPosition(qMin(cursor, lineEdit()->text().size()));
}
