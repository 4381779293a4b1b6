#pragma once

// The processes a process started, and among them the embedded browser's:
// its helpers (zygotes, GPU), which live as long as the browser does, and
// the page processes the zygote forks for the pages, which end with them.

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QList>
#include <QMultiMap>

namespace childprocesses {

// The children of every process, by parent pid.
inline QMultiMap<qint64, qint64> childrenByParent()
{
    QMultiMap<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        children.insert(fields.value(1).toLongLong(), pid);
    }
    return children;
}

inline QList<qint64> below(const QMultiMap<qint64, qint64> &children, qint64 root)
{
    QList<qint64> found;
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        for (qint64 child : children.values(pending.takeFirst())) {
            found << child;
            pending << child;
        }
    }
    return found;
}

inline bool isBrowserProcess(qint64 pid)
{
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) && command.readAll().contains("QtWebEngineProcess");
}

} // namespace childprocesses

// Every process below root.
inline QList<qint64> descendants(qint64 root)
{
    return childprocesses::below(childprocesses::childrenByParent(), root);
}

// The browser's processes below root: none before its first page.
inline QList<qint64> browserProcesses(qint64 root)
{
    QList<qint64> found = descendants(root);
    found.erase(
        std::remove_if(found.begin(), found.end(), [](qint64 pid) { return !childprocesses::isBrowserProcess(pid); }),
        found.end());
    return found;
}

// The page processes below root: those under a browser helper of root's.
inline QList<qint64> pageProcesses(qint64 root)
{
    const QMultiMap<qint64, qint64> children = childprocesses::childrenByParent();
    QList<qint64> found;
    for (qint64 helper : children.values(root)) {
        if (childprocesses::isBrowserProcess(helper)) {
            found << childprocesses::below(children, helper);
        }
    }
    return found;
}
