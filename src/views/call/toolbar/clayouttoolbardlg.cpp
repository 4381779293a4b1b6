/*
 * The call toolbar window that the layout engine lays over the video, driven through the
 * ILayoutToolbar operations. Some buttons switch call state (microphone, camera, speaker mute,
 * layout mode); each redraws from what the controller or SDK reports rather than from the click.
 * Others open windows: the device and volume popups and the More menu sit above their button and
 * close when they lose activation, while the settings, share picker, dial pad, attendee list,
 * conference management and leave confirmation are separate windows. Each window is held in a
 * member pointer that is cleared when it closes, through this object's event filter or the
 * window's own signals, so non-null pointers mark what is open for isAnyPopupVisible. On Connected
 * the call-status handler re-reads the buttons; on any other status it closes the tracked windows.
 */
#include "clayouttoolbardlg.h"

#include <utility>

#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "models/ccallcontroller.h"
#include "models/cconferencecontrolpage.h"
#include "models/ckdsdkmanager.h"
#include "models/clinguist.h"
#include "ui_clayouttoolbardlg.h"
#include "views/base/alertdlg.h"
#include "views/base/cstylestrings.h"
#include "views/call/attendees/cattendesswidgets.h"
#include "views/call/share/cselectsharecontent.h"
#include "views/call/toolbar/ccontrolvolumewidget.h"
#include "views/call/toolbar/cdtmfdlg.h"
#include "views/call/toolbar/cmenumorewidget.h"
#include "views/call/toolbar/ctoolbaricons.h"
#include "views/call/toolbar/menuaudiowidget.h"
#include "views/call/toolbar/menuvideowidget.h"
#include "views/settings/ccontainersettingsformwidget.h"
#include "views/web/cconfmngtdlg.h"

