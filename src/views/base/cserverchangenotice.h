#pragma once

#include <QCoreApplication>
#include <QString>

namespace kd_app {
namespace models {
class CServerChange;
}

namespace views {

// What became of a change the user asked the server for, told in a box over
// the window in front where the change's own form does not tell it: the form
// is gone (closed, or left while the change waited), or the outcome was
// learned by asking the server afterwards, which the form never waits for.
// And once, when the server does not answer that question either, that the
// change may have been made.
class CServerChangeNotice
{
    Q_DECLARE_TR_FUNCTIONS(kd_app::views::CServerChangeNotice)

public:
    CServerChangeNotice() = delete;

    // Follows the change (null: none) to its outcome; returns it.
    static models::CServerChange *watch(models::CServerChange *change);
    // A name from outside as a box shows it: isolated from the words around
    // it, and cut with an ellipsis where a line of the box is too short.
    static QString shownName(const QString &name);
};

} // namespace views
} // namespace kd_app
