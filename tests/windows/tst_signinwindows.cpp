#include <functional>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "alertanswerer.h"
#include "custom_controls/cclickedlabel.h"
#include "enginesettle.h"
#include "testmembers.h"
#include "helpers/cuserconfigutils.h"
#include "homefixture.h"
#include "ownxvfb.h"
#include "views/call/clayoutbackgrounddlg.h"
#include "views/conferences/cconferencesschedulepage.h"
#include "views/conferences/cconferenceswidget.h"
#include "views/feedback/cfeedbackuploads.h"
#include "views/feedback/feedbackdlg.h"
#include "views/home/chomedlg.h"
#include "views/home/cjoinconfcombo.h"
#include "views/home/cjoinconfdlg.h"
#include "views/login/clogindlg.h"
#include "views/login/clogininfoform.h"
#include "views/login/cloginjoinconfform.h"
#include "views/profile/cmyheadpicdlg.h"
#include "views/profile/cmyinfodlg.h"
#include "views/profile/cmypassworddlg.h"
#include "views/upgrade/cdownloadthread.h"
#include "views/upgrade/cupdategetjson.h"
#include "views/upgrade/cupdatemessagewidget.h"

using kd_app::models::CCallController;
using kd_app::models::CLoginManager;
using kd_app::models::CUCMApiManager;
using kd_app::views::CDownloadThread;
using kd_app::views::CFeedbackUploads;
using kd_app::views::CHomeDlg;
using kd_app::views::CJoinConfDlg;
using kd_app::views::CLayoutBackgroundDlg;
using kd_app::views::CLoginDlg;
using kd_app::views::CMyHeadpicDlg;
using kd_app::views::CMyInfoDlg;
using kd_app::views::CMyPasswordDlg;
using kd_app::views::FeedBackDlg;
namespace enums = kd_app::enums;

namespace {

// Meeting 70002 has no password: a ring for it can be answered.
const QByteArray kSeed = kdtest::CTestSeed()
                             .field("organisation", R"({"companyShortName": "Harbour", "appServerType": "UCM"})")
                             .member(kdtest::kAlice)
                             .member(kdtest::kBob)
                             .meetings(R"({"id": 1, "numericId": 70002, "name": "Review", "startInMinutes": -5,
                                            "status": "ONGOING", "applicantId": 2, "userIds": [1, 2]})");

// The same server started again with other data: alice's id is mallory's.
constexpr kdtest::CTestMember kMallory{kdtest::kAlice.id, "mallory", "Mallory2026!", "Mallory"};
const QByteArray kMallorySeed = kdtest::CTestSeed()
                                    .field("organisation", R"({"companyShortName": "Harbour", "appServerType": "UCM"})")
                                    .member(kMallory)
                                    .member(kdtest::kBob)
                                    .meetings(R"({"id": 1, "numericId": 70002, "name": "Review", "startInMinutes": -5,
                                            "status": "ONGOING", "applicantId": 2, "userIds": [1, 2]})")
                                    .json();

const QString kSignInAgain = QStringLiteral("Invalid token(1010).\nPlease sign in again.");
const QString kMeetingEnded = QStringLiteral("Meeting ended or terminated by meeting host(100).");

QString passwordOf(const QString &account)
{
    for (const kdtest::CTestMember &member : {kdtest::kAlice, kdtest::kBob, kMallory}) {
        if (account == member.name) {
            return member.password;
        }
    }
    return QString();
}

CHomeDlg *home()
{
    return CHomeDlg::getInstance();
}

template <typename T> T *shownWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *found = qobject_cast<T *>(window);
        if (found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// Runs body in the event loop of what open starts (a dialog's exec) once a
// dialog of class T shows, as the user's next steps would. A dialog body
// leaves open (a check that failed) is ended, so that open returns.
template <typename T> bool inDialog(const std::function<void()> &open, const std::function<void(T *)> &body)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        T *dialog = nullptr;
        if (!kdtest::waitForState([&] { return (dialog = shownWindow<T>()) != nullptr; }, kdtest::kStateWaitMs)) {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                modal->reject();
            }
            return;
        }
        const QPointer<T> opened(dialog);
        body(dialog);
        ran = true;
        if (opened && opened->isVisible()) {
            opened->reject();
        }
    });
    open();
    return ran;
}

