/*
 * Drives the layout engine through whole calls with a test client and checks what it shows. Shared
 * helpers dial, answer, receive, send and hang up, each followed by settle() so the engine has
 * handled the resulting events before any check. initTestCase starts and signs in the client once.
 * init and cleanup build a fresh host frame around every test and leave no call behind. Checks
 * compare the engine's mode with the toolbar's, compare each window's screen rectangle with
 * CLayoutGeometry's placement, and compare the render statistics' window handles with the cells'
 * video windows.
 */
#include <algorithm>

#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "app/cwindowshape.h"
#include "layoutenginefixture.h"
#include "tokenserver.h"
#include "models/screenthread.h"
#include "views/call/caudiomodewidget.h"
#include "views/call/clayoutcellcoverdlg.h"
#include "views/call/clayoutcelldlg.h"
#include "views/call/clayoutcoverdlg.h"
#include "views/call/clayoutfloatingcellsdlg.h"
#include "views/call/clayoutgeometry.h"
#include "views/call/cpromptwidget.h"
#include "views/call/cremotecontentdlg.h"
#include "views/sharing/cbackgroundwidget.h"
#include "views/whiteboard/whiteboarddlg.h"

using namespace fixture;
using namespace layoutfixture;
using kd_app::views::CLayoutCellDlg;
using kd_app::views::CLayoutGeometry;
using kd_app::views::CLayoutPeopleSettingDlg;

namespace {

// Control handle of the client that initTestCase starts, shared by every helper and test. It stays
// null until startClient succeeds.
kd::sdk::IEngineControl *g_control = nullptr;
// Reset by init to the engine of each new frame. The step lambdas of scenarios_data are built
// before any frame exists, so they read the engine through this pointer when they run.
CLayoutPeopleSettingDlg *g_engine = nullptr;

using Step = std::function<void()>;

// Dials meeting "2002", the meeting openMeetingOf describes. The flag chooses between a video call
// and an audio-only one.
void dial(bool video)
{
    CCallController::getInstance().dialOut("2002", QString(), video, QString());
    settle(g_control);
}

// The controller first has to hold the incoming call before acceptCall has anything to accept,
// hence the settle between the two steps.
void answerPointToPoint()
{
    g_control->injectIncomingCall("Carol", "3003", false);
    settle(g_control);
    CCallController::getInstance().acceptCall(true);
    settle(g_control);
}

// The first argument of injectRemoteContent starts content when it is true. Other tests pass false
// to stop the same sender's content.
void receive(bool whiteboard, const std::string &sender)
{
    g_control->injectRemoteContent(true, whiteboard, sender);
    settle(g_control);
}

// The engine's event for content this side started sending.
void send(bool whiteboard)
{
    // The event is raised straight on the engine's handler. The stream type picks between
    // whiteboard and screen content, which leads to different modes (6 and 5 in scenarios_data).
    g_control->raise([whiteboard](kd::engine::IAVEventHandler &handler) {
        kd::engine::KDContentInfo info;
        info.enabled = true;
        info.dir = 0;
        info.type = whiteboard ? kd::engine::KD_STREAM_WHITEBOARD : kd::engine::KD_STREAM_CONTENT;
        handler.onContent(info);
    });
    settle(g_control);
}

// The meeting the tests dial with that many others in it, "Guest 1" on.
kd::sdk::KDModelMeeting openMeetingOf(int people, const std::string &nameEnd = std::string())
{
    kd::sdk::KDModelMeeting meeting;
    meeting.number = "2002";
    meeting.name = "Open";
    for (int i = 1; i <= people; ++i) {
        meeting.participants.push_back("Guest " + std::to_string(i) + nameEnd);
    }
    return meeting;
}

void hangUp()
{
    CCallController::getInstance().hangUp();
    settle(g_control);
}

// Built from pos() and size() so that a top-level window gives where it lies on the screen. That
// is the same frame as the placements translated by the layout origin.
QRect screenRect(const QWidget *window)
{
    return QRect(window->pos(), window->size());
}

// Expected parent of the strip, stored as int in the data table. ParentToolbar means the toolbar,
// and ParentNone means no parent, when the strip floats on its own.
enum StripParent { ParentToolbar, ParentNone };

} // namespace

// Registering Step and its list lets QtTest data columns carry the sequence of actions each row
// runs.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(QList<Step>)

// The engine over whole calls: which mode each real event leads to, where
// every cell lands on the screen, what the strip does, and which window each
// stream is painted into.
class TestLayoutEngine : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once, then init and cleanup around every test function and every
    // data row. Slots run in the order they are declared.
    void initTestCase();
    void init();
    void cleanup();
    void scenarios_data();
    void scenarios();
    void audioPanelShowsTheMicrophoneAsItIs_data();
    void audioPanelShowsTheMicrophoneAsItIs();
    void separateContentWindowLeavesTheLayout();
    void pointToPointNeverShowsTheStrip();
    void pointToPointSendingLeavesNoCellBehind();
    void userSwitchesToPreferredContent();
    void newCallShowsAUserHiddenStripAgain();
    void compactModeGivesTheStripBackAsItWas_data();
    void compactModeGivesTheStripBackAsItWas();
    void frameMoveMovesEveryPlacedWindowAlike();
    void stripLeavesTheToolbarFree();
    void renderWindowsFollowTheCells();
    void remoteCellFollowsTheMeeting();
    void namesStayOutFromUnderTheSelfView_data();
    void namesStayOutFromUnderTheSelfView();
    void stripHoldingTheFarEndKeepsItsNames();
    void callEndingWhileSharingForgetsTheDrawingWindows();
    // Last: it signs in anew, against a server of its own.
    void whiteboardShowsOnceItsTokenArrives();

