#pragma once

#include <QCoreApplication>
#include <QString>

namespace kd_app {
namespace models {
class CPasswordChange;
}

namespace views {

// The outcome of a password change that no form waits for any more (closed
// while the server was asked, or gone on without the answer): told in a box
// over the window in front once the server's outcome is known, so that the
// user learns it however the form ended.
class CPasswordChangeNotice
{
    Q_DECLARE_TR_FUNCTIONS(kd_app::views::CPasswordChangeNotice)

public:
    CPasswordChangeNotice() = delete;

    // Starts the change (null when another is under way) and tells its
    // outcome when no form follows it by then.
    static models::CPasswordChange *start(const QString &oldPassword, const QString &newPassword);
};

} // namespace views
} // namespace kd_app