namespace kd_app {
namespace views {

using models::CCallController;
using models::CKDSdkManager;

namespace {

const char STYLE_BASE[] = ":/resources/qss/layout-toolbar-dlg";
// Gap in pixels between a popup's bottom edge and the top of its button.
constexpr int POPUP_GAP = 10;
// Our button images carry their glyph edge to edge: drawn at their full 56
// pixels they left the label under them no room in the 60-pixel bar.
constexpr int TOOL_ICON_SIZE = 36;
constexpr int ARROW_ICON_SIZE = 12;
// Settings pages opened from the microphone and camera menus.
constexpr int SETTINGS_AUDIO_PAGE = 2;
constexpr int SETTINGS_VIDEO_PAGE = 3;
// The call controller's call type of a call to one person.
constexpr int POINT_TO_POINT_CALL = 2;
// Popups are re-parented to the bar with these flags, which makes them frameless windows of their
// own rather than child widgets.
const Qt::WindowFlags POPUP_FLAGS = Qt::SplashScreen | Qt::FramelessWindowHint;

bool isPointToPointCall()
{
    return CCallController::getInstance().getCallTypes() == POINT_TO_POINT_CALL;
}

} // namespace

CLayoutToolbarDlg::CLayoutToolbarDlg(QWidget *parent) : CBaseDlg(parent), ui(std::make_unique<Ui::CLayoutToolbarDlg>())
{
    // Both spellings are registered, so a connection that names the type either way finds it.
    qRegisterMetaType<enums::LayoutModeType>("kd_app::enums::LayoutModeType");
    qRegisterMetaType<enums::LayoutModeType>("enums::LayoutModeType");
    ui->setupUi(this);
    helpers::CGeneralUtils::setStyle(this, QString(STYLE_BASE) + ".qss");
    setWindowFlags(Qt::FramelessWindowHint);
    // The layout engine places the bar, so it is not centred when first shown.
    m_bCenterOnFirstShow = false;

    for (QToolButton *button :
         {ui->m_pBtnEnableMic, ui->m_pBtnEnableCamera, ui->m_pBtnSwitchLayout, ui->m_pBtnVolume}) {
        // For these four buttons, checked means microphone on, camera on and speaker muted; the
        // refresh methods keep them in step with that.
        button->setCheckable(true);
    }
    updateScaledIcons();
    // Show Picture and conference management start hidden. setShowPicButtonVisible and
    // slotConfMngtVisible show them later.
    ui->m_pBtnShowPic->hide();
    ui->m_pBtnConfMngt->hide();
    // More is offered only while the host holds the local side muted.
    updateMoreModeVisibility();
    updateButtonTexts();
    clearDefaultButtons();

    connect(&CCallController::getInstance(), &CCallController::sigCallStatusChanged, this,
            &CLayoutToolbarDlg::slotOnCallStatusChanged);
    connect(ui->m_pBtnEnableMic, &QToolButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnEnableMicClicked);
    connect(ui->m_pBtnEnableCamera, &QToolButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnEnableCameraClicked);
    connect(ui->m_pBtnSelectMicUp, &QPushButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnSelectMicClicked);
    connect(ui->m_pBtnSelectCameraUp, &QPushButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnSelectCameraClicked);
    connect(ui->m_pBtnSwitchLayout, &QToolButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnSwitchLayoutClicked);
    connect(ui->m_pBtnConfMngt, &CNumberButton::clicked, this, &CLayoutToolbarDlg::slotOnConfMngtClicked);
    connect(ui->m_pBtnAttendees, &CAttendeesButton::clicked, this, &CLayoutToolbarDlg::slotOnAttendeesClicked);
    connect(ui->m_pBtnHangup, &QPushButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnHangupClicked);
    connect(ui->m_pBtnShowPic, &QPushButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnShowPicture);
    connect(ui->m_pBtnShare, &QToolButton::clicked, this, &CLayoutToolbarDlg::slotOnShareClicked);
    connect(ui->m_pBtnDTMF, &QToolButton::clicked, this, &CLayoutToolbarDlg::slotOnDTMFClicked);
    connect(ui->m_pBtnMore, &QToolButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnMoreClicked);
    connect(ui->m_pBtnVolume, &QToolButton::clicked, this, &CLayoutToolbarDlg::slotOnBtnVolumClicked);
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &CLayoutToolbarDlg::slotOnLanguageChanged);
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    connect(sdk, &CKDSdkManager::eventVolume, this, &CLayoutToolbarDlg::slotVolume);
    connect(sdk, &CKDSdkManager::eventDeviceAdded, this, &CLayoutToolbarDlg::slotOnDeviceAdded);
    connect(sdk, &CKDSdkManager::eventDeviceRemoved, this, &CLayoutToolbarDlg::slotOnDeviceRemoved);
    connect(sdk, &CKDSdkManager::eventMicMutedShow, this, &CLayoutToolbarDlg::slotOnMicMutedShow);
    connect(sdk, &CKDSdkManager::eventVideoMutedShow, this, &CLayoutToolbarDlg::slotOnVideoMutedShow);
    // The controllable check runs on a pool thread from checkControllable. Its result is applied
    // here, on this object's thread, when the future finishes.
    connect(&m_controllableWatcher, &QFutureWatcher<bool>::finished, this,
            [this] { slotConfMngtVisible(m_controllableWatcher.result()); });
}

CLayoutToolbarDlg::~CLayoutToolbarDlg()
{
    KD_LOG;
    // sigClose is disconnected first, so it can no longer reach slotOnConfMngtDlgClosed on this
    // object while the object is being destroyed.
    if (m_pConfMngtDlg) {
        disconnect(m_pConfMngtDlg, &CConfMngtDlg::sigClose, this, &CLayoutToolbarDlg::slotOnConfMngtDlgClosed);
        m_pConfMngtDlg->deleteLater();
        m_pConfMngtDlg = nullptr;
    }
    ui.reset();
    KD_LOG << "done";
}

menuAudioWidget *CLayoutToolbarDlg::audioMenu() const
{
    return m_pAudioSelectMenu;
}

menuVideoWidget *CLayoutToolbarDlg::cameraMenu() const
{
    return m_pCamSelectMenu;
}

CMenuMoreWidget *CLayoutToolbarDlg::moreMenu() const
{
    return m_pMoreMenu;
}

CControlVolumeWidget *CLayoutToolbarDlg::volumeControl() const
{
    return m_pVolumeControl;
}

CContainerSettingsFormWidget *CLayoutToolbarDlg::settingsWindow() const
{
    return m_pSettingForm;
}

CSelectShareContent *CLayoutToolbarDlg::sharePicker() const
{
    return m_pSelectShareContentForm;
}

CAttendessWidgets *CLayoutToolbarDlg::attendeesWindow() const
{
    return m_pAttendeesWidget;
}

CDTMFDlg *CLayoutToolbarDlg::dialPad() const
{
    return m_pDTMFDlg;
}

AlertDlg *CLayoutToolbarDlg::leaveConfirmation() const
{
    return m_pAlertWidget;
}

CConfMngtDlg *CLayoutToolbarDlg::confMngtWindow() const
{
    return m_pConfMngtDlg;
}

// Searches all descendants by object name, not only the bar's own buttons, and returns null when
// nothing matches.
QWidget *CLayoutToolbarDlg::button(const char *objectName) const
{
    return findChild<QWidget *>(QString::fromLatin1(objectName));
}

// ---- buttons ---------------------------------------------------------------

void CLayoutToolbarDlg::updateButtonTexts()
{
    // Texts follow the checked state: a checked (on) microphone offers Mute, an unchecked one
    // offers Unmute.
    ui->m_pBtnEnableMic->setText(ui->m_pBtnEnableMic->isChecked() ? tr("Mute") : tr("Unmute"));
    ui->m_pBtnEnableCamera->setText(ui->m_pBtnEnableCamera->isChecked() ? tr("Stop Video") : tr("Enable Video"));
    ui->m_pBtnSwitchLayout->setText(tr("Layout"));
    ui->m_pBtnShare->setText(tr("Share"));
    ui->m_pBtnMore->setText(tr("More"));
    ui->m_pBtnVolume->setText(tr("Volume"));
    ui->m_pBtnDTMF->setText(tr("Keyboard"));
}

void CLayoutToolbarDlg::slotOnLanguageChanged()
{
    ui->retranslateUi(this);
    updateButtonTexts();
}

void CLayoutToolbarDlg::updateScaledIcons()
{
    // Only the three buttons whose icon never depends on state. The others get their icons from
    // setButtonState, refreshVolumeBtnStatus and setLayoutMode.
    const double scale = m_fStretchFactor;
    ui->m_pBtnShare->setIcon(QIcon(CToolbarIcons::path(CToolbarIcons::Share, scale)));
    ui->m_pBtnMore->setIcon(QIcon(CToolbarIcons::path(CToolbarIcons::More, scale)));
    ui->m_pBtnDTMF->setIcon(QIcon(CToolbarIcons::path(CToolbarIcons::DialPad, scale)));
}

// Checked state, icon, text and text colour always change together; the off state shows red text.
void CLayoutToolbarDlg::setButtonState(QToolButton *button, bool on, int onIcon, int offIcon, const QString &onText,
                                       const QString &offText)
{
    button->setChecked(on);
    const auto icon = CToolbarIcons::Icon(on ? onIcon : offIcon);
    button->setIcon(QIcon(CToolbarIcons::path(icon, m_fStretchFactor)));
    button->setText(on ? onText : offText);
    button->setStyleSheet(on ? STYLE_TEXT_WHITE : STYLE_TEXT_RED);
}

void CLayoutToolbarDlg::refreshEnableMicBtnStatus(bool enabled)
{
    KD_LOG << "enabled:" << enabled;
    setButtonState(ui->m_pBtnEnableMic, enabled, CToolbarIcons::MicOn, CToolbarIcons::MicOff, tr("Mute"), tr("Unmute"));
    // The engine hears the microphone state on every refresh, not only after clicks.
    emit sigIsLocalMicEnabled(enabled);
}

void CLayoutToolbarDlg::refreshEnableCameraBtnStatus(bool enabled)
{
    KD_LOG << "enabled:" << enabled;
    setButtonState(ui->m_pBtnEnableCamera, enabled, CToolbarIcons::CameraOn, CToolbarIcons::CameraOff, tr("Stop Video"),
                   tr("Enable Video"));
}

// With useMuted false, the button's own checked state is kept and only redrawn, which is how
// onDpiChanged calls it.
void CLayoutToolbarDlg::refreshVolumeBtnStatus(bool muted, bool useMuted)
{
    if (useMuted) {
        ui->m_pBtnVolume->setChecked(muted);
    } else {
        muted = ui->m_pBtnVolume->isChecked();
    }
    const auto icon = muted ? CToolbarIcons::VolumeMuted : CToolbarIcons::Volume;
    ui->m_pBtnVolume->setIcon(QIcon(CToolbarIcons::path(icon, m_fStretchFactor)));
    ui->m_pBtnVolume->setStyleSheet(muted ? STYLE_TEXT_RED : STYLE_TEXT_WHITE);
}

void CLayoutToolbarDlg::setLayoutMode(int mode)
{
    m_layoutMode = mode;
    // The switch is hidden in people and audio-only modes. Its icon changes only for the four
    // content and whiteboard modes; any other mode keeps the last icon.
    ui->m_pBtnSwitchLayout->setVisible(mode != enums::LayoutMode_People && mode != enums::LayoutMode_AudioOnly);
    if (mode == enums::LayoutMode_RemoteContentPreferred || mode == enums::LayoutMode_RemoteWhiteBoardPreferred) {
        ui->m_pBtnSwitchLayout->setIcon(
            QIcon(CToolbarIcons::path(CToolbarIcons::LayoutContentPreferred, m_fStretchFactor)));
    } else if (mode == enums::LayoutMode_RemoteContentOnly || mode == enums::LayoutMode_RemoteWhiteBoardOnly) {
        ui->m_pBtnSwitchLayout->setIcon(QIcon(CToolbarIcons::path(CToolbarIcons::LayoutContentOnly, m_fStretchFactor)));
    }
}

void CLayoutToolbarDlg::setAudioOnly(bool audioOnly)
{
    KD_LOG << "audioOnly:" << audioOnly;
    // Audio-only hides camera, camera menu, share and the layout switch. Leaving audio-only shows
    // them again, then setLayoutMode decides the switch and the SDK's content flag decides Share.
    if (audioOnly) {
        for (QWidget *button : std::initializer_list<QWidget *>{ui->m_pBtnEnableCamera, ui->m_pBtnSelectCameraUp,
                                                                ui->m_pBtnShare, ui->m_pBtnSwitchLayout}) {
            button->hide();
        }
        return;
    }
    ui->m_pBtnEnableCamera->show();
    ui->m_pBtnSelectCameraUp->show();
    ui->m_pBtnShare->show();
    setLayoutMode(m_layoutMode);
    ui->m_pBtnShare->setVisible(CKDSdkManager::getInstance()->contentEnabled());
}

void CLayoutToolbarDlg::initBtnStatus()
{
    refreshEnableMicBtnStatus(CCallController::isMicEnabled());
    refreshEnableCameraBtnStatus(CCallController::isCameraEnabled());
}

void CLayoutToolbarDlg::checkMicStatus()
{
    const bool enabled = CCallController::isMicEnabled();
    KD_LOG << "bEnabled:" << enabled;
    refreshEnableMicBtnStatus(enabled);
}

void CLayoutToolbarDlg::checkCameraStatus()
{
    const bool enabled = CCallController::isCameraEnabled();
    KD_LOG << "bEnabled:" << enabled;
    refreshEnableCameraBtnStatus(enabled);
}

void CLayoutToolbarDlg::muteAudio()
{
    // Sets the wanted state on the button, then runs the click path, which applies it and redraws
    // from what the controller reports.
    ui->m_pBtnEnableMic->setChecked(false);
    slotOnBtnEnableMicClicked();
}

void CLayoutToolbarDlg::UnmuteAudio()
{
    ui->m_pBtnEnableMic->setChecked(true);
    slotOnBtnEnableMicClicked();
}

CLayoutToolbarDlg::Opener CLayoutToolbarDlg::openerOf(const QWidget *button) const
{
    // Each button that a press from below the bar may open, mapped to its slot. The mic, camera
    // and layout switches are absent, so clickOpenerAt never toggles them.
    const std::pair<const QWidget *, Opener> openers[] = {
        {ui->m_pBtnShowPic, &CLayoutToolbarDlg::slotOnBtnShowPicture},
        {ui->m_pBtnSelectMicUp, &CLayoutToolbarDlg::slotOnBtnSelectMicClicked},
        {ui->m_pBtnSelectCameraUp, &CLayoutToolbarDlg::slotOnBtnSelectCameraClicked},
        {ui->m_pBtnShare, &CLayoutToolbarDlg::slotOnShareClicked},
        {ui->m_pBtnConfMngt, &CLayoutToolbarDlg::slotOnConfMngtClicked},
        {ui->m_pBtnAttendees, &CLayoutToolbarDlg::slotOnAttendeesClicked},
        {ui->m_pBtnMore, &CLayoutToolbarDlg::slotOnBtnMoreClicked},
        {ui->m_pBtnVolume, &CLayoutToolbarDlg::slotOnBtnVolumClicked},
        {ui->m_pBtnDTMF, &CLayoutToolbarDlg::slotOnDTMFClicked},
        {ui->m_pBtnHangup, &CLayoutToolbarDlg::slotOnBtnHangupClicked},
    };
    for (const auto &opener : openers) {
        if (opener.first == button) {
            return opener.second;
        }
    }
    return nullptr;
}

void CLayoutToolbarDlg::clickOpenerAt(const QPoint &globalPos)
{
    // Just shown, the bar's buttons have their places once its layout has run.
    if (QLayout *barLayout = layout()) {
        barLayout->activate();
    }
    // The bar's own child under the point: the button, or the bar's part that holds it.
    QWidget *button = childAt(mapFromGlobal(globalPos));
    // Climbs from the deepest child under the point until it reaches a direct child of the bar or
    // a widget that has an opener. A press on an icon label inside Share stops at Share; a press
    // on a bar panel with no opener stops at that panel.
    while (button && button->parentWidget() != this && !openerOf(button)) {
        button = button->parentWidget();
    }
    // A hidden or disabled button opens nothing.
    const Opener opener = button && button->isVisible() && button->isEnabled() ? openerOf(button) : nullptr;
    KD_LOG << "press from below the bar on" << button << "opens:" << (opener != nullptr);
    if (opener) {
        // Once the press is through: what the button opens may be modal.
        QTimer::singleShot(0, this, opener);
    }
}

bool CLayoutToolbarDlg::isMicButtonChecked() const
{
    return ui->m_pBtnEnableMic->isChecked();
}

void CLayoutToolbarDlg::slotOnBtnEnableMicClicked()
{
    // For a real click, Qt has toggled the checkable button before this slot runs, so its checked
    // state is the state asked for; muteAudio and UnmuteAudio set it by hand.
    const bool wanted = ui->m_pBtnEnableMic->isChecked();
    KD_LOG << "isChecked:" << wanted;
    CCallController::enableMic(wanted);
    const bool enabled = CCallController::isMicEnabled();
    if (enabled != wanted) {
        KD_WARN << "Failed to enableMic:" << wanted;
    }
    // What the engine holds, also after a refusal: the button never claims
    // a state the engine did not take.
    refreshEnableMicBtnStatus(enabled);
}

void CLayoutToolbarDlg::slotOnBtnEnableCameraClicked()
{
    const bool wanted = ui->m_pBtnEnableCamera->isChecked();
    KD_LOG << "isChecked:" << wanted;
    // The same read-back as the microphone: the button shows what the controller reports, even
    // after a refusal.
    CCallController::enableCamera(wanted);
    const bool enabled = CCallController::isCameraEnabled();
    if (enabled != wanted) {
        KD_WARN << "Failed to enableCamera:" << wanted;
    }
    refreshEnableCameraBtnStatus(enabled);
}

void CLayoutToolbarDlg::setIsLocalRemoteMuted(bool muted)
{
    KD_LOG << "m_bIsLocalRemoteMuted:" << muted;
    m_bIsLocalRemoteMuted = muted;
    // More is shown exactly while the host holds the local side muted.
    ui->m_pBtnMore->setVisible(muted);
}

void CLayoutToolbarDlg::updateMoreModeVisibility()
{
    ui->m_pBtnMore->setVisible(m_bIsLocalRemoteMuted);
}

void CLayoutToolbarDlg::setShowPicButtonVisible(bool visible)
{
    ui->m_pBtnShowPic->setVisible(visible);
}

void CLayoutToolbarDlg::slotOnBtnShowPicture()
{
    // The button hides while the picture is shown, and slotHidePicture brings it back.
    emit sigOnShowPicture();
    ui->m_pBtnShowPic->hide();
}

void CLayoutToolbarDlg::slotHidePicture()
{
    ui->m_pBtnShowPic->show();
}

void CLayoutToolbarDlg::slotOnBtnSwitchLayoutClicked()
{
    KD_LOG << "layoutMode:" << m_layoutMode;
    // Toggles between the preferred and only modes of content or whiteboard. Any other mode emits
    // nothing and leaves the layout as it is.
    switch (m_layoutMode) {
    case enums::LayoutMode_RemoteContentPreferred:
        emit sigChangeLayoutMode(enums::LayoutMode_RemoteContentOnly);
        break;
    case enums::LayoutMode_RemoteContentOnly:
        emit sigChangeLayoutMode(enums::LayoutMode_RemoteContentPreferred);
        break;
    case enums::LayoutMode_RemoteWhiteBoardPreferred:
        emit sigChangeLayoutMode(enums::LayoutMode_RemoteWhiteBoardOnly);
        break;
    case enums::LayoutMode_RemoteWhiteBoardOnly:
        emit sigChangeLayoutMode(enums::LayoutMode_RemoteWhiteBoardPreferred);
        break;
    default:
        break;
    }
}

void CLayoutToolbarDlg::slotOnMicMutedShow(bool mic_muted)
{
    // The host holding the local side muted is what the More menu's
    // "Speech Request" answers.
    setIsLocalRemoteMuted(mic_muted);
    // The microphone button is also re-read from the controller on the same event.
    checkMicStatus();
}

void CLayoutToolbarDlg::slotOnVideoMutedShow(int /*video_muted*/)
{
    checkCameraStatus();
}

void CLayoutToolbarDlg::slotVolume(kd::engine::KD_DEVICE_TYPE type, kd::engine::KDVolume vol)
{
    // Only speaker events move the Volume button; other device types are ignored.
    if (type == kd::engine::KD_DEVICE_SPEAKER) {
        refreshVolumeBtnStatus(vol.mute != 0, true);
    }
}

// ---- popups ----------------------------------------------------------------

void CLayoutToolbarDlg::placePopup(QWidget *popup, QAbstractButton *anchor)
{
    // setParent with window flags makes the popup a separate window owned by the bar, and the
    // filter then catches its deactivation.
    popup->setParent(this, POPUP_FLAGS);
    popup->installEventFilter(this);
    popup->show();
    // A window shown without the window manager's help is not active, and
    // only an active popup hears that the user clicked elsewhere.
    popup->activateWindow();
    popup->raise();
    // The popup is centred over its button, with its bottom 10 pixels above the button. A
    // 200-pixel popup over a 60-pixel button starts 70 pixels left of it. The bar's x() and y()
    // turn the anchor's bar position into screen coordinates.
    const QPoint at = anchor->mapTo(this, QPoint(0, 0));
    popup->move(x() + at.x() - (popup->width() - anchor->width()) / 2, y() + at.y() - popup->height() - POPUP_GAP);
    // While a popup is open, prompts without an owner window are held back; closing the popup sets
    // the flag again.
    m_bShowPrompt = false;
}

void CLayoutToolbarDlg::slotOnBtnSelectMicClicked()
{
    // One audio menu at a time: a click while it exists does nothing.
    if (m_pAudioSelectMenu) {
        return;
    }
    const QSignalBlocker blocker(ui->m_pBtnSelectMicUp);
    // A stretch factor not yet known (0 or less) counts as 1.
    m_pAudioSelectMenu = new menuAudioWidget(m_fStretchFactor > 0 ? m_fStretchFactor : 1.0, this);
    m_pAudioSelectMenu->loadDevices();
    placePopup(m_pAudioSelectMenu, ui->m_pBtnSelectMicUp);
    connect(m_pAudioSelectMenu, &menuAudioWidget::sigShowAudioSetting, this, &CLayoutToolbarDlg::slotShowAudioSetting);
}

void CLayoutToolbarDlg::slotOnBtnSelectCameraClicked()
{
    if (m_pCamSelectMenu) {
        return;
    }
    const QSignalBlocker blocker(ui->m_pBtnSelectCameraUp);
    m_pCamSelectMenu = new menuVideoWidget(m_fStretchFactor > 0 ? m_fStretchFactor : 1.0, this);
    m_pCamSelectMenu->loadDevices();
    placePopup(m_pCamSelectMenu, ui->m_pBtnSelectCameraUp);
    connect(m_pCamSelectMenu, &menuVideoWidget::sigShowVideoSetting, this, &CLayoutToolbarDlg::slotShowVideoSetting);
}

void CLayoutToolbarDlg::slotOnBtnMoreClicked()
{
    const QSignalBlocker blocker(ui->m_pBtnMore);
    // Built when missing. Each click refreshes Speech Request from the host-mute state and places
    // the menu again, even when it is already open.
    if (!m_pMoreMenu) {
        m_pMoreMenu = new CMenuMoreWidget(this, Qt::WindowFlags());
        connect(m_pMoreMenu, &CMenuMoreWidget::signal_clicked_requestSpeak, this,
                &CLayoutToolbarDlg::sigrequestSpeakPrompt);
    }
    m_pMoreMenu->setRequestSpeakEnabled(m_bIsLocalRemoteMuted);
    placePopup(m_pMoreMenu, ui->m_pBtnMore);
}

void CLayoutToolbarDlg::slotOnBtnVolumClicked()
{
    // The button is synced to the speaker's real mute on every click, even when the control is
    // already open.
    const kd::engine::KDVolume volume = CKDSdkManager::getInstance()->getVolume(kd::engine::KD_DEVICE_SPEAKER);
    refreshVolumeBtnStatus(volume.mute != 0, true);
    if (m_pVolumeControl) {
        return;
    }
    const QSignalBlocker blocker(ui->m_pBtnVolume);
    m_pVolumeControl = new CControlVolumeWidget(m_fStretchFactor > 0 ? m_fStretchFactor : 1.0, this);
    m_pVolumeControl->initVolume(volume.mute != 0, volume.volume);
    placePopup(m_pVolumeControl, ui->m_pBtnVolume);
}

bool CLayoutToolbarDlg::closeDeactivatedPopup(QObject *watched)
{
    QWidget *popup = nullptr;
    const char *name = nullptr;
    if (watched == m_pAudioSelectMenu) {
        popup = m_pAudioSelectMenu;
        name = "m_pAudioSelectMenu closed";
    } else if (watched == m_pCamSelectMenu) {
        popup = m_pCamSelectMenu;
        name = "m_pCamSelectMenu closed";
    } else if (watched == m_pMoreMenu) {
        popup = m_pMoreMenu;
        name = "m_pMoreMenu closed";
    } else if (watched == m_pVolumeControl) {
        popup = m_pVolumeControl;
        name = "m_pVolumeControl closed";
    }
    if (!popup) {
        return false;
    }
    // A deactivation with the cursor inside the popup counts as a click on the popup, so it is
    // activated again and kept open.
    if (popup->isVisible() && popup->geometry().contains(QCursor::pos())) {
        // The click that took the focus landed on the popup itself.
        popup->activateWindow();
        popup->raise();
        return true;
    }
    // Otherwise the popup is closed and its member cleared, so the next click builds a new one.
    popup->close();
    m_bShowPrompt = true;
    KD_LOG << "Second menu closed:" << popup;
    KD_LOG << name;
    if (popup == m_pAudioSelectMenu) {
        m_pAudioSelectMenu = nullptr;
    } else if (popup == m_pCamSelectMenu) {
        m_pCamSelectMenu = nullptr;
    } else if (popup == m_pMoreMenu) {
        m_pMoreMenu = nullptr;
    } else {
        m_pVolumeControl = nullptr;
    }
    return true;
}

bool CLayoutToolbarDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Deactivation is handled only for the four small popups. Close is handled only for the larger
    // windows below.
    if (event->type() == QEvent::WindowDeactivate && closeDeactivatedPopup(watched)) {
        return true;
    }
    if (event->type() != QEvent::Close) {
        return CBaseDlg::eventFilter(watched, event);
    }
    if (watched == m_pSettingForm) {
        KD_LOG << "m_pSettingForm is closed";
        // Settings closed: ownerless prompts may show again, and the engine hears
        // sigSettingWinClosed.
        m_bShowPrompt = true;
        m_pSettingForm = nullptr;
        emit sigSettingWinClosed();
        return true;
    }
    if (watched == m_pSelectShareContentForm) {
        m_pSelectShareContentForm = nullptr;
        return true;
    }
    if (watched == m_pAttendeesWidget) {
        m_pAttendeesWidget = nullptr;
        return true;
    }
    if (watched == m_pDTMFDlg) {
        m_pDTMFDlg = nullptr;
        return true;
    }
    return CBaseDlg::eventFilter(watched, event);
}