private:
    // Application data directory the client starts in. It lives as long as the test object, so
    // every test shares one client state.
    QTemporaryDir m_appData;
    // Created in init and destroyed in cleanup, so no window or strip position carries over from
    // one test to the next.
    std::unique_ptr<CHostFrame> m_frame;
    // Within the 800 x 600 screen of the offscreen platform.
    const QRect m_frameGeometry{60, 40, 644, 406};
};

// The second meeting, "2004", has a password; only separateContentWindowLeavesTheLayout dials it.
// The sign-in here serves every test except the last, which signs in again on its own.
void TestLayoutEngine::initTestCase()
{
    QVERIFY(m_appData.isValid());
    g_control = startClient(m_appData);
    QVERIFY(g_control);
    addAliceAndOpenMeeting(g_control);
    kd::sdk::KDModelMeeting meeting;
    meeting.number = "2004";
    meeting.name = "Closed";
    meeting.password = "8642";
    g_control->addMeeting(meeting);
    QVERIFY(signInAs(g_control, "alice", "secret"));
    // Tests do not depend on the display's compositor.
    kd_app::CWindowShape::setCompositorRunningForTests(true);
}

void TestLayoutEngine::init()
{
    // separateContentWindowLeavesTheLayout turns this on. Setting it off here keeps received
    // content inside the layout for every other test.
    CUserConfigUtils::getInstance()->setOpenNewWinInContentStream(false);
    m_frame = std::make_unique<CHostFrame>();
    // The frame is placed before it is shown, so the engine's first layout already uses the known
    // geometry that the checks compute from.
    m_frame->place(m_frameGeometry);
    g_engine = m_frame->engine;
    m_frame->show();
    // Without waiting for exposure, positions and visibility could still be those of an unmapped
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void TestLayoutEngine::cleanup()
{
    // Only a connected call is hung up. The status is then forced to Idle and content cleared in
    // any case, because a test may end with the far end gone or content still marked. The frame
    // goes last, after the call has ended while its windows still exist.
    if (CCallController::getInstance().getCallStatus() == enums::Connected) {
        hangUp();
    }
    CCallController::getInstance().setCallStatus(enums::Idle);
    CCallController::getInstance().setContentStreamStatus(enums::ContentStreamStatus_None, std::string(), 0);
    m_frame.reset();
}

void TestLayoutEngine::scenarios_data()
{
    // Each row lists steps to run in order, then the expected state. mode is the engine's layout
    // mode as int, stripParent a StripParent value, and remoteInStrip whether the remote cell sits
    // in the strip.
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("engineVisible");
    QTest::addColumn<bool>("stripVisible");
    QTest::addColumn<int>("stripParent");
    QTest::addColumn<bool>("remoteInStrip");

    // Most rows start from this video call and add their own steps after it.
    const Step video = [] { dial(true); };
    // A plain video call: mode 0, the strip shown under the toolbar, the remote cell kept in the
    // layout.
    QTest::newRow("video call") << QList<Step>{video} << 0 << true << true << int(ParentToolbar) << false;
    // Audio-only gives mode 7 and no strip.
    QTest::newRow("audio-only call") << QList<Step>{[] { dial(false); }} << 7 << true << false << int(ParentToolbar)
                                     << false;
    // Received content gives mode 2 and moves the remote cell into the strip beside the local one.
    QTest::newRow("content received") << QList<Step>{video, [] { receive(false, "Ann"); }} << 2 << true << true
                                      << int(ParentToolbar) << true;
    QTest::newRow("content received and stopped")
        << QList<Step>{video, [] { receive(false, "Ann"); },
                       [] {
                           g_control->injectRemoteContent(false, false, "Ann");
                           settle(g_control);
                       }}
        << 0 << true << true << int(ParentToolbar) << false;
    // The whiteboard cannot be shown before its token arrives.
    QTest::newRow("whiteboard without token")
        << QList<Step>{video, [] { receive(true, "Ann"); }} << 0 << true << true << int(ParentToolbar) << false;
    // Sending content gives mode 5. The engine window hides and the strip loses its parent while
    // holding the remote cell.
    QTest::newRow("sending content") << QList<Step>{video, [] { send(false); }} << 5 << false << true << int(ParentNone)
                                     << true;
    QTest::newRow("sending whiteboard") << QList<Step>{video, [] { send(true); }} << 6 << false << true
                                        << int(ParentNone) << true;
    QTest::newRow("sending content stopped") << QList<Step>{video, [] { send(false); },
                                                            [] {
                                                                // The user closes the drawing window.
                                                                emit g_engine->getScreenDrawingWidget()->sigClose();
                                                                settle(g_control);
                                                            }}
                                             << 0 << true << true << int(ParentToolbar) << false;
    // After hang-up the mode is 0 again but the strip is hidden.
    QTest::newRow("call ended") << QList<Step>{video, hangUp} << 0 << true << false << int(ParentToolbar) << false;
}

void TestLayoutEngine::scenarios()
{
    QFETCH(QList<Step>, steps);
    QFETCH(int, mode);
    QFETCH(bool, engineVisible);
    QFETCH(bool, stripVisible);
    QFETCH(int, stripParent);
    QFETCH(bool, remoteInStrip);

    // Steps run in order, each settling the client itself, so the checks below see the final
    // state.
    for (const Step &step : steps) {
        step();
    }
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    auto *strip = engine->getFloatingCellsDlg();
    // The toolbar keeps its own copy of the mode, so both have to agree after every change.
    QCOMPARE(int(engine->getLayoutMode()), mode);
    QCOMPARE(m_frame->toolbar->layoutMode, mode);
    QCOMPARE(engine->isVisible(), engineVisible);
    QCOMPARE(strip->isVisible(), stripVisible);
    // ParentNone stands for a strip with no parent widget at all.
    QCOMPARE(strip->parentWidget(), stripParent == ParentToolbar ? static_cast<QWidget *>(m_frame->toolbar) : nullptr);
    QCOMPARE(strip->containsCell(engine->getRemoteCell()), remoteInStrip);
    // Whenever the strip shows, it holds the visible local cell, whatever else it holds.
    if (stripVisible) {
        QVERIFY(strip->containsCell(engine->getLocalCell()));
        QVERIFY(engine->getLocalCell()->isVisible());
    }
    // Sending: the strip floats above everything on its own.
    QCOMPARE(bool(strip->windowFlags() & Qt::WindowStaysOnTopHint), stripParent == ParentNone);

    // The expected places are computed from the engine's current size and mode, and the layout
    // origin comes from the frame's top-left and title height. The cells must lie exactly there on
    // the screen.
    const bool connected = CCallController::getInstance().getCallStatus() == enums::Connected;
    const auto size = CLayoutGeometry::calculateLayoutSize(engine->width(), engine->height(), engine->getLayoutMode());
    const QPoint origin = CLayoutGeometry::layoutOrigin(size, m_frameGeometry.topLeft(), CHostFrame::TITLE_HEIGHT);
    const auto placement = CLayoutGeometry::placeCells(size, engine->getLayoutMode());
    if (connected && mode == 0) {
        QVERIFY(engine->getRemoteCell()->isVisible());
        QCOMPARE(screenRect(engine->getRemoteCell()), placement.remote.translated(origin));
    }
    // In mode 2 the content cell's cover names the sender, "Ann" giving "Ann's Screen Sharing". In
    // any other mode an existing content cell must be hidden.
    if (connected && mode == 2) {
        QVERIFY(engine->getContentCell()->isVisible());
        QCOMPARE(screenRect(engine->getContentCell()), placement.content.translated(origin));
        auto *name = engine->getContentCell()->getCover()->findChild<QLabel *>("m_pLblSiteName");
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Ann's Screen Sharing"));
    } else if (engine->getContentCell()) {
        QVERIFY(!engine->getContentCell()->isVisible());
    }
    // For modes 0 to 4 in a call, the layout cover spans the engine's size, 2 pixels in from the
    // frame's left and 2 below its title bar.
    if (connected && mode <= 4) {
        QVERIFY(engine->getLayoutCover()->isVisible());
        QCOMPARE(screenRect(engine->getLayoutCover()),
                 QRect(m_frameGeometry.topLeft() + QPoint(2, CHostFrame::TITLE_HEIGHT + 2), engine->size()));
    }
    // Mode 7 takes the toolbar into the audio widget, which fills the engine. The toolbar is
    // marked audio-only and hidden.
    if (mode == 7) {
        QVERIFY(engine->getAudioWidget()->isVisible());
        QCOMPARE(engine->getAudioWidget()->size(), engine->size());
        QCOMPARE(m_frame->toolbar->parentWidget(), static_cast<QWidget *>(engine->getAudioWidget()));
        QVERIFY(m_frame->toolbar->audioOnly);
        QVERIFY(!m_frame->toolbar->isVisible());
    } else {
        QVERIFY(!engine->getAudioWidget()->isVisible());
    }
    if (mode == 5) {
        QVERIFY(engine->getScreenDrawingWidget());
        QVERIFY(engine->getScreenDrawingWidget()->isVisible());
    }
    // Sending a whiteboard opens the whiteboard dialog as sender, together with a screen thread.
    if (mode == 6) {
        QVERIFY(engine->getWhiteBoardDlg());
        QVERIFY(engine->getWhiteBoardDlg()->isVisible());
        QVERIFY(engine->getWhiteBoardDlg()->isSender());
        QVERIFY(engine->getScreenThread());
    }
    // Out of a call, nothing of it stays shown and the remote mute flag is cleared.
    if (!connected) {
        QVERIFY(!engine->getRemoteCell()->isVisible());
        QVERIFY(!engine->getLayoutCover()->isVisible());
        QVERIFY(!m_frame->toolbar->remoteMuted);
    }
}

void TestLayoutEngine::audioPanelShowsTheMicrophoneAsItIs_data()
{
    QTest::addColumn<bool>("micEnabled");
    QTest::addColumn<QString>("image");
    // Each row pairs a microphone state with the image file the audio panel's stylesheet must
    // name.
    QTest::newRow("live") << true << "audio_unmute-1x.png";
    QTest::newRow("muted") << false << "audio_mute-1x.png";
}

// The toolbar tells the engine the microphone's state; the big microphone of
// an audio-only call shows that state, not its opposite.
void TestLayoutEngine::audioPanelShowsTheMicrophoneAsItIs()
{
    QFETCH(bool, micEnabled);
    QFETCH(QString, image);
    dial(false);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_AudioOnly);
    // The opposite state is sent first, so the final signal is a real change whatever the panel
    // started with.
    emit m_frame->toolbar->sigIsLocalMicEnabled(!micEnabled);
    emit m_frame->toolbar->sigIsLocalMicEnabled(micEnabled);
    auto *status = engine->getAudioWidget()->findChild<QWidget *>("m_pWgtAudioStatus");
    QVERIFY(status);
    // The leading slash matches the whole file name, not some longer name that merely ends with
    // it. On failure the message shows the whole stylesheet.
    QVERIFY2(status->styleSheet().contains("/" + image), qPrintable(status->styleSheet()));
    // The local cell's cover shows the same state: muted exactly when the microphone is off.
    QCOMPARE(engine->getLocalCell()->getCover()->isMuted(), !micEnabled);
}

