#pragma once

#include <QString>

namespace kd_app {
namespace models {

// Whom a sign-in is for, as its server names them: the server reached
// (scheme, address and port) and the account's id and name there. Whatever
// is bound to a sign-in (work held while nobody is signed in, a password
// change waiting for its answer, a report being sent) goes on only for a
// sign-in of the same account. A server started again with other data may
// give the same id to someone else: the name tells them apart.
class CSignInAccount
{
public:
    // Nobody: no sign-in, or a guest.
    CSignInAccount() = default;
    CSignInAccount(const QString &server, quint64 userId, const QString &userName);

    bool isNobody() const { return m_server.isEmpty() && m_userId == 0 && m_userName.isEmpty(); }

    bool operator==(const CSignInAccount &other) const;
    bool operator!=(const CSignInAccount &other) const { return !(*this == other); }

private:
    QString m_server;
    quint64 m_userId = 0;
    QString m_userName;
};

} // namespace models
} // namespace kd_app
