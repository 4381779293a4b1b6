#pragma once

#include <chrono>

#include <QJsonValue>
#include <QString>

#include "kdprotocolcodes.h"

namespace confserver {

// The codes of the REST API and of the engine API, as the client and the
// engine know them.
namespace codes = kd::protocol::server;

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
