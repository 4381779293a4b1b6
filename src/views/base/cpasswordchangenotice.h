#pragma once

#include <QString>

namespace kd_app {
namespace models {
class CPasswordChange;
}

namespace views {

// A password change whose outcome reaches the user however its form ended,
// as every change's does (CServerChangeNotice).
class CPasswordChangeNotice
{
public:
    CPasswordChangeNotice() = delete;

    // Starts the change (null when another is under way) and tells its
    // outcome when no form follows it by then.
    static models::CPasswordChange *start(const QString &oldPassword, const QString &newPassword);
};

} // namespace views
} // namespace kd_app
