/*
 * The call window: a frameless frame around the video area, with a title bar showing the call's
 * number, duration, network rating and encryption, and window buttons. The call controller's
 * status changes drive it: dialing or an incoming meeting shows the waiting panel, an incoming
 * call shows the answer panel, connecting starts the clock and shows the video area, and ending
 * hides them all. The waiting and answer panels are separate frameless windows placed over the
 * area below the title bar on every move or resize. The window switches between normal, maximised,
 * full screen and a compact always-on-top strip; each switch resizes it, rearranges the title bar
 * and tells the video area its new geometry.
 */
#include "clayoutbackgrounddlg.h"

#include <cmath>

#include <QCloseEvent>
#include <QScreen>
#include <QTimer>

#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "ui_clayoutbackgrounddlg.h"
#include "views/base/cdisplayscale.h"
#include "views/base/cwindowflags.h"
#include "views/call/callinvitewidget.h"
#include "views/call/callwaitingwidget.h"
#include "views/call/ceventfilter.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/compactwidget.h"
#include "views/call/toolbar/clayouttoolbardlg.h"

namespace kd_app {
namespace views {

using helpers::CUserConfigUtils;
using models::CCallController;
using models::CKDSdkManager;
using models::CLoginManager;

namespace {

// Each switch of flags starts from these; compact mode adds only staying on top.
const Qt::WindowFlags BASE_FLAGS =
    Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint;
// The base name of the style sheets, to which the scale's variant is added.
const char STYLE_BASE[] = ":/resources/qss/layout-background-dlg";
// The rating's images, level 1 to 5.
const char *const QUALITY_IMAGES[] = {
    ":/resources/images/icon_call_quality_level1.png", ":/resources/images/icon_call_quality_level2.png",
    ":/resources/images/icon_call_quality_level3.png", ":/resources/images/icon_call_quality_level4.png",
    ":/resources/images/icon_call_quality_level5.png"};
// Shown from dialing or an incoming meeting until the clock's first tick.
const char ZERO_DURATION[] = "00:00:00";

constexpr int TITLE_BAR_HEIGHT = 40;
constexpr int SIDE_MAX_WIDTH = 300;
constexpr int NORMAL_WIDTH = 1280;
constexpr int NORMAL_HEIGHT = 760;
constexpr int ICON_SIZE = 24;
constexpr int DURATION_WIDTH = 100;
constexpr int WINDOW_BUTTON_SIZE = 40;
constexpr int FRAME_BORDER = 2;
constexpr int COMPACT_OFFSET = 50;
constexpr int DURATION_TICK_MS = 1000;
// Call types compared with getCallTypes: a point-to-point call never shows the full screen button
// on connecting, and a content-only call redraws its layout.
constexpr int POINT_TO_POINT_CALL = 2;
constexpr int CONTENT_ONLY_CALL = 3;
// The best of the five levels, and the rating set as each call starts.
constexpr int BEST_QUALITY = 5;

// Ended and idle both count as no call; every other status is a call in some stage.
bool noCall(enums::CallStatus status)
{
    return status == enums::Idle || status == enums::Ended;
}

CCallController &calls()
{
    return CCallController::getInstance();
}

// Every connection of the frame is made by the names of its signals and
// slots; a wrong name only warns at run time, so each one is checked.
void connectChecked(const QObject *sender, const char *signal, const QObject *receiver, const char *slot)
{
    // Old-style string connect: a misspelt signature is found only here, at run time.
    const bool connected = QObject::connect(sender, signal, receiver, slot);
    if (!connected) {
        KD_WARN << "Failed to connect" << signal << "to" << slot;
    }
    // Debug builds stop at a failed connection; release builds only warn.
    Q_ASSERT_X(connected, "CLayoutBackgroundDlg", signal);
}

} // namespace

namespace {

// Created on first getInstance and never reset in this file.
CLayoutBackgroundDlg *g_pInstance = nullptr;

} // namespace

// Creates the window on first use, with no parent.
CLayoutBackgroundDlg *CLayoutBackgroundDlg::getInstance()
{
    if (!g_pInstance) {
        g_pInstance = new CLayoutBackgroundDlg(nullptr);
    }
    return g_pInstance;
}

CLayoutBackgroundDlg *CLayoutBackgroundDlg::existingInstance()
{
    return g_pInstance;
}

// The child windows must exist before initConnections, which connects their signals.
CLayoutBackgroundDlg::CLayoutBackgroundDlg(QWidget *parent)
    : CBaseDlg(parent), m_pUi(std::make_unique<Ui::CLayoutBackgroundDlg>())
{
    m_pUi->setupUi(this);
    setWindowFlags(BASE_FLAGS);
    // The window centres itself on every show it makes outside compact and
    // full screen, the first one included.
    m_bCenterOnFirstShow = false;
    // Also creates the event filter installed at the end of this constructor.
    initChildWindows();
    initConnections();
    // The title bar and the frame both pass through the same filter.
    m_pUi->m_pWgtTitleBar->installEventFilter(m_pEventFilter.get());
    installEventFilter(m_pEventFilter.get());
}

// The timer goes first, so no tick reaches a window being torn down.
CLayoutBackgroundDlg::~CLayoutBackgroundDlg()
{
    KD_LOG << "destroy";
    m_pCallDurationTimer.reset();
    delete m_pLayoutPeopleSettingDlg;
    // The panels are detached before deletion.
    for (QWidget *panel : {static_cast<QWidget *>(m_pCallWaitingWidget), static_cast<QWidget *>(m_pCallInviteWidget)}) {
        panel->setParent(nullptr);
        delete panel;
    }
    m_pEventFilter.reset();
}

// The title height is read before any scale is applied, so at first it uses scale 1.
void CLayoutBackgroundDlg::initChildWindows()
{
    setWindowTitle(QObject::tr("PRODUCT_NAME"));
    m_nTitleHeight = titleBarHeight();

    // Placed just inside the frame, below the title bar.
    m_pLayoutPeopleSettingDlg = new CLayoutPeopleSettingDlg(this);
    m_pLayoutPeopleSettingDlg->setTitleBarHeight(titleBarHeight());
    m_pLayoutPeopleSettingDlg->move(FRAME_BORDER, titleBarHeight() + FRAME_BORDER);
    m_pLayoutPeopleSettingDlg->setRemoteVideoWindows();
    // The video shows from the connect on.
    m_pLayoutPeopleSettingDlg->hide();

    // Created once; the video area gets the same filter the frame uses.
    if (!m_pEventFilter) {
        m_pEventFilter = std::make_unique<CEventFilter>(this);
    }
    m_pLayoutPeopleSettingDlg->setEventFilter(m_pEventFilter.get());

    // Made without a parent and reparented below as frameless splash windows of the frame, so they
    // float over it as windows of their own.
    m_pCallWaitingWidget = new CallWaitingWidget(nullptr);
    m_pCallInviteWidget = new CallInviteWidget(nullptr);
    for (QWidget *panel : {static_cast<QWidget *>(m_pCallWaitingWidget), static_cast<QWidget *>(m_pCallInviteWidget)}) {
        panel->setParent(this, Qt::SplashScreen | Qt::FramelessWindowHint);
        panel->hide();
    }

    // The maximizer shows whichever of the two buttons fits its state, so restore starts hidden.
    m_maximizer.setButtons(m_pUi->m_pBtnMax, m_pUi->m_pBtnRestore);
    m_pUi->m_pBtnRestore->hide();
    m_pUi->m_pBtnFullScreen_Exit->hide();
    // Until a connected call says its streams are encrypted.
    m_pUi->widget_Encryption->hide();
}

void CLayoutBackgroundDlg::initConnections()
{
    CCallController *callController = &calls();
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    // The signatures name their namespaces in full, as the string connect matches them by text.
    connectChecked(callController, SIGNAL(sigCallStatusChanged(kd_app::enums::CallStatus)), this,
                   SLOT(slotOnCallStatusChanged(kd_app::enums::CallStatus)));
    connectChecked(sdk, SIGNAL(eventCallIncoming(kd::engine::KDCallInfo)), this,
                   SLOT(slotOnCallIncoming(kd::engine::KDCallInfo)));
    connectChecked(callController, SIGNAL(sigWaitQueue(int)), this, SLOT(slotOnWaitQueue(int)));
    connectChecked(sdk, SIGNAL(eventNetworkQuality(float)), this, SLOT(slotOnNetworkQuality(float)));
    connectChecked(m_pUi->m_pBtnNetworkQuality, SIGNAL(clicked()), this, SLOT(slotOnNetworkQualityClicked()));
    connectChecked(m_pUi->m_pBtnMin, SIGNAL(clicked()), this, SLOT(slotOnWinMin()));
    connectChecked(m_pUi->m_pBtnMax, SIGNAL(clicked()), this, SLOT(slotOnWinMax()));
    connectChecked(m_pUi->m_pBtnRestore, SIGNAL(clicked()), this, SLOT(slotOnWinRestore()));
    connectChecked(m_pUi->m_pBtnFullScreen, SIGNAL(clicked()), this, SLOT(slotOnWinFullScreen()));
    connectChecked(m_pUi->m_pBtnFullScreen_Exit, SIGNAL(clicked()), this, SLOT(slotOnWinFullScreenExit()));
    connect(models::CLinguist::getInstance(), &models::CLinguist::sigLanguageChanged, this,
            [this] { slotOnLanguageChanged(); });
    connectChecked(m_pCallWaitingWidget, SIGNAL(sigHangUp()), this, SLOT(slotOnCallWaitingWidgetHangUp()));
    connectChecked(m_pCallInviteWidget, SIGNAL(sigAcceptCall(bool)), this, SLOT(slotOnAcceptCall(bool)));
    connectChecked(m_pCallInviteWidget, SIGNAL(sigHangUp()), this, SLOT(slotOncallInviteHangup()));
    connectChecked(m_pLayoutPeopleSettingDlg, SIGNAL(sigSwitchFullScreen()), this, SLOT(slotOnSwitchFullScreen()));
    connectChecked(m_pLayoutPeopleSettingDlg, SIGNAL(sigFullScreenButtonVisible(bool)), this,
                   SLOT(slotFullScreenButtonVisible(bool)));
}

// ---- helpers -----------------------------------------------------------------

double CLayoutBackgroundDlg::scale() const
{
    // A stretch factor not yet set counts as 1.
    return m_fStretchFactor > 0 ? m_fStretchFactor : 1.0;
}

int CLayoutBackgroundDlg::titleBarHeight() const
{
    return qRound(TITLE_BAR_HEIGHT * scale());
}

bool CLayoutBackgroundDlg::isCallConnected() const
{
    return calls().getCallStatus() == enums::Connected;
}

CbackgroundWidget *CLayoutBackgroundDlg::getScreenDrawingWidget() const
{
    return m_pLayoutPeopleSettingDlg ? m_pLayoutPeopleSettingDlg->getScreenDrawingWidget() : nullptr;
}

// 3725 seconds gives "01:02:05"; a negative count gives "00:00:00"; beyond 99 hours the hours take
// more digits, as "100:00:00".
QString CLayoutBackgroundDlg::formatCallDuration(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    // Minutes within the hour: 3725 minus 3600 leaves 125, so 2.
    const qint64 minutes = (seconds - 3600 * hours) / 60;
    const qint64 rest = seconds % 60;
    // Pads to two digits without ever cutting.
    const auto part = [](qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    return part(hours) + QLatin1Char(':') + part(minutes) + QLatin1Char(':') + part(rest);
}

QString CLayoutBackgroundDlg::numberWithoutPassword(const QString &number)
{
    return models::CCallController::withoutPassword(number);
}

// What the number label shows in the current call state.
QString CLayoutBackgroundDlg::currentNumberText() const
{
    // Dialing shows what was dialed, connected shows the far end; other states show nothing.
    switch (calls().getCallStatus()) {
    case enums::Dialing:
        return numberWithoutPassword(calls().getPeerNameOrConfNumber());
    case enums::Connected:
        return numberWithoutPassword(QString::fromStdString(calls().getCallInfo().peer));
    default:
        return QString();
    }
}

// The panel covers the frame below its title bar, in screen coordinates since the frame is a
// top-level window.
void CLayoutBackgroundDlg::placeOverlay(QWidget *panel)
{
    // At scale 1 in a 760 high window the panel is 720 high and starts 40 below the frame's top;
    // in full screen it covers all of it.
    const int title = m_bFullScreen ? 0 : titleBarHeight();
    panel->setFixedSize(width(), qMax(0, height() - title));
    panel->move(x(), y() + title);
}

// The answer panel is hidden first so only one of the two panels shows.
void CLayoutBackgroundDlg::showWaitingPanel(const QString &number)
{
    m_pCallInviteWidget->hide();
    m_pCallWaitingWidget->onSetMeetingNumber(number);
    m_pCallWaitingWidget->show();
    placeOverlay(m_pCallWaitingWidget);
}

void CLayoutBackgroundDlg::placeVisibleOverlays()
{
    for (QWidget *panel : {static_cast<QWidget *>(m_pCallInviteWidget), static_cast<QWidget *>(m_pCallWaitingWidget)}) {
        if (panel->isVisible()) {
            placeOverlay(panel);
        }
    }
}

// Size first, then position, as onCallConnected also does.
void CLayoutBackgroundDlg::tellEngineGeometry()
{
    m_pLayoutPeopleSettingDlg->onParentResized(geometry());
    m_pLayoutPeopleSettingDlg->onParentMoved(x(), y());
}

// ---- call state --------------------------------------------------------------

void CLayoutBackgroundDlg::slotOnCallStatusChanged(kd_app::enums::CallStatus callStatus)
{
    KD_LOG << "callStatus:" << callStatus;
    // Each state rebuilds what the title bar and panels show for it.
    switch (callStatus) {
    case enums::Idle:
    case enums::Ended:
        // Compact mode is left first, so the frame gets back its normal flags and size before it
        // is hidden.
        if (m_bCompact) {
            setCompactMode(false);
        }
        m_pUi->m_pLblConfNumber->clear();
        m_pCallWaitingWidget->onSetPeopleNumber(QString());
        m_pCallWaitingWidget->hide();
        m_pCallInviteWidget->hide();
        m_pLayoutPeopleSettingDlg->hide();
        if (m_pCallDurationTimer) {
            m_pCallDurationTimer->stop();
        }
        setEncrypted(false);
        break;
    case enums::Dialing:
        m_pUi->m_pLblCallDuration->setText(ZERO_DURATION);
        setNetworkQuality(BEST_QUALITY);
        m_pUi->m_pLblConfNumber->setText(currentNumberText());
        showWaitingPanel(currentNumberText());
        slotFullScreenButtonVisible(false);
        break;
    // Only the duration and the rating are reset; the panels are left as they were.
    case enums::Reserved3:
        m_pUi->m_pLblCallDuration->setText(ZERO_DURATION);
        setNetworkQuality(BEST_QUALITY);
        break;
    case enums::ConfIncoming:
        m_pUi->m_pLblCallDuration->setText(ZERO_DURATION);
        setNetworkQuality(BEST_QUALITY);
        m_pUi->m_pLblConfNumber->clear();
        showWaitingPanel(calls().getPureConfNumber());
        slotFullScreenButtonVisible(false);
        break;
    case enums::Connected:
        onCallConnected();
        break;
    default:
        break;
    }
}

// The clock starts at connecting, so the duration counts connected time only.
void CLayoutBackgroundDlg::onCallConnected()
{
    startCallDurationTimer();
    updatEncryptionStats();
    m_pUi->m_pLblConfNumber->setText(currentNumberText());
    m_pCallInviteWidget->hide();
    m_pCallWaitingWidget->onSetPeopleNumber(QString());
    m_pCallWaitingWidget->hide();
    // A point-to-point call gets no full screen button here; dialing had hidden it.
    if (calls().getCallTypes() != POINT_TO_POINT_CALL) {
        slotFullScreenButtonVisible(true);
    }
    // The far end's video window was handed over once, when the engine was
    // created; the engine keeps it for every call.
    m_pLayoutPeopleSettingDlg->show();
    m_pLayoutPeopleSettingDlg->onParentResized(geometry());
    // In full screen the video area starts right at the frame's border, with no title bar above
    // it.
    m_pLayoutPeopleSettingDlg->move(FRAME_BORDER, (m_bFullScreen ? 0 : titleBarHeight()) + FRAME_BORDER);
    m_pLayoutPeopleSettingDlg->onParentMoved(x(), y());
    m_pLayoutPeopleSettingDlg->initFloatingDlgPos();
    // A content-only call redraws its layout once on connecting.
    if (calls().getCallTypes() == CONTENT_ONLY_CALL) {
        m_pLayoutPeopleSettingDlg->setLayoutModeAndRedraw();
    }
    if (CUserConfigUtils::getInstance()->isFullScreenOnCallConnected()) {
        slotOnWinFullScreen();
    }
}

// The timer is made once, on the first connect, and reused for each later call.
void CLayoutBackgroundDlg::startCallDurationTimer()
{
    if (!m_pCallDurationTimer) {
        m_pCallDurationTimer = std::make_unique<QTimer>();
        m_pCallDurationTimer->setInterval(DURATION_TICK_MS);
        connectChecked(m_pCallDurationTimer.get(), SIGNAL(timeout()), this, SLOT(slotOnTimerRefreshCallDuration()));
    }
    m_pCallDurationTimer->start();
    // Restarted per call, so each call's duration begins at zero.
    m_callClock.start();
}

void CLayoutBackgroundDlg::slotOnTimerRefreshCallDuration()
{
    // No tick reads a clock that never started.
    if (!m_callClock.isValid()) {
        return;
    }
    m_pUi->m_pLblCallDuration->setText(formatCallDuration(m_callClock.elapsed() / 1000));
}

void CLayoutBackgroundDlg::updatEncryptionStats()
{
    kd::engine::KDStats stats;
    if (!CKDSdkManager::getInstance()->getStats(stats)) {
        KD_WARN << "Failed to get the call statistics; the encryption icon stays as it was";
        return;
    }
    // Only the first stream decides; with no streams the lock stays hidden.
    setEncrypted(stats.count > 0 && stats.streams[0].encrypted);
}

// The lock shows only what the connected call's streams say, also when the
// title bar comes back from compact mode.
void CLayoutBackgroundDlg::setEncrypted(bool encrypted)
{
    // Remembered so setInfoVisible can restore the lock when compact mode ends.
    m_bEncrypted = encrypted;
    m_pUi->widget_Encryption->setVisible(encrypted && !m_bCompact);
}

void CLayoutBackgroundDlg::slotOnCallIncoming(kd::engine::KDCallInfo info)
{
    // An incoming call is taken only while no other call is in any stage.
    const enums::CallStatus callStatus = calls().getCallStatus();
    if (!noCall(callStatus)) {
        KD_LOG << "Not proper call status:" << callStatus;
        return;
    }
    const enums::LoginStatus loginStatus = CLoginManager::getInstance().getLoginStatus();
    // A guest sign-in takes calls too.
    if (loginStatus != enums::LoggedIn && loginStatus != enums::AnonymousLoggedIn) {
        KD_LOG << "Not proper login status:" << loginStatus;
        return;
    }
    // What the user was writing over the home window steps aside with it
    // (the window manager), to come back as it was.
    calls().onCallIncoming(info);
    // Auto answer accepts with video unless the call is audio only, and shows no answer panel.
    if (CUserConfigUtils::getInstance()->isAutoAnswer()) {
        KD_LOG << "Call incoming and auto answer";
        calls().acceptCall(!info.isAudioOnly);
        return;
    }
    m_pCallWaitingWidget->hide();
    // The password part of the number is never shown.
    m_pCallInviteWidget->onSetMeetingNumber(numberWithoutPassword(QString::fromStdString(info.peer)));
    m_pCallInviteWidget->setIsAudioOnlyCall(info.isAudioOnly);
    m_pCallInviteWidget->show();
    placeOverlay(m_pCallInviteWidget);
    slotFullScreenButtonVisible(false);
}

void CLayoutBackgroundDlg::slotOnWaitQueue(int queueSize)
{
    m_pCallWaitingWidget->onSetPeopleNumber(QString::number(queueSize));
}

void CLayoutBackgroundDlg::slotOnAcceptCall(bool bIsAudioOnly)
{
    // A refused answer leaves the answer panel up.
    if (!calls().acceptCall(!bIsAudioOnly)) {
        return;
    }
    // Answered, the call joins its meeting first and may wait in its queue:
    // the waiting panel shows that, as for an answer given automatically,
    // and the answer buttons are not pressed twice.
    showWaitingPanel(calls().getPureConfNumber());
}

// The call is declined, then the panel hidden, then the call hung up, in that order.
void CLayoutBackgroundDlg::slotOncallInviteHangup()
{
    calls().declineCall();
    m_pCallInviteWidget->hide();
    calls().hangUp();
}

void CLayoutBackgroundDlg::slotOnCallWaitingWidgetHangUp()
{
    calls().hangUp();
}

// ---- network quality ---------------------------------------------------------

void CLayoutBackgroundDlg::slotOnNetworkQuality(float fQualityRating)
{
    // A rating that is not a number says nothing; a huge one would not fit an int.
    if (!std::isfinite(fQualityRating)) {
        KD_WARN << "Ignored network rating:" << fQualityRating;
        return;
    }
    // Bounded to 0 to 6 and truncated: 3.7 gives 3, 0.2 gives 0, 9 gives 6; setNetworkQuality then
    // clamps 0 to 1 and 6 to 5.
    const float bounded = qBound(0.0f, fQualityRating, float(BEST_QUALITY + 1));
    setNetworkQuality(static_cast<int>(bounded));
}

void CLayoutBackgroundDlg::setNetworkQuality(int iQualityRating)
{
    // Levels run from 1 to 5, so the image index, level minus one, stays within the five images.
    const int level = qBound(1, iQualityRating, BEST_QUALITY);
    if (level == m_nNetworkQuality) {
        return;
    }
    // Kept so an unchanged rating restyles nothing; onDpiChanged clears it to force a new image.
    m_nNetworkQuality = level;
    // The image for the current scale, so the icon stays sharp after a scale change.
    const QString image = CDisplayScale::imageForFactor(QString::fromLatin1(QUALITY_IMAGES[level - 1]), scale());
    m_pUi->m_pBtnNetworkQuality->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(image));
}

void CLayoutBackgroundDlg::slotOnNetworkQualityClicked()
{
    m_pLayoutPeopleSettingDlg->showMediaStatisticsDlg();
}

// ---- maximise, restore, minimise, compact --------------------------------------

void CLayoutBackgroundDlg::slotOnWinMax()
{
    KD_LOG << "maximize";
    m_maximizer.maximize(this);
}

void CLayoutBackgroundDlg::slotOnWinRestore()
{
    KD_LOG << "restore";
    m_maximizer.restore(this);
}

void CLayoutBackgroundDlg::slotOnWinMin()
{
    // An audio-only layout minimises for real; any other layout toggles compact mode instead.
    if (m_pLayoutPeopleSettingDlg->getLayoutMode() == enums::LayoutMode_AudioOnly) {
        showMinimized();
        return;
    }
    // The minimise button then acts as a switch into and out of compact mode.
    setCompactMode(!m_bCompact);
}

void CLayoutBackgroundDlg::slotOnCompactBtnMinClicked()
{
    showMinimized();
}

void CLayoutBackgroundDlg::slotOnCompactBtnRecoverClicked()
{
    setCompactMode(!m_bCompact);
}

QRect CLayoutBackgroundDlg::compactGeometry(const QScreen *screen) const
{
    // The available area, without taskbars, of the given screen.
    const QRect area = screen->availableGeometry();
    const double w = area.width() / 5.0;
    // A fifth of the available width at 16 to 9, plus the title height: 1920 wide at scale 1 gives
    // 384 by 256.
    const double h = w * 9 / 16 + TITLE_BAR_HEIGHT * scale();
    return QRect(area.topLeft() + QPoint(COMPACT_OFFSET, COMPACT_OFFSET), QSize(int(w), int(h)));
}

void CLayoutBackgroundDlg::setCompactMode(bool flag)
{
    KD_LOG << "compact:" << m_bCompact << "->" << flag;
    // The screen first: without one nothing switches, the engine included.
    const QScreen *screen = CWindowMaximizer::targetScreen(this);
    if (!screen) {
        KD_WARN << "Failed to position the screen";
        return;
    }
    // Set before entering or leaving, since what they call reads it, setEncrypted included.
    m_bCompact = flag;
    // The video area switches with the frame.
    m_pLayoutPeopleSettingDlg->setCompactMode(flag);
    if (flag) {
        enterCompactMode(screen);
    } else {
        leaveCompactMode();
    }
    setInfoVisible(!flag);
}

void CLayoutBackgroundDlg::enterCompactMode(const QScreen *screen)
{
    // Full screen and maximised states are left first, so the strip starts from a plain window.
    if (m_bFullScreen) {
        slotOnWinFullScreenExit();
    }
    m_pUi->m_pBtnMin->hide();
    // Restoring reads the maximizer's state, which compact does not change.
    if (m_maximizer.isMaximized()) {
        slotOnWinRestore();
    }
    // Changing the flags hides the window.
    const bool wasVisible = isVisible();
    CWindowFlags::setFlags(this, BASE_FLAGS | Qt::WindowStaysOnTopHint);
    if (wasVisible) {
        show();
    }
    // The compact bar takes the title bar's place at the top of the layout.
    m_pUi->verticalLayout->removeWidget(m_pUi->m_pWgtTitleBar);
    m_pUi->m_pWgtTitleBar->hide();
    if (!m_pCompactWidget) {
        m_pCompactWidget = new CompactWidget(this);
        connectChecked(m_pCompactWidget, SIGNAL(sigMin()), this, SLOT(slotOnCompactBtnMinClicked()));
        connectChecked(m_pCompactWidget, SIGNAL(sigRecover()), this, SLOT(slotOnCompactBtnRecoverClicked()));
    }
    // The strip sits 50 in from the available area's top-left corner.
    const QRect rect = compactGeometry(screen);
    for (QWidget *button :
         {m_pUi->m_pBtnMax, m_pUi->m_pBtnRestore, m_pUi->m_pBtnFullScreen, m_pUi->m_pBtnFullScreen_Exit}) {
        button->hide();
    }
    setFixedSize(rect.size());
    move(rect.topLeft());
    // Told after the frame's new size and place are set.
    tellEngineGeometry();
    m_pUi->verticalLayout->insertWidget(0, m_pCompactWidget);
    m_pCompactWidget->show();
    m_pCompactWidget->setFixedSize(rect.width(), titleBarHeight());
    m_pCompactWidget->onDpiUpdate(scale());
}

void CLayoutBackgroundDlg::leaveCompactMode()
{
    // The compact bar is deleted, not hidden, and made anew on the next entry.
    if (m_pCompactWidget) {
        m_pUi->verticalLayout->removeWidget(m_pCompactWidget);
        delete m_pCompactWidget;
        m_pCompactWidget = nullptr;
    }
    const bool wasVisible = isVisible();
    CWindowFlags::setFlags(this, BASE_FLAGS);
    // A window hidden meanwhile (the call ended) stays hidden: the window
    // manager decides whether it shows.
    if (wasVisible) {
        show();
    }
    // If full screen was entered meanwhile, leaving it puts the title bar back; otherwise this
    // does it.
    if (m_bFullScreen) {
        slotOnWinFullScreenExit();
    } else {
        m_pUi->verticalLayout->insertWidget(0, m_pUi->m_pWgtTitleBar);
        m_pUi->m_pWgtTitleBar->show();
        showWindowButtons();
    }
    // Resizes to the normal scaled size before centring, so centring uses the final size.
    onDpiChanged();
    centerWindowOnScreen();
}

void CLayoutBackgroundDlg::showWindowButtons()
{
    m_pUi->m_pBtnMin->show();
    // Max and restore mirror each other by the maximizer's state.
    m_pUi->m_pBtnMax->setVisible(!m_maximizer.isMaximized());
    m_pUi->m_pBtnRestore->setVisible(m_maximizer.isMaximized());
    m_pUi->m_pBtnFullScreen->show();
    m_pUi->m_pBtnFullScreen_Exit->hide();
}

void CLayoutBackgroundDlg::setInfoVisible(bool visible)
{
    for (QWidget *info :
         {static_cast<QWidget *>(m_pUi->m_pBtnNetworkQuality), static_cast<QWidget *>(m_pUi->m_pLblCallDuration),
          static_cast<QWidget *>(m_pUi->m_pLblConfNumber)}) {
        info->setVisible(visible);
    }
    // The lock shows only if the call said it is encrypted.
    m_pUi->widget_Encryption->setVisible(visible && m_bEncrypted);
}

// ---- full screen -------------------------------------------------------------

void CLayoutBackgroundDlg::slotOnWinFullScreen()
{
    const enums::CallStatus callStatus = calls().getCallStatus();
    if (noCall(callStatus)) {
        KD_WARN << "Can not full screen for invalid call status:" << callStatus;
        return;
    }
    if (m_bFullScreen) {
        return;
    }
    KD_LOG << "full screen";
    // The video area is told there is no title bar above it.
    m_pLayoutPeopleSettingDlg->setTitleBarHeight(0);
    m_bFullScreen = true;
    // Saved so leaving full screen returns to this size and place.
    m_geometryBeforeFullScreen = geometry();
    const QScreen *screen = getDisplayScreen();
    // The fixed size of the normal window would hold the window at its size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showFullScreen();
    if (screen) {
        // Without a window manager nobody else gives the window the screen.
        setGeometry(screen->geometry());
    }
    for (QWidget *button : {m_pUi->m_pBtnMin, m_pUi->m_pBtnMax, m_pUi->m_pBtnRestore, m_pUi->m_pBtnFullScreen}) {
        button->hide();
    }
    m_pUi->m_pBtnFullScreen_Exit->show();

    QWidget *titleBar = m_pUi->m_pWgtTitleBar;
    // Taken after the frame fills the screen, so the title bar spans the screen's width at its
    // top.
    const QRect titleRect(x(), y(), width(), titleBarHeight());
    m_pUi->verticalLayout->removeWidget(titleBar);
    auto *toolbar = qobject_cast<CLayoutToolbarDlg *>(m_pLayoutPeopleSettingDlg->getToolbarDlg());
    if (toolbar) {
        // A window of its own above the video, shown and hidden with the toolbar;
        // it keeps the frame's looks.
        titleBar->setParent(toolbar, Qt::SplashScreen | Qt::FramelessWindowHint);
        // Now a window of its own, the title bar no longer gets the frame's style sheets and is
        // given them here.
        CDisplayScale::applyStyleSheets(titleBar, STYLE_BASE, scale());
        titleBar->setFixedSize(titleRect.size());
        titleBar->move(titleRect.topLeft());
        // The toolbar is told which window to show and hide with itself, and where it goes.
        toolbar->setFullScreenParent(titleBar, titleRect);
        if (toolbar->isVisible()) {
            titleBar->show();
        }
    } else {
        titleBar->hide();
    }
    updatePos4LayoutPeopleDlg();
    tellEngineGeometry();
}

void CLayoutBackgroundDlg::slotOnWinFullScreenExit()
{
    if (!m_bFullScreen) {
        return;
    }
    KD_LOG << "exit full screen";
    // The video area again leaves room for the title bar.
    m_pLayoutPeopleSettingDlg->setTitleBarHeight(titleBarHeight());
    m_bFullScreen = false;
    showNormal();
    if (auto *toolbar = qobject_cast<CLayoutToolbarDlg *>(m_pLayoutPeopleSettingDlg->getToolbarDlg())) {
        toolbar->setFullScreenParent(nullptr, QRect());
    }
    QWidget *titleBar = m_pUi->m_pWgtTitleBar;
    // Back as a plain child of the frame, with the style sheet set on it in full screen removed.
    titleBar->setParent(this);
    // Cleared so the frame's sheets apply to it again.
    titleBar->setStyleSheet(QString());
    titleBar->setMinimumWidth(0);
    titleBar->setMaximumWidth(QWIDGETSIZE_MAX);
    m_pUi->verticalLayout->insertWidget(0, titleBar);
    titleBar->show();
    showWindowButtons();
    // Without a saved geometry the window keeps whatever size leaving full screen gave it.
    if (m_geometryBeforeFullScreen.isValid()) {
        setFixedSize(m_geometryBeforeFullScreen.size());
        move(m_geometryBeforeFullScreen.topLeft());
    }
    updatePos4LayoutPeopleDlg();
    tellEngineGeometry();
}

void CLayoutBackgroundDlg::slotOnSwitchFullScreen()
{
    if (m_bFullScreen) {
        slotOnWinFullScreenExit();
    } else {
        slotOnWinFullScreen();
    }
}

void CLayoutBackgroundDlg::slotFullScreenButtonVisible(bool nflag)
{
    // Hiding the button also leaves full screen, so the window is never stuck in it without the
    // button.
    if (!nflag && m_bFullScreen) {
        slotOnWinFullScreenExit();
    }
    // In full screen and in compact the bar shows other buttons.
    if (nflag && (m_bFullScreen || m_bCompact)) {
        return;
    }
    // The minimise button shows and hides with the full screen button.
    m_pUi->m_pBtnFullScreen->setVisible(nflag);
    m_pUi->m_pBtnMin->setVisible(nflag);
}

// ---- window events -------------------------------------------------------------

void CLayoutBackgroundDlg::updatePos4LayoutPeopleDlg()
{
    // In full screen the video area starts at the frame's border; otherwise below the title bar.
    const int title = m_bFullScreen ? 0 : titleBarHeight();
    m_pLayoutPeopleSettingDlg->setTitleBarHeight(title);
    m_pLayoutPeopleSettingDlg->move(FRAME_BORDER, title + FRAME_BORDER);
}

void CLayoutBackgroundDlg::refreshWindowStateBtns()
{
    // While minimised only the video area is told; nothing is moved.
    if (isMinimized()) {
        m_pLayoutPeopleSettingDlg->onParentMinimized();
        return;
    }
    // Back from minimised, the video area returns only while a call is connected.
    if (m_pLayoutPeopleSettingDlg->isHidden() && isCallConnected()) {
        m_pLayoutPeopleSettingDlg->show();
    }
    updatePos4LayoutPeopleDlg();
}

void CLayoutBackgroundDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        KD_LOG << "Received WindowStateChange";
        refreshWindowStateBtns();
    }
    CBaseDlg::changeEvent(event);
}

