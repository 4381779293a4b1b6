/*
 * Equality needs all three parts to be equal, so the same id under another name or server is
 * another account, and two nobodies are equal.
 */
#include "models/csigninaccount.h"

namespace kd_app {
namespace models {

CSignInAccount::CSignInAccount(const QString &server, quint64 userId, const QString &userName)
    : m_server(server), m_userId(userId), m_userName(userName)
{
}

bool CSignInAccount::operator==(const CSignInAccount &other) const
{
    return m_server == other.m_server && m_userId == other.m_userId && m_userName == other.m_userName;
}

} // namespace models
} // namespace kd_app
