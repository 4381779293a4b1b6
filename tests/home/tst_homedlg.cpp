#include <functional>

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "statewait.h"
#include "testmembers.h"
#include "alertanswerer.h"
#include "app/cplatform.h"
#include "custom_controls/chomeexitbutton.h"
#include "custom_controls/chomemenulistmodel.h"
#include "helpers/cuserconfigutils.h"
#include "homefixture.h"
#include "screendpi.h"
#include "kdsdkcontrol.h"
#include "models/ckdsdkmanager.h"
#include "views/conferences/cconferencesdetailpage.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/contacts/ccontactsaddlistview.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"
#include "views/home/chomedlg.h"
#include "views/home/cjoinconfwidget.h"
#include "views/login/clogindlg.h"
#include "views/cmaindlgmanager.h"
#include "views/settings/csettingsform.h"

using kd_app::custom_controls::CHomeMenuListModel;
using kd_app::models::CCallController;
using kd_app::models::CLoginManager;
using kd_app::models::CUCMApiManager;
using kd_app::views::CConferencesWidget;
using kd_app::views::CContactsWidget;
using kd_app::views::CHomeDlg;
using kd_app::views::CJoinConfWidget;
using kd_app::views::CLoginDlg;
using kd_app::views::CMainDlgManager;
using kd_app::views::CSettingsForm;
namespace enums = kd_app::enums;

namespace {

QByteArray seed(const QString &serverType)
{
    return kdtest::CTestSeed()
        .field("organisation",
               QString(R"({"companyShortName": "Harbour", "appServerType": "%1"})").arg(serverType).toUtf8())
        .member(kdtest::kAlice, R"("vmr": "9001")")
        .member(kdtest::kBob, R"("callNumber": "6002")")
        .contacts(R"({"ownerId": 1, "userId": 2}, {"ownerId": 1, "userId": 1})")
        .meetings(R"({"id": 1, "numericId": 70001, "name": "Standup", "startInMinutes": -5, "status": "ONGOING",
                      "confPassword": "4711", "applicantId": 1, "userIds": [1, 2], "participants": [{"userId": 2}]})");
}

CHomeDlg *home()
{
    return CHomeDlg::getInstance();
}

QStringList menuTexts()
{
    QStringList texts;
    const QAbstractItemModel *menu = child<QListView>(home(), "m_pLvMenus")->model();
    for (int row = 0; row < menu->rowCount(); ++row) {
        texts << menu->index(row, 0).data(CHomeMenuListModel::TextRole).toString();
    }
    return texts;
}

QStringList pageClasses()
{
    QStringList classes;
    QStackedWidget *stack = child<QStackedWidget>(home(), "m_pStackedWgtContent");
    for (int i = 0; i < stack->count(); ++i) {
        classes << QString::fromLatin1(stack->widget(i)->metaObject()->className()).section("::", -1);
    }
    return classes;
}

// Counts what a widget is told of its style sheets changing.
class CStyleChangeCounter : public QObject
{
public:
    explicit CStyleChangeCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::StyleChange ? 1 : 0;
        return false;
    }
};

// What a probe says each time a window is shown.
class CShownProbe : public QObject
{
public:
    CShownProbe(QWidget *window, std::function<bool()> probe) : m_pWindow(window), m_probe(std::move(probe))
    {
        window->installEventFilter(this);
    }
    QList<bool> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_pWindow && event->type() == QEvent::Show) {
            seen << m_probe();
        }
        return false;
    }

private:
    QWidget *m_pWindow;
    std::function<bool()> m_probe;
};

// Requests for the meetings list itself, not for one meeting.
int meetingsListRequests(const confserver::CConfServer &server)
{
    int count = 0;
    for (const std::string &target : server.requestsTo("/meetings")) {
        count += QString::fromStdString(target).section('?', 0, 0).endsWith("/meetings") ? 1 : 0;
    }
    return count;
}

// The meetings rows on screen in the list's viewport.
int rowsPlaced(QListWidget *list)
{
    int placed = 0;
    for (QWidget *row : list->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        placed += !row->isHidden() && row->geometry().intersects(list->viewport()->rect()) ? 1 : 0;
    }
    return placed;
}

const QString kSignInAgain = QStringLiteral("Invalid token(1010).\nPlease sign in again.");