// What the message boxes on screen say.
QStringList shownBoxTexts()
{
    QStringList texts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<kd_app::views::AlertDlg *>(window);
        if (box && box->isVisible()) {
            texts << child<QLabel>(box, "m_alertContent")->text();
        }
    }
    return texts;
}

void closeShownBoxes()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<kd_app::views::AlertDlg *>(window)) {
            box->close();
        }
    }
}

// The top-level windows on screen besides the login window.
QStringList otherShownWindows()
{
    QStringList shown;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != CLoginDlg::getInstance()) {
            shown << QString::fromLatin1(window->metaObject()->className());
        }
    }
    return shown;
}

} // namespace

// The windows of a sign-in, on an X server of the test's own against the
// local server: a ring takes nothing the user was typing, and an ended
// sign-in takes its windows along, however it ends.
class TestSignInWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ringLeavesTypedWorkAsItWas_data();
    void ringLeavesTypedWorkAsItWas();
    void endedSignInTakesItsWindows_data();
    void endedSignInTakesItsWindows();
    void heldFeedbackIsItsAccountsAlone_data();
    void heldFeedbackIsItsAccountsAlone();
    void heldMeetingFormIsItsAccountsAlone_data();
    void heldMeetingFormIsItsAccountsAlone();
    void updateOfferWaitsForAHeldFileDialog();
    void serverRestartDuringACall_data();
    void serverRestartDuringACall();
    void guestJoinAfterTheServerEndedTheSignIn_data();
    void guestJoinAfterTheServerEndedTheSignIn();

private:
    // Rings alice, waits for the call window with the form out of its way,
    // then declines, or answers and hangs up; returns once the home window
    // is back.
    void ringThrough(bool answer, const std::function<bool()> &formShown);
    void endSignIn(bool serverForgets, const QByteArray &seed = kSeed);

    CHomeFixture m_fixture;
};

void TestSignInWindows::initTestCase()
{
    // The check at sign-in over a loaded machine may take longer than a
    // user's 3 s.
    kd_app::views::CUpdateGetJson::setReplyTimeout(kdtest::kStateWaitMs);
    QVERIFY(m_fixture.start(kSeed));
}

void TestSignInWindows::cleanup()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *feedback = qobject_cast<FeedBackDlg *>(window)) {
            feedback->deleteLater();
        }
    }
    CDownloadThread::getInstance()->slot_No();
    m_fixture.store().publishUpgrade(QString());
    QVERIFY(m_fixture.startServer());
    m_fixture.signOut();
    // A case may have left the server with other data.
    QVERIFY(m_fixture.store().loadSeed(kSeed));
}

void TestSignInWindows::ringThrough(bool answer, const std::function<bool()> &formShown)
{
    CCallController &calls = CCallController::getInstance();
    QVERIFY(!m_fixture.store().ring(R"({"account": "alice", "from": "Bob", "number": "70002"})").isError());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::ConfIncoming, kdtest::kStateWaitMs);
    QTRY_VERIFY(CLayoutBackgroundDlg::getInstance()->isVisible());
    // Out of the way of the ring, not thrown away.
    QVERIFY(!home()->isVisible());
    QVERIFY(!formShown());
    if (answer) {
        QVERIFY(calls.acceptCall(false));
        QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
        QVERIFY(!formShown());
        calls.hangUp();
    } else {
        calls.declineCall();
    }
    QTRY_VERIFY_WITH_TIMEOUT(home()->isVisible(), kdtest::kStateWaitMs);
    QTRY_VERIFY(formShown());
}

void TestSignInWindows::ringLeavesTypedWorkAsItWas_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("answer");
    for (const char *form : {"join dialog", "password dialog", "meeting form"}) {
        QTest::addRow("%s, declined", form) << form << false;
        QTest::addRow("%s, answered and hung up", form) << form << true;
    }
}

