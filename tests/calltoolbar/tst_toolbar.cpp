/*
 * Tests the in-call toolbar (CLayoutToolbarDlg) against a test client started once for the whole
 * run, with a fresh toolbar built before each test and destroyed after it. Most tests sign in and
 * join meeting 4001 through connectCall, then drive the toolbar with clicks, slots or injected
 * engine events, and compare what is shown with the engine state. The `settle` helper lets queued
 * engine events reach the toolbar before anything is checked. `cleanup` resets the client between
 * tests, so no call, sign-in or queued failure carries over. Data-driven tests pass engine enums
 * as plain ints, plus setup and check lambdas held as std::function values.
 */
#include <functional>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "statewait.h"
#include "../engine/clogcapture.h"
#include "../login/clientfixture.h"
#include "alertanswerer.h"
#include "calltoolbarfixture.h"
#include "models/cucmapimanager.h"
#include "screendpi.h"
#include "views/call/attendees/cattendeesbutton.h"
#include "views/call/attendees/cattendesswidgets.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/share/cselectsharecontent.h"
#include "views/call/toolbar/ccontrolvolumewidget.h"
#include "views/call/toolbar/cdtmfdlg.h"
#include "views/call/toolbar/clayouttoolbardlg.h"
#include "views/call/toolbar/cmenumorewidget.h"
#include "views/call/toolbar/ctoolbaricons.h"
#include "views/call/toolbar/menuaudiowidget.h"
#include "views/call/toolbar/menuvideowidget.h"
#include "views/settings/ccontainersettingsformwidget.h"

using namespace fixture;
using kd::engine::KDDevice;
using kd_app::models::CUCMApiManager;
using kd_app::views::AlertDlg;
using kd_app::views::CLayoutToolbarDlg;
using kd_app::views::CToolbarIcons;

// Lets CToolbarIcons::Icon be stored in a QTest data column and read back with QFETCH in
// iconFiles.
Q_DECLARE_METATYPE(CToolbarIcons::Icon)

namespace {

// Uses isHidden rather than isVisible, so the answer reflects the toolbar's own show/hide decision
// even when the toolbar window itself has never been shown.
bool shown(const CLayoutToolbarDlg &toolbar, const char *name)
{
    return !toolbar.button(name)->isHidden();
}

// qobject_cast yields null for buttons that are not QToolButtons, such as the QPushButton device
// arrows, so callers use this only for the tool buttons.
QToolButton *toolButton(const CLayoutToolbarDlg &toolbar, const char *name)
{
    return qobject_cast<QToolButton *>(toolbar.button(name));
}

// Readies the toolbar before the press, and tells afterwards whether the
// button's click took effect.
using ToolbarStep = std::function<void(CLayoutToolbarDlg &)>;
using ToolbarCheck = std::function<bool(CLayoutToolbarDlg &)>;

} // namespace

// Registers both lambda types so pressFromBelowClicksOnlyOpeners_data can put them in data columns
// and fetch them per row.
Q_DECLARE_METATYPE(ToolbarStep)
Q_DECLARE_METATYPE(ToolbarCheck)

// The call toolbar against our engine's model: buttons that follow the
// engine, the popups its buttons open, and what happens at the call's end.
class TestToolbar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void iconFiles_data();
    void iconFiles();
    void labelsAndArrowsShowWhole_data();
    void labelsAndArrowsShowWhole();
    void layoutButton_data();
    void layoutButton();
    void switchLayoutAsksForTheOtherLayout_data();
    void switchLayoutAsksForTheOtherLayout();
    void managementAndAttendees_data();
    void managementAndAttendees();
    void microphoneAndCamera_data();
    void microphoneAndCamera();
    void hostMuteOffersSpeechRequest();
    void volumeFollowsEngine();
    void deviceChangeRebuildsOpenMenuOnly_data();
    void deviceChangeRebuildsOpenMenuOnly();
    void secondArrowClickKeepsMenu();
    void settingsLinkOpensItsPage_data();
    void settingsLinkOpensItsPage();
    void shareRefused_data();
    void shareRefused();
    void dialPadComesBackEmpty();
    void hangUp_data();
    void hangUp();
    void pressFromBelowClicksOnlyOpeners_data();
    void pressFromBelowClicksOnlyOpeners();
    void callEndClosesWindows();
    void callToOnePersonListsNobody();
    void controllabilityAnswerAfterDestruction();
    void layoutEngineHearsTheToolbar();

private:
    // Signs in and joins the planning meeting; tests that need a live call call this first and
    // wrap it in QVERIFY.
    bool connectCall();

    // Client data lives in this temporary directory for the whole run, which keeps test state away
    // from the user's own profile.
    QTemporaryDir m_appData;
    // Returned by startClient; it injects events, queues failures and records the operations the
    // toolbar makes the engine perform.
    kd::sdk::IEngineControl *m_control = nullptr;
    // Rebuilt in init and destroyed in cleanup, so each test starts from a toolbar's initial
    // button state.
    std::unique_ptr<CLayoutToolbarDlg> m_toolbar;
};

// Runs once: a client start that fails here stops the whole run before any toolbar is built.
void TestToolbar::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
    // A poll interval of 0 leaves device changes to the tests' own injections instead of periodic
    // polling.
    m_control->setDevicePollInterval(0);
    // Adds meeting 4001, the one connectCall dials, with Ann as its host.
    calltoolbar::addPlanningMeeting(m_control);
}

void TestToolbar::init()
{
    // No parent, so the unique_ptr alone owns it; tests that destroy it early
    // (controllabilityAnswerAfterDestruction) reset it and then make a new one.
    m_toolbar = std::make_unique<CLayoutToolbarDlg>(nullptr);
}

