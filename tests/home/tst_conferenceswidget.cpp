#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "alertanswerer.h"
#include "homefixture.h"
#include "views/conferences/cconferencesdetailpage.h"
#include "views/conferences/cconferenceitemwidget.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferencesmyroompage.h"
#include "views/conferences/cconferencesschedulepage.h"
#include "views/conferences/cconferencesselectuserpage.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"

using kd_app::models::CLoginManager;
using kd_app::models::CUCMApiManager;
using kd_app::views::CConferencesWidget;
using kd_app::views::CHomeDlg;
using kd_app::views::CLoginDlg;

namespace {

const QByteArray kSeed = kdtest::CTestSeed()
                             .field("organisation", R"({"companyShortName": "Harbour", "appServerType": "UCM"})")
                             .member(kdtest::kAlice, R"("vmr": "9001")")
                             .member(kdtest::kBob)
                             .contacts(R"({"ownerId": 1, "userId": 2})")
                             .meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Standup", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1, 2]},
        {"id": 2, "numericId": 70002, "name": "Review", "startInMinutes": 60, "status": "SCHEDULED",
         "applicantId": 1, "userIds": [1]})");

CConferencesWidget *meetings()
{
    return CHomeDlg::getInstance()->conferencesPage();
}

CConferencesListWidget *meetingList()
{
    return meetings()->mainPage()->listWidget();
}

QListWidget *rows()
{
    return child<QListWidget>(meetings()->mainPage(), "listWidget");
}

const QString kNoAnswer = QStringLiteral("The server did not answer, please try again later(7).");

QAbstractButton *rowButton(int id, const char *name)
{
    return child<QPushButton>(meetingList()->rowAt(rowOfMeeting(meetingList(), id)), name);
}

// What the user typed into the schedule form, read back.
struct CTyped
{
    QString title;
    QString password;
    QString description;
    int duration = 0;

    static CTyped of(CConferencesSchedulePage *form)
    {
        return {child<QLineEdit>(form, "lineEdit_meetingtitle")->text(),
                child<QLineEdit>(form, "lineEdit_password")->text(),
                child<QPlainTextEdit>(form, "plainTextEdit_description")->toPlainText(),
                child<QSpinBox>(form, "timeEdit_duration")->value()};
    }
    bool operator==(const CTyped &other) const
    {
        return title == other.title && password == other.password && description == other.description &&
               duration == other.duration;
    }
};

void typeIntoForm(CConferencesSchedulePage *form)
{
    QLineEdit *title = child<QLineEdit>(form, "lineEdit_meetingtitle");
    title->selectAll();
    QTest::keyClicks(title, "Budget talk");
    QLineEdit *password = child<QLineEdit>(form, "lineEdit_password");
    password->clear();
    QTest::keyClicks(password, "5566");
    QTest::keyClicks(child<QPlainTextEdit>(form, "plainTextEdit_description"), "Quarter figures");
    child<QSpinBox>(form, "timeEdit_duration")->setValue(45);
}

} // namespace

// The native meetings page moving between its pages and asking the local
// server for the list.
class TestConferencesWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void renewedTokenByPage_data();
    void renewedTokenByPage();
    void meetingsComeFirstAtSignIn();
    void timerTicksFetchOnlyOnTheList();
    void showingAgainReturnsToTheListAndFetches();
    void unreadListStaysAndSaysSo_data();
    void unreadListStaysAndSaysSo();
    void rowIndexOutsideTheList_data();
    void rowIndexOutsideTheList();
    void changeWithTheServerStopped_data();
    void changeWithTheServerStopped();
    void sessionLostWhileTheServerWasAway_data();
    void sessionLostWhileTheServerWasAway();
    void formNamesTheFieldItWouldBeRefusedFor_data();
    void formNamesTheFieldItWouldBeRefusedFor();
    void sentFormIsNotHeldOverASignOut_data();
    void sentFormIsNotHeldOverASignOut();

private:
    // Goes to a page as its button would.
    void open(const QString &page);
    void stopServer();

    CHomeFixture m_fixture;
    bool m_bServerStopped = false;
};

void TestConferencesWidget::initTestCase()
{
    QVERIFY(m_fixture.start(kSeed));
}

