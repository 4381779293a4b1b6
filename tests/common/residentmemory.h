#pragma once

#include <QFile>

#include "helpers/cresourceusagemonitor.h"

namespace kdtest {

// The resident memory of this process, servers it runs included, in
// kilobytes; -1 when the system does not tell.
inline qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const qint64 resident = kd_app::helpers::CResourceUsageMonitor::parseResidentKiB(status.readAll());
    return resident > 0 ? resident : -1;
}

} // namespace kdtest
