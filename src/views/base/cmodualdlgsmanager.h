#pragma once

#include <QList>
#include <QStringList>

class QWidget;

namespace kd_app {
namespace views {

// Ends the modal dialogs stacked on top of each other before a main-window
// switch or a new message box, so that nothing the user can no longer act
// on is left waiting behind the new window; and keeps the windows that
// stand over a main window (its dialogs, and theirs) with it while it
// steps aside.
class CModualDlgsManager
{
public:
    CModualDlgsManager() = delete;

    static void closeAllModualDlgs(bool onlyAlerts);

    // The dialogs that are ended by rejecting them, and those that are closed.
    static QStringList rejectedClasses(bool onlyAlerts);
    static QStringList closedClasses(bool onlyAlerts);

    // The windows standing over window: those whose parents lead to it, the
    // ones beneath before the ones over them.
    static QList<QWidget *> windowsOver(const QWidget *window);
    // Hides the windows over window (and window itself with itself) as they
    // are, with what was typed into them: a dialog run by exec goes on
    // waiting. A menu or list that pops up is closed.
    static void putAway(QWidget *window, bool itself);
    // Shows again what putAway hid for window, as it was; not what its owner
    // has shown or hidden meanwhile.
    static void bringBack(QWidget *window);
    // Ends the windows over window, the topmost first, those put away too:
    // a dialog is rejected (its exec returns), any other window closed.
    static void endOver(QWidget *window);
};

} // namespace views
} // namespace kd_app
