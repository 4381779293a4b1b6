/*
 * A frameless, draggable tool window for picking what to share. It holds a grid of screens (plus a
 * whiteboard tile for signed-in accounts) and a grid of windows, and selecting in one grid clears
 * the other. Choosing a tile decides whether Share is enabled; choosing the whiteboard unchecks
 * and locks the sound and fluency boxes. Share pushes both box states to the SDK, stops any
 * content being sent, and then either asks the SDK for the whiteboard or starts sending the chosen
 * source. It also tells the nearest layout dialog among its parents which screen is shared, and
 * closes the picker if it still exists. Two arrow hints appear above their help widgets while the
 * pointer is over them.
 */
#include "cselectsharecontent.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "ui_cselectsharecontent.h"
#include "views/base/alertdlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/share/carrowwidget.h"
#include "views/call/share/cwidgetcontents.h"
#include "views/call/share/cwidgetcontentsub.h"

namespace kd_app {
namespace views {

using models::CCallController;
using models::CKDSdkManager;

namespace {

const char STYLE_FILE[] = ":/resources/qss/select-share-content.qss";
constexpr int DESIGN_WIDTH = 752;
constexpr int DESIGN_HEIGHT = 536;
// Vertical gaps around the section captions, in design pixels. updateContentsHeight scales them by
// the stretch factor.
constexpr int CAPTION_GAPS = 12 + 15 + 12;
// The tiles stand this far in from the left edge; their section titles too.
constexpr int TITLE_INDENT = 20;

} // namespace

CSelectShareContent::CSelectShareContent(QWidget *parent)
    : CDraggableWgt(parent), ui(std::make_unique<Ui::CSelectShareContent>())
{
    setParent(parent);
    ui->setupUi(this);
    // Closing deletes the picker. The toolbar that opens it clears its pointer to it from the
    // Close event it filters.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setDragTitleBar(ui->Titlebar);
    helpers::CGeneralUtils::setStyle(this, STYLE_FILE);

    connect(ui->close, &QPushButton::clicked, this, &CSelectShareContent::close);
    // "pBtShare" reaches on_pBtShare_clicked through the form's connection by name.
    for (CWidgetContents *grid : {ui->desktopwidget, ui->windowwidget}) {
        connect(grid, &CWidgetContents::signal_contentSelected, this, &CSelectShareContent::slot_contentSelected);
        connect(grid, &CWidgetContents::signal_contentShare, this, &CSelectShareContent::on_pBtShare_clicked);
    }
    // The filter shows and hides the matching hint as the pointer enters and leaves these two help
    // widgets.
    ui->pBtHelp->installEventFilter(this);
    ui->m_pChkBoxContentHighFPSHelp->installEventFilter(this);
    m_pSoundHint = new CArrowWidget(this);
    m_pSoundHint->setText(tr("Other participants will be able to hear the audio being played on your computer"));
    m_pFluencyHint = new CArrowWidget(this);
    m_pFluencyHint->setText(tr("Ensure shared content fluency first"));
    // Hints start hidden and are shown only on an Enter into their help widget.
    for (CArrowWidget *hint : {m_pSoundHint, m_pFluencyHint}) {
        hint->hide();
        hint->installEventFilter(this);
    }
    // No tile is selected yet, so Share starts disabled until setContentSources selects one.
    updateShareEnabled();
}

CSelectShareContent::~CSelectShareContent()
{
    delete m_pSoundHint;
    delete m_pFluencyHint;
}

CWidgetContents *CSelectShareContent::screenGrid() const
{
    return ui->desktopwidget;
}

CWidgetContents *CSelectShareContent::windowGrid() const
{
    return ui->windowwidget;
}

QCheckBox *CSelectShareContent::shareSoundBox() const
{
    return ui->cBshareSound;
}

QCheckBox *CSelectShareContent::fluencyBox() const
{
    return ui->m_pChkBoxContentHighFPS;
}

QPushButton *CSelectShareContent::shareButton() const
{
    return ui->pBtShare;
}

void CSelectShareContent::setContentSources(const std::vector<kd::engine::KDContentSourceInfo> &sources)
{
    CWidgetContents *screens = ui->desktopwidget;
    // All sources go into the screens grid; the window grid and its caption are hidden below, so
    // only the screens grid is shown.
    screens->setContentSources(sources, 0);
    // The board is the account's: its token is asked for with the account's.
    if (models::CLoginManager::getInstance().hasAccount()) {
        screens->addWhiteBoard();
    }
    // The grid is laid out after the whiteboard is added, so the whiteboard gets a place among the
    // tiles.
    screens->layoutTiles(true);
    ui->windowtips->hide();
    ui->windowwidget->hide();
    // The first tile starts selected. slot_contentSelected then runs with no grid as sender, so it
    // clears neither grid and only sets the boxes and Share for that tile.
    screens->selectIndex(0);
    updateContentsHeight();
    slot_contentSelected();
}

void CSelectShareContent::updateContentsHeight()
{
    // A stretch factor of 0 or less, meaning not yet known, counts as 1. At 1.5 the gaps give
    // int(39 * 1.5) = 58 pixels, plus the heights of the two captions and two grids.
    const double scale = m_fStretchFactor > 0 ? m_fStretchFactor : 1.0;
    const int height = int(CAPTION_GAPS * scale) + ui->desktoptips->height() + ui->windowtips->height() +
                       ui->desktopwidget->height() + ui->windowwidget->height();
    // A minimum height makes the scroll area scroll rather than squeeze the grids.
    ui->scrollAreaWidgetContents->setMinimumHeight(height);
}

void CSelectShareContent::setShareAudioChecked(bool checked)
{
    m_bShareAudio = checked;
    ui->cBshareSound->setChecked(checked);
}

void CSelectShareContent::setFluencyFirstChecked(bool checked)
{
    ui->m_pChkBoxContentHighFPS->setChecked(checked);
}

void CSelectShareContent::updateShareEnabled()
{
    // Nothing to share when no tile is chosen (a guest on a machine without
    // a screen the engine lists): Share stays off rather than share nothing.
    ui->pBtShare->setEnabled(ui->desktopwidget->selectedTile() || ui->windowwidget->selectedTile());
}

void CSelectShareContent::slot_contentSelected()
{
    // Selecting in one grid clears the other, so at most one tile across both stays selected.
    if (sender() == ui->desktopwidget) {
        ui->windowwidget->clearSelection();
    } else if (sender() == ui->windowwidget) {
        ui->desktopwidget->clearSelection();
    }
    // Only the screens grid can hold the whiteboard tile, so only its selection is checked.
    CWidgetContentSub *selected = ui->desktopwidget->selectedTile();
    if (selected && selected->isWhiteBoard()) {
        KD_LOG << "whiteboard selected";
        // The whiteboard takes neither computer audio nor the fluency mode, so both boxes are
        // unchecked and locked.
        ui->cBshareSound->setChecked(false);
        ui->cBshareSound->setEnabled(false);
        ui->m_pChkBoxContentHighFPS->setChecked(false);
        ui->m_pChkBoxContentHighFPS->setEnabled(false);
    } else {
        KD_LOG << "non whiteboard selected";
        // Leaving the whiteboard unlocks the boxes, but their earlier checks are not restored.
        ui->cBshareSound->setEnabled(true);
        ui->m_pChkBoxContentHighFPS->setEnabled(true);
    }
    updateShareEnabled();
}

void CSelectShareContent::on_pBtShare_clicked()
{
    // The screens grid is asked first. slot_contentSelected normally leaves only one grid with a
    // selection.
    CWidgetContentSub *tile = ui->desktopwidget->selectedTile();
    if (!tile) {
        tile = ui->windowwidget->selectedTile();
    }
    // This slot is also reached from a grid's signal_contentShare, so it checks the selection
    // itself instead of relying on Share being disabled.
    if (!tile) {
        KD_LOG << "nothing selected";
        return;
    }
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    // Box states go to the SDK before sharing starts. For the whiteboard both are already
    // unchecked.
    sdk->enableContentAudio(ui->cBshareSound->isChecked());
    sdk->enableContentHighFPS(ui->m_pChkBoxContentHighFPS->isChecked());
    // Index 0 is the default. shareScreen replaces it when the source's title matches a screen
    // name.
    setSharedScreenIndex(0);
    // The whiteboard's refusals ask in a box of their own; the call may end
    // meanwhile, and its end closes (and deletes) this picker.
    const QPointer<CSelectShareContent> alive(this);
    if (tile->isWhiteBoard()) {
        shareWhiteBoard();
    } else {
        shareScreen(tile->sourceInfo());
    }
    if (alive) {
        close();
    }
}

void CSelectShareContent::shareWhiteBoard()
{
    CCallController &call = CCallController::getInstance();
    if (!models::CLoginManager::getInstance().hasAccount()) {
        // No token will come, however long one waits.
        AlertDlg::question(this, tr("Note"), tr("Only a signed-in account can share the whiteboard."), QMessageBox::Yes,
                           QMessageBox::Yes);
    } else if (call.getAcsJsonWebToken().isEmpty()) {
        AlertDlg::question(this, tr("Note"), tr("Service is not connected, please wait..."), QMessageBox::Yes,
                           QMessageBox::Yes);
    } else if (call.getContentStreamStatus() == enums::ContentStreamStatus_ReceivingWhiteBoardStarted) {
        AlertDlg::question(this, tr("Note"), tr("Receiving whiteboard."), QMessageBox::Yes, QMessageBox::Yes);
    } else {
        // Whatever is being sent is stopped first, so the whiteboard takes its place.
        stopCurrentContent();
        CKDSdkManager::getInstance()->sendWhiteBoard();
    }
    // Logged on every path, refusals included.
    KD_LOG << "share content whiteboard";
}

void CSelectShareContent::shareScreen(const kd::engine::KDContentSourceInfo &source)
{
    // A source counts as a screen when its title equals a Qt screen's trimmed name. A source that
    // matches no screen, such as a window, keeps index 0.
    const QString title = QString::fromLocal8Bit(source.windowTitle.c_str());
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->name().trimmed() == title) {
            setSharedScreenIndex(i);
            break;
        }
    }
    // Order: stop the current content, set the new source, start sending, then record the source
    // with the controller.
    stopCurrentContent();
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    sdk->setLocalContentSource(source);
    KD_LOG << "share content window id:" << source.windowId;
    sdk->sendContent();
    CCallController::getInstance().setContentSourceInfo(source);
}

