/*
 * Shows the signed-in user's profile from the SDK's user info, falling back to what the login
 * manager kept from sign-in. From the card the user can rename themselves in place, open the
 * avatar and password dialogs, or sign out. Renaming swaps the name label for a QLineEdit watched
 * by this object's event filter; focus loss or Enter queues ExitEditMode, which checks the name
 * and starts a CDisplayNameChange whose settled signal writes the outcome back into the card. A
 * card opened while a name change is pending shows that name as waiting until the change object is
 * destroyed. The avatar label is redrawn at the current scale and gets a camera icon while the
 * pointer is over it.
 */
#include "cmyinfodlg.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QRegExp>
#include <QRegExpValidator>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "kdprotocolcodes.h"
#include "models/ckdsdkmanager.h"
#include "models/cdisplaynamechange.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"
#include "ui_cmyinfodlg.h"
#include "views/base/alertdlg.h"
#include "views/base/cdisplayscale.h"
#include "views/base/cserverchangenotice.h"
#include "views/cmaindlgmanager.h"
#include "views/home/chomedlg.h"
#include "views/profile/cmyheadpicdlg.h"
#include "views/profile/cmypassworddlg.h"

namespace kd_app {
namespace views {

using models::CKDSdkManager;
using models::CLoginManager;

namespace {

// The explicit size makes the whole std::string count, rather than reading up to a first NUL.
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.c_str(), int(text.size()));
}

} // namespace

CMyInfoDlg::CMyInfoDlg(QWidget *parent)
    : CProfileDlg(parent, QStringLiteral(":/resources/qss/my-info-dlg")), ui(std::make_unique<Ui::CMyInfoDlg>())
{
    ui->setupUi(this);
    clearDefaultButtons();
    setTitleBar(ui->m_pWgtTitlePanel);
    setWindowTitle(tr("PRODUCT_NAME"));

    // The whole change-password panel is hidden when the server's features turn it off.
    if (!CLoginManager::getInstance().getServerFeature().enableChangePassword) {
        ui->m_pWgtChangePasswordPanel->hide();
    }

    connect(&CLoginManager::getInstance(), &CLoginManager::sigAvatarDownloadedOk, this,
            &CMyInfoDlg::slotOnAvatarDownloadedOk);
    connect(ui->m_pBtnClose, &QPushButton::clicked, this, &CMyInfoDlg::slotOnClose);
    connect(ui->m_pBtnLogout, &QPushButton::clicked, this, &CMyInfoDlg::slotOnLogout);
    connect(ui->m_pBtnChange, &QPushButton::clicked, this, &CMyInfoDlg::EnterEditMode);

    // Mouse tracking and the filter let eventFilter see Enter, Leave and presses on the avatar.
    setMouseTracking(true);
    ui->m_pLblAvatar->setMouseTracking(true);
    ui->m_pLblAvatar->installEventFilter(this);

    // Runs before the pending check, so showName below overrides the label with the pending name.
    initData();
    // A name sent from a card closed before its answer came: it is shown
    // as waiting, and this card takes the outcome as well.
    if (models::CServerChange *earlier = models::CServerChange::pending(models::CServerChange::displayName())) {
        showName(earlier->name(), true);
        connect(earlier, &QObject::destroyed, this, [this] {
            // The login manager's display name, if not empty, is taken as the result; otherwise
            // the name from initData comes back.
            const QString kept = CLoginManager::getInstance().getDisplayName();
            if (!kept.isEmpty()) {
                m_userInfo.displayName = kept.toStdString();
            }
            showName(fromUtf8(m_userInfo.displayName), false);
        });
    }
}

CMyInfoDlg::~CMyInfoDlg() = default;

bool CMyInfoDlg::isAcceptableName(const QString &name)
{
    // Any result other than Invalid passes; for example a 17-character name or "a<b" is Invalid
    // and refused.
    static const QRegExp rule(QStringLiteral("^([^\"<>]){1,16}$"), Qt::CaseSensitive);
    QRegExpValidator validator(rule);
    QString text = name;
    int position = 0;
    return validator.validate(text, position) != QValidator::Invalid;
}

void CMyInfoDlg::initData()
{
    // On failure the sign-in info is used, with the login manager's display name on top when it is
    // not empty.
    if (!CKDSdkManager::getInstance()->getUserInfo(m_userInfo)) {
        // The server may be away for a while: what the sign-in told, with
        // the name as last changed, is still the user's.
        KD_WARN << "Failed to get user info";
        const CLoginManager &login = CLoginManager::getInstance();
        m_userInfo = login.getLoginUserInfo();
        if (!login.getDisplayName().isEmpty()) {
            m_userInfo.displayName = login.getDisplayName().toStdString();
        }
    }
    ui->m_pLblDisplayName->setText(fromUtf8(m_userInfo.displayName));
    ui->m_pLblAccountContent->setText(fromUtf8(m_userInfo.username));
    ui->m_pLblUserIdContent->setText(fromUtf8(m_userInfo.sipUserName));
    ui->m_pLblDepartmentContent->setText(fromUtf8(m_userInfo.dept));
    ui->m_pLblOrganizationContent->setText(fromUtf8(m_userInfo.org));
    ui->m_pLblMobileContent->setText(fromUtf8(m_userInfo.cellphone));
    ui->m_pLblEmailContent->setText(fromUtf8(m_userInfo.email));
}

