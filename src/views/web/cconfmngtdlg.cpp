/*
 * Hosts the conference-control web page, made by CWebViewsModule, inside a frameless dialog whose
 * maximise and restore go through a CWindowMaximizer. Any close, from the close button or the
 * window system, is ignored and turned into sigClose, so the dialog and its page stay alive until
 * a caller uses releasePage or updatePage. Each show re-initialises the scaler from the current
 * size and centres the window. A DPI change rescales the dialog, reloads its stylesheet and passes
 * the factor on to the page.
 */
#include "cconfmngtdlg.h"

#include <QCloseEvent>

#include "helpers/clogformat.h"
#include "ui_cconfmngtdlg.h"
#include "views/web/cwebpageform.h"
#include "views/web/cwebviewsmodule.h"

namespace kd_app {
namespace views {

namespace {

constexpr int kConfControlPage = 1;

} // namespace

CConfMngtDlg::CConfMngtDlg(QWidget *parent) : CBaseDlg(parent), m_pUi(std::make_unique<Ui::CConfMngtDlg>())
{
    m_pUi->setupUi(this);
    // Ownership leaves the unique_ptr: the form has this dialog as parent and is placed in the
    // content layout below.
    m_pWebForm = CWebViewsModule::createPageForm(kConfControlPage, this).release();
    KD_LOG << "kd_app::views::CConfMngtDlg::CConfMngtDlg";
    m_nTitleHeight = m_pUi->m_pWgtTitleBar->height();
    setWindowTitle(QObject::tr("PRODUCT_NAME"));
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheetByScale(QStringLiteral(":/resources/qss/conf-mngt-dlg"));
    m_pUi->m_pLayoutContext->addWidget(m_pWebForm);
    // The window starts at its normal size, so only maximise is offered.
    m_pUi->m_pBtnRestore->hide();
    m_maximizer.setButtons(m_pUi->m_pBtnMax, m_pUi->m_pBtnRestore);
    connect(m_pUi->m_pBtnMax, &QPushButton::clicked, this, &CConfMngtDlg::slotOnWinMax);
    connect(m_pUi->m_pBtnRestore, &QPushButton::clicked, this, &CConfMngtDlg::slotOnWinRestore);
    connect(m_pUi->m_pBtnClose, &QPushButton::clicked, this, &CConfMngtDlg::slotOnWinClose);
    KD_LOG << "done";
}

CConfMngtDlg::~CConfMngtDlg() = default;

void CConfMngtDlg::releasePage()
{
    KD_LOG << "releasePage";
    m_pWebForm->releaseCurrentPage();
}

void CConfMngtDlg::updatePage()
{
    KD_LOG << "updatePage";
    m_pWebForm->updatePage();
}

void CConfMngtDlg::slotOnWinMax()
{
    KD_LOG << "maximize";
    m_maximizer.maximize(this);
}

void CConfMngtDlg::slotOnWinRestore()
{
    KD_LOG << "restore";
    m_maximizer.restore(this);
}

void CConfMngtDlg::slotOnWinClose()
{
    KD_LOG << "close";
    close();
}

void CConfMngtDlg::closeEvent(QCloseEvent *event)
{
    // The toolbar decides what a close means; the window itself stays.
    KD_LOG << "closeEvent";
    event->ignore();
    emit sigClose();
}

void CConfMngtDlg::moveEvent(QMoveEvent *event)
{
    // Dragging a maximised window by its title bar gives it its normal size.
    if (m_bDrag && m_bMoving && m_maximizer.isMaximized()) {
        slotOnWinRestore();
    }
    CBaseDlg::moveEvent(event);
}

void CConfMngtDlg::showEvent(QShowEvent *event)
{
    KD_LOG << "showEvent";
    setAttribute(Qt::WA_Mapped);
    // The scaler is re-initialised with the size the window has at each show.
    m_scaler.init(width(), height(), this);
    CBaseDlg::showEvent(event);
    centerWindowOnScreen();
}

void CConfMngtDlg::hideEvent(QHideEvent *event)
{
    KD_LOG << "hideEvent";
    CBaseDlg::hideEvent(event);
}

void CConfMngtDlg::changeEvent(QEvent *event)
{
    // The window's own maximise stands in for the window system's states.
    Q_UNUSED(event)
}

void CConfMngtDlg::onDpiChanged()
{
    // A factor of zero or less is treated as 1.0, both for the dialog and for the page's zoom.
    const double scale = m_fStretchFactor > 0 ? m_fStretchFactor : 1.0;
    KD_LOG << "fStretchFactor:" << scale;
    m_scaler.scaleWidget(scale, this, !m_maximizer.isMaximized());
    // The title height is read again after scaling, from the bar's maximum height rather than its
    // current one.
    m_nTitleHeight = m_pUi->m_pWgtTitleBar->maximumHeight();
    setStyleSheetByScale(QStringLiteral(":/resources/qss/conf-mngt-dlg"));
    m_pWebForm->updateDpi(scale);
}

} // namespace views
} // namespace kd_app
