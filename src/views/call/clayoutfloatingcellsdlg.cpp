/*
 * Keeps a floating strip of video cells together: a title bar, the local cell in slot 0, the
 * remote cells in slots 1 and up, and one nearly invisible layout cover over the cell area. Each
 * cell becomes a SplashScreen top-level of the strip and keeps an offset from the strip's origin.
 * Every move of the strip moves the cells and the layout cover after it, and a drag on a cell's
 * cover moves the strip by the same step. The hide flag records a hide by the minimise button:
 * setVisible refuses to show the strip until slot_FloatingCellsDlg_Show or clearHideFlag lifts it.
 * Stays-on-top is set and cleared for the strip, each cell and the layout cover together, and
 * onDpiChanged rebuilds the metrics that every size and slot comes from.
 */
#include "clayoutfloatingcellsdlg.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>

#include "helpers/clogformat.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "ui_clayoutfloatingcellsdlg.h"
#include "views/base/cwindowflags.h"
#include "views/call/clayoutcellcoverdlg.h"
#include "views/call/clayoutcelldlg.h"
#include "views/call/clayoutcoverdlg.h"
#include "views/call/clayoutgeometry.h"
#include "views/call/clayoutstacking.h"

namespace kd_app {
namespace views {

namespace {

const char *const STYLE_BASE = ":/resources/qss/layout-floating-cells-dlg";
constexpr int MIN_BUTTON_SIZE = 24;

// The engine repaints into every render window; without one (a strip shown
// before the engine is up) there is nothing to repaint.
void repaintVideo()
{
    if (models::CKDSdkManager::getInstance()) {
        models::CCallController::repaintVideo();
    }
}

} // namespace

CLayoutFloatingCellsDlg::CLayoutFloatingCellsDlg(QWidget *parent)
    : CLayoutPieceDlg(parent), ui(std::make_unique<Ui::CLayoutFloatingCellsDlg>()),
      m_pLayoutCoverDlg(new CLayoutCoverDlg(nullptr))
{
    ui->setupUi(this);
    KD_LOG << "initWidgets";
    // The scale is known from the first show on; until then every size is 0.
    m_metrics = CLayoutGeometry::stripMetrics(m_fStretchFactor);
    // The cover is made without a parent and then given the strip with window flags, so it is a
    // frameless top-level of its own, deleted with the strip, rather than a child drawn inside it.
    m_pLayoutCoverDlg->setParent(this, Qt::SplashScreen | Qt::FramelessWindowHint);
    m_bCenterOnFirstShow = false;
    // The strip's drag band starts as the top bar's maximum height; onDpiChanged sets it to the
    // scaled bar height.
    m_nTitleHeight = ui->m_pWgtTopTitleBar->maximumHeight();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_pLayoutCoverDlg->raise();
    connect(ui->pBtMin, &QPushButton::clicked, this, &CLayoutFloatingCellsDlg::on_pBtMin_clicked);
}

CLayoutFloatingCellsDlg::~CLayoutFloatingCellsDlg()
{
    KD_LOG;
}

void CLayoutFloatingCellsDlg::setBottomBarThreshold(int threshold)
{
    // Only stored: the height follows it at the next computedHeight call, made on a cell change, a
    // show or a DPI change.
    m_nBottomBarThreshold = threshold;
}

int CLayoutFloatingCellsDlg::computedHeight() const
{
    // Only the number of remote cells is passed, so setting or clearing the local cell does not
    // change the height.
    return CLayoutGeometry::stripHeight(m_metrics, m_remoteCells.size(), m_nBottomBarThreshold);
}

void CLayoutFloatingCellsDlg::setCompositing(bool composited)
{
    // Only the layout cover is switched here; the cells' compositing is not touched.
    m_pLayoutCoverDlg->setCompositing(composited);
}

void CLayoutFloatingCellsDlg::on_pBtMin_clicked()
{
    setHide();
}

void CLayoutFloatingCellsDlg::setHide()
{
    KD_LOG;
    emit signal_FloatingCellsDlg_Hide();
    // From here every setVisible(true) is a no-op until slot_FloatingCellsDlg_Show or
    // clearHideFlag clears the flag.
    m_hideFlag = true;
    hide();
}

void CLayoutFloatingCellsDlg::clearHideFlag()
{
    // Lets the next show through without showing the strip now.
    m_hideFlag = false;
}

void CLayoutFloatingCellsDlg::slot_FloatingCellsDlg_Show()
{
    KD_LOG;
    m_hideFlag = false;
    show();
    // A move makes the window system lay the strip's cells out again.
    move(x(), y() + 1);
}

void CLayoutFloatingCellsDlg::slotDragPosChanged(QWidget *sender, int relativeX, int relativeY)
{
    // Moves by the cover's step, not to a position; moveEvent then carries the cells along, and
    // moveWithParent skips the cover being dragged, which already leads.
    move(x() + relativeX, y() + relativeY);
}

bool CLayoutFloatingCellsDlg::containsCell(const CLayoutCellDlg *cell) const
{
    if (!cell) {
        return false;
    }
    // Compared by pointer; a deleted cell reads as null in its QPointer and never matches a
    // non-null argument.
    if (m_pLocalCell == cell) {
        return true;
    }
    for (const QPointer<CLayoutCellDlg> &remote : m_remoteCells) {
        if (remote == cell) {
            return true;
        }
    }
    return false;
}

bool CLayoutFloatingCellsDlg::isBeingDragged() const
{
    // The strip counts as dragged while any cell's cover is, the local one included; deleted cells
    // count as not dragged.
    const auto dragged = [](const CLayoutCellDlg *cell) { return cell && cell->getCover()->isBeingDragged(); };
    return dragged(m_pLocalCell) || std::any_of(m_remoteCells.begin(), m_remoteCells.end(), dragged);
}

void CLayoutFloatingCellsDlg::setVisible(bool visible)
{
    // The hide flag blocks only showing; hiding always passes.
    if (visible && m_hideFlag) {
        KD_LOG << "not shown, m_hideFlag:" << m_hideFlag;
        return;
    }
    CBaseDlg::setVisible(visible);
}

void CLayoutFloatingCellsDlg::followStaysOnTop(CLayoutCellDlg *cell)
{
    // The cell takes the strip's current hint; with the hint, the cell's setStaysOnTop(true) also
    // shows it.
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        cell->setStaysOnTop(true);
    } else {
        cell->clearStaysOnTop();
    }
}

void CLayoutFloatingCellsDlg::connectDrag(CLayoutCellDlg *cell)
{
    // UniqueConnection lets a cell be set again without a second connection, which would move the
    // strip twice per drag step.
    connect(cell->getCover(), &CBaseDlg::sigDragPosChanged, this, &CLayoutFloatingCellsDlg::slotDragPosChanged,
            Qt::UniqueConnection);
    connect(cell->getCover(), &CLayoutCellCoverDlg::sigDragFinished, this, &CLayoutFloatingCellsDlg::sigDragFinished,
            Qt::UniqueConnection);
}

void CLayoutFloatingCellsDlg::disconnectDrag(CLayoutCellDlg *cell)
{
    // A cell deleted meanwhile has nothing left to disconnect.
    if (cell && cell->getCover()) {
        disconnect(cell->getCover(), &CBaseDlg::sigDragPosChanged, this, &CLayoutFloatingCellsDlg::slotDragPosChanged);
        disconnect(cell->getCover(), &CLayoutCellCoverDlg::sigDragFinished, this,
                   &CLayoutFloatingCellsDlg::sigDragFinished);
    }
}

void CLayoutFloatingCellsDlg::showCellCovers()
{
    if (m_pLocalCell && m_pLocalCell->getCover()) {
        m_pLocalCell->getCover()->show();
    }
    for (const QPointer<CLayoutCellDlg> &cell : m_remoteCells) {
        if (cell && cell->getCover()) {
            cell->getCover()->show();
        }
    }
}

void CLayoutFloatingCellsDlg::setLocalVideoCell(CLayoutCellDlg *cell)
{
    KD_LOG << "cell:" << cell;
    // Only one local cell: another is ignored until clearLocalVideoCell, and a null cell changes
    // nothing.
    if (m_pLocalCell || !cell) {
        return;
    }
    m_pLocalCell = cell;
    // A new parent hides a window: parent first, then show it with the strip.
    if (cell->parentWidget() != this) {
        cell->setParent(this, Qt::SplashScreen);
    }
    // The cell shows or hides with the strip.
    cell->setVisible(isVisible());
    cell->setFixedSize(m_metrics.cellWidth, m_metrics.cellHeight);
    cell->setDraggable(true);
    KD_LOG << "m_pWgtTopTitleBar height:" << m_metrics.barHeight;
    // Slot 0 belongs to the local cell; remote cells take the slots from 1.
    const QPoint pos = CLayoutGeometry::stripCellPos(m_metrics, 0);
    cell->setRelativePos(pos.x(), pos.y());
    followStaysOnTop(cell);
    connectDrag(cell);
    setLayoutCoverSize();
    // A cover shown over a hidden cell would hang on the screen alone.
    if (isVisible()) {
        showCellCovers();
    }
}

void CLayoutFloatingCellsDlg::clearLocalVideoCell()
{
    // Only the drag link and the cover size change; the cell itself is neither hidden nor
    // reparented here.
    disconnectDrag(m_pLocalCell);
    m_pLocalCell = nullptr;
    setLayoutCoverSize();
}

void CLayoutFloatingCellsDlg::placeCellInStrip(CLayoutCellDlg *cell, int index)
{
    cell->setFixedSize(m_metrics.cellWidth, m_metrics.cellHeight);
    const QPoint pos = CLayoutGeometry::stripCellPos(m_metrics, index);
    cell->setRelativePos(pos.x(), pos.y());
}

void CLayoutFloatingCellsDlg::setRemoteVideoCells(const QList<CLayoutCellDlg *> &cells)
{
    m_remoteCells.clear();
    for (CLayoutCellDlg *cell : cells) {
        m_remoteCells.append(cell);
    }
    // The height is fixed before the cells are placed, since it depends on how many remote cells
    // there are.
    setFixedHeight(computedHeight());
    for (int i = 0; i < cells.size(); ++i) {
        CLayoutCellDlg *cell = cells.at(i);
        if (cell->parentWidget() != this) {
            cell->setParent(this, Qt::SplashScreen);
        }
        cell->setVisible(isVisible());
        // Each remote cell's cover becomes a top-level owned by the layout cover window.
        cell->setCoverParent(m_pLayoutCoverDlg);
        // Remote slots start at 1, after the local cell's slot.
        placeCellInStrip(cell, i + 1);
        // Puts the cell at the strip origin plus its new offset now, not at the next move.
        cell->moveWithParent(x(), y());
        cell->setDraggable(true);
        followStaysOnTop(cell);
        // followStaysOnTop may have shown the cell; this puts it back in step with the strip.
        cell->setVisible(isVisible());
        connectDrag(cell);
    }
    setLayoutCoverSize();
    if (isVisible()) {
        showCellCovers();
    }
}

void CLayoutFloatingCellsDlg::clearRemoteVideoCells()
{
    if (m_remoteCells.isEmpty()) {
        KD_LOG << "Empty remote video cell";
        return;
    }
    for (const QPointer<CLayoutCellDlg> &cell : m_remoteCells) {
        disconnectDrag(cell);
    }
    m_remoteCells.clear();
    setFixedHeight(computedHeight());
    setLayoutCoverSize();
}

void CLayoutFloatingCellsDlg::setLayoutCoverSize()
{
    // setLayoutCoverSize also shows the layout cover, which over a hidden strip would stay on the
    // screen alone.
    if (!isVisible()) {
        KD_LOG << "do not set size for invisible";
        return;
    }
    // With a local cell, two remote cells and a cellHeight of 90, the cover is 3 × 90 = 270 high
    // and as wide as the strip.
    const int cells = (m_pLocalCell ? 1 : 0) + m_remoteCells.size();
    m_pLayoutCoverDlg->setFixedSize(width(), cells * m_metrics.cellHeight);
    KD_LOG << "m_pLayoutCoverDlg size:" << m_pLayoutCoverDlg->size();
    m_pLayoutCoverDlg->show();
    m_pLayoutCoverDlg->raise();
}

void CLayoutFloatingCellsDlg::setLayoutCoverPos()
{
    // Only the remote cells move here; refreshLocalVideoCellPos moves the local one.
    for (const QPointer<CLayoutCellDlg> &cell : m_remoteCells) {
        if (cell) {
            cell->moveWithParent(x(), y());
        }
    }
    // The cover starts below the top bar, so it lies over the cells only.
    m_pLayoutCoverDlg->move(x(), y() + m_metrics.barHeight);
    KD_LOG << "this pos:" << pos() << ", m_pLayoutCoverDlg pos:" << m_pLayoutCoverDlg->pos();
}

void CLayoutFloatingCellsDlg::refreshLocalVideoCellPos()
{
    if (!m_pLocalCell) {
        return;
    }
    // setCoverParent does nothing while the cover already has the layout cover window as parent.
    m_pLocalCell->setCoverParent(m_pLayoutCoverDlg);
    placeCellInStrip(m_pLocalCell, 0);
    m_pLocalCell->moveWithParent(x(), y());
}

void CLayoutFloatingCellsDlg::setTopWindow()
{
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        return;
    }
    // The strip gets this fixed set of flags; the cells and the layout cover follow below.
    CWindowFlags::setFlags(this, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::Tool);
    KD_LOG << "m_hideFlag:" << m_hideFlag;
    // The cells show with the strip (its showEvent), never on their own: a
    // strip that stays hidden, as in a call to one person, keeps them hidden.
    const bool cellsVisible = !m_hideFlag && isVisible();
    if (m_pLocalCell) {
        m_pLocalCell->setStaysOnTop(cellsVisible);
    }
    for (const QPointer<CLayoutCellDlg> &cell : m_remoteCells) {
        if (cell) {
            cell->setStaysOnTop(cellsVisible);
        }
    }
    CWindowFlags::setStaysOnTop(m_pLayoutCoverDlg, true);
    // A strip the user hid is hidden again after its flags change.
    if (m_hideFlag) {
        hide();
    }
}

