#include <QImage>
#include <QLabel>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "alertanswerer.h"
#include "gateway.h"
#include "homefixture.h"
#include "statewait.h"
#include "testmembers.h"
#include "models/cserverchange.h"
#include "views/conferences/cconferenceitemwidget.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferencesschedulepage.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/contacts/ccontactsadddelegate.h"
#include "views/contacts/ccontactsaddlistview.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"
#include "views/home/chomedlg.h"
#include "views/profile/cmyheadpicdlg.h"
#include "views/profile/cmyinfodlg.h"
#include "views/profile/cpictureeditwidget.h"

using kd_app::models::CServerChange;
using kd_app::models::CUCMApiManager;
using kd_app::views::CConferencesWidget;
using kd_app::views::CContactsWidget;
using kd_app::views::CHomeDlg;
using kd_app::views::CMyHeadpicDlg;
using kd_app::views::CMyInfoDlg;

namespace {

const QByteArray kSeed = kdtest::harbourContacts().meetings(R"(
        {"id": 1, "numericId": 70001, "name": "Standup", "startInMinutes": -5, "status": "ONGOING",
         "applicantId": 1, "userIds": [1, 2]},
        {"id": 2, "numericId": 70002, "name": "Review", "startInMinutes": 60, "status": "SCHEDULED",
         "applicantId": 1, "userIds": [1]})");

const QString kNoAnswer = QStringLiteral("The server did not answer, please try again later(7).");

CConferencesWidget *meetings()
{
    return CHomeDlg::getInstance()->conferencesPage();
}

CContactsWidget *contacts()
{
    return CHomeDlg::getInstance()->contactsPage();
}

// What a meeting's row in the list shows of a change of the meeting.
enum class CRowWait {
    Gone,    // no row: the meeting is not listed
    Waits,   // "Waiting..." in the row, the change's button takes no press
    Back,    // neither
    Halfway, // one without the other
};

CRowWait meetingRow(int id, const char *button)
{
    CConferencesListWidget *list = meetings()->mainPage()->listWidget();
    const int index = rowOfMeeting(list, id);
    if (index < 0) {
        return CRowWait::Gone;
    }
    CConferenceItemWidget *row = list->rowAt(index);
    QLabel *said = row->findChild<QLabel *>("label_waiting");
    const bool saysIt = said && said->isVisibleTo(row) && said->text() == "Waiting...";
    const bool pressable = child<QPushButton>(row, button)->isEnabled();
    return saysIt && !pressable ? CRowWait::Waits : !saysIt && pressable ? CRowWait::Back : CRowWait::Halfway;
}

// The meeting a change is of, and the button of its row that sends it;
// none (0) for a change of no listed meeting.
struct CMeetingButton
{
    int id = 0;
    const char *button = nullptr;
};

CMeetingButton rowButtonOf(const QString &change)
{
    if (change == "meeting edited") {
        return {2, "pBtn_edit"};
    }
    if (change == "meeting deleted") {
        return {2, "pBtn_delete"};
    }
    if (change == "meeting ended") {
        return {1, "pBtn_end"};
    }
    return {};
}

void click(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// A change the user makes, as the tests make it.
struct CChange
{
    const char *name;
    QString subject;
    // Where its request goes, and how.
    const char *route;
    const char *method;
    // What the user is asked before it goes, if anything.
    QString question;
    // Told when the server made it, as it answered and as read back.
    QString answeredMade;
    QString readBackMade;
    // Told when it was not made: refused (error 1999) or never reached.
    QString refused;
    QString unreached;
};

const QList<CChange> &changes()
{
    static const QList<CChange> all{
        {"meeting made", CServerChange::newMeeting(), "/api/rest/v2.0/meetings", "POST", QString(), QString(),
         "The meeting \"Budget talk\" has been scheduled.", "Internal error(1999).", kNoAnswer},
        {"meeting edited", CServerChange::meeting(2), "/api/rest/v2.0/meetings/2", "PUT", QString(), QString(),
         "The meeting \"Budget talk\" has been changed.", "Internal error(1999).", kNoAnswer},
        {"meeting deleted", CServerChange::meeting(2), "/api/rest/v2.0/meetings/2", "DELETE",
         "Are you sure to delete the meeting \"Review\"?", QString(), "The meeting \"Review\" has been deleted.",
         "Internal error(1999).", kNoAnswer},
        {"meeting ended", CServerChange::meeting(1), "/api/rest/v2.0/meetings/1/control/terminate", "PUT",
         "Are you sure to terminate the meeting \"Standup\"?", QString(), "The meeting \"Standup\" has been ended.",
         "Internal error(1999).", kNoAnswer},
        {"contact added", CServerChange::contact(3), "/api/rest/v2.0/contacts", "POST", QString(), QString(),
         "Carol has been added to your contacts.", "Internal error(1999).", kNoAnswer},
        {"contact removed", CServerChange::contact(2), "/api/rest/v2.0/contacts/", "DELETE",
         "Are you sure to delete the contact \"Bob\"?", QString(), "Bob has been removed from your contacts.",
         "Internal error(1999).", kNoAnswer},
        {"avatar", CServerChange::avatar(), "/api/engine/v1/avatar", "POST", QString(), "Upload picture succeeded",
         "Upload picture succeeded", "Upload picture failed.\nInternal error(1999).",
         "Upload picture failed.\n" + kNoAnswer},
        {"display name", CServerChange::displayName(), "/api/engine/v1/user/displayName", "PUT", QString(), QString(),
         "Your display name has been changed to \"Alicia\".",
         "Your display name has not been changed: the server still has the one before.", kNoAnswer},
    };
    return all;
}

const CChange &changeNamed(const QString &name)
{
    for (const CChange &change : changes()) {
        if (name == change.name) {
            return change;
        }
    }
    return changes().first();
}

} // namespace

// Every change the user makes is told as the server took it: answered at
// once or after the client's answer time, refused, never reached (nothing
// listens), or made with its answer cut in the middle. A change the server
// may have made is never told as failed nor to be tried again: the client
// asks the server what it holds and tells that; a second press while the
// first waits sends nothing more.
class TestChangeOutcomes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void toldAsTheServerTookIt_data();
    void toldAsTheServerTookIt();

private:
    // Opens where the change is made, ready to press.
    void prepare(const CChange &change);
    // Presses what sends the change.
    void press(const CChange &change);
    // The change's button takes no press while it waits, and says so
    // where it is a button of a form or a row of the meetings list.
    bool showsWaiting(const CChange &change);
    // How many times the server holds the change.
    int heldByServer(const CChange &change);
    void typeMeeting();

