/*
 * Checks CMainDlgManager::errorPrompt, which turns an engine KDError and the current login status
 * into an ErrorPrompt: whether a box is shown, its text, and whether the failure ends the sign-in
 * under way. Each row of the first table builds one error from its type, action, code and message
 * and compares all three fields; an empty expected text stands for no box. The second table covers
 * refusals that carry a wait in the error's params. There the text holds a clock time, so it is
 * matched against every second the call could have read.
 */
#include <QtTest>

#include "engine/kdtypes.h"
#include "helpers/enums.h"
#include "views/cmaindlgmanager.h"

using kd::engine::KDError;
using kd_app::enums::LoginStatus;
using kd_app::views::CMainDlgManager;

// Which engine errors reach the user, and in which words.
class TestErrorPrompt : public QObject
{
    Q_OBJECT

private slots:
    void prompt_data();
    void prompt();
    void refusalSaysWhenToTryAgain_data();
    void refusalSaysWhenToTryAgain();
};

void TestErrorPrompt::prompt_data()
{
    // Column order is binding: every newRow below streams its values in this order, login status
    // first and expected text last.
    QTest::addColumn<int>("loginStatus");
    // The engine's error type as a plain number; the rows use 0, 1, 3, 4 and 5, and their expected
    // texts show how each is treated.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    // Compared in every row, also where nothing is shown: a silent failure may still end the
    // sign-in, and a shown one may leave it running.
    QTest::addColumn<bool>("endsSignIn");
    QTest::addColumn<QString>("text"); // empty: nothing is shown

    using namespace kd_app::enums;
    // Outside any sign-in a call end is still told: type 3, onCallEnd and code 100 give that
    // code's text with "(100)." after it.
    QTest::newRow("not logged in, call end 100") << int(NotLogin) << 3 << "onCallEnd" << 100 << "" << false
                                                 << "Meeting ended or terminated by meeting host(100).";
    // The same type, action and code that end a sign-in under way (the row "wrong password ends
    // sign-in") are silent when nobody is signing in.
    QTest::newRow("not logged in, server error at sign-in")
        << int(NotLogin) << 4 << "avlogin" << 2000 << "" << false << "";
    QTest::newRow("login failed, engine error") << int(LoginFailed) << 0 << "dialOut" << 8 << "" << false << "";
    QTest::newRow("logging in, wrong password ends sign-in")
        << int(LoggingIn) << 4 << "avlogin" << 2000 << "" << true << "Invalid username or password.";
    // A server code with no text of its own, met by the sign-in's own request, falls back to the
    // sign-in failure text with the code: 3333 gives "Failed to login(3333).".
    QTest::newRow("logging in, unknown server code at sign-in")
        << int(LoggingIn) << 4 << "avlogin" << 3333 << "" << true << "Failed to login(3333).";
    // Only the sign-in's own requests end it: what else fails meanwhile was
    // sent for a session that has ended.
    QTest::newRow("logging in, unknown server code elsewhere")
        << int(LoggingIn) << 4 << "getUserInfo" << 3333 << "" << false << "";
    // Requests of an ended session neither show a box nor end the new sign-in, whether refused by
    // the server (type 4) or unanswered (type 0).
    QTest::newRow("logging in, an ended session's picture refused")
        << int(LoggingIn) << 4 << "downloadUserImage" << 1010 << "" << false << "";
    QTest::newRow("logging in, an ended session's picture unanswered")
        << int(LoggingIn) << 0 << "downloadUserImage" << 8 << "" << false << "";
    // A call end during a sign-in is told but does not end it.
    QTest::newRow("logging in, an ended call is told") << int(LoggingIn) << 3 << "onCallEnd" << 100 << "" << false
                                                       << "Meeting ended or terminated by meeting host(100).";
    // The feature query counts as part of the sign-in, so every failure of it ends the sign-in. An
    // engine code with a text of its own is told with its code; anything else, of any type, falls
    // back to the address text, which carries no code.
    QTest::newRow("feature query, engine code")
        << int(LoggingIn) << 0 << "getFeature" << 8 << "" << true << "Server unreachable, please try again later(8).";
    // Code 15 has no text of its own (see "engine code 15 has no row" below), so the feature
    // query's fallback is used.
    QTest::newRow("feature query, engine code without row")
        << int(LoggingIn) << 0 << "getFeature" << 15 << "" << true << "Invalid server address.";
    QTest::newRow("feature query, server error")
        << int(LoggingIn) << 4 << "getFeature" << 2000 << "" << true << "Invalid server address.";
    QTest::newRow("feature query, call-end type")
        << int(LoggingIn) << 3 << "getFeature" << 100 << "" << true << "Invalid server address.";
    // An untrusted certificate is told in our words, with the engine's own
    // after them (they name what is wrong); never a hint at the address.
    const QString untrusted = "The server's certificate could not be verified, the connection is not safe(901).";
    // Type 5 with code 901 gives the fixed certificate text, a newline, then the engine's message.
    // It ends the sign-in whether the failing request was the feature query or the sign-in itself.
    QTest::newRow("feature query, untrusted certificate")
        << int(LoggingIn) << 5 << "getFeature" << 901 << "The server's certificate is not trusted: self-signed." << true
        << untrusted + "\nThe server's certificate is not trusted: self-signed.";
    QTest::newRow("sign-in, certificate for another name")
        << int(LoggingIn) << 5 << "avlogin" << 901
        << "The server's certificate is not trusted: it was not issued for 127.0.0.1." << true
        << untrusted + "\nThe server's certificate is not trusted: it was not issued for 127.0.0.1.";
    // The engine's words are not run through arg(), so %1 stays, but the newline and runs of
    // blanks shrink to single spaces: "<b>50%1</b>\n issued  for x" comes out as "<b>50%1</b>
    // issued for x". A guest join is not ended by it.
    QTest::newRow("guest join, untrusted certificate, words kept as sent")
        << int(AnonymousLoggingIn) << 5 << "dialOut" << 901 << "<b>50%1</b>\n issued  for x" << false
        << untrusted + "\n<b>50%1</b> issued for x";
    // With no engine words the fixed text stands alone, without a trailing newline.
    QTest::newRow("guest join, untrusted certificate, no words")
        << int(AnonymousLoggingIn) << 5 << "dialOut" << 901 << "" << false << untrusted;
    // The engine's words are cut to 200 characters: 5000 'w's come out as 200.
    QTest::newRow("untrusted certificate, the words as many as a box shows")
        << int(AnonymousLoggingIn) << 5 << "dialOut" << 901 << QString(5000, 'w') << false
        << untrusted + "\n" + QString(200, 'w');
    // Code 902 of type 5 has its own text, and the engine's message ("handshake failed") is left
    // out altogether.
    QTest::newRow("no secure answer") << int(LoggingIn) << 5 << "avlogin" << 902 << "handshake failed" << true
                                      << "The server did not answer over HTTPS, please check the HTTPS setting and "
                                         "the port(902).";
    // A signed-in user is told of an engine error (type 0) only at call end: dialOut with 8 is
    // silent, onCallEnd with 10 is told.
    QTest::newRow("logged in, engine error outside call end")
        << int(LoggedIn) << 0 << "dialOut" << 8 << "" << false << "";
    QTest::newRow("logged in, engine error at call end")
        << int(LoggedIn) << 0 << "onCallEnd" << 10 << "" << false << "The other party has hung up(10).";
    // A sign-in request failing after the user is signed in is silent.
    QTest::newRow("logged in, server error at sign-in") << int(LoggedIn) << 4 << "avlogin" << 2010 << "" << false << "";
    // Outside call end a server error is still told when its code has a text: 4204 under dialOut.
    QTest::newRow("logged in, server error")
        << int(LoggedIn) << 4 << "dialOut" << 4204 << "" << false << "The contact is offline(4204).";
    // "can not be activated" fits none of what a server means by 4205: its own words say which.
    QTest::newRow("no such meeting, in the server's words")
        << int(LoggedIn) << 4 << "onCallEnd" << 4205 << "The meeting does not exist" << false
        << "The meeting does not exist(4205).";
    QTest::newRow("guest, the server cannot tell ended from none")
        << int(AnonymousLoggingIn) << 4 << "onCallEnd" << 4205 << "The meeting does not exist or has ended." << false
        << "The meeting does not exist or has ended(4205).";
    // The server's words are squeezed like the engine's: the double blank becomes one, and %1
    // stays because the words are not run through arg().
    QTest::newRow("the server's words stay as they are")
        << int(LoggedIn) << 4 << "onCallEnd" << 4205 << "<b>50%1</b>  gone" << false << "<b>50%1</b> gone(4205).";
    // Cut to 200 characters before the code is appended.
    QTest::newRow("the server's words, as many as a box shows")
        << int(LoggedIn) << 4 << "onCallEnd" << 4205 << QString(5000, 'w') << false << QString(200, 'w') + "(4205).";
    // A message of blanks only counts as none, so the fixed 4205 text is used.
    QTest::newRow("no such meeting, no words")
        << int(LoggedIn) << 4 << "onCallEnd" << 4205 << " " << false << "The meeting can not be activated(4205).";
    // A guest already in the meeting is told of an engine error under dialOut when the code has a
    // text: 12 gives "Call timeout(12).".
    QTest::newRow("guest, engine error") << int(AnonymousLoggedIn) << 0 << "dialOut" << 12 << "" << false
                                         << "Call timeout(12).";
    // A call end whose code has no text (55) stays silent for a guest still joining.
    QTest::newRow("guest joining, call end without row")
        << int(AnonymousLoggingIn) << 3 << "onCallEnd" << 55 << "" << false << "";
    // The action makes no difference here ("x"): a server code with a text is told while the
    // password must be changed.
    QTest::newRow("password change, server error")
        << int(NeedChangePassword) << 4 << "x" << 6608 << "" << false << "The meeting is locked(6608).";
    QTest::newRow("engine code 15 has no row") << int(AnonymousLoggedIn) << 0 << "dialOut" << 15 << "" << false << "";
    // uploadUserImage failures stay silent, here with a server code and a guest already in.
    QTest::newRow("picture upload is never shown")
        << int(AnonymousLoggedIn) << 4 << "uploadUserImage" << 1060 << "" << false << "";
    // Type 1 is told as one generic line that names type, code and message, untranslated.
    QTest::newRow("other type, generic and untranslated")
        << int(AnonymousLoggedIn) << 1 << "dialOut" << 77 << "media lost" << false
        << "SDK error, type: 1, code: 77, msg: media lost";
    // Type 5 with a code other than 901 and 902 also falls to the generic line, and its message
    // keeps %1 as sent.
    QTest::newRow("message with a placeholder stays as sent")
        << int(AnonymousLoggedIn) << 5 << "dialOut" << 9 << "50%1 done" << false
        << "SDK error, type: 5, code: 9, msg: 50%1 done";
}

