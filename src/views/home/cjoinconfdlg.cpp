/*
 * The join dialog: the constructor sets up the number field, the texts and the signals through
 * CJoinConfRules, but the fields themselves are filled only at the first show. They are filled
 * from the number and password the caller gave, or else from the recent meeting numbers in the
 * user configuration. askForPassword turns the dialog into a password question for one number.
 * Before the first show it only records the question, which fill and showEvent then apply; after
 * it, it changes the fields at once. A join goes through CJoinConfRules::join, and the dialog
 * closes only when that accepted a number.
 */
#include "cjoinconfdlg.h"

#include <QTimer>

#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/clinguist.h"
#include "ui_cjoinconfdlg.h"
#include "views/home/cjoinconfrules.h"

namespace kd_app {
namespace views {

using helpers::CUserConfigUtils;

CJoinConfDlg::CJoinConfDlg(const QString &number, const QString &password, bool isAudioOnly, QWidget *parent)
    : CBaseDlg(parent), ui(std::make_unique<Ui::CJoinConfDlg>()), m_qstrNumber(number), m_qstrPassword(password),
      m_bIsAudioOnly(isAudioOnly)
{
    ui->setupUi(this);
    // Frameless, so the close button in the form's own title bar is the way out; window-modal
    // blocks input to the parent's window only, not to the whole application.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);

    // CJoinConfFields::of bundles this form's widgets for the shared rules; with audio-only calls
    // disabled, the audio button and the camera choice are hidden and the video button reads
    // "Join".
    const CJoinConfFields fields = CJoinConfFields::of(*ui);
    CJoinConfRules::hideAudioChoicesIfDisabled(fields);
    CJoinConfRules::setUpNumberField(fields, this);
    CJoinConfRules::retranslate(fields);

    connect(ui->m_pBtnClose, &QPushButton::clicked, this, &CJoinConfDlg::close);
    connect(ui->m_pBtnVideoJoin, &QPushButton::clicked, this, &CJoinConfDlg::slotOnVideoJoin);
    connect(ui->m_pBtnAudioJoin, &QPushButton::clicked, this, &CJoinConfDlg::slotOnAudioJoin);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CJoinConfDlg::slotOnLanguageChanged);
}

CJoinConfDlg::~CJoinConfDlg() = default;

void CJoinConfDlg::slotOnLanguageChanged()
{
    ui->retranslateUi(this);
    // The generated translation empties the button texts and the number's
    // placeholder; a dialog left open across a language change keeps them.
    CJoinConfRules::retranslate(CJoinConfFields::of(*ui));
}

void CJoinConfDlg::showEvent(QShowEvent *event)
{
    KD_LOG << "number given:" << !m_qstrNumber.isEmpty() << "filled:" << m_bFilled;
    // Filled once only, so a dialog shown again keeps what the user left in it.
    if (!m_bFilled) {
        m_bFilled = true;
        fill();
    }
    // The scaler gets the laid-out size on each show, before CBaseDlg::showEvent; onDpiChanged
    // later scales from it.
    m_dpiScaler.init(width(), height(), this);
    CBaseDlg::showEvent(event);
    centerWindowOnScreen();
    // A question asked before the first show was only recorded by askForPassword; the focus is
    // given here, once the dialog is shown.
    if (m_bAskPassword) {
        showAsked();
    }
}

void CJoinConfDlg::fill()
{
    CJoinConfCombo *combo = ui->m_pCmbBoxConfNumber;
    // No number given: the combo offers the stored numbers and stays editable. With a given number
    // it is fixed, and the password field is editable only for a question; a caller's password
    // without a question is shown but locked.
    if (m_qstrNumber.isEmpty()) {
        CJoinConfRules::fillHistory(CJoinConfFields::of(*ui), CUserConfigUtils::getInstance()->getConfIds());
    } else {
        combo->setText(m_qstrNumber);
        combo->setEnabled(false);
        ui->m_pEditPassword->setText(m_qstrPassword);
        ui->m_pEditPassword->setEnabled(m_bAskPassword);
    }
    CJoinConfRules::loadChoices(CJoinConfFields::of(*ui));
    KD_LOG << "Update control values, conf numbers count:" << combo->count();
}

void CJoinConfDlg::askForPassword(const QString &number)
{
    m_qstrNumber = number;
    m_qstrPassword.clear();
    m_bAskPassword = true;
    // Before the first show only the members change; fill then builds the fields from them, with
    // the password field enabled because m_bAskPassword is set.
    if (!m_bFilled) {
        return;
    }
    ui->m_pCmbBoxConfNumber->setText(number);
    ui->m_pCmbBoxConfNumber->setEnabled(false);
    ui->m_pEditPassword->clear();
    ui->m_pEditPassword->setEnabled(true);
    // A hidden dialog gets the focus from showEvent when it is shown.
    if (isVisible()) {
        showAsked();
    }
}

QString CJoinConfDlg::askedNumber() const
{
    // Empty unless askForPassword was called, even when the caller gave a number.
    return m_bAskPassword ? m_qstrNumber : QString();
}

bool CJoinConfDlg::holdsPassword() const
{
    // Also true for a password the caller gave, which fill put into the field.
    return !ui->m_pEditPassword->text().isEmpty();
}

void CJoinConfDlg::showAsked()
{
    ui->m_pEditPassword->setFocus();
    // Typed at once, the password goes to its field, not to the window that
    // was active before (a call window gone meanwhile leaves none active).
    // Asked once its window is on the screen: before, the request is lost.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the dialog may have been hidden or closed before the queued call
        // runs.
        if (isVisible()) {
            activateWindow();
            ui->m_pEditPassword->setFocus();
        }
    });
}

void CJoinConfDlg::onDpiChanged()
{
    CBaseDlg::onDpiChanged();
    setStyleSheet(QString());
    setStyleSheetByScale(":/resources/qss/join-conf-dlg");
    m_dpiScaler.scaleWindow(m_fStretchFactor, this);
    // Read after scaleWindow, so it holds the scaled height of the title bar.
    m_nTitleHeight = ui->m_pWgtTitlebar->height();
    ui->m_pCmbBoxConfNumber->updateDpi(m_fStretchFactor);
}

void CJoinConfDlg::slotOnVideoJoin()
{
    KD_LOG << "video join";
    joinConf(false);
}

void CJoinConfDlg::slotOnAudioJoin()
{
    KD_LOG << "audio join";
    joinConf(true);
}

void CJoinConfDlg::joinConf(bool isAudioOnly)
{
    KD_LOG << "isAudioOnly:" << isAudioOnly;
    // join refuses an empty number, and the dialog then stays open for the user to correct it.
    if (!CJoinConfRules::join(CJoinConfFields::of(*ui), isAudioOnly)) {
        return;
    }
    close();
}

} // namespace views
} // namespace kd_app
