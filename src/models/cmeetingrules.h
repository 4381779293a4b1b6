#pragma once

#include <QDateTime>
#include <QString>

#include "models/ucmdata.h"

namespace kd_app {
namespace models {

// The rules the meetings pages show meetings by, free of any window.
class CMeetingRules
{
public:
    CMeetingRules() = delete;

    // What a meeting is to the user: a permanent room, running, or scheduled.
    enum Kind {
        Scheduled = 0,
        Ongoing = 1,
        Fixed = 2,
    };

    // A field of the schedule form that the server would refuse.
    enum Field {
        NoField = 0,
        Title,
        Duration,
    };

    static constexpr int kFirstFixedRoom = 8201000;
    static constexpr int kLastFixedRoom = 8209999;

    // What the server accepts of a meeting: a title of 1 to 128 characters
    // once trimmed, a duration longer than nothing and at most a day (the
    // schedule form offers whole minutes, so at least one).
    static constexpr int kLongestTitle = 128;
    static constexpr qint64 kMinuteMs = 60 * 1000;
    static constexpr qint64 kShortestDurationMs = kMinuteMs;
    static constexpr qint64 kLongestDurationMs = 24 * 60 * kMinuteMs;

    // Rooms by number first, then the status ("LAUNCHING" and "ONGOING" run).
    static int kindOf(int numericId, const QString &status);
    static int kindOf(const ucmconferenceData &meeting);
    // 1 when the meeting was created by someone other than the signed-in
    // user, whose 64-bit id is compared by its low 32 bits.
    static int notMineFlag(quint64 signedInUserId, int applicantId);

    // "hh:mm" of a duration in ms; hours go on past 23 ("24:00", "36:30").
    // A negative duration shows nothing.
    static QString durationText(qint64 ms);

    // The start offered for a new meeting: the next minute that is a
    // multiple of 5, strictly after the current minute (seconds kept).
    static QDateTime nextStart(const QDateTime &now);

    // The first field of a meeting to be sent that the server would refuse,
    // or NoField.
    static Field refusedField(const ucmconferenceParam &meeting);

    // Every field the meetings list shows or keeps: a row whose meeting
    // still reads the same needs no refill.
    static bool sameMeeting(const ucmconferenceData &a, const ucmconferenceData &b);
};

} // namespace models
} // namespace kd_app
