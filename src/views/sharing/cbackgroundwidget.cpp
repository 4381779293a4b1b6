/*
 * Runs the frameless, always-on-top overlay that frames a shared screen: a toolbar for shared
 * sound, mic, camera, volume, attendees and stop, above a drawing canvas with a tool menu and two
 * colour pickers. Mic, camera, volume and settings popups go through CSharingToolbarControls; the
 * three drawing popups are parentless windows the overlay makes in initConnections and deletes in
 * its destructor. Without a compositor the window is opaque, so a mask cuts it down to frame,
 * toolbar face and strokes, and drawing paints a still picture of the screen under the strokes.
 * setCatching switches between taking the mouse over the whole window and passing it to the
 * windows below. Each change to what shows or takes clicks goes through scheduleWindowShape, which
 * gathers them into one updateWindowShape.
 */
#include "cbackgroundwidget.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

#include "app/cplatform.h"
#include "app/cwindowshape.h"
#include "custom_controls/qmenubutton.h"
#include "helpers/clogformat.h"
#include "models/ccallcontroller.h"
#include "models/cconferencecontrolpage.h"
#include "models/ckdsdkmanager.h"
#include "models/clinguist.h"
#include "models/screenthread.h"
#include "ui_cbackgroundwidget.h"
#include "views/annotation/colorwidget.h"
#include "views/annotation/paintlistwidget.h"
#include "views/annotation/selectbgcolorwidget.h"
#include "views/base/alertdlg.h"
#include "views/call/toolbar/ccontrolvolumewidget.h"
#include "views/call/toolbar/menuaudiowidget.h"
#include "views/call/toolbar/menuvideowidget.h"
#include "views/settings/ccontainersettingsformwidget.h"
#include "views/sharing/coverlayrules.h"
#include "views/sharing/csharingtoolbarcontrols.h"
#include "views/sharing/csnapshotsaver.h"
#include "views/sharing/ctabclickguard.h"