void TestConferencesWidget::init()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password, kSeed));
    QTRY_VERIFY(meetings() && meetings()->isVisible());
    QTRY_COMPARE(rows()->count(), 2);
}

void TestConferencesWidget::cleanup()
{
    // A test that failed half way leaves no fault for the next.
    m_fixture.server().clearFaults();
    m_fixture.signOut();
    if (m_bServerStopped) {
        QVERIFY(m_fixture.restartServer(kSeed));
        m_bServerStopped = false;
    }
}

void TestConferencesWidget::stopServer()
{
    m_bServerStopped = true;
    QVERIFY(m_fixture.stopServerForTheClient());
}

void TestConferencesWidget::open(const QString &page)
{
    if (page == "detail") {
        meetings()->slot_MeetingDetail_clicked(1);
    } else if (page == "my room") {
        meetings()->slot_myroom_clicked();
    } else if (page == "schedule") {
        meetings()->slot_schedule_clicked();
    } else if (page == "select users") {
        meetings()->slot_schedule_clicked();
        meetings()->slot_adduser_clicked({1});
    }
}

void TestConferencesWidget::renewedTokenByPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("stays");
    QTest::newRow("list") << "list" << true;
    QTest::newRow("detail") << "detail" << false;
    QTest::newRow("my room") << "my room" << false;
    // A meeting being written or users being chosen are not thrown away.
    QTest::newRow("schedule") << "schedule" << true;
    QTest::newRow("select users") << "select users" << true;
}

void TestConferencesWidget::renewedTokenByPage()
{
    QFETCH(QString, page);
    QFETCH(bool, stays);
    open(page);
    QWidget *before = meetings()->currentPage();
    QLineEdit *title = child<QLineEdit>(meetings()->schedulePage(), "lineEdit_meetingtitle");
    title->setText("Budget talk");
    QSignalSpy fetched(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getConferences_succeed);
    emit CLoginManager::getInstance().sigLoginTokenChanged();
    QVERIFY(fetched.wait(kdtest::kStateWaitMs));
    QCOMPARE(meetings()->currentPage(), stays ? before : static_cast<QWidget *>(meetings()->mainPage()));
    QCOMPARE(title->text(), QString("Budget talk"));
}

// The requests to the server take turns; at sign-in the meetings list,
// which the home window opens on, goes before the users and contacts that
// other pages show. With those slow at the server, and no request let
// beside one under way, the meetings come while they are still awaited.
void TestConferencesWidget::meetingsComeFirstAtSignIn()
{
    m_fixture.signOut();
    QTRY_COMPARE(rows()->count(), 0);
    for (const char *route : {"rest/v2.0/users", "rest/v2.0/contacts"}) {
        confserver::CFault slow;
        slow.route = route;
        slow.kind = confserver::CFault::Kind::Delay;
        slow.value = 3 * kdtest::kStateWaitMs;
        slow.times = 1;
        m_fixture.server().addFault(slow);
    }
    CUCMApiManager::setReplyTimeout(10 * kdtest::kStateWaitMs);
    CUCMApiManager::setAnswerBound(10 * kdtest::kStateWaitMs);
    const bool signedIn = m_fixture.signInWithoutTheLists(kdtest::kAlice.name, kdtest::kAlice.password);
    CUCMApiManager::setReplyTimeout(CUCMApiManager::kReplyTimeoutMs);
    CUCMApiManager::setAnswerBound(CUCMApiManager::kAnswerBoundMs);
    QVERIFY(signedIn);
    QTRY_COMPARE(rows()->count(), 2);
    QVERIFY(CUCMApiManager::getInstance()->getUserList().isEmpty());
    QVERIFY(CUCMApiManager::getInstance()->getContactList().isEmpty());
    // The slow answers end with the server, not held for the tests after.
    stopServer();
}

