#include "cjsontext.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kd {
namespace sdk {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";
const char kEscapedReplacement[] = "\\ufffd";

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 character at the start of text, or 0.
int wellFormedLength(const char *text, int available)
{
    const auto at = [text](int i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    // The second byte's range depends on the lead: no overlong forms, no
    // surrogates, nothing beyond U+10FFFF.
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (inRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (available < length || !inRange(at(1), low, high)) {
        return 0;
    }
    for (int i = 2; i < length; ++i) {
        if (!inRange(at(i), 0x80, 0xBF)) {
            return 0;
        }
    }
    return length;
}

// The value of four hex digits, or -1.
int hexQuad(const char *text, int available)
{
    if (available < 4) {
        return -1;
    }
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether containers nest deeper than the bound anywhere in the text, told
// in one pass before the parse. The parser's own hook for this would do, but
// with a hook it looks through the enclosing container's members at the end
// of every object: a list of many small objects (an answer of a few
// megabytes) would then take minutes.
bool nestsTooDeep(const QByteArray &text)
{
    const char *data = text.constData();
    const int size = text.size();
    int depth = 0;
    bool inString = false;
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (depth >= CJsonText::kMaxDepth) {
                return true;
            }
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

QByteArray CJsonText::mendStrings(const QByteArray &text)
{
    QByteArray mended;
    mended.reserve(text.size());
    const char *data = text.constData();
    const int size = text.size();
    bool inString = false;
    int i = 0;
    while (i < size) {
        const char c = data[i];
        if (!inString) {
            inString = c == '"';
            mended.append(c);
            ++i;
            continue;
        }
        if (c == '"') {
            inString = false;
            mended.append(c);
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < size && data[i + 1] == 'u') {
            const int unit = hexQuad(data + i + 2, size - i - 2);
            const bool pairFollows = isHighSurrogate(unit) && i + 7 < size && data[i + 6] == '\\' &&
                                     data[i + 7] == 'u' && isLowSurrogate(hexQuad(data + i + 8, size - i - 8));
            if (pairFollows) {
                mended.append(data + i, 12);
                i += 12;
            } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                mended.append(kEscapedReplacement);
                i += 6;
            } else {
                // Well-formed, or a syntax error the parser reports.
                mended.append(data + i, 2);
                i += 2;
            }
            continue;
        }
        if (c == '\\') {
            // Any other escape: the escaped character is taken as it is.
            mended.append(data + i, std::min(2, size - i));
            i += 2;
            continue;
        }
        const int length = wellFormedLength(data + i, size - i);
        if (length == 0) {
            mended.append(kReplacement);
            ++i;
            continue;
        }
        mended.append(data + i, length);
        i += length;
    }
    return mended;
}

QJsonDocument CJsonText::parse(const QByteArray &text, QJsonParseError *error)
{
    const QByteArray mended = mendStrings(text);
    // Deeper nesting is refused before anything is built.
    if (nestsTooDeep(mended)) {
        error->error = QJsonParseError::DeepNesting;
        error->offset = 0;
        return QJsonDocument();
    }
    const nlohmann::json json = nlohmann::json::parse(mended.cbegin(), mended.cend(), nullptr, false);
    if (json.is_discarded()) {
        error->error = QJsonParseError::IllegalValue;
        error->offset = 0;
        return QJsonDocument();
    }
    const std::string once = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QJsonDocument::fromJson(QByteArray::fromStdString(once), error);
}

} // namespace sdk
} // namespace kd
