#pragma once

#include <limits>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

namespace confserver {

// Reads request bodies. Bodies come from anyone who can reach the server,
// so they are not handed to QJsonDocument: its parser keeps memory for
// every repeated key of an object until the process ends. A repeated key
// here keeps its last value, as browsers do. What a body becomes is a small
// multiple of its size, and a body is refused as soon as it breaks a bound.
class CJsonBody
{
public:
    // Nesting deeper than this is refused rather than followed.
    static constexpr int kMaxDepth = 64;
    // Members of one object (each request's objects are records of a few
    // fields): one inserted out of order moves those after it.
    static constexpr int kMaxMembers = 256;
    // Arrays and objects of a body: this many, and one more for every so
    // many bytes of it.
    static constexpr int kContainers = 16;
    static constexpr int kBytesPerContainer = 64;

    // What a route's body may hold, narrower than the bounds above. The
    // parse ends at the first value past one, so that a body the route
    // would refuse costs no more than the largest it takes.
    struct CBounds
    {
        int depth = kMaxDepth;
        int members = kMaxMembers;
        // Of one array.
        int items = std::numeric_limits<int>::max();
        // Of one text or key, in UTF-8.
        int textBytes = std::numeric_limits<int>::max();
    };

    enum class Read {
        Value,
        NotJson,
        // A bound was broken: the rest of the body was not read.
        OverBounds,
    };

    // False, leaving *value alone, when the text is not one JSON value.
    static bool parse(const QByteArray &body, QJsonValue *value);
    static bool parseObject(const QByteArray &body, QJsonObject *object);
    static Read read(const QByteArray &body, const CBounds &bounds, QJsonValue *value);
    static Read readObject(const QByteArray &body, const CBounds &bounds, QJsonObject *object);

    // The values and keys every parse of the process has read: what bodies
    // cost before they were taken or refused.
    static qint64 valuesRead();
};

} // namespace confserver
