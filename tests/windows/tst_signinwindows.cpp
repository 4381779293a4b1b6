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

const QString kSignInAgain = QStringLiteral("Invalid token(1010).\nPlease sign in again.");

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
    void updateOfferWaitsForAHeldFileDialog();
    void serverRestartDuringACall();

private:
    // Rings alice, waits for the call window with the form out of its way,
    // then declines, or answers and hangs up; returns once the home window
    // is back.
    void ringThrough(bool answer, const std::function<bool()> &formShown);
    void endSignIn(bool serverForgets);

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

void TestSignInWindows::endSignIn(bool serverForgets)
{
    CLoginManager &login = CLoginManager::getInstance();
    if (serverForgets) {
        const QString url = login.getServerUrl();
        const QString token = login.getLoginToken();
        QVERIFY(m_fixture.restartServer(kSeed));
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
    for (const char *next : {kdtest::kAlice.name, kdtest::kBob.name}) {
        QTest::addRow("%s signs in next", next) << next << false;
        QTest::addRow("%s signs in next, a send under way", next) << next << true;
    }
}

// A shared computer: alice writes a feedback and signs out. Signed in again
// she finds it as she left it, and hears how a send under way ended; bob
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

    CAlertAnswerer answerer(QMessageBox::NoButton, 3);
    CLoginManager &login = CLoginManager::getInstance();
    {
        // The worker is held before the engine takes the upload, until the
        // sign-in is over: the engine would send it under whoever is signed
        // in by the time it came to it.
        QMutexLocker worker(CFeedbackUploads::instance()->workLock());
        if (sending) {
            child<QPushButton>(feedback, "m_uploadButton")->click();
            QVERIFY(feedback->isSending());
        }
        login.logout();
        QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
    }
    QVERIFY(feedback && !feedback->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(feedback && !feedback->isSending(), kdtest::kStateWaitMs);
    // Nobody is signed in to read how the send ended.
    QCOMPARE(answerer.texts(), QStringList());

    const size_t received = m_fixture.store().feedbacks().size();
    QVERIFY(m_fixture.signIn(next, next == kdtest::kAlice.name ? kdtest::kAlice.password : kdtest::kBob.password));
    QTRY_VERIFY(home()->isVisible());
    if (next == kdtest::kBob.name) {
        QTRY_VERIFY(!feedback);
        QTRY_COMPARE(QDir(folder).entryList({"appLog*.zip"}, QDir::Files), QStringList());
        QTRY_VERIFY(!QFileInfo::exists(folder + "/temp"));
        QCOMPARE(otherShownWindows().filter("FeedBackDlg"), QStringList());
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(m_fixture.store().feedbacks().size(), received);
        return;
    }
    QTRY_VERIFY(feedback && feedback->isVisible());
    QCOMPARE(child<QPlainTextEdit>(feedback, "m_textEdit")->toPlainText(), QString("The picture freezes"));
    QCOMPARE(child<QLineEdit>(feedback, "m_contactsEdit")->text(), QString("alice@harbour.example"));
    // The send that the sign-in's end stopped says nothing: the typed work is
    // there to send again.
    QCOMPARE(answerer.texts(), QStringList());
    QCOMPARE(m_fixture.store().feedbacks().size(), received);
    QVERIFY(feedback->isVisible());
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

// The server restarts while alice is in a meeting: the call and the sign-in
// end together, and she is told once that the sign-in ended, not that a host
// ended the meeting.
void TestSignInWindows::serverRestartDuringACall()
{
    QVERIFY(m_fixture.signIn(kdtest::kAlice.name, kdtest::kAlice.password));
    QTRY_VERIFY(home()->isVisible());
    CCallController &calls = CCallController::getInstance();
    calls.dialOut("70002", QString(), false, QString());
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Connected, kdtest::kStateWaitMs);

    CAlertAnswerer answerer(QMessageBox::NoButton, 3);
    QVERIFY(m_fixture.restartServer(kSeed));
    // The restarted server runs no meeting: the ones of before went with it.
    QVERIFY(m_fixture.store().setMeetingStatus(1, "ENDED"));
    QTRY_COMPARE_WITH_TIMEOUT(calls.getCallStatus(), enums::Ended, kdtest::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(CLoginManager::getInstance().getLoginStatus(), enums::NotLogin, kdtest::kStateWaitMs);
    QTRY_VERIFY(CLoginDlg::getInstance()->isVisible());
    QTRY_COMPARE(answerer.texts(), QStringList{kSignInAgain});
    // Nothing more comes after it.
    bool settled = false;
    QTimer::singleShot(0, [&settled] { settled = true; });
    QTRY_VERIFY(settled);
    QCOMPARE(answerer.texts(), QStringList{kSignInAgain});
}

KD_OWN_XVFB_TEST_MAIN(TestSignInWindows)
#include "tst_signinwindows.moc"
