/*
 * Builds and drives the whiteboard window: the web pane in its layout, a frame source over that
 * pane, three floating pop-ups (the tool menu, the colour picker and the background picker) kept
 * for the window's whole life, and the background uploader. Tool menu clicks hide the pickers and
 * become commands of the pane; the picker's size and colour are checked against the pen or marker
 * tables before the page gets them. isSendWhiteBoard switches between sender and receiver, and
 * makes the top toolbar the first time this side sends. Show places the tool menu, hide takes it
 * down with the pickers, and a DPI change rescales a separate window, then fits it to its screen.
 */
#include "whiteboarddlg.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QWindow>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "ui_whiteboarddlg.h"
#include "views/annotation/colorwidget.h"
#include "views/annotation/paintlistwidget.h"
#include "views/base/cwidgetframesource.h"
#include "views/base/cwindowflags.h"
#include "views/call/ccalldialogguard.h"
#include "views/sharing/cbackgroundwidget.h"
#include "views/sharing/csnapshotsaver.h"
#include "views/whiteboard/cwhiteboardbackgroundupload.h"
#include "views/whiteboard/whiteboardselectbgwidget.h"
#include "views/whiteboard/whiteboardtopwidget.h"
#include "views/web/cwebviewsmodule.h"
#include "views/whiteboard/whiteboardwebpane.h"

namespace kd_app {
namespace views {

namespace {

const char kStyleSheet[] = ":/resources/qss/white-board-dlg.qss";

// These are sizes at scale 1, which onDpiChanged multiplies: at 1.5 the window is 1920x1122 and
// the title bar is 42 high.
constexpr int kTitleBarHeight = 28;
constexpr int kWidth = 1280;
constexpr int kHeight = 748;
// The tool menu's distance below the toolbar or the title bar.
constexpr int kMenuGap = 10;
// This gap is added under the title bar only when no toolbar shows; it is scaled like kMenuGap.
constexpr int kMenuGapUnderTitle = 7;

// Floats above the whiteboard window as a window of its own. A splash
// screen alone, unlike the sharing overlay's pop-ups: the flags a pop-up
// gave itself go with the reparenting.
void floatAbove(QWidget *popup, QWidget *window)
{
    popup->setParent(window, Qt::SplashScreen);
}

// The page's line width (1 to 4) for a picker size, 0 for a size of
// neither table.
int lineWidthFor(quint16 size, bool marker)
{
    // Each table index maps to its width plus one: a size equal to the table's first entry gives
    // 1, the second gives 2. The first match returns at once, so a size listed twice gets its
    // earlier place.
    const auto &sizes = marker ? MARKER_SIZES : PEN_SIZES;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] == size) {
            return int(i) + 1;
        }
    }
    return 0;
}

} // namespace

