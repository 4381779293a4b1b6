#include "cjsonbody.h"

#include <utility>
#include <vector>

#include <QJsonArray>

#include <nlohmann/json.hpp>

namespace confserver {

namespace {

using Json = nlohmann::json;

// Builds Qt values as the parser reads them, so that nothing but the result
// and the containers still open is held: a document of the parser's own
// beside it costs some thirty times the text. Returning false ends the parse
// at once, so a refused body is not read on.
class CQtJsonBuilder
{
public:
    explicit CQtJsonBuilder(int bodyBytes)
        : m_containersLeft(CJsonBody::kContainers + bodyBytes / CJsonBody::kBytesPerContainer)
    {
    }

    QJsonValue result() const { return m_result; }

    bool null() { return add(QJsonValue(QJsonValue::Null)); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(double(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(double(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t &) { return add(value); }
    bool string(Json::string_t &value) { return add(QString::fromStdString(value)); }
    bool binary(Json::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t &key)
    {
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

    // Each array and object costs a hundred bytes or more as a Qt value,
    // whatever few bytes of text it is made of.
    bool open(bool object)
    {
        if (int(m_open.size()) >= CJsonBody::kMaxDepth || --m_containersLeft < 0) {
            return false;
        }
        m_open.emplace_back();
        m_open.back().object = object;
        return true;
    }
    bool close()
    {
        COpen done = std::move(m_open.back());
        m_open.pop_back();
        return done.object ? add(done.members) : add(done.items);
    }
    bool add(const QJsonValue &value)
    {
        if (m_open.empty()) {
            m_result = value;
            return true;
        }
        COpen &into = m_open.back();
        if (!into.object) {
            into.items.append(value);
            return true;
        }
        // A repeated key keeps its last value, as browsers do. An object's
        // members are kept sorted, and a member that does not come last
        // moves all after it: their number is bounded.
        into.members.insert(into.key, value);
        return into.members.size() <= CJsonBody::kMaxMembers;
    }

    std::vector<COpen> m_open;
    int m_containersLeft;
    QJsonValue m_result;
};

} // namespace

bool CJsonBody::parse(const QByteArray &body, QJsonValue *value)
{
    CQtJsonBuilder builder(body.size());
    if (!Json::sax_parse(body.cbegin(), body.cend(), &builder)) {
        return false;
    }
    *value = builder.result();
    return true;
}

bool CJsonBody::parseObject(const QByteArray &body, QJsonObject *object)
{
    QJsonValue value;
    if (!parse(body, &value) || !value.isObject()) {
        return false;
    }
    *object = value.toObject();
    return true;
}

} // namespace confserver
