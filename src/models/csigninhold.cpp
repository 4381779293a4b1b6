#include "models/csigninhold.h"

#include "helpers/clogformat.h"
#include "models/cloginmanager.h"

namespace kd_app {
namespace models {

CSignInHold::CSignInHold(QObject *parent) : QObject(parent)
{
    connect(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged, this,
            &CSignInHold::onLoginStatusChanged);
}

void CSignInHold::hold()
{
    m_bHeld = true;
    m_qstrAccount = latestAccount();
    KD_LOG << "held until the next sign-in";
}

QString CSignInHold::latestAccount()
{
    // The user record outlives its session; only its token goes with it.
    const CLoginManager &login = CLoginManager::getInstance();
    return login.getServerUrl() + QLatin1Char('#') + QString::number(login.getLoginUserInfo().userId);
}

void CSignInHold::onLoginStatusChanged(enums::LoginStatus status)
{
    if (!m_bHeld || (status != enums::LoggedIn && status != enums::AnonymousLoggedIn)) {
        return;
    }
    m_bHeld = false;
    const bool sameAccount = status == enums::LoggedIn && latestAccount() == m_qstrAccount;
    if (sameAccount) {
        KD_LOG << "given back";
        emit resumed();
        return;
    }
    KD_LOG << "let go: someone else signed in";
    emit letGo();
}

} // namespace models
} // namespace kd_app