WhiteBoardDlg::WhiteBoardDlg(QWidget *parent) : CBaseDlg(parent), ui(std::make_unique<Ui::WhiteBoardDlg>())
{
    ui->setupUi(this);
    // The title bar's height is read after setupUi, so it is the form's height; onDpiChanged
    // replaces it once it rescales.
    m_nTitleHeight = ui->m_pWgtTitleBar->height();
    setWindowTitle(tr("PRODUCT_NAME"));
    // The base's first-show centring is off: showEvent centres a separate window itself, on every
    // show.
    m_bCenterOnFirstShow = false;
    helpers::CGeneralUtils::setStyle(this, QString::fromLatin1(kStyleSheet));

    // The pane is made without a parent; adding it to the layout puts it inside this window.
    m_pWebWidget = CWebViewsModule::createWhiteBoard(nullptr);
    ui->m_pLayoutContext->addWidget(m_pWebWidget);
    m_pBoardFrames = new CWidgetFrameSource(m_pWebWidget);
    // All three pop-ups are made without a parent; floatAbove then makes each one a window above
    // this one.
    m_pPaintListWidget = new PaintListWidget(nullptr);
    m_pColorWidget = new ColorWidget(nullptr);
    m_pSelectBgWidget = new WhiteBoardSelectBgWidget(nullptr);
    for (QWidget *popup : {static_cast<QWidget *>(m_pPaintListWidget), static_cast<QWidget *>(m_pColorWidget),
                           static_cast<QWidget *>(m_pSelectBgWidget)}) {
        // The window keeps them for its whole life: a close only hides them.
        popup->setAttribute(Qt::WA_DeleteOnClose, false);
        floatAbove(popup, this);
    }
    // The tool menu is not hidden here, because showEvent shows it with the window anyway.
    m_pColorWidget->hide();
    m_pSelectBgWidget->hide();
    // The uploader is a child of this window, and its file dialog opens over it.
    m_pUpload = new CWhiteBoardBackgroundUpload(this);

    connect(ui->m_pBtnMin, &QPushButton::clicked, this, &WhiteBoardDlg::slotOnWinMin);
    connect(ui->m_pBtnMax, &QPushButton::clicked, this, &WhiteBoardDlg::slotOnWinMax);
    connect(ui->m_pBtnRestore, &QPushButton::clicked, this, &WhiteBoardDlg::slotOnWinRestore);
    connect(m_pPaintListWidget, &PaintListWidget::penClicked, this, &WhiteBoardDlg::onBtnPenClicked);
    connect(m_pPaintListWidget, &PaintListWidget::nitePenClicked, this, &WhiteBoardDlg::onBtnNitePenClicked);
    connect(m_pPaintListWidget, &PaintListWidget::eraserClicked, this, &WhiteBoardDlg::onBtnEraserClicked);
    connect(m_pPaintListWidget, &PaintListWidget::revokeClicked, this, &WhiteBoardDlg::onBtnRevokeClicked);
    connect(m_pPaintListWidget, &PaintListWidget::bgClicked, this, &WhiteBoardDlg::onBtnBgClicked);
    connect(m_pPaintListWidget, &PaintListWidget::clearClicked, this, &WhiteBoardDlg::onBtnClearClicked);
    connect(m_pPaintListWidget, &PaintListWidget::exitClicked, this, &WhiteBoardDlg::onBtnExitClicked);
    connect(m_pPaintListWidget, &PaintListWidget::selectPenClicked, this, &WhiteBoardDlg::onBtnSelectPenClicked);
    connect(m_pPaintListWidget, &PaintListWidget::selectNitePenClicked, this,
            &WhiteBoardDlg::onBtnSelectNitePenClicked);
    connect(m_pPaintListWidget, &PaintListWidget::sigSaveClicked, this, &WhiteBoardDlg::slotBtnSaveClicked);
    connect(m_pPaintListWidget, &PaintListWidget::sigMouseMove, this, &WhiteBoardDlg::slotOnMouseMove4PaintList);
    connect(m_pColorWidget, &ColorWidget::changeColor, this, &WhiteBoardDlg::changePenColor);
    connect(m_pColorWidget, &ColorWidget::changeSize, this, &WhiteBoardDlg::changePenLineSize);
    connect(m_pSelectBgWidget, &WhiteBoardSelectBgWidget::sigClickedBlackBtn, this, &WhiteBoardDlg::slotClickedBlack);
    connect(m_pSelectBgWidget, &WhiteBoardSelectBgWidget::sigClickedWhiteBtn, this, &WhiteBoardDlg::slotClickedWhite);
    connect(m_pSelectBgWidget, &WhiteBoardSelectBgWidget::sigClickedSelectBtn, this, &WhiteBoardDlg::slotClickedSelect);
    // Only a successful upload (HTTP 200) makes the page reload its background.
    connect(m_pUpload, &CWhiteBoardBackgroundUpload::sigBackgroundUploaded, m_pWebWidget,
            &WhiteBoardWebPane::didChangeBackGround);
    // As over shared content: drawing on the board closes the pickers.
    connect(m_pWebWidget, &WhiteBoardWebPane::sigPagePressed, this, &WhiteBoardDlg::hidePickers);
}

