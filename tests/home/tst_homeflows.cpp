/*
 * Drives the home window of the client against a local conference server seeded from demo.json,
 * doing what a user does with the mouse and keyboard on the meetings and contacts pages. Before
 * each test, init signs in and opens the meetings page, waiting for its nine rows; cleanup clears
 * any server faults and signs out. The helpers in the anonymous namespace reach the pages through
 * the singleton home dialog, read row buttons and grid names, answer the modal join dialog from a
 * timer, and read a meeting straight from the server's store to check what the client sent.
 * Replies arrive asynchronously, so most checks wait with the QTRY_ macros.
 */
#include <functional>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QSpinBox>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "homefixture.h"
#include "ownxvfb.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/conferences/cconferenceitemwidget.h"
#include "views/conferences/cconferencesdetailpage.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferencesmyroompage.h"
#include "views/conferences/cconferencesschedulepage.h"
#include "views/conferences/cconferencesselectuserpage.h"
#include "views/conferences/cconferencestablemodel.h"
#include "views/conferences/cconferencestableview.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/contacts/ccontactsadddelegate.h"
#include "views/contacts/ccontactsaddlistmodel.h"
#include "views/contacts/ccontactsaddlistview.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"
#include "views/home/chomedlg.h"
#include "views/home/cjoinconfdlg.h"

using kd_app::models::CCallController;
using kd_app::models::CLoginManager;
using kd_app::models::CUCMApiManager;
using kd_app::views::CConferencesWidget;
using kd_app::views::CContactsWidget;
using kd_app::views::CHomeDlg;
using kd_app::views::CLayoutBackgroundDlg;
namespace enums = kd_app::enums;

namespace {

CHomeDlg *home()
{
    return CHomeDlg::getInstance();
}

CConferencesWidget *meetings()
{
    return home()->conferencesPage();
}

CConferencesListWidget *rows()
{
    return meetings()->mainPage()->listWidget();
}

// "join end edit delete" of a row, 1 for a button shown.
QString rowButtons(int index)
{
    QString shown;
    // The order of the names fixes the order of the characters, so "1100" means join and end are
    // shown while edit and delete are hidden.
    for (const char *name : {"pBtn_join", "pBtn_end", "pBtn_edit", "pBtn_delete"}) {
        shown += child<QPushButton>(rows()->rowAt(index), name)->isHidden() ? '0' : '1';
    }
    return shown;
}

// What the join dialog showed when it opened; it is then answered with
// "Video Join".
struct CJoinSeen
{
    bool opened = false;
    QString number;
    QString password;
    // Starts true, so the test's check that the number box was disabled can only pass once the
    // dialog has really been read.
    bool numberEnabled = true;
};

void answerJoinDialog(CJoinSeen *seen)
{
    // The join dialog is modal and blocks the caller, so a timer is the only way to act on it
    // while it runs. Until the active modal widget is a CJoinConfDlg, the timer reschedules itself
    // every 50 ms. It must therefore be armed before the click that opens the dialog.
    QTimer::singleShot(50, [seen] {
        auto *dialog = qobject_cast<kd_app::views::CJoinConfDlg *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerJoinDialog(seen);
            return;
        }
        seen->opened = true;
        auto *combo = child<QComboBox>(dialog, "m_pCmbBoxConfNumber");
        seen->number = combo->currentText();
        seen->numberEnabled = combo->isEnabled();
        seen->password = child<QLineEdit>(dialog, "m_pEditPassword")->text();
        // Every field is read before this click, because pressing Video Join ends the dialog.
        child<QPushButton>(dialog, "m_pBtnVideoJoin")->click();
    });
}

QJsonObject serverMeeting(confserver::CConfStore &store, int id)
{
    // Lists the meetings with the client's current token, so the lookup sees whatever the client's
    // session can see. When no id matches, it returns an empty QJsonObject, and deleteAndEndAsk
    // uses that emptiness to tell that a meeting is gone.
    const QString token = CLoginManager::getInstance().getLoginToken();
    for (const QJsonValue &value : store.meetings(token).value.toArray()) {
        if (value.toObject().value("id").toInt() == id) {
            return value.toObject();
        }
    }
    return QJsonObject();
}