void TestLayoutEngine::separateContentWindowLeavesTheLayout()
{
    // With this setting, received content opens in a window of its own. init turns it off again
    // for the next test.
    CUserConfigUtils::getInstance()->setOpenNewWinInContentStream(true);
    // A meeting with a password: its window shows the number, never the password.
    CCallController::getInstance().dialOut("2004", "8642", true, QString());
    settle(g_control);
    QCOMPARE(CCallController::getInstance().getCallStatus(), enums::Connected);
    receive(false, "Ann");
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    // The layout stays in People because the content goes to the separate window instead of a
    // cell.
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_People);
    QVERIFY(engine->getRemoteContentDlg());
    QVERIFY(engine->getRemoteContentDlg()->isVisible());
    QCOMPARE(engine->getRemoteContentDlg()->title(), QStringLiteral("2004"));
    QVERIFY(!engine->getContentCell() || !engine->getContentCell()->isVisible());
    // renderStats reports, for each kind of stream, the window handle the engine paints into.
    // Remote content must go to the separate window, not to a cell.
    const auto stats = g_control->renderStats();
    QCOMPARE(stats[kd::sdk::KD_RENDER_REMOTE_CONTENT].window,
             uint64_t(engine->getRemoteContentDlg()->getContentWinId()));

    // When the content stops, the separate window hides.
    g_control->injectRemoteContent(false, false, "Ann");
    settle(g_control);
    QVERIFY(!engine->getRemoteContentDlg()->isVisible());
}

