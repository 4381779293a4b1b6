/*
 * Keeps work across the end of a sign-in. hold() records whose the work is, and the first sign-in
 * after it decides once: resumed() for the same account, letGo() for another account or a guest.
 */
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
    const CLoginManager &login = CLoginManager::getInstance();
    m_bHeld = true;
    // A guest's work is no account's: whoever signs in next, it goes.
    m_account = login.getPrevLoginStatus() == enums::LoggedIn ? login.getAccount() : CSignInAccount();
    KD_LOG << "held until the next sign-in";
}

void CSignInHold::onLoginStatusChanged(enums::LoginStatus status)
{
    // Statuses other than the two kinds of sign-in leave the hold waiting; a sign-in that comes
    // with nothing held is ignored.
    if (!m_bHeld || (status != enums::LoggedIn && status != enums::AnonymousLoggedIn)) {
        return;
    }
    m_bHeld = false;
    const bool sameAccount = status == enums::LoggedIn && CLoginManager::getInstance().isSignedInAs(m_account);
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