void TestConferencesWidget::timerTicksFetchOnlyOnTheList()
{
    QVERIFY(meetings()->refreshTimer().isActive());
    QCOMPARE(meetings()->refreshTimer().interval(), CConferencesWidget::kRefreshIntervalMs);
    QSignalSpy fetched(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getConferences_succeed);
    // The sign-in's own fetches answer first.
    while (fetched.wait(1000)) {
    }
    fetched.clear();
    for (const char *page : {"detail", "my room", "schedule", "select users"}) {
        open(page);
        meetings()->slot_updatePage();
    }
    QTest::qWait(300);
    QCOMPARE(fetched.count(), 0);
    meetings()->slot_back_clicked();
    meetings()->slot_updatePage();
    QVERIFY(fetched.wait(kdtest::kStateWaitMs));
}

void TestConferencesWidget::showingAgainReturnsToTheListAndFetches()
{
    open("detail");
    QSignalSpy fetched(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getConferences_succeed);
    meetings()->hide();
    QVERIFY(!meetings()->refreshTimer().isActive());
    meetings()->show();
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
    QVERIFY(fetched.wait(kdtest::kStateWaitMs));
    QVERIFY(meetings()->refreshTimer().isActive());
}

void TestConferencesWidget::unreadListStaysAndSaysSo_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("status 500, empty") << "meetings:status:500"
                                       << "The server could not carry out the request, please try again later(500).";
    QTest::newRow("not JSON") << "meetings:notjson"
                              << "The server's answer could not be read, please try again later(200).";
    QTest::newRow("dropped") << "meetings:drop" << kNoAnswer;
}

// The server fails a read of the list: the meetings shown stay, a line
// above them says the list could not be read and why, and no box comes
// (the list is read every few seconds); the next read that works takes
// the line away.
void TestConferencesWidget::unreadListStaysAndSaysSo()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    CAlertAnswerer alerts(QMessageBox::Ok, 10);
    CConferencesMainPage *page = meetings()->mainPage();
    QCOMPARE(page->listUnreadText(), QString());
    confserver::CFault broken;
    QVERIFY(confserver::CFault::parse(fault, &broken));
    m_fixture.server().addFault(broken);
    meetings()->refreshConferences();
    const QString said = "The meetings list could not be read.\n" + reason;
    QTRY_COMPARE_WITH_TIMEOUT(page->listUnreadText(), said, kdtest::kStateWaitMs);
    QVERIFY(child<QLabel>(page, "label_listUnread")->isVisible());
    QCOMPARE(rows()->count(), 2);
    QCOMPARE(alerts.texts(), QStringList());

    m_fixture.server().clearFaults();
    meetings()->refreshConferences();
    QTRY_COMPARE_WITH_TIMEOUT(page->listUnreadText(), QString(), kdtest::kStateWaitMs);
    QVERIFY(!child<QLabel>(page, "label_listUnread")->isVisible());
    QCOMPARE(rows()->count(), 2);
}

// Rows are counted in the cached list; an index past its end names no
// meeting, exactly like a negative one.
void TestConferencesWidget::rowIndexOutsideTheList_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the end") << 2;
    QTest::newRow("far past the end") << 1000;
}

void TestConferencesWidget::rowIndexOutsideTheList()
{
    QFETCH(int, row);
    QSignalSpy joins(meetings(), &CConferencesWidget::sigUCMJoinConf);
    CAlertAnswerer answerer(QMessageBox::Ok, 10);
    meetings()->slot_MeetingDetail_clicked(row);
    meetings()->slot_Join_clicked(row);
    meetings()->slot_Edit_clicked(row);
    meetings()->slot_Delete_clicked(row);
    meetings()->slot_DeleteEdit_clicked(row);
    QTest::qWait(100);
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
    QCOMPARE(joins.count(), 0);
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(CUCMApiManager::getInstance()->getConferenceList().size(), 2);
}

void TestConferencesWidget::changeWithTheServerStopped_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");
    QTest::newRow("schedule") << "schedule" << QString();
    QTest::newRow("save an edit") << "save" << QString();
    QTest::newRow("immediate") << "immediate" << QString();
    QTest::newRow("delete") << "delete"
                            << "Are you sure to delete the meeting \"Review\"?";
    QTest::newRow("end") << "end"
                         << "Are you sure to terminate the meeting \"Standup\"?";
}