QList<int> invitees(const QJsonObject &meeting)
{
    // Keeps the server's order, so comparisons such as {1, 2} depend on order as well as content.
    QList<int> ids;
    for (const QJsonValue &user : meeting.value("users").toArray()) {
        ids << user.toObject().value("id").toInt();
    }
    return ids;
}

void click(QWidget *widget, const QPoint &at = QPoint())
{
    // A default QPoint is null and means the centre. As a result, a click at exactly (0, 0) cannot
    // be made through this helper; it lands on the centre instead.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

// Clicks a cell of a participants grid.
void clickCell(CConferencestableview *grid, int position)
{
    // The grid is eight columns wide and filled row by row, so position 9 is row 1, column 1.
    const QModelIndex cell = grid->model()->index(position / 8, position % 8);
    click(grid->viewport(), grid->visualRect(cell).center());
}

QStringList gridNames(CConferencestableview *grid)
{
    QStringList names;
    // Scans all 8 x 8 cells in row order and skips those without a name. Empty cells therefore
    // leave no gap, and the "Add" cell comes after the users who precede it.
    for (int position = 0; position < 64; ++position) {
        const QVariant name = grid->model()->index(position / 8, position % 8).data(CConferencesTablemodel::NameRole);
        if (name.isValid()) {
            names << name.toString();
        }
    }
    return names;
}

// A widget drawn with its picture (a button's icon) rather than as a blank
// square: a good part of it is neither white nor see-through.
bool drawnInColour(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // White and grey have no saturation, so only saturated, mostly opaque pixels count.
            coloured += pixel.alpha() > 128 && pixel.saturation() > 80 ? 1 : 0;
        }
    }
    // More than a quarter of the pixels must be coloured. For a 20 x 20 button, that means at
    // least 101 of its 400 pixels.
    return coloured * 4 > image.width() * image.height();
}

} // namespace

// What a user of the demo server does in the home window, by mouse and keyboard.
class TestHomeFlows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyKindOfMeetingIsListed();
    void scheduleThroughTheForm();
    void scheduleWithAnExpiredToken();
    void editingOnlyTheTitleKeepsDurationAndInvitees_data();
    void editingOnlyTheTitleKeepsDurationAndInvitees();
    void immediateStartsTheMeeting();
    void deleteAndEndAsk();
    void joinFromRowDetailAndMyRoom_data();
    void joinFromRowDetailAndMyRoom();
    void contactsSearchAddDeleteAndCall();
    void hoverMarkOnTheScheduleGridOnly();

private:
    void openMeetings();

    // Holds the server and the session for the whole run. The server is started once, and every
    // test signs in and out through it.
    CHomeFixture m_fixture;
};

void TestHomeFlows::initTestCase()
{
    // Starts the server once for all tests with the demo seed.
    QVERIFY(m_fixture.start(serverSeed("demo.json")));
}

void TestHomeFlows::init()
{
    // Each test signs in with the same account and passes the demo seed again.
    QVERIFY(m_fixture.signIn("demo", "Demo2026!", serverSeed("demo.json")));
    QTRY_VERIFY(home()->isVisible());
    openMeetings();
}

void TestHomeFlows::cleanup()
{
    // Faults are cleared before signing out, so the failing /users route of one test cannot reach
    // the sign-out or the next test.
    m_fixture.server().clearFaults();
    m_fixture.signOut();
}

void TestHomeFlows::openMeetings()
{
    QListView *menu = child<QListView>(home(), "m_pLvMenus");
    // The first menu entry opens the meetings page.
    click(menu->viewport(), menu->visualRect(menu->model()->index(0, 0)).center());
    QTRY_COMPARE(home()->currentPage(), static_cast<QWidget *>(meetings()));
    // The demo data lists nine meetings. Tests that add or remove one count from this number.
    QTRY_COMPARE(rows()->count(), 9);
}

