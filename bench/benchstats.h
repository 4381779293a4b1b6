#pragma once

// What the benchmarks measure with: the median of runs, and the memory of
// a process and of the processes it started (the browser's).

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QFile>

#include "app/cplatform.h"
#include "childprocesses.h"
#include "ownxvfb.h"

// True when the benchmark's private X server runs; otherwise says why.
inline bool privateDisplayStarted(const OwnXvfb &xvfb)
{
    if (!xvfb.ok()) {
        std::fprintf(stderr, "no private X server: %s\n", xvfb.error().c_str());
    }
    return xvfb.ok();
}

// The engine as the program talks to it, through its HTTP back-end, with
// the given devices ("synthetic" or the machine's own, "system").
inline void useHttpEngine(const char *devices)
{
    qputenv("KDSDK_BACKEND", "http");
    qputenv("KDSDK_DEVICES", devices);
}

// The allocator and the rendering the program chooses before its
// application object.
inline void startAsTheProgram()
{
    kd_app::CPlatform::limitAllocationArenas();
    kd_app::CPlatform::chooseRendering();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The client logs every request and row: dropped, the figures stay readable.
inline void dropLogMessages()
{
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// The command line "bench [part] [runs]": whether a part is to run (all of
// them when none is named), and how many runs (5 when not given).
struct BenchArgs
{
    QByteArray only;
    int runs = 5;

    BenchArgs(int argc, char **argv)
    {
        if (argc > 1 && !QByteArray(argv[1]).toInt()) {
            only = argv[1];
        }
        const int given = argc > 1 ? QByteArray(argv[argc - 1]).toInt() : 0;
        runs = given > 0 ? given : runs;
    }

    bool wants(const char *part) const { return only.isEmpty() || only == part; }
};

inline double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// One field of a process's memory summary ("Pss:", "Pss_Anon:"), in MiB.
inline double smapsMiB(qint64 pid, const QByteArray &field)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return 0;
}

// Proportional set size of a process, in MiB.
inline double pssMiB(qint64 pid)
{
    return smapsMiB(pid, "Pss:");
}

// The part of the PSS that is the process's own (heap, stacks, memory shared
// with its own helpers): without the share of library files, which moves
// with whatever else on the machine maps the same files.
inline double ownMiB(qint64 pid)
{
    return smapsMiB(pid, "Pss_Anon:") + smapsMiB(pid, "Pss_Shmem:");
}

// Resident set size of a process, in MiB.
inline double rssMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return 0;
}

// What this process's allocator hands out now, in MiB: the blocks in use,
// without the free ones it keeps for later; a leak shows here first.
inline double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}