void TestToolbar::cleanup()
{
    // The toolbar goes before the client reset, so the ended call and sign-out reach no toolbar
    // from the finished test.
    m_toolbar.reset();
    resetClient(m_control);
    // Deletes widgets whose deleteLater ran during the test, such as closed popups, before the
    // next test's toolbar exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ann, host of meeting 4001, in that meeting; false when any step failed.
bool TestToolbar::connectCall()
{
    // A failed sign-in returns at once, so the caller's QVERIFY fails here instead of after a dial
    // that cannot connect.
    if (!signInAs(m_control, "ann", "Ann-pass1")) {
        return false;
    }
    CCallController::getInstance().dialOut("4001", QString(), true, QString());
    settle(m_control);
    // Gives the call up to kdtest::kStateWaitMs to reach Connected; a timeout returns false.
    return QTest::qWaitFor([] { return CCallController::getInstance().getCallStatus() == enums::Connected; }, kdtest::kStateWaitMs);
}

// Each row pairs an icon and screen scale with the file the resolver must pick; a scale with no
// file of its own, such as 1.25 for CameraOff, expects the plain file with no suffix.
void TestToolbar::iconFiles_data()
{
    QTest::addColumn<CToolbarIcons::Icon>("icon");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("file");
    QTest::newRow("mic on 1") << CToolbarIcons::MicOn << 1.0 << "icon_unmute.png";
    QTest::newRow("mic off 1.5") << CToolbarIcons::MicOff << 1.5 << "icon_mute@1.5x.png";
    QTest::newRow("camera on 2") << CToolbarIcons::CameraOn << 2.0 << "icon_resume-camera@2x.png";
    QTest::newRow("camera off 1.25") << CToolbarIcons::CameraOff << 1.25 << "icon_suspend-camera.png";
    QTest::newRow("volume 1.5") << CToolbarIcons::Volume << 1.5 << "icon_volume-1.5x.png";
    QTest::newRow("volume muted 2") << CToolbarIcons::VolumeMuted << 2.0 << "icon_volumeoff-2x.png";
    QTest::newRow("share 2") << CToolbarIcons::Share << 2.0 << "icon_share@2x.png";
    QTest::newRow("more 1") << CToolbarIcons::More << 1.0 << "icon_more.png";
    QTest::newRow("dial pad 2") << CToolbarIcons::DialPad << 2.0 << "icon_dtmf-2x.png";
    QTest::newRow("content preferred 1.5")
        << CToolbarIcons::LayoutContentPreferred << 1.5 << "icon_perferred_content@1.5x.png";
    QTest::newRow("content only 2") << CToolbarIcons::LayoutContentOnly << 2.0 << "icon_speaker@2x.png";
    QTest::newRow("device arrow 1.5") << CToolbarIcons::DeviceArrow << 1.5 << "icon_arrow@1.5x.png";
}

void TestToolbar::iconFiles()
{
    QFETCH(CToolbarIcons::Icon, icon);
    QFETCH(double, scale);
    QFETCH(QString, file);
    const QString path = CToolbarIcons::path(icon, scale);
    // The resource prefix is fixed, so only the file part varies between rows.
    QCOMPARE(path, ":/resources/images/layout-operationbar/" + file);
    // The path must also load as a real resource, not just match the expected string.
    QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
}

// Screen DPIs of 96, 144 and 192, which the test divides by 96 to get scales of 1, 1.5 and 2.
void TestToolbar::labelsAndArrowsShowWhole_data()
{
    QTest::addColumn<qreal>("dpi");
    QTest::newRow("1") << qreal(96);
    QTest::newRow("1.5") << qreal(144);
    QTest::newRow("2") << qreal(192);
}

void TestToolbar::labelsAndArrowsShowWhole()
{
    QFETCH(qreal, dpi);
    // For example, 144 / 96 gives a scale of 1.5, which the arrow width check below multiplies
    // into its minimum.
    const double scale = dpi / 96;
    // Fakes the screen DPI until the end of the test, so the toolbar built below lays out at that
    // DPI.
    ScopedScreenDpi screenDpi(dpi);
    QVERIFY(connectCall());
    CLayoutToolbarDlg toolbar(nullptr);
    // Sets the buttons from the live call's state, so the labels and visibility being measured are
    // the ones a connected call shows.
    toolbar.initBtnStatus();
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    int labelled = 0;
    for (const QToolButton *button : toolbar.findChildren<QToolButton *>()) {
        // Hidden buttons and icon-only buttons are skipped; only labelled buttons need height for
        // both icon and text.
        if (button->isHidden() || button->text().isEmpty()) {
            continue;
        }
        ++labelled;
        // The style puts the label under the icon and a few pixels between.
        const int needed = button->iconSize().height() + 4 + QFontMetrics(button->font()).height();
        QVERIFY2(needed <= button->height(),
                 qPrintable(QString("%1 needs %2 of %3").arg(button->objectName()).arg(needed).arg(button->height())));
    }
    // A floor of four labelled buttons keeps the loop from passing with nothing measured.
    QVERIFY(labelled >= 4);
    // The device arrows draw a glyph on a plain background; the glyph's drawn width shows whether
    // it is clipped.
    for (const char *name : {"m_pBtnSelectMicUp", "m_pBtnSelectCameraUp"}) {
        const QImage arrow = toolbar.button(name)->grab().toImage();
        // The top-left pixel is taken as the background, so any pixel of another colour counts as
        // part of the glyph.
        const QRgb background = arrow.pixel(0, 0);
        QRect drawn;
        for (int y = 0; y < arrow.height(); ++y) {
            for (int x = 0; x < arrow.width(); ++x) {
                if (arrow.pixel(x, y) != background) {
                    // Each differing pixel is united into one bounding rectangle whose width is
                    // the glyph's drawn extent.
                    drawn |= QRect(x, y, 1, 1);
                }
            }
        }
        // At scale 1.5 the arrow must span at least int(8 * 1.5) = 12 pixels, and at scale 2 at
        // least 16.
        QVERIFY2(drawn.width() >= int(8 * scale), qPrintable(QString("%1: %2 px wide").arg(name).arg(drawn.width())));
    }
}

// Modes 0 (people) and 7 (audio only) hide the layout switch; modes 1 to 6 show it. An audio-only
// call hides the layout switch, camera, camera arrow and share even in a content mode.
void TestToolbar::layoutButton_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("audioOnly");
    QTest::addColumn<bool>("layout");
    QTest::addColumn<bool>("camera");
    QTest::newRow("people") << 0 << false << false << true;
    QTest::newRow("content preferred") << 1 << false << true << true;
    QTest::newRow("content only") << 2 << false << true << true;
    QTest::newRow("whiteboard preferred") << 3 << false << true << true;
    QTest::newRow("whiteboard only") << 4 << false << true << true;
    QTest::newRow("local content") << 5 << false << true << true;
    QTest::newRow("local whiteboard") << 6 << false << true << true;
    QTest::newRow("audio only mode") << 7 << false << false << true;
    QTest::newRow("content in an audio-only call") << 1 << true << false << false;
}

