/*
 * Drives a signed-in client through calls against the engine control the fixture starts, and
 * checks what pointer input and engine events do to the call view: when the toolbar shows,
 * double-click full screen, compact mode, prompts and message boxes. initTestCase starts the
 * client once and stores its control in g_control, which the helpers use to dial, raise events and
 * inject warnings, each followed by settle. init gives every test a freshly placed and shown
 * CHostFrame; cleanup hangs up a live call, forces the call and content status back to idle and
 * drops the frame. The gesture slot tests CToolbarGesture alone.
 */
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "app/cwindowshape.h"
#include "layoutenginefixture.h"
#include "views/call/clayoutcellcoverdlg.h"
#include "views/call/clayoutcelldlg.h"
#include "views/call/clayoutcoverdlg.h"
#include "views/call/clayoutfloatingcellsdlg.h"
#include "views/call/cmediastatisticsdlg.h"
#include "views/call/cpromptwidget.h"
#include "views/call/ctoolbargesture.h"
#include "views/sharing/cbackgroundwidget.h"

using namespace fixture;
using namespace layoutfixture;
using kd_app::views::CLayoutPeopleSettingDlg;
using kd_app::views::CToolbarGesture;

namespace {

// Null until initTestCase sets it; the helpers and the data rows' lambdas read it only when they
// run, which is after that.
kd::sdk::IEngineControl *g_control = nullptr;

// One sample of a pointer track for CToolbarGesture::onMove: its time in milliseconds on the
// gesture's clock and its position.
struct Move
{
    qint64 ms;
    QPoint pos;
};

// Every call test begins here: a dial-out through the call controller singleton, then settle so
// the call's setup is handled before the test goes on.
void dial()
{
    CCallController::getInstance().dialOut("2002", QString(), true, QString());
    settle(g_control);
}

// Raises an enabled content event through the control; sendingIgnoresThePointer expects
// LayoutMode_LocalContent after it, and hostAsksToUnmute uses it for its sharing row.
void sendContent()
{
    g_control->raise([](kd::engine::IAVEventHandler &handler) {
        kd::engine::KDContentInfo info;
        info.enabled = true;
        info.dir = 0;
        info.type = kd::engine::KD_STREAM_CONTENT;
        handler.onContent(info);
    });
    settle(g_control);
}

// Emits the cover's move signal directly with the global point as both positions, skipping window
// delivery; the event lives on this stack frame, so receivers may use it only during the emit.
void moveOver(CLayoutPeopleSettingDlg *engine, const QPoint &global)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(global), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    emit engine->getLayoutCover()->sigMouseMove(&event);
}

} // namespace

// QtTest columns and QFETCH need these types registered; Event names the same
// std::function<void()> type that the prompts rows carry.
Q_DECLARE_METATYPE(QList<Move>)
Q_DECLARE_METATYPE(QList<bool>)
using Event = std::function<void()>;
Q_DECLARE_METATYPE(Event)

// What the pointer over the video and the engine's warnings lead to: when
// the toolbar shows, double-clicks, compact mode, prompts and boxes.
class TestLayoutInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gesture_data();
    void gesture();
    void movesShowTheToolbarOverTheLayout();
    void stripLetGoOverTheToolbarLeavesIt();
    void toolbarStaysWhileAPopupIsOpen();
    void pressOnTheToolbarsPlace_data();
    void pressOnTheToolbarsPlace();
    void sendingIgnoresThePointer();
    void doubleClicks();
    void compactModeSilencesTheLayout();
    void prompts_data();
    void prompts();
    void noMicrophoneBoxOpensOnce();
    void hostAsksToUnmute_data();
    void hostAsksToUnmute();
    void boxesCloseWithTheCall_data();
    void boxesCloseWithTheCall();

private:
    // Holds the client's application data for the whole run and is removed with the test object.
    QTemporaryDir m_appData;
    std::unique_ptr<CHostFrame> m_frame;
    // Each test's frame starts here; tests move it by (5, 5) to see what a frame move does to the
    // toolbar.
    const QRect m_frameGeometry{60, 40, 644, 406};
};

