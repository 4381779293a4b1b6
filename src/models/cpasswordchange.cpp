#include "models/cpasswordchange.h"

#include <QCoreApplication>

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

CPasswordChange::CPasswordChange(const QString &oldPassword, const QString &newPassword)
    : CServerChange(Password, CServerChange::password(), QString(), QCoreApplication::instance()),
      m_qstrOldPassword(oldPassword), m_qstrNewPassword(newPassword)
{
    connect(this, &CServerChange::settled, this, [this](int outcome) {
        emit finished(outcome == Made, outcome == Made ? kd::engine::KDError() : m_failure);
    });
}

CPasswordChange::~CPasswordChange() = default;

CPasswordChange *CPasswordChange::start(const QString &oldPassword, const QString &newPassword)
{
    return started(new CPasswordChange(oldPassword, newPassword));
}

CPasswordChange *CPasswordChange::current()
{
    return qobject_cast<CPasswordChange *>(pending(CServerChange::password()));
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

QString CPasswordChange::madeText(const QString &) const
{
    return changedText();
}

QString CPasswordChange::notMadeText(const QString &) const
{
    return failedText(m_failure);
}

QString CPasswordChange::failedText() const
{
    return failedText(m_failure);
}

void CPasswordChange::send()
{
    KD_LOG << "change the password";
    CKDSdkManager::getInstance()->changePasswordInBackground(
        m_qstrOldPassword, m_qstrNewPassword, this,
        [this](int result, const kd::engine::KDError &failure) { onAnswer(result, failure); });
}

void CPasswordChange::onAnswer(int result, const kd::engine::KDError &failure)
{
    KD_LOG << "result:" << result << ", type:" << failure.type << ", code:" << failure.code;
    m_failure = failure;
    // A refusal, a server that could not be reached at all, are answers
    // enough: the server made no change. Only a request that went out
    // unanswered leaves it open.
    if (result == results::kNoAnswer) {
        lostAnswer();
        return;
    }
    if (result == 0) {
        answered(Made);
        return;
    }
    answered(failure.type == errors::kServerType ? Refused : NotMade);
}

void CPasswordChange::readBack()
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
        found(true);
        return;
    }
    if (failure.type == errors::kServerType && failure.code == server::kWrongCredentials) {
        // Still the old one: the change never reached the server.
        found(false);
        return;
    }
    // No answer yet, or none that says (too many tries at once).
    notFound();
}

void CPasswordChange::keep(Outcome outcome)
{
    CLoginManager &login = CLoginManager::getInstance();
    if (outcome == Made && login.isSignedInAs(account())) {
        login.setPassword(m_qstrNewPassword);
    }
}

} // namespace models
} // namespace kd_app
