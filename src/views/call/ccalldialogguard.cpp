/*
 * Watches a window's new children and, when the call controller reports the call ended or idle,
 * rejects every one of them that is a visible dialog and records that the call ended.
 */
#include "ccalldialogguard.h"

#include <QChildEvent>
#include <QDialog>
#include <QWidget>

#include "helpers/clogformat.h"
#include "models/ccallcontroller.h"

namespace kd_app {
namespace views {

using models::CCallController;

// Unparented, so its lifetime is the owner's business; the watched window is held by a guarded
// pointer.
CCallDialogGuard::CCallDialogGuard(QWidget *window) : QObject(nullptr), m_pWindow(window)
{
    if (m_pWindow) {
        // Only children made after the guard exists are seen, and only while it lives.
        m_pWindow->installEventFilter(this);
    }
    connect(&CCallController::getInstance(), &CCallController::sigCallStatusChanged, this,
            &CCallDialogGuard::onCallStatusChanged);
}

CCallDialogGuard::~CCallDialogGuard()
{
    if (m_pWindow) {
        m_pWindow->removeEventFilter(this);
    }
}

bool CCallDialogGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Sent while the child is still being made: what it is shows later.
    if (watched == m_pWindow && event->type() == QEvent::ChildAdded) {
        // Kept as guarded pointers, so children destroyed since read as null and are skipped.
        m_made.emplace_back(static_cast<QChildEvent *>(event)->child());
    }
    return QObject::eventFilter(watched, event);
}

void CCallDialogGuard::onCallStatusChanged(enums::CallStatus status)
{
    // Dialing, incoming and connected states leave the dialogs alone.
    if (status != enums::Ended && status != enums::Idle) {
        return;
    }
    // Set before the dialogs close, so code resuming from a rejected dialog can already see it.
    m_bCallEnded = true;
    for (const QPointer<QObject> &made : m_made) {
        // Non-dialog children and destroyed ones fall out here.
        auto *dialog = qobject_cast<QDialog *>(made.data());
        if (dialog && dialog->isVisible()) {
            KD_LOG << "call ended, closing" << dialog;
            // Reject, so each dialog ends as if cancelled.
            dialog->reject();
        }
    }
}

} // namespace views
} // namespace kd_app
