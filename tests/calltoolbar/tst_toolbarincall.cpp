#include <functional>

#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "calltoolbarfixture.h"
#include "homefixture.h"
#include "ownxvfb.h"
#include "views/call/attendees/cattendeesbutton.h"
#include "views/call/attendees/cattendeeslistmodel.h"
#include "views/call/attendees/cattendeeslistview.h"
#include "views/call/attendees/cattendesswidgets.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/call/share/cselectsharecontent.h"
#include "views/call/toolbar/clayouttoolbardlg.h"
#include "views/home/chomedlg.h"
#include "xdoinput.h"

using kd_app::models::CCallController;
using kd_app::views::CHomeDlg;
using kd_app::views::CLayoutBackgroundDlg;
using kd_app::views::CLayoutToolbarDlg;
namespace enums = kd_app::enums;

namespace {

CCallController &calls()
{
    return CCallController::getInstance();
}

CLayoutToolbarDlg *toolbar()
{
    return qobject_cast<CLayoutToolbarDlg *>(
        CLayoutBackgroundDlg::getInstance()->getLayoutPeopleSettingDlg()->getToolbarDlg());
}

bool buttonShown(const char *name)
{
    return toolbar() && !toolbar()->button(name)->isHidden();
}

// Whether what a click on a toolbar button does has happened.
using Happened = std::function<bool()>;

} // namespace

Q_DECLARE_METATYPE(Happened)

// The whole program against the local server over HTTP, on an X server of
// its own: the call window's toolbar offers the organiser of a meeting its
// management and anyone else the attendee list, which the server fills from
// who really joined and empties again when they leave.
class TestToolbarInCall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void organiserSeesAttendeesWithoutManagementPage();
    void memberSeesItselfAmongAttendees();
    void endedMeetingEndsTheCallOnce_data();
    void endedMeetingEndsTheCallOnce();
    void pressThatBringsTheBarBack_data();
    void pressThatBringsTheBarBack();

private:
    // The user ids the server lists as in meeting 80001.
    QList<int> serverList();
    bool join(const QString &number = QStringLiteral("80001"));
    bool hangUp();

    CHomeFixture m_fixture;
};

void TestToolbarInCall::initTestCase()
{
    QVERIFY(m_fixture.start(serverSeed("demo.json")));
}

void TestToolbarInCall::cleanup()
{
    m_fixture.server().clearFaults();
    m_fixture.signOut();
}

QList<int> TestToolbarInCall::serverList()
{
    confserver::CConfStore &store = m_fixture.store();
    const confserver::CResult listed = store.participants(store.issueToken(1), "80001");
    QList<int> userIds;
    for (const QJsonValue &participant : listed.value.toArray()) {
        userIds << participant.toObject().value("userId").toInt();
    }
    std::sort(userIds.begin(), userIds.end());
    return userIds;
}

bool TestToolbarInCall::join(const QString &number)
{
    calls().dialOut(number, QString(), true, QString());
    return QTest::qWaitFor([] { return calls().getCallStatus() == enums::Connected; }, kdtest::kStateWaitMs) &&
           QTest::qWaitFor([] { return CLayoutBackgroundDlg::getInstance()->isVisible() && toolbar(); },
                           kdtest::kStateWaitMs);
}

bool TestToolbarInCall::hangUp()
{
    calls().hangUp();
    return QTest::qWaitFor([] { return calls().getCallStatus() == enums::Ended; }, kdtest::kStateWaitMs);
}

// The demo server has no conference-control page: its organiser would get
// a window with nothing to load, and sees who takes part instead.
void TestToolbarInCall::organiserSeesAttendeesWithoutManagementPage()
{
    QVERIFY(m_fixture.signIn("demo", "Demo2026!", serverSeed("demo.json")));
    QCOMPARE(serverList(), QList<int>({1, 2, 3}));

    QVERIFY(join());

    auto *button = qobject_cast<CAttendeesButton *>(toolbar()->button("m_pBtnAttendees"));
    QTRY_COMPARE_WITH_TIMEOUT(button->countText(), QString("3"), kdtest::kStateWaitMs);
    // The engine's answer whether the organiser may manage has come back.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kdtest::kStateWaitMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(buttonShown("m_pBtnAttendees"));
    QVERIFY(!buttonShown("m_pBtnConfMngt"));

    QVERIFY(hangUp());
    // Demo's seeded entry was taken over by the join and goes with the leave.
    QTRY_COMPARE_WITH_TIMEOUT(serverList(), QList<int>({2, 3}), kdtest::kStateWaitMs);
}

