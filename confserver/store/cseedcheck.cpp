#include "store/cseedcheck.h"

#include <cmath>

#include <QJsonArray>

namespace confserver {

namespace {

// Ids and meeting numbers of a seed: what a path's nine digits can name.
constexpr double kLargestSeedNumber = 999999999;
// Times of a seed, in minutes from the server's start: a century either way.
constexpr double kSeedMinutes = 100.0 * 366 * 24 * 60;

// A number of a seed entry, when it is there, within [low, high] (and whole
// when asked); otherwise false with a reason that names the field.
bool checkSeedNumber(const QJsonObject &entry, const QString &field, double low, double high, bool whole,
                     QString *error)
{
    const QJsonValue value = entry.value(field);
    if (value.isUndefined()) {
        return true;
    }
    const double number = value.toDouble();
    if (value.isDouble() && number >= low && number <= high && (!whole || std::floor(number) == number)) {
        return true;
    }
    *error = QStringLiteral("%1 must be a %2 from %3 to %4")
                 .arg(field, whole ? QStringLiteral("whole number") : QStringLiteral("number"))
                 .arg(low, 0, 'f', 0)
                 .arg(high, 0, 'f', 0);
    return false;
}

} // namespace

bool CSeedCheck::numbers(const QJsonObject &seed, QString *error)
{
    if (!checkSeedNumber(seed, QStringLiteral("firstMeetingNumber"), 1, kLargestSeedNumber, true, error)) {
        return false;
    }
    const QJsonArray users = seed.value("users").toArray();
    for (int i = 0; i < users.size(); ++i) {
        if (!checkSeedNumber(users.at(i).toObject(), QStringLiteral("id"), 1, kLargestSeedNumber, true, error)) {
            error->prepend(QStringLiteral("users[%1].").arg(i));
            return false;
        }
    }
    const QJsonArray meetings = seed.value("meetings").toArray();
    for (int i = 0; i < meetings.size(); ++i) {
        const QJsonObject meeting = meetings.at(i).toObject();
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

} // namespace confserver