void TestHomeFlows::everyKindOfMeetingIsListed()
{
    const struct
    {
        int id;
        const char *badge;
        const char *buttons;
    } expected[] = {
        {1, "Ongoing", "1100"},  // own, running
        {2, "Schedule", "0000"}, // someone else's, with a password
        {3, "Schedule", "0011"}, // own
        {5, "Ongoing", "1000"},  // someone else's, running
        {6, "Ongoing", "1000"},  // being started
        {7, "Schedule", "0011"}, // own, a whole day long
        {8, "Fixed", "1000"},    // own permanent room
        {9, "Fixed", "1000"},    // someone else's permanent room
    };
    for (const auto &meeting : expected) {
        const int index = rowOfMeeting(rows(), meeting.id);
        QVERIFY(index >= 0);
        QCOMPARE(child<QLabel>(rows()->rowAt(index), "label_kind")->text(), QString(meeting.badge));
        QCOMPARE(rowButtons(index), QString(meeting.buttons));
    }
    // Shows the signed-in user's own room number, the same number the "my room" join case expects
    // in the dialog.
    QCOMPARE(child<QLabel>(meetings()->mainPage(), "label_meetingid_value")->text(), QString("9006001"));
}

void TestHomeFlows::scheduleThroughTheForm()
{
    click(child<QWidget>(meetings()->mainPage(), "schedule_widget"));
    CConferencesSchedulePage *form = meetings()->schedulePage();
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(form));
    QLineEdit *title = child<QLineEdit>(form, "lineEdit_meetingtitle");
    // The title is prefilled from the signed-in user's name.
    QCOMPARE(title->text(), QString("Dana Demo's meeting"));
    title->selectAll();
    QTest::keyClicks(title, "Freight planning");
    // The duration is entered in minutes, while the server stores milliseconds: 45 minutes is 45 *
    // 60 * 1000 = 2,700,000.
    child<QSpinBox>(form, "timeEdit_duration")->setValue(45);
    // The letters are typed on purpose. The test expects the server to receive only the digits,
    // "1234".
    QTest::keyClicks(child<QLineEdit>(form, "lineEdit_password"), "12ab34");
    CConferencestableview *grid = form->participantsGrid();
    // Named once the users have come, which may be after the meetings.
    QTRY_COMPARE(gridNames(grid), QStringList({"Dana Demo", "Add"}));

    // The add cell opens the picker; Back keeps the invitees, Ok takes the ticks.
    clickCell(grid, 1);
    CConferencesSelectuserPage *picker = meetings()->selectuserPage();
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(picker));
    CContactsAddListview *users = picker->contactsPage()->usersList();
    QTRY_VERIFY(users->model()->rowCount() >= 30);
    // Ticks the second user in the list. Back then throws the tick away, so the grid is unchanged.
    users->slot_selectUserItem(users->model()->index(1, 0));
    click(child<QToolButton>(picker, "back_Btn"));
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(form));
    QCOMPARE(gridNames(grid), QStringList({"Dana Demo", "Add"}));
    clickCell(grid, 1);
    // The picker opens on the form's invitees again.
    QCOMPARE(picker->getSelectedUsers(), QList<int>({1}));
    users->slot_selectUserItem(users->model()->index(1, 0));
    click(child<QPushButton>(picker, "pBtn_ok"));
    QCOMPARE(gridNames(grid), QStringList({"Dana Demo", "Marta Kowalski", "Add"}));
    // A click on a user cell takes the user out again.
    clickCell(grid, 0);
    // Removing the organiser's cell leaves Marta as the only invitee, which the server later
    // reports as id 2.
    QCOMPARE(gridNames(grid), QStringList({"Marta Kowalski", "Add"}));

    QSignalSpy added(CUCMApiManager::getInstance(), &CUCMApiManager::signal_addConference_succeed);
    click(child<QPushButton>(form, "pBtn_schedule"));
    QTRY_COMPARE(added.count(), 1);
    QTRY_COMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
    QTRY_COMPARE(rows()->count(), 10);
    // The new meeting is the tenth row, index 9, after the nine seeded ones.
    const QJsonObject made = serverMeeting(m_fixture.store(), rows()->rowAt(9)->conference().id);
    QCOMPARE(made.value("name").toString(), QString("Freight planning"));
    QCOMPARE(qint64(made.value("duration").toDouble()), qint64(45 * 60 * 1000));
    QCOMPARE(made.value("confPassword").toString(), QString("1234"));
    QCOMPARE(invitees(made), QList<int>({2}));

    // The new row, made long after the first fill, is drawn by the row's
    // own sheet like the others: a white badge, the sizes of its scale.
    rows()->scrollToBottom();
    QTRY_VERIFY(rows()->rowAt(9)->isVisible());
    QWidget *scheduled = rows()->rowAt(9);
    QWidget *older = rows()->rowAt(rowOfMeeting(rows(), 7));
    for (const char *name : {"label_kind", "label_name", "label_meetingid"}) {
        QCOMPARE(child<QWidget>(scheduled, name)->font().pixelSize(), child<QWidget>(older, name)->font().pixelSize());
        QCOMPARE(child<QWidget>(scheduled, name)->palette().color(QPalette::WindowText),
                 child<QWidget>(older, name)->palette().color(QPalette::WindowText));
    }
    QCOMPARE(child<QWidget>(scheduled, "label_kind")->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(drawnInColour(child<QWidget>(scheduled, "pBtn_edit")));
}

