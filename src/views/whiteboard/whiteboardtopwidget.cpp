/*
 * Builds the whiteboard sender's toolbar from its form and hands the microphone, camera and volume
 * buttons, with their menu buttons, to a CSharingToolbarControls that does their work. The
 * remaining buttons become signals for the owners. The constructor wires everything in
 * initControls, and then readCallState asks whether the conference can be controlled and refreshes
 * the microphone and camera. The scale set by onDpiChanged is kept in m_fScale. The controls read
 * it back through a lambda, and the fold code multiplies the panel and tab heights by it. A filter
 * on the panel keeps the window's mask equal to the panel's geometry.
 */
#include "whiteboardtopwidget.h"

#include <QEvent>
#include <QRegion>

#include "custom_controls/qmenubutton.h"
#include "helpers/clogformat.h"
#include "models/cconferencecontrolpage.h"
#include "models/ckdsdkmanager.h"
#include "models/clinguist.h"
#include "ui_whiteboardtopwidget.h"
#include "views/sharing/csharingtoolbarcontrols.h"
#include "views/sharing/ctabclickguard.h"

namespace kd_app {
namespace views {

using models::CKDSdkManager;

namespace {

// Folder of the drawing pictures in the resources; drawingImage appends a file name to it.
const char kDrawingImages[] = ":/resources/images/ScreenDrawing/";

// Heights of the toolbar's panel, unfolded and folded to its tab.
constexpr int kPanelHeight = 69;
// At scale 1.5 these become int(69 * 1.5) = 103 and int(15 * 1.5) = 22 pixels.
constexpr int kTabHeight = 15;

QString drawingImage(const char *name)
{
    return QString::fromLatin1(kDrawingImages) + QString::fromLatin1(name);
}

} // namespace

WhiteBoardTopWidget::WhiteBoardTopWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::WhiteBoardTopWidget>())
{
    // The order matters: initControls reads the form's widgets, so setupUi comes first.
    // readCallState refreshes buttons through m_pControls, so it comes after initControls has
    // created the controls.
    ui->setupUi(this);
    initControls();
    readCallState();
}

WhiteBoardTopWidget::~WhiteBoardTopWidget()
{
    KD_LOG;
    // Deleted in the body, so the controls go before QWidget's destructor deletes the child
    // buttons they were given.
    delete m_pControls;
    // After this reset, eventFilter sees a null ui for any events the panel still sends while the
    // children are destroyed, and it skips them.
    ui.reset();
    KD_LOG << "done";
}

void WhiteBoardTopWidget::initControls()
{
    const QString volumeIcon = QStringLiteral(":/resources/images/layout-operationbar/icon_volume_pop.png");
    ui->m_muteBtn->setLook(true, drawingImage("icon_toolbar_unmute.png"), drawingImage("icon_toolbar_mute.png"));
    ui->m_cameraBtn->setLook(true, drawingImage("icon_toolbar_unmute-camera.png"),
                             drawingImage("icon_toolbar_mute-camera.png"));
    ui->m_managerBtn->setLook(false, drawingImage("icon_toolbar_detail.png"), drawingImage("icon_detail_c.png"));
    ui->m_drawBtn->setLook(false, drawingImage("icon_brush_default.png"), drawingImage("icon_brush_click.png"));
    ui->m_pBtnVolume->setLook(true, volumeIcon, volumeIcon);
    ui->m_closeBtn->setLook(true, drawingImage("icon_stopshare.png"), drawingImage("icon_stopshare.png"));
    ui->m_closeBtn->setActiveState();
    // The show-picture button starts at scale 1 until the whiteboard window calls onDpiChanged.
    ui->m_pBtnShowPic->onDpiChanged(1.0);
    // Lets eventFilter follow the panel's resize and move events and keep the mask on it.
    ui->PropertyWidget->installEventFilter(this);

    CSharingToolbarControls::Buttons buttons;
    buttons.mic = ui->m_muteBtn;
    buttons.micMenu = ui->m_pBtnSelectMicUp;
    buttons.camera = ui->m_cameraBtn;
    buttons.cameraMenu = ui->m_pBtnSelectCameraUp;
    buttons.volume = ui->m_pBtnVolume;
    // The lambda reads m_fScale at each call, so a later onDpiChanged reaches the controls without
    // any call to them.
    m_pControls = new CSharingToolbarControls(this, buttons, [this] { return m_fScale; });
    m_pTabGuard = new CTabClickGuard(this);
    // The controls' own signals are passed on unchanged as this toolbar's signals.
    connect(m_pControls, &CSharingToolbarControls::sigRefreshStatus, this, &WhiteBoardTopWidget::sigRefreshStatus);
    connect(m_pControls, &CSharingToolbarControls::sigSettingWinClosed, this,
            &WhiteBoardTopWidget::sigSettingWinClosed);

    connect(ui->m_muteBtn, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotSwitchMic);
    connect(ui->m_cameraBtn, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotSwitchCamera);
    connect(ui->m_managerBtn, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotClickedManagerButton);
    connect(ui->m_drawBtn, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotShowPaintWindow);
    connect(ui->m_closeBtn, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotStopShare);
    connect(ui->m_shareBtnView, &Button_share::mySignal, this, &WhiteBoardTopWidget::slotEntershareBtn);
    connect(ui->m_pBtnShowPic, &QToolButton::clicked, this, &WhiteBoardTopWidget::slotOnBtnShowPicture);
    connect(ui->m_pBtnSelectMicUp, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotOnBtnSelectMicClicked);
    connect(ui->m_pBtnSelectCameraUp, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotOnBtnSelectCameraClicked);
    connect(ui->m_pBtnVolume, &QPushButton::clicked, this, &WhiteBoardTopWidget::slotOnBtnVolumClicked);
    // Without an SDK instance the buttons are refreshed only by readCallState and by language
    // changes.
    if (CKDSdkManager *sdk = CKDSdkManager::getInstance()) {
        connect(sdk, &CKDSdkManager::eventVolume, this, &WhiteBoardTopWidget::slotVolume);
        connect(sdk, &CKDSdkManager::eventMicMutedShow, this, &WhiteBoardTopWidget::slotOnMicMutedShow);
        connect(sdk, &CKDSdkManager::eventVideoMutedShow, this, &WhiteBoardTopWidget::slotOnVideoMutedShow);
    }
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            &WhiteBoardTopWidget::slotOnLanguageChanged);
    // Runs last because it refreshes the microphone and camera through m_pControls.
    retranslateTexts();
}

