#include "models/cpasswordchange.h"

#include <QCoreApplication>
#include <QPointer>

#include "kdprotocolcodes.h"
#include "helpers/clogformat.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"

namespace kd_app {
namespace models {

namespace errors = kd::protocol::errors;
namespace results = kd::protocol::results;
namespace server = kd::protocol::server;

namespace {

int g_askAgainMs = 5000;

QPointer<CPasswordChange> &underWay()
{
    static QPointer<CPasswordChange> change;
    return change;
}

} // namespace

CPasswordChange::CPasswordChange(const QString &oldPassword, const QString &newPassword)
    : QObject(QCoreApplication::instance()), m_account(CLoginManager::getInstance().getAccount()),
      m_qstrOldPassword(oldPassword), m_qstrNewPassword(newPassword)
{
    m_askAgain.setSingleShot(true);
    m_askAgain.setInterval(g_askAgainMs);
    connect(&m_askAgain, &QTimer::timeout, this, &CPasswordChange::ask);
    connect(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged, this,
            &CPasswordChange::onLoginStatusChanged);
}

CPasswordChange::~CPasswordChange() = default;

CPasswordChange *CPasswordChange::start(const QString &oldPassword, const QString &newPassword)
{
    if (underWay()) {
        KD_LOG << "another change is under way";
        return nullptr;
    }
    auto *change = new CPasswordChange(oldPassword, newPassword);
    underWay() = change;
    KD_LOG << "change the password";
    CKDSdkManager::getInstance()->changePasswordInBackground(
        oldPassword, newPassword, change,
        [change](int result, const kd::engine::KDError &failure) { change->onAnswer(result, failure); });
    return change;
}

CPasswordChange *CPasswordChange::current()
{
    return underWay();
}

void CPasswordChange::setAskAgainInterval(int milliseconds)
{
    g_askAgainMs = milliseconds;
}

QString CPasswordChange::changedText()
{
    return tr("Your password has been changed.");
}

QString CPasswordChange::failedText(const kd::engine::KDError &failure)
{
    return CUCMApiManager::getInstance()->withFailureText(tr("Change new password failed."), failure);
}

QString CPasswordChange::unansweredText()
{
    return tr("The server has not answered yet, so the password may have been changed.\n"
              "You will be told as soon as the server answers.");
}

void CPasswordChange::onAnswer(int result, const kd::engine::KDError &failure)
{
    KD_LOG << "result:" << result << ", type:" << failure.type << ", code:" << failure.code;
    // A refusal, a server that could not be reached at all, are answers
    // enough: the server made no change. Only a request that went out
    // unanswered leaves it open.
    if (result != results::kNoAnswer) {
        finish(result == 0, failure);
        return;
    }
    m_bUnanswered = true;
    m_noAnswer = failure;
    emit unanswered();
    ask();
}

void CPasswordChange::ask()
{
    KD_LOG << "which password does the server take";
    // The one question the server answers about the password without a
    // new sign-in: a change from the new password to itself is made exactly
    // when the server takes the new one, and then changes nothing.
    CKDSdkManager::getInstance()->changePasswordInBackground(
        m_qstrNewPassword, m_qstrNewPassword, this,
        [this](int result, const kd::engine::KDError &failure) { onAsked(result, failure); });
}

void CPasswordChange::onAsked(int result, const kd::engine::KDError &failure)
{
    KD_LOG << "asked, result:" << result << ", type:" << failure.type << ", code:" << failure.code;
    if (result == 0) {
        finish(true, kd::engine::KDError());
        return;
    }
    if (failure.type == errors::kServerType && failure.code == server::kWrongCredentials) {
        // Still the old one: the change never reached the server.
        finish(false, m_noAnswer);
        return;
    }
    // No answer yet, or none that says (too many tries at once).
    m_askAgain.setInterval(g_askAgainMs);
    m_askAgain.start();
}

void CPasswordChange::finish(bool changed, const kd::engine::KDError &failure)
{
    m_bOver = true;
    CLoginManager &login = CLoginManager::getInstance();
    if (changed && login.isSignedInAs(m_account)) {
        login.setPassword(m_qstrNewPassword);
    }
    m_askAgain.stop();
    underWay() = nullptr;
    emit finished(changed, failure);
    deleteLater();
}

void CPasswordChange::onLoginStatusChanged()
{
    if (m_bOver || CLoginManager::getInstance().isSignedInAs(m_account)) {
        return;
    }
    m_bOver = true;
    KD_LOG << "the sign-in ended before the outcome was known";
    m_askAgain.stop();
    underWay() = nullptr;
    deleteLater();
}

} // namespace models
} // namespace kd_app