int CMyInfoDlg::scaled(int value) const
{
    // A factor of 0 or less counts as 1; the result is truncated, so at 1.25 the value 30 becomes
    // 37.
    return int(value * (m_fStretchFactor > 0 ? m_fStretchFactor : 1.0));
}

void CMyInfoDlg::showEvent(QShowEvent *event)
{
    CProfileDlg::showEvent(event);
    // Placed once at the home window's content corner; m_bPositioned stops later shows from moving
    // it back.
    if (m_pAnchorWindow && !m_bPositioned) {
        m_bPositioned = true;
        if (auto *home = qobject_cast<CHomeDlg *>(m_pAnchorWindow.data())) {
            move(home->getContentTopLeft());
        }
    }
}

void CMyInfoDlg::onDpiChanged()
{
    CProfileDlg::onDpiChanged();
    if (m_pNewNameEdit) {
        m_pNewNameEdit->setFixedSize(scaled(164), scaled(30));
    }
    // Redrawn darkened only while the hover icon exists, and the icon is then laid out again at
    // the new size.
    drawAvatar(m_pAvatarHover != nullptr);
    if (m_pAvatarHover) {
        setAvatarHover(true);
    }
}

void CMyInfoDlg::slotOnAvatarDownloadedOk()
{
    drawAvatar(false);
}

void CMyInfoDlg::drawAvatar(bool darken)
{
    const int w = scaled(m_nAvatarWidth);
    const int h = scaled(m_nAvatarHeight);
    // Corner radii are an eighth of each side; at factor 1, 60 / 8 gives 7.
    helpers::CGeneralUtils::drawRectroundImageOnLabel(
        ui->m_pLblAvatar, CLoginManager::getInstance().getLoggedInUserAvatarPath(), w, h, w / 8, h / 8, darken);
}

void CMyInfoDlg::setAvatarHover(bool on)
{
    const int w = scaled(m_nAvatarWidth);
    // Turning off restores the plain avatar and deletes the icon; the next hover creates it again.
    if (!on) {
        drawAvatar(false);
        delete m_pAvatarHover;
        m_pAvatarHover = nullptr;
        return;
    }
    if (!m_pAvatarHover) {
        m_pAvatarHover = new QLabel(ui->m_pLblAvatar);
        m_pAvatarHover->setObjectName(QStringLiteral("m_pLblAvatarHover"));
        // The press belongs to the avatar underneath.
        m_pAvatarHover->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    drawAvatar(true);
    const int side = scaled(24);
    m_pAvatarHover->setFixedSize(side, side);
    const QString image =
        CDisplayScale::imageForFactor(QStringLiteral(":/resources/images/my-info/btn_photo.png"), m_fStretchFactor);
    m_pAvatarHover->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(image));
    // Centred on both axes using the width alone, since the avatar is 60 by 60; at factor 1 that
    // is (60 - 24) / 2 = 18.
    m_pAvatarHover->move((w - side) / 2, (w - side) / 2);
    m_pAvatarHover->show();
}

bool CMyInfoDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pNewNameEdit && watched == m_pNewNameEdit) {
        const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        const bool enter = key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        // Clearing the kept name makes ExitEditMode send even unchanged text.
        if (enter) {
            // The user sends the name again.
            m_qstrUnsentName.clear();
        }
        if (event->type() == QEvent::FocusOut || enter) {
            // Queued because ExitEditMode deletes the editor whose event is still being delivered.
            QMetaObject::invokeMethod(this, &CMyInfoDlg::ExitEditMode, Qt::QueuedConnection);
        }
    } else if (watched == ui->m_pLblAvatar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Queued so the modal avatar dialog runs after this press has been handled.
            QMetaObject::invokeMethod(this, &CMyInfoDlg::slot_m_pLblAvatar_clicked, Qt::QueuedConnection);
            break;
        case QEvent::Enter:
            setAvatarHover(true);
            break;
        case QEvent::Leave:
            setAvatarHover(false);
            break;
        default:
            break;
        }
    }
    // Every event still reaches the base filter; none is consumed here.
    return CProfileDlg::eventFilter(watched, event);
}

void CMyInfoDlg::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere on the card outside the editor ends the rename.
    ExitEditMode();
    CProfileDlg::mousePressEvent(event);
}