void CLayoutBackgroundDlg::closeEvent(QCloseEvent *event)
{
    // Closing the window ends any call before the base class handles the close.
    calls().hangUp();
    CBaseDlg::closeEvent(event);
    emit sigClose();
}

void CLayoutBackgroundDlg::showEvent(QShowEvent *event)
{
    // Minimised, the video area stays hidden and the base class is not called.
    if (isMinimized()) {
        m_pLayoutPeopleSettingDlg->hide();
        m_pLayoutPeopleSettingDlg->onParentMinimized();
        return;
    }
    CBaseDlg::showEvent(event);
    if (m_pLayoutPeopleSettingDlg->isHidden() && isCallConnected()) {
        m_pLayoutPeopleSettingDlg->show();
    }
    // Shows made by the program centre the window; shows the system sends do not move it.
    if (!m_bCompact && !m_bFullScreen && !event->spontaneous()) {
        centerWindowOnScreen();
    }
}

void CLayoutBackgroundDlg::hideEvent(QHideEvent *event)
{
    m_pLayoutPeopleSettingDlg->hide();
    // The system's own hide at iconifying is spontaneous: answering it with
    // another minimise would never end.
    if (!event->spontaneous() && isVisible() && isMinimized()) {
        KD_WARN << "visible! should minimized";
        showMinimized();
    }
    CBaseDlg::hideEvent(event);
}

