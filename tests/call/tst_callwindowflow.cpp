#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "demojoin.h"
#include "helpers/cuserconfigutils.h"
#include "homefixture.h"
#include "ownxvfb.h"
#include "views/call/callinvitewidget.h"
#include "views/call/callwaitingwidget.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/call/clayoutpeoplesettingdlg.h"
#include "views/home/chomedlg.h"
#include "views/home/cjoinconfcombo.h"
#include "views/home/cjoinconfdlg.h"

using kd_app::models::CCallController;
using kd_app::views::CHomeDlg;
using kd_app::views::CLayoutBackgroundDlg;
namespace enums = kd_app::enums;
using demojoin::joinWhenAsked;

namespace {

CLayoutBackgroundDlg *callWindow()
{
    return CLayoutBackgroundDlg::getInstance();
}

CCallController &calls()
{
    return CCallController::getInstance();
}

bool hangUpAndWait()
{
    calls().hangUp();
    return QTest::qWaitFor([] { return calls().getCallStatus() == enums::Ended; }, kdtest::kStateWaitMs);
}

// What the join dialog showed when it asked for a meeting's password.
struct CPasswordAsked
{
    bool asked = false;
    QString number;
    bool numberEditable = true;
    bool passwordEditable = false;
    QString passwordGiven;
    bool passwordFocused = false;
    // The numbers the join history held when it asked.
    QStringList history;
};

// Gives the password once the join dialog asks for it, and joins with
// video; notes what the dialog showed. Looks for it a while only.
// Typed as a user types: into whatever has the keyboard focus.
void givePasswordWhenAsked(CPasswordAsked *asked, const QString &password, int looks = 600)
{
    QTimer::singleShot(50, [asked, password, looks] {
        auto *dialog = qobject_cast<kd_app::views::CJoinConfDlg *>(QApplication::activeModalWidget());
        // The dialog the user typed a number into is not the one that asks.
        const bool asking = dialog && !dialog->findChild<CJoinConfCombo *>("m_pCmbBoxConfNumber")->isEnabled();
        // A user types once the dialog is in front.
        if (!asking || !dialog->isActiveWindow()) {
            if (looks > 0) {
                givePasswordWhenAsked(asked, password, looks - 1);
            }
            return;
        }
        auto *number = dialog->findChild<CJoinConfCombo *>("m_pCmbBoxConfNumber");
        auto *edit = dialog->findChild<QLineEdit *>("m_pEditPassword");
        asked->asked = true;
        asked->number = number->currentText();
        asked->numberEditable = number->isEnabled();
        asked->passwordEditable = edit->isEnabled();
        asked->passwordGiven = edit->text();
        asked->passwordFocused = QApplication::focusWidget() == edit;
        asked->history = kd_app::helpers::CUserConfigUtils::getInstance()->getConfIds();
        QTest::keyClicks(QApplication::focusWidget(), password);
        dialog->findChild<QPushButton *>("m_pBtnVideoJoin")->click();
    });
}

// A meeting of Sofia's, of which demo is no member, with the password 4711:
// its number, or empty when the server refused it.
QString addClosedMeeting(confserver::CConfStore &store, const QString &title)
{
    const QJsonObject meeting{{"name", title},
                              {"startTime", double(QDateTime::currentMSecsSinceEpoch())},
                              {"duration", 1800000},
                              {"confPassword", "4711"},
                              {"userIds", QJsonArray{5}}};
    const confserver::CResult created = store.addMeeting(store.issueToken(5), QJsonDocument(meeting).toJson());
    return created.isError() ? QString() : QString::number(created.value.toObject().value("numericId").toInt());
}

// Sofia, the organiser of 80002 ("Quarterly budget review"), gives it
// another password.
bool setBudgetReviewPassword(confserver::CConfStore &store, const QString &password)
{
    const QJsonObject meeting{{"name", "Quarterly budget review"},
                              {"startTime", double(QDateTime::currentMSecsSinceEpoch())},
                              {"duration", 1800000},
                              {"confPassword", password},
                              {"userIds", QJsonArray{1, 5, 6}}};
    return !store.editMeeting(store.issueToken(5), "2", QJsonDocument(meeting).toJson()).isError();
}

// The password of 80002 in the meetings list the client shows; null when
// the list holds no 80002.
QString budgetReviewListedPassword()
{
    for (const ucmconferenceData &meeting : kd_app::models::CUCMApiManager::getInstance()->getConferenceList()) {
        if (meeting.numericId == 80002) {
            return meeting.confPassword;
        }
    }
    return QString();
}

// Ends every join dialog, as a user who gives up would: a step that never
// came leaves no dialog's event loop waiting for good.
void endJoinDialogs()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<kd_app::views::CJoinConfDlg *>(window)) {
            dialog->reject();
        }
    }
}