void CLayoutFloatingCellsDlg::setNonTopWindow()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
        return;
    }
    // Only the hint is dropped; the other flags stay, with Tool kept.
    CWindowFlags::setFlags(this, (windowFlags() & ~Qt::WindowStaysOnTopHint) | Qt::Tool);
    if (m_pLocalCell) {
        m_pLocalCell->clearStaysOnTop();
    }
    for (const QPointer<CLayoutCellDlg> &cell : m_remoteCells) {
        if (cell) {
            cell->clearStaysOnTop();
        }
    }
    CWindowFlags::setStaysOnTop(m_pLayoutCoverDlg, false);
}

void CLayoutFloatingCellsDlg::showEvent(QShowEvent *event)
{
    KD_LOG << "m_hideFlag:" << m_hideFlag << ", windowState:" << windowState();
    // The hide is queued rather than done inside the show, and the flag is checked again when it
    // runs, since a show slot may have cleared it meanwhile.
    if (m_hideFlag) {
        // Only a show that bypassed setVisible gets here.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_hideFlag) {
                    hide();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    CBaseDlg::showEvent(event);
    const int computed = computedHeight();
    if (height() != computed) {
        KD_LOG << "this->height():" << height() << ", height:" << computed << ", isVisible" << isVisible();
        setFixedHeight(computed - 1);
    }
    if (m_pLocalCell) {
        // A cell parented elsewhere meanwhile is taken back before it is shown, since setParent
        // hides a window.
        if (m_pLocalCell->parentWidget() != this) {
            m_pLocalCell->setParent(this, Qt::SplashScreen);
        }
        m_pLocalCell->show();
        m_pLocalCell->setDraggable(true);
        refreshLocalVideoCellPos();
    }
    for (const QPointer<CLayoutCellDlg> &cell : m_remoteCells) {
        if (cell) {
            cell->show();
        }
    }
    // Cells and cover are moved first, then the cover is sized and shown at the new place.
    setLayoutCoverPos();
    setLayoutCoverSize();
    CLayoutStacking::raiseTree(this);
    CLayoutStacking::raiseOwnedOver(this);
    repaintVideo();
}

void CLayoutFloatingCellsDlg::hideEvent(QHideEvent *event)
{
    KD_LOG;
    CBaseDlg::hideEvent(event);
    // The cells and the layout cover go with the strip; each cell's hideEvent hides its own cover.
    if (m_pLocalCell) {
        m_pLocalCell->hide();
    }
    for (const QPointer<CLayoutCellDlg> &cell : m_remoteCells) {
        if (cell) {
            cell->hide();
        }
    }
    m_pLayoutCoverDlg->hide();
}

void CLayoutFloatingCellsDlg::moveEvent(QMoveEvent *event)
{
    CBaseDlg::moveEvent(event);
    // Dragged by its bar or a cell towards an edge, it stops there: its hide
    // button and its cells must stay where the pointer reaches them.
    keepOnScreen();
    // The local cell, then the remote cells and the layout cover follow the strip's new position.
    refreshLocalVideoCellPos();
    setLayoutCoverPos();
}

void CLayoutFloatingCellsDlg::resizeEvent(QResizeEvent *event)
{
    KD_LOG << "size:" << event->size();
    CBaseDlg::resizeEvent(event);
    // Grown by a new person's cell, the strip stays on its screen too.
    keepOnScreen();
}

void CLayoutFloatingCellsDlg::keepOnScreen()
{
    if (!isVisible()) {
        return;
    }
    const QRect frame = frameGeometry();
    // The screen under its middle, where the window system counts it.
    const QScreen *home = QGuiApplication::screenAt(frame.center());
    if (!home) {
        // Off every screen by its middle, the strip's own screen is used; with none, nothing
        // moves.
        home = screen();
    }
    if (!home) {
        return;
    }
    const QPoint inside = CLayoutGeometry::inside(frame, home->availableGeometry());
    // If inside gives (0, 100) for a frame at (-30, 100), the strip moves 30 pixels right; the
    // shift is added to pos(), and the move comes back through moveEvent.
    if (inside != frame.topLeft()) {
        move(pos() + (inside - frame.topLeft()));
    }
}

void CLayoutFloatingCellsDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // Only logged; the base class handles the change.
        KD_LOG << "windowState:" << windowState();
    }
    CBaseDlg::changeEvent(event);
}

