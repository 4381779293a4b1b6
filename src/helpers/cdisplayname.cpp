#include "cdisplayname.h"

#include <algorithm>

#include <QFontMetrics>

namespace kd_app {
namespace helpers {

namespace {

const QChar kFirstStrongIsolate(0x2068);
const QChar kPopDirectionalIsolate(0x2069);

// Left-to-right and right-to-left embedding and override, their pop, and
// the four isolates.
bool setsDirection(QChar c)
{
    const ushort code = c.unicode();
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

bool writtenRightToLeft(QChar c)
{
    const QChar::Direction direction = c.direction();
    return direction == QChar::DirR || direction == QChar::DirAL;
}

} // namespace

QString CDisplayName::isolated(const QString &name)
{
    QString shown;
    shown.reserve(name.size() + 2);
    for (const QChar c : name) {
        if (!setsDirection(c)) {
            shown.append(c);
        }
    }
    if (std::none_of(shown.cbegin(), shown.cend(), writtenRightToLeft)) {
        return shown;
    }
    return kFirstStrongIsolate + shown + kPopDirectionalIsolate;
}

QString CDisplayName::fitted(const QString &name, const QFontMetrics &metrics, int width)
{
    // The ellipsis goes inside the isolate: the cut name keeps its
    // direction, and what follows it is not drawn into it.
    return metrics.elidedText(isolated(name), Qt::ElideRight, std::max(0, width));
}

} // namespace helpers
} // namespace kd_app
