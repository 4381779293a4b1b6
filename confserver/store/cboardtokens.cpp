/*
 * Keeps each whiteboard token's state under three indexes: by the token itself, by the sign-in it
 * was issued for (oldest first), and by user, meeting and device. issue makes room by forgetting
 * the device's earlier token and, at kPerSignIn, the sign-in's oldest, then files the new token in
 * all three. forget takes a token out of all three, so no index names a token the others lack.
 * expire only flags a token, which stays findable until it is forgotten.
 */
#include "store/cboardtokens.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include "store/csignins.h"

namespace confserver {

namespace {

// Builds "user/meeting/device": user 7, meeting 80001 and device "42" give "7/80001/42".
QString deviceKey(const CAcsGrant &grant)
{
    return QStringLiteral("%1/%2/%3").arg(grant.userId).arg(grant.meetingNumber).arg(grant.deviceId);
}

} // namespace

const CBoardTokens::CState *CBoardTokens::find(const QString &jwt) const
{
    const auto found = m_tokens.find(jwt);
    return found == m_tokens.end() ? nullptr : &found->second;
}

QString CBoardTokens::ofDevice(const CAcsGrant &grant) const
{
    const auto given = m_ofDevice.find(deviceKey(grant));
    return given == m_ofDevice.end() ? QString() : given->second;
}

QString CBoardTokens::issue(const CAcsGrant &grant, const QString &issuer, qint64 nowMs)
{
    forget(ofDevice(grant));
    std::deque<QString> &issued = m_ofSignIn[issuer];
    // A sign-in already at kPerSignIn tokens loses its oldest, so it holds at most kPerSignIn - 1
    // before the new one is added.
    if (issued.size() >= size_t(kPerSignIn)) {
        forget(issued.front());
    }
    // iat is whole seconds: nowMs 90500 gives 90.
    const QJsonObject claims{
        {"sub", grant.userId}, {"conf", grant.meetingNumber}, {"dev", grant.deviceId}, {"iat", nowMs / 1000}};
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact);
    // The head names the account of the sign-in, as its token does, for the
    // front to count the account's board readers as one.
    const QJsonObject head{{"alg", "HS256"}, {"typ", "JWT"}, {"kid", CSignIns::accountKeyOf(issuer)}};
    const QByteArray header = QJsonDocument(head).toJson(QJsonDocument::Compact);
    const auto base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray signedPart = header.toBase64(base64) + '.' + payload.toBase64(base64);
    // The signature is a SHA-256 digest of the two encoded parts followed by the issuer's sign-in
    // token, base64url-encoded as the third part.
    const QByteArray signature = QCryptographicHash::hash(signedPart + issuer.toUtf8(), QCryptographicHash::Sha256);
    const QString jwt = QString::fromLatin1(signedPart + '.' + signature.toBase64(base64));
    m_tokens[jwt] = CState{grant, issuer, false};
    m_ofSignIn[issuer].push_back(jwt);
    m_ofDevice[deviceKey(grant)] = jwt;
    return jwt;
}

void CBoardTokens::forget(QString jwt)
{
    const auto found = m_tokens.find(jwt);
    if (found == m_tokens.end()) {
        return;
    }
    const auto device = m_ofDevice.find(deviceKey(found->second.grant));
    // The device entry may already name a newer token, so it is erased only while it still names
    // this one.
    if (device != m_ofDevice.end() && device->second == jwt) {
        m_ofDevice.erase(device);
    }
    const auto issued = m_ofSignIn.find(found->second.issuer);
    if (issued != m_ofSignIn.end()) {
        issued->second.erase(std::remove(issued->second.begin(), issued->second.end(), jwt), issued->second.end());
        if (issued->second.empty()) {
            m_ofSignIn.erase(issued);
        }
    }
    m_tokens.erase(found);
}

void CBoardTokens::forgetOfSignIn(const QString &issuer)
{
    // Whiteboard tokens live no longer than the sign-in they were issued for.
    const auto boards = m_ofSignIn.find(issuer);
    if (boards == m_ofSignIn.end()) {
        return;
    }
    // Copied, because forget edits this deque and erases it from m_ofSignIn once it empties.
    const std::deque<QString> jwts = boards->second;
    for (const QString &jwt : jwts) {
        forget(jwt);
    }
}

void CBoardTokens::expire(const QString &jwt)
{
    const auto found = m_tokens.find(jwt);
    if (found != m_tokens.end()) {
        // Only flagged: the entry stays, so find still returns it until forget.
        found->second.expired = true;
    }
}

int CBoardTokens::count() const
{
    return int(m_tokens.size());
}

void CBoardTokens::clear()
{
    m_tokens.clear();
    m_ofSignIn.clear();
    m_ofDevice.clear();
}

} // namespace confserver