    CHomeFixture m_fixture;
    std::unique_ptr<CGateway> m_gateway;
    bool m_bServerStopped = false;
    QTemporaryDir m_pictures;
    std::unique_ptr<CMyInfoDlg> m_card;
    std::unique_ptr<CMyHeadpicDlg> m_photo;
};

void TestChangeOutcomes::initTestCase()
{
    QVERIFY(m_fixture.start(kSeed));
    m_gateway = std::make_unique<CGateway>(m_fixture.server().port());
    QImage blue(400, 400, QImage::Format_RGB32);
    blue.fill(QColor(30, 30, 220));
    QVERIFY(blue.save(m_pictures.filePath("blue.png")));
    CServerChange::setAskAgainInterval(50);
}

void TestChangeOutcomes::cleanup()
{
    m_card.reset();
    m_photo.reset();
    m_gateway->release();
    CUCMApiManager::setReplyTimeout(CUCMApiManager::kReplyTimeoutMs);
    m_fixture.signOut();
    if (m_bServerStopped) {
        QVERIFY(m_fixture.restartServer(kSeed));
        m_bServerStopped = false;
    }
}

void TestChangeOutcomes::typeMeeting()
{
    CConferencesSchedulePage *form = meetings()->schedulePage();
    QLineEdit *title = child<QLineEdit>(form, "lineEdit_meetingtitle");
    title->selectAll();
    QTest::keyClicks(title, "Budget talk");
    child<QSpinBox>(form, "timeEdit_duration")->setValue(45);
}

void TestChangeOutcomes::prepare(const CChange &change)
{
    const QString name = change.name;
    if (name.startsWith("meeting")) {
        QTRY_VERIFY(meetings() && meetings()->isVisible());
        QTRY_COMPARE(meetings()->mainPage()->listWidget()->count(), 2);
        if (name == "meeting made") {
            meetings()->slot_schedule_clicked();
            typeMeeting();
        } else if (name == "meeting edited") {
            meetings()->slot_Edit_clicked(rowOfMeeting(meetings()->mainPage()->listWidget(), 2));
            typeMeeting();
        }
        return;
    }
    if (name.startsWith("contact")) {
        QListView *menu = child<QListView>(CHomeDlg::getInstance(), "m_pLvMenus");
        click(menu->viewport(), menu->visualRect(menu->model()->index(1, 0)).center());
        QTRY_VERIFY(contacts() && contacts()->isVisible());
        QTRY_COMPARE(contacts()->contactsList()->model()->rowCount(), 3 + 2);
        QTRY_VERIFY(contacts()->usersList()->model()->rowCount() >= 3);
        CContactsListview *list = contacts()->contactsList();
        if (name == "contact added") {
            click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
        } else {
            list->setCurrentIndex(list->model()->index(4, 0));
            QCOMPARE(list->currentContact().contact.userId, 2);
        }
        return;
    }
    if (name == "avatar") {
        m_photo = std::make_unique<CMyHeadpicDlg>(nullptr);
        m_photo->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_photo.get()));
        m_photo->findChild<CPictureEditWidget *>("widget")->setImage(m_pictures.filePath("blue.png"));
        return;
    }
    m_card = std::make_unique<CMyInfoDlg>(nullptr);
    m_card->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_card.get()));
}