// Runs the step once it is ready, looking every 50 ms a while: a dialog's
// own event loop leaves the test's waiting until it ends. Never ready, it
// gives up, when told how.
void whenReady(const std::function<bool()> &ready, const std::function<void()> &step, int looks = 600,
               const std::function<void()> &giveUp = nullptr)
{
    QTimer::singleShot(50, [ready, step, looks, giveUp] {
        if (ready()) {
            step();
        } else if (looks > 0) {
            whenReady(ready, step, looks - 1, giveUp);
        } else if (giveUp) {
            giveUp();
        }
    });
}

// The join dialogs shown that ask for the password of the number (any
// number when empty); with hidden, those put away too.
QList<kd_app::views::CJoinConfDlg *> askingDialogs(const QString &number, bool hidden = false)
{
    QList<kd_app::views::CJoinConfDlg *> shown;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<kd_app::views::CJoinConfDlg *>(window);
        if (!dialog || (!hidden && !dialog->isVisible())) {
            continue;
        }
        auto *combo = dialog->findChild<CJoinConfCombo *>("m_pCmbBoxConfNumber");
        if (!combo->isEnabled() && (number.isEmpty() || combo->currentText() == number)) {
            shown << dialog;
        }
    }
    return shown;
}

// Notes the call's state each time a widget is shown: a panel may come and
// go inside one click when the call is quick to connect.
class CShownDuring : public QObject
{
public:
    explicit CShownDuring(QWidget *widget) { widget->installEventFilter(this); }

    QList<enums::CallStatus> statuses;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            statuses << calls().getCallStatus();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The program's windows against the local server on a screen of their own:
// joining from the home window, the call window through a whole call, a call
// rung from the server, and many calls in a row.
class TestCallWindowFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void joinFromHomeTicksAndRates();
    void ringFromTheServerAnswerAndHangUp();
    void answerJoinsWithTheMeetingPassword_data();
    void answerJoinsWithTheMeetingPassword();
    void dialAsksForTheMeetingPassword_data();
    void dialAsksForTheMeetingPassword();
    void secondRingAsksInTheSameDialog();
    void questionLeavesTheTypedJoinDialogAlone();
    void questionGoesWhenItsMeetingIsJoined();
    void answerTakesTheJoinChoices_data();
    void answerTakesTheJoinChoices();
    void ringEndsWithItsMeeting_data();
    void ringEndsWithItsMeeting();
    void rejoinOfAnEndedMeetingSaysItEnded_data();
    void rejoinOfAnEndedMeetingSaysItEnded();
    void ringDuringACallIsRefusedAtOnce();
    void waitQueueCountsDownThenConnects();
    void manyCallsLeaveNoWindowsBehind();

private:
    bool ring(const QString &from, bool audioOnly, const QString &number = QStringLiteral("80001"),
              const QString &account = QStringLiteral("demo"));
    // The names the server lists in the meeting with this number.
    QStringList peopleIn(const QString &number);

    CHomeFixture m_fixture;
    QNetworkAccessManager m_network;
};

void TestCallWindowFlow::initTestCase()
{
    QVERIFY(m_fixture.start(serverSeed("demo.json")));
}

void TestCallWindowFlow::init()
{
    QVERIFY(m_fixture.signIn("demo", "Demo2026!", serverSeed("demo.json")));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
}

void TestCallWindowFlow::cleanup()
{
    m_fixture.server().clearFaults();
    m_fixture.signOut();
}