// The server refuses the form with 1010: the client renews its token without
// a word, and the user finds the form as written and sends it again.
void TestHomeFlows::scheduleWithAnExpiredToken()
{
    click(child<QWidget>(meetings()->mainPage(), "schedule_widget"));
    CConferencesSchedulePage *form = meetings()->schedulePage();
    QLineEdit *title = child<QLineEdit>(form, "lineEdit_meetingtitle");
    title->selectAll();
    QTest::keyClicks(title, "Budget review");
    QTest::keyClicks(child<QLineEdit>(form, "lineEdit_password"), "5566");
    auto *description = child<QPlainTextEdit>(form, "plainTextEdit_description");
    QTest::keyClicks(description, "Quarter figures");
    CConferencestableview *grid = form->participantsGrid();
    clickCell(grid, 1);
    CContactsAddListview *users = meetings()->selectuserPage()->contactsPage()->usersList();
    QTRY_VERIFY(users->model()->rowCount() >= 30);
    users->slot_selectUserItem(users->model()->index(1, 0));
    click(child<QPushButton>(meetings()->selectuserPage(), "pBtn_ok"));
    const QStringList invited = gridNames(grid);
    QCOMPARE(invited, QStringList({"Dana Demo", "Marta Kowalski", "Add"}));

    CLoginManager &login = CLoginManager::getInstance();
    const QString token = login.getLoginToken();
    // Only the server's copy of the token is expired, so the client still holds the old one when
    // it sends the form.
    m_fixture.store().expireToken(token);
    // Answers any message box with Ok and counts it. The test later expects no box at all.
    CAlertAnswerer answerer(QMessageBox::Ok);
    QSignalSpy renewed(&login, &CLoginManager::sigLoginTokenChanged);
    QSignalSpy fetched(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getConferences_succeed);
    QSignalSpy added(CUCMApiManager::getInstance(), &CUCMApiManager::signal_addConference_succeed);
    click(child<QPushButton>(form, "pBtn_schedule"));
    // The engine's account poll may meet the expired token as well and
    // renew it first: a second renewal keeps the new token.
    QTRY_VERIFY(!renewed.isEmpty());
    // The exact number of renewals is not checked, only that the token in use has changed.
    QVERIFY(login.getLoginToken() != token);
    // The list is fetched with the new token behind the form.
    QTRY_VERIFY(fetched.count() >= 1);
    QCOMPARE(answerer.answered(), 0);
    // The refused form is not sent again on its own. Nothing is added until the user presses the
    // button a second time.
    QCOMPARE(added.count(), 0);
    // The meeting count is checked only after the list fetch behind the form, so it is nine after
    // the refresh, not just left over from before.
    QCOMPARE(rows()->count(), 9);
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(form));
    QCOMPARE(title->text(), QString("Budget review"));
    QCOMPARE(child<QLineEdit>(form, "lineEdit_password")->text(), QString("5566"));
    QCOMPARE(description->toPlainText(), QString("Quarter figures"));
    QCOMPARE(gridNames(grid), invited);

    click(child<QPushButton>(form, "pBtn_schedule"));
    QTRY_COMPARE(added.count(), 1);
    QTRY_COMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
    QTRY_COMPARE(rows()->count(), 10);
    const QJsonObject made = serverMeeting(m_fixture.store(), rows()->rowAt(9)->conference().id);
    QCOMPARE(made.value("name").toString(), QString("Budget review"));
    QCOMPARE(made.value("confPassword").toString(), QString("5566"));
    QCOMPARE(made.value("remarks").toString(), QString("Quarter figures"));
    // The organiser was kept this time, so both ids 1 and 2 are invited.
    QCOMPARE(invitees(made), QList<int>({1, 2}));
    QCOMPARE(answerer.answered(), 0);
}

