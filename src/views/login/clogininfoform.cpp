/*
 * Lets the user type a server, account and password, plus a port and an HTTPS choice under the
 * More box, then checks them and passes them to the CLoginManager singleton's login. refreshData
 * fills the fields from the user config and falls back to the app config's default server;
 * savedPassword decides whether the stored password is offered. The form also follows the login
 * manager's status changes so that a password left stale by a sign-out is replaced. On the first
 * show it hides the skip and guest links as the app config asks, then lays out their row.
 */
#include "clogininfoform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "custom_controls/cclickedlabel.h"
#include "helpers/cappconfigutils.h"
#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/cloginmanager.h"
#include "models/clinguist.h"
#include "models/cservername.h"
#include "ui_clogininfoform.h"
#include "views/base/alertdlg.h"
#include "views/base/cstylestrings.h"

namespace kd_app {
namespace views {

using custom_controls::CClickedLabel;
using helpers::CAppConfigUtils;
using helpers::CGeneralUtils;
using helpers::CUserConfigUtils;
using models::CLoginManager;

namespace {

// Base sheet path that updateQss hands to setStyleSheetByScale.
const char STYLE_BASE[] = ":/resources/qss/login-info-form";
// Upper bound for parsePort; together with the lower bound 1 it gives the accepted range.
constexpr int HIGHEST_PORT = 65535;

} // namespace

CLoginInfoForm::CLoginInfoForm(QWidget *parent) : CBaseWgt(parent), m_pUi(std::make_unique<Ui::CLoginInfoForm>())
{
    m_pUi->setupUi(this);
    m_pUi->m_pBtnLogin->setStyleSheet(STYLE_RED_BUTTON);
    // Starts hidden; showEvent matches it to the More box on every show.
    m_pUi->m_pWgtPortPanel->setVisible(false);

    connect(m_pUi->m_pBtnLogin, &QPushButton::clicked, this, &CLoginInfoForm::slotOnBtnLoginClicked);
    // Return in any of the four fields acts like the sign-in button.
    for (QLineEdit *edit : {m_pUi->m_pEditServer, m_pUi->m_pEditAccount, m_pUi->m_pEditPassword, m_pUi->m_pEditPort}) {
        connect(edit, &QLineEdit::returnPressed, this, &CLoginInfoForm::slotOnBtnLoginClicked);
    }
    connect(m_pUi->m_pLblSkipLogin, &CClickedLabel::clicked, this, &CLoginInfoForm::slotOnBtnSkipLogin);
    connect(m_pUi->m_pLblGuestJoinMeeting, &CClickedLabel::clicked, this, &CLoginInfoForm::slotOnBtnJoinConf);
    connect(m_pUi->m_pChkBoxMore, &QCheckBox::toggled, this, &CLoginInfoForm::slotOnChkBoxMore);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CLoginInfoForm::slotOnLanguageChanged);
    connect(m_pUi->m_pChkBoxUseHttps, &QCheckBox::clicked, this, &CLoginInfoForm::slotOnChkBoxUseHttps);
    // Lets slotOnLoginStatusChanged refresh the password field after a sign-out.
    connect(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged, this,
            &CLoginInfoForm::slotOnLoginStatusChanged);
}

CLoginInfoForm::~CLoginInfoForm() = default;

void CLoginInfoForm::refreshData()
{
    KD_LOG << "refreshData";
    CUserConfigUtils *config = CUserConfigUtils::getInstance();
    QString server = config->getIp();
    // An empty stored server falls back to the app config's default address.
    if (CGeneralUtils::isNullOrEmpty(server)) {
        server = CAppConfigUtils::instance().getDefaultLoginServerAddr();
    }
    m_pUi->m_pEditServer->setText(server);
    m_pUi->m_pEditAccount->setText(config->getUser());

    m_pUi->m_pEditPassword->setText(savedPassword());

    // A saved port of 0 means none was saved, so the field keeps whatever it held instead of
    // showing 0.
    if (config->getPort() != 0) {
        m_pUi->m_pEditPort->setText(QString::number(config->getPort()));
    }
    m_pUi->m_pChkBoxUseHttps->setChecked(config->isUseHttps());
}

QString CLoginInfoForm::savedPassword()
{
    // Empty only when the special-version flag is set and remember-me is off; otherwise it is
    // whatever the login manager holds as the config password.
    if (CAppConfigUtils::instance().isDovraneSpecialVersion() && !CUserConfigUtils::getInstance()->getRememberMe()) {
        return QString();
    }
    return CLoginManager::getInstance().getConfigPassword();
}

void CLoginInfoForm::slotOnLoginStatusChanged(enums::LoginStatus status)
{
    // A password changed while signed in (profile or forced change) would
    // otherwise stay behind the typed one and fail the next sign-in.
    const CLoginManager &login = CLoginManager::getInstance();
    const enums::LoginStatus before = login.getPrevLoginStatus();
    // True only when the state before was LoggedIn or NeedChangePassword, so a move to NotLogin
    // from a failed attempt does not count.
    const bool signedOut = before == enums::LoggedIn || before == enums::NeedChangePassword;
    // The field is reloaded only on that sign-out and only when its text differs from the login
    // manager's current password.
    if (status != enums::NotLogin || !signedOut || m_pUi->m_pEditPassword->text() == login.getPassword()) {
        return;
    }
    KD_LOG << "password changed while signed in";
    m_pUi->m_pEditPassword->setText(savedPassword());
}

void CLoginInfoForm::updateQss(double factor)
{
    // The current sheet is cleared and the new factor stored before the base sheet is reapplied at
    // that scale.
    setStyleSheet(QString());
    m_fStretchFactor = factor;
    setStyleSheetByScale(STYLE_BASE);
}

void CLoginInfoForm::showEvent(QShowEvent *event)
{
    // Once only: each arrangeLinksRow call inserts another stretch, so repeating it would keep
    // adding space to the row.
    if (!m_bFirstShown) {
        m_bFirstShown = true;
        if (CAppConfigUtils::instance().isDisableLoginSkipped()) {
            m_pUi->m_pLblSkipLogin->hide();
        }
        if (CAppConfigUtils::instance().isDisableGuestJoinMeeting()) {
            m_pUi->m_pLblGuestJoinMeeting->hide();
        }
        arrangeLinksRow();
    }
    m_pUi->m_pWgtPortPanel->setVisible(m_pUi->m_pChkBoxMore->isChecked());
    CBaseWgt::showEvent(event);
}

void CLoginInfoForm::arrangeLinksRow()
{
    // The labels are hidden before the form is shown, so isHidden tells what
    // the settings asked for even while the whole form is not yet visible.
    const bool skip = !m_pUi->m_pLblSkipLogin->isHidden();
    const bool guest = !m_pUi->m_pLblGuestJoinMeeting->isHidden();
    // With both links, a stretch at index 1 of the row separates them: one sits left-aligned and
    // the other right-aligned. With one link, a stretch at index 0 pushes it right. With neither,
    // the row is left alone.
    if (skip && guest) {
        m_pUi->m_pLinksRow->insertStretch(1);
        m_pUi->m_pLblSkipLogin->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_pUi->m_pLblGuestJoinMeeting->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else if (skip) {
        m_pUi->m_pLinksRow->insertStretch(0);
        m_pUi->m_pLblSkipLogin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else if (guest) {
        m_pUi->m_pLinksRow->insertStretch(0);
        m_pUi->m_pLblGuestJoinMeeting->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CLoginInfoForm::onDpiChanged()
{
    // Only logs; the rescaling itself goes through updateQss.
    KD_LOG << "fStretchFactor:" << m_fStretchFactor;
}

void CLoginInfoForm::slotOnChkBoxMore(bool checked)
{
    m_pUi->m_pWgtPortPanel->setVisible(checked);
}

void CLoginInfoForm::slotOnChkBoxUseHttps(bool checked)
{
    // Ticking HTTPS writes 443 and unticking writes 80, overwriting any typed port.
    m_pUi->m_pEditPort->setText(checked ? QStringLiteral("443") : QStringLiteral("80"));
}

int CLoginInfoForm::parsePort(const QString &text)
{
    // Examples: " 8080 " gives 8080; "" or "   " gives 0; "0", "70000" and "80a" give -1, because
    // toInt fails or the value is out of range.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const int port = trimmed.toInt(&ok, 10);
    if (!ok || port < 1 || port > HIGHEST_PORT) {
        return -1;
    }
    return port;
}

void CLoginInfoForm::slotOnBtnLoginClicked()
{
    CLoginManager *loginManager = &CLoginManager::getInstance();
    const enums::LoginStatus status = loginManager->getLoginStatus();
    KD_LOG << "loginStatus:" << status;
    // Only NotLogin or LoginFailed allow a new attempt; in any other state the click is only
    // logged.
    if (status != enums::NotLogin && status != enums::LoginFailed) {
        KD_LOG << "Invalid loginStatus" << status;
        return;
    }
    const QString server = m_pUi->m_pEditServer->text();
    const QString user = m_pUi->m_pEditAccount->text();
    const QString password = m_pUi->m_pEditPassword->text();
    // Empty server, user or password ends the attempt with a log line and no dialog; a password of
    // spaces still passes.
    if (CGeneralUtils::isNullOrEmpty(server)) {
        KD_LOG << "empty server";
        return;
    }
    if (user.isEmpty()) {
        KD_LOG << "empty user";
        return;
    }
    if (password.isEmpty()) {
        KD_LOG << "empty password";
        return;
    }
    // Rejects text that is not a host name or IP address, for example one with a port appended.
    if (!models::CServerName::isUsable(server)) {
        KD_LOG << "no server address:" << server;
        AlertDlg::information(this, tr("Prompt"),
                              tr("The server address can only be a host name, an IPv4 address or an IPv6 address; "
                                 "the port has a field of its own under \"More\"."));
        return;
    }
    const int port = parsePort(m_pUi->m_pEditPort->text());
    // -1 brings up the alert; 0 from an empty field goes on to login as port 0.
    if (port < 0) {
        AlertDlg::information(this, tr("Prompt"), tr("The value of port can only be number from 1 to 65535."));
        return;
    }
    loginManager->login(server, m_pUi->m_pChkBoxUseHttps->isChecked(), port, user, password);
}

void CLoginInfoForm::slotOnBtnSkipLogin(Qt::MouseButton /*button*/)
{
    KD_LOG << "skip login";
    // Skipping goes straight to AnonymousLoggedIn without checking any field.
    CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
}

void CLoginInfoForm::slotOnBtnJoinConf(Qt::MouseButton /*button*/)
{
    KD_LOG << "guest join";
    // Guest join only changes the login progress to JoinConf; the fields are not read.
    CLoginManager::getInstance().setLoginProgress(enums::JoinConf);
}

void CLoginInfoForm::slotOnLanguageChanged()
{
    m_pUi->retranslateUi(this);
}

} // namespace views
} // namespace kd_app