// Runs once before any test: the client is started, an account and meeting are added and that
// account signed in, in that order, before anything dials.
void TestLayoutInput::initTestCase()
{
    QVERIFY(m_appData.isValid());
    g_control = startClient(m_appData);
    QVERIFY(g_control);
    addAliceAndOpenMeeting(g_control);
    QVERIFY(signInAs(g_control, "alice", "secret"));
    kd_app::CWindowShape::setCompositorRunningForTests(true);
}

// Resets the two user settings tests change, prompts() turning prompts off in some rows, then
// shows a new frame and waits for it to be exposed so positions read from it are on screen.
void TestLayoutInput::init()
{
    CUserConfigUtils::getInstance()->setOpenNewWinInContentStream(false);
    CUserConfigUtils::getInstance()->setDisablePrompt(false);
    m_frame = std::make_unique<CHostFrame>();
    m_frame->place(m_frameGeometry);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

// Hangs up only a connected call, but sets Idle and clears the content stream every time, so a
// test that ended while sharing or after a hang-up leaves the next dial the same start; the frame
// goes last, once the call is down.
void TestLayoutInput::cleanup()
{
    if (CCallController::getInstance().getCallStatus() == enums::Connected) {
        CCallController::getInstance().hangUp();
        settle(g_control);
    }
    CCallController::getInstance().setCallStatus(enums::Idle);
    CCallController::getInstance().setContentStreamStatus(enums::ContentStreamStatus_None, std::string(), 0);
    m_frame.reset();
}

// Rows show the rule: a move more than 10 px in a straight line from the anchor, within 300 ms of
// the previous move, shows the toolbar, as does every later move while the gesture lasts; a longer
// gap ends it and the move becomes the new anchor. (8, 7) is about 10.6 px away, (6, 8) exactly
// 10.
void TestLayoutInput::gesture_data()
{
    QTest::addColumn<QList<Move>>("moves");
    QTest::addColumn<QList<bool>>("shows");

    // The gesture's clock starts at 0 with the construction.
    QTest::newRow("far move at once") << QList<Move>{{100, {0, 0}}, {200, {11, 0}}} << QList<bool>{false, true};
    QTest::newRow("exactly 10 px is not far enough")
        << QList<Move>{{100, {0, 0}}, {200, {10, 0}}, {300, {6, 8}}} << QList<bool>{false, false, false};
    QTest::newRow("diagonal beyond 10 px") << QList<Move>{{100, {0, 0}}, {200, {8, 7}}} << QList<bool>{false, true};
    // At 401 the 301 ms gap makes (50, 0) the anchor; (55, 0) is 5 px from it and (61, 0) 11 px,
    // which shows.
    QTest::newRow("301 ms later only sets the anchor")
        << QList<Move>{{100, {0, 0}}, {401, {50, 0}}, {500, {55, 0}}, {600, {61, 0}}}
        << QList<bool>{false, false, false, true};
    QTest::newRow("300 ms still belongs to the gesture")
        << QList<Move>{{100, {0, 0}}, {400, {50, 0}}} << QList<bool>{false, true};
    QTest::newRow("shown once, every later move shows again")
        << QList<Move>{{100, {0, 0}}, {150, {20, 0}}, {200, {20, 0}}, {250, {21, 0}}}
        << QList<bool>{false, true, true, true};
    // 450 ms after the last move the gesture ends; (25, 0) is then only 5 px from the new anchor
    // (20, 0).
    QTest::newRow("a pause ends the gesture")
        << QList<Move>{{100, {0, 0}}, {150, {20, 0}}, {600, {20, 0}}, {650, {25, 0}}}
        << QList<bool>{false, true, false, false};
    // A time earlier than the last counts as no gap, so the 30 px move still shows.
    QTest::newRow("clock back counts as no time")
        << QList<Move>{{1000, {0, 0}}, {500, {30, 0}}} << QList<bool>{false, true};
    QTest::newRow("first move long after construction")
        << QList<Move>{{5000, {0, 0}}, {5100, {30, 0}}} << QList<bool>{false, true};
}

// One gesture takes all moves in order, so its state carries from move to move; the message names
// the move that failed.
void TestLayoutInput::gesture()
{
    QFETCH(QList<Move>, moves);
    QFETCH(QList<bool>, shows);
    CToolbarGesture gesture(0);
    for (int i = 0; i < moves.size(); ++i) {
        QVERIFY2(gesture.onMove(moves[i].pos, moves[i].ms) == shows[i], qPrintable(QString("move %1").arg(i)));
    }
}

void TestLayoutInput::movesShowTheToolbarOverTheLayout()
{
    dial();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    CRecordingToolbar *toolbar = m_frame->toolbar;
    // A fresh call starts with the bar hidden.
    QVERIFY(!toolbar->isVisible());
    const QPoint centre = engine->mapToGlobal(engine->rect().center());
    // Two moves 20 px apart over the engine's centre are enough to show the bar.
    moveOver(engine, centre);
    moveOver(engine, centre + QPoint(20, 0));
    QVERIFY(toolbar->isVisible());
    // Along the engine's bottom, as wide as the frame inside its left border.
    QCOMPARE(toolbar->pos(), QPoint(m_frameGeometry.x(), m_frameGeometry.y() + engine->geometry().bottom() + 1 - 60));
    QCOMPARE(toolbar->width(), engine->width() + 2);

    // A move of the frame hides it, unless a popup is open.
    m_frame->place(m_frameGeometry.translated(5, 5));
    QVERIFY(!toolbar->isVisible());
}

// Dragged by its cell onto the toolbar's buttons, the strip follows the
// pointer; let go, it moves out of the bar's band, and each cell's cover
// (which takes the clicks) lies over its cell, not over the bar.
void TestLayoutInput::stripLetGoOverTheToolbarLeavesIt()
{
    dial();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    CRecordingToolbar *toolbar = m_frame->toolbar;
    kd_app::views::CLayoutFloatingCellsDlg *strip = engine->getFloatingCellsDlg();
    kd_app::views::CLayoutCellDlg *cell = engine->getLocalCell();
    // The strip shows once the call starts, so the test waits for it.
    QTRY_VERIFY(strip->isVisible());
    QVERIFY(strip->containsCell(cell));
    const QPoint centre = engine->mapToGlobal(engine->rect().center());
    moveOver(engine, centre);
    // The bar must be up so there is something to drop the strip onto.
    moveOver(engine, centre + QPoint(20, 0));
    QVERIFY(toolbar->isVisible());

    kd_app::views::CLayoutCellCoverDlg *cover = cell->getCover();
    const QPoint grip = cover->rect().center();
    // Sends straight to the cover: moves carry no button but report the left one held, press and
    // release carry the left button, and the local point is mapped from the global one.
    const auto send = [cover](QEvent::Type type, const QPoint &global, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(cover->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(cover, &event);
    };
    const QPoint from = cover->mapToGlobal(grip);
    const QPoint to(toolbar->frameGeometry().center().x(), toolbar->frameGeometry().center().y());
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Eight steps from the grip to the bar's centre; after each the cover's top-left equals the
    // pointer less the grip offset, so the cover follows the pointer exactly.
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8;
        send(QEvent::MouseMove, at, Qt::LeftButton);
        QCOMPARE(cover->pos(), at - grip);
    }
    // Before the release the strip overlaps the bar, so the check after it shows that the release
    // itself moved the strip.
    QVERIFY(strip->frameGeometry().intersects(toolbar->frameGeometry()));
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);

    QVERIFY(toolbar->isVisible());
    QVERIFY2(!strip->frameGeometry().intersects(toolbar->frameGeometry()),
             qPrintable(QStringLiteral("strip %1,%2 %3x%4")
                            .arg(strip->x())
                            .arg(strip->y())
                            .arg(strip->width())
                            .arg(strip->height())));
    // After the drop the cover sits over its cell again.
    QCOMPARE(cover->pos(), cell->pos());
    QVERIFY(!cover->frameGeometry().intersects(toolbar->frameGeometry()));
}