void TestHomeFlows::editingOnlyTheTitleKeepsDurationAndInvitees_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("usersFail");
    // Meeting 7 lasts a whole day.
    QTest::newRow("a meeting of a whole day") << 7 << false;
    // Meeting 3 is edited while the users route fails.
    QTest::newRow("while the users cannot be read") << 3 << true;
}

void TestHomeFlows::editingOnlyTheTitleKeepsDurationAndInvitees()
{
    QFETCH(int, id);
    QFETCH(bool, usersFail);
    const QJsonObject before = serverMeeting(m_fixture.store(), id);
    if (usersFail) {
        // The cached users are cleared, so the page cannot take names from memory and must ask the
        // failing route.
        CUCMApiManager::getInstance()->clearUserList();
        m_fixture.server().addFault(confserver::CFault{"/users", confserver::CFault::Kind::Http500, 0, -1});
    }
    click(child<QPushButton>(rows()->rowAt(rowOfMeeting(rows(), id)), "pBtn_edit"));
    CConferencesSchedulePage *form = meetings()->schedulePage();
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(form));
    QCOMPARE(child<QLabel>(form, "label")->text(), QString("Edit meeting"));
    if (usersFail) {
        // Invitees the page cannot name keep their cells, under their
        // numbers; the user's own, the signed-in name.
        QCOMPARE(gridNames(form->participantsGrid()), QStringList({"Dana Demo", "3", "Add"}));
    }
    QLineEdit *title = child<QLineEdit>(form, "lineEdit_meetingtitle");
    title->selectAll();
    QTest::keyClicks(title, "Renamed");
    click(child<QPushButton>(form, "pBtn_schedule"));
    // The save is asynchronous, so the test waits for the new name on the server before comparing
    // the other fields with the snapshot taken before the edit.
    QTRY_COMPARE(serverMeeting(m_fixture.store(), id).value("name").toString(), QString("Renamed"));
    const QJsonObject after = serverMeeting(m_fixture.store(), id);
    QCOMPARE(after.value("duration"), before.value("duration"));
    QCOMPARE(after.value("startTime"), before.value("startTime"));
    QCOMPARE(invitees(after), invitees(before));
    QTRY_COMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
}

void TestHomeFlows::immediateStartsTheMeeting()
{
    // Opens the detail page through the slot rather than a click on the row, giving it the row
    // index of meeting 3.
    meetings()->slot_MeetingDetail_clicked(rowOfMeeting(rows(), 3));
    CConferencesDetailPage *detail = meetings()->detailPage();
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(detail));
    click(child<QToolButton>(detail, "tBtn_callnow"));
    // Calling now changes the meeting's status on the server itself, not only its badge in the
    // list.
    QTRY_COMPARE(serverMeeting(m_fixture.store(), 3).value("status").toString(), QString("ONGOING"));
    QTRY_COMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
    QTRY_COMPARE(child<QLabel>(rows()->rowAt(rowOfMeeting(rows(), 3)), "label_kind")->text(), QString("Ongoing"));
}

void TestHomeFlows::deleteAndEndAsk()
{
    const struct
    {
        int id;
        const char *button;
        const char *question;
    } cases[] = {{3, "pBtn_delete", "Are you sure to delete the meeting \"Customs audit preparation\"?"},
                 {1, "pBtn_end", "Are you sure to terminate the meeting \"Morning dispatch stand-up\"?"}};
    // Each case is first refused, then confirmed. The Cancel answerer lives in the inner scope, so
    // it is gone before the Ok answerer is made.
    for (const auto &action : cases) {
        {
            CAlertAnswerer answerer(QMessageBox::Cancel);
            click(child<QPushButton>(rows()->rowAt(rowOfMeeting(rows(), action.id)), action.button));
            // The question quotes the meeting's title, and only one box may appear.
            QCOMPARE(answerer.texts(), QStringList{action.question});
        }
        // After Cancel, the meeting is still on the server.
        QCOMPARE(serverMeeting(m_fixture.store(), action.id).isEmpty(), false);
        CAlertAnswerer answerer(QMessageBox::Ok);
        click(child<QPushButton>(rows()->rowAt(rowOfMeeting(rows(), action.id)), action.button));
        // Ending a meeting also removes it from the server's list, just as deleting does.
        QTRY_COMPARE(serverMeeting(m_fixture.store(), action.id).isEmpty(), true);
        QTRY_COMPARE(rowOfMeeting(rows(), action.id), -1);
    }
}