bool CLayoutToolbarDlg::isAnyPopupVisible() const
{
    // The settings, attendee, management and leave windows do not count here.
    const QWidget *popups[] = {m_pAudioSelectMenu, m_pCamSelectMenu,          m_pMoreMenu,
                               m_pVolumeControl,   m_pSelectShareContentForm, m_pDTMFDlg};
    for (const QWidget *popup : popups) {
        if (popup && popup->isVisible()) {
            return true;
        }
    }
    return false;
}

void CLayoutToolbarDlg::slotShowAudioSetting()
{
    // Settings open first; the menu that asked is then closed and its pointer cleared here, not
    // through the filter.
    showSetting(true);
    if (m_pAudioSelectMenu) {
        m_pAudioSelectMenu->close();
        m_pAudioSelectMenu = nullptr;
    }
}

void CLayoutToolbarDlg::slotShowVideoSetting()
{
    showSetting(false);
    if (m_pCamSelectMenu) {
        m_pCamSelectMenu->close();
        m_pCamSelectMenu = nullptr;
    }
}

void CLayoutToolbarDlg::showSetting(bool audio)
{
    // An open settings window is only re-centred; the page asked for is not switched.
    if (m_pSettingForm && m_pSettingForm->isVisible()) {
        KD_LOG << "m_pSettingForm is visible";
        m_pSettingForm->centerWindow();
        return;
    }
    // A hidden settings window left over stops being watched before a new one takes the pointer.
    if (m_pSettingForm) {
        m_pSettingForm->removeEventFilter(this);
    }
    // Deleted on close; the filter then clears the pointer and emits sigSettingWinClosed.
    m_pSettingForm = new CContainerSettingsFormWidget(nullptr);
    connect(m_pSettingForm, &CContainerSettingsFormWidget::closeWindow, this, &CLayoutToolbarDlg::slotOnSettingClose);
    m_pSettingForm->setAttribute(Qt::WA_DeleteOnClose);
    m_pSettingForm->installEventFilter(this);
    m_pSettingForm->setParent(this, POPUP_FLAGS);
    m_pSettingForm->setCurrentPage(audio ? SETTINGS_AUDIO_PAGE : SETTINGS_VIDEO_PAGE);
    m_pSettingForm->show();
    m_pSettingForm->activateWindow();
    m_pSettingForm->raise();
}

