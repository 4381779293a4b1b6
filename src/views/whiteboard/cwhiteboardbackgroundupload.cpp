/*
 * Uploads a picture the user picks as the whiteboard's background to the call's server, as a
 * multipart form posted with the call's JSON web token in a "jwt" cookie. slotClickedSelect builds
 * the access manager, the form and the file for one upload at a time, and a click while they exist
 * is refused. When the reply finishes, the slot frees all three through reset, emits
 * sigBackgroundUploaded only on HTTP 200, and emits sigUploadFinished with the status either way.
 */
#include "cwhiteboardbackgroundupload.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "helpers/canswerrelay.h"
#include "helpers/clogformat.h"
#include "helpers/creplylimit.h"
#include "models/ccallcontroller.h"
#include "models/ctrustedcertificates.h"
#include "views/base/cfiledialogs.h"
#include "views/call/ccalldialogguard.h"

namespace kd_app {
namespace views {

using helpers::CLogFormat;
using models::CCallController;

CWhiteBoardBackgroundUpload::CWhiteBoardBackgroundUpload(QWidget *window) : QObject(window), m_pWindow(window)
{
}

CWhiteBoardBackgroundUpload::~CWhiteBoardBackgroundUpload()
{
    // The access manager ends its running request before the form and the
    // file it reads from go.
    delete m_pNam4UploadBackground;
    delete m_pMultiPart4UploadBackground;
    delete m_pFile4UploadBackground;
}

QUrl CWhiteBoardBackgroundUpload::uploadUrl(const QString &server)
{
    QUrl url(server);
    url.setPath(url.path() + QStringLiteral("/acs/upload"));
    return url;
}

void CWhiteBoardBackgroundUpload::slotClickedSelect()
{
    // A live manager marks a running upload; reset sets it back to null.
    if (m_pNam4UploadBackground) {
        KD_WARN << "m_pNam4UploadBackground is not null, maybe another uploading is running";
        return;
    }
    m_pNam4UploadBackground = new QNetworkAccessManager(this);
    helpers::CAnswerRelay::serve(m_pNam4UploadBackground);
    connect(m_pNam4UploadBackground, &QNetworkAccessManager::finished, this,
            &CWhiteBoardBackgroundUpload::slotOnUploadBackgroundFinished);

    // The form has no parent: reset or the destructor frees it.
    m_pMultiPart4UploadBackground = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // Every part is labelled as background.jpg, whatever file is chosen.
    part.setRawHeader("Content-Type", "image/jpg;");
    part.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"background.jpg\"");

    // The file dialog blocks, so the guard is taken before it opens and asked once it closes.
    const CCallDialogGuard guard(m_pWindow);
    const QString path =
        CFileDialogs::openFileName(m_pWindow, tr("Choose to upload picture"), CFileDialogs::picturesFolder(),
                                   tr("Image files(*.jpg *.png *.jpeg);;All files (*.*)"));
    if (guard.callEnded()) {
        // Its token would put the picture on a board that is gone.
        KD_LOG << "The call ended while a picture was chosen, nothing sent";
        reset();
        return;
    }
    const CCallController &call = CCallController::getInstance();
    // The token is read only after the guard check, so it is the token of the call still running.
    const QList<QNetworkCookie> cookies{QNetworkCookie(QByteArrayLiteral("jwt"), call.getAcsJsonWebToken().toUtf8())};

    m_pFile4UploadBackground = new QFile(path);
    // An empty path ends here like an unreadable file: reset frees the manager, form and file, so
    // the next click is accepted.
    if (path.isEmpty() || !m_pFile4UploadBackground->open(QIODevice::ReadOnly)) {
        KD_WARN << "Open file error!!! strFilePath:" << CLogFormat::oneLine(path);
        reset();
        return;
    }
    // The form reads the body from the open file while posting, so the file must live until reset.
    part.setBodyDevice(m_pFile4UploadBackground);
    m_pMultiPart4UploadBackground->append(part);

    QNetworkRequest request(uploadUrl(call.getAcsServer()));
    request.setSslConfiguration(models::CTrustedCertificates::sslConfiguration());
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    // The request is aborted if no data moves for this long; the finished slot still runs then.
    request.setTransferTimeout(m_nTransferTimeoutMs);
    KD_LOG << "url:" << request.url().toDisplayString() << ", file:" << CLogFormat::oneLine(path)
           << ", size:" << m_pFile4UploadBackground->size();
    // The answer is a word of the server's, never more than a little.
    QNetworkReply *reply = m_pNam4UploadBackground->post(request, m_pMultiPart4UploadBackground);
    models::CTrustedCertificates::checkServer(reply);
    helpers::CReplyLimit::bound(reply, 1024 * 1024);
}

void CWhiteBoardBackgroundUpload::slotOnUploadBackgroundFinished(QNetworkReply *reply)
{
    // With no HTTP answer at all (a network error, a timeout or a refused certificate) the
    // attribute is empty and the status reads 0.
    const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    KD_LOG << "statusCode:" << statusCode << ", error:" << reply->error();
    const QString refusal = models::CTrustedCertificates::refusal(reply);
    if (!refusal.isEmpty()) {
        KD_WARN << "refused, host:" << reply->url().host() << ", errors:" << refusal;
    }
    // The reply is still inside its finished signal here, so it is deleted later rather than at
    // once.
    reply->deleteLater();
    // Reset runs before the signals, so a slot that reacts to them can start another upload
    // straight away.
    reset();
    if (statusCode == 200) {
        emit sigBackgroundUploaded();
    }
    emit sigUploadFinished(statusCode);
}

void CWhiteBoardBackgroundUpload::reset()
{
    // Once unparented, the manager no longer goes with this object; its deferred deletion alone
    // frees it, after the current signal delivery returns.
    m_pNam4UploadBackground->setParent(nullptr);
    m_pNam4UploadBackground->deleteLater();
    m_pMultiPart4UploadBackground->deleteLater();
    if (m_pFile4UploadBackground) {
        m_pFile4UploadBackground->deleteLater();
    }
    // With all three null no upload counts as running, and the destructor finds nothing left to
    // delete.
    m_pNam4UploadBackground = nullptr;
    m_pMultiPart4UploadBackground = nullptr;
    m_pFile4UploadBackground = nullptr;
}

} // namespace views
} // namespace kd_app