void CLayoutFloatingCellsDlg::onDpiChanged()
{
    CBaseDlg::onDpiChanged();
    setStyleSheetByScale(STYLE_BASE);
    // Every size and slot below comes from the new metrics, so they are rebuilt first.
    m_metrics = CLayoutGeometry::stripMetrics(m_fStretchFactor);
    setMinimumWidth(m_metrics.width);
    setMaximumWidth(m_metrics.width);
    ui->m_pWgtTopTitleBar->setFixedHeight(m_metrics.barHeight);
    ui->m_pWgtbnBottomTitleBar->setFixedHeight(m_metrics.barHeight);
    // At a factor of 1.5 the hide button is int(24 × 1.5) = 36 pixels square.
    const int button = int(MIN_BUTTON_SIZE * m_fStretchFactor);
    ui->pBtMin->setFixedSize(button, button);
    // The strip's drag band follows the scaled bar height.
    m_nTitleHeight = m_metrics.barHeight;
    if (m_pLocalCell) {
        if (m_pLocalCell->parentWidget() != this) {
            m_pLocalCell->setParent(this, Qt::SplashScreen);
        }
        m_pLocalCell->show();
        m_pLocalCell->setDraggable(true);
        refreshLocalVideoCellPos();
    }
    for (int i = 0; i < m_remoteCells.size(); ++i) {
        if (CLayoutCellDlg *cell = m_remoteCells.at(i)) {
            placeCellInStrip(cell, i + 1);
            cell->show();
        }
    }
    setLayoutCoverPos();
    setLayoutCoverSize();
    repaintVideo();
    // The height is fixed last, from the remote count and the new metrics.
    setFixedHeight(computedHeight());
}

} // namespace views
} // namespace kd_app