bool TestCallWindowFlow::ring(const QString &from, bool audioOnly, const QString &number, const QString &account)
{
    QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/api/engine/v1/ring").arg(m_fixture.server().port())));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body{{"account", account}, {"from", from}, {"number", number}, {"audioOnly", audioOnly}};
    QNetworkReply *reply = m_network.post(request, QJsonDocument(body).toJson());
    const bool answered = QTest::qWaitFor([reply] { return reply->isFinished(); }, kdtest::kStateWaitMs);
    const bool ok = answered && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

QStringList TestCallWindowFlow::peopleIn(const QString &number)
{
    QStringList names;
    for (const QJsonValue &person : m_fixture.store().peopleIn(number).value.toArray()) {
        names << person.toObject().value("name").toString();
    }
    return names;
}

void TestCallWindowFlow::joinFromHomeTicksAndRates()
{
    kd::sdk::currentEngineControl()->setNetworkRatingPeriod(300);
    joinWhenAsked();
    CHomeDlg::getInstance()->slotJoinConf("80001", QString(), false, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QTRY_VERIFY(callWindow()->isVisible());
    QVERIFY(!CHomeDlg::getInstance()->isVisible());
    QVERIFY(callWindow()->getLayoutPeopleSettingDlg()->isVisible());
    QCOMPARE(callWindow()->findChild<QLabel *>("m_pLblConfNumber")->text(), QString("Morning dispatch stand-up"));
    auto *duration = callWindow()->findChild<QLabel *>("m_pLblCallDuration");
    // Whole seconds of the call's clock: a busy machine may skip one.
    QTRY_VERIFY_WITH_TIMEOUT(duration->text() >= QString("00:00:01"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(duration->text() >= QString("00:00:02"), 30000);

    // A quick local server rates best; a slow answer about the meeting lowers it.
    QTRY_COMPARE_WITH_TIMEOUT(callWindow()->getNetworkQuality(), 5, 30000);
    confserver::CFault slow;
    QVERIFY(confserver::CFault::parse("meetings/80001:delay:700", &slow));
    m_fixture.server().addFault(slow);
    QTRY_COMPARE_WITH_TIMEOUT(callWindow()->getNetworkQuality(), 2, 30000);
    m_fixture.server().clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(callWindow()->getNetworkQuality(), 5, 30000);

    QVERIFY(hangUpAndWait());
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QVERIFY(!callWindow()->isVisible());
    kd::sdk::currentEngineControl()->setNetworkRatingPeriod(5000);
}

void TestCallWindowFlow::ringFromTheServerAnswerAndHangUp()
{
    // No message may interrupt the call; one would be answered and counted.
    CAlertAnswerer alerts(QMessageBox::Ok, 100);
    // Carol rings demo into a meeting demo is not in yet.
    QVERIFY(ring("Carol Lee", false, "80005"));
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::ConfIncoming, kdtest::kStateWaitMs);
    QTRY_VERIFY(callWindow()->isVisible());
    kd_app::views::CallInviteWidget *invite = callWindow()->getCallInviteWidget();
    QTRY_VERIFY(invite->isVisible());
    QCOMPARE(invite->findChild<QLabel *>("confNumber")->text(), QString("Carol Lee"));
    // Answered, it joins the meeting as a dial does: the waiting panel
    // stands until the call is in, and the server lists demo in the meeting.
    const CShownDuring waiting(callWindow()->getCallWaitingWidget());
    QTest::mouseClick(invite->findChild<QPushButton *>("m_pBtnVideoAccept"), Qt::LeftButton);
    QVERIFY(!invite->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QCOMPARE(waiting.statuses, QList<enums::CallStatus>{enums::ConfIncoming});
    QVERIFY(!invite->isVisible());
    QVERIFY(!callWindow()->getCallWaitingWidget()->isVisible());
    QCOMPARE(callWindow()->findChild<QLabel *>("m_pLblConfNumber")->text(), QString("Rail corridor sync"));
    QVERIFY(peopleIn("80005").contains("Dana Demo"));
    QVERIFY(hangUpAndWait());
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QTRY_VERIFY(!peopleIn("80005").contains("Dana Demo"));

    // A ring nobody answers in time ends by itself: the engine is free again.
    // The statuses are recorded as they change: a busy machine may take
    // both the ring and its end in one go, before a poll could see the ring.
    kd::sdk::currentEngineControl()->setRingTimeout(500);
    QList<enums::CallStatus> statuses;
    const QMetaObject::Connection recorder = connect(&calls(), &CCallController::sigCallStatusChanged, this,
                                                     [&statuses](enums::CallStatus status) { statuses << status; });
    QVERIFY(ring("Dan", true));
    QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(enums::Ended), 30000);
    disconnect(recorder);
    QCOMPARE(statuses.first(), enums::ConfIncoming);
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    kd::sdk::currentEngineControl()->setRingTimeout(45000);
    QCOMPARE(alerts.texts(), QStringList());
}

void TestCallWindowFlow::answerJoinsWithTheMeetingPassword_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("accountPassword");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("member"); // of the rung meeting; else it is rung into one of another's
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("changed"); // by the organiser after the client read the meetings list
    const QByteArray video = "m_pBtnVideoAccept";
    QTest::newRow("invited member") << "demo"
                                    << "Demo2026!"
                                    << "Dana Demo" << true << video << false;
    QTest::newRow("invited member, audio only") << "demo"
                                                << "Demo2026!"
                                                << "Dana Demo" << true << QByteArray("m_pBtnAudioAccept") << false;
    QTest::newRow("organiser") << "sbergstrom"
                               << "Harbour#2026" << QString::fromUtf8("Sofia Bergstr\u00f6m") << true << video << false;
    // Nothing in the client knows the password: the user is asked for it.
    QTest::newRow("not among the meetings") << "demo"
                                            << "Demo2026!"
                                            << "Dana Demo" << false << video << false;
    // What the client knows is refused: the user is told, and asked.
    QTest::newRow("changed since the list was read") << "demo"
                                                     << "Demo2026!"
                                                     << "Dana Demo" << true << video << true;
}

// A ring into a meeting with a password (4711) joins it as the meetings
// list's join does: with the password the client knows, or, knowing none,
// with the one the user gives when asked; no box says the call failed.
void TestCallWindowFlow::answerJoinsWithTheMeetingPassword()
{
    QFETCH(QString, account);
    QFETCH(QString, accountPassword);
    QFETCH(QString, name);
    QFETCH(bool, member);
    QFETCH(QByteArray, answer);
    QFETCH(bool, changed);
    if (account != "demo") {
        QVERIFY(m_fixture.signIn(account, accountPassword));
        QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    }
    QString number = "80002";
    confserver::CConfStore &store = m_fixture.store();
    if (member) {
        // The meetings list the client shows holds it, password and all.
        QTRY_VERIFY_WITH_TIMEOUT(budgetReviewListedPassword() == "4711", kdtest::kStateWaitMs);
        if (changed) {
            // Sofia, the organiser, changes it; the list is read again only
            // in a while.
            QVERIFY(setBudgetReviewPassword(store, "5150"));
        }
    } else {
        number = addClosedMeeting(store, "Closed circle");
        QVERIFY(!number.isEmpty());
    }
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    CPasswordAsked asked;
    const bool asks = !member || changed;
    if (asks) {
        givePasswordWhenAsked(&asked, changed ? "5150" : "4711");
    }
    QVERIFY(ring("Carol Lee", false, number, account));
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::ConfIncoming, kdtest::kStateWaitMs);
    kd_app::views::CallInviteWidget *invite = callWindow()->getCallInviteWidget();
    QTRY_VERIFY(invite->isVisible());
    QTest::mouseClick(invite->findChild<QPushButton *>(answer.constData()), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QVERIFY(peopleIn(number).contains(name));
    QCOMPARE(asked.asked, asks);
    if (asks) {
        // The number is the ring's, and only the password is left to give.
        QCOMPARE(asked.number, number);
        QVERIFY(!asked.numberEditable);
        QVERIFY(asked.passwordEditable);
        QCOMPARE(asked.passwordGiven, QString());
        QVERIFY(asked.passwordFocused);
    }
    QVERIFY(hangUpAndWait());
    QCOMPARE(alerts.texts(), changed ? QStringList{"Invalid meeting room password(6601)."} : QStringList());
}

void TestCallWindowFlow::dialAsksForTheMeetingPassword_data()
{
    QTest::addColumn<QString>("typed"); // the password typed with the number
    QTest::addColumn<QStringList>("told");
    QTest::newRow("none") << QString() << QStringList();
    QTest::newRow("a wrong one") << "1234" << QStringList{"Invalid meeting room password(6601)."};
}

// "Join a Meeting" with a number and no password, or a wrong one, into a
// meeting that has one (80002, 4711): the dialog comes back with the number
// and asks for the password; the number is in the join history already.
void TestCallWindowFlow::dialAsksForTheMeetingPassword()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, told);
    kd_app::helpers::CUserConfigUtils::getInstance()->setConfIds({"80001"});
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    QTimer::singleShot(50, [typed] {
        auto *dialog = qobject_cast<kd_app::views::CJoinConfDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QLineEdit *number = dialog->findChild<CJoinConfCombo *>("m_pCmbBoxConfNumber")->innerLineEdit();
        number->clear();
        QTest::keyClicks(number, " 80002 ");
        QTest::keyClicks(dialog->findChild<QLineEdit *>("m_pEditPassword"), typed);
        dialog->findChild<QPushButton *>("m_pBtnVideoJoin")->click();
    });
    CHomeDlg::getInstance()->slotOnBtnJoinConfClicked();
    CPasswordAsked asked;
    givePasswordWhenAsked(&asked, "4711");

    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QVERIFY(peopleIn("80002").contains("Dana Demo"));
    QVERIFY(asked.asked);
    QCOMPARE(asked.number, QString("80002"));
    QVERIFY(!asked.numberEditable);
    QVERIFY(asked.passwordEditable);
    QCOMPARE(asked.passwordGiven, QString());
    QVERIFY(asked.passwordFocused);
    QCOMPARE(asked.history, QStringList({"80002", "80001"}));
    QVERIFY(hangUpAndWait());
    QCOMPARE(alerts.texts(), told);
}