// The bar is shown again when settings close.
void CLayoutToolbarDlg::slotOnSettingClose()
{
    show();
}

void CLayoutToolbarDlg::slotOnShareClicked()
{
    // The picker does not open while own content is being sent, or when the SDK lists no sources.
    if (CCallController::getInstance().getContentStreamStatus() == enums::ContentStreamStatus_SendingContentStarted) {
        KD_LOG << "Can not share for SendingContentStarted";
        return;
    }
    const std::vector<kd::engine::KDContentSourceInfo> sources = CKDSdkManager::getInstance()->getContentSourceList();
    if (sources.empty()) {
        KD_LOG << "Can not share for nContentSourceInfos is empty";
        return;
    }
    // An existing picker is only shown again; its sources are not reloaded.
    if (m_pSelectShareContentForm) {
        m_pSelectShareContentForm->show();
        return;
    }
    // The picker is parented to the bar's parent window and is modal to it. It deletes itself on
    // close, and the filter clears the pointer then.
    m_pSelectShareContentForm = new CSelectShareContent(parentWidget());
    m_pSelectShareContentForm->setWindowModality(Qt::WindowModal);
    m_pSelectShareContentForm->installEventFilter(this);
    m_pSelectShareContentForm->setContentSources(sources);
    m_pSelectShareContentForm->setShareAudioChecked(false);
    m_pSelectShareContentForm->setFluencyFirstChecked(false);
    m_pSelectShareContentForm->show();
}