void TestLayoutInput::toolbarStaysWhileAPopupIsOpen()
{
    dial();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    CRecordingToolbar *toolbar = m_frame->toolbar;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The first press on the cover shows the hidden bar.
    emit engine->getLayoutCover()->sigMousePress(&press);
    QVERIFY(toolbar->isVisible());
    toolbar->popupOpen = true;
    // With popupOpen set, a second press, the hide timer and a frame move each leave the bar up.
    emit engine->getLayoutCover()->sigMousePress(&press);
    QVERIFY(toolbar->isVisible());
    engine->slotOnTimerHideToolbar();
    QVERIFY(toolbar->isVisible());
    m_frame->place(m_frameGeometry.translated(5, 5));
    QVERIFY(toolbar->isVisible());

    toolbar->popupOpen = false;
    // With the popup closed the hide timer takes the bar down.
    engine->slotOnTimerHideToolbar();
    QVERIFY(!toolbar->isVisible());
}

// handedOn means the press point shows up in pressesFromBelow, having been passed to the bar. Only
// a left press on the bar's place is passed on; a hidden bar is shown by any press, and a shown
// bar is hidden by a left press elsewhere.
void TestLayoutInput::pressOnTheToolbarsPlace_data()
{
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<bool>("onBar");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("barAfter");
    QTest::addColumn<bool>("handedOn");
    QTest::newRow("hidden bar, its place") << false << true << int(Qt::LeftButton) << true << true;
    // The move that came with the press has just shown it.
    QTest::newRow("shown bar, its place") << true << true << int(Qt::LeftButton) << true << true;
    QTest::newRow("hidden bar, right button") << false << true << int(Qt::RightButton) << true << false;
    QTest::newRow("hidden bar, elsewhere") << false << false << int(Qt::LeftButton) << true << false;
    QTest::newRow("shown bar, elsewhere") << true << false << int(Qt::LeftButton) << false << false;
}