void TestSignInWindows::ringLeavesTypedWorkAsItWas()
{
    QFETCH(QString, form);
    QFETCH(bool, answer);
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    // No box is expected; one that came would otherwise wait for a user.
    CAlertAnswerer answerer(QMessageBox::Ok, 3);

    if (form == "join dialog") {
        const bool ran =
            inDialog<CJoinConfDlg>([] { home()->slotOnBtnJoinConfClicked(); },
                                   [&](CJoinConfDlg *join) {
                                       const QPointer<CJoinConfDlg> dialog(join);
                                       auto *number = child<CJoinConfCombo>(join, "m_pCmbBoxConfNumber");
                                       number->setText("80123");
                                       child<QLineEdit>(join, "m_pEditPassword")->setText("4711");
                                       ringThrough(answer, [dialog] { return dialog && dialog->isVisible(); });
                                       QVERIFY(dialog);
                                       QCOMPARE(number->currentText(), QString("80123"));
                                       QCOMPARE(child<QLineEdit>(join, "m_pEditPassword")->text(), QString("4711"));
                                   });
        QVERIFY(ran);
    } else if (form == "password dialog") {
        const bool ran = inDialog<CMyInfoDlg>(
            [] { home()->slotOnAvatarClicked(Qt::LeftButton); },
            [&](CMyInfoDlg *card) {
                const bool typed = inDialog<CMyPasswordDlg>(
                    [card] { card->on_m_pBtnChangePassword_clicked(); },
                    [&](CMyPasswordDlg *password) {
                        const QPointer<CMyPasswordDlg> dialog(password);
                        const QStringList fields{"m_LEtOldPassword", "m_LEtNewPassword", "m_LEtConfirmPassword"};
                        const QStringList texts{kdtest::kAlice.password, "Fresh2026x", "Fresh2026"};
                        for (int i = 0; i < fields.size(); ++i) {
                            child<QLineEdit>(password, qPrintable(fields.at(i)))->setText(texts.at(i));
                        }
                        ringThrough(answer, [dialog] { return dialog && dialog->isVisible(); });
                        QVERIFY(dialog);
                        for (int i = 0; i < fields.size(); ++i) {
                            QCOMPARE(child<QLineEdit>(password, qPrintable(fields.at(i)))->text(), texts.at(i));
                        }
                        // The card beneath came back too.
                        QVERIFY(card->isVisible());
                    });
                QVERIFY(typed);
            });
        QVERIFY(ran);
    } else {
        kd_app::views::CConferencesWidget *meetings = home()->conferencesPage();
        meetings->slot_schedule_clicked();
        CConferencesSchedulePage *schedule = meetings->schedulePage();
        child<QLineEdit>(schedule, "lineEdit_meetingtitle")->setText("Quarter review");
        child<QPlainTextEdit>(schedule, "plainTextEdit_description")->setPlainText("Bring the figures");
        ringThrough(answer,
                    [meetings, schedule] { return meetings->currentPage() == schedule && schedule->isVisible(); });
        QCOMPARE(schedule->getTitle(), QString("Quarter review"));
        QCOMPARE(schedule->getDescription(), QString("Bring the figures"));
    }
    QCOMPARE(answerer.texts(), QStringList());
}

void TestSignInWindows::endSignIn(bool serverForgets, const QByteArray &seed)
{
    CLoginManager &login = CLoginManager::getInstance();
    if (serverForgets) {
        const QString url = login.getServerUrl();
        const QString token = login.getLoginToken();
        QVERIFY(m_fixture.restartServer(seed));
        // The meetings page's next fetch hears of it.
        CUCMApiManager::getInstance()->getConferences(url, token);
    } else {
        login.logout();
    }
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::NotLogin, kdtest::kStateWaitMs);
}

void TestSignInWindows::endedSignInTakesItsWindows_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("serverForgets"); // else the user signs out
    for (const char *opened : {"profile card and password dialog", "profile card and photo dialog", "join dialog"}) {
        QTest::addRow("%s, the server forgets the sign-in", opened) << opened << true;
        QTest::addRow("%s, the user signs out", opened) << opened << false;
    }
}

