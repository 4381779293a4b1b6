/*
 * Keeps the microphone, camera and speaker buttons in step with the call controller and the
 * engine, and runs the pop-ups those buttons open. Each device menu and the volume pop-up is
 * created on demand and placed under its button by openPopup as a window of its own above the
 * owner. This object's event filter watches them, and a pop-up is closed when it loses activation
 * while the pointer is outside it. The settings pop-up is built the same way, but its member is
 * cleared when its own Close event arrives. askControllable asks the engine on the global thread
 * pool and posts the answer back to the application's thread.
 */
#include "csharingtoolbarcontrols.h"

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QThreadPool>

#include "custom_controls/qmenubutton.h"
#include "helpers/clogformat.h"
#include "helpers/cscaledpixmap.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "views/call/toolbar/ccontrolvolumewidget.h"
#include "views/call/toolbar/menuaudiowidget.h"
#include "views/call/toolbar/menuvideowidget.h"
#include "views/settings/ccontainersettingsformwidget.h"
#include "views/sharing/coverlayrules.h"

namespace kd_app {
namespace views {

using models::CCallController;
using models::CKDSdkManager;

namespace {

// Speaker icons: refreshVolume sets one of them as both the normal and the active icon, so the
// picture follows only the muted state.
const char kVolumeOnIcon[] = ":/resources/images/layout-operationbar/icon_volume_pop.png";
const char kVolumeOffIcon[] = ":/resources/images/layout-operationbar/icon_volumeoff.png";
// Arrow for the device menu buttons, loaded at the owner's display scale by scaleMenuArrows.
const char kMenuArrow[] = ":/resources/images/layout-operationbar/arrow_down.png";
const char kMenuArrowStyle[] = "QPushButton{background: transparent;} QPushButton:hover{background-color: #616161;}";

} // namespace

// Giving setParent window flags makes the pop-up a top-level window tied to the owner, not a child
// drawn inside it. setParent also hides the widget, so each caller shows it afterwards.
void CSharingToolbarControls::floatAbove(QWidget *popup, QWidget *owner)
{
    popup->setParent(owner, Qt::SplashScreen | Qt::FramelessWindowHint);
}

// The scale function is called only when a pop-up is created. The arrows start at scale 1 until
// the owner calls scaleMenuArrows with its own scale.
CSharingToolbarControls::CSharingToolbarControls(QWidget *owner, const Buttons &buttons, std::function<double()> scale)
    : QObject(owner), m_pOwner(owner), m_buttons(buttons), m_scale(std::move(scale))
{
    scaleMenuArrows(1.0);
}

// A menu button that is null or not an abstract button makes qobject_cast return null, and that
// button is skipped. The icon size is set to the loaded pixmap's own size, so the button shows the
// arrow at whatever size the load at this scale produced.
void CSharingToolbarControls::scaleMenuArrows(double scale)
{
    const QPixmap arrow = helpers::CScaledPixmap::load(QString::fromLatin1(kMenuArrow), scale);
    for (QWidget *widget : {m_buttons.micMenu, m_buttons.cameraMenu}) {
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            button->setStyleSheet(QString::fromLatin1(kMenuArrowStyle));
            button->setIcon(QIcon(arrow));
            button->setIconSize(arrow.size());
        }
    }
}

// The pop-ups are separate windows, so the filter is removed from each one that still exists;
// their later events then never reach a destroyed filter. Only the settings pop-up is closed here.
CSharingToolbarControls::~CSharingToolbarControls()
{
    for (QWidget *popup : {static_cast<QWidget *>(m_pAudioSelectMenu), static_cast<QWidget *>(m_pCamSelectMenu),
                           static_cast<QWidget *>(m_pVolumeControl)}) {
        if (popup) {
            popup->removeEventFilter(this);
        }
    }
    closeSetting();
}

menuAudioWidget *CSharingToolbarControls::audioMenu() const
{
    return m_pAudioSelectMenu;
}

menuVideoWidget *CSharingToolbarControls::cameraMenu() const
{
    return m_pCamSelectMenu;
}

CControlVolumeWidget *CSharingToolbarControls::volumePopup() const
{
    return m_pVolumeControl;
}

CContainerSettingsFormWidget *CSharingToolbarControls::settingsPopup() const
{
    return m_pSettingForm;
}

// Does nothing when no settings pop-up is held. The filter is removed before close so that the
// Close event skips eventFilter, which would otherwise emit sigSettingWinClosed.
void CSharingToolbarControls::closeSetting()
{
    if (!m_pSettingForm) {
        return;
    }
    m_pSettingForm->removeEventFilter(this);
    m_pSettingForm->close();
    m_pSettingForm = nullptr;
}

// ---- microphone, camera, speaker -----------------------------------------

void CSharingToolbarControls::refreshMic()
{
    // The normal look with the mute text means the microphone is on; the active look means it is
    // off. In both cases sigRefreshStatus tells listeners that the state was read again.
    if (CCallController::isMicEnabled()) {
        m_buttons.mic->setNormalState();
        m_buttons.mic->setText(tr("Mute"));
    } else {
        m_buttons.mic->setActiveState();
        m_buttons.mic->setText(tr("Unmute"));
    }
    emit sigRefreshStatus();
}

void CSharingToolbarControls::refreshCamera()
{
    if (CCallController::isCameraEnabled()) {
        m_buttons.camera->setNormalState();
        m_buttons.camera->setText(tr("Stop Video"));
    } else {
        m_buttons.camera->setActiveState();
        m_buttons.camera->setText(tr("Enable Video"));
    }
    emit sigRefreshStatus();
}

// With apply false the muted argument is ignored: refreshVolume(true, false) on an unchecked
// button shows the volume-on icon in the normal state.
void CSharingToolbarControls::refreshVolume(bool muted, bool apply)
{
    QMenuButton *button = m_buttons.volume;
    if (apply) {
        button->setChecked(muted);
    } else {
        muted = button->isChecked();
    }
    const QString icon = QString::fromLatin1(muted ? kVolumeOffIcon : kVolumeOnIcon);
    button->setNormalIcon(icon);
    button->setActiveIcon(icon);
    if (muted) {
        button->setActiveState();
    } else {
        button->setNormalState();
    }
}

void CSharingToolbarControls::switchMic()
{
    // The active (red) look stands for a closed microphone.
    const bool wanted = !m_buttons.mic->m_bActive;
    KD_LOG << "isChecked:" << m_buttons.mic->m_bActive;
    // Whatever the engine did, refreshMic then sets the look from the real state. A refused switch
    // therefore flips the button back.
    CCallController::enableMic(wanted);
    if (CCallController::isMicEnabled() != wanted) {
        KD_WARN << "Failed to enableMic:" << m_buttons.mic->m_bActive;
    }
    refreshMic();
}

// Same rule as switchMic, without the failure check: refreshCamera puts the look back if the
// engine did not follow.
void CSharingToolbarControls::switchCamera()
{
    KD_LOG << "isChecked:" << m_buttons.camera->m_bActive;
    CCallController::enableCamera(!m_buttons.camera->m_bActive);
    refreshCamera();
}

// ---- pop-ups ------------------------------------------------------------

void CSharingToolbarControls::openPopup(QWidget *popup, QWidget *button)
{
    // The button's signals stay blocked until this method returns, through showing, activating and
    // placing the pop-up.
    const QSignalBlocker block(button);
    // floatAbove hides the widget while it reparents it, so show comes after it.
    floatAbove(popup, m_pOwner);
    // The filter is installed before show, so even the first WindowDeactivate is seen.
    popup->installEventFilter(this);
    popup->show();
    // An X11 window manager activates a splash window on its own only if it
    // wants to; the pop-up closes when it loses activation, so it takes it.
    popup->raise();
    popup->activateWindow();
    // The button's rectangle in global coordinates: a 40×30 button at screen point (100, 700)
    // gives QRect(100, 700, 40, 30), and popupPosition centres the pop-up under it.
    const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
    popup->move(COverlayRules::popupPosition(at, popup->size()));
    // Stays true until popupDeactivated closes one of these pop-ups or showSetting opens the
    // settings.
    m_bPopupShown = true;
}

void CSharingToolbarControls::openAudioMenu()
{
    KD_LOG << "slotOnBtnSelectMicClicked";
    // A second click while the menu exists does nothing. The menu is created without a parent and
    // receives one in openPopup.
    if (m_pAudioSelectMenu) {
        return;
    }
    auto *menu = new menuAudioWidget(m_scale(), nullptr);
    m_pAudioSelectMenu = menu;
    menu->loadDevices();
    openPopup(menu, m_buttons.micMenu);
    // The settings link closes this menu through showAudioSettingFromMenu.
    connect(menu, &menuAudioWidget::sigShowAudioSetting, this, &CSharingToolbarControls::showAudioSettingFromMenu);
}

void CSharingToolbarControls::openCameraMenu()
{
    KD_LOG << "slotOnBtnSelectCameraClicked";
    if (m_pCamSelectMenu) {
        return;
    }
    auto *menu = new menuVideoWidget(m_scale(), nullptr);
    m_pCamSelectMenu = menu;
    menu->loadDevices();
    openPopup(menu, m_buttons.cameraMenu);
    connect(menu, &menuVideoWidget::sigShowVideoSetting, this, &CSharingToolbarControls::showVideoSettingFromMenu);
}

void CSharingToolbarControls::openVolume()
{
    KD_LOG << "slotOnBtnVolumClicked";
    // The button is refreshed from the engine on every click, even when the pop-up is already
    // open. With no engine instance, a default-constructed KDVolume is used.
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    const kd::engine::KDVolume volume = sdk ? sdk->getVolume(kd::engine::KD_DEVICE_SPEAKER) : kd::engine::KDVolume();
    refreshVolume(volume.mute != 0, true);
    if (m_pVolumeControl) {
        return;
    }
    auto *popup = new CControlVolumeWidget(m_scale(), nullptr);
    m_pVolumeControl = popup;
    popup->initVolume(volume.mute != 0, volume.volume);
    openPopup(popup, m_buttons.volume);
}

void CSharingToolbarControls::showAudioSettingFromMenu()
{
    KD_LOG << "slotShowAudioSetting";
    // The settings open first; then the menu is closed and its member cleared, so the next click
    // on the arrow builds a new menu rather than returning early.
    showSetting(true);
    if (m_pAudioSelectMenu) {
        forget(m_pAudioSelectMenu);
        m_pAudioSelectMenu = nullptr;
    }
}

void CSharingToolbarControls::showVideoSettingFromMenu()
{
    KD_LOG << "slotShowVideoSetting";
    showSetting(false);
    if (m_pCamSelectMenu) {
        forget(m_pCamSelectMenu);
        m_pCamSelectMenu = nullptr;
    }
}

// The filter comes off before close, so no later event of the closing pop-up reaches eventFilter.
void CSharingToolbarControls::forget(QWidget *popup)
{
    popup->removeEventFilter(this);
    popup->close();
}

void CSharingToolbarControls::showSetting(bool audio)
{
    KD_LOG << "audio:" << audio;
    // A visible form is only centred again. A form that exists but is hidden loses the filter and
    // is replaced by a new one.
    if (m_pSettingForm) {
        KD_LOG << "m_pSettingForm is not null";
        if (m_pSettingForm->isVisible()) {
            KD_LOG << "m_pSettingForm is visible";
            m_pSettingForm->centerWindow();
            return;
        }
        m_pSettingForm->removeEventFilter(this);
    }
    m_pSettingForm = new CContainerSettingsFormWidget(nullptr);
    // Closing frees the form. The QPointer then nulls itself, and the Close branch in eventFilter
    // clears it even earlier.
    m_pSettingForm->setAttribute(Qt::WA_DeleteOnClose);
    m_pSettingForm->installEventFilter(this);
    floatAbove(m_pSettingForm, m_pOwner);
    // Page 2 is chosen for audio and page 3 otherwise.
    m_pSettingForm->setCurrentPage(audio ? 2 : 3);
    m_pSettingForm->show();
    m_pSettingForm->raise();
    m_pSettingForm->activateWindow();
    // Reset because the device menu that led here is closed by the caller.
    m_bPopupShown = false;
}

bool CSharingToolbarControls::popupDeactivated(QWidget *popup)
{
    // A deactivation while the cursor is inside the pop-up's geometry does not close it;
    // activation is taken back. Otherwise the pop-up is closed and its member cleared. Any pop-up
    // that is not one of the two menus is taken as the volume pop-up, since eventFilter passes
    // only these three. Both paths return true.
    if (popup->geometry().contains(QCursor::pos())) {
        popup->activateWindow();
        return true;
    }
    KD_LOG << "Second menu closed:" << popup;
    m_bPopupShown = false;
    forget(popup);
    if (popup == m_pAudioSelectMenu) {
        KD_LOG << "m_pAudioSelectMenu closed";
        m_pAudioSelectMenu = nullptr;
    } else if (popup == m_pCamSelectMenu) {
        KD_LOG << "m_pCamSelectMenu closed";
        m_pCamSelectMenu = nullptr;
    } else {
        KD_LOG << "m_pVolumeControl closed";
        m_pVolumeControl = nullptr;
    }
    return true;
}

bool CSharingToolbarControls::eventFilter(QObject *watched, QEvent *event)
{
    // Only WindowDeactivate of the three pop-ups and Close of the settings form are handled here;
    // every other event goes on to QObject.
    if (event->type() == QEvent::WindowDeactivate && watched &&
        (watched == m_pAudioSelectMenu || watched == m_pCamSelectMenu || watched == m_pVolumeControl)) {
        return popupDeactivated(static_cast<QWidget *>(watched));
    }
    if (m_pSettingForm && watched == m_pSettingForm && event->type() == QEvent::Close) {
        KD_LOG << "m_pSettingForm is closed";
        m_pSettingForm = nullptr;
        emit sigSettingWinClosed();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- controllability ------------------------------------------------------

void CSharingToolbarControls::askControllable(QObject *receiver, const char *slot)
{
    // The slot name is copied because the lambda runs later, and the caller's char pointer need
    // not live that long.
    const QByteArray slotName(slot);
    askControllable(receiver, [receiver, slotName](bool controllable) {
        // DirectConnection, because the lambda already runs on qApp's thread, so the slot is
        // called at once.
        QMetaObject::invokeMethod(receiver, slotName.constData(), Qt::DirectConnection, Q_ARG(bool, controllable));
    });
}

void CSharingToolbarControls::askControllable(QObject *receiver, std::function<void(bool)> answer)
{
    KD_LOG;
    // The answer comes back to the graphical thread and finds the receiver
    // only if it still exists then: a call may end, and take the toolbar
    // with it, while the engine is still being asked.
    auto guard = std::make_shared<QPointer<QObject>>(receiver);
    // The engine question runs on a pool thread. The answer is queued to qApp, so the inner lambda
    // runs on the thread qApp lives in.
    QThreadPool::globalInstance()->start([guard, answer = std::move(answer)] {
        CKDSdkManager *sdk = CKDSdkManager::getInstance();
        // No engine instance counts as not controllable.
        const bool controllable = sdk && sdk->conferenceControllable();
        QMetaObject::invokeMethod(
            qApp,
            [guard, answer, controllable] {
                // Both lambdas share one QPointer through the shared pointer. That QPointer is
                // null once the receiver has been destroyed, and the answer is then dropped.
                if (*guard) {
                    answer(controllable);
                }
            },
            Qt::QueuedConnection);
    });
}

} // namespace views
} // namespace kd_app
