#include "bodies/cwholetext.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace confserver {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isSurrogateEscape(const QByteArray &json, int at, ushort *unit)
{
    if (at + 6 > json.size() || json.at(at + 1) != 'u') {
        return false;
    }
    bool hex = false;
    *unit = json.mid(at + 2, 4).toUShort(&hex, 16);
    return hex && QChar::isSurrogate(*unit);
}

} // namespace

QString CWholeText::clean(const QString &text)
{
    QString cleaned = text;
    for (int i = 0; i < cleaned.size(); ++i) {
        const QChar unit = cleaned.at(i);
        if (!unit.isSurrogate()) {
            continue;
        }
        if (unit.isHighSurrogate() && i + 1 < cleaned.size() && cleaned.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        cleaned[i] = QChar(kReplacement);
    }
    return cleaned;
}

QString CWholeText::cut(const QString &text, int maxUnits)
{
    const QString cleaned = clean(text);
    if (cleaned.size() <= maxUnits) {
        return cleaned;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
    graphemes.setPosition(maxUnits);
    if (!graphemes.isAtBoundary()) {
        graphemes.toPreviousBoundary();
    }
    int end = std::max(0, graphemes.position());
    if (end == 0) {
        // One character longer than the whole limit (a letter with a
        // hundred marks): cut it where a code point ends.
        end = cleaned.at(maxUnits).isLowSurrogate() ? maxUnits - 1 : maxUnits;
    }
    return cleaned.left(end);
}

QByteArray CWholeText::mendJson(QByteArray json)
{
    // Qt writes every character but the controls, quotes and backslashes as
    // UTF-8 and escapes a surrogate only when it stands alone. A pair
    // escaped whole (another writer's way) is left as it is.
    if (!json.contains("\\u")) {
        return json;
    }
    for (int i = 0; i + 1 < json.size(); ++i) {
        if (json.at(i) != '\\') {
            continue;
        }
        ushort unit = 0;
        if (!isSurrogateEscape(json, i, &unit)) {
            ++i; // the escaped character, a backslash among them
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 12 <= json.size() && json.at(i + 6) == '\\') {
            ushort next = 0;
            if (isSurrogateEscape(json, i + 6, &next) && QChar::isLowSurrogate(next)) {
                i += 11;
                continue;
            }
        }
        json.replace(i + 2, 4, "fffd");
        i += 5;
    }
    return json;
}

} // namespace confserver
