/*
 * Reads replies of the conference-management API into the records of ucmdata.h. Small readers in
 * the anonymous namespace each take one key and check its JSON type and, for numbers, the range of
 * the target integer, so a bad value yields the record's empty value instead of an undefined
 * conversion. Each readJson overwrites every field it reads from that field's own key, so a reused
 * record keeps nothing of an earlier reply. User and contact image paths go through
 * CServerName::onServer with the server URL, and a participant's avatar address is built by
 * avatarAddress.
 */
#include "ucmdata.h"

#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include "models/cservername.h"

namespace {

// Numbers from the server are doubles; one that the record's integer cannot
// hold (1e300, a negative stamp) reads as missing, never as whatever an
// out-of-range conversion happens to give. NaN is never in range.
bool fits(const QJsonValue &value, double lowest, double beyondHighest)
{
    const double number = value.toDouble();
    return value.isDouble() && number >= lowest && number < beyondHighest;
}

int readInt(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    // The bounds are int's exact limits with the top one excluded, so 2147483647 reads as itself
    // and 2147483648 reads as 0.
    return fits(value, -2147483648.0, 2147483648.0) ? value.toInt(0) : 0;
}

QString readText(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toString();
}

bool readFlag(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toBool(false);
}

// Times arrive as numbers of ms; the fraction is cut toward zero.
qint64 readTime(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    // Both bounds are plus and minus 2^63, which doubles hold exactly, and the top is excluded so
    // the cast never overflows: 1700000000123.0 becomes 1700000000123.
    return fits(value, -9223372036854775808.0, 9223372036854775808.0) ? qint64(value.toDouble()) : 0;
}

// Servers send modification stamps as numbers or as texts of digits.
quint32 readStamp(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isDouble()) {
        // The range is widened by half a unit to match the rounding: -0.4 gives 0 and 4294967295.4
        // gives 4294967295, while 4294967295.5 and above read as 0.
        return fits(value, -0.5, 4294967295.5) ? quint32(qRound64(value.toDouble())) : 0;
    }
    // A text such as "1712" is parsed as an unsigned number; a text that is not one, or a missing
    // key, gives 0.
    return value.toVariant().toUInt();
}

} // namespace

void ucmuserData::readJson(const QJsonObject &json, const QString &serverUrl)
{
    id = readInt(json, "id");
    name = readText(json, "name");
    password = readText(json, "password");
    displayName = readText(json, "displayName");
    email = readText(json, "email");
    telephone = readText(json, "telephone");
    cellphone = readText(json, "cellphone");
    description = readText(json, "description");
    callNumber = readText(json, "callNumber");
    imageURL = kd_app::models::CServerName::onServer(serverUrl, readText(json, "imageURL"));
    lastModifiedTime = readStamp(json, "lastModifiedTime");
    systemmanager = readFlag(json, "systemmanager");
    vmr = readText(json, "vmr");
    sipUserName = readText(json, "sipUserName");
    sipAuthName = readText(json, "sipAuthName");
    sipPassword = readText(json, "sipPassword");
    status = readInt(json, "status");
    passwordModifiedByUser = readFlag(json, "passwordModifiedByUser");
    company = readInt(json, "company");
    companyShortName = readText(json, "companyShortName");
    endpointId = readInt(json, "endpointId");
}

void ucmcontactData::readJson(const QJsonObject &json, const QString &serverUrl)
{
    id = readInt(json, "id");
    name = readText(json, "name");
    ownerId = readInt(json, "ownerId");
    email = readText(json, "email");
    telephone = readText(json, "telephone");
    cellphone = readText(json, "cellphone");
    userId = readInt(json, "userId");
    lastModifiedTime = readStamp(json, "lastModifiedTime");
    userName = readText(json, "userName");
    h323ConfNumber = readText(json, "h323ConfNumber");
    sipConfNumber = readText(json, "sipConfNumber");
    pstn = readText(json, "pstn");
    callNumber = readText(json, "callNumber");
    imageURL = kd_app::models::CServerName::onServer(serverUrl, readText(json, "imageURL"));
    status = readText(json, "status");
}

void ucmconferenceData::readJson(const QJsonObject &json)
{
    id = readInt(json, "id");
    name = readText(json, "name");
    startTime = readTime(json, "startTime");
    duration = readInt(json, "duration");
    numericId = readInt(json, "numericId");
    confPassword = readText(json, "confPassword");
    remarks = readText(json, "remarks");
    status = readText(json, "status");
    // Cleared first because the loop only appends; a reused record would otherwise keep the ids of
    // its last reply.
    userIds.clear();
    // A missing or non-array users value iterates as empty; elements that are not objects are
    // skipped, and an object without an id adds 0.
    for (const QJsonValue &user : json.value(QLatin1String("users")).toArray()) {
        if (user.isObject()) {
            userIds.append(readInt(user.toObject(), "id"));
        }
    }
    // A missing applicant becomes an empty object, which leaves id 0 and empty names.
    const QJsonObject applicant = json.value(QLatin1String("applicant")).toObject();
    applicantId = readInt(applicant, "id");
    applicantName = readText(applicant, "name");
    applicantDisplayName = readText(applicant, "displayName");
}

void ucmParticipantData::readJson(const QJsonObject &json, const QString &serverUrl, const QString &token)
{
    userId = readInt(json, "userId");
    name = readText(json, "name");
    videoMode = readFlag(json, "videoMode");
    // Must follow the userId line: the address is built from the id just read, not from a key of
    // the reply.
    avatarUrl = avatarAddress(serverUrl, userId, token);
    sipUserName = readText(json, "sipUserName");
    halfDuplex = readFlag(json, "halfDuplex");
    userLastModifiedTime = readTime(json, "userLastModifiedTime");
}

QString ucmParticipantData::avatarAddress(const QString &serverUrl, int userId, const QString &token)
{
    // Built piece by piece so that a token holding "&", "#" or "%1" cannot
    // change the address.
    QUrl url(serverUrl, QUrl::TolerantMode);
    // Trailing slashes are cut so the join has exactly one: for user 7, a base path of "/app/"
    // gives "/app/userFiles/avatar/7.jpg".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QStringLiteral("/userFiles/avatar/%1.jpg").arg(userId));
    QUrlQuery query;
    // The token is percent-encoded before it goes into the query, so a "&", "#" or "=" in it
    // cannot split off another item or start a fragment.
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}