// A press that reaches the video where the bar lies was meant for the bar:
// it keeps the bar and goes on to it. Elsewhere a press toggles the bar.
void TestLayoutInput::pressOnTheToolbarsPlace()
{
    QFETCH(bool, barShown);
    QFETCH(bool, onBar);
    QFETCH(int, button);
    QFETCH(bool, barAfter);
    QFETCH(bool, handedOn);
    dial();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    CRecordingToolbar *toolbar = m_frame->toolbar;
    // Shown first so the bar's frame geometry, and so its place, is known; rows that want it
    // hidden hide it afterwards.
    engine->showToolbar();
    const QPoint place = toolbar->frameGeometry().center();
    const QPoint at = onBar ? place : engine->mapToGlobal(engine->rect().center());
    // Checks the row's premise: the engine's centre must lie off the bar.
    QVERIFY(toolbar->frameGeometry().contains(at) == onBar);
    if (!barShown) {
        toolbar->hide();
    }

    const auto pressed = Qt::MouseButton(button);
    // Emitted from the remote cell, with the point in the cell's coordinates and the screen's.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(engine->getRemoteCell()->mapFromGlobal(at)), QPointF(at),
                      pressed, pressed, Qt::NoModifier);
    emit engine->getRemoteCell()->sigMousePress(&press);

    QCOMPARE(toolbar->isVisible(), barAfter);
    QCOMPARE(toolbar->pressesFromBelow, handedOn ? QList<QPoint>{at} : QList<QPoint>());
}

void TestLayoutInput::sendingIgnoresThePointer()
{
    dial();
    sendContent();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    // The sending state must be reached, or the checks below would prove nothing.
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_LocalContent);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    emit engine->getLayoutCover()->sigMousePress(&press);
    // Two moves 90 px apart, wider than the 20 px that show the bar in
    // movesShowTheToolbarOverTheLayout, yet the bar stays hidden while sending.
    moveOver(engine, QPoint(10, 10));
    moveOver(engine, QPoint(100, 10));
    QVERIFY(!m_frame->toolbar->isVisible());
}