void TestHomeFlows::joinFromRowDetailAndMyRoom_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("password");
    // All three cases expect an empty password; only the number and the way in differ.
    QTest::newRow("a row") << "row"
                           << "80005"
                           << "";
    QTest::newRow("the detail page") << "detail"
                                     << "80001"
                                     << "";
    QTest::newRow("my room") << "room"
                             << "9006001"
                             << "";
}

void TestHomeFlows::joinFromRowDetailAndMyRoom()
{
    QFETCH(QString, from);
    QFETCH(QString, number);
    QFETCH(QString, password);
    CJoinSeen seen;
    // Armed before the click, because the dialog blocks as soon as it opens.
    answerJoinDialog(&seen);
    if (from == "row") {
        click(child<QPushButton>(rows()->rowAt(rowOfMeeting(rows(), 5)), "pBtn_join"));
    } else if (from == "detail") {
        // Opens the detail page of meeting 1, whose join button then starts the call.
        meetings()->slot_MeetingDetail_clicked(rowOfMeeting(rows(), 1));
        click(child<QToolButton>(meetings()->detailPage(), "tBtn_confjoin"));
    } else {
        click(child<QPushButton>(meetings()->mainPage(), "pBtn_confjoin"));
    }
    QTRY_VERIFY(seen.opened);
    QCOMPARE(seen.number, number);
    QCOMPARE(seen.password, password);
    // The number comes from the meeting, so the dialog disables the box to stop it being changed.
    QVERIFY(!seen.numberEnabled);
    CCallController &calls = CCallController::getInstance();
    // Connecting can take longer than the default QTRY timeout, so the suite's own wait is used.
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QTRY_VERIFY(CLayoutBackgroundDlg::getInstance()->isVisible());
    QVERIFY(!home()->isVisible());
    // Hanging up must bring the home window back, which the next line waits for.
    calls.hangUp();
    QTRY_VERIFY(home()->isVisible());
    // Joining from the detail page left it for the list.
    QCOMPARE(meetings()->currentPage(), static_cast<QWidget *>(meetings()->mainPage()));
}