void CSelectShareContent::stopCurrentContent()
{
    CCallController &call = CCallController::getInstance();
    const int status = call.getContentStreamStatus();
    KD_LOG << "getContentStreamStatus:" << status;
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    // Only the two sending states are stopped and reset to None; a receiving state is left as it
    // is.
    if (status == enums::ContentStreamStatus_SendingContentStarted ||
        status == enums::ContentStreamStatus_SendingWhiteBoardStarted) {
        sdk->stopContent();
        call.setContentStreamStatus(enums::ContentStreamStatus_None, std::string(), 0);
    }
    // The local content window is reset on every path, even when nothing was being sent.
    sdk->setLocalContentWindow(0, 0);
}

void CSelectShareContent::setSharedScreenIndex(int index)
{
    // Walks up the QObject parents to the first CLayoutPeopleSettingDlg. Without one, the index is
    // only logged.
    for (QObject *owner = parent(); owner; owner = owner->parent()) {
        if (auto *engine = qobject_cast<CLayoutPeopleSettingDlg *>(owner)) {
            KD_LOG << "setSharedScreenIndex:" << index;
            engine->setSharedScreenIndex(index);
            return;
        }
    }
    KD_LOG << "no layout engine to tell the shared screen index" << index;
}

void CSelectShareContent::placeHint(CArrowWidget *hint, const QWidget *button)
{
    // The hint is sized to its text first, because the position below uses its width and height.
    hint->adjustSize();
    // This centres the hint over the button and puts its bottom at the button's top. A 100-pixel
    // hint over a 20-pixel button starts (100 - 20) / 2 = 40 pixels left of the button.
    const int x = this->x() + ui->toolbar->x() + button->x() - (hint->width() - button->width()) / 2;
    const int y = this->y() + ui->toolbar->y() + button->y() - hint->height();
    hint->move(x, y);
}

