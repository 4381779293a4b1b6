#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace kd_app {
namespace helpers {

// The body of a request that Qt must send once at most. Qt sends a request
// again, on a new connection, when its connection closes before any answer
// came, whatever the verb: but the server may have taken the request and
// failed before its answer, and a change sent twice is made twice (two
// meetings of one title). Qt reads a body from the start again for that,
// and this one cannot be: the reply then ends with
// QNetworkReply::ContentReSendError instead. An empty body counts too, so
// that a change without content is not repeated either.
class CUnrepeatableBody : public QIODevice
{
    Q_OBJECT

public:
    explicit CUnrepeatableBody(const QByteArray &content, QObject *parent = nullptr);

    // Sends the request with verb and content on manager, never twice; the
    // body belongs to the reply.
    static QNetworkReply *send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &verb,
                               const QByteArray &content);

    bool isSequential() const override { return true; }
    qint64 size() const override { return m_content.size(); }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    // Never: the body went once already when Qt asks for it again.
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    const QByteArray m_content;
    qint64 m_read = 0;
};

} // namespace helpers
} // namespace kd_app