namespace kd_app {
namespace views {

using models::CCallController;
using models::CKDSdkManager;

namespace {

// Resource folders; drawingImage and toolbarImage append a file name to them.
const char kDrawingImages[] = ":/resources/images/ScreenDrawing/";
const char kToolbarImages[] = ":/resources/images/layout-operationbar/";

// Alpha 1 of 255 takes the mouse yet hardly shows; alpha 0 lets it through.
// The toolkit reads a fourth value of rgb() as a fraction (1 is opaque), so
// the alpha is written as the fraction that gives 1 of 255.
const char kCatchingStyle[] = "#w{background-color: rgba(190,190,190,0.004)}";
const char kPassThroughStyle[] = "#w{background-color: rgba(43, 144, 25, 0)}";

// Cursors that setToolCursor sets for the pen, marker and eraser tools.
const char kPenCursor[] = ":/resources/images/ScreenDrawing/icon_brush_click.png";
const char kMarkerCursor[] = ":/resources/images/ScreenDrawing/icon_highlighter_click.png";
const char kEraserCursor[] = ":/resources/images/ScreenDrawing/icon_eraser_click.png";

// Toolbar heights in unscaled pixels, unfolded and folded to the tab; entershareBtn and
// onDpiChanged multiply them by scale() and truncate, so at 1.5 they become 103 and 22.
constexpr int kToolbarHeight = 69;
constexpr int kTabHeight = 15;
// The eraser always gets this width, whatever size the colour picker holds.
constexpr qreal kEraserWidth = 9.0;
// Colour of the four edge lines paintEvent draws in every mode.
const QColor kFrameColour(67, 129, 255, 255);
// The corner radius of the tool menu's and the pickers' panels.
constexpr int kPanelRadius = 5;
// Time the windows below the overlay get to paint what the strokes and the
// toolbar covered before the still picture of the screen is taken, and
// between looks while they have not.
constexpr int kPictureDelayMs = 150;

// Joins the drawing folder and a file name such as "icon_stopshare.png" into one resource path.
QString drawingImage(const char *name)
{
    return QString::fromLatin1(kDrawingImages) + QString::fromLatin1(name);
}

QString toolbarImage(const char *name)
{
    return QString::fromLatin1(kToolbarImages) + QString::fromLatin1(name);
}

} // namespace

CbackgroundWidget::CbackgroundWidget(QWidget *parent)
    : CBaseWgt(parent), ui(std::make_unique<Ui::CbackgroundWidget>()),
      m_pScreenThread(std::make_unique<models::ScreenThread>()), m_shapeTimer(new QTimer(this))
{
    // Single-shot with interval 0: any number of scheduleWindowShape calls in one pass of the
    // event loop restart the same timer and lead to one updateWindowShape.
    m_shapeTimer->setSingleShot(true);
    m_shapeTimer->setInterval(0);
    connect(m_shapeTimer, &QTimer::timeout, this, &CbackgroundWidget::updateWindowShape);

    // setupUi makes m_pControls, which the three refresh calls below use, and installs filters
    // that already call scheduleWindowShape, so the shape timer has to exist first.
    setupUi();
    initConnections();
    refreshShareVoiceStatus();
    refreshMicStatus();
    refreshCameraStatus();
    m_pPaintList->hide();
    CSharingToolbarControls::askControllable(this, "slotConfMngtVisible");
    // A close deletes the overlay; the destructor then deletes the popups it made.
    setAttribute(Qt::WA_DeleteOnClose);
    // Picks the window's visual before the first show; setVisible picks it again on each later
    // show.
    chooseTranslucency();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

CbackgroundWidget::~CbackgroundWidget()
{
    // Order: the canvas gives up a pointer grab while ui still exists, then the controls and the
    // form go, then the parentless popups.
    KD_LOG;
    releasePointer();
    delete m_pControls;
    ui.reset();
    // The popups were made without a parent, so nothing else deletes them; they are detached and
    // deleted here.
    for (QWidget *popup : {static_cast<QWidget *>(m_pPaintList), static_cast<QWidget *>(m_pColorWidget),
                           static_cast<QWidget *>(m_pBgColorWidget)}) {
        if (popup) {
            popup->setParent(nullptr);
            delete popup;
        }
    }
    // Ends after at most one grab: stop wakes the thread from its pause.
    m_pScreenThread.reset();
    KD_LOG << "done";
}

void CbackgroundWidget::setupUi()
{
    ui->setupUi(this);
    // The mic, camera and volume buttons go to CSharingToolbarControls, which calls the lambda for
    // the scale each time, so it sees the values onDpiChanged sets later.
    CSharingToolbarControls::Buttons buttons;
    buttons.mic = ui->Button_Mute;
    buttons.micMenu = ui->m_pBtnSelectMicUp;
    buttons.camera = ui->Button_Camera;
    buttons.cameraMenu = ui->m_pBtnSelectCameraUp;
    buttons.volume = ui->m_pBtnVolume;
    m_pControls = new CSharingToolbarControls(this, buttons, [this] { return scale(); });
    m_pTabGuard = new CTabClickGuard(ui->PropertyWidget);
    connect(m_pControls, &CSharingToolbarControls::sigRefreshStatus, this, &CbackgroundWidget::sigRefreshStatus);
    connect(m_pControls, &CSharingToolbarControls::sigSettingWinClosed, this, &CbackgroundWidget::sigSettingWinClosed);
    retranslateUi();
    // The picture-in-picture button starts at scale 1 and hidden; slotHidePicture shows it and a
    // click on it hides it again.
    ui->m_pBtnShowPic->onDpiChanged(1.0);
    ui->m_pBtnShowPic->hide();
    // Moves, resizes, shows and hides of the toolbar and the canvas reach eventFilter, which
    // schedules a new window shape.
    ui->PropertyWidget->installEventFilter(this);
    ui->paintWidget->installEventFilter(this);
}

void CbackgroundWidget::initConnections()
{
    ui->Button_Voice->setLook(true, drawingImage("icon_sharevoice.png"), drawingImage("icon_sharevoice-off.png"));
    ui->Button_Mute->setLook(true, drawingImage("icon_toolbar_unmute.png"), drawingImage("icon_toolbar_mute.png"));
    ui->Button_Camera->setLook(true, drawingImage("icon_toolbar_unmute-camera.png"),
                               drawingImage("icon_toolbar_mute-camera.png"));
    ui->Button_Draw->setLook(false, drawingImage("icon_brush_default.png"), drawingImage("icon_brush_click.png"));
    ui->m_pBtnVolume->setLook(true, toolbarImage("icon_volume_pop.png"), toolbarImage("icon_volume_pop.png"));
    ui->Button_Close->setLook(true, drawingImage("icon_stopshare.png"), drawingImage("icon_stopshare.png"));
    ui->Button_Voice->setText(tr("Voice"));
    // The stop button keeps its active look from the start.
    ui->Button_Close->setActiveState();

    // The popups are top-level windows with no parent, so they can sit anywhere on the screen
    // beside the overlay.
    m_pPaintList = new PaintListWidget(nullptr);
    m_pColorWidget = new ColorWidget(nullptr);
    m_pBgColorWidget = new SelectBgColorWidget(nullptr);
    for (QWidget *popup : {static_cast<QWidget *>(m_pPaintList), static_cast<QWidget *>(m_pColorWidget),
                           static_cast<QWidget *>(m_pBgColorWidget)}) {
        // The overlay owns them for its whole life: a close only hides them.
        popup->setAttribute(Qt::WA_DeleteOnClose, false);
        CSharingToolbarControls::floatAbove(popup, this);
        popup->hide();
        // Their panels round their corners on an opaque window, which would
        // show its own light colour outside the rounding.
        popup->installEventFilter(this);
    }

    connect(ui->Button_Voice, &QPushButton::clicked, this, &CbackgroundWidget::slotSwitchVoice);
    connect(ui->Button_Mute, &QPushButton::clicked, this, &CbackgroundWidget::slotSwitchMic);
    connect(ui->Button_Camera, &QPushButton::clicked, this, &CbackgroundWidget::slotSwitchCamera);
    connect(ui->m_pBtnSelectMicUp, &QPushButton::clicked, this, &CbackgroundWidget::slotOnBtnSelectMicClicked);
    connect(ui->m_pBtnSelectCameraUp, &QPushButton::clicked, this, &CbackgroundWidget::slotOnBtnSelectCameraClicked);
    connect(ui->m_pBtnVolume, &QPushButton::clicked, this, &CbackgroundWidget::slotOnBtnVolumClicked);
    connect(ui->Button_Manager, &CManagerButtonWidget::clicked, this, &CbackgroundWidget::slotClickedManagerButton);
    connect(ui->Button_Close, &QPushButton::clicked, this, &CbackgroundWidget::stopShare);
    connect(ui->shareBtnView, &Button_share::mySignal, this, &CbackgroundWidget::entershareBtn);
    connect(ui->Button_Draw, &QPushButton::clicked, this, &CbackgroundWidget::showPaintWindow);
    connect(ui->m_pBtnShowPic, &QToolButton::clicked, this, &CbackgroundWidget::slotOnBtnShowPicture);

    // Without an engine manager the overlay gets no mic, volume or content events and keeps the
    // states shown now.
    if (CKDSdkManager *sdk = CKDSdkManager::getInstance()) {
        connect(sdk, &CKDSdkManager::eventMicMutedShow, this, &CbackgroundWidget::slotOnMicMutedShow);
        connect(sdk, &CKDSdkManager::eventVolume, this, &CbackgroundWidget::slotVolume);
        connect(sdk, &CKDSdkManager::eventContent, this, &CbackgroundWidget::slotOnContent);
    }
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CbackgroundWidget::slotOnLanguageChanged);

    connect(m_pPaintList, &PaintListWidget::enabelMouse, this, &CbackgroundWidget::slotOnMouse);
    connect(m_pPaintList, &PaintListWidget::penClicked, this, &CbackgroundWidget::onBtnPenClicked);
    connect(m_pPaintList, &PaintListWidget::nitePenClicked, this, &CbackgroundWidget::onBtnNitePenClicked);
    connect(m_pPaintList, &PaintListWidget::eraserClicked, this, &CbackgroundWidget::onBtnEraserClicked);
    connect(m_pPaintList, &PaintListWidget::revokeClicked, this, &CbackgroundWidget::onBtnRevokeClicked);
    connect(m_pPaintList, &PaintListWidget::bgClicked, this, &CbackgroundWidget::onBtnBgClicked);
    connect(m_pPaintList, &PaintListWidget::clearClicked, this, &CbackgroundWidget::onBtnClearClicked);
    connect(m_pPaintList, &PaintListWidget::exitClicked, this, &CbackgroundWidget::onBtnExitClicked);
    connect(m_pPaintList, &PaintListWidget::selectPenClicked, this, &CbackgroundWidget::onBtnSelectPenClicked);
    connect(m_pPaintList, &PaintListWidget::selectNitePenClicked, this, &CbackgroundWidget::onBtnSelectNitePenClicked);
    connect(m_pPaintList, &PaintListWidget::sigSaveClicked, this, &CbackgroundWidget::slotBtnSaveClicked);
    connect(m_pColorWidget, &ColorWidget::changeColor, this, &CbackgroundWidget::changePenColor);
    connect(m_pColorWidget, &ColorWidget::changeSize, this, &CbackgroundWidget::changePenLineSize);
    connect(m_pBgColorWidget, &SelectBgColorWidget::changeDrawBg, this, &CbackgroundWidget::c_changeDrawBg);
    // A press on the canvas closes both colour pickers.
    connect(ui->paintWidget, &PaintWidget::LeftButtonPressed, this, &CbackgroundWidget::hidePickers);

    updateButtonTexts();
}

PaintListWidget *CbackgroundWidget::toolMenu() const
{
    return m_pPaintList;
}

ColorWidget *CbackgroundWidget::colorPicker() const
{
    return m_pColorWidget;
}

SelectBgColorWidget *CbackgroundWidget::backgroundPicker() const
{
    return m_pBgColorWidget;
}

// These four forward to m_pControls.
CContainerSettingsFormWidget *CbackgroundWidget::settingsPopup() const
{
    return m_pControls->settingsPopup();
}

menuAudioWidget *CbackgroundWidget::audioMenu() const
{
    return m_pControls->audioMenu();
}

menuVideoWidget *CbackgroundWidget::cameraMenu() const
{
    return m_pControls->cameraMenu();
}

CControlVolumeWidget *CbackgroundWidget::volumePopup() const
{
    return m_pControls->volumePopup();
}

// entershareBtn asks this so that the toolbar stays unfolded while one of these popups is open.
bool CbackgroundWidget::isPopupShown() const
{
    return m_pControls->isPopupShown();
}

// ---- device menus and volume ---------------------------------------------

void CbackgroundWidget::slotOnBtnSelectMicClicked()
{
    m_pControls->openAudioMenu();
}

void CbackgroundWidget::slotOnBtnSelectCameraClicked()
{
    m_pControls->openCameraMenu();
}

void CbackgroundWidget::slotOnBtnVolumClicked()
{
    m_pControls->openVolume();
}

void CbackgroundWidget::slotShowAudioSetting()
{
    m_pControls->showAudioSettingFromMenu();
}

void CbackgroundWidget::slotShowVideoSetting()
{
    m_pControls->showVideoSettingFromMenu();
}

// ---- toolbar ------------------------------------------------------------

void CbackgroundWidget::retranslateUi()
{
    // The window title and the text of both arrow buttons are cleared.
    setWindowTitle(QString());
    ui->m_pBtnSelectMicUp->setText(QString());
    ui->m_pBtnSelectCameraUp->setText(QString());
    ui->m_pBtnShowPic->setText(QCoreApplication::translate("CbackgroundWidget", "Show PIP"));
}

void CbackgroundWidget::updateButtonTexts()
{
    ui->Button_Draw->setText(tr("Drawing"));
    ui->m_pBtnVolume->setText(tr("Volume"));
    ui->Button_Close->setText(tr("Stop"));
    // The manager button reads "Management" while a conference control page exists, else
    // "Attendees".
    ui->Button_Manager->setTitle(models::CConferenceControlPage::exists() ? tr("Management") : tr("Attendees"));
    // The voice, mic and camera texts depend on their state, so they are redone with the rest.
    refreshShareVoiceStatus();
    refreshMicStatus();
    refreshCameraStatus();
}

void CbackgroundWidget::slotOnLanguageChanged()
{
    retranslateUi();
    updateButtonTexts();
}

void CbackgroundWidget::refreshShareVoiceStatus()
{
    // Without an engine manager, sound sharing counts as off.
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    const bool enabled = sdk && sdk->contentAudioEnabled();
    KD_LOG << "enabled:" << enabled;
    // The active look here means sound is not shared: on, the button offers "Stop Sound"; off,
    // "Share Sound".
    if (enabled) {
        ui->Button_Voice->setNormalState();
        ui->Button_Voice->setText(tr("Stop Sound"));
    } else {
        ui->Button_Voice->setActiveState();
        ui->Button_Voice->setText(tr("Share Sound"));
    }
}

void CbackgroundWidget::refreshMicStatus()
{
    m_pControls->refreshMic();
}

void CbackgroundWidget::refreshCameraStatus()
{
    m_pControls->refreshCamera();
}

void CbackgroundWidget::slotSwitchVoice()
{
    KD_LOG << "ischecked:" << ui->Button_Voice->m_bActive;
    if (CKDSdkManager *sdk = CKDSdkManager::getInstance()) {
        // Asks for the opposite of what the button shows: an active button (not sharing) enables
        // content audio, then the look is read back from the engine.
        sdk->enableContentAudio(!ui->Button_Voice->m_bActive);
    }
    refreshShareVoiceStatus();
}

void CbackgroundWidget::slotSwitchMic()
{
    m_pControls->switchMic();
}

void CbackgroundWidget::slotSwitchCamera()
{
    m_pControls->switchCamera();
}

void CbackgroundWidget::muteAudio()
{
    KD_LOG;
    // The button gets the muted look before switchMic runs.
    ui->Button_Mute->setActiveState();
    slotSwitchMic();
}

void CbackgroundWidget::unmuteAudio()
{
    KD_LOG;
    ui->Button_Mute->setNormalState();
    slotSwitchMic();
}

void CbackgroundWidget::slotOnMicMutedShow(bool muted)
{
    KD_LOG << "muted:" << muted;
    refreshMicStatus();
}

void CbackgroundWidget::slotVolume(kd::engine::KD_DEVICE_TYPE type, kd::engine::KDVolume volume)
{
    KD_LOG << "type:" << type << ", mute:" << volume.mute << ", volume:" << volume.volume;
    // Only events whose device type has the value 1 reach the volume button; any nonzero mute
    // counts as muted.
    if (type == kd::engine::KD_DEVICE_TYPE(1)) {
        m_pControls->refreshVolume(volume.mute != 0, true);
    }
}

void CbackgroundWidget::slotClickedManagerButton()
{
    KD_LOG << "slotClickedManagerButton";
    emit sigClickManagerButton();
}

void CbackgroundWidget::slotConfMngtVisible(bool visible)
{
    KD_LOG << "visible:" << visible;
    ui->Button_Manager->setVisible(visible);
}

void CbackgroundWidget::setShowPicBtnVisible(bool visible)
{
    ui->m_pBtnShowPic->setVisible(visible);
}

bool CbackgroundWidget::isShowPicBtnVisible() const
{
    // isHidden rather than isVisible: this tells the button's own flag even while the overlay
    // itself is hidden.
    return !ui->m_pBtnShowPic->isHidden();
}

void CbackgroundWidget::slotOnBtnShowPicture()
{
    emit sigOnShowPicture();
    ui->m_pBtnShowPic->hide();
}

void CbackgroundWidget::slotHidePicture()
{
    ui->m_pBtnShowPic->show();
}

void CbackgroundWidget::setParticipantNumber()
{
    // The number is kept and shown on the manager button.
    m_qstrParticipantNumber = CCallController::getInstance().getParticipantNumber();
    ui->Button_Manager->setNumber(m_qstrParticipantNumber);
}

void CbackgroundWidget::showSetting(bool audio)
{
    m_pControls->showSetting(audio);
}

void CbackgroundWidget::entershareBtn()
{
    const double s = scale();
    // Toggles the fold: a hidden button row unfolds to the full toolbar height, a shown one folds
    // to the tab, but a toolbar with a popup open stays unfolded; at scale 2 that is 138 or 30
    // pixels.
    if (ui->horizontalView->isHidden()) {
        m_pTabGuard->arm(ui->shareBtnView);
        ui->PropertyWidget->setFixedHeight(int(kToolbarHeight * s));
        ui->widget->setFixedHeight(int(kToolbarHeight * s));
        ui->horizontalView->show();
    } else if (!m_pControls->isPopupShown()) {
        m_pTabGuard->arm(ui->shareBtnView);
        ui->PropertyWidget->setFixedHeight(int(kTabHeight * s));
        ui->widget->setFixedHeight(int(kTabHeight * s));
        ui->horizontalView->hide();
    }
    // The mask and input region follow the new toolbar size.
    scheduleWindowShape();
}

int CbackgroundWidget::askToStop(QWidget *parent)
{
    // Yes is the default button.
    return AlertDlg::question(parent, tr("Note"), tr("Are you sure to stop?"), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes);
}

void CbackgroundWidget::stopShare()
{
    // Drawing is torn down before the question: pickers, catching, cursor, tool menu and canvas
    // all go, and the own capture stops and hands back the content source.
    ui->Button_Close->setActiveState();
    KD_DEBUG << "stopShare Action";
    hidePickers();
    setCatching(false);
    unsetCursor();
    m_pPaintList->hide();
    ui->paintWidget->hide();
    emit stopDraw();
    stopOwnCapture(true);

    // The call may end while the question is open, and the layout then
    // deletes this overlay.
    const QPointer<CbackgroundWidget> self(this);
    const int answer = askToStop(this);
    if (!self) {
        return;
    }
    // On No only the canvas comes back; drawing mode, tool menu and catching stay off. Any other
    // answer leaves the canvas hidden.
    if (answer == QMessageBox::Yes) {
        emit sigClose();
    } else if (answer == QMessageBox::No) {
        ui->paintWidget->show();
        scheduleWindowShape();
    }
}

// ---- drawing ------------------------------------------------------------

void CbackgroundWidget::hidePickers()
{
    // Both pickers are hidden only if they exist.
    if (m_pColorWidget) {
        m_pColorWidget->hide();
    }
    if (m_pBgColorWidget) {
        m_pBgColorWidget->hide();
    }
}

void CbackgroundWidget::setCatching(bool catching)
{
    if (m_bCatching && !catching) {
        // What the user drew shows from now on through the cut-down window.
        m_bStrokesDirty = true;
    }
    m_bCatching = catching;
    // The style goes to the child named w; mask, input region and repaint follow in the next pass.
    ui->w->setStyleSheet(QString::fromLatin1(catching ? kCatchingStyle : kPassThroughStyle));
    scheduleWindowShape();
    update();
}

void CbackgroundWidget::setToolCursor(const QString &icon)
{
    // The hot spot lies at the image's centre.
    setCursor(QCursor(QPixmap(icon)));
}

void CbackgroundWidget::applyPen(const QColor &color, qreal width, int mode)
{
    // A square cap and bevel join for every tool, pen, marker and eraser alike.
    ui->paintWidget->setPen(QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    ui->paintWidget->setDrawMode(mode);
}

QScreen *CbackgroundWidget::screenUnderCursor() const
{
    // Chooses the screen for the tool menu and for a saved screenshot.
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    // The pointer is off every screen (or there is no pointer at all):
    // the overlay's own screen serves, else the primary one.
    if (QScreen *screen = getDisplayScreen()) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

void CbackgroundWidget::showPaintWindow()
{
    // Drawing is enabled before the tool menu shows, and the pen tool is chosen again on each
    // opening.
    ui->paintWidget->m_bDrawEnabled = true;
    if (QScreen *screen = screenUnderCursor()) {
        m_pPaintList->show();
        m_pPaintList->raise();
        // COverlayRules places the menu within the screen under the pointer, which may be another
        // screen than the overlay's.
        m_pPaintList->move(COverlayRules::toolMenuPosition(screen->geometry(), m_pPaintList->width(), scale()));
    }
    m_pPaintList->resetToPen();
    // Only on Windows 7 SP1 does the overlay run its own screen capture while drawing;
    // stopOwnCapture ends it.
    if (CPlatform::isWindows7Sp1()) {
        m_pScreenThread->setWhiteBoardAndWinId(false, 0);
        m_pScreenThread->start(QThread::InheritPriority);
    }
    KD_LOG << "QSysInfo().productType():" << QSysInfo::productType();
    KD_LOG << "QSysInfo().productVersion()" << QSysInfo::productVersion();
    // Only an opaque, shown overlay needs the still picture, and a second call while one is being
    // taken starts no new one.
    if (!m_bTranslucent && isVisible() && !m_bTakingPicture) {
        // The still picture is taken while the window shows only its frame,
        // so that neither the strokes nor the toolbar are painted in twice.
        // The windows below paint the place the toolbar leaves when they get
        // to it: what the screen shows there now tells when they have.
        const QRect face = toolbarFaceRegion().boundingRect();
        // The toolbar's global place and its pixels now, to see later when the windows below have
        // repainted it.
        m_toolbarAsShownAt = QRect(mapToGlobal(face.topLeft()), face.size());
        m_toolbarAsShown = grabScreenArea(m_toolbarAsShownAt);
        m_pictureDeadline.setRemainingTime(m_nPictureWaitMs);
        m_bTakingPicture = true;
        // Called at once, not scheduled: with m_bTakingPicture set the mask drops the toolbar
        // before the first look 150 ms on.
        updateWindowShape();
        // Meanwhile the window shows only its frame, and the window system
        // hands a press anywhere else to the window below: the canvas keeps
        // the pointer until the picture is in place.
        ui->paintWidget->grabMouse();
        QTimer::singleShot(kPictureDelayMs, this, &CbackgroundWidget::takePictureOnceUncovered);
    }
    // Catching starts now, but while the picture is taken shownRegion still gives only the frame.
    setCatching(true);
    setToolCursor(QString::fromLatin1(kPenCursor));
}

void CbackgroundWidget::onBtnPenClicked()
{
    hidePickers();
    m_pColorWidget->m_bMarkerMode = false;
    QColor color = m_pColorWidget->getColor();
    // The pen's alpha is fixed, whatever alpha the picker's colour holds.
    color.setAlpha(PEN_ALPHA);
    applyPen(color, m_pColorWidget->getSize(), PaintWidget::PenMode);
    ui->paintWidget->m_bDrawEnabled = true;
    setCatching(true);
    setToolCursor(QString::fromLatin1(kPenCursor));
}

void CbackgroundWidget::onBtnNitePenClicked()
{
    hidePickers();
    m_pColorWidget->m_bMarkerMode = true;
    QColor color = m_pColorWidget->getColor();
    // Same as the pen, but with the marker's alpha and draw mode.
    color.setAlpha(MARKER_ALPHA);
    applyPen(color, m_pColorWidget->getSize(), PaintWidget::MarkerMode);
    ui->paintWidget->m_bDrawEnabled = true;
    setCatching(true);
    setToolCursor(QString::fromLatin1(kMarkerCursor));
}

void CbackgroundWidget::onBtnEraserClicked()
{
    hidePickers();
    // The eraser keeps the current pen colour; only width and mode change.
    applyPen(ui->paintWidget->pen().color(), kEraserWidth, PaintWidget::EraserMode);
    ui->paintWidget->m_bDrawEnabled = true;
    setCatching(true);
    setToolCursor(QString::fromLatin1(kEraserCursor));
}

void CbackgroundWidget::slotOnMouse()
{
    hidePickers();
    // Back to the mouse: drawing off, clicks pass through except on the toolbar, and the
    // background picker goes back to clear.
    ui->paintWidget->m_bDrawEnabled = false;
    setCatching(false);
    unsetCursor();
    m_pBgColorWidget->resetToClear();
    // The cleared colour is copied out and announced, so what paints the board sees no colour.
    m_strDrawBgColor = m_pBgColorWidget->m_strBgColor;
    emit changeBgColor();
}

void CbackgroundWidget::onBtnRevokeClicked()
{
    KD_LOG << "start revoke";
    hidePickers();
    ui->paintWidget->RevocationSingleStep();
    // The mask follows the strokes, so removing one marks the stroke region for recomputing and
    // reshapes.
    m_bStrokesDirty = true;
    scheduleWindowShape();
}

void CbackgroundWidget::onBtnClearClicked()
{
    // A clear does nothing unless a drawing tool is on.
    if (!ui->paintWidget->m_bDrawEnabled) {
        return;
    }
    // setCatching already schedules a reshape for the next pass, which then sees the dirty flag
    // set below.
    setCatching(true);
    hidePickers();
    ui->paintWidget->clear();
    m_bStrokesDirty = true;
}

void CbackgroundWidget::onBtnExitClicked()
{
    hidePickers();
    unsetCursor();
    ui->paintWidget->m_bDrawEnabled = false;
    m_pPaintList->hide();
    setCatching(false);
    emit stopDraw();
    // Leaves the canvas shown, unlike stopShare, but ends drawing and the own capture the same
    // way.
    stopOwnCapture(true);
}

void CbackgroundWidget::onBtnBgClicked()
{
    m_pColorWidget->hide();
    // Opens or closes the background picker at the background button's x, after closing the colour
    // picker.
    m_pPaintList->togglePicker(m_pBgColorWidget, m_pPaintList->m_nBgBtnX, m_pBgColorWidget->isVisible());
}

void CbackgroundWidget::onBtnSelectPenClicked()
{
    // Applies the pen first; since that hides both pickers, marker mode and the selection mark are
    // set again afterwards.
    onBtnPenClicked();
    m_pBgColorWidget->hide();
    m_pColorWidget->m_bMarkerMode = false;
    m_pColorWidget->refreshSelectedState();
    m_pPaintList->togglePicker(m_pColorWidget, m_pPaintList->m_nPenBgX, m_pColorWidget->isVisible());
    ui->paintWidget->m_bDrawEnabled = true;
}

void CbackgroundWidget::onBtnSelectNitePenClicked()
{
    onBtnNitePenClicked();
    m_pBgColorWidget->hide();
    m_pColorWidget->m_bMarkerMode = true;
    m_pColorWidget->refreshSelectedState();
    m_pPaintList->togglePicker(m_pColorWidget, m_pPaintList->m_nNitePenBgX, m_pColorWidget->isVisible());
    ui->paintWidget->m_bDrawEnabled = true;
}

void CbackgroundWidget::changePenColor()
{
    // The pen cursor follows colour changes for both tools.
    setToolCursor(QString::fromLatin1(kPenCursor));
    int mode = PaintWidget::PenMode;
    if (m_pColorWidget->m_bMarkerMode) {
        m_pPaintList->selectNitePenButton();
        mode = PaintWidget::MarkerMode;
    } else {
        m_pPaintList->selectPenButton();
    }
    // The picker's colour is applied with its own alpha here, unlike changePenLineSize.
    applyPen(m_pColorWidget->getColor(), m_pColorWidget->getSize(), mode);
}

void CbackgroundWidget::changePenLineSize()
{
    setToolCursor(QString::fromLatin1(kPenCursor));
    QColor color = m_pColorWidget->getColor();
    int mode = PaintWidget::PenMode;
    if (m_pColorWidget->m_bMarkerMode) {
        m_pPaintList->selectNitePenButton();
        // A size change gives the colour the marker's or the pen's fixed alpha again.
        color.setAlpha(MARKER_ALPHA);
        mode = PaintWidget::MarkerMode;
    } else {
        m_pPaintList->selectPenButton();
        color.setAlpha(PEN_ALPHA);
    }
    applyPen(color, m_pColorWidget->getSize(), mode);
}

void CbackgroundWidget::c_changeDrawBg(QString color)
{
    // The colour is kept for paintEvent, which fills the board with it while catching on an opaque
    // window.
    m_strDrawBgColor = color;
    // Re-applying the current tool also turns catching on, so the new board shows.
    if (m_pColorWidget->m_bMarkerMode) {
        m_pPaintList->selectNitePenButton();
        onBtnNitePenClicked();
    } else {
        m_pPaintList->selectPenButton();
        onBtnPenClicked();
    }
    emit changeBgColor();
    update();
}

void CbackgroundWidget::slotBtnSaveClicked()
{
    QScreen *screen = screenUnderCursor();
    QPixmap picture;
    if (screen) {
        const QRect area = screen->geometry();
        // Window 0 grabs the whole screen under the pointer; with no screen at all an empty
        // picture goes to saveAndTell.
        picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    }
    // The file name is built from the translated word "Screenshot" and the current time.
    const QString file = CSnapshotSaver::filePath(tr("Screenshot"), QDateTime::currentDateTime());
    CSnapshotSaver::saveAndTell(this, picture, file);
}

void CbackgroundWidget::slotOnContent(kd::engine::KDContentInfo info)
{
    KD_LOG << "enabled:" << info.enabled << ", dir:" << info.dir << ", type:" << info.type;
    // When the engine reports content off, the own capture on Windows 7 SP1 stops and the source
    // goes back.
    if (!info.enabled && CPlatform::isWindows7Sp1()) {
        KD_LOG << "QSysInfo().productType():" << QSysInfo::productType() << ", QSysInfo().productVersion()"
               << QSysInfo::productVersion();
        stopOwnCapture(true);
    }
}

void CbackgroundWidget::stopOwnCapture(bool handBackSource)
{
    // Does nothing except on Windows 7 SP1, the only platform that starts the thread.
    if (!CPlatform::isWindows7Sp1()) {
        return;
    }
    const bool wasRunning = m_pScreenThread->isRunning();
    // The thread ends before the source goes back: a frame still in flight
    // would otherwise take the engine's place again for good.
    m_pScreenThread->stop();
    m_pScreenThread->wait();
    // The source goes back only if asked and the thread was running, so a second call does not set
    // it again.
    if (handBackSource && wasRunning) {
        if (CKDSdkManager *sdk = CKDSdkManager::getInstance()) {
            sdk->setLocalContentSource(CCallController::getInstance().getContentSourceInfo());
        }
    }
}

// ---- window -------------------------------------------------------------

double CbackgroundWidget::scale() const
{
    // A factor of zero or less counts as 1.
    return m_fStretchFactor > 0 ? m_fStretchFactor : 1.0;
}

void CbackgroundWidget::chooseTranslucency()
{
    // Translucency needs a running compositor; without one the window is opaque and the mask cuts
    // it down.
    const bool translucent = CWindowShape::isCompositorRunning();
    KD_LOG << "compositor:" << translucent;
    // Nothing to do when both the attribute and the flag already match the compositor.
    if (translucent == testAttribute(Qt::WA_TranslucentBackground) && translucent == m_bTranslucent) {
        return;
    }
    // The window's visual is chosen when it is made: it is made again.
    if (testAttribute(Qt::WA_WState_Created) && !isVisible()) {
        // Only a hidden window is remade; a shown one keeps its visual until it is shown again.
        destroy();
    }
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    if (!translucent) {
        // An opaque window lets the system background be painted again.
        setAttribute(Qt::WA_NoSystemBackground, false);
    }
    m_bTranslucent = translucent;
    // An opaque window gets a layered canvas, and the mask's stroke region is recomputed for the
    // new layer.
    ui->paintWidget->setLayered(!translucent);
    m_bStrokesDirty = true;
}

void CbackgroundWidget::setVisible(bool visible)
{
    // Translucency is chosen before the show, while the window may still be remade.
    if (visible && !isVisible()) {
        chooseTranslucency();
    }
    CBaseWgt::setVisible(visible);
    if (visible) {
        scheduleWindowShape();
    }
}

void CbackgroundWidget::scheduleWindowShape()
{
    m_shapeTimer->start();
}

QRegion CbackgroundWidget::toolbarRegion() const
{
    // No toolbar region while the canvas or the toolbar is hidden inside the overlay, so then
    // clicks in mouse mode all pass through.
    if (!ui->paintWidget->isVisibleTo(this) || !ui->PropertyWidget->isVisibleTo(this)) {
        return QRegion();
    }
    return QRegion(QRect(ui->PropertyWidget->mapTo(this, QPoint(0, 0)), ui->PropertyWidget->size()));
}

QRegion CbackgroundWidget::toolbarFaceRegion() const
{
    // Only the visible button row and share tab, in overlay coordinates: a folded toolbar gives
    // only the tab, not its empty space.
    if (toolbarRegion().isEmpty()) {
        return QRegion();
    }
    QRegion face;
    for (const QWidget *part :
         {static_cast<const QWidget *>(ui->horizontalView), static_cast<const QWidget *>(ui->shareBtnView)}) {
        if (part->isVisibleTo(this)) {
            face += QRect(part->mapTo(this, QPoint(0, 0)), part->size());
        }
    }
    return face;
}

QRegion CbackgroundWidget::strokeRegion()
{
    // The visible pixels of the stroke layer are recomputed only after a change marks them dirty;
    // they are kept in canvas coordinates.
    if (m_bStrokesDirty) {
        m_strokeRegion = COverlayRules::visiblePixels(ui->paintWidget->strokeLayer());
        m_bStrokesDirty = false;
    }
    // Hidden strokes take no room, though the cache stays current.
    if (!ui->paintWidget->isVisibleTo(this)) {
        return QRegion();
    }
    return m_strokeRegion.translated(ui->paintWidget->mapTo(this, QPoint(0, 0)));
}

QRegion CbackgroundWidget::shownRegion()
{
    // A translucent window, or one catching the mouse with its picture taken, shows whole.
    if (m_bTranslucent || (m_bCatching && !m_bTakingPicture)) {
        return QRegion(rect());
    }
    // The still picture is painted under the toolbar while drawing: a
    // toolbar in it would stay behind, dead, where a folded toolbar was.
    const QRegion frame = COverlayRules::frameRegion(size());
    // While the picture is taken only the frame shows, without the toolbar, so the screen below
    // the toolbar can repaint.
    if (m_bTakingPicture) {
        return frame - toolbarRegion();
    }
    // In mouse mode an opaque window shows frame, toolbar face and strokes, and the rest is cut
    // away.
    return frame + toolbarFaceRegion() + strokeRegion();
}

QRegion CbackgroundWidget::inputRegion() const
{
    // Used only when not catching: then only the whole toolbar takes clicks.
    return m_bCatching ? QRegion(rect()) : toolbarRegion();
}

void CbackgroundWidget::updateWindowShape()
{
    const QRegion shown = shownRegion();
    // A mask that covers everything is cleared rather than set.
    if (shown == QRegion(rect())) {
        clearMask();
    } else {
        setMask(shown);
    }
    // Before a native window exists only the mask is set; the WinIdChange handled in event
    // reshapes again.
    if (!testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    // The window system hands clicks on transparent pixels to the window
    // too: outside the input region they go to the windows below.
    if (m_bCatching) {
        CWindowShape::clearInputRegion(winId());
    } else {
        CWindowShape::setInputRegion(winId(), inputRegion());
    }
}

QImage CbackgroundWidget::grabScreenArea(const QRect &global) const
{
    // The overlay's screen, else the primary one; no screen or an empty area gives a null image.
    QScreen *screen = getDisplayScreen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen || global.isEmpty()) {
        return QImage();
    }
    // Window 0 reads what the screen shows, not just this window.
    return screen->grabWindow(0, global.x(), global.y(), global.width(), global.height()).toImage();
}

void CbackgroundWidget::takePictureOnceUncovered()
{
    // The whole overlay's area; the overlay shows only its frame now.
    const QImage picture = grabScreenArea(QRect(mapToGlobal(QPoint(0, 0)), size()));
    // The toolbar's place in the picture, in the picture's own pixels.
    const qreal ratio = width() > 0 ? qreal(picture.width()) / width() : 1.0;
    const QPoint offset = (QPointF(m_toolbarAsShownAt.topLeft() - mapToGlobal(QPoint(0, 0))) * ratio).toPoint();
    // While the toolbar's place still shows the toolbar as grabbed, another look follows 150 ms
    // later until the deadline runs out.
    if (COverlayRules::stillShowsWhatLeft(picture.copy(QRect(offset, m_toolbarAsShown.size())), m_toolbarAsShown)) {
        if (!m_pictureDeadline.hasExpired()) {
            QTimer::singleShot(kPictureDelayMs, this, &CbackgroundWidget::takePictureOnceUncovered);
            return;
        }
        KD_LOG << "the screen below the toolbar was not painted within" << m_nPictureWaitMs
               << "ms: the picture keeps the toolbar";
    }
    // The picture is kept either way, and the mouse grab from showPaintWindow ends only here.
    m_screenPicture = picture;
    KD_LOG << "picture:" << m_screenPicture.size();
    m_toolbarAsShown = QImage();
    m_bTakingPicture = false;
    releasePointer();
    // With m_bTakingPicture cleared, the window shows whole again and paints the picture under the
    // strokes.
    updateWindowShape();
    update();
}

void CbackgroundWidget::releasePointer()
{
    // Only a grab held by the canvas is released; ui is checked in case the form is already gone.
    if (ui && QWidget::mouseGrabber() == ui->paintWidget) {
        ui->paintWidget->releaseMouse();
    }
}

bool CbackgroundWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A resized popup gets a rounded mask with the panel radius, so nothing shows outside its
    // rounded corners.
    if (event->type() == QEvent::Resize && watched &&
        (watched == m_pPaintList.data() || watched == m_pColorWidget.data() || watched == m_pBgColorWidget.data())) {
        auto *popup = static_cast<QWidget *>(watched);
        popup->setMask(COverlayRules::roundedRegion(popup->size(), kPanelRadius));
        return CBaseWgt::eventFilter(watched, event);
    }
    // Geometry and visibility changes of the toolbar or the canvas change the mask and input
    // region.
    if (ui && (watched == ui->PropertyWidget || watched == ui->paintWidget)) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            scheduleWindowShape();
            break;
        default:
            break;
        }
        return CBaseWgt::eventFilter(watched, event);
    }
    // Every event is passed on; none is swallowed here.
    return CBaseWgt::eventFilter(watched, event);
}

bool CbackgroundWidget::event(QEvent *event)
{
    // The input region is set on the native window id, so a new id needs it set again.
    if (event->type() == QEvent::WinIdChange) {
        scheduleWindowShape();
    }
    return CBaseWgt::event(event);
}

void CbackgroundWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // A translucent window paints nothing but the frame; the screen shows through.
    if (!m_bTranslucent) {
        // The window is opaque: what lies under the strokes is painted here.
        const QColor board = COverlayRules::parseBackground(m_strDrawBgColor);
        // While drawing on an opaque window a chosen board colour fills it, made fully opaque;
        // otherwise the still picture, or black if none has been taken.
        if (m_bCatching && !m_bTakingPicture && board.isValid() && board.alpha() > 0) {
            painter.fillRect(rect(), QColor(board.red(), board.green(), board.blue()));
        } else if (!m_screenPicture.isNull()) {
            painter.drawImage(rect(), m_screenPicture);
        } else {
            painter.fillRect(rect(), Qt::black);
        }
    }
    const int w = width();
    const int h = height();
    painter.setPen(QPen(kFrameColour, COverlayRules::kFramePenWidth));
    // The frame runs along the last pixel row and column, so w - 1 and h - 1.
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, h - 1);
}