// Whatever stood over the home window ends with the sign-in, and so does
// the offer of its server's update; the report being written steps aside
// and comes back with the next sign-in. The user is told once, over a
// login window nothing covers.
void TestSignInWindows::endedSignInTakesItsWindows()
{
    QFETCH(QString, opened);
    QFETCH(bool, serverForgets);
    m_fixture.store().publishUpgrade("9.9.9");
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    CDownloadThread *upgrade = CDownloadThread::getInstance();
    QTRY_VERIFY_WITH_TIMEOUT(upgrade->updateMessageWidget() && upgrade->updateMessageWidget()->isVisible(),
                             kdtest::kStateWaitMs);
    const QPointer<QWidget> offer = upgrade->updateMessageWidget();
    const QPointer<FeedBackDlg> feedback = new FeedBackDlg(nullptr);
    feedback->show();
    child<QPlainTextEdit>(feedback, "m_textEdit")->setPlainText("The picture freezes");

    CAlertAnswerer answerer(QMessageBox::Ok, 3);
    QList<QPointer<QWidget>> dialogs;
    // Checked while the dialogs' exec still runs: ended, not left open.
    const auto endAndLook = [&] {
        endSignIn(serverForgets);
        QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
        for (const QPointer<QWidget> &dialog : dialogs) {
            QVERIFY(!dialog || !dialog->isVisible());
        }
        QTRY_COMPARE(otherShownWindows(), QStringList());
        QTRY_VERIFY(!offer);
        QVERIFY(feedback && !feedback->isVisible());
    };
    bool ended = false;
    if (opened == "join dialog") {
        ended = inDialog<CJoinConfDlg>([] { home()->slotOnBtnJoinConfClicked(); },
                                       [&](CJoinConfDlg *join) {
                                           dialogs << join;
                                           child<CJoinConfCombo>(join, "m_pCmbBoxConfNumber")->setText("70002");
                                           endAndLook();
                                       });
    } else {
        const bool password = opened.contains("password");
        ended = inDialog<CMyInfoDlg>(
            [] { home()->slotOnAvatarClicked(Qt::LeftButton); },
            [&](CMyInfoDlg *card) {
                dialogs << card;
                if (password) {
                    QVERIFY(inDialog<CMyPasswordDlg>([card] { card->on_m_pBtnChangePassword_clicked(); },
                                                     [&](CMyPasswordDlg *dialog) {
                                                         dialogs << dialog;
                                                         child<QLineEdit>(dialog, "m_LEtOldPassword")->setText("x");
                                                         endAndLook();
                                                     }));
                } else {
                    QVERIFY(inDialog<CMyHeadpicDlg>([card] { card->slot_m_pLblAvatar_clicked(); },
                                                    [&](CMyHeadpicDlg *dialog) {
                                                        dialogs << dialog;
                                                        endAndLook();
                                                    }));
                }
            });
    }
    QVERIFY(ended);
    // Every exec has returned and its dialog is gone.
    for (const QPointer<QWidget> &dialog : dialogs) {
        QVERIFY(!dialog);
    }
    QCOMPARE(otherShownWindows(), QStringList());
    QTRY_COMPARE(answerer.texts(), serverForgets ? QStringList{kSignInAgain} : QStringList());

    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(feedback && feedback->isVisible());
    QCOMPARE(child<QPlainTextEdit>(feedback, "m_textEdit")->toPlainText(), QString("The picture freezes"));
}

void TestSignInWindows::heldFeedbackIsItsAccountsAlone_data()
{
    QTest::addColumn<QString>("next"); // who signs in after alice
    QTest::addColumn<bool>("sending"); // a send was under way as the sign-in ended
    // alice and bob follow her signing out; mallory comes with the server
    // started again with data in which alice's id is his.
    for (const char *next : {kdtest::kAlice.name, kdtest::kBob.name, kMallory.name}) {
        QTest::addRow("%s signs in next", next) << next << false;
        QTest::addRow("%s signs in next, a send under way", next) << next << true;
    }
}