// With the server gone each change says that it failed, and what the user
// typed stays; before, the pages stayed without a word.
void TestConferencesWidget::changeWithTheServerStopped()
{
    QFETCH(QString, action);
    QFETCH(QString, question);
    CConferencesSchedulePage *form = meetings()->schedulePage();
    QAbstractButton *button = nullptr;
    if (action == "schedule") {
        meetings()->slot_schedule_clicked();
        typeIntoForm(form);
        button = child<QPushButton>(form, "pBtn_schedule");
    } else if (action == "save") {
        meetings()->slot_Edit_clicked(rowOfMeeting(meetingList(), 2));
        typeIntoForm(form);
        button = child<QPushButton>(form, "pBtn_schedule");
    } else if (action == "immediate") {
        meetings()->slot_MeetingDetail_clicked(rowOfMeeting(meetingList(), 2));
        button = child<QToolButton>(meetings()->detailPage(), "tBtn_callnow");
    } else if (action == "delete") {
        button = rowButton(2, "pBtn_delete");
    } else {
        button = rowButton(1, "pBtn_end");
    }
    QWidget *page = meetings()->currentPage();
    const CTyped typed = CTyped::of(form);

    stopServer();
    const QStringList expected = question.isEmpty() ? QStringList{kNoAnswer} : QStringList{question, kNoAnswer};
    CAlertAnswerer answerer(QMessageBox::Ok, expected.size());
    button->click();
    QTRY_COMPARE(answerer.answered(), expected.size());
    QCOMPARE(answerer.texts(), expected);
    QCOMPARE(meetings()->currentPage(), page);
    QVERIFY(CTyped::of(form) == typed);
    QCOMPARE(rows()->count(), 2);
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), kd_app::enums::LoggedIn);
}

void TestConferencesWidget::sessionLostWhileTheServerWasAway_data()
{
    QTest::addColumn<QString>("page"); // where the user was in the form
    QTest::addColumn<bool>("comesBack");
    QTest::addColumn<QString>("account"); // who signs in next
    QTest::newRow("signed in again") << "schedule" << true << kdtest::kAlice.name;
    // The picker's lists went with the session: the form comes back.
    QTest::newRow("signed in again from the picker") << "select users" << true << kdtest::kAlice.name;
    QTest::newRow("someone else signs in") << "schedule" << false << kdtest::kBob.name;
}

// The server comes back without the sessions it had: the next change takes
// the user to the login window, which says why. Signed in again, the user
// finds the form as it was and sends it; whoever else signs in finds none.
void TestConferencesWidget::sessionLostWhileTheServerWasAway()
{
    QFETCH(QString, page);
    QFETCH(bool, comesBack);
    QFETCH(QString, account);
    meetings()->slot_schedule_clicked();
    CConferencesSchedulePage *form = meetings()->schedulePage();
    typeIntoForm(form);
    form->setParticipants({1, 2});
    const CTyped typed = CTyped::of(form);
    QPushButton *schedule = child<QPushButton>(form, "pBtn_schedule");
    stopServer();
    {
        CAlertAnswerer answerer(QMessageBox::Ok);
        schedule->click();
        QTRY_COMPARE(answerer.texts(), QStringList{kNoAnswer});
    }
    if (page == "select users") {
        meetings()->slot_adduser_clicked(form->getParticipants());
    }
    QVERIFY(m_fixture.restartServer(kSeed));
    m_bServerStopped = false;

    CAlertAnswerer answerer(QMessageBox::Ok);
    QSignalSpy added(CUCMApiManager::getInstance(), &CUCMApiManager::signal_addConference_succeed);
    if (page == "schedule") {
        schedule->click();
    }
    QTRY_COMPARE(CLoginManager::getInstance().getLoginStatus(), kd_app::enums::NotLogin);
    QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
    QVERIFY(!CHomeDlg::getInstance()->isVisible());
    QTRY_COMPARE(answerer.texts(), QStringList{"Invalid token(1010).\nPlease sign in again."});
    QCOMPARE(added.count(), 0);

    QVERIFY(
        m_fixture.signIn(account, account == kdtest::kAlice.name ? kdtest::kAlice.password : kdtest::kBob.password));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QCOMPARE(CHomeDlg::getInstance()->currentPage(), static_cast<QWidget *>(meetings()));
    if (!comesBack) {
        QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
        meetings()->slot_schedule_clicked();
        QCOMPARE(child<QLineEdit>(form, "lineEdit_meetingtitle")->text(), QString("Bob's meeting"));
        QCOMPARE(form->getDescription(), QString());
        QCOMPARE(form->getParticipants(), QList<int>{2});
        return;
    }
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(form));
    QVERIFY(CTyped::of(form) == typed);
    QCOMPARE(form->getParticipants(), QList<int>({1, 2}));
    schedule->click();
    QTRY_COMPARE(added.count(), 1);
    QTRY_COMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
    QTRY_COMPARE(rows()->count(), 3);
    QCOMPARE(answerer.answered(), 1);
}