void TestToolbar::layoutButton()
{
    QFETCH(int, mode);
    QFETCH(bool, audioOnly);
    QFETCH(bool, layout);
    QFETCH(bool, camera);
    CLayoutToolbarDlg &toolbar = *m_toolbar;
    // The layout mode is set first, so the last row checks that an audio-only call still hides the
    // layout switch when a content mode is set.
    toolbar.setLayoutMode(mode);
    toolbar.setAudioOnly(audioOnly);
    QCOMPARE(shown(toolbar, "m_pBtnSwitchLayout"), layout);
    QCOMPARE(shown(toolbar, "m_pBtnEnableCamera"), camera);
    QCOMPARE(shown(toolbar, "m_pBtnSelectCameraUp"), camera);
    QCOMPARE(shown(toolbar, "m_pBtnShare"), camera);
}

// Modes swap in pairs, 1 with 2 and 3 with 4; mode 5 requests nothing, shown by -1.
void TestToolbar::switchLayoutAsksForTheOtherLayout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("asked");
    QTest::newRow("1 to 2") << 1 << 2;
    QTest::newRow("2 to 1") << 2 << 1;
    QTest::newRow("3 to 4") << 3 << 4;
    QTest::newRow("4 to 3") << 4 << 3;
    QTest::newRow("5 asks nothing") << 5 << -1;
}

void TestToolbar::switchLayoutAsksForTheOtherLayout()
{
    QFETCH(int, mode);
    QFETCH(int, asked);
    // Counts layout requests; one click must emit at most one.
    QSignalSpy changes(m_toolbar.get(), &CLayoutToolbarDlg::sigChangeLayoutMode);
    m_toolbar->setLayoutMode(mode);
    const QIcon before = toolButton(*m_toolbar, "m_pBtnSwitchLayout")->icon();
    toolButton(*m_toolbar, "m_pBtnSwitchLayout")->click();
    // A requested mode means exactly one signal; -1 means none at all.
    QCOMPARE(changes.count(), asked < 0 ? 0 : 1);
    if (asked >= 0) {
        // The signal carries an enums::LayoutModeType, converted to int here so it can be compared
        // with the data column.
        QCOMPARE(int(changes.at(0).at(0).value<enums::LayoutModeType>()), asked);
    }
    // Every mode with a partner must have given the switch button an icon; only mode 5 may leave
    // it empty.
    QVERIFY(!before.isNull() || mode == 5);
}

// Rows vary the server type, whether it has a pages folder, the sign-in status and the host flag,
// then expect whether the management and attendees buttons show.
void TestToolbar::managementAndAttendees_data()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QString>("pagesFolder");
    QTest::addColumn<int>("loginStatus");
    QTest::addColumn<bool>("controllable");
    QTest::addColumn<bool>("management");
    QTest::addColumn<bool>("attendees");
    // Every row signs in as a member; guest rows then overwrite the status, because there is no
    // guest sign-in path here.
    const int member = enums::LoggedIn;
    // A server without a conference-control page: its host would get a
    // window with nothing to load, and sees who takes part instead.
    QTest::newRow("host") << "UCM"
                          << "" << member << true << false << true;
    QTest::newRow("participant") << "UCM"
                                 << "" << member << false << false << true;
    QTest::newRow("CCM participant") << "CCM"
                                     << "/portal/" << member << false << false << false;
    QTest::newRow("CCM host") << "CCM"
                              << "/portal/" << member << true << true << false;
    QTest::newRow("CCM host without pages") << "CCM"
                                            << "" << member << true << false << false;
    QTest::newRow("guest") << "UCM"
                           << "" << int(enums::AnonymousLoggedIn) << false << false << false;
    // A guest's status while in the call it joined.
    QTest::newRow("guest in a call") << "UCM"
                                     << "" << int(enums::AnonymousLoggingIn) << false << false << false;
}