void CLayoutToolbarDlg::closeSelectShareContentForm()
{
    if (m_pSelectShareContentForm) {
        m_pSelectShareContentForm->close();
    }
}

void CLayoutToolbarDlg::slotOnDTMFClicked()
{
    if (!m_pDTMFDlg) {
        // The dial pad, like the picker, belongs to the bar's parent window and clears its pointer
        // through the filter on close.
        m_pDTMFDlg = new CDTMFDlg(parentWidget());
        m_pDTMFDlg->setAttribute(Qt::WA_DeleteOnClose);
        m_pDTMFDlg->setWindowModality(Qt::WindowModal);
        m_pDTMFDlg->installEventFilter(this);
    }
    m_pDTMFDlg->show();
}

void CLayoutToolbarDlg::slotOnAttendeesClicked()
{
    openAttendessWindow();
}

void CLayoutToolbarDlg::openAttendessWindow()
{
    if (!m_pAttendeesWidget) {
        // Built with the bar as parent, then re-parented with its own window flags, so it is a
        // window owned by the bar.
        m_pAttendeesWidget = new CAttendessWidgets(this);
        m_pAttendeesWidget->setParent(this, m_pAttendeesWidget->windowFlags());
        m_pAttendeesWidget->installEventFilter(this);
    }
    // Asked for from a window in front of the call (the whiteboard's
    // toolbar), the list comes to the front, as the management window does.
    m_pAttendeesWidget->show();
    m_pAttendeesWidget->activateWindow();
    m_pAttendeesWidget->raise();
}

