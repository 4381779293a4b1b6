#pragma once

#include <chrono>

#include <QJsonValue>
#include <QString>

namespace confserver {

// Error codes of the REST API (the client knows these) and of the engine API.
namespace codes {
constexpr int kInvalidToken = 1010;
constexpr int kInvalidParameter = 1020;
constexpr int kOutOfRange = 1021;
// Whiteboards: the board holds all it may (413), the participant drew their share (429).
constexpr int kBoardFull = 1022;
constexpr int kDrawnEnough = 1023;
constexpr int kNoPermission = 1040;
constexpr int kMeetingMissing = 3010;
constexpr int kMeetingRunning = 3040;
constexpr int kMeetingEnded = 3070;
// As many take part in the meeting as may.
constexpr int kMeetingFull = 4104;
constexpr int kWrongCredentials = 4010;
constexpr int kPasswordPolicy = 4020;
// Engine API: the codes the client's error tables know.
constexpr int kInvalidLogin = 2000;
constexpr int kAccountLocked = 2010;
constexpr int kAccountUnused = 2020;
constexpr int kMeetingUnavailable = 4205;
constexpr int kWrongMeetingRoomPassword = 6601;
// Answered with status 429 while a client has guessed a password wrong, or
// asked for joins, too often; with the seconds until it may try again.
constexpr int kTooManyAttempts = 6609;
} // namespace codes

// What one API call answers: an error, a JSON value, or nothing (204).
struct CResult
{
    int errorCode = 0;
    QString errorInfo;
    QJsonValue value;
    bool noContent = false;
    // Of a refusal for too many attempts: how long until the next is let in; 0: not said.
    std::chrono::milliseconds retryAfter{0};

    static CResult error(int code, const QString &info) { return CResult{code, info, QJsonValue(), false}; }
    static CResult tooMany(const QString &info, std::chrono::milliseconds wait)
    {
        return CResult{codes::kTooManyAttempts, info, QJsonValue(), false, wait};
    }
    static CResult ok(const QJsonValue &value) { return CResult{0, QString(), value, false}; }
    static CResult empty() { return CResult{0, QString(), QJsonValue(), true}; }
    // Refuses a text over its length, naming the field as the user knows it.
    static CResult tooLong(const QString &field, int length)
    {
        return error(codes::kOutOfRange, QStringLiteral("%1 is longer than %2 characters.").arg(field).arg(length));
    }
    static CResult notAnObject()
    {
        return error(codes::kInvalidParameter, QStringLiteral("The body is not a JSON object"));
    }
    bool isError() const { return errorCode != 0; }
};

} // namespace confserver