// Sets the texts given in code. Both initControls and a language change call this.
void WhiteBoardTopWidget::retranslateTexts()
{
    ui->m_pBtnVolume->setText(tr("Volume"));
    ui->m_drawBtn->setText(tr("Drawing"));
    ui->m_closeBtn->setText(tr("Stop"));
    nameManagerButton();
    updateMicButton();
    updateCameraButton();
}

void WhiteBoardTopWidget::slotOnLanguageChanged()
{
    // retranslateUi resets the form's texts, so retranslateTexts runs after it and its texts are
    // the ones that remain.
    ui->retranslateUi(this);
    retranslateTexts();
}

// The menus and popups belong to the shared controls; these getters and isPopupShown only forward.
menuAudioWidget *WhiteBoardTopWidget::audioMenu() const
{
    return m_pControls->audioMenu();
}

menuVideoWidget *WhiteBoardTopWidget::cameraMenu() const
{
    return m_pControls->cameraMenu();
}

CControlVolumeWidget *WhiteBoardTopWidget::volumePopup() const
{
    return m_pControls->volumePopup();
}

CContainerSettingsFormWidget *WhiteBoardTopWidget::settingsPopup() const
{
    return m_pControls->settingsPopup();
}

bool WhiteBoardTopWidget::isPopupShown() const
{
    return m_pControls->isPopupShown();
}

// ---- microphone, camera, speaker -----------------------------------------

void WhiteBoardTopWidget::updateMicButton()
{
    m_pControls->refreshMic();
}

void WhiteBoardTopWidget::updateCameraButton()
{
    m_pControls->refreshCamera();
}

void WhiteBoardTopWidget::updateVolumeButton(bool muted, bool apply)
{
    m_pControls->refreshVolume(muted, apply);
}

void WhiteBoardTopWidget::slotSwitchMic()
{
    m_pControls->switchMic();
}

void WhiteBoardTopWidget::slotSwitchCamera()
{
    m_pControls->switchCamera();
}

void WhiteBoardTopWidget::slotOnMicMutedShow(bool mic_muted)
{
    // The muted value is not used; the button is refreshed from m_pControls.
    Q_UNUSED(mic_muted)
    updateMicButton();
}

// The video value is not used; as with the microphone, the controls refresh the camera button.
void WhiteBoardTopWidget::slotOnVideoMutedShow(int video_muted)
{
    Q_UNUSED(video_muted)
    updateCameraButton();
}

void WhiteBoardTopWidget::slotVolume(kd::engine::KD_DEVICE_TYPE type, kd::engine::KDVolume volume)
{
    // Events for any other device type are dropped. A speaker volume with mute 1 refreshes the
    // button as muted, with apply true.
    if (type == kd::engine::KD_DEVICE_SPEAKER) {
        updateVolumeButton(volume.mute != 0, true);
    }
}

void WhiteBoardTopWidget::slotOnBtnVolumClicked()
{
    m_pControls->openVolume();
}

void WhiteBoardTopWidget::slotOnBtnSelectMicClicked()
{
    m_pControls->openAudioMenu();
}

void WhiteBoardTopWidget::slotOnBtnSelectCameraClicked()
{
    m_pControls->openCameraMenu();
}

void WhiteBoardTopWidget::slotShowAudioSetting()
{
    m_pControls->showAudioSettingFromMenu();
}

void WhiteBoardTopWidget::slotShowVideoSetting()
{
    m_pControls->showVideoSettingFromMenu();
}

void WhiteBoardTopWidget::showSetting(bool audio)
{
    m_pControls->showSetting(audio);
}

// ---- the other buttons ----------------------------------------------------

