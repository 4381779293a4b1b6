/*
 * Starts a password change through the model, registers it with the server change notice to be
 * watched, and returns the same change to the caller.
 */
#include "views/base/cpasswordchangenotice.h"

#include "models/cpasswordchange.h"
#include "views/base/cserverchangenotice.h"

namespace kd_app {
namespace views {

models::CPasswordChange *CPasswordChangeNotice::start(const QString &oldPassword, const QString &newPassword)
{
    models::CPasswordChange *change = models::CPasswordChange::start(oldPassword, newPassword);
    CServerChangeNotice::watch(change);
    return change;
}

} // namespace views
} // namespace kd_app