void TestLayoutEngine::pointToPointNeverShowsTheStrip()
{
    // A call to one person has no strip, neither in People nor once content arrives and the mode
    // becomes RemoteContentOnly.
    answerPointToPoint();
    QCOMPARE(CCallController::getInstance().getCallStatus(), enums::Connected);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_People);
    QVERIFY(engine->getRemoteCell()->isVisible());
    QVERIFY(!engine->getFloatingCellsDlg()->isVisible());
    receive(false, "Carol");
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_RemoteContentOnly);
    QVERIFY(!engine->getFloatingCellsDlg()->isVisible());
}

// Sending content in a call to one person: the layout gives way to the
// drawing window and no cell of it stays on the screen by itself.
void TestLayoutEngine::pointToPointSendingLeavesNoCellBehind()
{
    // Unlike the meeting case in scenarios, sending here leaves no strip. Both cells and their
    // covers hide.
    answerPointToPoint();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    send(false);
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_LocalContent);
    QVERIFY(!engine->getFloatingCellsDlg()->isVisible());
    QVERIFY(!engine->getLocalCell()->isVisible());
    QVERIFY(!engine->getLocalCell()->getCover()->isVisible());
    QVERIFY(!engine->getRemoteCell()->isVisible());
    QVERIFY(!engine->getRemoteCell()->getCover()->isVisible());
}

