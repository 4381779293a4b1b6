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
    return elided(isolated(name), metrics, width);
}

QString CDisplayName::elided(const QString &shown, const QFontMetrics &metrics, int width)
{
    // Measured as the windows measure the room they give it (whole pixels):
    // a text as wide as its place shows whole.
    if (metrics.horizontalAdvance(shown) <= width) {
        return shown;
    }
    // Cut at the end of what is read: the ellipsis goes inside a name's
    // isolate, so the cut name keeps its direction and nothing is drawn
    // into it.
    return metrics.elidedText(shown, Qt::ElideRight, std::max(0, width));
}

} // namespace helpers
} // namespace kd_app