bool CSelectShareContent::eventFilter(QObject *watched, QEvent *event)
{
    // Events on any other watched object, the hints included, only pass on to the base filter.
    CArrowWidget *hint = watched == ui->pBtHelp                       ? m_pSoundHint
                         : watched == ui->m_pChkBoxContentHighFPSHelp ? m_pFluencyHint
                                                                      : nullptr;
    if (hint && event->type() == QEvent::Enter) {
        hint->show();
        // The hint is placed on each Enter, from the picker's current position, so it follows a
        // dragged picker.
        placeHint(hint, static_cast<QWidget *>(watched));
    } else if (hint && event->type() == QEvent::Leave) {
        hint->hide();
    }
    // The event is never consumed here; the base filter decides.
    return CDraggableWgt::eventFilter(watched, event);
}

void CSelectShareContent::onDpiChanged()
{
    const double scale = m_fStretchFactor;
    KD_LOG << "scale:" << scale;
    for (QWidget *widget : {static_cast<QWidget *>(ui->titleName), static_cast<QWidget *>(ui->pBtShare)}) {
        QFont font = widget->font();
        // Weights up to 57 are raised to 75; heavier fonts keep their own weight.
        if (font.weight() <= 57) {
            font.setWeight(75);
        }
        // At 1.5 the title and Share get int(12 * 1.5) = 18-pixel text, and the captions and boxes
        // below get int(13 * 1.5) = 19.
        font.setPixelSize(int(12 * scale));
        widget->setFont(font);
    }
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->desktoptips), static_cast<QWidget *>(ui->windowtips),
          static_cast<QWidget *>(ui->cBshareSound), static_cast<QWidget *>(ui->m_pChkBoxContentHighFPS)}) {
        QFont font = widget->font();
        font.setPixelSize(int(13 * scale));
        widget->setFont(font);
    }
    // updateContentsHeight runs after the grid's setScale below, because it reads the grid's new
    // height.
    m_dpiScaler.scaleWindow(scale, this);
    for (QWidget *title : {static_cast<QWidget *>(ui->desktoptips), static_cast<QWidget *>(ui->windowtips)}) {
        title->setContentsMargins(int(TITLE_INDENT * scale), 0, 0, 0);
    }
    // Only the screens grid is rescaled; the window grid stays hidden from setContentSources on.
    ui->desktopwidget->setScale(scale);
    m_pSoundHint->setScale(scale);
    m_pFluencyHint->setScale(scale);
    updateContentsHeight();
    // The checkbox indicator is 12 pixels square at scale 1 and 18 at 1.5.
    const int indicator = int(12 * scale);
    const QString indicatorStyle =
        QString("QCheckBox::indicator {width: %1px; height: %2px;}").arg(indicator).arg(indicator);
    ui->cBshareSound->setStyleSheet(indicatorStyle);
    ui->m_pChkBoxContentHighFPS->setStyleSheet(indicatorStyle);
}

} // namespace views
} // namespace kd_app