void TestLayoutEngine::userSwitchesToPreferredContent()
{
    dial(true);
    receive(false, "Ann");
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    CLayoutCellDlg *local = engine->getLocalCell();
    // In RemoteContentOnly the local cell sits in the strip with this border colour.
    QCOMPARE(local->getCover()->getBorderColor(), QStringLiteral("#4381ff"));

    // The user's choice arrives as the toolbar's signal. The toolbar's own copy of the mode then
    // reads 1.
    emit m_frame->toolbar->sigChangeLayoutMode(enums::LayoutMode_RemoteContentPreferred);
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_RemoteContentPreferred);
    QCOMPARE(m_frame->toolbar->layoutMode, 1);
    // In the preferred mode all three cells lie in the layout at the places CLayoutGeometry
    // computes, and the strip and its show-picture button are gone.
    const auto size = CLayoutGeometry::calculateLayoutSize(engine->width(), engine->height(),
                                                           enums::LayoutMode_RemoteContentPreferred);
    const QPoint origin = CLayoutGeometry::layoutOrigin(size, m_frameGeometry.topLeft(), CHostFrame::TITLE_HEIGHT);
    const auto placement = CLayoutGeometry::placeCells(size, enums::LayoutMode_RemoteContentPreferred);
    QCOMPARE(screenRect(engine->getContentCell()), placement.content.translated(origin));
    QCOMPARE(screenRect(local), placement.local.translated(origin));
    QCOMPARE(screenRect(engine->getRemoteCell()), placement.remote.translated(origin));
    QVERIFY(local->isVisible());
    QVERIFY(!engine->getFloatingCellsDlg()->isVisible());
    QVERIFY(!m_frame->toolbar->showPicVisible);
    // The local cell's own colour goes with its first place in the layout.
    QCOMPARE(local->getCover()->getBorderColor(), QString());

    // Neither the same mode nor a mode without content is a user's choice.
    for (auto refused :
         {enums::LayoutMode_RemoteContentPreferred, enums::LayoutMode_People, enums::LayoutMode_AudioOnly}) {
        // Each refused request leaves the mode unchanged.
        emit m_frame->toolbar->sigChangeLayoutMode(refused);
        QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_RemoteContentPreferred);
    }

    // Back in RemoteContentOnly the local cell returns to the strip, and its border stays empty.
    emit m_frame->toolbar->sigChangeLayoutMode(enums::LayoutMode_RemoteContentOnly);
    QVERIFY(engine->getFloatingCellsDlg()->isVisible());
    QVERIFY(engine->getFloatingCellsDlg()->containsCell(local));
    QCOMPARE(local->getCover()->getBorderColor(), QString());
}

void TestLayoutEngine::newCallShowsAUserHiddenStripAgain()
{
    dial(true);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    auto *strip = engine->getFloatingCellsDlg();
    QVERIFY(strip->isVisible());
    const QPoint firstStart = strip->pos();
    // setHide marks the strip as hidden by the user, and the toolbar then offers the button to
    // show it again.
    strip->setHide();
    QVERIFY(m_frame->toolbar->showPicVisible);
    // Content arriving does not bring a user-hidden strip back.
    receive(false, "Ann");
    QVERIFY(!strip->isVisible());
    hangUp();

    // The user moved the frame between the calls: the strip starts anew beside it.
    m_frame->place(m_frameGeometry.translated(-60, 0));
    dial(true);
    // A new call clears the user's hide flag, shows the strip and removes the toolbar's button.
    QVERIFY(!strip->getHideFlag());
    QVERIFY(strip->isVisible());
    QVERIFY(!m_frame->toolbar->showPicVisible);
    // The strip's start position is taken from the frame anew. A frame moved 60 pixels left gives
    // a start 60 pixels left of the first one.
    QCOMPARE(strip->pos(), firstStart + QPoint(-60, 0));
}

void TestLayoutEngine::compactModeGivesTheStripBackAsItWas_data()
{
    QTest::addColumn<bool>("hiddenByUser");
    QTest::newRow("shown") << false;
    QTest::newRow("hidden by the user") << true;
}

void TestLayoutEngine::compactModeGivesTheStripBackAsItWas()
{
    QFETCH(bool, hiddenByUser);
    dial(true);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    auto *strip = engine->getFloatingCellsDlg();
    QVERIFY(strip->isVisible());
    if (hiddenByUser) {
        // With the strip hidden by the user, leaving compact mode must keep it hidden rather than
        // show it.
        strip->setHide();
    }
    engine->setCompactMode(true);
    QVERIFY(!strip->isVisible());
    engine->setCompactMode(false);

    // QTRY_COMPARE keeps running the event loop until the visibility matches or the wait runs out.
    // Afterwards the hide flag and the toolbar's button both reflect the user's choice alone.
    QTRY_COMPARE(strip->isVisible(), !hiddenByUser);
    QCOMPARE(engine->getLocalCell()->isVisible(), !hiddenByUser);
    QCOMPARE(strip->getHideFlag(), hiddenByUser);
    QCOMPARE(m_frame->toolbar->showPicVisible, hiddenByUser);
}

