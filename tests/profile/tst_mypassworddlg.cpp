/*
 * Drives the password-change dialog against a scripted client engine: each test signs in through
 * the profile fixture, takes the dialog it shows, fills the old, new and confirm fields, presses
 * OK, and reads the message boxes a CAlertAnswerer closes with Ok. initTestCase starts one client
 * for all tests, adds the profile model and two accounts, and cleanup calls resetClient after
 * every test function. The refusals rows check that each rejected input, whether refused locally
 * or by the engine, leaves the dialog open and the session password unchanged. The other tests
 * cover a change followed by sign-ins with the old and new passwords, rejection by Cancel or
 * Close, and an engine answer delayed by 3000 ms during which OK stays disabled.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "profilefixture.h"
#include "views/profile/cmypassworddlg.h"

using namespace fixture;
using kd_app::views::CMyPasswordDlg;

namespace {

// Compared whole with the text of the one box shown, so any change in the dialog's wording or line
// breaks fails the policy rows.
const char kPolicyText[] = "The password length is 8-32 characters\n"
                           "The following special characters can be input ~!@#$%^&*()_+-=\n"
                           "Please input at least 2 combinations by upper case letters, numbers and special characters";
// Shown when a new password breaks the local rule of 4 to 16 characters with no spaces, which
// applies on the UCM server.
const char kNewFormat[] = "Wrong new password format.(4-16 characters and no spaces)";
// A failure names why: the policy the engine checks for the server, or the
// server's refusal.
const char kFailedByPolicy[] = "Change new password failed.\nThe new password breaks the password policy(4020)";
const char kFailedByRefusal[] = "Change new password failed.\nInvalid username or password(2000)";
// The last refusals row scripts the engine's result 16 and expects this text, with its own (6).
const char kFailedUntrusted[] =
    "Change new password failed.\nThe server's certificate could not be verified, the connection is not safe(6).";

} // namespace

// The password dialog on the engine's account model.
class TestMyPasswordDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void refusals_data();
    void refusals();
    void changeThenSignInWithTheNewPassword();
    void cancelAndCloseReject_data();
    void cancelAndCloseReject();
    void waitsWithoutHoldingTheProgram_data();
    void waitsWithoutHoldingTheProgram();

private:
    // Uses setText rather than key clicks, so spaces at either end reach the dialog exactly as
    // given.
    void type(CMyPasswordDlg *dialog, const QString &oldPassword, const QString &newPassword, const QString &confirm);

    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
};

void TestMyPasswordDlg::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
    profile::addModel(m_control);
    // Each of the two accounts added here is used by only one test that changes its password
    // (changeThenSignInWithTheNewPassword and waitsWithoutHoldingTheProgram); refusals and
    // cancelAndCloseReject sign in with another account and never change it.
    m_control->addAccount(account("bo", "Bo2026!x", "Bo", 8));
    m_control->addAccount(account("cy", "Cy2026!x", "Cy", 9));
}

void TestMyPasswordDlg::cleanup()
{
    // Runs after every test function, once for each data row.
    resetClient(m_control);
}

void TestMyPasswordDlg::type(CMyPasswordDlg *dialog, const QString &oldPassword, const QString &newPassword,
                             const QString &confirm)
{
    dialog->findChild<QLineEdit *>("m_LEtOldPassword")->setText(oldPassword);
    dialog->findChild<QLineEdit *>("m_LEtNewPassword")->setText(newPassword);
    dialog->findChild<QLineEdit *>("m_LEtConfirmPassword")->setText(confirm);
}

void TestMyPasswordDlg::refusals_data()
{
    // server chooses the server type the sign-in names, which decides between the local format
    // rule and the server's policy; a non-empty engineFault makes the engine fail the next named
    // operation.
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("engineFault");
    QTest::addColumn<QString>("message");

    const QString ucm = profile::kUcmServer;
    const QString ccm = profile::kCcmServer;
    // With every field empty, the old-password check answers first.
    QTest::newRow("all empty") << ucm << ""
                               << ""
                               << ""
                               << ""
                               << "Old password is wrong!";
    QTest::newRow("old wrong") << ucm << "Ann2026!y"
                               << "Fresh2026x"
                               << "Fresh2026x"
                               << ""
                               << "Old password is wrong!";
    // The old and new texts differ only by a space at either end, and the confirm is both
    // different and too short, yet the message is about sameness: spaces are trimmed, and the
    // sameness check comes before the confirm, format and policy checks.
    QTest::newRow("same as old, before any format") << ccm << " Ann2026!x"
                                                    << "Ann2026!x "
                                                    << "x"
                                                    << ""
                                                    << "The new and old password is the same.";
    // Both texts pass the format rule, so the mismatch is the only thing left to report.
    QTest::newRow("confirm differs") << ucm << "Ann2026!x"
                                     << "Fresh2026x"
                                     << "Fresh2026y"
                                     << ""
                                     << "Confirm Password is not consistent with New Password.";
    // 3 is one below the local minimum of 4, and the next row's 17 is one above the maximum of 16.
    QTest::newRow("local: 3 characters") << ucm << "Ann2026!x"
                                         << "abc"
                                         << "abc"
                                         << "" << kNewFormat;
    QTest::newRow("local: 17 characters") << ucm << "Ann2026!x"
                                          << "abcdefghijklmnopq"
                                          << "abcdefghijklmnopq"
                                          << "" << kNewFormat;
    QTest::newRow("local: a space inside") << ucm << "Ann2026!x"
                                           << "Fresh 2026"
                                           << "Fresh 2026"
                                           << "" << kNewFormat;
    // 4 characters pass the local rule; the engine applies the server's own.
    QTest::newRow("local passes, engine refuses") << ucm << "Ann2026!x"
                                                  << "abcd"
                                                  << "abcd"
                                                  << "" << kFailedByPolicy;
    // On the CCM server the policy text takes the place of the local format message, even where
    // the local rule would also refuse, as it would 3 characters.
    QTest::newRow("policy: too short") << ccm << "Ann2026!x"
                                       << "Ab1"
                                       << "Ab1"
                                       << "" << kPolicyText;
    // What the local rule would take, the policy refuses: no local message.
    QTest::newRow("policy: one kind of character") << ccm << "Ann2026!x"
                                                   << "abcdefgh"
                                                   << "abcdefgh"
                                                   << "" << kPolicyText;
    QTest::newRow("policy: a space") << ccm << "Ann2026!x"
                                     << "Fresh 2026"
                                     << "Fresh 2026"
                                     << "" << kPolicyText;
    // There is no '=' in this fault, so refusals() passes the engine result 4.
    QTest::newRow("engine refuses the change") << ccm << "Ann2026!x"
                                               << "Fresh2026x"
                                               << "Fresh2026x"
                                               << "changePassword" << kFailedByRefusal;
    // The engine's result 16: the server's certificate does not verify.
    QTest::newRow("server not trusted") << ccm << "Ann2026!x"
                                        << "Fresh2026x"
                                        << "Fresh2026x"
                                        << "changePassword=16" << kFailedUntrusted;
}

void TestMyPasswordDlg::refusals()
{
    QFETCH(QString, server);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, engineFault);
    QFETCH(QString, message);
    QVERIFY(profile::signIn(m_control, server.toLatin1().constData(), "ann", "Ann2026!x"));
    const auto dialog = profile::shownDialog<CMyPasswordDlg>();
    QVERIFY(dialog);
    if (!engineFault.isEmpty()) {
        // "operation" or "operation=result"; 4 is a refused sign-in.
        const QString result = engineFault.section('=', 1);
        m_control->failNext(engineFault.section('=', 0, 0).toStdString(), result.isEmpty() ? 4 : result.toInt());
    }
    type(dialog.get(), oldPassword, newPassword, confirm);
    // Spied after typing and before the press, so only a finish caused by OK would be counted.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(dialog->findChild<QPushButton *>("m_pBtnOK"), Qt::LeftButton);
    // QTRY waits because the box can follow the engine's answer after the click has returned;
    // exactly one box is expected.
    QTRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.texts(), QStringList{message});
    QCOMPARE(answerer.titles(), QStringList{"Prompt"});
    // Whichever step refused, the dialog stays open and emits no finished signal.
    QVERIFY(finished.isEmpty());
    QVERIFY(dialog->isVisible());
    // Nothing typed is cleared.
    QCOMPARE(dialog->findChild<QLineEdit *>("m_LEtNewPassword")->text(), newPassword);
    // The session still holds the password it signed in with.
    QCOMPARE(CLoginManager::getInstance().getPassword(), QStringLiteral("Ann2026!x"));
}

void TestMyPasswordDlg::changeThenSignInWithTheNewPassword()
{
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "bo", "Bo2026!x"));
    const auto dialog = profile::shownDialog<CMyPasswordDlg>();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLineEdit *>("m_LEtNewPassword")->echoMode(), QLineEdit::Password);
    // Drops the operations recorded during sign-in, so the count below sees only this press.
    m_control->clearOperations();
    // The new text has two leading spaces and one trailing space, and the confirm has none;
    // trimmed to Fresh2026x they match, and that trimmed text becomes the session password checked
    // below.
    type(dialog.get(), "Bo2026!x", "  Fresh2026x ", "Fresh2026x");
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    CAlertAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(dialog->findChild<QPushButton *>("m_pBtnOK"), Qt::LeftButton);
    QTRY_COMPARE(accepted.size(), 1);
    // As a change told after the dialog closed says it.
    QCOMPARE(answerer.texts(), QStringList{"Your password has been changed."});
    QCOMPARE(operationsNamed(m_control, "changePassword").size(), 1);
    QCOMPARE(CLoginManager::getInstance().getPassword(), QStringLiteral("Fresh2026x"));

    CLoginManager::getInstance().logout();
    settle(m_control);
    // The old password must now be refused and the new one accepted, which shows the engine's
    // account changed and not only the client's copy.
    QVERIFY(!profile::signIn(m_control, profile::kUcmServer, "bo", "Bo2026!x"));
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "bo", "Fresh2026x"));
}

void TestMyPasswordDlg::cancelAndCloseReject_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("cancel") << "m_pBtnCancel";
    QTest::newRow("close") << "m_pBtnClose";
}

void TestMyPasswordDlg::cancelAndCloseReject()
{
    QFETCH(QString, button);
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    const auto dialog = profile::shownDialog<CMyPasswordDlg>();
    QVERIFY(dialog);
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    // No QTRY is needed: the rejection happens within the click, exactly once.
    QCOMPARE(rejected.size(), 1);
}

void TestMyPasswordDlg::waitsWithoutHoldingTheProgram_data()
{
    QTest::addColumn<bool>("refused");
    // Refused first: the change takes the account's password.
    QTest::newRow("refused") << true;
    QTest::newRow("changed") << false;
}

// A server slow to answer: the dialog says it waits and takes no second
// press, the program goes on meanwhile, and the outcome is the usual one.
void TestMyPasswordDlg::waitsWithoutHoldingTheProgram()
{
    QFETCH(bool, refused);
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "cy", "Cy2026!x"));
    const auto dialog = profile::shownDialog<CMyPasswordDlg>();
    QVERIFY(dialog);
    // Long beside the few steps checked while it lasts.
    m_control->delayNext("changePassword", 3000);
    if (refused) {
        // Result 4, as in the refusals rows, produces the kFailedByRefusal text.
        m_control->failNext("changePassword", 4);
    }
    // Cleared after the scripting, so the count at the end holds only the presses made from here
    // on.
    m_control->clearOperations();
    type(dialog.get(), "Cy2026!x", "Fresh2026x", "Fresh2026x");
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    CAlertAnswerer answerer(QMessageBox::Ok);
    auto *confirm = dialog->findChild<QPushButton *>("m_pBtnOK");
    // mouseClick returns before the 3000 ms delay is over, so the checks below see the dialog
    // while it waits.
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Back from the press while the server is still asked.
    QVERIFY(finished.isEmpty());
    QVERIFY(dialog->isVisible());
    QVERIFY(!confirm->isEnabled());
    QCOMPARE(confirm->text(), QString("Waiting..."));
    // A second press on the disabled button; the single changePassword operation counted at the
    // end shows it sent nothing.
    QTest::mouseClick(confirm, Qt::LeftButton);

    if (refused) {
        // kStateWaitMs bounds these waits and must outlast the 3000 ms delay for either row to
        // pass.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{kFailedByRefusal}, kdtest::kStateWaitMs);
        QVERIFY(finished.isEmpty());
        // After a refusal the button is usable again and shows its usual text, ready for another
        // try.
        QVERIFY(confirm->isEnabled());
        QCOMPARE(confirm->text(), QString("OK"));
        QCOMPARE(CLoginManager::getInstance().getPassword(), QStringLiteral("Cy2026!x"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kdtest::kStateWaitMs);
        // result() tells an accept from a reject, which the finished signal alone does not.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(answerer.texts(), QStringList{"Your password has been changed."});
        QCOMPARE(CLoginManager::getInstance().getPassword(), QStringLiteral("Fresh2026x"));
    }
    QCOMPARE(operationsNamed(m_control, "changePassword").size(), 1);
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT test class is declared
// in this .cpp file.
QTEST_MAIN(TestMyPasswordDlg)
#include "tst_mypassworddlg.moc"
