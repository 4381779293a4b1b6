/*
 * Turns a colon-separated switch text into a CFault. parse() writes the fields it reads even when
 * it then returns false. For example, "/api/login:delay:1500:3" gives route "/api/login", Delay,
 * 1500 ms, three hits.
 */
#include "http/cfault.h"

#include <utility>

#include <QStringList>

namespace confserver {

bool CFault::parse(const QString &text, CFault *fault)
{
    const QStringList parts = text.split(':');
    if (parts.size() < 2 || parts.size() > 4) {
        return false;
    }
    static const std::pair<const char *, Kind> kinds[] = {
        {"delay", Kind::Delay}, {"error", Kind::ErrorCode},   {"http500", Kind::Http500}, {"notjson", Kind::NotJson},
        {"drop", Kind::Drop},   {"throttle", Kind::Throttle}, {"blank", Kind::Blank},     {"status", Kind::Status}};
    bool known = false;
    // No break: the names differ, so at most one matches.
    for (const auto &kind : kinds) {
        if (parts[1] == QLatin1String(kind.first)) {
            fault->kind = kind.second;
            known = true;
        }
    }
    bool numbers = true;
    fault->route = parts[0].toStdString();
    // A missing value is 0; a missing times keeps what the CFault already held.
    fault->value = parts.size() > 2 ? parts[2].toInt(&numbers) : 0;
    if (numbers && parts.size() > 3) {
        fault->times = parts[3].toInt(&numbers);
    }
    // A status fault needs a status to answer.
    const bool status = fault->kind != Kind::Status || (fault->value >= 100 && fault->value <= 599);
    return known && numbers && status;
}

} // namespace confserver
