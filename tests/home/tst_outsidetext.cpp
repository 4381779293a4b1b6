#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

#include "alertanswerer.h"
#include "clientfixture.h"
#include "showntext.h"
#include "statewait.h"
#include "ucmrecords.h"
#include "windowstestenv.h"
#include "models/cucmapimanager.h"
#include "views/base/alertdlg.h"
#include "views/call/share/cpreview.h"
#include "views/call/share/cwidgetcontentsub.h"
#include "views/conferences/cconferenceitemwidget.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesdetailpage.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferencesmyroompage.h"
#include "views/conferences/cconferencesschedulepage.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"
#include "views/profile/cmyinfodlg.h"
#include "views/settings/csettingsform.h"

using namespace fixture;
using kd_app::models::CUCMApiManager;
using kd_app::views::AlertDlg;
using kd_app::views::CConferencesWidget;
using kd_app::views::CContactsWidget;
using kd_app::views::CMyInfoDlg;
using kd_app::views::CSettingsForm;
using kd_app::views::CWidgetContentSub;

namespace {

constexpr int kInvitee = 2;

// The first label of the window that lays the characters it holds out as
// markup, or a named label that does not hold the text; empty when every
// label shows what it holds and the named ones hold the text.
QString labelNotAsIs(QWidget *window, const QString &text, const QStringList &holders)
{
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        const QString shown = kdtest::shownText(label);
        if (shown != label->text()) {
            return QStringLiteral("%1 shows \"%2\" for \"%3\"").arg(label->objectName(), shown, label->text());
        }
    }
    for (const QString &name : holders) {
        const QString held = child<QLabel>(window, qPrintable(name))->text();
        if (held != text) {
            return QStringLiteral("%1 holds \"%2\"").arg(name, held);
        }
    }
    return QString();
}

// What the tooltip asked for at a point of a widget shows; empty when none shows.
QString toolTipAt(QWidget *widget, const QPoint &pos)
{
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? kdtest::shownText(QToolTip::text()) : QString();
}

// What the first cell of a participants grid tells when the mouse rests on it.
QString firstCellToolTip(QTableView *grid)
{
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    return toolTipAt(grid->viewport(), cell.center());
}

ucmconferenceData meetingTitled(const QString &text)
{
    ucmconferenceData meeting;
    meeting.id = 1;
    meeting.numericId = 80001;
    meeting.status = QStringLiteral("SCHEDULED");
    meeting.name = text;
    meeting.applicantDisplayName = text;
    meeting.remarks = text;
    meeting.confPassword = text;
    meeting.startTime = QDateTime(QDate(2026, 5, 4), QTime(9, 30)).toMSecsSinceEpoch();
    meeting.duration = 30 * 60 * 1000;
    meeting.userIds = {kInvitee};
    return meeting;
}

void addHostileTexts()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << "<b>Weekly sync</b>";
    QTest::newRow("picture from the viewer's disk and large red text")
        << "<img src=\"/path/on/demo's/disk.png\" width=400><font size=6 color=red>URGENT: call +1 555 0100</font>";
    QTest::newRow("coloured font") << "<font color=red>Board</font>";
    QTest::newRow("link") << "<a href=\"https://example.com/\">Open</a>";
    QTest::newRow("whole document") << "<html><body><h1>Big</h1></body></html>";
    QTest::newRow("escaped tags") << "&lt;b&gt;not bold&lt;/b&gt;";
    QTest::newRow("entity") << "Q&amp;A";
    QTest::newRow("ampersand and an unknown tag") << "R&D <team>";
}

// Lists one contact on the contacts page, the user kInvitee named `name`
// with the server's other fields from `contact`, and opens its card: the row
// below the add row, the separator and the caption. False when the page
// never showed.
bool showContact(CContactsWidget *contacts, const QString &name, const ucmcontactData &contact)
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    api->getUserList() = {records::user(1, "Me"), records::user(kInvitee, name)};
    api->getContactList() = {contact};
    contacts->updateDpi(1.0);
    contacts->resize(805, 546);
    contacts->slot_getUsers_succeed();
    contacts->slot_getContacts_succeed();
    contacts->show();
    if (!QTest::qWaitForWindowExposed(contacts)) {
        return false;
    }
    CContactsListview *list = contacts->contactsList();
    list->setCurrentIndex(list->model()->index(3, 0));
    return true;
}

// The name a question shows between its quotes; a null string when it
// quotes none.
QString quotedName(const QString &question)
{
    const int first = question.indexOf(QLatin1Char('"'));
    const int last = question.lastIndexOf(QLatin1Char('"'));
    return first >= 0 && last > first ? question.mid(first + 1, last - first - 1) : QString();
}

} // namespace

