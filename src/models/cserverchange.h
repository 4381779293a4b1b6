#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "models/csigninaccount.h"

namespace kd_app {
namespace models {

// A change the client asked the server for, followed to the outcome the
// server reached: made (the server said so, or holds it when asked
// afterwards), refused (the server's own refusal), or not made (it never
// reached the server: no connection could be made; or the server does not
// hold it when asked afterwards). Until then the change is unsettled: sent,
// and no answer has come, or the connection ended in the middle of one, or
// a gateway answered for the server. An unsettled change is never told as
// failed nor to be tried again: once the connection ends without an answer,
// the client asks the server what it holds (the meetings, the contacts, the
// user's own record), again and again while it does not answer either, and
// tells what it found. An answer that comes late is taken as an answer.
//
// One change of a subject at a time (a new meeting, one meeting, one
// contact, the avatar, the display name, the password): another one is not
// started while the first is unsettled, so that a second press makes
// nothing more. A change lives on when the form that asked for it goes, for
// as long as its account's sign-in; once that sign-in ends it ends untold
// (what it would say is another account's by then).
class CServerChange : public QObject
{
    Q_OBJECT

public:
    enum Kind {
        MeetingMade,
        MeetingEdited,
        MeetingDeleted,
        MeetingEnded,
        ContactAdded,
        ContactRemoved,
        Avatar,
        DisplayName,
        Password,
    };
    enum Outcome {
        Made,
        Refused,
        NotMade,
    };

    ~CServerChange() override;

    // The subjects of the changes.
    static QString newMeeting();
    static QString meeting(int id);
    static QString contact(int userId);
    static QString avatar();
    static QString displayName();
    static QString password();
    // The change of the subject that has not ended yet, if any.
    static CServerChange *pending(const QString &subject);
    // The subjects of the changes that have not ended yet.
    static QStringList pendingSubjects();
    // How long the client waits before it asks a server that did not answer
    // again (5 s); for tests.
    static void setAskAgainInterval(int milliseconds);

    Kind kind() const { return m_kind; }
    const QString &subject() const { return m_qstrSubject; }
    // What the change is about, as the user knows it: the meeting's title,
    // the contact's name, the new display name.
    const QString &name() const { return m_qstrName; }
    // No answer settled it: the client asks what the server holds.
    bool isUnanswered() const { return m_bUnanswered; }
    // The outcome was learned by asking the server afterwards.
    bool wasReadBack() const { return m_bReadBack; }
    Outcome outcome() const { return m_outcome; }
    bool isOver() const { return m_bOver; }
    // A form waits for the outcome and tells it (null: none does, or no
    // longer; the form's end is enough).
    void follow(QObject *form) { m_pFollower = form; }
    bool isFollowed() const { return !m_pFollower.isNull(); }
    // The form that followed the change as it settled tells its outcome
    // itself: an outcome the server answered. One learned by asking the
    // server afterwards, or that no form waited for, is told apart.
    bool isToldByItsForm() const { return m_bFollowedWhenSettled && !m_bReadBack; }

    // The words for the outcome: made, not made after all (learned by asking
    // afterwards), not known yet; shown stands for name() as the window that
    // tells it can show it (isolated, cut to its room).
    virtual QString madeText(const QString &shown) const;
    virtual QString notMadeText(const QString &shown) const;
    virtual QString unansweredText(const QString &shown) const;
    // Why it was not made, when the server's own refusal does not reach the
    // user otherwise (the REST client tells those itself): empty then.
    virtual QString failedText() const;
    // The words for the outcome reached: made, not made after all, or why
    // it failed (empty when the REST client tells that).
    QString outcomeText(const QString &shown) const;

signals:
    // No answer settled the change: it may have been made. settled follows
    // once the server says what it holds.
    void unanswered();
    // The server did not answer the question of what it holds either: asked
    // again in a while. Once a change.
    void stillUnknown();
    // The outcome the server reached (an Outcome). The change is over.
    void settled(int outcome);

protected:
    CServerChange(Kind kind, const QString &subject, const QString &name, QObject *parent = nullptr);

    // The change, sent; null when another change of its subject is under
    // way, and the change is deleted then.
    template <typename Change> static Change *started(Change *change)
    {
        if (!change->CServerChange::start()) {
            delete change;
            return nullptr;
        }
        return change;
    }
    // Sends the request; its end comes back as answered() or lostAnswer().
    virtual void send() = 0;
    // Asks what the server holds; its end comes back as found() or
    // notFound().
    virtual void readBack() = 0;
    // The outcome is known, before settled: what the change keeps with it.
    virtual void keep(Outcome outcome);
    // Whose sign-in the change was asked in.
    const CSignInAccount &account() const { return m_account; }

    // The server's answer to the change, or the certainty that it never had
    // it (NotMade).
    void answered(Outcome outcome);
    // The request went, and no answer that settles it came.
    void lostAnswer();
    // What the server holds, asked afterwards: the change made or not.
    void found(bool made);
    // The question got no answer.
    void notFound();

private:
    // Sends the change, unless another of its subject is under way: false then.
    bool start();
    void finish(Outcome outcome);
    void end();
    void onLoginStatusChanged();

    const Kind m_kind;
    const QString m_qstrSubject;
    const QString m_qstrName;
    CSignInAccount m_account;
    Outcome m_outcome = NotMade;
    bool m_bStarted = false;
    bool m_bOver = false;
    bool m_bUnanswered = false;
    bool m_bReadBack = false;
    bool m_bToldUnknown = false;
    bool m_bFollowedWhenSettled = false;
    QPointer<QObject> m_pFollower;
    QTimer m_askAgain;
};

} // namespace models
} // namespace kd_app