void TestChangeOutcomes::press(const CChange &change)
{
    const QString name = change.name;
    if (name == "meeting made" || name == "meeting edited") {
        child<QPushButton>(meetings()->schedulePage(), "pBtn_schedule")->click();
    } else if (name == "meeting deleted") {
        CConferencesListWidget *list = meetings()->mainPage()->listWidget();
        child<QPushButton>(list->rowAt(rowOfMeeting(list, 2)), "pBtn_delete")->click();
    } else if (name == "meeting ended") {
        CConferencesListWidget *list = meetings()->mainPage()->listWidget();
        child<QPushButton>(list->rowAt(rowOfMeeting(list, 1)), "pBtn_end")->click();
    } else if (name == "contact added") {
        CContactsAddListview *users = contacts()->usersList();
        for (int row = 0; row < users->model()->rowCount(); ++row) {
            const QModelIndex index = users->model()->index(row, 0);
            if (index.data(Qt::UserRole).toString() == "Carol") {
                click(users->viewport(), users->addDelegate()->buttonRect(users->visualRect(index)).center());
            }
        }
    } else if (name == "contact removed") {
        child<QPushButton>(contacts(), "pBt_delete")->click();
    } else if (name == "avatar") {
        QTest::mouseClick(m_photo->findChild<QPushButton *>("m_pBtnUpload"), Qt::LeftButton);
    } else if (m_card->nameEditor() || m_card->findChild<QPushButton *>("m_pBtnChange")->isEnabled()) {
        QTest::mouseClick(m_card->findChild<QPushButton *>("m_pBtnChange"), Qt::LeftButton);
        if (QLineEdit *editor = m_card->nameEditor()) {
            editor->setText("Alicia");
            QTest::keyClick(editor, Qt::Key_Return);
        }
    }
}

bool TestChangeOutcomes::showsWaiting(const CChange &change)
{
    const QString name = change.name;
    if (name == "meeting made" || name == "meeting edited") {
        QPushButton *button = child<QPushButton>(meetings()->schedulePage(), "pBtn_schedule");
        const bool formWaits = !button->isEnabled() && button->text() == "Waiting...";
        return name == "meeting made" ? formWaits : formWaits && meetingRow(2, "pBtn_edit") == CRowWait::Waits;
    }
    if (name == "meeting deleted" || name == "meeting ended") {
        const CMeetingButton row = rowButtonOf(name);
        return meetingRow(row.id, row.button) == CRowWait::Waits;
    }
    if (name == "contact removed") {
        return !child<QPushButton>(contacts(), "pBt_delete")->isEnabled() &&
               child<QLabel>(contacts(), "label_waiting")->isVisible();
    }
    if (name == "avatar") {
        return !m_photo->findChild<QPushButton *>("m_pBtnUpload")->isEnabled();
    }
    if (name == "display name") {
        return !m_card->findChild<QPushButton *>("m_pBtnChange")->isEnabled();
    }
    // The user's row says so in its button, which is painted.
    return true;
}

int TestChangeOutcomes::heldByServer(const CChange &change)
{
    confserver::CConfStore &store = m_fixture.store();
    const QString token = store.issueToken(1);
    const QString name = change.name;
    const QJsonArray meetingList = store.meetings(token).value.toArray();
    const auto meeting = [&meetingList](int id) {
        for (const QJsonValue &each : meetingList) {
            if (each.toObject().value("id").toInt() == id) {
                return each.toObject();
            }
        }
        return QJsonObject();
    };
    if (name == "meeting made" || name == "meeting edited") {
        int held = 0;
        for (const QJsonValue &each : meetingList) {
            held += each.toObject().value("name").toString() == "Budget talk" ? 1 : 0;
        }
        return held;
    }
    if (name == "meeting deleted") {
        return meeting(2).isEmpty() ? 1 : 0;
    }
    if (name == "meeting ended") {
        return meeting(1).value("status").toString() == "ONGOING" ? 0 : 1;
    }
    if (name.startsWith("contact")) {
        const int userId = name == "contact added" ? 3 : 2;
        int held = 0;
        for (const QJsonValue &each : store.contacts(token).value.toArray()) {
            held += each.toObject().value("userId").toInt() == userId ? 1 : 0;
        }
        return name == "contact added" ? held : 1 - held;
    }
    if (name == "avatar") {
        const QImage stored = QImage::fromData(store.avatar(1));
        const QColor centre = stored.isNull() ? QColor() : stored.pixelColor(stored.rect().center());
        return centre.isValid() && centre.blue() > 180 && centre.red() < 100 ? 1 : 0;
    }
    return store.user(token, "1").value.toObject().value("displayName").toString() == "Alicia" ? 1 : 0;
}