// Clicks an entry of the home window's menu.
void clickMenu(int row)
{
    QListView *menu = child<QListView>(home(), "m_pLvMenus");
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, Qt::NoModifier,
                      menu->visualRect(menu->model()->index(row, 0)).center());
}

// Clicks the Contacts entry of the account's menu.
QListView *clickContactsInTheMenu()
{
    QListView *menu = child<QListView>(home(), "m_pLvMenus");
    // The menu of this sign-in, laid out: on a loaded machine the window may
    // be shown a moment before its entries have their places.
    const auto laidOut = [menu] {
        return menu->isVisible() && menu->model()->rowCount() > 1 &&
               menu->viewport()->rect().contains(menu->visualRect(menu->model()->index(1, 0)));
    };
    if (!kdtest::waitForState(laidOut, kdtest::kStateWaitMs)) {
        return menu;
    }
    const QRect contacts = menu->visualRect(menu->model()->index(1, 0));
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, Qt::NoModifier, contacts.center());
    return menu;
}

void sendMouse(QWidget *window, QEvent::Type type, const QPoint &global, Qt::MouseButtons held)
{
    QMouseEvent event(type, window->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

} // namespace

// The home window on the program's window manager, against a local server.
class TestHomeDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // First: the window's first show is part of what it checks.
    void menuClickSwitchesThePage();
    void pagesAndMenuByStatusAndServer_data();
    void pagesAndMenuByStatusAndServer();
    void signingInAgainMarksTheFirstPage();
    void signOutForgetsTheAccount();
    void signInDoesItsWorkOnce();
    void listsAreAskedBeforeTheWindowShows();
    void forcedLogoutWhenIdle();
    void forcedLogoutWaitsForTheCallToEnd();
    void serverErrors();
    void repeatedErrorWhileItsBoxIsOpen();
    void leavingUnsavedSipSettingsAsks();
    void guestExit();
    void pagesMadeAfterAGuestVisitTakeTheScale();
    void statusTellsRegistrationToAServer();
    void statusFollowsAServerThatStops();
    void refusedSignInIsNoticedOnEveryPage_data();
    void refusedSignInIsNoticedOnEveryPage();
    void refusedSignInIsToldOnce_data();
    void refusedSignInIsToldOnce();
    void linkWaitsForTheServerToAnswer();
    void dragRestoresAMaximisedWindow();
    void closeAsks();
    void joinButtonShowsItsWholeText_data();
    void joinButtonShowsItsWholeText();

private:
    CHomeFixture m_fixture;
};

void TestHomeDlg::initTestCase()
{
    // The program's own font, whose text widths the title bar must fit.
    QFont font;
    font.setFamilies(kd_app::CPlatform::uiFontFamilies());
    font.setPointSize(9);
    QApplication::setFont(font);
    QVERIFY(m_fixture.start(seed("UCM")));
}

void TestHomeDlg::cleanup()
{
    CMainDlgManager::getInstance()->dropPendingLink();
    QVERIFY(m_fixture.startServer());
    m_fixture.signOut();
    m_fixture.server().clearFaults();
}

void TestHomeDlg::pagesAndMenuByStatusAndServer_data()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QStringList>("menu");
    const QStringList accountMenu{"Meetings", "Contacts", "Settings"};
    QTest::newRow("guest") << "" << QStringList{"CJoinConfWidget", "CSettingsForm"} << QStringList{"Join", "Settings"};
    QTest::newRow("UCM") << "UCM" << QStringList{"CConferencesWidget", "CContactsWidget", "CSettingsForm"}
                         << accountMenu;
    QTest::newRow("lower-case ccm is native")
        << "ccm" << QStringList{"CConferencesWidget", "CContactsWidget", "CSettingsForm"} << accountMenu;
    QTest::newRow("CCM has the server's pages") << "CCM" << QStringList{"web", "web", "CSettingsForm"} << accountMenu;
}

