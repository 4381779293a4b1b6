#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "store/imeetingendlistener.h"

namespace confserver {

struct CAcsGrant;
struct CResult;

// A background picture upload as the server received it, for tests.
struct CBackgroundUpload
{
    // The form part's headers, names and values as sent, in their order.
    std::vector<std::pair<QByteArray, QByteArray>> partHeaders;
    QString partName;
    QString fileName;
    QByteArray bytes;
    QString cookieJwt; // the "jwt" cookie the upload came with
    int status = 0;    // what the server answered
};

// How much a board holds and serves; tests set small ones.
struct CBoardLimits
{
    int strokesPerBoard = 3000;
    qint64 pointsPerBoard = 400000;
    // A participant's share is counted per account: device ids are whatever
    // a client sends, so naming more devices earns no more of the board.
    int strokesPerParticipant = 1000;
    qint64 pointsPerParticipant = 100000;
    // The strokes of all boards together: an account's, whatever meetings it
    // draws in, and everybody's (about as much memory as the pictures).
    int strokesPerAccount = 2000;
    qint64 pointsPerAccount = 200000;
    int strokes = 40000;
    qint64 points = 4000000;
    // Points of strokes in one answer; a page asks for the rest by the last id it got.
    qint64 pointsPerAnswer = 50000;
    // Pages waiting for a change: per user, whatever tokens and devices it
    // holds (a newer wait answers its oldest), per meeting, and on the whole
    // server (within a share of its workers, see CWhiteboards::setWorkers).
    int waitsPerUser = 2;
    int waitsPerMeeting = 32;
    int waits = 128;
    // The background pictures of all boards together, as kept.
    qint64 pictureBytes = 128 * 1024 * 1024;
};

// The web whiteboards, one per running meeting: the strokes drawn on it in
// board coordinates, its background and whether its sender has started it.
// Every change raises the board's revision, so pages ask for what changed
// since the revision they have and can wait for the next change. A board is
// made by its first change and dropped when its meeting ends.
class CWhiteboards : public IMeetingEndListener
{
public:
    // The board's own coordinates: every page fits this area into its view.
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;
    // Line widths a page chooses from.
    static constexpr int kMinWidth = 1;
    static constexpr int kMaxWidth = 4;
    static constexpr int kMaxPoints = 20000;
    // Largest background picture, in bytes.
    static constexpr int kMaxPictureBytes = 10 * 1024 * 1024;

    CWhiteboards();

    void setLimits(const CBoardLimits &limits);
    // How many workers the server has. A waiting page holds one, so the
    // waits together hold a quarter of them at most, whatever the limits
    // say: the rest stay for every other request.
    void setWorkers(size_t workers);

    // {"epoch", "revision", "full", "started", "background", "pictureVersion",
    // "width", "height", "ids" (every stroke on the board, bottom first),
    // "strokes" (those added after `since`, whose id is above `after`),
    // "more" (strokes were left out for the next answer)}. A page that saw
    // another epoch (another server run) or no revision yet gets every
    // stroke ("full").
    QJsonObject board(int meeting, qint64 since, const QString &epoch, qint64 after = 0);

    // A page's wait for a change of the meeting's board, counted for the
    // user. The user's oldest wait beyond its share ends at once; 0 when the
    // meeting or the server has no room for another wait.
    qint64 beginWait(int meeting, int userId);
    // True when a newer wait of its user ended the wait.
    bool wasEnded(qint64 wait);
    void endWait(qint64 wait);
    // How many pages wait now.
    int waiting();
    // Waits until there is something new for a page at `since` of `epoch`,
    // at most for `timeout`; true when there is, when the wait was ended by a
    // newer one of its user, or when the board was dropped.
    bool waitForChange(int meeting, qint64 since, const QString &epoch, std::chrono::milliseconds timeout, qint64 wait);

    // Body {"tool": "pencil"|"nitePen"|"eraser", "color": {"r", "g", "b",
    // "a"}, "width": 1-4, "points": [x0, y0, x1, y1, ...]}; {"id", "revision"}.
    // A full board, or boards that hold all strokes they may together, is
    // refused with 1022 (413); a drawer whose account drew its share, of the
    // board or of all boards, with 1023 (429).
    CResult addStroke(const CAcsGrant &drawer, const QByteArray &body);
    // Takes away the participant's newest stroke still on the board:
    // {"undone": id or null, "revision"}.
    CResult undo(int meeting, const QString &participant);
    CResult clear(int meeting);
    CResult start(int meeting);
    // Body {"background": "black"|"white"|"img"}; "img" needs an uploaded picture.
    CResult setBackground(int meeting, const QByteArray &body);

    // A picture becomes the board's background picture; false when the
    // pictures of all boards would hold more than their limit.
    bool setPicture(int meeting, const QByteArray &bytes, const QByteArray &contentType);
    // Empty when the meeting has none.
    QByteArray picture(int meeting, QByteArray *contentType);

    // The meeting ended: its board goes, and whoever waits on it is answered.
    void drop(int meeting);
    void meetingEnded(int meetingNumber) override { drop(meetingNumber); }
    int boardCount();
    // What the background pictures of all boards hold together.
    qint64 pictureBytes();

    void recordUpload(const CBackgroundUpload &upload);
    CBackgroundUpload lastUpload();

private:
    struct CStroke
    {
        qint64 id = 0;
        qint64 revision = 0;
        QString participant;
        int userId = 0;
        QJsonObject data;
        qint64 points = 0;
    };
    struct CBoard
    {
        qint64 revision = 0;
        bool started = false;
        QString background = QStringLiteral("white");
        QByteArray picture;
        QByteArray pictureType;
        int pictureVersion = 0;
        std::vector<CStroke> strokes;
        qint64 points = 0;
    };

    CBoard &boardOf(int meeting);
    // A board not made yet, or dropped, reads as a blank one: reading makes none.
    const CBoard &boardOrBlank(int meeting) const;
    // A new revision for a board that changed; wakes whoever waits for it.
    void changed(CBoard &board);
    // A stroke leaves its board: it no longer counts for its account or in all.
    void forget(const CStroke &stroke);
    // Why the drawer may not add a stroke of so many points now; no error when it may.
    CResult refusal(const CBoard &board, const CAcsGrant &drawer, qint64 points) const;

    bool isNewFor(const CBoard &board, qint64 since, const QString &epoch) const;

    const QString m_epoch;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int, CBoard> m_boards;
    // Revisions and stroke ids count up across all boards.
    qint64 m_lastRevision = 0;
    qint64 m_lastStrokeId = 0;
    CBackgroundUpload m_lastUpload;
    CBoardLimits m_limits;
    size_t m_workers = 512;
    qint64 m_pictureBytes = 0;
    // What the boards hold together, in all and per account.
    struct CDrawn
    {
        int strokes = 0;
        qint64 points = 0;
    };
    CDrawn m_drawn;
    std::map<int, CDrawn> m_drawnByAccount;
    struct CWait
    {
        int meeting = 0;
        int userId = 0;
    };
    // Waits by age; those ended by a newer one of their user.
    std::map<qint64, CWait> m_waits;
    std::set<qint64> m_endedWaits;
    qint64 m_lastWait = 0;
};

} // namespace confserver
