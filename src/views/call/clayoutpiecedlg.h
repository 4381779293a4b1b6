#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kd_app {
namespace views {

// Base of the windows that make up the call's video: the cells, their
// covers, the layout's cover and the floating strip. The layout engine
// alone shows and hides them; as dialogs, Escape (or a close from the
// window manager) would reject one, and the video would leave its place
// for the rest of the call. Escape goes on to the window a piece belongs
// to (its Qt parent), up to the call window, whose own rule for it holds
// there: full screen is left, nothing else happens.
template <typename Dialog> class CLayoutPieceDlg : public Dialog
{
public:
    using Dialog::Dialog;

    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape) {
            Dialog::keyPressEvent(event);
            return;
        }
        if (QWidget *owner = this->parentWidget()) {
            QCoreApplication::sendEvent(owner, event);
        }
    }
};

} // namespace views
} // namespace kd_app