// ---- conference management ------------------------------------------------

void CLayoutToolbarDlg::slotOnConfMngtClicked()
{
    openManagerWindow();
}

void CLayoutToolbarDlg::openManagerWindow()
{
    // Without a conference-control page, the attendee list opens instead, but only if participants
    // can be listed and the call is not to one person.
    if (!models::CConferenceControlPage::exists()) {
        KD_LOG << "No conference-control page; attendees instead";
        if (CAttendeesButton::canListParticipants() && !isPointToPointCall()) {
            openAttendessWindow();
        }
        return;
    }
    if (!m_pConfMngtDlg) {
        m_pConfMngtDlg = new CConfMngtDlg(nullptr);
        m_pConfMngtDlg->setParent(this, POPUP_FLAGS);
        connect(m_pConfMngtDlg, &CConfMngtDlg::sigClose, this, &CLayoutToolbarDlg::slotOnConfMngtDlgClosed);
    }
    // The page is reloaded only when the window was hidden; a visible one just comes to the front.
    if (!m_pConfMngtDlg->isVisible()) {
        m_pConfMngtDlg->updatePage();
    }
    m_pConfMngtDlg->show();
    m_pConfMngtDlg->activateWindow();
    m_pConfMngtDlg->raise();
}

void CLayoutToolbarDlg::releaseConfMngtPage()
{
    if (!m_pConfMngtDlg) {
        return;
    }
    // The page is released on every call, and the window is only hidden, not deleted;
    // openManagerWindow reloads the page next time.
    m_pConfMngtDlg->releasePage();
    if (m_pConfMngtDlg->isVisible()) {
        m_pConfMngtDlg->hide();
    }
}