// Builds a server from the row, signs Ben in to it, and applies the host flag as the engine's
// controllability answer would.
void TestToolbar::managementAndAttendees()
{
    QFETCH(QString, serverType);
    QFETCH(QString, pagesFolder);
    QFETCH(int, loginStatus);
    QFETCH(bool, controllable);
    QFETCH(bool, management);
    QFETCH(bool, attendees);
    kd::sdk::KDModelServer server;
    // The host part comes from the lowercased server type, with "-bare" added when there is no
    // pages folder, so servers with and without pages have different addresses.
    server.address = serverType.toLower().toStdString() + (pagesFolder.isEmpty() ? "-bare" : "") + ".parvela.test";
    server.appServerType = serverType.toStdString();
    server.urlSuffixForPC = pagesFolder.toStdString();
    m_control->addServer(server);
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(login.login(QString::fromStdString(server.address), false, 0, "ben", "Ben-pass1"));
    QTRY_COMPARE(login.getLoginStatus(), enums::LoggedIn);
    // The toolbar reads the server type from the signed-in user's info, so that value must match
    // the row before anything else is checked.
    QCOMPARE(QString::fromStdString(login.getLoginUserInfo().appServerType), serverType);
    if (loginStatus != enums::LoggedIn) {
        // Sets a guest status directly after the member sign-in, to cover the guest rows.
        CLoginManager::getInstance().setLoginStatus(enums::LoginStatus(loginStatus));
    }
    m_toolbar->slotConfMngtVisible(controllable);
    QCOMPARE(shown(*m_toolbar, "m_pBtnConfMngt"), management);
    QCOMPARE(shown(*m_toolbar, "m_pBtnAttendees"), attendees);
    // A participant reply keeps a button the toolbar hid hidden.
    auto *button = qobject_cast<CAttendeesButton *>(m_toolbar->button("m_pBtnAttendees"));
    // The attendees button carries its own permission flag, which must agree with what the toolbar
    // showed.
    QCOMPARE(button->isShowAllowed(), attendees);
    // The layout's own way to management (the sharing toolbar's button) has
    // no page to open either: it lists the people where that is possible.
    // Open already, it comes in front of the window the user asked from
    // (the whiteboard) again.
    if (controllable && !management) {
        m_toolbar->openManagerWindow();
        // The window is made only where attendees may be listed; for CCM without pages nothing
        // opens.
        QCOMPARE(m_toolbar->attendeesWindow() != nullptr, attendees);
        QWidget board;
        board.show();
        board.activateWindow();
        // Another window takes focus first, so the second request has something to come in front
        // of.
        QTRY_COMPARE(QApplication::activeWindow(), &board);
        // A second open request must raise the existing window rather than open another one.
        m_toolbar->openManagerWindow();
        if (attendees) {
            QTRY_COMPARE(QApplication::activeWindow(), m_toolbar->attendeesWindow());
        }
    }
}

// A refused row queues a KD_ERR_NOT_PERMITTED failure for the engine operation; the button must
// then stay on with its "on" text.
void TestToolbar::microphoneAndCamera_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("text");
    QTest::newRow("mic off") << "m_pBtnEnableMic"
                             << "enableMic" << false << "Unmute";
    QTest::newRow("mic off refused") << "m_pBtnEnableMic"
                                     << "enableMic" << true << "Mute";
    QTest::newRow("camera off") << "m_pBtnEnableCamera"
                                << "enableCamera" << false << "Enable Video";
    QTest::newRow("camera off refused") << "m_pBtnEnableCamera"
                                        << "enableCamera" << true << "Stop Video";
}

void TestToolbar::microphoneAndCamera()
{
    QFETCH(QString, button);
    QFETCH(QString, operation);
    QFETCH(bool, refused);
    QFETCH(QString, text);
    QVERIFY(connectCall());
    // Both devices start on, so each click turns one off unless the engine refuses.
    CCallController::enableMic(true);
    CCallController::enableCamera(true);
    m_toolbar->initBtnStatus();
    QToolButton *toggle = toolButton(*m_toolbar, button.toLatin1().constData());
    QVERIFY(toggle->isChecked());
    if (refused) {
        // Only the next call of that operation fails, so the click below is the one refused.
        m_control->failNext(operation.toStdString(), kd::sdk::KD_ERR_NOT_PERMITTED);
    }

    toggle->click();

    // The engine is read back, not the button, since the button must follow whatever the engine
    // ended with.
    const bool engineOn =
        button == "m_pBtnEnableMic" ? CCallController::isMicEnabled() : CCallController::isCameraEnabled();
    // Refused means the device stays on; accepted means it goes off.
    QCOMPARE(engineOn, refused);
    QCOMPARE(toggle->isChecked(), engineOn);
    QCOMPARE(toggle->text(), text);
    // White text marks a device that is on, #FF4747 one that is off.
    QCOMPARE(toggle->styleSheet(), QString(engineOn ? "color: #fff;" : "color: #FF4747;"));
    if (button == "m_pBtnEnableMic") {
        // The mic also has a dedicated accessor that other parts of the toolbar read; it must
        // agree with the button.
        QCOMPARE(m_toolbar->isMicButtonChecked(), engineOn);
    }
    // A language change keeps the text of what the engine holds.
    m_toolbar->slotOnLanguageChanged();
    QCOMPARE(toggle->text(), text);
}

// While a host mute holds, the "more" button appears and offers a request to speak; it goes away
// when the host lifts the mute.
void TestToolbar::hostMuteOffersSpeechRequest()
{
    QVERIFY(connectCall());
    m_toolbar->initBtnStatus();
    QSignalSpy relayed(m_toolbar.get(), &CLayoutToolbarDlg::sigrequestSpeakPrompt);
    // With no host mute the "more" button starts hidden.
    QVERIFY(!shown(*m_toolbar, "m_pBtnMore"));

    m_control->injectHostMute(true);
    settle(m_control);

    QVERIFY(!m_toolbar->isMicButtonChecked());
    QVERIFY(m_toolbar->isLocalRemoteMuted());
    QVERIFY(shown(*m_toolbar, "m_pBtnMore"));
    // Unmuting by oneself is refused while the host holds the mute.
    toolButton(*m_toolbar, "m_pBtnEnableMic")->click();
    QVERIFY(!m_toolbar->isMicButtonChecked());

    toolButton(*m_toolbar, "m_pBtnMore")->click();
    QVERIFY(m_toolbar->moreMenu());
    QVERIFY(m_toolbar->moreMenu()->requestSpeakButton());
    // Cleared so the list below shows only the request made by this click.
    m_control->clearOperations();
    m_toolbar->moreMenu()->requestSpeakButton()->click();
    // Exactly one recorded requestRemoteUnmute, with argument 1, must follow the click.
    QCOMPARE(operationsNamed(m_control, "requestRemoteUnmute"), QStringList{"requestRemoteUnmute(1)"});
    // The relayed prompt signal may come later than the click, so the test waits for it.
    QVERIFY(relayed.wait(kdtest::kStateWaitMs));

    m_control->injectHostMute(false);
    settle(m_control);
    QVERIFY(!m_toolbar->isLocalRemoteMuted());
    QVERIFY(!shown(*m_toolbar, "m_pBtnMore"));
}

