#include "cunrepeatablebody.h"

#include <cstring>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kd_app {
namespace helpers {

CUnrepeatableBody::CUnrepeatableBody(const QByteArray &content, QObject *parent) : QIODevice(parent), m_content(content)
{
    open(QIODevice::ReadOnly);
}

QNetworkReply *CUnrepeatableBody::send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &verb,
                                       const QByteArray &content)
{
    // Read as Qt sends it, not copied into a buffer of Qt's own that it
    // could send from again.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, content.size());
    auto *body = new CUnrepeatableBody(content);
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, body);
    body->setParent(reply);
    return reply;
}

qint64 CUnrepeatableBody::bytesAvailable() const
{
    return m_content.size() - m_read + QIODevice::bytesAvailable();
}

bool CUnrepeatableBody::atEnd() const
{
    return m_read >= m_content.size() && QIODevice::bytesAvailable() == 0;
}

qint64 CUnrepeatableBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, qint64(m_content.size()) - m_read);
    if (count <= 0) {
        // All of it went: the end, as of a file.
        return -1;
    }
    std::memcpy(data, m_content.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}

qint64 CUnrepeatableBody::writeData(const char *, qint64)
{
    return -1;
}

} // namespace helpers
} // namespace kd_app
