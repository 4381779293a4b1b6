#pragma once

#include <QString>

#include "engine/kdmetatypes.h"
#include "engine/kdtypes.h"
#include "models/cserverchange.h"

namespace kd_app {
namespace models {

// A change of the signed-in account's password, and the password the client
// keeps with it. The engine may stop waiting for the answer while the server
// still makes the change (a server that stalls, a gateway that gives up on
// it): the change then asks the server which password it takes, as every
// change asks what the server holds (CServerChange). One change at a time:
// until one ends, the old password of the next is not known.
class CPasswordChange : public CServerChange
{
    Q_OBJECT

public:
    ~CPasswordChange() override;

    // Starts changing the password of the account signed in now; null when
    // another change is under way.
    static CPasswordChange *start(const QString &oldPassword, const QString &newPassword);
    // The change under way, if any.
    static CPasswordChange *current();

    // The words for an outcome: the change was made, or why it was not.
    static QString changedText();
    static QString failedText(const kd::engine::KDError &failure);
    static QString unansweredText();

    QString madeText(const QString &shown) const override;
    QString notMadeText(const QString &shown) const override;
    QString failedText() const override;
    // Why it was not made, when it was not.
    const kd::engine::KDError &failure() const { return m_failure; }

signals:
    // The outcome the server reached; the password the client keeps follows
    // it already. The change is over.
    void finished(bool changed, const kd::engine::KDError &failure);

protected:
    void send() override;
    void readBack() override;
    void keep(Outcome outcome) override;

private:
    CPasswordChange(const QString &oldPassword, const QString &newPassword);

    void onAnswer(int result, const kd::engine::KDError &failure);
    void onAsked(int result, const kd::engine::KDError &failure);

    const QString m_qstrOldPassword;
    const QString m_qstrNewPassword;
    // Why the change itself failed (the server did not answer, when it was
    // not made after all).
    kd::engine::KDError m_failure;
};

} // namespace models
} // namespace kd_app
