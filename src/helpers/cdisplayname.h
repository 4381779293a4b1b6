#pragma once

#include <QString>

class QFontMetrics;

namespace kd_app {
namespace helpers {

// A name from outside the client (another user's, a meeting member's, a
// caller's) as it may be drawn beside the program's own text.
class CDisplayName
{
public:
    CDisplayName() = delete;

    // The name without the characters that set the direction of the text
    // around them (embeddings, overrides, isolates): with them, a name could
    // be drawn reversed and pose as another. A name written right to left
    // is isolated from its surroundings (first strong isolate ... pop
    // directional isolate), so that it reorders nothing beside it; any
    // other name stays as it is.
    static QString isolated(const QString &name);
    // The name as isolated() gives it, ended with an ellipsis where it is
    // wider than width in that font: drawn in a place that wide, it ends
    // inside it rather than being cut at its edge.
    static QString fitted(const QString &name, const QFontMetrics &metrics, int width);
    // A text made of names as isolated() gives them and the program's own
    // words around them, ended with an ellipsis as fitted() ends a name.
    static QString elided(const QString &shown, const QFontMetrics &metrics, int width);
};

} // namespace helpers
} // namespace kd_app