// A second ring into a meeting that wants a password, while the first one's
// dialog still asks: one dialog asks, for the newest meeting, and what is
// typed at once goes into its password field. The dialogs run event loops
// of their own, so the user's steps run from timers.
void TestCallWindowFlow::secondRingAsksInTheSameDialog()
{
    confserver::CConfStore &store = m_fixture.store();
    QStringList numbers;
    for (const char *title : {"First circle", "Second circle"}) {
        numbers << addClosedMeeting(store, title);
        QVERIFY(!numbers.last().isEmpty());
    }
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    kd_app::views::CallInviteWidget *invite = callWindow()->getCallInviteWidget();
    int dialogsAsking = 0;
    QString typed;
    bool done = false;
    QVERIFY(ring("Carol Lee", false, numbers.first()));
    QTRY_VERIFY_WITH_TIMEOUT(invite->isVisible(), kdtest::kStateWaitMs);
    const auto asking = [](const QString &number) { return askingDialogs(number).size() == 1; };
    whenReady([&] { return asking(numbers.first()); },
              [&] {
                  QVERIFY(ring("Carol Lee", false, numbers.last()));
                  whenReady([&] { return invite->isVisible(); },
                            [&] {
                                QTest::mouseClick(invite->findChild<QPushButton *>("m_pBtnVideoAccept"),
                                                  Qt::LeftButton);
                                whenReady(
                                    [&] {
                                        const auto shown = askingDialogs(numbers.last());
                                        return !shown.isEmpty();
                                    },
                                    [&] {
                                        dialogsAsking = askingDialogs(QString()).size();
                                        kd_app::views::CJoinConfDlg *dialog = askingDialogs(numbers.last()).first();
                                        auto *edit = dialog->findChild<QLineEdit *>("m_pEditPassword");
                                        // Typed into what has the focus in the dialog in front.
                                        QWidget *front = QApplication::activeModalWidget();
                                        if (front && front->focusWidget()) {
                                            QTest::keyClicks(front->focusWidget(), "4711");
                                        }
                                        typed = edit->text();
                                        edit->setText("4711");
                                        dialog->findChild<QPushButton *>("m_pBtnVideoJoin")->click();
                                        // Whatever else asks is left by the user.
                                        for (kd_app::views::CJoinConfDlg *other : askingDialogs(QString())) {
                                            other->reject();
                                        }
                                        done = true;
                                    });
                            });
              });
    QTest::mouseClick(invite->findChild<QPushButton *>("m_pBtnVideoAccept"), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(done, kdtest::kStateWaitMs * 3);
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QCOMPARE(dialogsAsking, 1);
    QCOMPARE(typed, QString("4711"));
    QVERIFY(peopleIn(numbers.last()).contains("Dana Demo"));
    QVERIFY(hangUpAndWait());
    QTRY_VERIFY(askingDialogs(QString()).isEmpty());
    QCOMPARE(alerts.texts(), QStringList());
}

// The user types a meeting and its password into "Join a Meeting" when a
// ring comes, answered, into a meeting whose password the client no longer
// knows: the question for it opens in front of the typed dialog, which
// waits beneath it as typed, through the call and after it.
void TestCallWindowFlow::questionLeavesTheTypedJoinDialogAlone()
{
    confserver::CConfStore &store = m_fixture.store();
    QTRY_VERIFY_WITH_TIMEOUT(budgetReviewListedPassword() == "4711", kdtest::kStateWaitMs);
    QVERIFY(setBudgetReviewPassword(store, "5150"));
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    kd_app::views::CallInviteWidget *invite = callWindow()->getCallInviteWidget();
    QPointer<kd_app::views::CJoinConfDlg> typedInto;
    const auto typed = [&typedInto] {
        return QStringList{typedInto->findChild<CJoinConfCombo *>("m_pCmbBoxConfNumber")->currentText(),
                           typedInto->findChild<QLineEdit *>("m_pEditPassword")->text()};
    };
    QStringList typedWhenAsked;
    QStringList typedAfterTheCall;
    bool askedInFront = false;
    bool joined = false;
    const auto giveUp = [] { endJoinDialogs(); };
    whenReady([] { return qobject_cast<kd_app::views::CJoinConfDlg *>(QApplication::activeModalWidget()); },
              [&] {
                  typedInto = qobject_cast<kd_app::views::CJoinConfDlg *>(QApplication::activeModalWidget());
                  QLineEdit *number = typedInto->findChild<CJoinConfCombo *>("m_pCmbBoxConfNumber")->innerLineEdit();
                  number->clear();
                  QTest::keyClicks(number, "80005");
                  QTest::keyClicks(typedInto->findChild<QLineEdit *>("m_pEditPassword"), "Typed-1");
                  QVERIFY(ring("Carol Lee", false, "80002"));
                  whenReady([invite] { return invite->isVisible(); },
                            [&] {
                                QTest::mouseClick(invite->findChild<QPushButton *>("m_pBtnVideoAccept"),
                                                  Qt::LeftButton);
                                whenReady(
                                    [] {
                                        const auto shown = askingDialogs("80002");
                                        return shown.size() == 1 && shown.first()->isActiveWindow();
                                    },
                                    [&] {
                                        kd_app::views::CJoinConfDlg *question = askingDialogs("80002").first();
                                        typedWhenAsked = typed();
                                        askedInFront = question != typedInto && typedInto->isVisible() &&
                                                       QApplication::activeModalWidget() == question &&
                                                       question->parentWidget() == typedInto.data();
                                        QTest::keyClicks(QApplication::focusWidget(), "5150");
                                        question->findChild<QPushButton *>("m_pBtnVideoJoin")->click();
                                        whenReady([] { return calls().getCallStatus() == enums::Connected; },
                                                  [&] {
                                                      joined = peopleIn("80002").contains("Dana Demo");
                                                      calls().hangUp();
                                                      whenReady(
                                                          [&typedInto] {
                                                              return calls().getCallStatus() == enums::Ended &&
                                                                     CHomeDlg::getInstance()->isVisible() &&
                                                                     typedInto && typedInto->isVisible();
                                                          },
                                                          [&] {
                                                              typedAfterTheCall = typed();
                                                              typedInto->reject();
                                                          },
                                                          600, giveUp);
                                                  },
                                                  600, giveUp);
                                    },
                                    600, giveUp);
                            },
                            600, giveUp);
              },
              600, giveUp);
    CHomeDlg::getInstance()->slotOnBtnJoinConfClicked();

    QCOMPARE(typedWhenAsked, QStringList({"80005", "Typed-1"}));
    QVERIFY(askedInFront);
    QVERIFY(joined);
    QCOMPARE(typedAfterTheCall, QStringList({"80005", "Typed-1"}));
    QCOMPARE(alerts.texts(), QStringList{"Invalid meeting room password(6601)."});
    QVERIFY(setBudgetReviewPassword(store, "4711"));
}

// A question for a meeting's password left open while a later ring into
// that meeting joins it at once: the question goes, and does not come back
// over the home window after the call.
void TestCallWindowFlow::questionGoesWhenItsMeetingIsJoined()
{
    confserver::CConfStore &store = m_fixture.store();
    QTRY_VERIFY_WITH_TIMEOUT(budgetReviewListedPassword() == "4711", kdtest::kStateWaitMs);
    QVERIFY(setBudgetReviewPassword(store, "5150"));
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    kd_app::views::CallInviteWidget *invite = callWindow()->getCallInviteWidget();
    bool asked = false;
    bool joined = false;
    int askingAfterTheCall = -1;
    bool done = false;
    const auto giveUp = [&done] {
        endJoinDialogs();
        done = true;
    };
    whenReady([] { return askingDialogs("80002").size() == 1; },
              [&] {
                  asked = true;
                  // Sofia gives it the password the client knows (the list read
                  // every few seconds may hold the new one by now); the next
                  // ring into the meeting joins it with that one, at once.
                  QVERIFY(setBudgetReviewPassword(store, budgetReviewListedPassword()));
                  QVERIFY(ring("Carol Lee", false, "80002"));
                  whenReady([invite] { return invite->isVisible(); },
                            [&] {
                                QTest::mouseClick(invite->findChild<QPushButton *>("m_pBtnVideoAccept"),
                                                  Qt::LeftButton);
                                whenReady([] { return calls().getCallStatus() == enums::Connected; },
                                          [&] {
                                              joined = peopleIn("80002").contains("Dana Demo");
                                              calls().hangUp();
                                              whenReady(
                                                  [] {
                                                      return calls().getCallStatus() == enums::Ended &&
                                                             CHomeDlg::getInstance()->isVisible();
                                                  },
                                                  [&] {
                                                      // Neither on the screen nor waiting unseen. The
                                                      // question closed as the call began is gone once
                                                      // the loops the call ran in have returned: its own
                                                      // may lie beneath a later one until then.
                                                      const auto left = [] {
                                                          return askingDialogs(QString(), true).size();
                                                      };
                                                      whenReady([left] { return left() == 0; },
                                                                [&] {
                                                                    askingAfterTheCall = 0;
                                                                    giveUp();
                                                                },
                                                                600,
                                                                [&, left] {
                                                                    askingAfterTheCall = left();
                                                                    giveUp();
                                                                });
                                                  },
                                                  600, giveUp);
                                          },
                                          600, giveUp);
                            },
                            600, giveUp);
              },
              600, giveUp);
    QVERIFY(ring("Carol Lee", false, "80002"));
    QTRY_VERIFY_WITH_TIMEOUT(invite->isVisible(), kdtest::kStateWaitMs);
    QTest::mouseClick(invite->findChild<QPushButton *>("m_pBtnVideoAccept"), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(done, kdtest::kStateWaitMs * 3);
    QVERIFY(asked);
    QVERIFY(joined);
    QCOMPARE(askingAfterTheCall, 0);
    QCOMPARE(alerts.texts(), QStringList{"Invalid meeting room password(6601)."});
}

void TestCallWindowFlow::answerTakesTheJoinChoices_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: answered automatically
    QTest::addColumn<bool>("micOff");
    QTest::addColumn<bool>("cameraOff");
    const QByteArray video = "m_pBtnVideoAccept";
    const QByteArray audio = "m_pBtnAudioAccept";
    QTest::newRow("video, microphone off") << video << true << false;
    QTest::newRow("audio only, microphone off") << audio << true << false;
    QTest::newRow("video, both off") << video << true << true;
    QTest::newRow("video, both on") << video << false << false;
    QTest::newRow("answered automatically, microphone off") << QByteArray() << true << false;
}

// "Turn off Microphone" and "Turn off Camera" hold for an answer as for a
// join, whatever the last call left the devices at.
void TestCallWindowFlow::answerTakesTheJoinChoices()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, micOff);
    QFETCH(bool, cameraOff);
    kd_app::helpers::CUserConfigUtils *config = kd_app::helpers::CUserConfigUtils::getInstance();
    config->setDisableMicOnJoinConf(micOff);
    config->setDisableCameraOnJoinConf(cameraOff);
    config->setAutoAnswer(answer.isEmpty());
    // The last call ended unmuted, with the camera on.
    CCallController::enableMic(true);
    CCallController::enableCamera(true);

    QVERIFY(ring("Carol Lee", false));
    if (!answer.isEmpty()) {
        kd_app::views::CallInviteWidget *invite = callWindow()->getCallInviteWidget();
        QTRY_VERIFY_WITH_TIMEOUT(invite->isVisible(), kdtest::kStateWaitMs);
        QTest::mouseClick(invite->findChild<QPushButton *>(answer.constData()), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    config->setAutoAnswer(false);
    QCOMPARE(CCallController::isMicEnabled(), !micOff);
    QCOMPARE(CCallController::isCameraEnabled(), !cameraOff);
    QVERIFY(hangUpAndWait());
}

void TestCallWindowFlow::ringEndsWithItsMeeting_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("while it rings") << false;
    QTest::newRow("answered after it ended") << true;
}

