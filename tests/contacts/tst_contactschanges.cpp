/*
 * Adding and deleting a contact on the home window's contacts page, after the local server has
 * been stopped for the client. Each row first readies the change (the add page with Carol's add
 * button, or Bob selected for deletion), then stops the server and clicks. The alerts answered
 * must match the row's texts, and the lists, Carol's added flag and the login must stay as they
 * were. init() signs Alice in and opens the page for every row; cleanup() signs out and restarts
 * the server if a row stopped it.
 */
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "alertanswerer.h"
#include "homefixture.h"
#include "statewait.h"
#include "testmembers.h"
#include "views/contacts/ccontactsadddelegate.h"
#include "views/contacts/ccontactsaddlistmodel.h"
#include "views/contacts/ccontactsaddlistview.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"
#include "views/home/chomedlg.h"

using kd_app::models::CLoginManager;
using kd_app::views::CContactsWidget;
using kd_app::views::CHomeDlg;

namespace {

// One seed for the start, for every sign-in and for each restart, so every row finds the same
// contacts.
const QByteArray kSeed = kdtest::harbourContacts();

// The alert text a change shows when the server gives no answer.
const QString kNoAnswer = QStringLiteral("The server did not answer, please try again later(7).");

// The contacts page of the single home window.
CContactsWidget *contacts()
{
    return CHomeDlg::getInstance()->contactsPage();
}

void click(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// Adding and deleting contacts on the home window's contacts page against
// the local server, when the server is gone.
class TestContactsChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changeWithTheServerStopped_data();
    void changeWithTheServerStopped();

private:
    CHomeFixture m_fixture;
    bool m_bServerStopped = false;
};

void TestContactsChanges::initTestCase()
{
    QVERIFY(m_fixture.start(kSeed));
}

void TestContactsChanges::init()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password, kSeed));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    QListView *menu = child<QListView>(CHomeDlg::getInstance(), "m_pLvMenus");
    // Row 1 of the home window's menu opens the contacts page.
    click(menu->viewport(), menu->visualRect(menu->model()->index(1, 0)).center());
    QTRY_VERIFY(contacts() && contacts()->isVisible());
    // The page is used only once both lists have been filled from the server.
    QTRY_COMPARE(contacts()->contactsList()->model()->rowCount(), 3 + 2);
    QTRY_VERIFY(contacts()->usersList()->model()->rowCount() >= 2);
}

void TestContactsChanges::cleanup()
{
    // Signing out first; a stopped server is then restarted, so the next row finds it running.
    m_fixture.signOut();
    if (m_bServerStopped) {
        QVERIFY(m_fixture.restartServer(kSeed));
        m_bServerStopped = false;
    }
}

void TestContactsChanges::changeWithTheServerStopped_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("add") << "add" << QStringList{kNoAnswer};
    // Deleting asks for confirmation first, then fails, so two alerts are answered.
    QTest::newRow("delete") << "delete" << QStringList{"Are you sure to delete the contact \"Bob\"?", kNoAnswer};
}

// Each change tells the user that it failed, and the lists stay as the
// server last told them; before, nothing visible happened.
void TestContactsChanges::changeWithTheServerStopped()
{
    QFETCH(QString, action);
    QFETCH(QStringList, texts);
    CContactsListview *list = contacts()->contactsList();
    CContactsAddListview *users = contacts()->usersList();
    QModelIndex carol;
    // Carol is found by name in the user role; if several rows match, the last one is kept.
    for (int row = 0; row < users->model()->rowCount(); ++row) {
        if (users->model()->index(row, 0).data(Qt::UserRole).toString() == "Carol") {
            carol = users->model()->index(row, 0);
        }
    }
    QVERIFY(carol.isValid());
    QWidget *button = nullptr;
    QPoint at;
    if (action == "add") {
        // Clicking the first contacts row switches the stack to page_add, where Carol's add button
        // lies inside the delegate.
        click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
        QTRY_COMPARE(child<QStackedWidget>(contacts(), "stackedWidget")->currentWidget()->objectName(),
                     QString("page_add"));
        button = users->viewport();
        at = users->addDelegate()->buttonRect(users->visualRect(carol)).center();
    } else {
        // Row 4 must be Bob, user 2, whom the confirmation names.
        list->setCurrentIndex(list->model()->index(4, 0));
        QCOMPARE(list->currentContact().contact.userId, 2);
        button = child<QPushButton>(contacts(), "pBt_delete");
        at = button->rect().center();
    }

    // Set before the stop, so cleanup restarts the server even if the stop's check fails.
    m_bServerStopped = true;
    QVERIFY(m_fixture.stopServerForTheClient());
    // Presses Ok on as many alerts as the row expects, recording their texts.
    CAlertAnswerer answerer(QMessageBox::Ok, texts.size());
    click(button, at);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), texts.size(), kdtest::kStateWaitMs);
    QCOMPARE(answerer.texts(), texts);
    // After the failure, the contacts list still holds Bob in row 4, Carol is not marked added,
    // and Alice stays logged in.
    QCOMPARE(list->model()->rowCount(), 3 + 2);
    QCOMPARE(list->contactAt(4).contact.userId, 2);
    QCOMPARE(carol.data(CContactsAddListmodel::AddedRole).toBool(), false);
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), kd_app::enums::LoggedIn);
}

QTEST_MAIN(TestContactsChanges)
#include "tst_contactschanges.moc"
