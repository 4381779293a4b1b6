#pragma once

#include <functional>
#include <map>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "engine/kdtypes.h"
#include "helpers/enums.h"
#include "models/structs.h"

class QWidget;

namespace kd_app {
namespace views {

class AlertDlg;

// Keeps exactly the main window on screen that the login, call and content
// state call for, shows the engine's errors over it, carries out pending join
// links and ends the program.
class CMainDlgManager : public QObject
{
    Q_OBJECT

public:
    // What the user is told about one engine error.
    struct ErrorPrompt
    {
        bool bShown = false;        // a box is opened
        bool bEndsSignIn = false;   // the sign-in in progress is given up
        bool bRenewsSignIn = false; // the server refused the session's token: renew it, or end the session
        QString qstrText;
    };

    // How long a join link that cannot be followed now waits for what it
    // needs: the server back, or a sign-in.
    static constexpr int kLinkWaitMs = 5 * 60 * 1000;

    static CMainDlgManager *getInstance();
    ~CMainDlgManager() override;

    void initialize();
    void updateMainDlgVisibility();
    QWidget *getActiveMainDlg();
    void execUrlJoinConfInUnloginStatus(int protocol);
    void execUrlJoinConfInLoginStatus(int protocol);
    void exitApp();
    void handleError(kd::engine::KDError err);
    void updateErrorMessages();

    // The decision of handleError, without showing anything.
    ErrorPrompt errorPrompt(const kd::engine::KDError &err, enums::LoginStatus loginStatus) const;

    // How exitApp ends the process; a test that drives exitApp replaces it.
    using ProcessExit = std::function<void(int)>;
    static void setProcessExit(ProcessExit processExit);

    // A link that waits is dropped after this long (kLinkWaitMs); for tests.
    void setLinkWaitLimit(int milliseconds);
    // A join link waits: it could not be followed when it came, and the
    // user was told why.
    bool isLinkWaiting() const { return m_linkWait.isActive(); }
    // Forgets the pending join link, and that it waits.
    void dropPendingLink();

public slots:
    void slotOnError(kd::engine::KDError err);
    void slotOnLoginStatusChanged(enums::LoginStatus loginStatus);
    void slotMainDlgClose();
    void slotOnCallStatusChanged(enums::CallStatus callStatus);
    void receiveDuplicatedAppMessage(QString qstrMsg);
    void slotOnContentStreamStatusChanged(structs::CContentStreamInfo contentStreamInfo);
    void slotOnRegisterInfoChanged(kd::engine::KDRegisterInfo info);
    void slotOnLanguageChanged();
    void slotOnCallEndedWithMeeting();

private:
    // Why a join link waits.
    enum class LinkWait {
        ForServer, // signed in, but offline
        ForSignIn, // nobody is signed in
    };

    CMainDlgManager();
    void dialOutPendingLink();
    void joinPendingLinkAsGuest();
    // Keeps the pending link for a while and gives the words that tell the
    // user why and until when; an empty text when it waits already.
    QString holdPendingLink(LinkWait reason);
    void onLinkWaitOver();
    // One box, unless there is nothing to say.
    void tellAboutLink(const QString &text);
    QString tableText(const std::map<int, QString> &table, int code) const;
    // An answered ring whose meeting wanted the password the client did not
    // know: the user is asked for it instead of told; false for any other error.
    bool askForMeetingPassword(const kd::engine::KDError &err);
    // The words for a refusal that says how long to wait, with the time to
    // try again after; empty when the server did not say, or has no such words.
    QString retryText(const kd::engine::KDError &err) const;
    // One box over the main window in front, in place of any still open;
    // callEnd: it says why a call ended.
    void showPrompt(const QString &text, bool callEnd = false);
    // The box shown last, and what it says, while it stays open.
    void keepPrompt(AlertDlg *box, const QString &text);
    // The server ended the sign-in: the user is told over the login window.
    void slotOnSessionEnded(const QString &reason);

    std::map<int, QString> m_engineErrorMessages;
    std::map<int, QString> m_serverErrorMessages;
    std::map<int, QString> m_callEndMessages;
    // Server codes whose refusal may say when to try again (in the error's params).
    std::map<int, QString> m_retryErrorMessages;
    bool m_bUpdateMainDlgVisibility = false;
    QList<kd::engine::KDError> m_pendingErrors;
    // The meeting's end and the server's end of the sign-in come together
    // when a server that restarted is heard of during a call: each in a box
    // of its own, the second would end the first unread, so the second
    // tells both.
    QPointer<AlertDlg> m_pPrompt;
    QString m_qstrPromptText;
    bool m_bPromptOfCallEnd = false;
    bool m_bPromptOfSignInEnd = false;
    // Why the call ended, still on screen as the sign-in ended.
    QString m_qstrCallEndUnread;
    QTimer m_linkWait;
};

} // namespace views
} // namespace kd_app
