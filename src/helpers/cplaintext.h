#pragma once

#include <QString>

namespace kd_app {
namespace helpers {

// Text from outside the client (servers, other users, other programs' window
// titles) for the places that guess by themselves whether a text is markup
// and cannot be told otherwise.
class CPlainText
{
public:
    CPlainText() = delete;

    // A tooltip that shows exactly these characters, blanks and line breaks
    // included; empty for an empty text, so that no tooltip shows. Escaping
    // alone is not enough: a tooltip reads "a &amp; b" as plain text and
    // "&lt;b&gt;" as markup, so the result is always markup.
    static QString toolTip(const QString &text);
};

} // namespace helpers
} // namespace kd_app