void CbackgroundWidget::showEvent(QShowEvent *event)
{
    KD_LOG << "CbackgroundWidget::showEvent";
    // The scaler records the size at show time before the base class handles the show.
    m_dpiScaler.init(width(), height(), this);
    CBaseWgt::showEvent(event);
    scheduleWindowShape();
}

void CbackgroundWidget::hideEvent(QHideEvent *event)
{
    KD_LOG << "CbackgroundWidget::hideEvent";
    CBaseWgt::hideEvent(event);
}

void CbackgroundWidget::resizeEvent(QResizeEvent *event)
{
    CBaseWgt::resizeEvent(event);
    // A new size marks the stroke region for recomputing and reshapes.
    m_bStrokesDirty = true;
    scheduleWindowShape();
}

void CbackgroundWidget::onDpiChanged()
{
    KD_LOG << "CbackgroundWidget OnDpiChanged";
    const double s = scale();
    // A scale change always unfolds the toolbar at the new height.
    ui->PropertyWidget->setFixedHeight(int(kToolbarHeight * s));
    ui->widget->setFixedHeight(int(kToolbarHeight * s));
    ui->horizontalView->show();
    m_dpiScaler.scaleWidget(s, this, false);
    for (QMenuButton *button :
         {ui->Button_Voice, ui->Button_Draw, ui->Button_Mute, ui->Button_Close, ui->Button_Camera, ui->m_pBtnVolume}) {
        button->updateDpiScale(s);
    }
    ui->Button_Manager->onDpiChanged(s);
    ui->m_pBtnShowPic->onDpiChanged(s);
    m_pControls->scaleMenuArrows(s);
    // Passes no mute to the volume button on each scale change.
    m_pControls->refreshVolume(false, false);
    // Shows the overlay maximized, then reshapes it for its new size.
    showMaximized();
    scheduleWindowShape();
}

} // namespace views
} // namespace kd_app
