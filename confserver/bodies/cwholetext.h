#pragma once

#include <QByteArray>
#include <QString>

namespace confserver {

// Text from outside the server (names, descriptions, what a ring says) as
// it is kept and answered to everyone else: whole characters only. Half a
// character in one name would make a strict reader refuse the whole list
// that carries it, and with it every other participant's join.
class CWholeText
{
public:
    // Every half of a surrogate pair without its other half becomes U+FFFD,
    // as a UTF-8 decoder does with a broken sequence: the rest of the text
    // is kept, and the reader sees that something was there.
    static QString clean(const QString &text);
    // At most maxUnits UTF-16 units of the cleaned text, ended where a
    // character (grapheme: a flag or an accented letter stays whole) ends;
    // a first character longer than that is cut where a code point ends.
    static QString cut(const QString &text, int maxUnits);
    // A JSON text as Qt writes it, with every escaped lone surrogate
    // ("\ud83d") replaced by "\ufffd": what leaves the server is always
    // well-formed UTF-8 JSON, whatever a stored text holds.
    static QByteArray mendJson(QByteArray json);
};

} // namespace confserver
