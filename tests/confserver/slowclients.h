#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "limitedserver.h"

// Clients that hold the server's connections: heads and bodies that come a
// little at a time, answers read as slowly, bytes sent without end.

// Another client is served without waiting for the slow ones, who would
// hold it for tens of seconds; a loaded machine adds far less than this.
constexpr qint64 kServedPromptlyMs = 3000;

// Sends filler after filler, up to `bytes` in all; false once the server no
// longer takes them.
inline bool sendOnAndOn(CRawConnection &connection, const QByteArray &filler, qint64 bytes)
{
    for (qint64 sent = 0; sent < bytes; sent += filler.size()) {
        if (!connection.send(filler)) {
            return false;
        }
    }
    return true;
}

// Connections that were answered once and then send the head of their next
// request a line at a time, for as long as they are open.
class CSlowHeads
{
public:
    CSlowHeads(quint16 port, int count, const char *source = "127.0.0.1")
    {
        for (int i = 0; i < count; ++i) {
            m_connections.push_back(std::make_unique<CRawConnection>(port, source));
            CRawConnection &connection = *m_connections.back();
            m_bAnswered = m_bAnswered && connection.send(kFeaturesRequest) && connection.status(10000) == 200 &&
                          connection.send("GET /api/engine/v1/features HTTP/1.1\r\n");
        }
        m_trickle = std::thread([this] {
            for (int round = 0; round < 200 && !m_bDone; ++round) {
                for (const auto &connection : m_connections) {
                    connection->send("X-Slow: 1\r\n");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~CSlowHeads()
    {
        m_bDone = true;
        m_trickle.join();
    }

    // Every connection was answered before its slow head.
    bool wereAnswered() const { return m_bAnswered; }
    CRawConnection &at(int i) { return *m_connections.at(size_t(i)); }

private:
    std::vector<std::unique_ptr<CRawConnection>> m_connections;
    bool m_bAnswered = true;
    std::atomic<bool> m_bDone{false};
    std::thread m_trickle;
};

// Connections that each send their request's body a byte at a time, or
// read their answer a kilobyte at a time, until the server ends them or
// the test is done.
class CTrickles
{
public:
    enum class Way { SendBody, ReadAnswer };

    // One connection from each source, with the request (a head, or a head and part of a body).
    CTrickles(quint16 port, const std::vector<const char *> &sources, const QByteArray &request, Way way)
    {
        // A small window, so the answer waits in the server rather than in this side's buffers.
        const int receiveBuffer = way == Way::ReadAnswer ? 4096 : 0;
        for (const char *source : sources) {
            m_connections.push_back(std::make_unique<CRawConnection>(port, source, receiveBuffer));
            m_bSent = m_connections.back()->send(request) && m_bSent;
        }
        for (const auto &connection : m_connections) {
            m_threads.emplace_back([this, way, &raw = *connection] {
                for (int step = 0; step < 600 && !m_bDone; ++step) {
                    if (way == Way::SendBody) {
                        raw.send("x");
                        raw.ends(0);
                    } else {
                        raw.read(1024, 0);
                    }
                    if (raw.hasEnded()) {
                        ++m_ended;
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
        }
    }
    ~CTrickles()
    {
        m_bDone = true;
        for (std::thread &thread : m_threads) {
            thread.join();
        }
    }

    bool wereSent() const { return m_bSent; }
    // How many connections the server has ended.
    int ended() const { return m_ended; }

private:
    std::vector<std::unique_ptr<CRawConnection>> m_connections;
    std::vector<std::thread> m_threads;
    bool m_bSent = true;
    std::atomic<bool> m_bDone{false};
    std::atomic<int> m_ended{0};
};