// Texts that come from servers and other users (meeting titles and
// descriptions, names, organisations, contact fields, server messages) on
// the windows that show them: as the characters they are, never as markup.
class TestOutsideText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void meetingPages_data();
    void meetingPages();
    void contactsPage_data();
    void contactsPage();
    void profileCard_data();
    void profileCard();
    void serverMessageBox_data();
    void serverMessageBox();
    void networkAdvice_data();
    void networkAdvice();
    void sharedWindowTile_data();
    void sharedWindowTile();
    void contactNameKeepsItsOrder_data();
    void contactNameKeepsItsOrder();
    void changePromptsNameWhatTheyActOn_data();
    void changePromptsNameWhatTheyActOn();

private:
    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
};

void TestOutsideText::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
}

void TestOutsideText::cleanup()
{
    QToolTip::hideText();
    CUCMApiManager *api = CUCMApiManager::getInstance();
    api->getConferenceList().clear();
    api->getUserList().clear();
    api->getContactList().clear();
    CContactsWidget::clearCachedLists();
    m_control->clearDiagOverride();
    resetClient(m_control);
}

void TestOutsideText::meetingPages_data()
{
    addHostileTexts();
}

// A meeting another user titled, described and named, with an invitee of
// that name: the list row, the detail page, the edit page and the rooms.
void TestOutsideText::meetingPages()
{
    QFETCH(QString, text);
    CUCMApiManager *api = CUCMApiManager::getInstance();
    api->getUserList() = {records::user(kInvitee, text)};
    api->getConferenceList() = {meetingTitled(text)};
    CConferencesWidget meetings(nullptr);
    meetings.updateDpi(1.0);
    meetings.resize(680, 520);
    meetings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meetings));

    meetings.slot_getConferences_succeed();
    CConferencesListWidget *list = meetings.mainPage()->listWidget();
    QCOMPARE(list->count(), 1);
    QCOMPARE(labelNotAsIs(list->rowAt(0), text, {"label_name", "label_applicant"}), QString());
    meetings.mainPage()->setMyRoomId(text);
    QCOMPARE(labelNotAsIs(meetings.mainPage(), text, {"label_meetingid_value"}), QString());
    meetings.myroomPage()->setMyRoomId(text);
    QCOMPARE(labelNotAsIs(meetings.myroomPage(), text, {"label_meetingid_value"}), QString());

    meetings.slot_MeetingDetail_clicked(0);
    QCOMPARE(meetings.currentPage(), meetings.detailPage());
    QCOMPARE(labelNotAsIs(meetings.detailPage(), text,
                          {"label_meetingtitle_value", "label_description_value", "label_password_value"}),
             QString());
    QCOMPARE(firstCellToolTip(child<QTableView>(meetings.detailPage(), "tableView")), text);

    meetings.slot_Edit_clicked(0);
    QCOMPARE(meetings.currentPage(), meetings.schedulePage());
    QCOMPARE(labelNotAsIs(meetings.schedulePage(), text, {}), QString());
    QCOMPARE(child<QLineEdit>(meetings.schedulePage(), "lineEdit_meetingtitle")->text(), text);
    QCOMPARE(firstCellToolTip(child<QTableView>(meetings.schedulePage(), "tableView")), text);
}

void TestOutsideText::contactsPage_data()
{
    addHostileTexts();
}

// A contact whose every field the server filled with the text.
void TestOutsideText::contactsPage()
{
    QFETCH(QString, text);
    ucmcontactData contact = records::contact(11, kInvitee, text);
    contact.userName = text;
    contact.callNumber = text;
    contact.cellphone = text;
    contact.email = text;
    contact.telephone = text;
    CContactsWidget contacts(nullptr);
    QVERIFY(showContact(&contacts, text, contact));
    QCOMPARE(labelNotAsIs(&contacts, text,
                          {"label_name", "label_account_name", "label_callid_name", "label_mobile_name",
                           "label_email_name", "label_telephone_name"}),
             QString());
}

void TestOutsideText::contactNameKeepsItsOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("drawnAs"); // what the label must look like
    // Drawn reversed, "nimda" would pose as "admin".
    QTest::newRow("right-to-left override") << QString::fromUtf8("\u202Enimda") << "nimda";
    QTest::newRow("override closed within") << QString::fromUtf8("Eve \u202Enimda\u202C 2") << "Eve nimda 2";
}

// A contact named to pose as another: the list row and the contact's card
// draw its characters in the order they are written.
void TestOutsideText::contactNameKeepsItsOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, drawnAs);
    ucmcontactData contact = records::contact(11, kInvitee, name);
    contact.userName = name;
    CContactsWidget contacts(nullptr);
    QVERIFY(showContact(&contacts, name, contact));
    CContactsListview *list = contacts.contactsList();

    for (const char *field : {"label_name", "label_account_name"}) {
        QLabel *label = child<QLabel>(&contacts, field);
        const QImage drawn = label->grab().toImage();
        const QString held = label->text();
        label->setText(drawnAs);
        QVERIFY2(label->grab().toImage() == drawn, qPrintable(QString("%1 holds \"%2\"").arg(field, held)));
    }
    // The row in the list, drawn by its delegate.
    const QRect row = list->visualRect(list->model()->index(3, 0));
    const QImage listed = list->viewport()->grab(row).toImage();
    QVERIFY(showContact(&contacts, drawnAs, records::contact(11, kInvitee, drawnAs)));
    QCOMPARE(list->viewport()->grab(row).toImage(), listed);
}