// A ring invites into a meeting: when the meeting ends, the ring ends, and
// the user is told why, once.
void TestCallWindowFlow::ringEndsWithItsMeeting()
{
    QFETCH(bool, answered);
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    QVERIFY(ring("Carol Lee", false, "80005"));
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::ConfIncoming, kdtest::kStateWaitMs);
    kd_app::views::CallInviteWidget *invite = callWindow()->getCallInviteWidget();
    QTRY_VERIFY(invite->isVisible());
    confserver::CConfStore &store = m_fixture.store();
    QVERIFY(store.terminateMeeting(store.issueToken(3), "5").noContent);
    if (answered) {
        QTest::mouseClick(invite->findChild<QPushButton *>("m_pBtnVideoAccept"), Qt::LeftButton);
    }

    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QVERIFY(!callWindow()->isVisible());
    QVERIFY(!invite->isVisible());
    QTRY_COMPARE(alerts.answered(), 1);
    QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(alerts.texts(), QStringList{"Meeting ended or terminated by meeting host(100)."});
    QCOMPARE(calls().getCallStatus(), enums::Ended);
}

void TestCallWindowFlow::rejoinOfAnEndedMeetingSaysItEnded_data()
{
    QTest::addColumn<bool>("guest");
    QTest::addColumn<bool>("joinedBefore"); // in this run of the client
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    const QString ended = "Meeting ended or terminated by meeting host(100).";
    QTest::newRow("member") << false << true << "80005" << ended;
    QTest::newRow("guest") << true << true << "80005" << ended;
    // A meeting nobody of this process took part in: as after a restart.
    QTest::newRow("member, after a restart of the client") << false << false << "80006" << ended;
    QTest::newRow("guest, after a restart of the client") << true << false << "80006" << ended;
    QTest::newRow("member, never a meeting") << false << false << "80099"
                                             << "The meeting does not exist(4205).";
    QTest::newRow("guest, never a meeting") << true << false << "80099"
                                            << "The meeting does not exist(4205).";
}

