#include "cfiledialogs.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include "views/base/cdisplayscale.h"

namespace kd_app {
namespace views {

namespace {

// Room for a long file name and the columns beside it at scale 1.
constexpr int kWidth = 640;
constexpr int kHeight = 420;

// Window managers keep splash windows and stay-on-top windows in a layer
// above the normal ones.
bool floatsAbove(const QWidget *window)
{
    return window->windowType() == Qt::SplashScreen || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Whether the parent's window, or a shown window it owns, floats above
// normal windows: a chooser that does not would open under it.
bool hasFloatingWindows(const QWidget *parent)
{
    const QWidget *window = parent->window();
    if (floatsAbove(window)) {
        return true;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWidget *other) {
        if (other == window || !other->isVisible() || !floatsAbove(other)) {
            return false;
        }
        for (const QWidget *owner = other->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner == window) {
                return true;
            }
        }
        return false;
    });
}

// Qt's dialog remembers the width of its side bar in pixels from its last
// use, whatever the font was then, and at its first use sizes it for the
// first entry only.
void fitSideBar(const QFileDialog &dialog)
{
    auto *sideBar = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!sideBar || !splitter || splitter->count() != 2 || splitter->indexOf(sideBar) != 0) {
        return;
    }
    const QScrollBar *bar = sideBar->verticalScrollBar();
    const int needed =
        sideBar->sizeHintForColumn(0) + 2 * sideBar->frameWidth() + (bar->isVisible() ? bar->width() : 0);
    const QList<int> sizes = splitter->sizes();
    if (sizes.value(0) >= needed) {
        return;
    }
    splitter->setSizes({needed, std::max(0, sizes.value(0) + sizes.value(1) - needed)});
}

// The same holds for the columns of the detailed view: each is widened
// until its title and the cells in sight fit, and the names take the room
// the others leave, never less than they need.
void fitColumns(const QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->isVisible()) {
        return;
    }
    QHeaderView *header = view->header();
    // The tree view narrows access to what every item view offers.
    const QAbstractItemView *cells = view;
    const auto needed = [cells, header](int column) {
        return std::max(header->sectionSizeHint(column), cells->sizeHintForColumn(column));
    };
    int others = 0;
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) {
            continue;
        }
        header->resizeSection(column, std::max(header->sectionSize(column), needed(column)));
        others += header->sectionSize(column);
    }
    const int room = view->viewport()->width() - others;
    header->resizeSection(0, std::max(needed(0), std::min(header->sectionSize(0), room)));
}

void fitToNames(const QFileDialog &dialog)
{
    fitSideBar(dialog);
    fitColumns(dialog);
}

QString run(QWidget *parent, const QString &caption, const QString &path, const QString &filter,
            QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, path, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (parent && hasFloatingWindows(parent)) {
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    const QScreen *screen = CDisplayScale::screenAtCenterOf(parent);
    const double factor = screen ? CDisplayScale::factorForDpi(unsigned(screen->logicalDotsPerInch())) : 1.0;
    QSize size = CFileDialogs::sizeForScale(factor);
    if (screen) {
        size = size.boundedTo(screen->availableSize());
    }
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));

    // Once shown, with the fonts of its style, and again as entries arrive.
    auto *fit = new QTimer(&dialog);
    fit->setSingleShot(true);
    QObject::connect(fit, &QTimer::timeout, &dialog, [&dialog] { fitToNames(dialog); });
    if (const auto *files = dialog.findChild<QFileSystemModel *>()) {
        QObject::connect(files, &QAbstractItemModel::rowsInserted, fit, qOverload<>(&QTimer::start));
    }
    fit->start(0);

    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.selectedFiles().value(0);
}

} // namespace

QString CFileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter)
{
    return run(parent, caption, directory, filter, QFileDialog::AcceptOpen);
}

QString CFileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &proposal,
                                   const QString &filter)
{
    return run(parent, caption, proposal, filter, QFileDialog::AcceptSave);
}

QSize CFileDialogs::sizeForScale(double factor)
{
    const double scale = factor > 0 ? factor : 1.0;
    return QSize(int(kWidth * scale), int(kHeight * scale));
}

QString CFileDialogs::picturesFolder()
{
    return folderOrHome(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

QString CFileDialogs::folderOrHome(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

} // namespace views
} // namespace kd_app