void TestLayoutInput::doubleClicks()
{
    dial();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    QSignalSpy fullScreen(engine, &CLayoutPeopleSettingDlg::sigSwitchFullScreen);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);

    // A cell of the strip is only moved about, never a reason for full screen.
    QVERIFY(engine->getFloatingCellsDlg()->containsCell(engine->getLocalCell()));
    engine->slotOnCellMouseDoubleClick(engine->getLocalCell(), &click);
    QCOMPARE(fullScreen.count(), 0);

    // Through the remote cell's signal, then as an event sent to the cover: each asks for full
    // screen once.
    emit engine->getRemoteCell()->sigMouseDoubleClick(engine->getRemoteCell(), &click);
    QCOMPARE(fullScreen.count(), 1);
    QApplication::sendEvent(engine->getLayoutCover(), &click);
    QCOMPARE(fullScreen.count(), 2);

    // On the content of the preferred layout: the content alone, and full screen.
    g_control->injectRemoteContent(true, false, "Ann");
    settle(g_control);
    // Switches to the preferred layout by the toolbar's signal, as a choice on the bar would.
    emit m_frame->toolbar->sigChangeLayoutMode(enums::LayoutMode_RemoteContentPreferred);
    emit engine->getContentCell()->sigMouseDoubleClick(engine->getContentCell(), &click);
    QCOMPARE(fullScreen.count(), 3);
    // The double-click leaves the split for the content alone and tells the toolbar, which records
    // the int 2.
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_RemoteContentOnly);
    QCOMPARE(m_frame->toolbar->layoutMode, 2);
}

