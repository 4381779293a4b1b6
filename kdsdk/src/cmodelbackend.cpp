/*
 * Answers the engine's backend calls from servers, accounts and meetings held in memory, filled
 * one by one through the add methods or all at once from a JSON file read with CJsonText. Calls
 * that read or change that state hold m_mutex for it. A sign-in issues a token that maps to the
 * account's username and to the server it was asked of; refresh, password, name and image calls
 * find the account through that token. With no server listed, every server address is accepted.
 * File reading, image decoding and drawing of an initials picture happen outside the lock.
 */
#include "cmodelbackend.h"

#include <QByteArray>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "cjsontext.h"

namespace kd {
namespace sdk {

namespace {

// A value that is not an array gives an empty list, and an item that is not a string gives an
// empty string in its place, so the list keeps the array's length.
std::vector<std::string> stringList(const QJsonValue &value)
{
    std::vector<std::string> result;
    for (const QJsonValue &item : value.toArray()) {
        result.push_back(item.toString().toStdString());
    }
    return result;
}

// The string under the key, or the fallback when the key is missing or holds no string (a number
// or null also gives the fallback).
std::string text(const QJsonObject &object, const char *key, const char *fallback = "")
{
    return object.value(QLatin1String(key)).toString(QString::fromUtf8(fallback)).toStdString();
}

// A plain picture with the account's initial, so that every account has an avatar.
std::string initialsImage(const std::string &name)
{
    // A 96 by 96 picture whose background hue is the name's hash modulo 360 (a hash of 725 gives
    // hue 5), so the same name draws the same colour; an empty name draws no letter.
    QImage image(96, 96, QImage::Format_RGB32);
    const uint hash = qHash(QByteArray::fromStdString(name));
    image.fill(QColor::fromHsv(int(hash % 360), 120, 200));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(name.c_str()).left(1).toUpper());
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

// Each stored name goes in, in the meeting's order.
CRemotePeople peopleOf(const KDModelMeeting &meeting)
{
    CRemotePeople people;
    for (const std::string &name : meeting.participants) {
        people.add(name);
    }
    return people;
}

} // namespace

// First entry with exactly that address, or nullptr. The pointer points into m_servers, so the
// caller holds m_mutex while it uses it.
const KDModelServer *CModelBackend::findServer(const std::string &address) const
{
    for (const KDModelServer &server : m_servers) {
        if (server.address == address) {
            return &server;
        }
    }
    return nullptr;
}

COutcome CModelBackend::getFeature(const std::string &server, unsigned port, kd::engine::AVFeature &feature)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (server.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    KDModelServer open;
    open.address = server;
    // With no server listed, any non-empty address stands for itself through a default-built
    // entry, so its feature fields are KDModelServer's defaults; once one is listed, an unlisted
    // address is unreachable. The port is never looked at.
    const KDModelServer *known = m_servers.empty() ? &open : findServer(server);
    if (!known) {
        return KD_ERR_SERVER_UNREACHABLE;
    }
    if (!known->hasFeatureRecord) {
        return KD_ERR_NO_FEATURE_RECORD;
    }
    feature.appServerType = known->appServerType;
    feature.version = known->version;
    feature.apiEnabled = known->apiEnabled;
    feature.passwordEncryptionWithAES = known->passwordEncryptionWithAES;
    feature.enableChangePassword = known->enableChangePassword;
    return KD_OK;
}

// SHA-256 in hex (64 characters) of the time in milliseconds, a counter raised on each call and
// this object's address, so two tokens made in the same millisecond still differ. Callers hold
// m_mutex, which guards the counter.
std::string CModelBackend::newToken()
{
    ++m_tokenCounter;
    const QByteArray seed = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '/' +
                            QByteArray::number(qulonglong(m_tokenCounter)) + '/' +
                            QByteArray::number(qulonglong(reinterpret_cast<quintptr>(this)));
    return QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().toStdString();
}

void CModelBackend::fillUser(const KDModelAccount &account, const std::string &server, const std::string &token,
                             kd::engine::KDUserInfo &user) const
{
    // Reset first, so no field of an earlier user survives. deviceId is userId plus 0x10000:
    // userId 5 gives 65541. appServerType and urlSuffixForPC are set only when the server is
    // listed.
    user = kd::engine::KDUserInfo();
    user.userId = account.userId;
    user.username = account.username;
    user.displayName = account.displayName.empty() ? account.username : account.displayName;
    user.org = account.org;
    user.email = account.email;
    user.callNumber = account.callNumber;
    user.vmr = account.vmr;
    user.sipUserName = account.username;
    user.deviceId = 0x10000 + account.userId;
    user.passwordChangeRequired = account.passwordChangeRequired;
    user.token = token;
    user.serverTime = uint64_t(QDateTime::currentMSecsSinceEpoch());
    user.p2pCall = true;
    const KDModelServer *known = findServer(server);
    if (known) {
        user.appServerType = known->appServerType;
        user.urlSuffixForPC = known->urlSuffixForPC;
    }
}

COutcome CModelBackend::ping(const std::string &host, unsigned port, size_t upload, size_t download,
                             std::chrono::milliseconds limit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The servers of the model answer at once; with none listed, every one does.
    return m_servers.empty() || findServer(host) ? COutcome() : COutcome(KD_ERR_SERVER_UNREACHABLE);
}

COutcome CModelBackend::signIn(const std::string &server, unsigned port, const std::string &username,
                               const std::string &password, kd::engine::KDUserInfo &user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checks go in this order: arguments, server, credentials, then account state. A wrong
    // password on a locked account therefore reads as wrong credentials; the lock shows only to
    // someone with the right password.
    if (server.empty() || username.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    if (!m_servers.empty() && !findServer(server)) {
        return KD_ERR_SERVER_UNREACHABLE;
    }
    const auto found = m_accounts.find(username);
    // An unknown account reads like a wrong password, so names cannot be probed.
    if (found == m_accounts.end() || found->second.password != password) {
        return COutcome::refused(KD_SERVER_ERROR_WRONG_CREDENTIALS, "Invalid username or password");
    }
    if (found->second.accountState == "locked") {
        return COutcome::refused(KD_SERVER_ERROR_ACCOUNT_LOCKED, "Account is locked");
    }
    if (found->second.accountState == "unused") {
        return COutcome::refused(KD_SERVER_ERROR_ACCOUNT_UNUSED, "Account is not used");
    }
    // Each sign-in adds a token of its own, so an account may hold several valid tokens at once;
    // each stays until refreshed or signed out.
    const std::string token = newToken();
    m_tokens[token] = username;
    m_tokenServers[token] = server;
    fillUser(found->second, server, token, user);
    return KD_OK;
}

// nullptr for an unknown token or one whose username names no account. Callers hold m_mutex.
KDModelAccount *CModelBackend::accountOfToken(const std::string &token)
{
    const auto owner = m_tokens.find(token);
    if (owner == m_tokens.end()) {
        return nullptr;
    }
    const auto account = m_accounts.find(owner->second);
    return account == m_accounts.end() ? nullptr : &account->second;
}

int CModelBackend::refreshUser(const std::string &token, kd::engine::KDUserInfo &user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const KDModelAccount *account = accountOfToken(token);
    if (!account) {
        return KD_ERR_NOT_SIGNED_IN;
    }
    // The server is read before the old token is erased. The token rotates: the old one is dropped
    // and a new one is issued for the same account and server, so a second refresh with the old
    // token gives KD_ERR_NOT_SIGNED_IN.
    const std::string server = m_tokenServers[token];
    const std::string fresh = newToken();
    m_tokens.erase(token);
    m_tokenServers.erase(token);
    m_tokens[fresh] = account->username;
    m_tokenServers[fresh] = server;
    fillUser(*account, server, fresh, user);
    return KD_OK;
}

// An unknown token changes nothing.
void CModelBackend::signOut(const std::string &token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tokens.erase(token);
    m_tokenServers.erase(token);
}

// A fixed policy that touches no shared state, so it takes no lock.
kd::engine::KDPasswordPolicy CModelBackend::passwordPolicy()
{
    kd::engine::KDPasswordPolicy policy;
    policy.minLength = 8;
    policy.maxLength = 32;
    policy.typeCount = 2;
    policy.specialChars = "~!@#$%^&*()_+-=";
    return policy;
}

COutcome CModelBackend::changePassword(const std::string &token, const std::string &oldPassword,
                                       const std::string &newPassword)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    KDModelAccount *account = accountOfToken(token);
    if (!account) {
        return COutcome(KD_ERR_NOT_SIGNED_IN);
    }
    // A success also clears passwordChangeRequired; tokens already issued stay valid.
    if (account->password != oldPassword) {
        return COutcome(KD_ERR_AUTH_FAILED);
    }
    account->password = newPassword;
    account->passwordChangeRequired = false;
    return COutcome();
}

int CModelBackend::changeDisplayName(const std::string &token, const std::string &displayName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    KDModelAccount *account = accountOfToken(token);
    if (!account) {
        return KD_ERR_NOT_SIGNED_IN;
    }
    account->displayName = displayName;
    return KD_OK;
}

COutcome CModelBackend::joinMeeting(const std::string &number, const std::string &password, const std::string &server,
                                    const KDJoinRequest & /*who*/, KDMeetingInfo &meeting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refusals are checked in order: no such meeting, a password the meeting has but the call left
    // empty, then a wrong password. The server and the request are not used.
    const auto found = m_meetings.find(number);
    if (found == m_meetings.end()) {
        return COutcome::refused(KD_SERVER_ERROR_MEETING_UNAVAILABLE, "The meeting does not exist or has ended");
    }
    if (!found->second.password.empty() && password.empty()) {
        return COutcome::refused(KD_SERVER_ERROR_MEETING_PASSWORD_REQUIRED, "The meeting password is required");
    }
    if (!found->second.password.empty() && found->second.password != password) {
        return COutcome::refused(KD_SERVER_ERROR_WRONG_MEETING_PASSWORD, "Wrong meeting password");
    }
    meeting.number = found->second.number;
    // A meeting stored without a name is named by its number.
    meeting.name = found->second.name.empty() ? found->second.number : found->second.name;
    meeting.participants = peopleOf(found->second);
    meeting.hosts = found->second.hosts;
    meeting.contentLocked = found->second.contentLocked;
    meeting.waitQueue = found->second.waitQueue;
    return KD_OK;
}

// A meeting given again through the control interface has the people it
// lists now: a test lets them come and go during a call.
bool CModelBackend::meetingParticipants(const KDMeetingInfo &meeting, CRemotePeople &others)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_meetings.find(meeting.number);
    if (found == m_meetings.end()) {
        return false;
    }
    others = peopleOf(found->second);
    return true;
}

COutcome CModelBackend::uploadUserImage(const std::string &token, const std::string &path)
{
    // The file is read and checked before the lock is taken, so a slow disk does not hold up other
    // calls; bytes that Qt cannot decode as an image are refused before any token is checked.
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        return KD_ERR_FILE;
    }
    const QByteArray bytes = file.readAll();
    if (QImage::fromData(bytes).isNull()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const KDModelAccount *account = accountOfToken(token);
    if (!account) {
        return KD_ERR_NOT_SIGNED_IN;
    }
    // Kept by username, so every token of the account sees the same picture.
    m_avatars[account->username] = bytes.toStdString();
    return KD_OK;
}

COutcome CModelBackend::downloadUserImage(const std::string &token, std::string &imageBytes)
{
    std::string username;
    {
        // The lock covers only the lookup; a stored picture is returned as it is.
        std::lock_guard<std::mutex> lock(m_mutex);
        const KDModelAccount *account = accountOfToken(token);
        if (!account) {
            return KD_ERR_NOT_SIGNED_IN;
        }
        username = account->username;
        const auto avatar = m_avatars.find(username);
        if (avatar != m_avatars.end()) {
            imageBytes = avatar->second;
            return KD_OK;
        }
    }
    // No picture stored: the initials picture is drawn after the lock is released, and is drawn
    // again on each such call.
    imageBytes = initialsImage(username);
    return KD_OK;
}

COutcome CModelBackend::uploadFeedback(const std::vector<std::string> &files, const std::string &contact,
                                       const std::string &description, const std::string &address,
                                       const std::function<void(int)> &progress)
{
    // Every file must exist before any progress is reported; their sizes are summed.
    if (files.empty()) {
        return KD_ERR_INVALID_ARGUMENT;
    }
    qint64 total = 0;
    for (const std::string &path : files) {
        QFile file(QString::fromLocal8Bit(path.c_str()));
        if (!file.exists()) {
            return KD_ERR_FILE;
        }
        total += file.size();
    }
    // The model keeps nothing; it only reports the steps a real upload goes through.
    progress(0);
    // Reports 0, 50 and 100; when every file is empty the middle step is 0 too, so one empty file
    // gives 0, 0, 100.
    progress(total > 0 ? 50 : 0);
    progress(100);
    return KD_OK;
}

void CModelBackend::addServer(const KDModelServer &server)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Appended without a check, so one address may be listed twice; findServer then finds the
    // first.
    m_servers.push_back(server);
}