void TestHomeDlg::pagesAndMenuByStatusAndServer()
{
    QFETCH(QString, serverType);
    QFETCH(QStringList, pages);
    QFETCH(QStringList, menu);
    if (serverType.isEmpty()) {
        m_fixture.signOut();
        CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
    } else {
        QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password, seed(serverType)));
    }
    QTRY_VERIFY(home()->isVisible());
    QCOMPARE(menuTexts(), menu);
    QStringList shown = pageClasses();
    if (serverType == "CCM") {
        QVERIFY(home()->webMeetingsPage() && home()->webContactsPage());
        QVERIFY(!home()->conferencesPage() && !home()->contactsPage());
        shown[0] = shown[1] = "web";
    }
    QCOMPARE(shown, pages);
    const bool guest = serverType.isEmpty();
    QCOMPARE(child<QWidget>(home(), "m_pBtnExit")->isVisible(), guest);
    QCOMPARE(child<QWidget>(home(), "m_pBtnJoinConf")->isVisible(), !guest);
    QTRY_COMPARE(home()->currentPage(), child<QStackedWidget>(home(), "m_pStackedWgtContent")->widget(0));
    m_fixture.store().loadSeed(seed("UCM"));
}

void TestHomeDlg::menuClickSwitchesThePage()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    QListView *menu = clickContactsInTheMenu();
    QTRY_COMPARE(home()->currentPage(), static_cast<QWidget *>(home()->contactsPage()));
    QCOMPARE(menu->currentIndex().row(), 1);
    // A click made while the window had just come up outlasts the delayed
    // work of its first show.
    QTRY_VERIFY(home()->firstShowHandled());
    QCOMPARE(home()->currentPage(), static_cast<QWidget *>(home()->contactsPage()));
    QCOMPARE(menu->selectionModel()->selectedRows().value(0).row(), 1);
}

// The menu entry of the page shown stays marked across a sign-out and the
// next sign-in, which rebuilds the menu.
void TestHomeDlg::signingInAgainMarksTheFirstPage()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    QListView *menu = clickContactsInTheMenu();
    QTRY_COMPARE(home()->currentPage(), static_cast<QWidget *>(home()->contactsPage()));
    m_fixture.signOut();
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    QCOMPARE(home()->currentPage(), static_cast<QWidget *>(home()->conferencesPage()));
    // The entry is drawn as the current one when it is selected.
    QCOMPARE(menu->selectionModel()->selectedRows().value(0).row(), 0);
}

// Signing out of an account leaves nothing of it for the next one: neither
// in the REST client's lists nor on the pages.
void TestHomeDlg::signOutForgetsTheAccount()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    CUCMApiManager *api = CUCMApiManager::getInstance();
    QTRY_VERIFY(!api->getConferenceList().isEmpty() && !api->getContactList().isEmpty() &&
                !api->getUserList().isEmpty());
    CConferencesWidget *meetings = home()->conferencesPage();
    QTRY_COMPARE(meetings->mainPage()->findChild<QListWidget *>("listWidget")->count(), 1);
    QTRY_COMPARE(home()->contactsPage()->contactsList()->model()->rowCount(), 5);
    meetings->slot_MeetingDetail_clicked(0);
    QCOMPARE(meetings->currentPage(), static_cast<QWidget *>(meetings->detailPage()));

    CLoginManager::getInstance().logout();
    QVERIFY(api->getConferenceList().isEmpty());
    QVERIFY(api->getContactList().isEmpty());
    QVERIFY(api->getUserList().isEmpty());
    QCOMPARE(meetings->mainPage()->findChild<QListWidget *>("listWidget")->count(), 0);
    QCOMPARE(meetings->currentPage(), static_cast<QWidget *>(meetings->mainPage()));
    QCOMPARE(home()->contactsPage()->contactsList()->model()->rowCount(), 3);
    QCOMPARE(home()->contactsPage()->usersList()->model()->rowCount(), 0);
}