void TestLayoutInput::compactModeSilencesTheLayout()
{
    dial();
    g_control->injectRemoteContent(true, false, "Ann");
    settle(g_control);
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    CRecordingToolbar *toolbar = m_frame->toolbar;
    // Preferred first, so the check below shows compact mode changing it.
    emit toolbar->sigChangeLayoutMode(enums::LayoutMode_RemoteContentPreferred);
    QSignalSpy fullScreen(engine, &CLayoutPeopleSettingDlg::sigSwitchFullScreen);

    engine->setCompactMode(true);
    // Received content stays as the one thing shown, above other windows.
    QCOMPARE(engine->getLayoutMode(), enums::LayoutMode_RemoteContentOnly);
    QVERIFY(engine->getContentCell()->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(engine->getFloatingCellsDlg()->getHideFlag());
    // Entering compact mode closed the toolbar's window once.
    QCOMPARE(toolbar->windowCloses, 1);

    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    emit engine->getRemoteCell()->sigMouseDoubleClick(engine->getRemoteCell(), &click);
    QApplication::sendEvent(engine->getLayoutCover(), &click);
    // Neither path asks for full screen in compact mode.
    QCOMPARE(fullScreen.count(), 0);
    engine->showToolbar();
    QVERIFY(!toolbar->isVisible());
    // No prompt widget is made and no statistics dialog created while compact.
    QVERIFY(!engine->createPromptWidget(QStringLiteral("hidden"), 1000));
    engine->showMediaStatisticsDlg();
    QVERIFY(!engine->mediaStatisticsDlg());

    // Leaving compact mode drops the stay-on-top flag from the content and remote cells, and the
    // statistics dialog opens again.
    engine->setCompactMode(false);
    QVERIFY(!(engine->getContentCell()->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!(engine->getRemoteCell()->windowFlags() & Qt::WindowStaysOnTopHint));
    engine->showMediaStatisticsDlg();
    QVERIFY(engine->mediaStatisticsDlg());
    QVERIFY(engine->mediaStatisticsDlg()->isVisible());
}

void TestLayoutInput::prompts_data()
{
    QTest::addColumn<std::function<void()>>("event");
    QTest::addColumn<bool>("promptsDisabled");
    QTest::addColumn<QString>("text");

    // The rows' events run later, inside prompts(), so each lambda captures by value: the code
    // here, the device fields below.
    const auto warn = [](int code) { return [code] { g_control->injectWarning(code, "warned"); }; };
    const QString unstable = "Network is not stable now, it may impact your conferencing experience.";
    QTest::newRow("unstable network") << std::function<void()>(warn(0)) << false << unstable;
    // With prompts off, the network and bandwidth warnings show nothing.
    QTest::newRow("unstable network, prompts off") << std::function<void()>(warn(0)) << true << QString();
    QTest::newRow("poor network") << std::function<void()>(warn(1)) << false
                                  << "Network is in very poor status, recommend checking network or switching to "
                                     "better network.";
    QTest::newRow("bandwidth short, prompts off") << std::function<void()>(warn(3)) << true << QString();
    // These two rows still show a prompt with prompts turned off.
    QTest::newRow("not allowed to unmute, prompts off")
        << std::function<void()>(warn(5)) << true << "Not allowed to unmute.";
    QTest::newRow("host mutes") << std::function<void()>([] { g_control->injectHostMute(true); }) << true
                                << "You have been muted by meeting host.";
    QTest::newRow("video stopped") << std::function<void()>([] { g_control->injectVideoMuted(1); }) << false
                                   << "Video is stopped.";
    QTest::newRow("speaking while muted") << std::function<void()>([] {
        g_control->raise([](kd::engine::IAVEventHandler &handler) { handler.onMuteSpeakingDetected(); });
    }) << false << "Microphone Muted";
    QTest::newRow("speaking while muted, prompts off") << std::function<void()>([] {
        g_control->raise([](kd::engine::IAVEventHandler &handler) { handler.onMuteSpeakingDetected(); });
    }) << true << QString();
    QTest::newRow("sending refused") << std::function<void()>([] {
        g_control->raise([](kd::engine::IAVEventHandler &handler) {
            kd::engine::KDContentInfo info;
            info.status = 3;
            handler.onContent(info);
        });
    }) << false << "The request for sending conent is denied due to lack of permission.";
    // Builds an onCurrentDeviceChanged event; the rows pair types 0, 2 and 1 with the microphone,
    // camera and speaker texts, and type 5 with none.
    const auto device = [](int type, uint32_t id, const char *name, const char *desc) {
        return [=] {
            g_control->raise([=](kd::engine::IAVEventHandler &handler) {
                kd::engine::KDDevice device;
                device.type = type;
                device.id = id;
                device.name = name;
                device.desc = desc;
                handler.onCurrentDeviceChanged(device);
            });
        };
    };
    // The default microphone is named by its description, not its name.
    QTest::newRow("default microphone by its description")
        << std::function<void()>(device(0, 3, "System Default Microphone", "Desk mic")) << false
        << "Current microphone: Desk mic";
    // The camera's name holds non-ASCII bytes, so the expected text is built from UTF-8 to match
    // them.
    QTest::newRow("camera by name") << std::function<void()>(device(2, 1, "Kamera \xc3\xa9", "x")) << false
                                    << QString::fromUtf8("Current camera: Kamera \xc3\xa9");
    QTest::newRow("no speaker") << std::function<void()>(device(1, 0xFFFFFFFFu, "", "")) << false
                                << "No speaker device available.";
    QTest::newRow("other device type") << std::function<void()>(device(5, 1, "Pad", "")) << false << QString();
}

void TestLayoutInput::prompts()
{
    QFETCH(std::function<void()>, event);
    QFETCH(bool, promptsDisabled);
    QFETCH(QString, text);
    // Set before dialling so it holds when the event arrives.
    CUserConfigUtils::getInstance()->setDisablePrompt(promptsDisabled);
    dial();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    event();
    settle(g_control);
    // An empty expected text means no prompt: none was made, or it is not active.
    if (text.isEmpty()) {
        QVERIFY(!engine->getPromptWidget() || !engine->getPromptWidget()->isActive());
        return;
    }
    QVERIFY(engine->getPromptWidget());
    QVERIFY(engine->getPromptWidget()->isActive());
    QCOMPARE(engine->getPromptWidget()->text(), text);
    QCOMPARE(engine->getPromptWidget()->parentWidget(), static_cast<QWidget *>(engine->getLayoutCover()));

    // A second one re-uses the same prompt window.
    const QPointer<kd_app::views::CPromptWidget> first(engine->getPromptWidget());
    // Warning 5 shows even with prompts off, so this step holds in every row that reaches it.
    g_control->injectWarning(5, "again");
    settle(g_control);
    QCOMPARE(engine->getPromptWidget(), first.data());
    QCOMPARE(engine->getPromptWidget()->text(), QStringLiteral("Not allowed to unmute."));
}

void TestLayoutInput::noMicrophoneBoxOpensOnce()
{
    dial();
    CLayoutPeopleSettingDlg *engine = m_frame->engine;
    CRecordingToolbar *toolbar = m_frame->toolbar;

    // The microphone is already off: nothing to tell.
    toolbar->micChecked = false;
    {
        // The answerer counts the boxes it answers; none may be counted here.
        CAlertAnswerer answerer(QMessageBox::Ok);
        g_control->injectWarning(4, "no mic");
        settle(g_control);
        QCOMPARE(answerer.answered(), 0);
        QCOMPARE(toolbar->mutes, 0);
    }

    // Another warning while the box is open opens no second box.
    toolbar->micChecked = true;
    int boxes = 0;
    CAlertAnswerer answerer(QMessageBox::Ok, 2);
    // The second warning is queued on a zero-delay timer, so it comes from the event loop while
    // the first warning is being handled; boxes turns 1 once it has been handled.
    QTimer::singleShot(0, engine, [engine, &boxes] {
        kd::engine::KDWarn warn;
        warn.code = 4;
        engine->slotOnWarn(warn);
        boxes = 1;
    });
    kd::engine::KDWarn warn;
    warn.code = 4;
    engine->slotOnWarn(warn);
    // Two warnings, one box, with the no-microphone text.
    QCOMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.texts().value(0), QStringLiteral("There is no microphone found and other can not listen to "
                                                       "you. Please check microphone device."));
    QTRY_COMPARE(boxes, 1);
    // Answering Ok leaves the toolbar muted once.
    QCOMPARE(toolbar->mutes, 1);

    // Once the box is gone the next warning asks again.
    engine->slotOnWarn(warn);
    QCOMPARE(answerer.answered(), 2);
}

// Yes unmutes through the toolbar, except while the screen is shared, when the drawing window's
// path shows as one button refresh instead; No changes nothing.
void TestLayoutInput::hostAsksToUnmute_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("toolbarUnmutes");
    QTest::addColumn<bool>("drawingUnmutes");

    QTest::newRow("yes") << false << int(QMessageBox::Yes) << 1 << false;
    QTest::newRow("no") << false << int(QMessageBox::No) << 0 << false;
    QTest::newRow("yes while sharing the screen") << true << int(QMessageBox::Yes) << 0 << true;
}