// A shared computer: alice writes a feedback and her sign-in ends. Signed in
// again she finds it as she left it, and hears how a send under way ended;
// anyone else (bob, or mallory, who has her id on the restarted server)
// finds nothing of it: no dialog, no box, no archive of her logs.
void TestSignInWindows::heldFeedbackIsItsAccountsAlone()
{
    QFETCH(QString, next);
    QFETCH(bool, sending);
    // Archives that earlier cases left for a save.
    const QString folder = kd_app::helpers::CUserConfigUtils::getUserConfigPath();
    for (const QString &archive : QDir(folder).entryList({"appLog*.zip"}, QDir::Files)) {
        QVERIFY(QFile::remove(folder + "/" + archive));
    }
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    const QPointer<FeedBackDlg> feedback = new FeedBackDlg(nullptr);
    feedback->show();
    child<QPlainTextEdit>(feedback, "m_textEdit")->setPlainText("The picture freezes");
    child<QLineEdit>(feedback, "m_contactsEdit")->setText("alice@harbour.example");

    const bool restarted = next == "mallory";
    CAlertAnswerer answerer(QMessageBox::NoButton, 3);
    {
        // The worker is held before the engine takes the upload, until the
        // sign-in is over: the engine would send it under whoever is signed
        // in by the time it came to it.
        QMutexLocker worker(CFeedbackUploads::instance()->workLock());
        if (sending) {
            child<QPushButton>(feedback, "m_uploadButton")->click();
            QVERIFY(feedback->isSending());
        }
        endSignIn(restarted, kMallorySeed);
        QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
    }
    QVERIFY(feedback && !feedback->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(feedback && !feedback->isSending(), kdtest::kStateWaitMs);
    // Nobody is signed in to read how the send ended.
    const QStringList told = restarted ? QStringList{kSignInAgain} : QStringList();
    QTRY_COMPARE(answerer.texts(), told);

    const size_t received = m_fixture.store().feedbacks().size();
    QVERIFY(m_fixture.signIn(next, passwordOf(next)));
    QTRY_VERIFY(home()->isVisible());
    if (next != kdtest::kAlice.name) {
        QTRY_VERIFY(!feedback);
        QTRY_COMPARE(QDir(folder).entryList({"appLog*.zip"}, QDir::Files), QStringList());
        QTRY_VERIFY(!QFileInfo::exists(folder + "/temp"));
        QCOMPARE(otherShownWindows().filter("FeedBackDlg"), QStringList());
        QCOMPARE(answerer.texts(), told);
        QCOMPARE(m_fixture.store().feedbacks().size(), received);
        return;
    }
    QTRY_VERIFY(feedback && feedback->isVisible());
    QCOMPARE(child<QPlainTextEdit>(feedback, "m_textEdit")->toPlainText(), QString("The picture freezes"));
    QCOMPARE(child<QLineEdit>(feedback, "m_contactsEdit")->text(), QString("alice@harbour.example"));
    // The send that the sign-in's end stopped says nothing: the typed work is
    // there to send again.
    QCOMPARE(answerer.texts(), told);
    QCOMPARE(m_fixture.store().feedbacks().size(), received);
    QVERIFY(feedback->isVisible());
}

void TestSignInWindows::heldMeetingFormIsItsAccountsAlone_data()
{
    QTest::addColumn<QString>("next"); // who signs in after the restart
    QTest::addColumn<QByteArray>("seed");
    QTest::newRow("alice, the same data") << "alice" << kSeed;
    QTest::newRow("mallory, alice's id on other data") << "mallory" << kMallorySeed;
}

// alice writes a meeting; the server restarts and forgets her sign-in. The
// form comes back to her account, as the same server names it, and to no
// one who merely has her id there now.
void TestSignInWindows::heldMeetingFormIsItsAccountsAlone()
{
    QFETCH(QString, next);
    QFETCH(QByteArray, seed);
    QVERIFY(m_fixture.signIn("alice", "Alice2026!"));
    QTRY_VERIFY(home()->isVisible());
    kd_app::views::CConferencesWidget *meetings = home()->conferencesPage();
    meetings->slot_schedule_clicked();
    CConferencesSchedulePage *schedule = meetings->schedulePage();
    child<QPlainTextEdit>(schedule, "plainTextEdit_description")->setPlainText("Alice's salary figures");
    {
        CAlertAnswerer answerer(QMessageBox::NoButton);
        endSignIn(true, seed);
        QTRY_COMPARE(answerer.texts(), QStringList{kSignInAgain});
    }
    QVERIFY(meetings->currentPage() != schedule);

    QVERIFY(m_fixture.signIn(next, passwordOf(next)));
    QTRY_VERIFY(home()->isVisible());
    if (next == "alice") {
        QTRY_COMPARE(meetings->currentPage(), schedule);
        QCOMPARE(schedule->getDescription(), QString("Alice's salary figures"));
        return;
    }
    // Queued behind whatever the sign-in set off.
    bool settled = false;
    QTimer::singleShot(0, [&settled] { settled = true; });
    QTRY_VERIFY(settled);
    QVERIFY(meetings->currentPage() != schedule);
    // His own new meeting starts empty.
    meetings->slot_schedule_clicked();
    QCOMPARE(schedule->getDescription(), QString());
}

// The feedback's file dialog comes back with the feedback at the next
// sign-in, and shuts every other window off until it closes; the update
// offer of that sign-in waits for it, and then answers its buttons.
void TestSignInWindows::updateOfferWaitsForAHeldFileDialog()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    const QPointer<FeedBackDlg> feedback = new FeedBackDlg(nullptr);
    feedback->show();
    CDownloadThread *upgrade = CDownloadThread::getInstance();
    bool offeredOverTheFileDialog = true;
    const bool ran = inDialog<QFileDialog>([&feedback] { child<QPushButton>(feedback, "m_imgButton")->click(); },
                                           [&](QFileDialog *files) {
                                               CLoginManager::getInstance().logout();
                                               QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
                                               m_fixture.store().publishUpgrade("9.9.9");
                                               QSignalSpy checked(upgrade, &CDownloadThread::signal_updateMessage);
                                               QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
                                               QTRY_VERIFY(files->isVisible());
                                               QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), kdtest::kStateWaitMs);
                                               // Queued behind the check's result: that has been dealt with.
                                               bool dealtWith = false;
                                               QMetaObject::invokeMethod(
                                                   upgrade, [&dealtWith] { dealtWith = true; }, Qt::QueuedConnection);
                                               QTRY_VERIFY(dealtWith);
                                               QVERIFY(files->isVisible());
                                               offeredOverTheFileDialog = upgrade->updateMessageWidget() &&
                                                                          upgrade->updateMessageWidget()->isVisible();
                                           });
    QVERIFY(ran);
    QVERIFY(!offeredOverTheFileDialog);
    QTRY_VERIFY_WITH_TIMEOUT(upgrade->updateMessageWidget() && upgrade->updateMessageWidget()->isVisible(),
                             kdtest::kStateWaitMs);
    const QPointer<QWidget> offer = upgrade->updateMessageWidget();
    QTest::mouseClick(child<QPushButton>(offer, "m_pBtnCancel"), Qt::LeftButton);
    QTRY_VERIFY(!offer || !offer->isVisible());
}

