/*
 * The change-password page of the login window, built in code: CLoginChangePasswordFormUi lays out
 * a title, two password fields and the Next and Skip buttons, and holds their texts. Next first
 * checks the entries locally: both must be filled and equal, meet the SDK's password policy and
 * differ from the current password. It then starts a CPasswordChange through
 * CPasswordChangeNotice, and both buttons stay off while that runs. After a change, whether it
 * succeeded, failed or went unanswered, and also after Skip, the form sets the login status to
 * LoggedIn. After a change this happens only while the status is still NeedChangePassword.
 */
#include "cloginchangepasswordform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "models/ckdsdkmanager.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/cpasswordchange.h"
#include "views/base/alertdlg.h"
#include "views/base/cpasswordchangenotice.h"
#include "views/base/cstylestrings.h"
#include "views/login/cloginformparts.h"

namespace kd_app {
namespace views {

using helpers::CGeneralUtils;
using models::CKDSdkManager;
using models::CLoginManager;
using namespace login_form_parts;

namespace {

// The resource path that setStyleSheetByScale resolves for the current factor.
const char STYLE_BASE[] = ":/resources/qss/login-change-password-form";

} // namespace

struct CLoginChangePasswordFormUi
{
    explicit CLoginChangePasswordFormUi(QWidget *form);
    void retranslateUi();