void TestLayoutInput::hostAsksToUnmute()
{
    QFETCH(bool, sending);
    QFETCH(int, answer);
    QFETCH(int, toolbarUnmutes);
    QFETCH(bool, drawingUnmutes);
    dial();
    if (sending) {
        sendContent();
    }
    // Counted from here, since dialling and sharing could refresh the buttons themselves.
    const int refreshesBefore = m_frame->toolbar->buttonRefreshes;
    CAlertAnswerer answerer{QMessageBox::StandardButton(answer)};
    g_control->injectWarning(6, "unmute");
    settle(g_control);
    QTRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.texts().value(0), QStringLiteral("Meeting manager is unmuting you, do you agree?"));
    QCOMPARE(m_frame->toolbar->unmutes, toolbarUnmutes);
    // Answering the box must leave the application set not to quit when its last window closes.
    QVERIFY(!qApp->quitOnLastWindowClosed());
    // The drawing window unmutes through the engine, then has the toolbar read the buttons again.
    QCOMPARE(m_frame->toolbar->buttonRefreshes - refreshesBefore, drawingUnmutes ? 1 : 0);
}

void TestLayoutInput::boxesCloseWithTheCall_data()
{
    QTest::addColumn<int>("warning");

    QTest::newRow("host asks to unmute") << 6;
    QTest::newRow("no microphone") << 4;
}

// The call ends while one of its boxes still asks: the box goes with the
// call, and the host's request is not carried out after it.
void TestLayoutInput::boxesCloseWithTheCall()
{
    QFETCH(int, warning);
    dial();
    // The microphone is on so the no-microphone row opens its box, which noMicrophoneBoxOpensOnce
    // shows it does not do when off.
    m_frame->toolbar->micChecked = true;
    // Read before the warning, so an unmute carried out after the hang-up would show as a change.
    const int unmutes = m_frame->toolbar->unmutes;
    CAlertDuring callEnds([] {
        CCallController::getInstance().hangUp();
        settle(g_control);
    });
    g_control->injectWarning(warning, "from the host");
    settle(g_control);
    QTRY_VERIFY(callEnds.stepDone());
    // Ended, not Idle: cleanup has not yet reset the status.
    QCOMPARE(CCallController::getInstance().getCallStatus(), enums::Ended);
    QVERIFY(!callEnds.openAfterStep());
    QCOMPARE(m_frame->toolbar->unmutes, unmutes);
}

// QTEST_MAIN makes a QApplication, which the frames, boxes and events here need.
QTEST_MAIN(TestLayoutInput)
#include "tst_layoutinput.moc"