// Dragged down over the toolbar's buttons, the strip makes way for the bar
// whenever it shows.
void TestLayoutEngine::stripLeavesTheToolbarFree()
{
    dial(true);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    auto *strip = engine->getFloatingCellsDlg();
    QVERIFY(strip->isVisible());
    const QRect frame = m_frame->geometry();
    // The strip's bottom-right corner goes onto the frame's bottom-right corner, where the toolbar
    // appears.
    strip->move(frame.right() - strip->width(), frame.bottom() - strip->height());
    engine->showToolbar();
    QVERIFY(m_frame->toolbar->isVisible());
    const QRect bar = m_frame->toolbar->frameGeometry();
    QVERIFY2(!strip->frameGeometry().intersects(bar), qPrintable(QString("strip %1,%2 %3x%4, bar top %5")
                                                                     .arg(strip->x())
                                                                     .arg(strip->y())
                                                                     .arg(strip->width())
                                                                     .arg(strip->height())
                                                                     .arg(bar.top())));
    // The strip is pushed up just far enough: its last row is the one above the bar's first. Its x
    // stays where the drag left it.
    QCOMPARE(strip->frameGeometry().bottom(), bar.top() - 1);
    QCOMPARE(strip->x(), frame.right() - strip->width());
}

void TestLayoutEngine::frameMoveMovesEveryPlacedWindowAlike()
{
    dial(true);
    receive(false, "Ann");
    emit m_frame->toolbar->sigChangeLayoutMode(enums::LayoutMode_RemoteContentPreferred);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    // Six windows the engine places by itself, cells and covers alike. Each must follow the frame
    // by the same offset.
    const QList<QWidget *> placed{engine->getContentCell(),
                                  engine->getLocalCell(),
                                  engine->getRemoteCell(),
                                  engine->getLayoutCover(),
                                  engine->getContentCell()->getCover(),
                                  engine->getRemoteCell()->getCover()};
    QList<QPoint> before;
    for (QWidget *window : placed) {
        before << window->pos();
    }
    const QPoint delta(-37, 55);
    // The frame moves by (-37, 55), so a window at (100, 200) must end at (63, 255).
    m_frame->place(m_frameGeometry.translated(delta));
    for (int i = 0; i < placed.size(); ++i) {
        QVERIFY2(placed[i]->pos() == before[i] + delta, qPrintable(QString::number(i)));
    }
}

void TestLayoutEngine::renderWindowsFollowTheCells()
{
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    // The ids are read before dialing, so the engine must paint into these handles from the first
    // frame on.
    const WId remote = engine->getRemoteCell()->getVideoWinId();
    const WId local = engine->getLocalCell()->getVideoWinId();
    dial(true);
    receive(false, "Ann");
    auto stats = g_control->renderStats();
    QCOMPARE(stats[kd::sdk::KD_RENDER_REMOTE_VIDEO].window, uint64_t(remote));
    QCOMPARE(stats[kd::sdk::KD_RENDER_LOCAL_VIDEO].window, uint64_t(local));
    QCOMPARE(stats[kd::sdk::KD_RENDER_REMOTE_CONTENT].window, uint64_t(engine->getContentCell()->getVideoWinId()));

    // Moving cells between layout and strip, and on top and back, keeps the
    // windows the engine was given.
    emit m_frame->toolbar->sigChangeLayoutMode(enums::LayoutMode_RemoteContentPreferred);
    // Switching compact mode on and off, and moving cells between layout and strip, must not give
    // the engine new windows.
    engine->setCompactMode(true);
    engine->setCompactMode(false);
    emit m_frame->toolbar->sigChangeLayoutMode(enums::LayoutMode_RemoteContentOnly);
    QCOMPARE(engine->getRemoteCell()->getVideoWinId(), remote);
    QCOMPARE(engine->getLocalCell()->getVideoWinId(), local);
    stats = g_control->renderStats();
    QCOMPARE(stats[kd::sdk::KD_RENDER_REMOTE_VIDEO].window, uint64_t(remote));
    QCOMPARE(stats[kd::sdk::KD_RENDER_LOCAL_VIDEO].window, uint64_t(local));
}