// No call is needed: the volume button reflects the speaker's mute state as the engine reports it.
void TestToolbar::volumeFollowsEngine()
{
    QToolButton *volume = toolButton(*m_toolbar, "m_pBtnVolume");
    kd::engine::KDVolume muted;
    muted.mute = 1;
    muted.volume = 1.5f;
    // A muted speaker must check the volume button and colour it red once the event settles.
    QVERIFY(CKDSdkManager::getInstance()->setVolume(kd::engine::KD_DEVICE_SPEAKER, muted));
    settle(m_control);
    QVERIFY(volume->isChecked());
    QCOMPARE(volume->styleSheet(), QString("color: #FF4747;"));

    // Clicking opens the volume popup and leaves the button checked, as the speaker is still
    // muted.
    volume->click();
    QVERIFY(m_toolbar->volumeControl());
    QVERIFY(volume->isChecked());
    // The popup's value label reads 50 for the engine volume of 1.5 set above.
    QCOMPARE(m_toolbar->volumeControl()->findChild<QLabel *>("m_value")->text(), QString("50"));
    // A microphone volume event leaves the speaker's button alone.
    kd::engine::KDVolume mic;
    mic.volume = 1.0f;
    QVERIFY(CKDSdkManager::getInstance()->setVolume(kd::engine::KD_DEVICE_MIC, mic));
    settle(m_control);
    QVERIFY(volume->isChecked());
    // The same speaker settings with mute cleared must uncheck the button and turn it white.
    muted.mute = 0;
    QVERIFY(CKDSdkManager::getInstance()->setVolume(kd::engine::KD_DEVICE_SPEAKER, muted));
    settle(m_control);
    QVERIFY(!volume->isChecked());
    QCOMPARE(volume->styleSheet(), QString("color: #fff;"));
}

// The camera rows use the camera menu and the speaker and microphone rows the audio menu; only a
// menu that is open is rebuilt.
void TestToolbar::deviceChangeRebuildsOpenMenuOnly_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("menuOpen");
    QTest::newRow("camera, menu open") << int(kd::engine::KD_DEVICE_CAMERA) << true;
    QTest::newRow("camera, menu closed") << int(kd::engine::KD_DEVICE_CAMERA) << false;
    QTest::newRow("speaker, menu open") << int(kd::engine::KD_DEVICE_SPEAKER) << true;
    QTest::newRow("microphone, menu closed") << int(kd::engine::KD_DEVICE_MIC) << false;
}

void TestToolbar::deviceChangeRebuildsOpenMenuOnly()
{
    QFETCH(int, type);
    QFETCH(bool, menuOpen);
    const bool camera = type == kd::engine::KD_DEVICE_CAMERA;
    const auto menu = [this, camera]() -> QWidget * {
        return camera ? static_cast<QWidget *>(m_toolbar->cameraMenu()) : m_toolbar->audioMenu();
    };
    if (menuOpen) {
        // The arrow gets focus before its click, as it would from a user's press.
        m_toolbar->button(camera ? "m_pBtnSelectCameraUp" : "m_pBtnSelectMicUp")->setFocus();
        qobject_cast<QPushButton *>(m_toolbar->button(camera ? "m_pBtnSelectCameraUp" : "m_pBtnSelectMicUp"))->click();
        QVERIFY(menu());
    }
    // A guarded pointer shows whether the menu after the event is a new object or the same one.
    QPointer<QWidget> before = menu();
    KDDevice device;
    device.type = type;
    device.name = "Plugged In";
    m_control->injectDeviceAdded(device);
    settle(m_control);

    // A closed menu must stay closed: a device event alone never opens one.
    QCOMPARE(menu() != nullptr, menuOpen);
    if (menuOpen) {
        // The open menu must be a new object, not the old one refilled.
        QVERIFY(menu() != before.data());
        QStringList names;
        // Each device entry is a QCheckBox named m_check whose text is the device name.
        for (const QCheckBox *box : menu()->findChildren<QCheckBox *>("m_check")) {
            names << box->text();
        }
        QVERIFY(names.contains("Plugged In"));
    }
}

// A second click on an open menu's arrow keeps that same menu, neither closing it nor building it
// again.
void TestToolbar::secondArrowClickKeepsMenu()
{
    auto *arrow = qobject_cast<QPushButton *>(m_toolbar->button("m_pBtnSelectMicUp"));
    arrow->click();
    QPointer<kd_app::views::menuAudioWidget> first = m_toolbar->audioMenu();
    QVERIFY(first);
    arrow->click();
    QCOMPARE(m_toolbar->audioMenu(), first.data());
    // The prompt flag stays clear, and a popup still counts as visible.
    QVERIFY(!m_toolbar->getShowPromptFlag());
    QVERIFY(m_toolbar->isAnyPopupVisible());
}

// The audio menu's link opens settings page 2, the camera menu's link page 3.
void TestToolbar::settingsLinkOpensItsPage_data()
{
    QTest::addColumn<QByteArray>("arrow");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("page");
    QTest::newRow("audio menu") << QByteArray("m_pBtnSelectMicUp") << "m_showAudioSets" << 2;
    QTest::newRow("camera menu") << QByteArray("m_pBtnSelectCameraUp") << "m_showVideoSets" << 3;
}