void TestHomeDlg::signInDoesItsWorkOnce()
{
    // The window is made and styled at a first sign-in; the next one finds it so.
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    // Its list is in before the count starts.
    QTRY_VERIFY(home()->conferencesPage()->mainPage()->listWidget()->count() > 0);
    m_fixture.signOut();
    QTRY_VERIFY(!home()->isVisible());
    CConferencesWidget *meetings = home()->conferencesPage();
    auto *list = meetings->mainPage()->findChild<QListWidget *>("listWidget");
    CStyleChangeCounter styled(meetings->mainPage());
    const int requestsBefore = meetingsListRequests(m_fixture.server());
    // What the first fill with the meeting shows before the event loop's next turn.
    int placedWhenFilled = -1;
    QMetaObject::Connection filled =
        connect(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getConferences_succeed, this, [&] {
            if (placedWhenFilled < 0 && list->count() > 0) {
                placedWhenFilled = rowsPlaced(list);
            }
        });

    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    QTRY_COMPARE(placedWhenFilled, 1);
    disconnect(filled);
    // Whatever else sign-in asks is answered by now.
    QTRY_COMPARE(home()->contactsPage()->contactsList()->model()->rowCount(), 5);
    QCOMPARE(meetingsListRequests(m_fixture.server()) - requestsBefore, 1);
    QCOMPARE(styled.count, 0);
    QVERIFY(meetings->refreshTimer().isActive());
}

// The server reads the lists while the home window is built and shown, at
// the first sign-in and at the next.
void TestHomeDlg::listsAreAskedBeforeTheWindowShows()
{
    const CUCMApiManager *api = CUCMApiManager::getInstance();
    CShownProbe shown(home(), [api] { return api->listsUnderWay(); });
    for (const QList<bool> &expected : {QList<bool>{true}, QList<bool>{true, true}}) {
        QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
        QTRY_VERIFY(home()->isVisible());
        QCOMPARE(shown.seen, expected);
        QTRY_VERIFY(home()->conferencesPage()->mainPage()->listWidget()->count() > 0);
        m_fixture.signOut();
        QTRY_VERIFY(!home()->isVisible());
    }
}

void TestHomeDlg::forcedLogoutWhenIdle()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    CAlertAnswerer answerer(QMessageBox::Ok);
    kd::sdk::currentEngineControl()->injectRegistrationState(1, 4);
    QTRY_COMPARE(answerer.answered(), 1);
    QVERIFY(answerer.texts().first().startsWith("Your account logged in on another device at "));
    QTRY_COMPARE(CLoginManager::getInstance().getLoginStatus(), enums::NotLogin);
}

void TestHomeDlg::forcedLogoutWaitsForTheCallToEnd()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    CCallController &calls = CCallController::getInstance();
    calls.dialOut("70001", "4711", true, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    CAlertAnswerer answerer(QMessageBox::Ok);
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    control->injectRegistrationState(1, 4);
    control->injectRegistrationState(1, 0);
    QTRY_COMPARE(CLoginManager::getInstance().getRegisterInfo().state, 0);
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), enums::LoggedIn);
    calls.hangUp();
    QTRY_COMPARE(answerer.answered(), 1);
    QTRY_COMPARE(CLoginManager::getInstance().getLoginStatus(), enums::NotLogin);
}

void TestHomeDlg::serverErrors()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    CConferencesWidget *meetings = home()->conferencesPage();
    {
        // An expired token is renewed without a word to the user.
        CAlertAnswerer answerer(QMessageBox::Ok);
        const QString token = CLoginManager::getInstance().getLoginToken();
        m_fixture.store().expireToken(token);
        QSignalSpy renewed(&CLoginManager::getInstance(), &CLoginManager::sigLoginTokenChanged);
        meetings->requestConferences();
        // The engine's account poll may meet the expired token as well and
        // renew it first: a second renewal keeps the new token.
        QTRY_VERIFY(!renewed.isEmpty());
        QVERIFY(CLoginManager::getInstance().getLoginToken() != token);
        QTest::qWait(200);
        QCOMPARE(answerer.answered(), 0);
    }
    // Any other error is shown, with its code.
    CAlertAnswerer answerer(QMessageBox::Ok);
    m_fixture.server().addFault(confserver::CFault{"/meetings", confserver::CFault::Kind::ErrorCode, 1040, 1});
    meetings->requestConferences();
    QTRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.texts().first(), QString("You don't have permission to perform this operation(1040)."));
}

