#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "engine/kdmetatypes.h"
#include "engine/kdtypes.h"
#include "models/csigninaccount.h"

namespace kd_app {
namespace models {

// A change of the signed-in account's password, followed to the outcome the
// server reached, and the password the client keeps with it. The engine may
// stop waiting for the answer while the server still makes the change (a
// server that stalls, a gateway that gives up on it): such a change is not
// told as failed. The client then asks the server which password it takes,
// again and again while it does not answer, and tells the outcome once it
// does. One change at a time: until one ends, the old password of the next
// is not known. A change lives on when the form that asked for it closes,
// for as long as its account's sign-in; without that sign-in it ends
// untold (the settings may be another account's by then).
class CPasswordChange : public QObject
{
    Q_OBJECT

public:
    ~CPasswordChange() override;

    // Starts changing the password of the account signed in now; null when
    // another change is under way.
    static CPasswordChange *start(const QString &oldPassword, const QString &newPassword);
    // The change under way, if any.
    static CPasswordChange *current();
    // How long the client waits before it asks a server that did not answer
    // again (5 s); for tests.
    static void setAskAgainInterval(int milliseconds);

    // The server has not answered: its outcome is not known yet.
    bool isUnanswered() const { return m_bUnanswered; }
    // A form waits for the outcome and tells it (null: none does, or no
    // longer; the form's end is enough).
    void follow(QObject *form) { m_pFollower = form; }
    bool isFollowed() const { return !m_pFollower.isNull(); }

    // The words for an outcome: the change was made, or why it was not.
    static QString changedText();
    static QString failedText(const kd::engine::KDError &failure);
    static QString unansweredText();

signals:
    // The server did not answer: the change may have been made. finished
    // follows once the server says which password it takes.
    void unanswered();
    // The outcome the server reached; the password the client keeps follows
    // it already. The change is over.
    void finished(bool changed, const kd::engine::KDError &failure);

private:
    CPasswordChange(const QString &oldPassword, const QString &newPassword);

    void onAnswer(int result, const kd::engine::KDError &failure);
    // Which password the server takes: the new one or not.
    void ask();
    void onAsked(int result, const kd::engine::KDError &failure);
    void finish(bool changed, const kd::engine::KDError &failure);
    void onLoginStatusChanged();

    const CSignInAccount m_account;
    const QString m_qstrOldPassword;
    const QString m_qstrNewPassword;
    bool m_bUnanswered = false;
    bool m_bOver = false;
    QPointer<QObject> m_pFollower;
    // Why the change itself failed: the server did not answer.
    kd::engine::KDError m_noAnswer;
    QTimer m_askAgain;
};

} // namespace models
} // namespace kd_app