// Joining again a meeting that ended says that it ended, to a guest as to a
// signed-in member, whether or not this run of the client took part in it;
// a number that never was a meeting is told apart.
void TestCallWindowFlow::rejoinOfAnEndedMeetingSaysItEnded()
{
    QFETCH(bool, guest);
    QFETCH(bool, joinedBefore);
    QFETCH(QString, number);
    QFETCH(QString, text);
    if (guest) {
        m_fixture.signOut();
        kd_app::helpers::CUserConfigUtils::getInstance()->setUseHttps(false);
    }
    const QString server = QString("127.0.0.1:%1").arg(m_fixture.server().port());
    const auto join = [guest, server, number] {
        if (guest) {
            calls().anonymousJoinConf(server, number, "Guest", QString());
        } else {
            calls().dialOut(number, QString(), true, QString());
        }
    };
    if (joinedBefore) {
        join();
        QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
        QVERIFY(hangUpAndWait());
    }
    // Each meeting's id and organiser.
    const QMap<QString, QPair<QString, int>> meetings{{"80005", {"5", 3}}, {"80006", {"6", 2}}};
    confserver::CConfStore &store = m_fixture.store();
    if (meetings.contains(number)) {
        const QPair<QString, int> meeting = meetings.value(number);
        QVERIFY(store.terminateMeeting(store.issueToken(meeting.second), meeting.first).noContent);
    }

    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    join();
    QTRY_COMPARE(alerts.answered(), 1);
    QVERIFY(kd::sdk::currentEngineControl()->waitForIdle(kdtest::kStateWaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(alerts.texts(), QStringList{text});
    QCOMPARE(calls().getCallStatus(), enums::Ended);
}

// The engine holds one call: a second ring is refused while the first call
// runs, and never arrives after it as a call whose caller has long gone.
void TestCallWindowFlow::ringDuringACallIsRefusedAtOnce()
{
    calls().dialOut("80001", QString(), true, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QVERIFY(ring("Eve", false));
    QVERIFY(m_fixture.store().hasWaitingRing());
    // The engine looks for calls every 2 s, in a call too.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture.store().hasWaitingRing(), kdtest::kStateWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(calls().getCallStatus(), enums::Connected);
    QVERIFY(!callWindow()->getCallInviteWidget()->isVisible());
    QVERIFY(hangUpAndWait());

    // The next ring after the call is the next caller's, and rings at once.
    QVERIFY(ring("Fay", false));
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::ConfIncoming, kdtest::kStateWaitMs);
    QTRY_VERIFY(callWindow()->getCallInviteWidget()->isVisible());
    QCOMPARE(callWindow()->getCallInviteWidget()->findChild<QLabel *>("confNumber")->text(), QString("Fay"));
    calls().declineCall();
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
}

void TestCallWindowFlow::waitQueueCountsDownThenConnects()
{
    kd_app::views::CallWaitingWidget *waiting = callWindow()->getCallWaitingWidget();
    auto *count = waiting->findChild<QLabel *>("peopleNumber");
    // What the panel showed at each step of the queue, and the call's status
    // then: a busy machine may take two steps in one go.
    QStringList shown;
    QList<enums::CallStatus> statusesShown;
    const QMetaObject::Connection recorder = connect(&calls(), &CCallController::sigWaitQueue, this, [&] {
        shown << count->text();
        statusesShown << calls().getCallStatus();
    });
    calls().dialOut("80004", QString(), true, QString());
    QTRY_VERIFY(waiting->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().contains("1"), 30000);
    disconnect(recorder);
    QVERIFY2(shown.first().contains("3"), qPrintable(shown.join(", ")));
    QCOMPARE(statusesShown.last(), enums::Dialing);
    QTRY_COMPARE_WITH_TIMEOUT(calls().getCallStatus(), enums::Connected, 30000);
    QVERIFY(!waiting->isVisible());
    QVERIFY(hangUpAndWait());
}

void TestCallWindowFlow::manyCallsLeaveNoWindowsBehind()
{
    // Calls this quick may outrun the meetings page's own requests, whose
    // refusals the home window reports; they are answered here.
    CAlertAnswerer alerts(QMessageBox::Ok, 1000);
    const auto cycle = [] {
        calls().dialOut("80001", QString(), true, QString());
        if (!QTest::qWaitFor([] { return calls().getCallStatus() == enums::Connected; }, kdtest::kStateWaitMs)) {
            return false;
        }
        QCoreApplication::processEvents();
        return hangUpAndWait();
    };
    // The first call makes the windows every call uses.
    QVERIFY(cycle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int windows = QApplication::topLevelWidgets().size();
    // Against the server; the hundred calls run on the engine's model in the window's own test.
    for (int i = 0; i < 10; ++i) {
        QVERIFY2(cycle(), qPrintable(QString("call %1").arg(i)));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

KD_OWN_XVFB_TEST_MAIN(TestCallWindowFlow)

#include "tst_callwindowflow.moc"