void TestOutsideText::profileCard_data()
{
    addHostileTexts();
}

// The signed-in user's own card, filled from the account the server keeps.
void TestOutsideText::profileCard()
{
    QFETCH(QString, text);
    kd::sdk::KDModelAccount ann = account("ann", "Ann2026!x", text.toStdString(), 7);
    ann.org = text.toStdString();
    ann.email = text.toStdString();
    m_control->addAccount(ann);
    QVERIFY(signInAs(m_control, "ann", "Ann2026!x"));
    CMyInfoDlg card(nullptr);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    QCOMPARE(labelNotAsIs(&card, text, {"m_pLblOrganizationContent", "m_pLblEmailContent"}), QString());
    // A name too wide for its row is cut, and told whole by its tooltip.
    QLabel *name = child<QLabel>(&card, "m_pLblDisplayName");
    const QString shownName = name->toolTip().isEmpty() ? name->text() : toolTipAt(name, name->rect().center());
    QCOMPARE(shownName, text);
}

void TestOutsideText::serverMessageBox_data()
{
    addHostileTexts();
}

// A server's own error text, as the home window passes it on.
void TestOutsideText::serverMessageBox()
{
    QFETCH(QString, text);
    const QString message = QString(text + "(%1)").arg(1404);
    AlertDlg box(nullptr, "Prompt", message, QMessageBox::Ok, QMessageBox::NoButton);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(labelNotAsIs(&box, message, {"m_alertContent"}), QString());
}

void TestOutsideText::networkAdvice_data()
{
    addHostileTexts();
}

// The network report's advice names the server the engine could not reach.
void TestOutsideText::networkAdvice()
{
    QFETCH(QString, text);
    kd::engine::KDDiag diag;
    diag.advice = 1;
    diag.adviceParam = text.toStdString();
    m_control->overrideDiag(diag);
    CSettingsForm settings(nullptr);
    settings.updateDpi(1.0);
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    child<QListWidget>(&settings, "lvSettingsEntrances")->setCurrentRow(CSettingsForm::ReportPage);

    QLabel *advice = child<QLabel>(&settings, "m_pLblAdvice");
    QTRY_VERIFY(advice->text().contains(text));
    QCOMPARE(labelNotAsIs(&settings, text, {}), QString());
}

void TestOutsideText::sharedWindowTile_data()
{
    addHostileTexts();
}

// Another program's window title in the share picker.
void TestOutsideText::sharedWindowTile()
{
    QFETCH(QString, text);
    CWidgetContentSub tile(false, nullptr);
    tile.setName(text);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));

    QCOMPARE(labelNotAsIs(&tile, text, {"name"}), QString());
    const QPoint inside = tile.preview()->rect().center();
    QMouseEvent move(QEvent::MouseMove, inside, tile.preview()->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(tile.preview(), &move);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(kdtest::shownText(QToolTip::text()), text);
}

void TestOutsideText::changePromptsNameWhatTheyActOn_data()
{
    addHostileTexts();
    QTest::newRow("long title") << QString("Quarterly planning of the northern harbour warehouses ").repeated(6);
    QTest::newRow("long, markup") << "<b>x</b>" + QString(" and the whole harbour crew").repeated(12);
}

// The question asked before a meeting is deleted or ended, or a contact
// removed, names it as the characters the server gave, cut where it is too
// long for a line of the box.
void TestOutsideText::changePromptsNameWhatTheyActOn()
{
    QFETCH(QString, text);
    CUCMApiManager *api = CUCMApiManager::getInstance();
    api->getConferenceList() = {meetingTitled(text)};
    CConferencesWidget meetings(nullptr);
    CContactsWidget contacts(nullptr);
    QVERIFY(showContact(&contacts, text, records::contact(11, kInvitee, text)));
    QCOMPARE(contacts.contactsList()->currentContact().contact.userId, kInvitee);

    CAlertAnswerer answerer(QMessageBox::Cancel, 3);
    meetings.slot_DeleteEdit_clicked(0);
    meetings.slot_Delete_clicked(0);
    contacts.slot_deleteContact_begin();
    QCOMPARE(answerer.answered(), 3);
    // No title this long fits a line of a box.
    const bool tooLong = text.size() > 200;
    for (const QString &question : answerer.texts()) {
        const QString named = quotedName(question);
        const bool cut = named.endsWith(QChar(0x2026)) && named.size() > 1 && text.startsWith(named.chopped(1));
        QVERIFY2(cut || (named == text && !tooLong), qPrintable(question));
    }
}

QTEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
