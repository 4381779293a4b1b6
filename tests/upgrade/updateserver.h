#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <zlib.h>

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>

#include "cconfserver.h"

// What the server sends of a stalled body before it falls silent.
constexpr size_t kStalledPrefix = 1024;
// The pause before each byte of a trickled body: far below any stall limit.
constexpr std::chrono::milliseconds kTricklePause{200};
// What a flood sends at most, as the client takes it (inflated): the server
// stops by itself, whatever the client does.
constexpr size_t kFloodBytes = size_t(512) << 20;
constexpr size_t kFloodChunk = size_t(1) << 20;

// How the update server answers one path.
struct CAnswer
{
    enum class Kind {
        Whole,              // the body with a length
        Endless,            // chunks without a length, for ever
        Stalled,            // the length of the body, its first bytes, then nothing
        Trickle,            // the length of the body, then a byte at a time, slowly
        TrickleUnannounced, // chunks of a byte, slowly, for ever
        Flood,              // chunks without a length as fast as they go, up to kFloodBytes
    };
    int status = 200;
    QByteArray body;
    Kind kind = Kind::Whole;
    // Sent gzip-compressed ("Content-Encoding: gzip"), whatever was asked for.
    bool gzip = false;
};

// An endless gzip stream of zeros: a mebibyte of them in about a kibibyte.
class CZeroGzip
{
public:
    CZeroGzip()
    {
        // 16 + window bits: a gzip header and trailer around the deflate stream.
        m_ready =
            deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~CZeroGzip() { deflateEnd(&m_stream); }
    CZeroGzip(const CZeroGzip &) = delete;
    CZeroGzip &operator=(const CZeroGzip &) = delete;

    // The compressed form of the next kFloodChunk zeros.
    std::string next()
    {
        static const std::string zeros(kFloodChunk, '\0');
        std::string out(kFloodChunk / 64, '\0');
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        m_stream.avail_in = uInt(zeros.size());
        std::string compressed;
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
            m_stream.avail_out = uInt(out.size());
            if (!m_ready || deflate(&m_stream, Z_SYNC_FLUSH) == Z_STREAM_ERROR) {
                return std::string();
            }
            compressed.append(out.data(), out.size() - m_stream.avail_out);
        } while (m_stream.avail_out == 0);
        return compressed;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

// An update server that misbehaves as each case asks, over HTTPS with the
// test authority's certificate or over plain HTTP.
class CUpdateServer
{
public:
    explicit CUpdateServer(bool tls)
    {
        if (tls) {
            m_server = std::make_unique<httplib::SSLServer>(confserver::CConfServer::defaultCertPath().c_str(),
                                                            confserver::CConfServer::defaultKeyPath().c_str());
        } else {
            m_server = std::make_unique<httplib::Server>();
        }
        m_server->Get(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
            answer(request, response);
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }

    ~CUpdateServer()
    {
        m_stopping = true;
        // Stopped only once listening: a stop before that leaves the listen waiting for ever.
        while (!m_server->is_running()) {
            std::this_thread::yield();
        }
        m_server->stop();
        m_thread.join();
    }

    void setAnswer(const QString &path, const CAnswer &answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[path] = answer;
    }

    int requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    int port() const { return m_port; }

private:
    void answer(const httplib::Request &request, httplib::Response &response)
    {
        CAnswer answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_requests;
            const QString path = QString::fromStdString(request.path);
            if (!m_answers.contains(path)) {
                response.status = 404;
                return;
            }
            answer = m_answers.value(path);
        }
        response.status = answer.status;
        if (answer.status / 100 == 3) {
            response.set_header("Location", request.path);
        }
        const std::string body = answer.body.toStdString();
        if (answer.gzip) {
            response.set_header("Content-Encoding", "gzip");
        }
        switch (answer.kind) {
        case CAnswer::Kind::Whole:
            response.set_content(body, "application/octet-stream");
            break;
        case CAnswer::Kind::Endless:
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink &sink) {
                const std::string chunk(64 * 1024, 'x');
                return !m_stopping && sink.write(chunk.data(), chunk.size());
            });
            break;
        case CAnswer::Kind::Stalled:
            response.set_content_provider(body.size(), "application/octet-stream",
                                          [this, body](size_t offset, size_t, httplib::DataSink &sink) {
                                              if (offset == 0) {
                                                  return sink.write(body.data(), kStalledPrefix);
                                              }
                                              // Silent until the test ends; the client has to give up.
                                              while (!m_stopping && sink.is_writable()) {
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                              }
                                              return false;
                                          });
            break;
        case CAnswer::Kind::Trickle:
            response.set_content_provider(body.size(), "application/octet-stream",
                                          [this, body](size_t offset, size_t, httplib::DataSink &sink) {
                                              std::this_thread::sleep_for(kTricklePause);
                                              return !m_stopping && sink.write(body.data() + offset, 1);
                                          });
            break;
        case CAnswer::Kind::TrickleUnannounced:
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink &sink) {
                std::this_thread::sleep_for(kTricklePause);
                return !m_stopping && sink.write("x", 1);
            });
            break;
        case CAnswer::Kind::Flood: {
            auto gzip = answer.gzip ? std::make_shared<CZeroGzip>() : nullptr;
            auto sent = std::make_shared<size_t>(0);
            response.set_chunked_content_provider(
                "application/octet-stream", [this, gzip, sent](size_t, httplib::DataSink &sink) {
                    if (m_stopping || *sent >= kFloodBytes) {
                        sink.done();
                        return true;
                    }
                    *sent += kFloodChunk;
                    const std::string chunk = gzip ? gzip->next() : std::string(kFloodChunk, 'x');
                    return sink.write(chunk.data(), chunk.size());
                });
            break;
        }
        }
    }

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    QMap<QString, CAnswer> m_answers;
    int m_requests = 0;
};

Q_DECLARE_METATYPE(CAnswer)
