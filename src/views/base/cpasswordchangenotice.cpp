#include "views/base/cpasswordchangenotice.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "helpers/clogformat.h"
#include "models/cpasswordchange.h"
#include "views/base/alertdlg.h"

namespace kd_app {
namespace views {

using models::CPasswordChange;

models::CPasswordChange *CPasswordChangeNotice::start(const QString &oldPassword, const QString &newPassword)
{
    CPasswordChange *change = CPasswordChange::start(oldPassword, newPassword);
    if (!change) {
        return nullptr;
    }
    QObject::connect(
        change, &CPasswordChange::finished, change, [change](bool changed, const kd::engine::KDError &failure) {
            if (change->isFollowed()) {
                return;
            }
            const QString text = changed ? CPasswordChange::changedText() : CPasswordChange::failedText(failure);
            KD_LOG << "told without its form, changed:" << changed;
            // Once the outcome is dealt with, over the window
            // that takes input then: a modal one, if any, would
            // shut out a box beside it.
            QTimer::singleShot(
                0, qApp, [text] { AlertDlg::information(QApplication::activeModalWidget(), tr("Prompt"), text); });
        });
    return change;
}

} // namespace views
} // namespace kd_app