void WhiteBoardTopWidget::readCallState()
{
    KD_LOG;
    // The manager button stays hidden until an answer says the conference can be controlled.
    ui->m_managerBtn->hide();
    nameManagerButton();
    // Each question gets a new number, and an answer counts only while its number is still the
    // newest. For example, ask 1 goes out, then the next call asks 2, and ask 1's answer comes
    // late: 1 != 2, so it is ignored.
    const int ask = ++m_nControllableAsk;
    CSharingToolbarControls::askControllable(this, [this, ask](bool controllable) {
        if (ask == m_nControllableAsk) {
            slotConfMngtVisible(controllable);
        }
    });
    updateMicButton();
    updateCameraButton();
}

void WhiteBoardTopWidget::nameManagerButton()
{
    // Named for what it opens, which depends on the account's server.
    ui->m_managerBtn->setText(models::CConferenceControlPage::exists() ? tr("Management") : tr("Attendees"));
}

void WhiteBoardTopWidget::slotConfMngtVisible(bool visible)
{
    KD_LOG << "visible:" << visible;
    ui->m_managerBtn->setVisible(visible);
}

void WhiteBoardTopWidget::slotClickedManagerButton()
{
    emit sigClickedManagerButton();
}

void WhiteBoardTopWidget::slotShowPaintWindow()
{
    emit sigOpenWhiteBoardTool();
}

void WhiteBoardTopWidget::slotStopShare()
{
    KD_LOG;
    emit sigClose();
}

void WhiteBoardTopWidget::slotOnBtnShowPicture()
{
    emit sigOnShowPicture();
    // The button hides itself once it has asked for the strip; slotHidePicture offers it again.
    updateShowPicture(false);
}

void WhiteBoardTopWidget::slotHidePicture()
{
    updateShowPicture(true);
}

void WhiteBoardTopWidget::updateShowPicture(bool visible)
{
    KD_LOG << "visible:" << visible;
    ui->m_pBtnShowPic->setVisible(visible);
}

bool WhiteBoardTopWidget::isShowPictureVisible() const
{
    // isHidden reads the button's own flag, so this stays true while the whole toolbar is not
    // shown.
    return !ui->m_pBtnShowPic->isHidden();
}

// ---- folding and scale ----------------------------------------------------

bool WhiteBoardTopWidget::isFolded() const
{
    // Folding hides m_bg and unfolding shows it, so its flag is the fold state.
    return ui->m_bg->isHidden();
}

void WhiteBoardTopWidget::setPanelHeight(int height)
{
    ui->PropertyWidget->setFixedHeight(height);
    // The toolbar keeps its place and width and is as high as its panel, so
    // that the page under a folded toolbar takes the mouse.
    setFixedHeight(height);
}

// The tab toggles the fold. Unfolding always goes ahead, but folding is refused while one of the
// controls' popups is shown. Both directions arm the tab guard with the tab button first. At scale
// 1.5 the toolbar unfolds to 103 pixels and folds to 22.
void WhiteBoardTopWidget::slotEntershareBtn()
{
    if (isFolded()) {
        m_pTabGuard->arm(ui->m_shareBtnView);
        setPanelHeight(int(kPanelHeight * m_fScale));
        ui->m_bg->show();
        return;
    }
    if (m_pControls->isPopupShown()) {
        return;
    }
    m_pTabGuard->arm(ui->m_shareBtnView);
    setPanelHeight(int(kTabHeight * m_fScale));
    ui->m_bg->hide();
}

void WhiteBoardTopWidget::onDpiChanged(double scale)
{
    KD_LOG << "scale:" << scale;
    // The scaler is reset to the current size before it scales.
    m_dpiScaler.init(width(), height(), this);
    m_dpiScaler.scaleWindow(scale, this);
    // Stored before setPanelHeight and before the controls' arrows are scaled, so anything reading
    // the scale through the lambda sees the new value.
    m_fScale = scale;
    setPanelHeight(int(kPanelHeight * scale));
    // A scale change always leaves the toolbar unfolded, at the full panel height.
    ui->m_bg->show();
    m_dpiScaler.scaleWidget(scale, this, false);
    for (QMenuButton *button : {ui->m_drawBtn, ui->m_muteBtn, ui->m_closeBtn, ui->m_cameraBtn, ui->m_managerBtn}) {
        button->updateDpiScale(scale);
    }
    ui->m_pBtnShowPic->onDpiChanged(scale);
    m_pControls->scaleMenuArrows(scale);
    ui->m_pBtnVolume->updateDpiScale(scale);
    // apply false here, where speaker events in slotVolume pass true.
    updateVolumeButton(false, false);
}

void WhiteBoardTopWidget::showEvent(QShowEvent *event)
{
    // Each show resets the scaler to the size the widget has at that moment.
    m_dpiScaler.init(width(), height(), this);
    QWidget::showEvent(event);
}

bool WhiteBoardTopWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The mask follows the panel's geometry in this widget's coordinates. For example, a panel at
    // (0, 0) that is 500 by 69 masks the toolbar to that rectangle.
    if (ui && watched == ui->PropertyWidget && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // Only the panel takes the mouse; beside it the page does.
        setMask(QRegion(ui->PropertyWidget->geometry()));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace views
} // namespace kd_app