// Builds the error from the row and asks for the prompt under the row's login status.
void TestErrorPrompt::prompt()
{
    QFETCH(int, loginStatus);
    QFETCH(int, type);
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(bool, endsSignIn);
    QFETCH(QString, text);

    KDError err;
    err.type = type;
    err.action = action.toStdString();
    err.code = code;
    err.msg = msg.toStdString();
    const CMainDlgManager::ErrorPrompt prompt =
        CMainDlgManager::getInstance()->errorPrompt(err, LoginStatus(loginStatus));
    // bShown is not a column of its own: a row that expects empty text expects nothing shown, and
    // any other row expects a box.
    QCOMPARE(prompt.bShown, !text.isEmpty());
    QCOMPARE(prompt.qstrText, text);
    QCOMPARE(prompt.bEndsSignIn, endsSignIn);
}

// Only 6609 with a first param that reads as a number gets a time to try again. A missing or
// non-numeric wait, or another code that carries a wait, gives that code's fixed text.
void TestErrorPrompt::refusalSaysWhenToTryAgain_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("wait"); // seconds the text tells; 0: none, the text is
    QTest::addColumn<QString>("text");
    // The expected text of this row is built in the test from the clock, so its empty text here is
    // never compared.
    QTest::newRow("too many attempts, with the server's wait") << 6609 << QStringList{"45"} << 45 << QString();
    QTest::newRow("too many attempts, the server did not say")
        << 6609 << QStringList() << 0 << "Too many attempts, please try again later(6609).";
    QTest::newRow("a wait that is no number")
        << 6609 << QStringList{"soon"} << 0 << "Too many attempts, please try again later(6609).";
    QTest::newRow("another refusal with a wait")
        << 6601 << QStringList{"45"} << 0 << "Invalid meeting room password(6601).";
}