void CLayoutToolbarDlg::slotOnConfMngtDlgClosed()
{
    // While content is being sent, the bar is not shown again.
    if (CCallController::getInstance().getContentStreamStatus() != enums::ContentStreamStatus_SendingContentStarted) {
        KD_LOG << "Show again to active, not lost focus";
        show();
    }
    releaseConfMngtPage();
}

void CLayoutToolbarDlg::closeWindows()
{
    releaseConfMngtPage();
}

void CLayoutToolbarDlg::slotConfMngtVisible(bool controllable)
{
    KD_LOG << "controllable:" << controllable;
    // Management needs both the controllable answer and a control page. The attendee button shows
    // only when management does not, participants can be listed and the call is not to one person.
    const bool management = controllable && models::CConferenceControlPage::exists();
    ui->m_pBtnConfMngt->setVisible(management);
    const bool attendees = CAttendeesButton::canListParticipants() && !management && !isPointToPointCall();
    ui->m_pBtnAttendees->setShowAllowed(attendees);
    ui->m_pBtnAttendees->setVisible(attendees);
}

void CLayoutToolbarDlg::checkControllable()
{
    KD_LOG << "checkControllable";
    // The SDK query runs off the GUI thread, and a missing SDK counts as not controllable.
    m_controllableWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [] {
        CKDSdkManager *sdk = CKDSdkManager::getInstance();
        return sdk && sdk->conferenceControllable();
    }));
}

// ---- hang-up -----------------------------------------------------------------

void CLayoutToolbarDlg::slotOnBtnHangupClicked()
{
    // The confirmation is built on demand and dropped on every answer or close.
    if (!m_pAlertWidget) {
        m_pAlertWidget = new AlertDlg(nullptr);
        m_pAlertWidget->setParent(this, POPUP_FLAGS);
        connect(m_pAlertWidget, &AlertDlg::sigClickButton3, this, &CLayoutToolbarDlg::slotAlertWidgetBtn3);
        connect(m_pAlertWidget, &AlertDlg::sigCloseWindow, this, &CLayoutToolbarDlg::slotCloseAlertWidget);
    }
    m_pAlertWidget->setButton1Text(tr("Leave"));
    m_pAlertWidget->setButton2Text(tr("Cancel"));
    m_pAlertWidget->setContent(tr("Are you sure to leave the meeting?"));
    // UniqueConnection keeps repeated Hangup clicks on an open confirmation from connecting Leave
    // and Cancel twice.
    connect(m_pAlertWidget, &AlertDlg::sigClickButton1, this, &CLayoutToolbarDlg::slotAlertWidgetBtn1,
            Qt::UniqueConnection);
    connect(m_pAlertWidget, &AlertDlg::sigClickButton2, this, &CLayoutToolbarDlg::slotAlertWidgetBtn2,
            Qt::UniqueConnection);
    m_pAlertWidget->setCloseButtonVisible(false);
    m_pAlertWidget->show();
    m_pAlertWidget->activateWindow();
    m_pAlertWidget->raise();
}

void CLayoutToolbarDlg::dropAlertWidget()
{
    if (!m_pAlertWidget) {
        return;
    }
    // All its connections to this object are cut before deleteLater, so no more signals arrive
    // from a widget about to go.
    disconnect(m_pAlertWidget, nullptr, this, nullptr);
    m_pAlertWidget->deleteLater();
    m_pAlertWidget = nullptr;
}

void CLayoutToolbarDlg::slotAlertWidgetBtn1()
{
    // Only a whiteboard being sent is stopped here before hanging up.
    if (CCallController::getInstance().getContentStreamStatus() ==
        enums::ContentStreamStatus_SendingWhiteBoardStarted) {
        CKDSdkManager::getInstance()->stopContent();
    }
    CCallController::getInstance().hangUp();
    dropAlertWidget();
}

void CLayoutToolbarDlg::slotAlertWidgetBtn2()
{
    dropAlertWidget();
}

void CLayoutToolbarDlg::slotAlertWidgetBtn3()
{
    dropAlertWidget();
}

void CLayoutToolbarDlg::slotCloseAlertWidget()
{
    dropAlertWidget();
}

// ---- call state and devices ----------------------------------------------------

