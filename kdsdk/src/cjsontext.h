#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace kd {
namespace sdk {

// Reads JSON text from outside (server replies, model files). Qt 5.15's
// parser leaks memory on an object with a repeated key, so the text is read
// first by a parser without that fault and handed to Qt with every key once
// (the last value of a repeated key, as Qt would keep it).
//
// One broken character in a string (an escaped half of a surrogate pair, a
// byte that is no UTF-8) reads as U+FFFD: a participant's name cut in the
// middle of a character must not cost everyone else the whole list. Syntax
// errors and nesting deeper than kMaxDepth still refuse the document.
class CJsonText
{
public:
    static constexpr int kMaxDepth = 256;

    static QJsonDocument parse(const QByteArray &text, QJsonParseError *error);
    // The text with every broken character inside its strings replaced, so
    // that a strict parser reads it; the rest is left as it is.
    static QByteArray mendStrings(const QByteArray &text);
};

} // namespace sdk
} // namespace kd