void TestToolbar::settingsLinkOpensItsPage()
{
    QFETCH(QByteArray, arrow);
    QFETCH(QString, link);
    QFETCH(int, page);
    qobject_cast<QPushButton *>(m_toolbar->button(arrow.constData()))->click();
    // Only the menu for the clicked arrow exists, so whichever is non-null is the one to use.
    QWidget *menu = m_toolbar->audioMenu() ? static_cast<QWidget *>(m_toolbar->audioMenu())
                                           : static_cast<QWidget *>(m_toolbar->cameraMenu());
    QVERIFY(menu);

    menu->findChild<QPushButton *>(link)->click();

    // Following the link closes the menu it came from.
    QVERIFY(!m_toolbar->audioMenu() && !m_toolbar->cameraMenu());
    QPointer<kd_app::views::CContainerSettingsFormWidget> settings = m_toolbar->settingsWindow();
    QVERIFY(settings && settings->isVisible());
    // Both the page stack and the list of entries on the side must point at the same page, or the
    // visible page and the highlighted entry would disagree.
    QCOMPARE(settings->findChild<QWidget *>("twgtSettingsPages")->property("currentIndex").toInt(), page);
    QCOMPARE(settings->findChild<QWidget *>("lvSettingsEntrances")->property("currentRow").toInt(), page);
    settings->close();
    // Closing deletes the window later; the guarded pointer goes null once that has happened.
    QTRY_VERIFY(!settings);
    QVERIFY(!m_toolbar->settingsWindow());
}

// Share is refused when content is already being sent or when the source list cannot be fetched.
void TestToolbar::shareRefused_data()
{
    QTest::addColumn<bool>("sending");
    QTest::newRow("already sending content") << true;
    QTest::newRow("no sources") << false;
}

void TestToolbar::shareRefused()
{
    QFETCH(bool, sending);
    QVERIFY(connectCall());
    if (sending) {
        CCallController::getInstance().setContentStreamStatus(enums::ContentStreamStatus_SendingContentStarted,
                                                              std::string(), 0);
    } else {
        // The source list fetch fails once, so the share click finds nothing to offer.
        m_control->failNext("getContentSourceList", kd::sdk::KD_ERR_GENERIC);
    }
    m_toolbar->slotOnShareClicked();
    // Neither refusal may open a picker or leave a popup on screen.
    QVERIFY(!m_toolbar->sharePicker());
    QVERIFY(!m_toolbar->isAnyPopupVisible());
}

// A dial pad reopened after closing starts with no digits, while clicking again while it is open
// reuses the same pad.
void TestToolbar::dialPadComesBackEmpty()
{
    QVERIFY(connectCall());
    m_toolbar->slotOnDTMFClicked();
    QPointer<kd_app::views::CDTMFDlg> pad = m_toolbar->dialPad();
    QVERIFY(pad && pad->isVisible());
    // Input 0 is the first key, which enters "1".
    pad->slot_selectInput(0);
    QCOMPARE(pad->digits(), QString("1"));
    m_toolbar->slotOnDTMFClicked();
    // The pad is open, so the click must return the same pad with its digit kept.
    QCOMPARE(m_toolbar->dialPad(), pad.data());

    pad->close();
    // Closing clears the toolbar's pointer at once, while the widget itself goes only once
    // deferred deletion runs.
    QVERIFY(!m_toolbar->dialPad());
    QTRY_VERIFY(!pad);
    m_toolbar->slotOnDTMFClicked();
    QVERIFY(m_toolbar->dialPad());
    // The new pad starts with no digits from the last one.
    QCOMPARE(m_toolbar->dialPad()->digits(), QString());
}

// Leaving while sending the whiteboard stops the content too; leaving while sending the screen
// only hangs up; cancelling makes no call.
void TestToolbar::hangUp_data()
{
    QTest::addColumn<int>("sending");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("leave while sending the whiteboard") << int(enums::ContentStreamStatus_SendingWhiteBoardStarted)
                                                        << true << QStringList({"stopContent()", "hangUp()"});
    QTest::newRow("leave while sending the screen")
        << int(enums::ContentStreamStatus_SendingContentStarted) << true << QStringList{"hangUp()"};
    QTest::newRow("cancel") << int(enums::ContentStreamStatus_None) << false << QStringList();
}

void TestToolbar::hangUp()
{
    QFETCH(int, sending);
    QFETCH(bool, leave);
    QFETCH(QStringList, calls);
    QVERIFY(connectCall());
    // The sending status is set before the operations are cleared, so only the hang-up path's own
    // calls are recorded.
    CCallController::getInstance().setContentStreamStatus(sending, std::string(), 0);
    m_control->clearOperations();

    qobject_cast<QPushButton *>(m_toolbar->button("m_pBtnHangup"))->click();
    QPointer<AlertDlg> alert = m_toolbar->leaveConfirmation();
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->findChild<QLabel *>("m_alertContent")->text(), QString("Are you sure to leave the meeting?"));
    // m_button1 confirms leaving and m_button2 cancels.
    alert->findChild<QPushButton *>(leave ? "m_button1" : "m_button2")->click();

    // The stopContent records come first in this list, so it shows which calls were made, not the
    // order they were made in.
    QStringList seen = operationsNamed(m_control, "stopContent") + operationsNamed(m_control, "hangUp");
    QCOMPARE(seen, calls);
    QVERIFY(!m_toolbar->leaveConfirmation());
    QTRY_VERIFY(!alert);
    settle(m_control);
    // The call must have ended after leaving and still be connected after cancelling.
    QCOMPARE(CCallController::getInstance().getCallStatus() == enums::Connected, !leave);
}

