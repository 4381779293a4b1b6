#pragma once

// The machine's TCP sockets as the system lists them, and those a process
// holds, for tests and benchmarks that count connections.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace kdtest {

// A row of the system's TCP tables, split into its fields: sl, local
// address:port, remote address:port, state (hex), ..., uid, timeout, inode
// (0 once no process holds the socket).
using CTcpRow = QList<QByteArray>;

// The rows of the IPv4 and IPv6 tables. The system writes a table a page
// at a time, and sockets that come and go meanwhile move the rest: a row
// that came twice is given once.
inline QList<CTcpRow> tcpTableRows()
{
    QList<CTcpRow> rows;
    QSet<QByteArray> seen;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        file.readLine();
        while (!file.atEnd()) {
            const CTcpRow fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10) {
                continue;
            }
            const QByteArray ends = fields.at(1) + '>' + fields.at(2);
            if (!seen.contains(ends)) {
                seen.insert(ends);
                rows << fields;
            }
        }
    }
    return rows;
}

// The inodes of the sockets the process holds open.
inline QSet<QString> socketInodesOf(qint64 pid)
{
    QSet<QString> inodes;
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
    const QRegularExpression socket(QStringLiteral("^socket:\\[(\\d+)\\]$"));
    for (const QString &descriptor : QDir(descriptors).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors + '/' + descriptor);
        const QString inode = socket.match(QFileInfo(target).fileName()).captured(1);
        if (!inode.isEmpty()) {
            inodes.insert(inode);
        }
    }
    return inodes;
}

} // namespace kdtest