void TestHomeFlows::contactsSearchAddDeleteAndCall()
{
    QListView *menu = child<QListView>(home(), "m_pLvMenus");
    // The second menu entry opens the contacts page.
    click(menu->viewport(), menu->visualRect(menu->model()->index(1, 0)).center());
    CContactsWidget *contacts = home()->contactsPage();
    QTRY_COMPARE(home()->currentPage(), static_cast<QWidget *>(contacts));
    CContactsListview *list = contacts->contactsList();
    // Three leading rows come before the seven seeded contacts. The current row, 3, is therefore
    // the first contact.
    QTRY_COMPARE(list->model()->rowCount(), 3 + 7);
    QCOMPARE(list->currentRow(), 3);

    // Add: search the organisation, press "Add", see "Added" and a new row.
    click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    QTRY_COMPARE(child<QStackedWidget>(contacts, "stackedWidget")->currentWidget()->objectName(), QString("page_add"));
    QLineEdit *search = child<QLineEdit>(contacts, "lineEdit");
    QTest::keyClicks(search, "berg");
    CContactsAddListview *users = contacts->usersList();
    QStringList found;
    for (int row = 0; row < users->model()->rowCount(); ++row) {
        found << users->model()->index(row, 0).data(Qt::UserRole).toString();
    }
    // The expected names and their order are checked exactly, including both the accented and
    // unaccented spellings.
    QCOMPARE(found, QStringList({"Sofia Bergström", "Anna Berg", "Annabel Berglund", "Björn Åberg", "Bjorn Aberg",
                                 "Sofia Berg"}));
    const QModelIndex sofia = users->model()->index(0, 0);
    QCOMPARE(sofia.data(CContactsAddListmodel::AddedRole).toBool(), false);
    // The delegate's button rectangle is used so that the click lands on the Add button inside the
    // row, not elsewhere in it.
    const QRect button = users->addDelegate()->buttonRect(users->visualRect(sofia));
    click(users->viewport(), button.center());
    QTRY_COMPARE(sofia.data(CContactsAddListmodel::AddedRole).toBool(), true);
    QTRY_COMPARE(list->model()->rowCount(), 3 + 8);
    // The new contact is added after the seven seeded ones, at index 3 + 7.
    QCOMPARE(list->contactAt(3 + 7).text, QString("Sofia Bergström"));

    // Delete the new contact: its details, the delete button, OK.
    list->setCurrentIndex(list->model()->index(3 + 7, 0));
    {
        CAlertAnswerer answerer(QMessageBox::Ok);
        click(child<QPushButton>(contacts, "pBt_delete"));
        QCOMPARE(answerer.texts(), QStringList{"Are you sure to delete the contact \"Sofia Bergström\"?"});
    }
    QTRY_COMPARE(list->model()->rowCount(), 3 + 7);
    // Deleting the contact also clears the Added mark on the same search result. The index taken
    // earlier is still read from here.
    QTRY_COMPARE(sofia.data(CContactsAddListmodel::AddedRole).toBool(), false);

    // A video call to a contact replaces the home window by the call window.
    list->setCurrentIndex(list->model()->index(4, 0));
    // Index 4 is the second seeded contact.
    QCOMPARE(list->currentContact().contact.callNumber, QString("6002"));
    click(child<QPushButton>(contacts, "pBt_video"));
    CCallController &calls = CCallController::getInstance();
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QCOMPARE(calls.getPeerNameOrConfNumber(), QString("6002"));
    QTRY_VERIFY(CLayoutBackgroundDlg::getInstance()->isVisible());
    QVERIFY(!home()->isVisible());
    calls.hangUp();
    QTRY_VERIFY(home()->isVisible());
}

// The remove mark shows under the mouse on the schedule page's grid, and not
// on the detail page's, which only shows the participants.
void TestHomeFlows::hoverMarkOnTheScheduleGridOnly()
{
    const auto darkenedUnderTheMouse = [](CConferencestableview *grid) {
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        // Aims 16 pixels into the first cell, the organiser's avatar.
        const QPoint avatar = cell.topLeft() + QPoint(16, 16);
        const auto moveTo = [grid](const QPoint &at) {
            // The cursor is moved, and a move event is also sent to the viewport at the same
            // point.
            QCursor::setPos(grid->viewport()->mapToGlobal(at));
            QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &move);
            // Gives the view time to repaint before the next grab.
            QTest::qWait(100);
        };
        // Away from every cell first: the grid's last column stays empty.
        moveTo(grid->viewport()->rect().bottomRight() - QPoint(5, 5));
        const QColor before = grid->viewport()->grab().toImage().pixelColor(avatar);
        moveTo(avatar);
        const QColor after = grid->viewport()->grab().toImage().pixelColor(avatar);
        // The colour under the mouse must become more than 15 units of lightness darker; for
        // example, 200 to 180 passes because 180 + 15 < 200.
        return after.lightness() + 15 < before.lightness();
    };
    // Meeting 7's detail page shows its participants but should show no mark.
    meetings()->slot_MeetingDetail_clicked(rowOfMeeting(rows(), 7));
    CConferencestableview *detailGrid = meetings()->detailPage()->participantsGrid();
    QTRY_VERIFY(detailGrid->isVisible());
    QVERIFY(!darkenedUnderTheMouse(detailGrid));
    // The same meeting is opened in the edit form, whose grid should darken under the mouse.
    meetings()->slot_Edit_clicked(rowOfMeeting(rows(), 7));
    CConferencestableview *scheduleGrid = meetings()->schedulePage()->participantsGrid();
    QTRY_VERIFY(scheduleGrid->isVisible());
    QVERIFY(darkenedUnderTheMouse(scheduleGrid));
}

KD_OWN_XVFB_TEST_MAIN(TestHomeFlows)
#include "tst_homeflows.moc"