// The 15-s refresh of a failing server would stack a box per attempt behind
// the one the user has not answered yet.
void TestHomeDlg::repeatedErrorWhileItsBoxIsOpen()
{
    // The requests that fail are of a sign-in.
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    CAlertAnswerer answerer(QMessageBox::Ok, 3);
    QTimer::singleShot(0, [] { home()->slot_ucmapi_error(3010, "Meeting does not exist(%1)."); });
    QTimer::singleShot(0, [] { home()->slot_ucmapi_error(1999, "Internal error(%1)."); });
    home()->slot_ucmapi_error(3010, "Meeting does not exist(%1).");
    QTRY_COMPARE(answerer.answered(), 2);
    QTest::qWait(100);
    QCOMPARE(answerer.answered(), 2);
    QCOMPARE(answerer.texts().count("Meeting does not exist(3010)."), 1);
    QCOMPARE(answerer.texts().count("Internal error(1999)."), 1);
    home()->slot_ucmapi_error(3010, "Meeting does not exist(%1).");
    QTRY_COMPARE(answerer.answered(), 3);
}

void TestHomeDlg::leavingUnsavedSipSettingsAsks()
{
    CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
    QTRY_VERIFY(home()->isVisible());
    QStackedWidget *stack = child<QStackedWidget>(home(), "m_pStackedWgtContent");
    CSettingsForm *settings = home()->settingsPage();
    stack->setCurrentWidget(settings);
    QLineEdit *name = child<QLineEdit>(settings, "lineedit_screenname");
    name->setText(name->text() + "-edited");
    QVERIFY(settings->isSipSettingsChanged());
    {
        CAlertAnswerer answerer(QMessageBox::Cancel);
        stack->setCurrentIndex(0);
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(settings));
        QCOMPARE(child<QListView>(home(), "m_pLvMenus")->currentIndex().row(), 1);
    }
    CAlertAnswerer answerer(QMessageBox::Ok);
    stack->setCurrentIndex(0);
    QCOMPARE(answerer.answered(), 1);
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!settings->isSipSettingsChanged());
}

void TestHomeDlg::guestExit()
{
    CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
    QTRY_VERIFY(home()->isVisible());
    // The dark operation bar's look stays there: the join page's own button
    // row is light between its two buttons.
    QWidget *buttonRow = child<QWidget>(home()->joinPage(), "horizontalWidget");
    const QImage row = buttonRow->grab().toImage();
    QVERIFY(!row.isNull());
    QVERIFY(QColor(row.pixel(row.width() / 2, row.height() / 2)).lightness() > 128);
    QTest::mousePress(child<CHomeExitButton>(home(), "m_pBtnExit"), Qt::LeftButton);
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), enums::NotLogin);
    QTRY_VERIFY(!home()->isVisible());
}

// The window shown to a guest first, then signed in: the account's pages are
// made after the window took its scale, and must be as big as their text.
void TestHomeDlg::pagesMadeAfterAGuestVisitTakeTheScale()
{
    ScopedScreenDpi screen(192);
    CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
    QTRY_VERIFY(home()->isVisible());
    QTRY_COMPARE(home()->stretchFactor(), 2.0);
    m_fixture.signOut();
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible() && home()->conferencesPage() && home()->contactsPage());
    QCOMPARE(child<QWidget>(home()->conferencesPage(), "schedule_widget")->maximumHeight(), 160);
    QCOMPARE(child<QWidget>(home()->contactsPage(), "listView")->maximumWidth(), 500);
}

void TestHomeDlg::statusTellsRegistrationToAServer()
{
    // A skipped login without SIP registration: the engine's account works
    // without any server, which it reports as registered.
    kd_app::helpers::CUserConfigUtils::getInstance()->setEnableRegistration(false);
    CLoginManager::getInstance().setLoginStatus(enums::AnonymousLoggedIn);
    QTRY_VERIFY(home()->isVisible());
    QTRY_COMPARE(CLoginManager::getInstance().getRegisterInfo().state, 1);
    QAbstractButton *status = child<QAbstractButton>(home(), "m_pBtnRegisterStatus");
    QCOMPARE(status->text(), QStringLiteral("Offline"));

    m_fixture.signOut();
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    QTRY_COMPARE(status->text(), QStringLiteral("Online"));
}

