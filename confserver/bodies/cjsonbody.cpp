#include "bodies/cjsonbody.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include <QJsonArray>

#include <nlohmann/json.hpp>

#include "bodies/cwholetext.h"

namespace confserver {

namespace {

using Json = nlohmann::json;

std::atomic<qint64> g_valuesRead{0};

// Builds Qt values as the parser reads them, so that nothing but the result
// and the containers still open is held: a document of the parser's own
// beside it costs some thirty times the text. Returning false ends the parse
// at once, so a refused body is not read on.
class CQtJsonBuilder
{
public:
    CQtJsonBuilder(int bodyBytes, const CJsonBody::CBounds &bounds)
        : m_bounds(bounds), m_containersLeft(CJsonBody::kContainers + bodyBytes / CJsonBody::kBytesPerContainer)
    {
    }
    ~CQtJsonBuilder() { g_valuesRead += m_values; }

    QJsonValue result() const { return m_result; }
    // The parse ended at a bound rather than at the end or a fault of the text.
    bool brokeBounds() const { return m_bBrokeBounds; }

    bool null() { return add(QJsonValue(QJsonValue::Null)); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(double(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(double(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t &) { return add(value); }
    bool string(Json::string_t &value) { return isShort(value) && add(QString::fromStdString(value)); }
    bool binary(Json::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t &key)
    {
        ++m_values;
        if (!isShort(key)) {
            return false;
        }
        m_open.back().key = QString::fromStdString(key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    struct COpen
    {
        bool object = false;
        QJsonObject members;
        QJsonArray items;
        QString key;
    };

    bool broke()
    {
        m_bBrokeBounds = true;
        return false;
    }
    bool isShort(const Json::string_t &text) { return text.size() <= size_t(m_bounds.textBytes) || broke(); }
    // Each array and object costs a hundred bytes or more as a Qt value,
    // whatever few bytes of text it is made of.
    bool open(bool object)
    {
        if (int(m_open.size()) >= m_bounds.depth || --m_containersLeft < 0) {
            return broke();
        }
        m_open.emplace_back();
        m_open.back().object = object;
        return true;
    }
    bool close()
    {
        COpen done = std::move(m_open.back());
        m_open.pop_back();
        --m_values;
        return done.object ? add(done.members) : add(done.items);
    }
    bool add(const QJsonValue &value)
    {
        ++m_values;
        if (m_open.empty()) {
            m_result = value;
            return true;
        }
        COpen &into = m_open.back();
        if (!into.object) {
            into.items.append(value);
            return into.items.size() <= m_bounds.items || broke();
        }
        // A repeated key keeps its last value, as browsers do. An object's
        // members are kept sorted, and a member that does not come last
        // moves all after it: their number is bounded.
        into.members.insert(into.key, value);
        return into.members.size() <= m_bounds.members || broke();
    }

    const CJsonBody::CBounds m_bounds;
    std::vector<COpen> m_open;
    int m_containersLeft;
    QJsonValue m_result;
    qint64 m_values = 0;
    bool m_bBrokeBounds = false;
};

CJsonBody::Read parseWithin(const QByteArray &body, const CJsonBody::CBounds &bounds, QJsonValue *value)
{
    CQtJsonBuilder builder(body.size(), bounds);
    if (!Json::sax_parse(body.cbegin(), body.cend(), &builder)) {
        return builder.brokeBounds() ? CJsonBody::Read::OverBounds : CJsonBody::Read::NotJson;
    }
    *value = builder.result();
    return CJsonBody::Read::Value;
}

// The body with every half of a surrogate pair that stands alone made
// U+FFFD, whether escaped ("\ud800", as Qt writes one) or as the three bytes
// of its code point (ED A0..BF 80..BF, no UTF-8 but as a writer of UTF-16
// units gives it): the text the server keeps of it anyway. Other bytes that
// are no UTF-8 stay, and the body is refused for them; the size stays too,
// and with it what the body may cost.
QByteArray inWholeCharacters(const QByteArray &body)
{
    QByteArray whole = CWholeText::mendJson(body);
    for (int i = 0; i + 2 < whole.size(); ++i) {
        if (uchar(whole.at(i)) == 0xED && (uchar(whole.at(i + 1)) & 0xE0) == 0xA0 &&
            (uchar(whole.at(i + 2)) & 0xC0) == 0x80) {
            whole.replace(i, 3, "\xEF\xBF\xBD");
            i += 2;
        }
    }
    return whole;
}

} // namespace

CJsonBody::Read CJsonBody::read(const QByteArray &body, const CBounds &bounds, QJsonValue *value)
{
    // Whatever a route allows, the bounds that keep any body's cost a small
    // multiple of its size hold.
    CBounds within = bounds;
    within.depth = std::min(bounds.depth, kMaxDepth);
    within.members = std::min(bounds.members, kMaxMembers);
    const Read read = parseWithin(body, within, value);
    if (read != Read::NotJson) {
        return read;
    }
    // The parser refuses half a character, which is a body's text still:
    // read once more in whole characters, a body costs at most twice as
    // much, and only one the parser refused.
    const QByteArray whole = inWholeCharacters(body);
    return whole == body ? Read::NotJson : parseWithin(whole, within, value);
}

CJsonBody::Read CJsonBody::readObject(const QByteArray &body, const CBounds &bounds, QJsonObject *object)
{
    QJsonValue value;
    const Read read = CJsonBody::read(body, bounds, &value);
    if (read != Read::Value) {
        return read;
    }
    if (!value.isObject()) {
        return Read::NotJson;
    }
    *object = value.toObject();
    return Read::Value;
}

bool CJsonBody::parse(const QByteArray &body, QJsonValue *value)
{
    return read(body, CBounds(), value) == Read::Value;
}

bool CJsonBody::parseObject(const QByteArray &body, QJsonObject *object)
{
    return readObject(body, CBounds(), object) == Read::Value;
}

qint64 CJsonBody::valuesRead()
{
    return g_valuesRead;
}

} // namespace confserver