// Each row names a button, a setup step, a check that becomes true once its click took effect, and
// whether such a press may click it.
void TestToolbar::pressFromBelowClicksOnlyOpeners_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<ToolbarStep>("before");
    QTest::addColumn<ToolbarCheck>("clicked");
    QTest::addColumn<bool>("takes");
    // The setups are applied before the press, so each check starts out false: Unmute starts with
    // the mic off, Mute with it on.
    const ToolbarStep micOff = [](CLayoutToolbarDlg &toolbar) {
        CCallController::enableMic(false);
        toolbar.initBtnStatus();
    };
    const ToolbarStep micOn = [](CLayoutToolbarDlg &toolbar) {
        CCallController::enableMic(true);
        toolbar.initBtnStatus();
    };
    const ToolbarStep cameraOff = [](CLayoutToolbarDlg &toolbar) {
        CCallController::enableCamera(false);
        toolbar.initBtnStatus();
    };
    const ToolbarStep modeOne = [](CLayoutToolbarDlg &toolbar) { toolbar.setLayoutMode(1); };
    const ToolbarStep nothing = [](CLayoutToolbarDlg &) {};
    const ToolbarCheck micTurnedOn = [](CLayoutToolbarDlg &) { return CCallController::isMicEnabled(); };
    const ToolbarCheck micTurnedOff = [](CLayoutToolbarDlg &) { return !CCallController::isMicEnabled(); };
    const ToolbarCheck cameraTurnedOn = [](CLayoutToolbarDlg &) { return CCallController::isCameraEnabled(); };
    // Layout requests are signals, so the test records them as a property on the toolbar and reads
    // that property back.
    const ToolbarCheck layoutAsked = [](CLayoutToolbarDlg &toolbar) {
        return toolbar.property("layoutAsked").toBool();
    };
    const ToolbarCheck pickerOpen = [](CLayoutToolbarDlg &toolbar) { return toolbar.sharePicker() != nullptr; };
    const ToolbarCheck menuOpen = [](CLayoutToolbarDlg &toolbar) { return toolbar.audioMenu() != nullptr; };
    const ToolbarCheck padOpen = [](CLayoutToolbarDlg &toolbar) { return toolbar.dialPad() != nullptr; };
    const ToolbarCheck asked = [](CLayoutToolbarDlg &toolbar) { return toolbar.leaveConfirmation() != nullptr; };
    // Neither way: a click meant to bring the bar back must not change what
    // the others hear or see of the user.
    QTest::newRow("Unmute") << QByteArray("m_pBtnEnableMic") << micOff << micTurnedOn << false;
    QTest::newRow("Mute") << QByteArray("m_pBtnEnableMic") << micOn << micTurnedOff << false;
    QTest::newRow("Enable Video") << QByteArray("m_pBtnEnableCamera") << cameraOff << cameraTurnedOn << false;
    QTest::newRow("Layout") << QByteArray("m_pBtnSwitchLayout") << modeOne << layoutAsked << false;
    // Share, the microphone menu, the dial pad and hang-up open something, so a press from below
    // clicks them.
    QTest::newRow("Share") << QByteArray("m_pBtnShare") << nothing << pickerOpen << true;
    QTest::newRow("microphone menu") << QByteArray("m_pBtnSelectMicUp") << nothing << menuOpen << true;
    QTest::newRow("Keyboard") << QByteArray("m_pBtnDTMF") << nothing << padOpen << true;
    QTest::newRow("Hang Up") << QByteArray("m_pBtnHangup") << nothing << asked << true;
}

// A press the bar did not get (it went to the video as the bar came back)
// clicks the button at its place only where that opens something.
void TestToolbar::pressFromBelowClicksOnlyOpeners()
{
    QFETCH(QByteArray, button);
    QFETCH(ToolbarStep, before);
    QFETCH(ToolbarCheck, clicked);
    QFETCH(bool, takes);
    QVERIFY(connectCall());
    CLayoutToolbarDlg &toolbar = *m_toolbar;
    // Marks the toolbar when a layout change is requested; the Layout row's check reads that mark.
    connect(&toolbar, &CLayoutToolbarDlg::sigChangeLayoutMode, &toolbar,
            [&toolbar] { toolbar.setProperty("layoutAsked", true); });
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    // Runs after the toolbar is exposed, so initBtnStatus and setLayoutMode act on a toolbar
    // already on screen.
    before(toolbar);
    QWidget *target = toolbar.button(button.constData());
    QVERIFY(target->isVisible());
    // The check must start false, or a true result after the press would prove nothing.
    QVERIFY(!clicked(toolbar));

    // The press is given in screen coordinates at the centre of the button, as it would arrive
    // from the window below.
    toolbar.clickOpenerAt(target->mapToGlobal(target->rect().center()));
    // The click waits for the press to be through; this comes after it.
    bool through = false;
    // A zero-delay timer queued here runs after the deferred click, so by then the result can be
    // read.
    QTimer::singleShot(0, &toolbar, [&through] { through = true; });
    QTRY_VERIFY(through);
    QCOMPARE(clicked(toolbar), takes);
}

// Opens the settings, share picker, attendees, dial pad, leave confirmation and volume control,
// then ends the call.
void TestToolbar::callEndClosesWindows()
{
    QVERIFY(connectCall());
    CLayoutToolbarDlg &toolbar = *m_toolbar;
    toolbar.slotShowAudioSetting();
    toolbar.slotOnShareClicked();
    toolbar.slotOnAttendeesClicked();
    toolbar.slotOnDTMFClicked();
    toolbar.slotOnBtnHangupClicked();
    toolButton(toolbar, "m_pBtnVolume")->click();
    // Guarded pointers track the five windows expected to close, so their later deletion can be
    // observed.
    QList<QPointer<QWidget>> closing{toolbar.settingsWindow(), toolbar.sharePicker(), toolbar.attendeesWindow(),
                                     toolbar.dialPad(), toolbar.leaveConfirmation()};
    for (const QPointer<QWidget> &window : closing) {
        QVERIFY(window && window->isVisible());
    }
    QSignalSpy settingsClosed(&toolbar, &CLayoutToolbarDlg::sigSettingWinClosed);

    CCallController::getInstance().hangUp();
    settle(m_control);

    QCOMPARE(CCallController::getInstance().getCallStatus(), enums::Ended);
    // The toolbar drops its pointers at the call's end, before the widgets themselves are deleted.
    QVERIFY(!toolbar.settingsWindow() && !toolbar.sharePicker() && !toolbar.attendeesWindow() && !toolbar.dialPad() &&
            !toolbar.leaveConfirmation());
    for (const QPointer<QWidget> &window : closing) {
        QTRY_VERIFY(!window);
    }
    // The settings window reports closing once, so listeners are not told twice.
    QCOMPARE(settingsClosed.count(), 1);
    // The volume popup is not closed by the call's end and stays open.
    QVERIFY(toolbar.volumeControl() && toolbar.volumeControl()->isVisible());
    // With the call ended, the share and conference management buttons hide.
    QVERIFY(!shown(toolbar, "m_pBtnShare"));
    QVERIFY(!shown(toolbar, "m_pBtnConfMngt"));
}