// A server that stops answering shows as "Offline" and in the network
// report, without ending the session; answering again, it is "Online".
void TestHomeDlg::statusFollowsAServerThatStops()
{
    // What the meetings list says of the stopped server is not this test's.
    CAlertAnswerer answerer(QMessageBox::Ok, 100);
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    QAbstractButton *status = child<QAbstractButton>(home(), "m_pBtnRegisterStatus");
    QTRY_COMPARE(status->text(), QStringLiteral("Online"));

    m_fixture.stopServer();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Offline"), kdtest::kStateWaitMs);
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), enums::LoggedIn);
    QListView *menu = child<QListView>(home(), "m_pLvMenus");
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, Qt::NoModifier,
                      menu->visualRect(menu->model()->index(2, 0)).center());
    QTRY_VERIFY(qobject_cast<CSettingsForm *>(home()->currentPage()));
    auto *settings = qobject_cast<CSettingsForm *>(home()->currentPage());
    // The report is a snapshot of its showing: the login row, measured by
    // its own probes, may take a moment to say so as well.
    QTRY_VERIFY_WITH_TIMEOUT(kd_app::models::CKDSdkManager::getInstance()->getDiag().items[0].status == 4,
                             kdtest::kStateWaitMs);
    child<QListWidget>(settings, "lvSettingsEntrances")->setCurrentRow(CSettingsForm::ReportPage);
    QTableWidget *report = child<QTableWidget>(settings, "tableWidget_content");
    QTRY_COMPARE(report->rowCount(), 2);
    QCOMPARE(report->item(0, 1)->text(), QStringLiteral("Timeout"));
    QCOMPARE(report->item(1, 1)->text(), QStringLiteral("Unreachable"));

    QVERIFY(m_fixture.startServer());
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Online"), kdtest::kStateWaitMs);
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), enums::LoggedIn);
}

void TestHomeDlg::refusedSignInIsNoticedOnEveryPage_data()
{
    QTest::addColumn<int>("menuRow");
    QTest::addColumn<bool>("form"); // the schedule form open on the meetings page
    QTest::newRow("contacts") << 1 << false;
    QTest::newRow("settings") << 2 << false;
    QTest::newRow("schedule form") << 0 << true;
}

// The server restarts and forgets the sign-in: whatever page is shown, the
// client hears of it within seconds (the pages that fetch nothing too), the
// user is told to sign in again, and once signed in again is online and
// rung again.
void TestHomeDlg::refusedSignInIsNoticedOnEveryPage()
{
    QFETCH(int, menuRow);
    QFETCH(bool, form);
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    clickMenu(menuRow);
    QTRY_COMPARE(child<QStackedWidget>(home(), "m_pStackedWgtContent")->currentIndex(), menuRow);
    if (form) {
        home()->conferencesPage()->slot_schedule_clicked();
    }
    QAbstractButton *status = child<QAbstractButton>(home(), "m_pBtnRegisterStatus");
    QTRY_COMPARE(status->text(), QStringLiteral("Online"));

    CAlertAnswerer answerer(QMessageBox::Ok, 2);
    QVERIFY(m_fixture.restartServer(seed("UCM")));
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), enums::NotLogin, kdtest::kStateWaitMs);
    QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
    QVERIFY(!home()->isVisible());
    QTRY_COMPARE(answerer.texts(), QStringList{kSignInAgain});

    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    QTRY_COMPARE(status->text(), QStringLiteral("Online"));
    QSignalSpy rung(kd_app::models::CKDSdkManager::getInstance(), &kd_app::models::CKDSdkManager::eventCallIncoming);
    QVERIFY(!m_fixture.store().ring(R"({"account": "alice", "from": "Bob", "number": "70001"})").isError());
    QTRY_COMPARE_WITH_TIMEOUT(rung.count(), 1, kdtest::kStateWaitMs);
    CCallController &calls = CCallController::getInstance();
    QTRY_COMPARE(calls.getCallStatus(), enums::ConfIncoming);
    calls.declineCall();
    QTRY_VERIFY(calls.getCallStatus() == enums::Ended || calls.getCallStatus() == enums::Idle);
    QCOMPARE(answerer.texts(), QStringList{kSignInAgain});
}

void TestHomeDlg::refusedSignInIsToldOnce_data()
{
    QTest::addColumn<bool>("engineFirst"); // else the meetings list's fetch
    QTest::newRow("the engine notices first") << true;
    QTest::newRow("the meetings list notices first") << false;
}