void TestConferencesWidget::sentFormIsNotHeldOverASignOut_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("answered after the sign-out") << 1000;
    QTest::newRow("answered after the answer time and the sign-out") << CUCMApiManager::kReplyTimeoutMs + 1500;
}

// A server slower than the user: the meeting is sent, the user signs out
// while it is on its way, and the server makes it. Signed in again, the user
// finds the list, with the meeting once, not the form to send it again; and
// no box of the ended sign-in came over the login window.
void TestConferencesWidget::sentFormIsNotHeldOverASignOut()
{
    QFETCH(int, delayMs);
    meetings()->slot_schedule_clicked();
    CConferencesSchedulePage *form = meetings()->schedulePage();
    typeIntoForm(form);
    confserver::CFault slow;
    slow.route = "rest/v2.0/meetings";
    slow.kind = confserver::CFault::Kind::Delay;
    slow.value = delayMs;
    slow.times = 1;
    m_fixture.server().addFault(slow);

    CLoginManager &login = CLoginManager::getInstance();
    CAlertAnswerer answerer(QMessageBox::Ok, 2);
    // While the meeting is on its way, as a hurried user would.
    QPushButton *schedule = child<QPushButton>(form, "pBtn_schedule");
    schedule->click();
    login.logout();
    QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());

    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
    // Made by the server whether or not the client heard of it: the list
    // of the next sign-in has it, once.
    QTRY_VERIFY_WITH_TIMEOUT((meetings()->requestConferences(), rows()->count() == 3), kdtest::kStateWaitMs);
    int budgetTalks = 0;
    for (int index = 0; index < meetingList()->count(); ++index) {
        budgetTalks += meetingList()->rowAt(index)->conference().name == "Budget talk" ? 1 : 0;
    }
    QCOMPARE(budgetTalks, 1);
    QCOMPARE(answerer.texts(), QStringList());
}

void TestConferencesWidget::formNamesTheFieldItWouldBeRefusedFor_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("heldDuration");
    QTest::addColumn<QString>("text");
    QTest::newRow("blank title") << "   " << qint64(-1) << "The meeting title must have 1 to 128 characters.";
    // Only a meeting made elsewhere can last longer than the editor goes.
    QTest::newRow("a day and a half") << "Review" << qint64(36 * 60 * 60000)
                                      << "The duration must be from 00:01 to 24:00.";
}

// What the server would refuse is said before anything is sent, naming the
// field; the server's refusal named none.
void TestConferencesWidget::formNamesTheFieldItWouldBeRefusedFor()
{
    QFETCH(QString, title);
    QFETCH(qint64, heldDuration);
    QFETCH(QString, text);
    meetings()->slot_Edit_clicked(rowOfMeeting(meetingList(), 2));
    CConferencesSchedulePage *form = meetings()->schedulePage();
    child<QLineEdit>(form, "lineEdit_meetingtitle")->setText(title);
    if (heldDuration >= 0) {
        form->setDuration(heldDuration);
    }
    const size_t sent = m_fixture.server().requestsTo("/meetings/2").size();
    CAlertAnswerer answerer(QMessageBox::Ok);
    child<QPushButton>(form, "pBtn_schedule")->click();
    QTRY_COMPARE(answerer.texts(), QStringList{text});
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(form));
    QCOMPARE(child<QLineEdit>(form, "lineEdit_meetingtitle")->text(), title);
    QCOMPARE(m_fixture.server().requestsTo("/meetings/2").size(), sent);
}

QTEST_MAIN(TestConferencesWidget)
#include "tst_conferenceswidget.moc"