void TestSignInWindows::serverRestartDuringACall_data()
{
    QTest::addColumn<QString>("order");
    // The restarted server does not run the meeting of before.
    QTest::newRow("the meeting goes with the restart") << "restart";
    // It runs on; the client hears during the call that the server forgot
    // the sign-in, and the organiser ends the meeting after that.
    QTest::newRow("the host ends the meeting later") << "host later";
    // The meeting ends first, its box is still open when the server is
    // heard to have forgotten the sign-in.
    QTest::newRow("the sign-in is forgotten after the meeting ended") << "sign-in later";
}

// The server restarts while alice is in a meeting: she is told that the
// meeting ended and that the sign-in ended, once each, whichever the client
// heard of first. Left unanswered, a box would be ended unread by the next:
// the one box left says both.
void TestSignInWindows::serverRestartDuringACall()
{
    QFETCH(QString, order);
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    CCallController &calls = CCallController::getInstance();
    calls.dialOut("70002", QString(), false, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);

    CLoginManager &login = CLoginManager::getInstance();
    if (order != "sign-in later") {
        QVERIFY(m_fixture.restartServer(kSeed));
    }
    if (order == "host later") {
        // The account's poll finds the sign-in gone; the call goes on.
        QTRY_COMPARE_WITH_TIMEOUT(login.getRegisterInfo().state, kd::engine::KD_REGISTER_FAILED, kdtest::kStateWaitMs);
        kdtest::settle(kd::sdk::currentEngineControl());
        QCOMPARE(calls.getCallStatus(), enums::Connected);
        QCOMPARE(shownBoxTexts(), QStringList());
    }
    QVERIFY(m_fixture.store().setMeetingStatus(1, "ENDED"));
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
    if (order == "sign-in later") {
        QTRY_COMPARE(shownBoxTexts(), QStringList{kMeetingEnded});
        QVERIFY(m_fixture.restartServer(kSeed));
    }
    QTRY_COMPARE_WITH_TIMEOUT(login.getLoginStatus(), enums::NotLogin, kdtest::kStateWaitMs);
    QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
    const QStringList told{kMeetingEnded + "\n" + kSignInAgain};
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxTexts(), told, kdtest::kStateWaitMs);
    // Nothing more comes after it.
    kdtest::settle(kd::sdk::currentEngineControl());
    QCOMPARE(shownBoxTexts(), told);
    closeShownBoxes();
}