void TestToolbarInCall::memberSeesItselfAmongAttendees()
{
    QVERIFY(m_fixture.signIn("lchen", "Harbour#2026", serverSeed("demo.json")));
    QVERIFY(join());
    QTRY_COMPARE_WITH_TIMEOUT(serverList(), QList<int>({1, 2, 3, 4}), kdtest::kStateWaitMs);

    QTRY_VERIFY_WITH_TIMEOUT(buttonShown("m_pBtnAttendees"), kdtest::kStateWaitMs);
    QVERIFY(!buttonShown("m_pBtnConfMngt"));
    auto *button = qobject_cast<CAttendeesButton *>(toolbar()->button("m_pBtnAttendees"));
    QTRY_COMPARE_WITH_TIMEOUT(button->countText(), QString("4"), kdtest::kStateWaitMs);
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<kd_app::views::CAttendessWidgets> window = toolbar()->attendeesWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->tabText(true), QString("Video(3)"));
    QCOMPARE(window->tabText(false), QString("Audio(1)"));
    QVERIFY2(calltoolbar::attendeeNames(window->videoList()).contains(QString::fromUtf8("陈丽 (Li Chen)")),
             qPrintable(calltoolbar::attendeeNames(window->videoList()).join(", ")));
    QCOMPARE(calltoolbar::attendeeNames(window->audioList()), QStringList{"James Okafor"});

    QVERIFY(hangUp());
    QTRY_VERIFY(!window);
    QTRY_COMPARE_WITH_TIMEOUT(serverList(), QList<int>({1, 2, 3}), kdtest::kStateWaitMs);
}

void TestToolbarInCall::endedMeetingEndsTheCallOnce_data()
{
    QTest::addColumn<bool>("engineHears");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("meetingId"); // 1: demo's own, 6: another's that demo is invited to
    QTest::newRow("the engine hears it") << true << QString("Meeting ended or terminated by meeting host(100).") << 1;
    // One event, one text, whoever hears it first.
    QTest::newRow("the attendee poll hears it")
        << false << QString("Meeting ended or terminated by meeting host(100).") << 1;
    // Ending the meeting ends everybody's part in it: an invited member is
    // told that it ended, not that they may not ask.
    QTest::newRow("the engine hears it, invited")
        << true << QString("Meeting ended or terminated by meeting host(100).") << 6;
    QTest::newRow("the attendee poll hears it, invited")
        << false << QString("Meeting ended or terminated by meeting host(100).") << 6;
}

// The host ends the meeting on the server: whoever hears it first, the call
// ends with one message, the window goes back home and the attendee poll
// stops; an answer still on its way after the call shows nothing more.
void TestToolbarInCall::endedMeetingEndsTheCallOnce()
{
    QFETCH(bool, engineHears);
    QFETCH(QString, message);
    QFETCH(int, meetingId);
    QVERIFY(m_fixture.signIn("demo", "Demo2026!", serverSeed("demo.json")));
    QVERIFY(join(QString::number(80000 + meetingId)));
    const QString number = calls().getConfNumber();
    auto *button = qobject_cast<CAttendeesButton *>(toolbar()->button("m_pBtnAttendees"));
    // The organiser's 80001 has three in it, 80006 its organiser and demo.
    QTRY_COMPARE_WITH_TIMEOUT(button->countText(), QString(meetingId == 1 ? "3" : "2"), kdtest::kStateWaitMs);
    // The other one cannot tell, so only one of them hears it.
    const std::string deaf = engineHears ? "/simpleparticipants" : "/state";
    m_fixture.server().addFault(confserver::CFault{deaf, confserver::CFault::Kind::Http500, 0, -1});
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    confserver::CConfStore &store = m_fixture.store();
    const int organiser = meetingId == 1 ? 1 : 2;
    QVERIFY(store.terminateMeeting(store.issueToken(organiser), QString::number(meetingId)).noContent);
    if (!engineHears) {
        button->slot_timeout();
    }

    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QVERIFY(!CLayoutBackgroundDlg::getInstance()->isVisible());
    QVERIFY(!button->isPolling());
    QTRY_COMPARE(alerts.answered(), 1);
    m_fixture.server().clearFaults();
    // The late answer is handled (whatever it says) before the boxes are counted.
    kd_app::models::CUCMApiManager *api = kd_app::models::CUCMApiManager::getInstance();
    QSignalSpy ended(api, &kd_app::models::CUCMApiManager::signal_getParticipants_meetingEnded);
    QSignalSpy failed(api, &kd_app::models::CUCMApiManager::signal_ucmapi_error);
    QSignalSpy listed(api, &kd_app::models::CUCMApiManager::signal_getParticipants_succeed);
    const kd_app::models::CLoginManager &login = kd_app::models::CLoginManager::getInstance();
    api->getParticipants(login.getServerUrl(), login.getLoginToken(), number);
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() + failed.count() + listed.count() > 0, kdtest::kStateWaitMs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(alerts.texts(), QStringList{message});
}

