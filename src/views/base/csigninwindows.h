#pragma once

#include <functional>

#include "models/csigninhold.h"

class QWidget;

namespace kd_app {
namespace views {

// The windows of one sign-in: whatever stands over the home window (the
// profile card and its dialogs, the join dialog, their message boxes), and
// the windows that act for the account without standing over it, which
// join here. When the sign-in ends, the window manager ends them all here
// at once, before the login window comes up: each closes, or is held with
// what the user wrote in it and shown again on the next sign-in of whom it
// is for, as the meeting form is.
class CSignInWindows
{
public:
    CSignInWindows() = delete;

    // Ends with the sign-in: the windows over it first, then the window
    // itself by ending (by default it is closed). For the window's life.
    static void joinClosing(QWidget *window, std::function<void()> ending = {});
    // Held when the sign-in ends, with the windows over it; back as it was
    // when the owner signs in again. When someone else signs in instead, the
    // windows over it end and then the window by letGo (by default it is
    // closed).
    static void joinHeld(QWidget *window, std::function<void()> letGo = {});

    // The sign-in has ended: everything over its main window ends, and each
    // window that joined closes or is held.
    static void endSignIn(QWidget *mainWindow);
};

} // namespace views
} // namespace kd_app