WhiteBoardDlg::~WhiteBoardDlg()
{
    KD_LOG;
    // The floating windows go first, each without its signals, so that none
    // reaches a window half taken down.
    m_pWebWidget->setParent(nullptr);
    // The pane is unparented and deleted first, so it is gone before any pop-up and before the
    // base's own child cleanup.
    delete m_pWebWidget;
    for (QWidget *popup : {static_cast<QWidget *>(m_pSelectBgWidget), static_cast<QWidget *>(m_pPaintListWidget),
                           static_cast<QWidget *>(m_pColorWidget)}) {
        disconnect(popup, nullptr, this, nullptr);
        popup->setParent(nullptr);
        delete popup;
    }
    if (m_pTopWidget) {
        disconnect(m_pTopWidget, nullptr, this, nullptr);
        delete m_pTopWidget;
    }
    // The uploader is deleted here, before the base class takes its children, so a running upload
    // is ended while the window is still whole.
    delete m_pUpload;
}

// ---- role and page --------------------------------------------------------

void WhiteBoardDlg::isSendWhiteBoard(bool send)
{
    KD_LOG << "send:" << send;
    m_bIsSender = send;
    m_pWebWidget->setIsSendWhiteBoard(send);
    // A receiver keeps its toolbar, hidden, so switching back to sender only shows it again; the
    // tool menu switches to its receive mode.
    if (!send) {
        CWindowFlags::setFlags(this, windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
        m_pPaintListWidget->setReceiveWhiteBoardType();
        if (m_pTopWidget) {
            m_pTopWidget->hide();
        }
        return;
    }
    CWindowFlags::setFlags(this, (windowFlags() & ~Qt::WindowFlags(0xB)) | Qt::FramelessWindowHint);
    m_pPaintListWidget->setSendWhiteBoardType();
    if (!m_pTopWidget) {
        m_pTopWidget = new WhiteBoardTopWidget(this);
        connect(m_pTopWidget, &WhiteBoardTopWidget::sigOpenWhiteBoardTool, this,
                &WhiteBoardDlg::slotShowWhiteBoardTool);
        connect(m_pTopWidget, &WhiteBoardTopWidget::sigClose, this, &WhiteBoardDlg::slotStopWhiteBoard);
        connect(m_pTopWidget, &WhiteBoardTopWidget::sigRefreshStatus, this, &WhiteBoardDlg::sigRefreshStatus);
        connect(m_pTopWidget, &WhiteBoardTopWidget::sigClickedManagerButton, this,
                &WhiteBoardDlg::sigClickManagerButton);
        // A factor of 0 or less means no scale is known yet; onDpiChanged scales the toolbar
        // later.
        if (stretchFactor() > 0) {
            m_pTopWidget->onDpiChanged(stretchFactor());
        }
    } else {
        // A toolbar that already exists is reused, and it rereads the call's state for this new
        // session.
        m_pTopWidget->readCallState();
    }
    m_pTopWidget->show();
    m_pTopWidget->raise();
    // The toolbar is placed after show, once its width is final.
    moveBoardTopWidgetPos();
}

models::ScreenThread::FrameSource WhiteBoardDlg::boardFrames() const
{
    return m_pBoardFrames->frames();
}

void WhiteBoardDlg::updateWebPage()
{
    m_pWebWidget->updatePage();
}

void WhiteBoardDlg::releaseWebPage()
{
    m_pWebWidget->releaseCurrentPage();
}

void WhiteBoardDlg::releaseWindow()
{
    // Only a hidden top-level window that has a native window gives it up; an embedded board, or
    // one that is showing, keeps its own.
    if (isWindow() && isHidden() && internalWinId()) {
        destroy();
    }
}

void WhiteBoardDlg::reattachOwnedWindows()
{
    QWindow *own = windowHandle();
    // After releaseWindow, the pop-ups' native windows still point at the old one. Each window
    // owned through this window is pointed at the current handle, and one that already points
    // there is skipped.
    for (QWidget *child : findChildren<QWidget *>()) {
        QWindow *window = child->isWindow() ? child->windowHandle() : nullptr;
        if (window && child->parentWidget()->window() == this && window->transientParent() != own) {
            window->setTransientParent(own);
        }
    }
}

void WhiteBoardDlg::hideTitleBar()
{
    ui->m_pWgtTitleBar->hide();
}

// ---- title bar ------------------------------------------------------------

void WhiteBoardDlg::slotOnWinMin()
{
    showMinimized();
}

void WhiteBoardDlg::slotOnWinMax()
{
    showMaximized();
    ui->m_pBtnMax->hide();
    ui->m_pBtnRestore->show();
}

void WhiteBoardDlg::slotOnWinRestore()
{
    showNormal();
    ui->m_pBtnRestore->hide();
    ui->m_pBtnMax->show();
}

void WhiteBoardDlg::refreshWindowStateBtns()
{
    const Qt::WindowStates state = windowState();
    // A maximized state shows Restore even when other state bits are combined with it; only the
    // plain normal state shows Max, so minimized or full screen alone leave both buttons as they
    // are.
    if (state & Qt::WindowMaximized) {
        ui->m_pBtnMax->hide();
        ui->m_pBtnRestore->show();
    } else if (state == Qt::WindowNoState) {
        ui->m_pBtnRestore->hide();
        ui->m_pBtnMax->show();
    }
}

// ---- tools ----------------------------------------------------------------

void WhiteBoardDlg::hidePickers()
{
    m_pColorWidget->hide();
    m_pSelectBgWidget->hide();
}

void WhiteBoardDlg::onBtnPenClicked()
{
    hidePickers();
    // The mode is set before the size and the colour, so both are looked up in the pen tables and
    // not the marker ones.
    m_pColorWidget->m_bMarkerMode = false;
    changePenLineSize();
    changePenColor();
    m_pWebWidget->didUsePencil();
}

void WhiteBoardDlg::onBtnNitePenClicked()
{
    hidePickers();
    m_pColorWidget->m_bMarkerMode = true;
    changePenLineSize();
    changePenColor();
    m_pWebWidget->didUseNitePen();
}

void WhiteBoardDlg::onBtnSelectPenClicked()
{
    // The pen's own actions hide the pickers: whether this click opens or
    // closes the colour picker is decided by what showed before it.
    const bool shown = m_pColorWidget->isVisible();
    onBtnPenClicked();
    m_pPaintListWidget->selectPenButton();
    refreshPicker();
    m_pPaintListWidget->togglePicker(m_pColorWidget, m_pPaintListWidget->m_nPenBgX, shown);
}

void WhiteBoardDlg::onBtnSelectNitePenClicked()
{
    const bool shown = m_pColorWidget->isVisible();
    onBtnNitePenClicked();
    m_pPaintListWidget->selectNitePenButton();
    refreshPicker();
    m_pPaintListWidget->togglePicker(m_pColorWidget, m_pPaintListWidget->m_nNitePenBgX, shown);
}

void WhiteBoardDlg::refreshPicker()
{
    // Only the picker's look follows the tool: the page has just been given
    // the tool's size and colour.
    const QSignalBlocker quiet(m_pColorWidget);
    m_pColorWidget->refreshSelectedState();
}

void WhiteBoardDlg::onBtnEraserClicked()
{
    hidePickers();
    m_pWebWidget->didUseEraser();
}

void WhiteBoardDlg::onBtnRevokeClicked()
{
    hidePickers();
    m_pWebWidget->didRevokeOperation();
}

void WhiteBoardDlg::onBtnClearClicked()
{
    hidePickers();
    m_pWebWidget->didClearUp();
}

void WhiteBoardDlg::onBtnBgClicked()
{
    // The colour picker goes first, so at most one picker shows; the toggle uses the background
    // picker's visibility from before the click.
    m_pColorWidget->hide();
    m_pPaintListWidget->togglePicker(m_pSelectBgWidget, m_pPaintListWidget->m_nBgBtnX, m_pSelectBgWidget->isVisible());
}

void WhiteBoardDlg::onBtnExitClicked()
{
    KD_LOG << "WhiteBoardDlg:stop WhiteBoard";
    // Exit only hides the menu and pickers; the board itself is stopped through
    // slotStopWhiteBoard.
    m_pPaintListWidget->hide();
    hidePickers();
}

void WhiteBoardDlg::changePenColor()
{
    const QColor colour = m_pColorWidget->getColor();
    const bool marker = m_pColorWidget->m_bMarkerMode;
    // Only a colour from the active palette reaches the page, and any other colour is dropped.
    // Either tool's colour goes to the page through the same command.
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const QColor entry = marker ? markerColor(i) : penColor(i);
        if (entry == colour) {
            m_pWebWidget->didChangeNitePenColor(colour.red(), colour.green(), colour.blue());
            return;
        }
    }
}