void TestToolbarInCall::pressThatBringsTheBarBack_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("withTheMove");
    QTest::addColumn<Happened>("happened");
    QTest::addColumn<bool>("takes");
    const Happened pickerOpen = [] { return toolbar()->sharePicker() && toolbar()->sharePicker()->isVisible(); };
    const Happened micOn = [] { return CCallController::isMicEnabled(); };
    const Happened attendeesOpen = [] {
        return toolbar()->attendeesWindow() && toolbar()->attendeesWindow()->isVisible();
    };
    QTest::newRow("Share, the bar hid under the pointer") << QByteArray("m_pBtnShare") << false << pickerOpen << true;
    QTest::newRow("Share, the bar comes with the move") << QByteArray("m_pBtnShare") << true << pickerOpen << true;
    QTest::newRow("Unmute, the bar hid under the pointer") << QByteArray("m_pBtnEnableMic") << false << micOn << false;
    QTest::newRow("Unmute, the bar comes with the move") << QByteArray("m_pBtnEnableMic") << true << micOn << false;
    QTest::newRow("Attendees, the bar hid under the pointer")
        << QByteArray("m_pBtnAttendees") << false << attendeesOpen << true;
}

// The bar hides after a while without movement over the video, also just
// as the user reaches one of its buttons; or the last move that brings it
// back comes with the press. Either way the window system gives the press
// to the video, and the bar shows under the pointer: the same click opens
// what the button there opens, but never turns the microphone on unseen.
void TestToolbarInCall::pressThatBringsTheBarBack()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, withTheMove);
    QFETCH(Happened, happened);
    QFETCH(bool, takes);
    QVERIFY(m_fixture.signIn("demo", "Demo2026!", serverSeed("demo.json")));
    QVERIFY(join());
    CCallController::enableMic(false);
    toolbar()->checkMicStatus();
    kd_app::views::CLayoutPeopleSettingDlg *engine = CLayoutBackgroundDlg::getInstance()->getLayoutPeopleSettingDlg();
    QWidget *target = toolbar()->button(button.constData());
    // Attendees shows once the server has listed who is in.
    QTRY_VERIFY_WITH_TIMEOUT((engine->showToolbar(), target->isVisible()), kdtest::kStateWaitMs);
    const QPoint onTarget = xdoinput::globalPoint(target);
    xdoinput::CArrivals released(qApp, QEvent::MouseButtonRelease);
    if (withTheMove) {
        toolbar()->hide();
        // A nudge, then onto the button and the press at once, as a hand
        // gives them: the nudge and that move show the bar, after the press
        // is already on its way to the video.
        const QString x = QString::number(onTarget.x());
        QVERIFY(xdoinput::xdotool({"mousemove", x, QString::number(onTarget.y() - 12), "sleep", "0.05", "mousemove", x,
                                   QString::number(onTarget.y()), "click", "1"}));
    } else {
        {
            xdoinput::CArrivals arrived(target, QEvent::Enter);
            QVERIFY(xdoinput::moveTo(onTarget));
            QTRY_VERIFY(arrived.count() > 0);
        }
        // Its time ran out while the pointer was still on its way.
        toolbar()->hide();
        QVERIFY(xdoinput::clickAt(onTarget));
    }

    if (takes) {
        QTRY_VERIFY_WITH_TIMEOUT(happened(), kdtest::kStateWaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(released.count() > 0, kdtest::kStateWaitMs);
        // What the press left to be done after it has run before this.
        bool through = false;
        QTimer::singleShot(0, [&through] { through = true; });
        QTRY_VERIFY(through);
        QVERIFY(!happened());
    }
    QVERIFY(toolbar()->isVisible());
    if (toolbar()->sharePicker()) {
        toolbar()->sharePicker()->close();
    }
    if (toolbar()->attendeesWindow()) {
        toolbar()->attendeesWindow()->close();
    }
    QVERIFY(hangUp());
}

KD_OWN_XVFB_TEST_MAIN(TestToolbarInCall)

#include "tst_toolbarincall.moc"
