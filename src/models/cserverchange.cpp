/*
 * Follows each change the client sends to the server through to the outcome the server reached. A
 * registry shared by the whole process holds at most one change per subject. start registers the
 * change, records the signed-in account and calls send. The subclass then reports a direct answer
 * (answered) or a lost one (lostAnswer, which reads back what the server holds). A read-back
 * reports found, or notFound, which retries on a timer. finish stores the outcome, lets the
 * subclass keep it, unregisters the change and emits settled. A change of sign-in ends the change
 * with no outcome.
 */
#include "models/cserverchange.h"

#include <QHash>

#include "helpers/clogformat.h"
#include "models/cloginmanager.h"

namespace kd_app {
namespace models {

namespace {

// The wait in ms before asking the server again. It is shared by every change and read each time
// notFound arms the timer, so a new value applies from the next retry.
int g_askAgainMs = 5000;

// Built on first use. The QPointer makes an entry read null once its change is destroyed, which is
// why pendingSubjects skips null values.
QHash<QString, QPointer<CServerChange>> &underWay()
{
    static QHash<QString, QPointer<CServerChange>> changes;
    return changes;
}

} // namespace

CServerChange::CServerChange(Kind kind, const QString &subject, const QString &name, QObject *parent)
    : QObject(parent), m_kind(kind), m_qstrSubject(subject), m_qstrName(name)
{
    m_askAgain.setSingleShot(true);
    // The timer is single-shot, so only notFound arms each further read-back.
    connect(&m_askAgain, &QTimer::timeout, this, &CServerChange::readBack);
}

CServerChange::~CServerChange()
{
    // A change whose start was refused shares the subject, but it must not drop the entry of the
    // change that holds it.
    if (underWay().value(m_qstrSubject) == this) {
        underWay().remove(m_qstrSubject);
    }
}

QString CServerChange::newMeeting()
{
    return QStringLiteral("meeting:new");
}

QString CServerChange::meeting(int id)
{
    // meeting 42 gives "meeting:42"; a meeting not yet made has no id, so only one new meeting can
    // be under way at a time.
    return QStringLiteral("meeting:%1").arg(id);
}

QString CServerChange::contact(int userId)
{
    return QStringLiteral("contact:%1").arg(userId);
}

QString CServerChange::avatar()
{
    return QStringLiteral("avatar");
}

QString CServerChange::displayName()
{
    return QStringLiteral("displayName");
}

QString CServerChange::password()
{
    return QStringLiteral("password");
}

CServerChange *CServerChange::pending(const QString &subject)
{
    return underWay().value(subject).data();
}

QStringList CServerChange::pendingSubjects()
{
    QStringList subjects;
    for (auto change = underWay().cbegin(); change != underWay().cend(); ++change) {
        if (change.value()) {
            subjects << change.key();
        }
    }
    return subjects;
}

void CServerChange::setAskAgainInterval(int milliseconds)
{
    g_askAgainMs = milliseconds;
}

bool CServerChange::start()
{
    // A second change of the same subject returns false here, and nothing is sent.
    if (pending(m_qstrSubject)) {
        KD_LOG << "another change of" << m_qstrSubject << "is under way";
        return false;
    }
    underWay().insert(m_qstrSubject, this);
    m_bStarted = true;
    // The account is captured before send, so onLoginStatusChanged can later tell that the sign-in
    // has changed.
    m_account = CLoginManager::getInstance().getAccount();
    connect(&CLoginManager::getInstance(), &CLoginManager::loginStatusChanged, this,
            &CServerChange::onLoginStatusChanged);
    KD_LOG << "change" << m_qstrSubject << "kind:" << m_kind;
    send();
    return true;
}

void CServerChange::keep(Outcome)
{
}

void CServerChange::answered(Outcome outcome)
{
    // Once the change is over, late answers are ignored.
    if (m_bOver) {
        return;
    }
    KD_LOG << m_qstrSubject << "answered:" << outcome;
    // A direct answer wins over a read-back retry that is waiting on the timer.
    m_askAgain.stop();
    finish(outcome);
}

void CServerChange::lostAnswer()
{
    // m_bUnanswered makes sure only one read-back chain starts and unanswered is emitted once.
    if (m_bOver || m_bUnanswered) {
        return;
    }
    KD_LOG << m_qstrSubject << "no answer: asking what the server holds";
    m_bUnanswered = true;
    emit unanswered();
    // A receiver of unanswered may already have ended the change.
    if (!m_bOver) {
        readBack();
    }
}

void CServerChange::found(bool made)
{
    if (m_bOver) {
        return;
    }
    KD_LOG << m_qstrSubject << "the server holds it:" << made;
    // Marks the outcome as read from the server, so outcomeText uses notMadeText rather than
    // failedText.
    m_bReadBack = true;
    finish(made ? Made : NotMade);
}

void CServerChange::notFound()
{
    if (m_bOver) {
        return;
    }
    KD_LOG << m_qstrSubject << "no answer to what the server holds either";
    // Only the first failed read-back emits stillUnknown; later retries stay silent.
    if (!m_bToldUnknown) {
        m_bToldUnknown = true;
        emit stillUnknown();
    }
    m_askAgain.setInterval(g_askAgainMs);
    m_askAgain.start();
}

void CServerChange::finish(Outcome outcome)
{
    // Before anyone hears of it: a form may let go of the change as it does.
    m_bFollowedWhenSettled = isFollowed();
    // keep runs first, so the client's own state follows the outcome. end runs before settled, so
    // pending() no longer returns this change when listeners react and may start another.
    m_outcome = outcome;
    keep(outcome);
    end();
    emit settled(outcome);
}

void CServerChange::end()
{
    m_bOver = true;
    m_askAgain.stop();
    if (underWay().value(m_qstrSubject) == this) {
        underWay().remove(m_qstrSubject);
    }
    // The object stays alive until the event loop runs again, so settled can still be emitted
    // after end.
    deleteLater();
}

void CServerChange::onLoginStatusChanged()
{
    // While the same account is signed in, nothing happens. Otherwise the change ends without keep
    // or settled, so no outcome is applied to another sign-in.
    if (m_bOver || CLoginManager::getInstance().isSignedInAs(m_account)) {
        return;
    }
    KD_LOG << m_qstrSubject << "the sign-in ended before the outcome was known";
    end();
}

QString CServerChange::failedText() const
{
    return QString();
}

QString CServerChange::outcomeText(const QString &shown) const
{
    if (m_outcome == Made) {
        return madeText(shown);
    }
    // An outcome from answered (NotMade or Refused) takes failedText; NotMade from found(false)
    // takes notMadeText.
    return m_bReadBack ? notMadeText(shown) : failedText();
}

QString CServerChange::madeText(const QString &shown) const
{
    switch (m_kind) {
    case MeetingMade:
        return tr("The meeting \"%1\" has been scheduled.").arg(shown);
    case MeetingEdited:
        return tr("The meeting \"%1\" has been changed.").arg(shown);
    case MeetingDeleted:
        return tr("The meeting \"%1\" has been deleted.").arg(shown);
    case MeetingEnded:
        return tr("The meeting \"%1\" has been ended.").arg(shown);
    case ContactAdded:
        return tr("%1 has been added to your contacts.").arg(shown);
    case ContactRemoved:
        return tr("%1 has been removed from your contacts.").arg(shown);
    case Avatar:
        return tr("Upload picture succeeded");
    case DisplayName:
        return tr("Your display name has been changed to \"%1\".").arg(shown);
    // For a password, only CPasswordChange's overrides give words.
    case Password:
        break;
    }
    return QString();
}

QString CServerChange::notMadeText(const QString &shown) const
{
    switch (m_kind) {
    case MeetingMade:
        return tr("The meeting \"%1\" has not been scheduled: the server does not have it.").arg(shown);
    case MeetingEdited:
        return tr("The meeting \"%1\" has not been changed: the server still has it as it was.").arg(shown);
    case MeetingDeleted:
        return tr("The meeting \"%1\" has not been deleted: the server still has it.").arg(shown);
    case MeetingEnded:
        return tr("The meeting \"%1\" has not been ended: it is still going on.").arg(shown);
    case ContactAdded:
        return tr("%1 has not been added to your contacts.").arg(shown);
    case ContactRemoved:
        return tr("%1 has not been removed from your contacts.").arg(shown);
    case Avatar:
        return tr("Your picture has not been changed: the server still has the one before.");
    case DisplayName:
        return tr("Your display name has not been changed: the server still has the one before.");
    case Password:
        break;
    }
    return QString();
}

QString CServerChange::unansweredText(const QString &shown) const
{
    QString may;
    switch (m_kind) {
    case MeetingMade:
        may = tr("The server has not answered yet, so the meeting \"%1\" may have been scheduled.").arg(shown);
        break;
    case MeetingEdited:
        may = tr("The server has not answered yet, so the meeting \"%1\" may have been changed.").arg(shown);
        break;
    case MeetingDeleted:
        may = tr("The server has not answered yet, so the meeting \"%1\" may have been deleted.").arg(shown);
        break;
    case MeetingEnded:
        may = tr("The server has not answered yet, so the meeting \"%1\" may have been ended.").arg(shown);
        break;
    case ContactAdded:
        may = tr("The server has not answered yet, so %1 may have been added to your contacts.").arg(shown);
        break;
    case ContactRemoved:
        may = tr("The server has not answered yet, so %1 may have been removed from your contacts.").arg(shown);
        break;
    case Avatar:
        may = tr("The server has not answered yet, so your picture may have been changed.");
        break;
    case DisplayName:
        may = tr("The server has not answered yet, so your display name may have been changed.");
        break;
    case Password:
        // For a password, the text is empty with no closing line; CPasswordChange words its own.
        return QString();
    }
    return may + QLatin1Char('\n') + tr("You will be told as soon as the server answers.");
}

} // namespace models
} // namespace kd_app
