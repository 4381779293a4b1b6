#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

#include "helpers/enums.h"

class QWidget;

namespace kd_app {
namespace views {

// Asks the user something on behalf of the running call: while it lives,
// the dialogs made over the given window (a question box, a file chooser)
// are closed as if cancelled when the call ends, and the answer of one that
// was given before then is known to belong to a call that is over. A window
// of a call is only hidden when the call ends, and a dialog over a hidden
// window would otherwise stay open and act on the next call, or on none.
class CCallDialogGuard : public QObject
{
    Q_OBJECT

public:
    explicit CCallDialogGuard(QWidget *window);
    ~CCallDialogGuard() override;

    // The call ended while the guard watched.
    bool callEnded() const { return m_bCallEnded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onCallStatusChanged(enums::CallStatus status);

    QPointer<QWidget> m_pWindow;
    // Children of the window made since: the dialogs among them are ours.
    std::vector<QPointer<QObject>> m_made;
    bool m_bCallEnded = false;
};

} // namespace views
} // namespace kd_app