void CLayoutBackgroundDlg::resizeEvent(QResizeEvent *event)
{
    // The engine hears of the new size only during a connected call, but visible panels always
    // follow.
    CBaseDlg::resizeEvent(event);
    if (isCallConnected()) {
        tellEngineGeometry();
    }
    placeVisibleOverlays();
}

void CLayoutBackgroundDlg::moveEvent(QMoveEvent *event)
{
    CBaseDlg::moveEvent(event);
    // Dragging a maximised window restores it.
    if (m_bMoving && m_maximizer.isMaximized()) {
        slotOnWinRestore();
    }
    if (isCallConnected()) {
        m_pLayoutPeopleSettingDlg->move(FRAME_BORDER, (m_bFullScreen ? 0 : titleBarHeight()) + FRAME_BORDER);
        m_pLayoutPeopleSettingDlg->onParentMoved(x(), y());
    }
    placeVisibleOverlays();
}

void CLayoutBackgroundDlg::onDpiChanged()
{
    const double s = scale();
    KD_LOG << "fStretchFactor:" << s;
    const QScreen *screen = getDisplayScreen();
    // In compact mode the strip is recomputed for the new scale; full screen and maximised keep
    // their size.
    if (m_bCompact) {
        if (screen) {
            const QRect rect = compactGeometry(screen);
            setFixedSize(rect.size());
            move(rect.topLeft());
            if (m_pCompactWidget) {
                m_pCompactWidget->onDpiUpdate(s);
                m_pCompactWidget->setFixedSize(rect.width(), qRound(TITLE_BAR_HEIGHT * s));
            }
        }
    } else if (!m_bFullScreen && !m_maximizer.isMaximized()) {
        // The normal size scales with the factor: 1.5 gives 1920 by 1140.
        setFixedSize(qRound(NORMAL_WIDTH * s), qRound(NORMAL_HEIGHT * s));
        m_pLayoutPeopleSettingDlg->slotOnJudgeMicAndCameraStatus();
    }
    // Cleared so the scaled sheets replace the old ones instead of being merged with them.
    setStyleSheet(QString());
    setStyleSheetByScale(STYLE_BASE);
    m_pUi->m_pLeftWidget->setMaximumWidth(qRound(SIDE_MAX_WIDTH * s));
    m_pUi->m_pRightWidget->setMaximumWidth(qRound(SIDE_MAX_WIDTH * s));
    m_pUi->m_pWgtTitleBar->setMinimumHeight(titleBarHeight());
    m_pUi->m_pWgtTitleBar->setMaximumHeight(titleBarHeight());
    updateDpiSizes();
    m_nTitleHeight = titleBarHeight();
    // The rating's image follows the scale.
    const int rating = m_nNetworkQuality;
    // Clearing the stored level gets past setNetworkQuality's unchanged-level check, so the image
    // follows the new scale; a rating never set stays unset.
    m_nNetworkQuality = 0;
    if (rating > 0) {
        setNetworkQuality(rating);
    }
    if (!screen) {
        KD_WARN << "Can not get valid screen";
        return;
    }
    const QRect area = screen->availableGeometry();
    // A normal window that reaches the screen in either direction is cut to the available area and
    // moved to its corner.
    if (!m_bFullScreen && !m_bCompact && (height() >= area.height() || width() >= area.width())) {
        setFixedSize(area.size());
        move(area.topLeft());
    }
    updatePos4LayoutPeopleDlg();
    tellEngineGeometry();
}