void WhiteBoardDlg::changePenLineSize()
{
    const bool marker = m_pColorWidget->m_bMarkerMode;
    const int width = lineWidthFor(m_pColorWidget->getSize(), marker);
    // A width of 0 means the size is in neither table, so the page keeps the width it had.
    if (width == 0) {
        return;
    }
    if (marker) {
        m_pWebWidget->didChangeNitePenLineWight(width);
    } else {
        m_pWebWidget->didChangePencilLineWight(width);
    }
}

void WhiteBoardDlg::slotShowWhiteBoardTool()
{
    m_pPaintListWidget->show();
    m_pPaintListWidget->raise();
    // The menu is placed after show, since its position depends on its width.
    paintListWidgetPos();
}

void WhiteBoardDlg::slotClickedBlack()
{
    m_pWebWidget->didChangeBlackBackGround();
}

void WhiteBoardDlg::slotClickedWhite()
{
    m_pWebWidget->didChangeWhiteBackGround();
}

void WhiteBoardDlg::slotClickedSelect()
{
    m_pUpload->slotClickedSelect();
}

void WhiteBoardDlg::slotOnMouseMove4PaintList()
{
    emit sigMouseMove4PaintList();
}

// ---- snapshot and stop ----------------------------------------------------

QString WhiteBoardDlg::snapshotPath(const QDateTime &time) const
{
    return CSnapshotSaver::filePath(tr("WhiteBoardshot"), time);
}