void CLayoutToolbarDlg::slotOnCallStatusChanged(enums::CallStatus callStatus)
{
    KD_LOG << "callStatus" << callStatus;
    // On connect, the buttons are re-read and the controllable check starts. Participant polling
    // runs only for calls that are not to one person.
    if (callStatus == enums::Connected) {
        checkMicStatus();
        checkCameraStatus();
        checkControllable();
        // A call to one person has no meeting whose participants the server
        // could list.
        if (isPointToPointCall()) {
            ui->m_pBtnAttendees->stopParticipantPolling();
            ui->m_pBtnAttendees->setShowAllowed(false);
        } else {
            ui->m_pBtnAttendees->startParticipantPolling();
        }
        return;
    }
    // Any other status releases the management page and closes each tracked window; the four small
    // popups are not in this list. Ended also hides management and share and stops polling.
    releaseConfMngtPage();
    QWidget *windows[] = {m_pSettingForm, m_pSelectShareContentForm, m_pAttendeesWidget, m_pAlertWidget, m_pDTMFDlg};
    for (QWidget *window : windows) {
        if (window) {
            window->close();
        }
    }
    if (callStatus == enums::Ended) {
        ui->m_pBtnConfMngt->hide();
        ui->m_pBtnShare->hide();
        ui->m_pBtnAttendees->stopParticipantPolling();
    }
}

void CLayoutToolbarDlg::slotOnDeviceAdded(kd::engine::KDDevice device)
{
    KD_LOG << "type:" << device.type;
    onDeviceChanged(device.type);
}

void CLayoutToolbarDlg::slotOnDeviceRemoved(kd::engine::KDDevice device)
{
    KD_LOG << "type:" << device.type;
    onDeviceChanged(device.type);
}

void CLayoutToolbarDlg::onDeviceChanged(int type)
{
    // A change of microphone or speaker rebuilds the audio menu only if it is open, so that it
    // lists the current devices; a camera change does the same for the camera menu.
    if (type == kd::engine::KD_DEVICE_MIC || type == kd::engine::KD_DEVICE_SPEAKER) {
        if (!m_pAudioSelectMenu) {
            KD_LOG << "m_pAudioSelectMenu is nullptr";
            return;
        }
        KD_LOG << "refresh audio menu";
        m_pAudioSelectMenu->close();
        m_pAudioSelectMenu = nullptr;
        slotOnBtnSelectMicClicked();
    } else if (type == kd::engine::KD_DEVICE_CAMERA) {
        if (!m_pCamSelectMenu) {
            KD_LOG << "m_pCamSelectMenu is nullptr";
            return;
        }
        KD_LOG << "refresh camera menu";
        m_pCamSelectMenu->close();
        m_pCamSelectMenu = nullptr;
        slotOnBtnSelectCameraClicked();
    }
}

// ---- window ------------------------------------------------------------------

void CLayoutToolbarDlg::setFullScreenParent(QWidget *titleBar, QRect geometry)
{
    // This title bar is shown at the given place with the bar and hidden with it.
    m_pWgtTitleBar = titleBar;
    m_titleBarGeometry = geometry;
}

// Presses on the bar itself are dropped; none reach the base class.
void CLayoutToolbarDlg::mousePressEvent(QMouseEvent * /*event*/)
{
}

void CLayoutToolbarDlg::showEvent(QShowEvent *event)
{
    KD_LOG << "isVisible:" << isVisible();
    if (m_pWgtTitleBar) {
        m_pWgtTitleBar->move(m_titleBarGeometry.topLeft());
        m_pWgtTitleBar->show();
        KD_LOG << "m_pWgtTitleBar" << m_pWgtTitleBar->geometry();
    }
    // The scaler takes the bar's size at each show as its base.
    m_dpiScaler.init(width(), height(), this);
    CBaseDlg::showEvent(event);
}

void CLayoutToolbarDlg::hideEvent(QHideEvent *event)
{
    KD_LOG << "isVisible:" << isVisible();
    if (m_pWgtTitleBar) {
        m_pWgtTitleBar->hide();
    }
    CBaseDlg::hideEvent(event);
}

void CLayoutToolbarDlg::changeEvent(QEvent *event)
{
    // Window-state changes are only logged, and the event is not passed to the base class.
    if (event->type() == QEvent::WindowStateChange) {
        KD_LOG << "windowState:" << windowState();
    }
}

void CLayoutToolbarDlg::onDpiChanged()
{
    const double scale = m_fStretchFactor;
    KD_LOG << "scale:" << scale;
    setStyleSheet(QString());
    setStyleSheetByScale(STYLE_BASE);
    m_dpiScaler.scaleWindow(scale, this);
    checkMicStatus();
    checkCameraStatus();
    setLayoutMode(m_layoutMode);
    // Redraws Volume from its own checked state; the false muted argument is not used.
    refreshVolumeBtnStatus(false, false);
    updateScaledIcons();
    // At 1.5, every tool button's icon is int(36 * 1.5) = 54 pixels and the two arrows' icons are
    // 18.
    const QSize iconSize(int(TOOL_ICON_SIZE * scale), int(TOOL_ICON_SIZE * scale));
    for (QToolButton *button : findChildren<QToolButton *>()) {
        button->setIconSize(iconSize);
    }
    // An icon, not the style sheet's image: Qt reads "@2x" files as
    // pictures for a doubled pixel ratio and would draw them at 1x size.
    for (QPushButton *arrow : {ui->m_pBtnSelectMicUp, ui->m_pBtnSelectCameraUp}) {
        arrow->setIcon(QIcon(CToolbarIcons::path(CToolbarIcons::DeviceArrow, scale)));
        arrow->setIconSize(QSize(int(ARROW_ICON_SIZE * scale), int(ARROW_ICON_SIZE * scale)));
    }
    ui->m_pBtnConfMngt->setScale(scale);
    ui->m_pBtnAttendees->updateScale(scale);
    // The layout engine places the bar anew for a new scale; the first scale
    // is learnt while the bar is being shown, which must not hide it again.
    if (m_bScaleKnown) {
        hide();
    }
    m_bScaleKnown = true;
}

} // namespace views
} // namespace kd_app