// The remote cell shows who is in the meeting now, as people join and
// leave during the call, and never more than a grid of 4 x 4: a larger
// meeting gives the last place to the count of the others, and the engine
// takes a video stream only for each person it shows.
void TestLayoutEngine::remoteCellFollowsTheMeeting()
{
    // When the test ends, however it ends, the meeting is left empty for the tests after it.
    const auto emptyAgain = qScopeGuard([] { g_control->addMeeting(openMeetingOf(0)); });
    const WId remote = m_frame->engine->getRemoteCell()->getVideoWinId();
    // Gives -1 until the engine has painted at least one frame into the remote cell's own window,
    // so a count from another window is never taken.
    const auto tiles = [remote]() {
        const kd::sdk::KDRenderStats stats = g_control->renderStats()[kd::sdk::KD_RENDER_REMOTE_VIDEO];
        return stats.window == uint64_t(remote) && stats.framesPainted > 0 ? stats.tiles : -1;
    };
    // Counts the streams whose media type and direction both equal 1, among the first count
    // entries. The count is capped at the array's fixed size.
    const auto remoteStreams = [] {
        kd::engine::KDStats stats;
        CKDSdkManager::getInstance()->getStats(stats);
        const auto end = stats.streams + std::min(stats.count, kd::engine::KDStats::kMaxStreams);
        return int(std::count_if(stats.streams, end, [](const kd::engine::KDStreamStats &stream) {
            return stream.mediaType == 1 && stream.direction == 1;
        }));
    };
    dial(true);
    // The self-view hidden, the grid is the meeting's alone (over it, tiles
    // it leaves no room for a name in stay empty).
    m_frame->engine->getFloatingCellsDlg()->setHide();
    // The first in the meeting: nobody to show, not even the meeting's name.
    QTRY_COMPARE_WITH_TIMEOUT(tiles(), 0, kdtest::kStateWaitMs);

    struct Change
    {
        int people;
        int tiles;
    };
    // Each change gives the meeting's size and the tiles the grid should show. 17 people still
    // give 16 tiles.
    for (const Change &change : {Change{2, 2}, Change{1, 1}, Change{16, 16}, Change{17, 16}, Change{0, 0}}) {
        g_control->addMeeting(openMeetingOf(change.people));
        // Each change changes the streams, so that those seen are its own.
        const int shown = change.people > change.tiles ? change.tiles - 1 : change.people;
        QTRY_COMPARE_WITH_TIMEOUT(remoteStreams(), shown, kdtest::kStateWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(tiles(), change.tiles, kdtest::kStateWaitMs);
    }
}

void TestLayoutEngine::namesStayOutFromUnderTheSelfView_data()
{
    QTest::addColumn<int>("people");
    QTest::addColumn<QPointF>("stripAt"); // a share of the remote cell; none: where it first shows

    // Each size is tried with the strip where it first appears and with the strip over the middle
    // of the remote cell. One extra row puts it at the bottom left.
    for (const int people : {2, 4, 9, 16}) {
        QTest::addRow("%d others, strip where it shows", people) << people << QPointF();
        QTest::addRow("%d others, strip over the middle", people) << people << QPointF(0.35, 0.3);
    }
    QTest::newRow("4 others, strip at the bottom left") << 4 << QPointF(0.02, 0.5);
}

// The far end's people are drawn by the engine into the remote cell, and
// the self-view floats over it: wherever it lies, each name is drawn where
// it does not cover it, and whoever has no tile is counted in the last.
void TestLayoutEngine::namesStayOutFromUnderTheSelfView()
{
    QFETCH(int, people);
    QFETCH(QPointF, stripAt);
    g_control->addMeeting(openMeetingOf(people, " of the far end"));
    const auto emptyAgain = qScopeGuard([] { g_control->addMeeting(openMeetingOf(0)); });
    dial(true);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    auto *strip = engine->getFloatingCellsDlg();
    QVERIFY(strip->isVisible());
    // The engine draws into the remote cell's video window. find turns that handle back into a
    // widget so it can be measured.
    const QWidget *remote = QWidget::find(engine->getRemoteCell()->getVideoWinId());
    QVERIFY(remote);
    // The strip's top-left goes to that share of the remote window. If the window were 600 by 400,
    // (0.35, 0.3) would put it 210, 120 inside.
    if (!stripAt.isNull()) {
        strip->move(
            remote->mapToGlobal(QPoint(int(remote->width() * stripAt.x()), int(remote->height() * stripAt.y()))));
    }
    // The strip must overlap the remote picture, or keeping the names clear of it would prove
    // nothing.
    QVERIFY(strip->frameGeometry().intersects(QRect(remote->mapToGlobal(QPoint(0, 0)), remote->size())));

    // Empty while every name drawn lies clear of the strip and the tiles
    // account for everyone; else what is wrong.
    const auto fault = [&] {
        const kd::sdk::KDRenderStats stats = g_control->renderStats()[kd::sdk::KD_RENDER_REMOTE_VIDEO];
        if (stats.window != uint64_t(remote->winId()) || stats.captions.empty()) {
            return QStringLiteral("nothing drawn yet");
        }
        int counted = 0;
        for (size_t i = 0; i < stats.captions.size(); ++i) {
            const QString caption = QString::fromStdString(stats.captions[i]);
            const kd::sdk::KDRenderRect &place = stats.captionPlaces.at(i);
            // Caption places are relative to the remote window, so they are mapped to the screen
            // before being compared with the strip's frame.
            const QRect drawn(remote->mapToGlobal(QPoint(place.x, place.y)), QSize(place.width, place.height));
            if (drawn.intersects(strip->frameGeometry())) {
                return QStringLiteral("\"%1\" under the strip").arg(caption);
            }
            // A caption "+N more" stands for N people, and every other caption for one. Three
            // names and "+3 more" count 6.
            QRegularExpressionMatch more = QRegularExpression("^\\+(\\d+) more$").match(caption);
            counted += more.hasMatch() ? more.captured(1).toInt() : 1;
        }
        return counted == people ? QString() : QStringLiteral("%1 of %2 people drawn").arg(counted).arg(people);
    };
    // Retried until fault() gives an empty string, that is until every name is clear of the strip
    // and everyone is counted.
    QTRY_COMPARE_WITH_TIMEOUT(fault(), QString(), kdtest::kStateWaitMs);
}

// While content fills the layout the strip holds the far end's cell: it
// covers all of that picture, which keeps every name where it is.
void TestLayoutEngine::stripHoldingTheFarEndKeepsItsNames()
{
    g_control->addMeeting(openMeetingOf(4));
    const auto emptyAgain = qScopeGuard([] { g_control->addMeeting(openMeetingOf(0)); });
    dial(true);
    receive(false, "Ann");
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_RemoteContentOnly);
    // In RemoteContentOnly the remote cell moves into the strip, and the engine goes on drawing
    // its people there.
    QVERIFY(engine->getFloatingCellsDlg()->containsCell(engine->getRemoteCell()));
    const uint64_t remote = engine->getRemoteCell()->getVideoWinId();
    const auto names = [remote] {
        const kd::sdk::KDRenderStats stats = g_control->renderStats()[kd::sdk::KD_RENDER_REMOTE_VIDEO];
        QStringList drawn;
        for (const std::string &caption : stats.captions) {
            // Only the first 7 characters are kept, which is "Guest N" for single-digit N.
            drawn << QString::fromStdString(caption).left(7);
        }
        // An empty list while the engine draws into a window other than the remote cell's.
        return stats.window == remote ? drawn : QStringList();
    };
    QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList({"Guest 1", "Guest 2", "Guest 3", "Guest 4"}), kdtest::kStateWaitMs);
}