void WhiteBoardDlg::slotBtnSaveClicked()
{
    // With no primary screen the pixmap stays empty, and it is still passed on to be saved.
    QPixmap picture;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The grab takes the whole window, bars included, unlike boardFrames.
        picture = screen->grabWindow(winId());
    }
    CSnapshotSaver::saveAndTell(this, picture, snapshotPath(QDateTime::currentDateTime()));
}

void WhiteBoardDlg::slotStopWhiteBoard()
{
    KD_LOG;
    // The board holds the meeting's work: stopping asks first, as stopping
    // a screen share does. The call may end, and take this window, meanwhile;
    // its end closes the question, and a board of the next call is not this
    // one to stop.
    const QPointer<WhiteBoardDlg> self(this);
    const CCallDialogGuard guard(this);
    // The answer is checked first; if the modal question outlived the window, the guard returns
    // before any member is touched.
    if (CbackgroundWidget::askToStop(this) != QMessageBox::Yes || !self || guard.callEnded()) {
        return;
    }
    const helpers::CUserConfigUtils *config = helpers::CUserConfigUtils::getInstance();
    // With no user config there is no automatic snapshot.
    if (config && config->isAutoCaptureWin()) {
        slotBtnSaveClicked();
    }
    // The next sender starts with the pen, whatever this one used last.
    m_pPaintListWidget->onBtnPenClicked();
    // The page disconnects after the tool reset, and the owner is told last.
    m_pWebWidget->didDisconnectWhiteboard();
    emit sigHiddenWhiteBoard();
}

// ---- placement ------------------------------------------------------------

double WhiteBoardDlg::scale() const
{
    // With no factor known, every placement uses scale 1.
    return stretchFactor() > 0 ? stretchFactor() : 1.0;
}

