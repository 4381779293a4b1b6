/*
 * Carries out a display-name change on top of CServerChange. send asks the engine on a pool
 * thread, and onAnswer maps the engine's result to Made, NotMade, Refused or a lost answer. After
 * a lost answer, readBack fetches the user record and compares its name. keep then stores a made
 * name locally and refreshes the REST user record. m_bUnreachable is set only for connection
 * failures, and it decides both failedText and wasUnreachable.
 */
#include "models/cdisplaynamechange.h"

#include <QCoreApplication>

#include "kdprotocolcodes.h"
#include "helpers/clogformat.h"
#include "helpers/enums.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"

namespace kd_app {
namespace models {

namespace results = kd::protocol::results;

namespace {

const char kCcmServerType[] = "CCM";

} // namespace

// Parented to the application object rather than to a window, so the change lives on after the
// dialog that started it closes.
CDisplayNameChange::CDisplayNameChange(const QString &displayName)
    : CServerChange(DisplayName, CServerChange::displayName(), displayName, QCoreApplication::instance())
{
}

CDisplayNameChange::~CDisplayNameChange() = default;

CDisplayNameChange *CDisplayNameChange::start(const QString &displayName)
{
    return started(new CDisplayNameChange(displayName));
}

QString CDisplayNameChange::failedText() const
{
    // Connection failures borrow the REST manager's no-answer text. Any other failure passes an
    // empty detail to notMadeText.
    return m_bUnreachable ? CUCMApiManager::getInstance()->noAnswerText() : notMadeText(QString());
}

bool CDisplayNameChange::wasUnreachable() const
{
    return m_bUnreachable;
}

void CDisplayNameChange::send()
{
    // This object is the callback's context, so onAnswer runs on the graphical thread and only
    // while the change still exists.
    CKDSdkManager::getInstance()->changeDisplayNameInBackground(name(), this, [this](int result) { onAnswer(result); });
}

void CDisplayNameChange::onAnswer(int result)
{
    KD_LOG << "result:" << result;
    switch (result) {
    case results::kOk:
        answered(Made);
        return;
    case results::kNoAnswer:
        // The outcome is left open here, for the read-back to settle.
        lostAnswer();
        return;
    case results::kServerUnreachable:
    case results::kNameNotResolved:
    case results::kUntrustedServer:
        // No connection was made: the server never had the name.
        m_bUnreachable = true;
        answered(NotMade);
        return;
    // Every other code, including the server's own refusals, counts as refused.
    default:
        answered(Refused);
        return;
    }
}

void CDisplayNameChange::readBack()
{
    CKDSdkManager::getInstance()->getUserInfoInBackground(this, [this](int result, const kd::engine::KDUserInfo &user) {
        // A failed read gives no verdict at all, which is different from reading back another
        // name.
        if (result != results::kOk) {
            notFound();
            return;
        }
        // The comparison is exact: a stored name differing in any character, even spacing, gives
        // found(false).
        found(QString::fromStdString(user.displayName) == name());
    });
}

void CDisplayNameChange::keep(Outcome outcome)
{
    CLoginManager &login = CLoginManager::getInstance();
    // A guest's name is the engine's own, for the calls of this run.
    const bool guest = login.getLoginStatus() == enums::AnonymousLoggedIn;
    // Nothing is kept for a change that was not made, nor when the user has since signed in as
    // another account. A guest has no account to compare, so only the outcome matters.
    if (outcome != Made || (!guest && !login.isSignedInAs(account()))) {
        return;
    }
    login.setDisplayName(name());
    // The contacts page shows the user's own record of the REST API, which
    // a server of the "CCM" kind does not serve.
    if (guest || login.getLoginUserInfo().appServerType == kCcmServerType) {
        return;
    }
    CUCMApiManager::getInstance()->getUser(login.getServerUrl(), login.getLoginToken(),
                                           QString::number(login.getLoginUserInfo().userId));
}

} // namespace models
} // namespace kd_app