void CModelBackend::addAccount(const KDModelAccount &account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An account with the same username replaces the earlier one.
    m_accounts[account.username] = account;
}

void CModelBackend::addMeeting(const KDModelMeeting &meeting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A meeting with the same number replaces the earlier one, which is how a test changes a
    // meeting's people during a call.
    m_meetings[meeting.number] = meeting;
}

bool CModelBackend::loadModel(const std::string &jsonPath)
{
    QFile file(QString::fromLocal8Bit(jsonPath.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = CJsonText::parse(file.readAll(), &error);
    // False only when the file cannot be opened, the text does not parse or its top level is no
    // object. After that the result is true: a missing section or one that is not an array adds
    // nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonObject root = document.object();
    // Each entry is added as it is read, taking the lock once per entry, so other calls may see a
    // model that is partly loaded. A missing key takes the default given here: version "1.0",
    // apiEnabled, enableChangePassword and hasFeatureRecord true, AES password encryption false.
    for (const QJsonValue &value : root.value(QLatin1String("servers")).toArray()) {
        const QJsonObject object = value.toObject();
        KDModelServer server;
        server.address = text(object, "address");
        server.version = text(object, "version", "1.0");
        server.appServerType = text(object, "appServerType");
        server.urlSuffixForPC = text(object, "urlSuffixForPC");
        server.apiEnabled = object.value(QLatin1String("apiEnabled")).toBool(true);
        server.passwordEncryptionWithAES = object.value(QLatin1String("passwordEncryptionWithAES")).toBool(false);
        server.enableChangePassword = object.value(QLatin1String("enableChangePassword")).toBool(true);
        server.hasFeatureRecord = object.value(QLatin1String("hasFeatureRecord")).toBool(true);
        addServer(server);
    }
    for (const QJsonValue &value : root.value(QLatin1String("accounts")).toArray()) {
        const QJsonObject object = value.toObject();
        KDModelAccount account;
        account.username = text(object, "username");
        account.password = text(object, "password");
        account.displayName = text(object, "displayName");
        account.userId = jsonUnsigned(object.value(QLatin1String("userId")));
        account.callNumber = text(object, "callNumber");
        account.email = text(object, "email");
        account.org = text(object, "org");
        account.vmr = text(object, "vmr");
        account.passwordChangeRequired = object.value(QLatin1String("passwordChangeRequired")).toBool(false);
        account.accountState = text(object, "accountState");
        addAccount(account);
    }
    for (const QJsonValue &value : root.value(QLatin1String("meetings")).toArray()) {
        const QJsonObject object = value.toObject();
        KDModelMeeting meeting;
        meeting.number = text(object, "number");
        meeting.name = text(object, "name");
        meeting.password = text(object, "password");
        meeting.participants = stringList(object.value(QLatin1String("participants")));
        meeting.hosts = stringList(object.value(QLatin1String("hosts")));
        meeting.contentLocked = object.value(QLatin1String("contentLocked")).toBool(false);
        // A waitQueue that is missing or not a number reads as 0.
        meeting.waitQueue = object.value(QLatin1String("waitQueue")).toInt(0);
        addMeeting(meeting);
    }
    return true;
}

} // namespace sdk
} // namespace kd