void WhiteBoardDlg::paintListWidgetPos()
{
    const double s = scale();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // A receiver keeps the toolbar it had as sender, hidden: the menu goes
    // under the title bar then, not over it.
    const bool toolbar = m_pTopWidget && !m_pTopWidget->isHidden();
    // For example, at scale 1.5 with no toolbar and a 42-high title bar, top is int(42 + 10.5) =
    // 52 and the menu lands 52 + 15 = 67 below the window's top; the x value centres it, so a
    // 1920-wide window with a 600-wide menu puts it 660 from the left edge.
    const int top = toolbar ? m_pTopWidget->height() : int(ui->m_pWgtTitleBar->height() + kMenuGapUnderTitle * s);
    m_pPaintListWidget->move(origin.x() + (width() - m_pPaintListWidget->width()) / 2,
                             int(origin.y() + top + kMenuGap * s));
}

void WhiteBoardDlg::moveBoardTopWidgetPos()
{
    if (m_pTopWidget) {
        // The toolbar is centred across the window's width at y 0: a 1280-wide window with a
        // 400-wide toolbar puts it at x 440.
        m_pTopWidget->move((width() - m_pTopWidget->width()) / 2, 0);
    }
}

void WhiteBoardDlg::moveEvent(QMoveEvent *event)
{
    CBaseDlg::moveEvent(event);
    moveBoardTopWidgetPos();
}

void WhiteBoardDlg::resizeEvent(QResizeEvent *event)
{
    CBaseDlg::resizeEvent(event);
    moveBoardTopWidgetPos();
}

void WhiteBoardDlg::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    CBaseDlg::showEvent(event);
    if (m_bIsSeperateDlg) {
        // Only a separate window is centred; an embedded board keeps the place its layout gives
        // it.
        centerWindowOnScreen();
    }
    refreshWindowStateBtns();
    // Re-attachment comes before the menu is shown, so a window made anew by releaseWindow owns it
    // again.
    reattachOwnedWindows();
    m_pPaintListWidget->show();
    m_pPaintListWidget->raise();
    paintListWidgetPos();
    KD_LOG << "size:" << size();
}

void WhiteBoardDlg::hideEvent(QHideEvent *event)
{
    CBaseDlg::hideEvent(event);
    m_pPaintListWidget->hide();
    hidePickers();
}

void WhiteBoardDlg::onDpiChanged()
{
    const double s = stretchFactor();
    KD_LOG << "m_bIsSeperateDlg:" << m_bIsSeperateDlg << ", title bar visible:" << ui->m_pWgtTitleBar->isVisible()
           << ", height:" << ui->m_pWgtTitleBar->height() << ", scale:" << s;
    // An embedded board gets its size from the call window's layout, so only a separate window
    // rescales.
    if (!m_bIsSeperateDlg) {
        return;
    }
    // At scale 1.25 the title bar and its buttons become 35 high, and the window becomes 1600x935.
    ui->m_pWgtTitleBar->setFixedHeight(int(kTitleBarHeight * s));
    for (QPushButton *button : {ui->m_pBtnMin, ui->m_pBtnMax, ui->m_pBtnRestore}) {
        button->setFixedSize(int(kTitleBarHeight * s), int(kTitleBarHeight * s));
    }
    m_nTitleHeight = ui->m_pWgtTitleBar->height();
    setFixedSize(int(kWidth * s), int(kHeight * s));
    if (m_pTopWidget) {
        m_pTopWidget->onDpiChanged(s);
    }
    const QScreen *screen = getDisplayScreen();
    if (!screen) {
        KD_WARN << "Can not get valid screen";
        return;
    }
    const QRect available = screen->availableGeometry();
    // The window keeps its size only if it fits strictly inside the available area; otherwise it
    // takes that whole area at the area's top-left. For example, 1600x935 against an area of
    // 1536x824 becomes 1536x824.
    if (height() < available.height() && width() < available.width()) {
        return;
    }
    setFixedSize(available.size());
    move(available.topLeft());
}

} // namespace views
} // namespace kd_app
