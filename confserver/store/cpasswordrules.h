#pragma once

#include <QJsonObject>
#include <QString>

namespace confserver {

// What a new password must be. An organisation of type "CCM" publishes its
// own policy (8 to 32 characters of two kinds); any other takes what its
// client's fixed rule lets through: 4 to 16 characters without a space.
class CPasswordRules
{
public:
    static bool isOwnPolicy(const QJsonObject &organisation);
    static QJsonObject policy(bool ownPolicy);
    static bool accepts(bool ownPolicy, const QString &password);
};

} // namespace confserver
