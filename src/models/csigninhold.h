#pragma once

#include <QObject>
#include <QString>

#include "helpers/enums.h"
#include "models/csigninaccount.h"

namespace kd_app {
namespace models {

// Work the user had open when the sign-in ended (a form half written, a
// report not sent yet): held while nobody is signed in, and handed back once
// signed in again. Work that belongs to an account goes back to that account
// alone; whoever else signs in finds nothing of it.
class CSignInHold : public QObject
{
    Q_OBJECT

public:
    explicit CSignInHold(QObject *parent = nullptr);

    // Holds the work from now until the next sign-in; called as the sign-in
    // ends, while the login manager still names the account that had it.
    void hold();

signals:
    // Signed in again by whom the work is for: it may come back.
    void resumed();
    // Someone else signed in (another account, a guest): the work is for
    // no one now and goes.
    void letGo();

private:
    void onLoginStatusChanged(enums::LoginStatus status);

    bool m_bHeld = false;
    CSignInAccount m_account;
};

} // namespace models
} // namespace kd_app