void CLayoutBackgroundDlg::updateDpiSizes()
{
    // The icons and buttons grow with the scale: at 1.5 an icon is 36 square and a window button
    // 60.
    const int icon = qRound(ICON_SIZE * scale());
    m_pUi->m_pBtnNetworkQuality->setFixedSize(icon, icon);
    m_pUi->m_pLblEncryption->setFixedSize(icon, icon);
    m_pUi->m_pLblCallDuration->setFixedWidth(qRound(DURATION_WIDTH * scale()));
    m_pUi->m_pLblConfNumber->setFixedHeight(titleBarHeight());
    const int button = qRound(WINDOW_BUTTON_SIZE * scale());
    for (QWidget *w : {m_pUi->m_pBtnMin, m_pUi->m_pBtnMax, m_pUi->m_pBtnRestore, m_pUi->m_pBtnFullScreen,
                       m_pUi->m_pBtnFullScreen_Exit}) {
        w->setFixedSize(button, button);
    }
}

// A change of language keeps what the window says about the call.
void CLayoutBackgroundDlg::slotOnLanguageChanged()
{
    // The number and duration texts are rebuilt too: connected reads the clock, a call before
    // connecting shows zero, no call leaves the duration as it was.
    setWindowTitle(QObject::tr("PRODUCT_NAME"));
    m_pUi->m_pLblConfNumber->setText(currentNumberText());
    const enums::CallStatus callStatus = calls().getCallStatus();
    if (callStatus == enums::Connected && m_callClock.isValid()) {
        slotOnTimerRefreshCallDuration();
    } else if (!noCall(callStatus)) {
        m_pUi->m_pLblCallDuration->setText(ZERO_DURATION);
    }
}

} // namespace views
} // namespace kd_app
