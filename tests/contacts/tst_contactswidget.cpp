/*
 * Tests for the contacts page, CContactsWidget, run on the CUCMApiManager singleton's lists: each
 * test writes those lists and then calls the page's reply slots as a finished request would. init
 * seeds five users (ids 1 to 5, user 1 named "Me") and builds a new page at scale 1 and 805 by
 * 546; cleanup destroys it and clears the class's cached lists so no test sees another test's
 * data. fill writes the contacts and then calls the users slot before the contacts slot. Child
 * widgets are found by objectName, so the checks depend on those names.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "alertanswerer.h"
#include "fittedtext.h"
#include "ucmrecords.h"
#include "models/cucmapimanager.h"
#include "views/contacts/ccontactsaddlistmodel.h"
#include "views/contacts/ccontactsaddlistview.h"
#include "views/contacts/ccontactslistmodel.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"

using kd_app::models::CUCMApiManager;
using kd_app::views::CContactsWidget;
using records::user;

namespace {

// The owner id defaults to 1, the same id as the seeded user "Me".
ucmcontactData contact(int id, int userId, const QString &name, const QString &callNumber, int ownerId = 1)
{
    ucmcontactData record = records::contact(id, userId, name, ownerId);
    record.callNumber = callNumber;
    return record;
}

// Looks up the stacked widget by name and returns its current page's objectName; a renamed stacked
// widget would make findChild return null here.
QString pageName(CContactsWidget &page)
{
    return page.findChild<QStackedWidget *>("stackedWidget")->currentWidget()->objectName();
}

} // namespace

// The contacts page on the REST client's caches, filled here as a reply fills them.
class TestContactsWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pageFollowsTheCurrentRow_data();
    void pageFollowsTheCurrentRow();
    void ownEntryHasNoActions();
    void cardFitsLongFields_data();
    void cardFitsLongFields();
    void callButtonsAskForADirectCall_data();
    void callButtonsAskForADirectCall();
    void withoutACurrentRowNothingIsSent();
    void deleteReplyRemovesTheDeletedUsersRow();
    void secondAddReplyAddsNoSecondRow();
    void contactsAfterTheUsersMarkThem();
    void pickerTicksBothLists();
    void pickerTicksOutliveTheListsArrival();

private:
    void fill(const QList<ucmcontactData> &contacts);
    bool contactTicked(int row) const;

    std::unique_ptr<CContactsWidget> m_page;
};

void TestContactsWidget::init()
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    // Users model rows follow this order, so row n holds user n + 1.
    api->getUserList() = {user(1, "Me"), user(2, "Ann"), user(3, "Bob"), user(4, "Cy"), user(5, "Di")};
    m_page = std::make_unique<CContactsWidget>(nullptr);
    m_page->updateDpi(1.0);
    m_page->resize(805, 546);
}

void TestContactsWidget::cleanup()
{
    m_page.reset();
    // The cached lists belong to the class rather than the page, so destroying the page alone does
    // not clear them.
    CContactsWidget::clearCachedLists();
}

void TestContactsWidget::fill(const QList<ucmcontactData> &contacts)
{
    CUCMApiManager::getInstance()->getContactList() = contacts;
    // Users before contacts, the order the replies arrive in after a sign-in.
    m_page->slot_getUsers_succeed();
    m_page->slot_getContacts_succeed();
}

void TestContactsWidget::pageFollowsTheCurrentRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("page");
    // Row 0 shows the add page, the separator and caption show the empty page, row 4 is the second
    // contact, and -1 means no current row.
    QTest::newRow("add contacts") << 0 << "page_add";
    QTest::newRow("separator") << 1 << "page_none";
    QTest::newRow("caption") << 2 << "page_none";
    QTest::newRow("a contact") << 4 << "page_info";
    QTest::newRow("no row") << -1 << "page_none";
}

void TestContactsWidget::pageFollowsTheCurrentRow()
{
    QFETCH(int, row);
    QFETCH(QString, page);
    fill({contact(11, 2, "Ann", "6002"), contact(12, 3, "Bob", "6003")});
    m_page->show();
    // Two contacts: the first one is shown at once.
    QCOMPARE(m_page->contactsList()->currentRow(), 3);
    QCOMPARE(pageName(*m_page), QString("page_info"));
    QCOMPARE(m_page->findChild<QLabel *>("label_name")->text(), QString("Ann"));
    // The slot is called directly with the row, as if the list had announced it.
    m_page->slot_current_changed(row);
    QCOMPARE(pageName(*m_page), page);
    if (page == "page_info") {
        QCOMPARE(m_page->findChild<QLabel *>("label_name")->text(), QString("Bob"));
        // Account name, call number and display name all come from Bob's record (user 3, call
        // number 6003).
        QCOMPARE(m_page->findChild<QLabel *>("label_account_name")->text(), QString("bob"));
        QCOMPARE(m_page->findChild<QLabel *>("label_callid_name")->text(), QString("6003"));
    }
}

void TestContactsWidget::ownEntryHasNoActions()
{
    fill({contact(10, 1, "Me", "6001"), contact(11, 2, "Ann", "6002")});
    m_page->show();
    const QStringList actions{"widget_left", "pBt_delete", "pBt_video", "pBt_audio"};
    // Row 3 is the own entry (user 1) and row 4 is Ann; going back to row 3 checks that the
    // actions hide again after having been shown.
    for (int row : {3, 4, 3}) {
        m_page->contactsList()->setCurrentIndex(m_page->contactsList()->model()->index(row, 0));
        for (const QString &name : actions) {
            QCOMPARE(m_page->findChild<QWidget *>(name)->isVisible(), row == 4);
        }
    }
    // The own entry's card shows its name with "(Me)" appended.
    QCOMPARE(m_page->findChild<QLabel *>("label_name")->text(), QString("Me(Me)"));
}

void TestContactsWidget::cardFitsLongFields_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
}

// Every field of a contact's card comes from the server: however long, it
// shows from its start inside the page, ended with an ellipsis where cut.
void TestContactsWidget::cardFitsLongFields()
{
    QFETCH(double, scale);
    const QString longText = "Oluwaseun Adebayo-Fitzgerald-Montgomery Oyelaran-Castellan of the Northern Ports";
    ucmcontactData record = contact(11, 2, longText, "6002 " + longText);
    record.userName = longText;
    record.cellphone = "+44 7700 900101 " + longText;
    record.email = "oluwaseun.adebayo-fitzgerald-montgomery.oyelaran-castellan@harbourline-logistics.example";
    record.telephone = "+44 20 7946 0101 " + longText;
    // Index 1 of the user list is user 2, the record's user, so the display name is just as long.
    CUCMApiManager::getInstance()->getUserList()[1].displayName = longText;
    fill({record});
    m_page->updateDpi(scale);
    // The page size grows with the scale, so the fields face the same proportions at both scales.
    m_page->resize(QSize(805, 546) * scale);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->slot_current_changed(3);
    QCOMPARE(pageName(*m_page), QString("page_info"));
    // The card's rows lay themselves out again for the new texts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect page = m_page->rect();
    for (const char *name : {"label_name", "label_account_name", "label_callid_name", "label_mobile_name",
                             "label_email_name", "label_telephone_name"}) {
        QLabel *field = m_page->findChild<QLabel *>(name);
        QCOMPARE(kdtest::notFitted(field), QString());
        QVERIFY2(page.contains(QRect(field->mapTo(m_page.get(), QPoint(0, 0)), field->size())), name);
        // U+2026 is the horizontal ellipsis, which must show up in each cut field's drawn line.
        QVERIFY2(kdtest::drawnLine(field).contains(QChar(0x2026)), name);
        // Cut, it takes the room its row has, not a share of it.
        QVERIFY2(2 * field->width() >= field->parentWidget()->width(), name);
    }
}

void TestContactsWidget::callButtonsAskForADirectCall_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("callNumber");
    QTest::addColumn<bool>("audioOnly");
    // Video asks for a call with audioOnly false and audio with true; an empty call number is
    // still sent as it is.
    QTest::newRow("video") << "pBt_video"
                           << "6002" << false;
    QTest::newRow("audio") << "pBt_audio"
                           << "6002" << true;
    QTest::newRow("no call number") << "pBt_video"
                                    << "" << false;
}

void TestContactsWidget::callButtonsAskForADirectCall()
{
    QFETCH(QString, button);
    QFETCH(QString, callNumber);
    QFETCH(bool, audioOnly);
    fill({contact(11, 2, "Ann", callNumber), contact(12, 3, "Bob", "6003")});
    m_page->show();
    QSignalSpy calls(m_page.get(), &CContactsWidget::sigUCMP2pCall);
    m_page->findChild<QPushButton *>(button)->click();
    QCOMPARE(calls.count(), 1);
    // The signal carries the call number, an empty string, the audio-only flag and another empty
    // string.
    QCOMPARE(calls.first(), QVariantList({callNumber, QString(), audioOnly, QString()}));
}

// A new contacts list leaves no row current: the buttons of the page that is
// still shown must not act on whatever row the view would read.
void TestContactsWidget::withoutACurrentRowNothingIsSent()
{
    fill({contact(11, 2, "Ann", "6002"), contact(12, 3, "Bob", "6003")});
    m_page->show();
    // Setting the list again, even unchanged, leaves no current row, unlike fill, where the reply
    // slot picked one.
    m_page->contactsList()->setContacts(CUCMApiManager::getInstance()->getContactList());
    QCOMPARE(m_page->contactsList()->currentRow(), -1);
    QCOMPARE(m_page->contactsList()->currentContact().kind, int(contactsItemData::NoRow));

    QSignalSpy calls(m_page.get(), &CContactsWidget::sigUCMP2pCall);
    // Both button handlers are called directly, since the page still shows Ann's card.
    m_page->on_pBt_video_clicked();
    m_page->on_pBt_audio_clicked();
    QCOMPARE(calls.count(), 0);

    // A marker value shows whether a delete request id was written.
    CUCMApiManager::getInstance()->getDeletedContactId() = "untouched";
    // With no contact to name, nothing is asked either.
    CAlertAnswerer answerer(QMessageBox::Ok);
    // The answerer would accept any message box; zero answers means no confirmation was ever
    // shown.
    m_page->slot_deleteContact_begin();
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(CUCMApiManager::getInstance()->getDeletedContactId(), QString("untouched"));
}

void TestContactsWidget::deleteReplyRemovesTheDeletedUsersRow()
{
    fill({contact(11, 2, "Ann", "6002"), contact(12, 3, "Bob", "6003"), contact(13, 4, "Cy", "6004")});
    m_page->show();
    // The user asked to delete Ann, then moved to the header row while the
    // request was waiting.
    m_page->contactsList()->setCurrentIndex(m_page->contactsList()->model()->index(0, 0));
    // The deleted id is Ann's user id (2), not her contact id (11), and it picks her row although
    // row 0 is current.
    CUCMApiManager::getInstance()->getDeletedContactId() = "2";
    m_page->slot_deleteContact_succeed();

    QStringList names;
    for (int row = 0; row < m_page->contactsList()->model()->rowCount(); ++row) {
        names << m_page->contactsList()->contactAt(row).text;
    }
    QCOMPARE(names, QStringList({"Add contacts", "", "My contacts", "Bob", "Cy"}));
    // The manager's contact list shrinks along with the rows.
    QCOMPARE(CUCMApiManager::getInstance()->getContactList().size(), 2);
    const CContactsAddListmodel *users = m_page->usersList()->sourceModel();
    // Users row 1 (Ann) loses its added mark, while row 2 (Bob) keeps his.
    QCOMPARE(users->index(1, 0).data(CContactsAddListmodel::AddedRole).toBool(), false);
    QCOMPARE(users->index(2, 0).data(CContactsAddListmodel::AddedRole).toBool(), true);
    // Two contacts remain: the first is current again.
    QCOMPARE(m_page->contactsList()->currentRow(), 3);
}

void TestContactsWidget::secondAddReplyAddsNoSecondRow()
{
    fill({contact(11, 2, "Ann", "6002")});
    m_page->show();
    const int rows = m_page->contactsList()->model()->rowCount();
    // Di is user 5, row 4 of the users model; the same reply handled twice adds one row only.
    CUCMApiManager::getInstance()->getAddedContact() = contact(14, 5, "Di", "6005");
    m_page->slot_addContact_succeed();
    m_page->slot_addContact_succeed();
    QCOMPARE(m_page->contactsList()->model()->rowCount(), rows + 1);
    QCOMPARE(m_page->contactsList()->contactAt(rows).text, QString("Di"));
    const CContactsAddListmodel *users = m_page->usersList()->sourceModel();
    QCOMPARE(users->index(4, 0).data(CContactsAddListmodel::AddedRole).toBool(), true);
    // The selection stays where it was.
    QCOMPARE(m_page->contactsList()->currentRow(), 0);
}

// After a sign-in the users' reply comes before the contacts' reply; the
// users who are contacts must not keep offering "Add".
void TestContactsWidget::contactsAfterTheUsersMarkThem()
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    // Only users have arrived, so every one of the five is still offered "Add".
    m_page->slot_getUsers_succeed();
    const CContactsAddListmodel *users = m_page->usersList()->sourceModel();
    const auto added = [users] {
        QList<bool> marks;
        for (int row = 0; row < users->rowCount(); ++row) {
            marks << users->index(row, 0).data(CContactsAddListmodel::AddedRole).toBool();
        }
        return marks;
    };
    QCOMPARE(added(), QList<bool>({false, false, false, false, false}));
    api->getContactList() = {contact(11, 2, "Ann", "6002"), contact(12, 4, "Cy", "6004")};
    m_page->slot_getContacts_succeed();
    // Ann and Cy, users 2 and 4, sit at users rows 1 and 3.
    QCOMPARE(added(), QList<bool>({false, true, false, true, false}));
    // A later list without Ann takes her mark away.
    api->getContactList() = {contact(12, 4, "Cy", "6004")};
    // A new contacts reply replaces the marks rather than adding to them.
    m_page->slot_getContacts_succeed();
    QCOMPARE(added(), QList<bool>({false, false, false, true, false}));
}

void TestContactsWidget::pickerTicksBothLists()
{
    // Picker mode is entered before any data, and the page then opens on the add page with an
    // "Organization" first row.
    m_page->enterPickerMode();
    fill({contact(11, 2, "Ann", "6002"), contact(12, 3, "Bob", "6003")});
    m_page->show();
    QCOMPARE(pageName(*m_page), QString("page_add"));
    QCOMPARE(m_page->contactsList()->contactAt(0).text, QString("Organization"));

    // Bob (user 3) is the contact at row 4 and is ticked; Ann at row 3 is not; user 5 has no
    // contact row.
    m_page->setSelectedUsers({3, 5});
    QCOMPARE(m_page->getSelectedUsers(), QList<int>({3, 5}));
    QCOMPARE(contactTicked(4), true);
    QCOMPARE(contactTicked(3), false);

    // Ticking Ann among the contacts ticks her among the users, and back.
    m_page->contactsList()->slot_selectContactItem(m_page->contactsList()->model()->index(3, 0));
    QCOMPARE(m_page->getSelectedUsers(), QList<int>({2, 3, 5}));
    // Users row 2 is Bob; unticking him there also unticks his contact row 4.
    m_page->usersList()->slot_selectUserItem(m_page->usersList()->model()->index(2, 0));
    QCOMPARE(contactTicked(4), false);
    QCOMPARE(m_page->getSelectedUsers(), QList<int>({2, 5}));
}

// The picker may open, with the meeting's invitees ticked, before the
// sign-in's lists have come, and the user may tick someone before the last
// of them comes: the lists' arrival keeps every tick.
void TestContactsWidget::pickerTicksOutliveTheListsArrival()
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    // Copied first so the same five users can be handed back when their reply is simulated below.
    const QList<ucmuserData> users = api->getUserList();
    CContactsWidget::clearCachedLists();
    m_page->enterPickerMode();
    m_page->show();
    QCOMPARE(m_page->contactsList()->contactAt(0).text, QString("Organization"));
    // Ticks set while no list has arrived are still reported.
    m_page->setSelectedUsers({1, 3});
    QCOMPARE(m_page->getSelectedUsers(), QList<int>({1, 3}));

    api->getUserList() = users;
    m_page->slot_getUsers_succeed();
    QCOMPARE(m_page->getSelectedUsers(), QList<int>({1, 3}));
    // Users row 1 is Ann, so her tick joins ids 1 and 3.
    m_page->usersList()->slot_selectUserItem(m_page->usersList()->model()->index(1, 0));
    QCOMPARE(m_page->getSelectedUsers(), QList<int>({1, 2, 3}));

    api->getContactList() = {contact(11, 2, "Ann", "6002"), contact(12, 3, "Bob", "6003")};
    m_page->slot_getContacts_succeed();
    // The contacts arriving after the ticks show Ann and Bob, users 2 and 3, as ticked.
    QCOMPARE(contactTicked(3), true);
    QCOMPARE(contactTicked(4), true);
    // A later users list, as a read-back after a change brings.
    m_page->slot_getUsers_succeed();
    // A second users reply keeps all three ticks.
    QCOMPARE(m_page->getSelectedUsers(), QList<int>({1, 2, 3}));
}

// Reads TickedRole for the given row of the contacts list model.
bool TestContactsWidget::contactTicked(int row) const
{
    const QAbstractItemModel *model = m_page->contactsList()->model();
    return model->index(row, 0).data(CContactsListmodel::TickedRole).toBool();
}

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestContactsWidget)
#include "tst_contactswidget.moc"
