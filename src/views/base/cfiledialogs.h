#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace kd_app {
namespace views {

// The program's file choosers. Where the desktop offers a dialog of its own
// it is used as it is. Qt's own dialog opens at a fixed size that does not
// follow the display scale while the windows' style sheets scale its text,
// so it is given the size of the window's scale here; its side bar and
// columns are widened until the names they show fit, whatever widths it
// remembers from a use at another scale.
//
// A chooser opened under a window that keeps windows floating above it (a
// tool menu, a picker) stays on top while it is open, so that they never
// cover it.
class CFileDialogs
{
public:
    CFileDialogs() = delete;

    // An existing file, or an empty text when the user cancels.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                const QString &filter);
    // A file to write; the dialog asks before replacing one.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &proposal,
                                const QString &filter);

    // Qt's own dialog at a display-scale factor.
    static QSize sizeForScale(double factor);

    // Where a chooser for pictures starts: the user's pictures folder, or the
    // home folder when that does not exist.
    static QString picturesFolder();
    // The folder when it exists, else the home folder: a chooser started in
    // a folder that is not there opens in the program's working folder.
    static QString folderOrHome(const QString &folder);
};

} // namespace views
} // namespace kd_app