// A call to one person has no meeting to list: neither the button nor the
// window shows the people of the meeting before it.
void TestToolbar::callToOnePersonListsNobody()
{
    // Signs in as Ben, so the call to 4001 joins the meeting as a participant.
    QVERIFY(signInAs(m_control, "ben", "Ben-pass1"));
    CCallController &calls = CCallController::getInstance();
    calls.dialOut("4001", QString(), true, QString());
    settle(m_control);
    QTRY_COMPARE(calls.getCallStatus(), enums::Connected);
    auto *button = qobject_cast<CAttendeesButton *>(m_toolbar->button("m_pBtnAttendees"));
    m_toolbar->slotConfMngtVisible(false);
    ucmParticipantData ann;
    ann.userId = 11;
    ann.name = "Ann";
    ann.videoMode = true;
    // Fills the participant list directly, then tells the button the fetch succeeded, to show a
    // count of 1.
    CUCMApiManager::getInstance()->getParticipantList() = {ann};
    button->slot_getParticipants_succeed();
    QVERIFY(shown(*m_toolbar, "m_pBtnAttendees"));
    QCOMPARE(button->countText(), QString("1"));
    calls.hangUp();
    settle(m_control);
    QCOMPARE(calls.getCallStatus(), enums::Ended);

    // An incoming audio call from one person, accepted below; its status reaching Connected is
    // awaited.
    m_control->injectIncomingCall("Carol", "3003", false);
    settle(m_control);
    calls.acceptCall(true);
    settle(m_control);
    QTRY_COMPARE(calls.getCallStatus(), enums::Connected);
    // The same controllability answer as before, now for a one-to-one call.
    m_toolbar->slotConfMngtVisible(false);

    QVERIFY(!shown(*m_toolbar, "m_pBtnAttendees"));
    // The previous meeting's participants must have been cleared by the new call.
    QVERIFY(CUCMApiManager::getInstance()->getParticipantList().isEmpty());
    m_toolbar->slotOnAttendeesClicked();
    // The window built now shows zero people in both its video and audio lists.
    QCOMPARE(m_toolbar->attendeesWindow()->videoCount() + m_toolbar->attendeesWindow()->audioCount(), 0);
}

// A controllability answer that comes back after its toolbar is destroyed must be dropped; a
// toolbar that still exists gets its answer.
void TestToolbar::controllabilityAnswerAfterDestruction()
{
    QVERIFY(connectCall());
    // The pool task is held inside the engine call until the toolbar is gone.
    QSemaphore asked;
    QSemaphore answer;
    // The listener runs on the pool thread: it signals that the question was asked, then blocks
    // until the test releases it, or for at most 5000 ms.
    m_control->setOperationListener([&asked, &answer](const std::string &name) {
        if (name == "conferenceControllable") {
            asked.release();
            answer.tryAcquire(1, 5000);
        }
    });
    m_toolbar->slotOnCallStatusChanged(enums::Connected);
    // The question must have been asked before the toolbar is destroyed, so the answer arrives
    // late.
    QVERIFY(asked.tryAcquire(1, kdtest::kStateWaitMs));
    m_toolbar.reset();
    // Releasing the semaphore lets the engine call return with its answer after the toolbar is
    // gone.
    answer.release();
    // Waits for the pool task to finish, then processes events so a queued answer is delivered
    // now, while this test still runs.
    QThreadPool::globalInstance()->waitForDone(kdtest::kStateWaitMs);
    QCoreApplication::processEvents();
    // Later engine calls are no longer held.
    m_control->setOperationListener(nullptr);

    // A toolbar that lives gets its answer: the host of a server without a
    // management page is offered the attendees.
    m_toolbar = std::make_unique<CLayoutToolbarDlg>(nullptr);
    auto *attendees = qobject_cast<CAttendeesButton *>(m_toolbar->button("m_pBtnAttendees"));
    // Cleared first, so only the answer below can set it.
    attendees->setShowAllowed(false);
    m_toolbar->slotOnCallStatusChanged(enums::Connected);
    // The answer comes from the pool task, so the test retries until it arrives.
    QTRY_VERIFY(attendees->isShowAllowed());
    QVERIFY(!shown(*m_toolbar, "m_pBtnConfMngt"));
}

// Builds the layout engine with a toolbar factory, then checks that every signal connection to the
// toolbar was made.
void TestToolbar::layoutEngineHearsTheToolbar()
{
    // The engine connects to the toolbar by signal names; a name or an
    // argument type spelt otherwise fails only at run time.
    CLogCapture log;
    // The engine asks this factory for its toolbar while it is constructed.
    kd_app::views::CLayoutPeopleSettingDlg::setToolbarFactory([] { return new CLayoutToolbarDlg(nullptr); });
    auto engine = std::make_unique<kd_app::views::CLayoutPeopleSettingDlg>(nullptr);
    // The factory is cleared straight after construction, so engines built later do not get this
    // test's toolbar.
    kd_app::views::CLayoutPeopleSettingDlg::setToolbarFactory(nullptr);
    auto *toolbar = qobject_cast<CLayoutToolbarDlg *>(engine->getToolbarDlg());
    QVERIFY(toolbar);
    // Any "connect failed" warning logged while the engine was built fails the test, and the
    // warning lines are shown.
    QVERIFY2(!log.contains("connect failed"), qPrintable(log.warningLines().join('\n')));

    toolbar->setShowPicButtonVisible(true);
    // The click is the toolbar's side of that connection; the button then hides itself.
    qobject_cast<QPushButton *>(toolbar->button("m_pBtnShowPic"))->click();
    QVERIFY(!shown(*toolbar, "m_pBtnShowPic"));
}

QTEST_MAIN(TestToolbar)
#include "tst_toolbar.moc"