    QLabel *m_pLblTitle = nullptr;
    QLabel *m_pLblNewPassword = nullptr;
    QLineEdit *m_pEditPassword = nullptr;
    QLabel *m_pLblConfirmPassword = nullptr;
    QLineEdit *m_pEditConfirmPassword = nullptr;
    QPushButton *m_pBtnNext = nullptr;
    QPushButton *m_pBtnSkip = nullptr;
};

CLoginChangePasswordFormUi::CLoginChangePasswordFormUi(QWidget *form)
{
    QVBoxLayout *page = startPage(form, "CLoginChangePasswordForm", 288, 475);
    page->setContentsMargins(0, 0, 0, 0);
    m_pLblTitle = addTitle(page);
    m_pLblTitle->setWordWrap(true);

    addField(page, "wgtNewPassword", m_pLblNewPassword, "m_pLblNewPassword", m_pEditPassword, "m_pEditPassword");
    addField(page, "wgtConfirmPassword", m_pLblConfirmPassword, "m_pLblConfirmPassword", m_pEditConfirmPassword,
             "m_pEditConfirmPassword");
    m_pEditPassword->setEchoMode(QLineEdit::Password);
    m_pEditConfirmPassword->setEchoMode(QLineEdit::Password);

    auto *buttons = new QWidget(form);
    buttons->setObjectName("wgtButtons");
    buttons->setFixedHeight(120);
    auto *row = new QHBoxLayout(buttons);
    row->setSpacing(10);
    row->setContentsMargins(9, 20, 9, 20);
    m_pBtnNext = new QPushButton(buttons);
    m_pBtnNext->setObjectName("m_pBtnNext");
    m_pBtnSkip = new QPushButton(buttons);
    m_pBtnSkip->setObjectName("m_pBtnSkip");
    for (QPushButton *button : {m_pBtnNext, m_pBtnSkip}) {
        button->setMinimumHeight(30);
        // Not auto-default, so Enter in a field of the login dialog presses neither button.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    page->addWidget(buttons);
    page->addStretch(1);

    // The texts are set here once and set again by slotOnLanguageChanged.
    retranslateUi();
}

void CLoginChangePasswordFormUi::retranslateUi()
{
    // The struct is not a QObject, so the translations are looked up in the form's context.
    m_pLblTitle->setText(CLoginChangePasswordForm::tr("Please change the password for security"));
    m_pLblNewPassword->setText(CLoginChangePasswordForm::tr("New Password"));
    m_pEditPassword->setPlaceholderText(CLoginChangePasswordForm::tr("Please Input Your Password"));
    m_pLblConfirmPassword->setText(CLoginChangePasswordForm::tr("Confirm Password"));
    m_pEditConfirmPassword->setPlaceholderText(CLoginChangePasswordForm::tr("Please Input Your Password"));
    m_pBtnNext->setText(CLoginChangePasswordForm::tr("Next"));
    m_pBtnSkip->setText(CLoginChangePasswordForm::tr("Skip"));
}

CLoginChangePasswordForm::CLoginChangePasswordForm(QWidget *parent)
    : CBaseWgt(parent), m_pUi(std::make_unique<CLoginChangePasswordFormUi>(this))
{
    m_pUi->m_pBtnNext->setStyleSheet(STYLE_RED_BUTTON);
    m_pUi->m_pBtnSkip->setStyleSheet(STYLE_RED_BUTTON);
    connect(m_pUi->m_pBtnNext, &QPushButton::clicked, this, &CLoginChangePasswordForm::slotOnBtnNextClicked);
    connect(m_pUi->m_pBtnSkip, &QPushButton::clicked, this, &CLoginChangePasswordForm::slotOnBtnSkipClicked);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CLoginChangePasswordForm::slotOnLanguageChanged);
}

CLoginChangePasswordForm::~CLoginChangePasswordForm() = default;

void CLoginChangePasswordForm::clearData()
{
    // Called by the login window each time its progress moves to ChangePassword, so no earlier
    // entry is left in the fields.
    m_pUi->m_pEditPassword->setText(QString());
    m_pUi->m_pEditConfirmPassword->setText(QString());
}

void CLoginChangePasswordForm::updateQss(double factor)
{
    setStyleSheet(QString());
    // The factor comes from the login window, which scales its pages itself; this form's own
    // onDpiChanged only logs it.
    m_fStretchFactor = factor;
    setStyleSheetByScale(STYLE_BASE);
}

void CLoginChangePasswordForm::showEvent(QShowEvent *event)
{
    CBaseWgt::showEvent(event);
}

void CLoginChangePasswordForm::onDpiChanged()
{
    KD_LOG << "fStretchFactor:" << m_fStretchFactor;
}

void CLoginChangePasswordForm::slotOnBtnNextClicked()
{
    KD_LOG << "next";
    const QString newPassword = m_pUi->m_pEditPassword->text();
    const QString confirmation = m_pUi->m_pEditConfirmPassword->text();
    // An empty field does nothing at all, without any alert.
    if (CGeneralUtils::isNullOrEmpty(newPassword) || CGeneralUtils::isNullOrEmpty(confirmation)) {
        KD_LOG << "empty password";
        return;
    }
    if (newPassword != confirmation) {
        KD_LOG << "Confirm Password is not consistent with New Password";
        AlertDlg::information(this, tr("Prompt"), tr("Confirm Password is not consistent with New Password."));
        return;
    }
    CKDSdkManager *engine = CKDSdkManager::getInstance();
    // The policy check runs on the UTF-8 bytes of the new password.
    if (!engine->validatePassword(newPassword.toUtf8().constData())) {
        KD_LOG << "Not valid Password";
        // The policy fills in the message: for example, a minimum of 8, a maximum of 16 and a type
        // count of 3 read "8-16 characters" and "at least 3 combinations".
        const kd::engine::KDPasswordPolicy policy = engine->getPasswordPolicy();
        const QString text =
            tr("The password length is %1-%2 characters\n"
               "The following special characters can be input %3\n"
               "Please input at least %4 combinations by upper case letters, numbers and special "
               "characters")
                // One pass, so that a "%" among the special characters
                // is shown as it is and not taken for a placeholder.
                .arg(QString::number(policy.minLength), QString::number(policy.maxLength),
                     QString::fromLatin1(policy.specialChars.c_str()), QString::number(policy.typeCount));
        AlertDlg::information(this, tr("Prompt"), text);
        return;
    }
    CLoginManager *loginManager = &CLoginManager::getInstance();
    const QString oldPassword = loginManager->getPassword();
    // Compared with the password that the login manager holds for this sign-in.
    if (oldPassword == newPassword) {
        AlertDlg::information(this, tr("Prompt"), tr("The new and old password is the same."));
        return;
    }
    models::CPasswordChange *change = CPasswordChangeNotice::start(oldPassword, newPassword);
    // A null result means no change was started; the buttons are still enabled and the user may
    // try again.
    if (!change) {
        return;
    }
    // The form follows the change; the finished handler acts only while it still does, and the
    // unanswered handler ends the following.
    change->follow(this);
    setWaiting(true);
    // Also when the sign-in ends before the outcome is known.
    connect(change, &QObject::destroyed, this, [this] { setWaiting(false); });
    connect(change, &models::CPasswordChange::finished, this,
            [this, change](bool changed, const kd::engine::KDError &failure) {
                // A change no longer followed was handed on by the unanswered handler, whose
                // outcome is told over the home window; the form does not act on it a second time.
                if (!change->isFollowed()) {
                    return;
                }
                change->follow(nullptr);
                if (!changed) {
                    // A failed change is reported, and the sign-in goes on with the old password.
                    AlertDlg::information(this, tr("Prompt"), models::CPasswordChange::failedText(failure));
                }
                goOnSignedIn();
            });
    // The sign-in goes on without the answer, as after a failure; the
    // outcome is told over the home window once the server answers.
    connect(change, &models::CPasswordChange::unanswered, this, [this, change] {
        change->follow(nullptr);
        goOnSignedIn();
        AlertDlg::informationNonModal(nullptr, tr("Prompt"), models::CPasswordChange::unansweredText());
    });
}

void CLoginChangePasswordForm::goOnSignedIn()
{
    CLoginManager &login = CLoginManager::getInstance();
    // The login window was closed or the sign-in given up meanwhile.
    if (login.getLoginStatus() != enums::NeedChangePassword) {
        KD_LOG << "the sign-in has moved on";
        return;
    }
    login.setLoginStatus(enums::LoggedIn);
}

void CLoginChangePasswordForm::setWaiting(bool waiting)
{
    m_pUi->m_pBtnNext->setEnabled(!waiting);
    m_pUi->m_pBtnSkip->setEnabled(!waiting);
    // setWaiting(false) puts "Next" back; the destroyed connection makes sure this happens even
    // without an outcome.
    m_pUi->m_pBtnNext->setText(waiting ? tr("Waiting...") : tr("Next"));
}

void CLoginChangePasswordForm::slotOnBtnSkipClicked()
{
    KD_LOG << "skip";
    // Skip starts no change and sets the status without checking it first, unlike goOnSignedIn.
    CLoginManager::getInstance().setLoginStatus(enums::LoggedIn);
}

void CLoginChangePasswordForm::slotOnLanguageChanged()
{
    m_pUi->retranslateUi();
}

} // namespace views
} // namespace kd_app
