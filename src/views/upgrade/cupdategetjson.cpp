#include "cupdategetjson.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "helpers/canswerrelay.h"
#include "helpers/chttpstatus.h"
#include "helpers/clogformat.h"
#include "models/ctrustedcertificates.h"

namespace kd_app {
namespace views {

namespace {

// Where servers put their reason: the conference server's error body first.
const char *const kReasonKeys[] = {"errorInfo", "errorMessage", "message"};

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// The reason a refusal gives, as one plain line of at most maxChars.
QString refusalTextOf(const QJsonObject &answer, int maxChars)
{
    QString reason;
    for (const char *key : kReasonKeys) {
        reason = answer.value(QLatin1String(key)).toString();
        if (!reason.trimmed().isEmpty()) {
            break;
        }
    }
    // One line of text: line breaks and other control characters go.
    QString line;
    for (const QChar c : reason) {
        line += (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
                 c.category() == QChar::Separator_Paragraph)
                    ? QLatin1Char(' ')
                    : c;
    }
    line = line.simplified();
    if (line.size() > maxChars) {
        line = line.left(maxChars - 1) + QChar(0x2026);
    }
    return line;
}

} // namespace

CUpdateGetJson::CUpdateGetJson()
{
    helpers::CAnswerRelay::serve(&m_networkManager);
}

CUpdateGetJson::~CUpdateGetJson() = default;

CUpdateGetJson *CUpdateGetJson::getInstance()
{
    // Never deleted: it belongs to the upgrade thread, which may be gone by
    // the time static objects are destroyed.
    static CUpdateGetJson *instance = new CUpdateGetJson();
    return instance;
}

bool CUpdateGetJson::sendRequest(const QString &url)
{
    m_bRefused = false;
    m_bUnreadable = false;
    m_refusalText.clear();
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    request.setSslConfiguration(models::CTrustedCertificates::sslConfiguration());
    QNetworkReply *reply = m_networkManager.get(request);
    models::CTrustedCertificates::checkServer(reply);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Read as it comes, so that a server sending without end never fills
    // the memory: past the limit the reply is given up.
    QByteArray body;
    bool tooLarge = false;
    const auto readBounded = [reply, &body, &tooLarge] {
        if (tooLarge) {
            return;
        }
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        body += reply->read(kMaxReplyBytes + 1 - body.size());
        if (announced > kMaxReplyBytes || body.size() > kMaxReplyBytes) {
            tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, &loop, readBounded);
    connect(reply, &QNetworkReply::readyRead, &loop, readBounded);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const int timeoutMs = s_replyTimeoutMs.load();
    timer.start(timeoutMs);
    if (!reply->isFinished()) {
        // Also ended by the thread's quit: a stop request cuts the wait short.
        loop.exec();
    }
    readBounded();
    const bool complete = reply->isFinished() && !tooLarge;
    if (tooLarge) {
        KD_WARN << "A reply of more than" << kMaxReplyBytes << "bytes, given up";
        body.clear();
    } else if (!complete) {
        KD_WARN << "No whole reply within" << timeoutMs << "ms, or the check was stopped";
        reply->abort();
        body.clear();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    KD_LOG << "response status code:" << status.toString();
    const QUrl replyUrl = reply->url();
    if (reply->error() != QNetworkReply::NoError) {
        KD_LOG << "error:" << reply->errorString();
    }
    delete reply;
    // The manager outlives this thread's work: its own thread goes now, not
    // while the application object is destroyed.
    m_networkManager.clearAccessCache();
    KD_LOG << "Url return:" << body.size() << "bytes:"
           << helpers::CLogFormat::oneLine(QString::fromUtf8(body.left(kLoggedReplyChars))).left(kLoggedReplyChars);
    // Without a status no server answered: a refused connection, a failed
    // handshake. One given up for its size did answer.
    if (!complete || !status.isValid()) {
        m_bUnreadable = tooLarge;
        return false;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    const QJsonObject answer = document.object();
    // A refusal in JSON is an answer too, only not one about versions.
    const QJsonValue errorCode = answer.value(QLatin1String("errorCode"));
    const bool errorCodeGiven = !errorCode.isUndefined() && !errorCode.isNull() && errorCode.toVariant().toInt() != 0;
    if (helpers::CHttpStatus::isGatewayFailure(status.toInt()) && !errorCodeGiven) {
        KD_WARN << "a gateway answered" << status.toString() << "for the server behind it";
        return false;
    }
    if (!isSuccess(status.toInt()) || errorCodeGiven) {
        m_bRefused = true;
        m_refusalText = refusalTextOf(answer, kMaxRefusalChars);
        KD_WARN << "refused, status:" << status.toString() << "errorCode:" << errorCode.toVariant().toString();
        return false;
    }
    if (error.error != QJsonParseError::NoError) {
        m_bUnreadable = true;
        return false;
    }
    m_bHasNdmVersion = answer.value(QLatin1String("VERSION")).isString();
    m_bHasServerVersion = answer.value(QLatin1String("version")).isString();
    m_platform = answer.value(QLatin1String("PLATFORM")).toString();
    m_ndmVersion = answer.value(QLatin1String("VERSION")).toString();
    m_ndmDownloadUrl = answer.value(QLatin1String("DOWNLOAD_URL")).toString();
    m_serverVersion = answer.value(QLatin1String("version")).toString();
    m_serverDownloadUrl = answer.value(QLatin1String("downloadUrl")).toString();
    m_replyUrl = replyUrl;
    return true;
}

} // namespace views
} // namespace kd_app
