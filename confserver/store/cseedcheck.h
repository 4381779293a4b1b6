#pragma once

#include <QJsonObject>
#include <QString>

namespace confserver {

// Whether a seed document's numbers are within what the loader computes
// with: ids and meeting numbers a path's nine digits can name, times within
// a century of the server's start.
class CSeedCheck
{
public:
    // False with a reason that names the field ("meetings[2].id must be ...").
    static bool numbers(const QJsonObject &seed, QString *error);
};

} // namespace confserver