// Both the engine and the meetings list meet the refused token; the user is
// told once and goes to the login window once.
void TestHomeDlg::refusedSignInIsToldOnce()
{
    QFETCH(bool, engineFirst);
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    // The sign-in's own fetch of the list has its answer: the next one is the test's.
    QTRY_VERIFY(home()->conferencesPage()->mainPage()->listWidget()->count() > 0);
    CLoginManager &login = CLoginManager::getInstance();
    const QString url = login.getServerUrl();
    const QString token = login.getLoginToken();
    kd::sdk::IEngineControl *control = kd::sdk::currentEngineControl();
    kd_app::models::CKDSdkManager *engine = kd_app::models::CKDSdkManager::getInstance();
    QSignalSpy engineErrors(engine, &kd_app::models::CKDSdkManager::eventError);
    QSignalSpy loginWindows(&login, &CLoginManager::loginStatusChanged);
    CAlertAnswerer answerer(QMessageBox::Ok, 3);

    if (!engineFirst) {
        control->holdEvents(true);
    }
    QVERIFY(m_fixture.restartServer(seed("UCM")));
    const auto engineRegistration = [engine] {
        kd::engine::KDRegisterInfo info;
        return engine->getRegisterInfo(1, info) ? info.state : -1;
    };
    if (engineFirst) {
        // The engine's poll meets the refusal, and the session ends, in the
        // engine too.
        QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::NotLogin, kdtest::kStateWaitMs);
    } else {
        // The engine's poll has met the refusal, its events held.
        QTRY_COMPARE_WITH_TIMEOUT(engineRegistration(), int(kd::engine::KD_REGISTER_FAILED), kdtest::kStateWaitMs);
    }
    CUCMApiManager::getInstance()->getConferences(url, token);
    QTRY_COMPARE(login.getLoginStatus(), enums::NotLogin);
    control->holdEvents(false);
    QTRY_VERIFY(!engineErrors.isEmpty());
    QCOMPARE(engineErrors.first().first().value<kd::engine::KDError>().code, 1010);
    QVERIFY(control->waitForIdle(kdtest::kStateWaitMs));
    QTRY_COMPARE(answerer.texts(), QStringList{kSignInAgain});
    QCOMPARE(loginWindows.count(), 1);
    QVERIFY(CLoginDlg::getInstance()->isVisible());
}

// A join link handed over while the server is away waits: the user is told
// why, and the meeting is joined once the server answers again.
void TestHomeDlg::linkWaitsForTheServerToAnswer()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    // A page that fetches nothing: the only box is the link's.
    clickMenu(2);
    QAbstractButton *status = child<QAbstractButton>(home(), "m_pBtnRegisterStatus");
    const int port = m_fixture.server().port();
    m_fixture.stopServer();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Offline"), kdtest::kStateWaitMs);

    CCallController &calls = CCallController::getInstance();
    {
        CAlertAnswerer answerer(QMessageBox::Ok);
        CMainDlgManager::getInstance()->receiveDuplicatedAppMessage(
            QString("--url=parvela://127.0.0.1:%1/joinmeeting/70001/0/4711").arg(port));
        QTRY_COMPARE(answerer.answered(), 1);
        QVERIFY2(answerer.texts().first().startsWith(
                     "You are offline now. Meeting 70001 will be joined when you are online again, if that is before "),
                 qPrintable(answerer.texts().first()));
    }
    QVERIFY(CMainDlgManager::getInstance()->isLinkWaiting());
    QVERIFY(calls.getCallStatus() == enums::Idle || calls.getCallStatus() == enums::Ended);

    QVERIFY(m_fixture.startServer());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QCOMPARE(calls.getConfNumber(), QString("70001*4711"));
    QVERIFY(!CMainDlgManager::getInstance()->isLinkWaiting());
}