void CMyInfoDlg::EnterEditMode()
{
    // Guards against a second editor while one is open.
    if (m_pNewNameEdit) {
        return;
    }
    ui->m_pLblDisplayName->hide();
    ui->m_pBtnChange->hide();
    m_pNewNameEdit = new QLineEdit(ui->m_pWgtContectPanel);
    m_pNewNameEdit->setObjectName(QStringLiteral("m_newNameEdit"));
    m_pNewNameEdit->setFixedSize(scaled(164), scaled(30));
    m_pNewNameEdit->setAlignment(Qt::AlignCenter);
    m_pNewNameEdit->setText(fromUtf8(m_userInfo.displayName));
    ui->horizontalLayout_3->insertWidget(1, m_pNewNameEdit);
    // The whole name is selected so that typing replaces it.
    m_pNewNameEdit->selectAll();
    m_pNewNameEdit->setFocusPolicy(Qt::StrongFocus);
    m_pNewNameEdit->setFocus();
    m_pNewNameEdit->installEventFilter(this);
}

void CMyInfoDlg::closeNameEditor(QLineEdit *editor)
{
    editor->removeEventFilter(this);
    ui->horizontalLayout_3->removeWidget(editor);
    delete editor;
    ui->m_pLblDisplayName->show();
    ui->m_pBtnChange->show();
}

void CMyInfoDlg::reopenNameEditor(const QString &text)
{
    EnterEditMode();
    if (m_pNewNameEdit) {
        m_pNewNameEdit->setText(text);
    }
}

void CMyInfoDlg::ExitEditMode()
{
    QLineEdit *editor = m_pNewNameEdit;
    if (!editor) {
        return;
    }
    // Leaving the editor does not ask the silent server once more; Enter
    // or a changed name does.
    const QString typed = editor->text();
    // Leaving the editor with the same unsent name keeps it open and sends nothing.
    if (!m_qstrUnsentName.isEmpty() && typed == m_qstrUnsentName) {
        return;
    }
    m_qstrUnsentName.clear();
    const QString name = typed.trimmed();
    // A name that is empty after trimming closes the editor without sending; a non-empty bad name
    // keeps the editor open.
    if (!name.isEmpty() && !isAcceptableName(name)) {
        // The box takes the focus; that loss must not end the rename.
        editor->removeEventFilter(this);
        AlertDlg::information(this, tr("Prompt"), tr("Invalid input format"));
        // Restored only if this editor is still the current one once the alert's loop has ended.
        if (m_pNewNameEdit == editor) {
            editor->setFocus();
            editor->setText(fromUtf8(m_userInfo.displayName));
            editor->installEventFilter(this);
        }
        return;
    }
    // The editor goes before the name is sent: a focus loss queued
    // meanwhile must find nothing to rename a second time.
    m_pNewNameEdit = nullptr;
    closeNameEditor(editor);
    if (name.isEmpty()) {
        return;
    }
    models::CDisplayNameChange *change = models::CDisplayNameChange::start(name);
    // Null when a name change is already pending; the editor is closed and nothing more is shown.
    if (!change) {
        KD_LOG << "a change of the name is on its way already";
        return;
    }
    CServerChangeNotice::watch(change);
    change->follow(this);
    // Kept so that a failed change can put the old name back.
    const QString before = fromUtf8(m_userInfo.displayName);
    showName(name, true);
    connect(change, &models::CServerChange::settled, this, [this, change, before, typed](int outcome) {
        if (outcome == models::CServerChange::Made) {
            m_userInfo.displayName = change->name().toStdString();
            showName(change->name(), false);
            return;
        }
        showName(before, false);
        if (!change->isToldByItsForm()) {
            return;
        }
        // Told before the editor comes back, so the box's taking the
        // focus finds no editor to leave.
        AlertDlg::information(this, tr("Prompt"), change->failedText());
        if (change->wasUnreachable()) {
            // The server never had it: the name stays for another try.
            reopenNameEditor(typed);
            // Set after reopening, so the reopened editor's focus loss alone does not send the
            // name again.
            m_qstrUnsentName = typed;
        }
    });
    // Also when the sign-in ends before the outcome is known.
    connect(change, &QObject::destroyed, this, [this] { ui->m_pBtnChange->setEnabled(true); });
}

void CMyInfoDlg::showName(const QString &name, bool waiting)
{
    ui->m_pLblDisplayName->setText(name);
    ui->m_pLblDisplayName->setEnabled(!waiting);
    ui->m_pBtnChange->setEnabled(!waiting);
    ui->m_pBtnChange->setToolTip(waiting ? tr("Waiting for the server's answer") : QString());
}

void CMyInfoDlg::slot_m_pLblAvatar_clicked()
{
    {
        // Scoped so the avatar dialog is gone before the main window is activated.
        CMyHeadpicDlg dialog(this);
        dialog.exec();
    }
    if (QWidget *main = CMainDlgManager::getInstance()->getActiveMainDlg()) {
        main->activateWindow();
    }
}

void CMyInfoDlg::on_m_pBtnChangePassword_clicked()
{
    CMyPasswordDlg dialog(this);
    dialog.exec();
}

void CMyInfoDlg::slotOnLogout()
{
    // Sign-out is requested before the card closes.
    CLoginManager::getInstance().logout();
    close();
}

void CMyInfoDlg::slotOnClose()
{
    close();
}

} // namespace views
} // namespace kd_app