void TestChangeOutcomes::toldAsTheServerTookIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("fate");
    for (const CChange &change : changes()) {
        for (const char *fate : {"answered at once", "answered after the answer time", "refused", "never reached",
                                 "cut in the middle of its answer"}) {
            QTest::addRow("%s, %s", change.name, fate) << QString(change.name) << QString(fate);
        }
    }
}

void TestChangeOutcomes::toldAsTheServerTookIt()
{
    QFETCH(QString, change);
    QFETCH(QString, fate);
    const CChange &made = changeNamed(change);
    const std::string route = made.route;
    const std::string method = made.method;
    const bool unreached = fate == "never reached";
    // Through the gateway, which fails requests as told; straight to the
    // server, which then stops, when nothing is to be reached.
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password, kSeed, unreached ? 0 : m_gateway->port()));
    QTRY_VERIFY(CHomeDlg::getInstance()->isVisible());
    prepare(made);
    if (QTest::currentTestFailed()) {
        return;
    }

    bool madeByServer = true;
    QStringList told;
    if (!made.question.isEmpty()) {
        told << made.question;
    }
    if (fate == "answered at once" || fate == "answered after the answer time") {
        if (!made.answeredMade.isEmpty()) {
            told << made.answeredMade;
        }
    } else if (fate == "refused") {
        m_gateway->refuse(route, method, 1999, "Refused");
        madeByServer = false;
        told << made.refused;
    } else if (unreached) {
        m_bServerStopped = true;
        QVERIFY(m_fixture.stopServerForTheClient());
        madeByServer = false;
        told << made.unreached;
    } else {
        m_gateway->fail(route, CGateway::Fate::Cut, 1, method);
        told << made.readBackMade;
    }
    const bool late = fate == "answered after the answer time";
    if (late) {
        // Whatever the request waits for comes after the client's answer time.
        CUCMApiManager::setReplyTimeout(1);
        m_gateway->hold(route, method);
    }

    CAlertAnswerer answerer(QMessageBox::Ok, told.size());
    const size_t sentBefore = m_gateway->requestsTo(route, method);
    press(made);
    if (late) {
        QTRY_COMPARE(m_gateway->heldCount(), 1);
        QTRY_VERIFY(showsWaiting(made));
        QVERIFY(CServerChange::pending(made.subject));
        // A second press while the first waits: counted below, once all
        // is settled.
        press(made);
        m_gateway->release();
    }
    // The press may start the change from the event queue: what the server
    // holds says it went, the boxes that it ended.
    QTRY_COMPARE(heldByServer(made), madeByServer ? 1 : 0);
    QTRY_COMPARE(answerer.texts(), told);
    QTRY_VERIFY(!CServerChange::pending(made.subject));
    for (const QString &text : answerer.texts()) {
        // The server may have made it: never told to try again.
        QVERIFY2(!madeByServer || !text.contains("try again"), qPrintable(text));
    }
    QVERIFY(!showsWaiting(made) || change == "contact added");
    const CMeetingButton row = rowButtonOf(change);
    if (row.id) {
        // Settled, the meeting's row goes back, or goes with the meeting.
        const CRowWait shown = meetingRow(row.id, row.button);
        QVERIFY(shown == CRowWait::Back || (shown == CRowWait::Gone && change != "meeting edited" && madeByServer));
    }
    if (late) {
        // The second press sent nothing more.
        QCOMPARE(m_gateway->requestsTo(route, method), sentBefore + 1);
    }
    if (change == "meeting made" || change == "meeting edited") {
        // Made, the form gives way to the list; not made, it stays as typed.
        QWidget *form = meetings()->schedulePage();
        QTRY_COMPARE(meetings()->currentPage() == form, !madeByServer);
        QCOMPARE(child<QLineEdit>(form, "lineEdit_meetingtitle")->text(), QString("Budget talk"));
    }
}

QTEST_MAIN(TestChangeOutcomes)
#include "tst_changeoutcomes.moc"