void TestHomeDlg::dragRestoresAMaximisedWindow()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    const QSize normal = home()->size();
    home()->slotOnWinMax();
    QVERIFY(home()->isMaximizedFlag());
    QVERIFY(child<QWidget>(home(), "m_pBtnMax")->isHidden());
    QWidget *titleBar = child<QWidget>(home(), "m_pWgtTitleBar");
    const QPoint press = titleBar->mapToGlobal(QPoint(200, 10));
    const QPoint offset = press - home()->pos();
    sendMouse(home(), QEvent::MouseButtonPress, press, Qt::LeftButton);
    const QPoint to = press + QPoint(30, 40);
    sendMouse(home(), QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(home(), QEvent::MouseButtonRelease, to, Qt::NoButton);
    QVERIFY(!home()->isMaximizedFlag());
    QCOMPARE(home()->size(), normal);
    QCOMPARE(home()->pos(), to - offset);
    QVERIFY(!child<QWidget>(home(), "m_pBtnMax")->isHidden());
    // A press on the pages does not move the window.
    const QPoint before = home()->pos();
    QWidget *context = child<QWidget>(home(), "m_pWgtContext");
    const QPoint inside = context->mapToGlobal(QPoint(50, 50));
    sendMouse(home(), QEvent::MouseButtonPress, inside, Qt::LeftButton);
    sendMouse(home(), QEvent::MouseMove, inside + QPoint(40, 40), Qt::LeftButton);
    sendMouse(home(), QEvent::MouseButtonRelease, inside + QPoint(40, 40), Qt::NoButton);
    QCOMPARE(home()->pos(), before);
}

void TestHomeDlg::closeAsks()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    // The window manager ends the program on sigClose; here it is only counted.
    QObject::disconnect(home(), &CHomeDlg::sigClose, nullptr, nullptr);
    QSignalSpy closed(home(), &CHomeDlg::sigClose);
    {
        CAlertAnswerer answerer(QMessageBox::Cancel);
        child<QPushButton>(home(), "m_pBtnClose")->click();
        QCOMPARE(answerer.texts(), QStringList{"Are you sure to close app?"});
    }
    QCOMPARE(closed.count(), 0);
    QVERIFY(home()->isVisible());
    CAlertAnswerer answerer(QMessageBox::Ok);
    child<QPushButton>(home(), "m_pBtnClose")->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!home()->isVisible());
}

QTEST_MAIN(TestHomeDlg)
#include "tst_homedlg.moc"

void TestHomeDlg::joinButtonShowsItsWholeText_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("scale");
    // The first of the program's fonts that a machine has is used: the
    // Chinese one where it is installed, else the wider DejaVu Sans.
    for (const QString family : {"WenQuanYi Micro Hei", "DejaVu Sans"}) {
        QTest::addRow("%s, scale 1", qPrintable(family)) << family << 96 << 1.0;
        QTest::addRow("%s, scale 1.5", qPrintable(family)) << family << 144 << 1.5;
        QTest::addRow("%s, scale 2", qPrintable(family)) << family << 192 << 2.0;
    }
}

// The title bar's "Join a Meeting" fits its text beside the button's right
// margin, whatever the scale and the font.
void TestHomeDlg::joinButtonShowsItsWholeText()
{
    QFETCH(QString, family);
    QFETCH(int, dpi);
    QFETCH(double, scale);
    const QFont programFont = QApplication::font();
    QFont font = programFont;
    font.setFamilies({family});
    QApplication::setFont(font);
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    // Styles are applied again, with the font, at every change of scale.
    ScopedScreenDpi other(dpi == 96 ? 192 : 96);
    ScopedScreenDpi screen(dpi);
    QTRY_COMPARE(home()->stretchFactor(), scale);
    auto *button = child<QPushButton>(home(), "m_pBtnJoinConf");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(button->isVisible());
    QCOMPARE(QFontInfo(button->font()).family(), family);
    QCOMPARE(button->font().pixelSize(), qRound(14 * scale));
    // What the style needs for the text, the padding and the right margin
    // (checked below, after the application font is back).
    (void)QTest::qWaitFor([button] { return button->width() >= button->sizeHint().width(); }, 1000);
    const int needed = button->sizeHint().width();
    const int width = button->width();
    const bool bigEnough = width >= int(120 * scale);
    // The window buttons keep their places on the right.
    const bool beforeTheWindowButtons =
        button->geometry().right() < child<QPushButton>(home(), "m_pBtnMin")->geometry().left();
    QApplication::setFont(programFont);
    QVERIFY2(width >= needed, qPrintable(QString("%1 px of the %2 px the text needs").arg(width).arg(needed)));
    QVERIFY(bigEnough);
    QVERIFY(beforeTheWindowButtons);
}