void TestLayoutEngine::callEndingWhileSharingForgetsTheDrawingWindows()
{
    dial(true);
    send(false);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_LocalContent);
    QVERIFY(engine->getScreenDrawingWidget());
    // The far end hangs up while this side is sending content.
    g_control->injectRemoteHangUp(0);
    settle(g_control);
    // The drawing window goes away on its own; QTRY_VERIFY waits for that.
    QTRY_VERIFY(!engine->getScreenDrawingWidget());
    // The mode that names the drawing window outlives it: prompts and boxes
    // fall back to the layout's own windows.
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_LocalContent);
    // With the engine hidden, no prompt is created. Once the engine is shown, the prompt is
    // parented to the layout cover.
    QVERIFY(!engine->createPromptWidget(QStringLiteral("after the call"), 1000));
    engine->show();
    QVERIFY(engine->createPromptWidget(QStringLiteral("after the call"), 1000));
    QCOMPARE(engine->getPromptWidget()->parentWidget(), static_cast<QWidget *>(engine->getLayoutCover()));
}

void TestLayoutEngine::whiteboardShowsOnceItsTokenArrives()
{
    // A local token server, which the client signs in to by its port.
    CTokenServer server;
    // Earlier tests made the home window, which reports that this server has
    // no contacts to give.
    CAlertAnswerer answerer(QMessageBox::Ok, 10);
    // The client is reset before it signs in against the new server.
    resetClient(g_control);
    CLoginManager &login = CLoginManager::getInstance();
    QVERIFY(login.login("127.0.0.1", false, server.port(), "alice", "secret"));
    QTRY_COMPARE(login.getLoginStatus(), enums::LoggedIn);
    settle(g_control);
    dial(true);
    receive(true, "Ann");
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    // The whiteboard has arrived, but without a token the layout stays in People.
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_People);

    kd::engine::KDWhiteBoardInfo info;
    info.server = "wb.test";
    // The indication makes the controller fetch a token. The wait ends once the controller holds
    // the token that the server hands out.
    CCallController::getInstance().slotOnWhiteBoardIndication(info);
    QTRY_COMPARE(CCallController::getInstance().getAcsJsonWebToken(), QStringLiteral("jwt-1"));
    // With the token, the mode becomes RemoteWhiteBoardOnly (4 on the toolbar). The board cell
    // fills the computed layout size at the layout origin.
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_RemoteWhiteBoardOnly);
    QCOMPARE(m_frame->toolbar->layoutMode, 4);
    auto *board = engine->getWhiteBoardCell();
    QVERIFY(board->isVisible());
    const auto size =
        CLayoutGeometry::calculateLayoutSize(engine->width(), engine->height(), enums::LayoutMode_RemoteWhiteBoardOnly);
    const QPoint origin = CLayoutGeometry::layoutOrigin(size, m_frameGeometry.topLeft(), CHostFrame::TITLE_HEIGHT);
    QCOMPARE(screenRect(board), QRect(origin, QSize(size.width, size.height)));
    // The layout's whiteboard dialog receives rather than sends, sits in the board cell's cover,
    // and the remote cell has moved into the strip.
    QVERIFY(engine->getWhiteBoardDlgForLayout());
    QVERIFY(engine->getWhiteBoardDlgForLayout()->isVisible());
    QVERIFY(!engine->getWhiteBoardDlgForLayout()->isSender());
    QCOMPARE(engine->getWhiteBoardDlgForLayout()->parentWidget(), static_cast<QWidget *>(board->getCover()));
    QVERIFY(engine->getFloatingCellsDlg()->containsCell(engine->getRemoteCell()));

    // When the whiteboard stops, the layout returns to People and hides the board and its dialog.
    g_control->injectRemoteContent(false, true, "Ann");
    settle(g_control);
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_People);
    QVERIFY(!board->isVisible());
    QVERIFY(!engine->getWhiteBoardDlgForLayout()->isVisible());
}

QTEST_MAIN(TestLayoutEngine)
#include "tst_layoutengine.moc"