// A guest refused while others guess the meeting's password, or anybody
// over a limit of the server's, is told the time to try again after, when
// the server says how long to wait.
void TestErrorPrompt::refusalSaysWhenToTryAgain()
{
    QFETCH(int, code);
    QFETCH(QStringList, params);
    QFETCH(int, wait);
    QFETCH(QString, text);
    // A server refusal at call end, under a guest still joining, the state the refusal is meant
    // for.
    KDError err;
    err.type = 4;
    err.action = "onCallEnd";
    err.code = code;
    for (const QString &param : params) {
        err.params.push_back(param.toStdString());
    }
    // The times read before and after the call bound the clock errorPrompt read, so every second
    // between them plus the wait is an allowed answer.
    const QDateTime before = QDateTime::currentDateTime();
    const CMainDlgManager::ErrorPrompt prompt =
        CMainDlgManager::getInstance()->errorPrompt(err, kd_app::enums::AnonymousLoggingIn);
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(prompt.bShown);
    // Rows without a wait have a text fixed in advance and need no clock.
    if (wait == 0) {
        QCOMPARE(prompt.qstrText, text);
        return;
    }
    // The clock may have moved on a second or more while the text was made.
    QStringList told;
    // With wait 45, a call made between 10:00:00.0 and 10:00:00.9 allows 10:00:45 and 10:00:46:
    // the loop steps a second at a time from before+45 up to after+46.
    for (QDateTime time = before.addSecs(wait); time <= after.addSecs(wait + 1); time = time.addSecs(1)) {
        told << QStringLiteral("Too many attempts, please try again after %1(6609).")
                    .arg(time.toString(QStringLiteral("HH:mm:ss")));
    }
    // The text actually shown is printed on failure, so the time it named can be seen.
    QVERIFY2(told.contains(prompt.qstrText), qPrintable(prompt.qstrText));
}

QTEST_MAIN(TestErrorPrompt)
#include "tst_errorprompt.moc"