void TestSignInWindows::guestJoinAfterTheServerEndedTheSignIn_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("guest join") << "guest join";
    QTest::newRow("join after skipping the sign-in") << "skipped sign-in";
}

// The server restarts and forgets alice's sign-in; she confirms the box and
// joins without an account. The join is a guest's: no token of the ended
// sign-in goes with it, and the server lets her in.
void TestSignInWindows::guestJoinAfterTheServerEndedTheSignIn()
{
    QFETCH(QString, road);
    QVERIFY(m_fixture.signIn("alice", "Alice2026!"));
    QTRY_VERIFY(home()->isVisible());
    {
        CAlertAnswerer answerer(QMessageBox::Ok);
        endSignIn(true);
        QTRY_COMPARE(answerer.texts(), QStringList{kSignInAgain});
    }
    QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());

    CAlertAnswerer answerer(QMessageBox::Ok, 3);
    CCallController &calls = CCallController::getInstance();
    CLoginDlg *login = CLoginDlg::getInstance();
    const int joinsBefore = int(m_fixture.server().requestsTo("/join").size());
    if (road == "guest join") {
        QTest::mouseClick(child<kd_app::custom_controls::CClickedLabel>(login->loginForm(), "m_pLblGuestJoinMeeting"),
                          Qt::LeftButton);
        QWidget *form = login->joinConfForm();
        child<QLineEdit>(form, "m_pEditServer")->setText(QStringLiteral("127.0.0.1:%1").arg(m_fixture.server().port()));
        child<QLineEdit>(form, "m_pEditConfNumber")->setText("70002");
        child<QLineEdit>(form, "m_pEditDisplayName")->setText("Guest One");
        child<QPushButton>(form, "m_bBtnJoinConf")->click();
    } else {
        QTest::mouseClick(child<kd_app::custom_controls::CClickedLabel>(login->loginForm(), "m_pLblSkipLogin"),
                          Qt::LeftButton);
        QTRY_VERIFY(home()->isVisible());
        calls.dialOut("70002", QString(), false, QString());
    }
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);
    QCOMPARE(answerer.texts(), QStringList());
    const std::vector<std::string> joins = m_fixture.server().requestsTo("/join");
    QCOMPARE(int(joins.size()), joinsBefore + 1);
    QVERIFY2(joins.back().find("token=") == std::string::npos, joins.back().c_str());
}

KD_OWN_XVFB_TEST_MAIN(TestSignInWindows)
#include "tst_signinwindows.moc"
