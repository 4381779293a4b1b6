/*
 * Keeps a whiteboard per meeting, with its validated strokes, background and picture; each change
 * takes a new revision from one counter and wakes long-poll waiters on a condition variable.
 * board() returns a board, only the strokes newer than the epoch and revision a client last saw,
 * in pages. beginWait, waitForChange and endWait bound and run the long polls. addStroke checks
 * quotas per board, per participant, per account and overall, tracked by counters that forget
 * lowers when strokes leave. One mutex guards all state, and drop removes a meeting's board with
 * what it counted.
 */
#include "whiteboard/cwhiteboards.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QRandomGenerator>

#include "store/cboardtokens.h"
#include "store/cresult.h"
#include "bodies/cjsonbody.h"

namespace confserver {

namespace {

const QString kPencil = QStringLiteral("pencil");
const QString kNitePen = QStringLiteral("nitePen");
const QString kEraser = QStringLiteral("eraser");

bool isWholeIn(const QJsonValue &value, int low, int high)
{
    // Only JSON numbers count: a missing or string value reads as -1 and fails isDouble, and 2.5
    // fails as not whole.
    const double number = value.toDouble(-1.0);
    return value.isDouble() && number >= low && number <= high && std::floor(number) == number;
}

bool isNumberIn(const QJsonValue &value, double low, double high)
{
    const double number = value.toDouble();
    return value.isDouble() && number >= low && number <= high;
}

CResult invalid(const QString &info)
{
    return CResult::error(codes::kInvalidParameter, info);
}

// What a stroke is made of: an object of a few members, its colour an
// object of four and its points an array. Read as far as these allow, a body
// of half a megabyte of numbers ends at the last point a stroke may have.
CJsonBody::CBounds strokeBounds()
{
    CJsonBody::CBounds bounds;
    bounds.depth = 2;
    bounds.members = 16;
    // Each point is two items, an x and a y, so the points array may hold up to 2 × kMaxPoints
    // numbers.
    bounds.items = 2 * CWhiteboards::kMaxPoints;
    bounds.textBytes = 64;
    return bounds;
}

// The stroke as the board keeps it, or an error.
CResult readStroke(const QByteArray &body, QJsonObject *stroke)
{
    QJsonObject request;
    // A body over the bounds and a body that is not a JSON object get different messages.
    switch (CJsonBody::readObject(body, strokeBounds(), &request)) {
    case CJsonBody::Read::Value:
        break;
    case CJsonBody::Read::NotJson:
        return invalid(QStringLiteral("The body is not a JSON object"));
    case CJsonBody::Read::OverBounds:
        return invalid(QStringLiteral("A stroke has at most %1 points, and a tool, a width and a colour")
                           .arg(CWhiteboards::kMaxPoints));
    }
    const QString tool = request.value("tool").toString();
    if (tool != kPencil && tool != kNitePen && tool != kEraser) {
        return invalid(QStringLiteral("tool must be pencil, nitePen or eraser"));
    }
    // width must be a whole number from kMinWidth to kMaxWidth, ends included.
    if (!isWholeIn(request.value("width"), CWhiteboards::kMinWidth, CWhiteboards::kMaxWidth)) {
        return invalid(QStringLiteral("width must be 1 to 4"));
    }
    const QJsonObject color = request.value("color").toObject();
    // The eraser needs no colour; other tools need whole r, g and b in 0–255 and a in 0–1, e.g.
    // {r: 255, g: 0, b: 0, a: 0.5}.
    if (tool != kEraser && (!isWholeIn(color.value("r"), 0, 255) || !isWholeIn(color.value("g"), 0, 255) ||
                            !isWholeIn(color.value("b"), 0, 255) || !isNumberIn(color.value("a"), 0.0, 1.0))) {
        return invalid(QStringLiteral("color must be {r, g, b: 0-255, a: 0-1}"));
    }
    const QJsonArray points = request.value("points").toArray();
    // Points are one flat array x0, y0, x1, y1, …, e.g. 6 numbers are 3 points, while an odd count
    // leaves a coordinate without its pair.
    if (points.isEmpty() || points.size() % 2 != 0 || points.size() > 2 * CWhiteboards::kMaxPoints) {
        return invalid(QStringLiteral("points must be 1 to %1 pairs of numbers").arg(CWhiteboards::kMaxPoints));
    }
    for (int i = 0; i < points.size(); i += 2) {
        // x must lie in 0..kWidth and y in 0..kHeight, ends included.
        if (!isNumberIn(points[i], 0.0, CWhiteboards::kWidth) ||
            !isNumberIn(points[i + 1], 0.0, CWhiteboards::kHeight)) {
            return invalid(QStringLiteral("points must lie on the board (%1 x %2)")
                               .arg(CWhiteboards::kWidth)
                               .arg(CWhiteboards::kHeight));
        }
    }
    *stroke = QJsonObject{{"tool", tool}, {"width", request.value("width").toInt()}, {"points", points}};
    // Only the members checked above are kept, with colour values made whole ints, so other
    // request members never reach the board.
    if (tool != kEraser) {
        (*stroke)["color"] = QJsonObject{{"r", color.value("r").toInt()},
                                         {"g", color.value("g").toInt()},
                                         {"b", color.value("b").toInt()},
                                         {"a", color.value("a").toDouble()}};
    }
    // The stroke goes out through the pointer; the result only says it passed.
    return CResult::ok(QJsonValue());
}

} // namespace

// Each instance draws a random epoch in base 36, so a client holding revisions from an earlier run
// sees another epoch and gets the whole board.
CWhiteboards::CWhiteboards() : m_epoch(QString::number(QRandomGenerator::global()->generate64(), 36))
{
}

CWhiteboards::CBoard &CWhiteboards::boardOf(int meeting)
{
    // operator[] creates an empty board on first use; readers call boardOrBlank so that looking
    // alone never creates one.
    return m_boards[meeting];
}

const CWhiteboards::CBoard &CWhiteboards::boardOrBlank(int meeting) const
{
    static const CBoard blank;
    const auto found = m_boards.find(meeting);
    return found != m_boards.end() ? found->second : blank;
}

void CWhiteboards::changed(CBoard &board)
{
    // One counter serves all boards, so each board's revision only grows and no two changes share
    // a revision.
    board.revision = ++m_lastRevision;
    // All waiters wake; each re-checks its own board in its predicate.
    m_changed.notify_all();
}

void CWhiteboards::forget(const CStroke &stroke)
{
    // Global totals drop first; an account entry at zero strokes is erased, so m_drawnByAccount
    // holds only accounts with strokes left.
    m_drawn.strokes -= 1;
    m_drawn.points -= stroke.points;
    const auto account = m_drawnByAccount.find(stroke.userId);
    if (account == m_drawnByAccount.end()) {
        return;
    }
    account->second.strokes -= 1;
    account->second.points -= stroke.points;
    if (account->second.strokes <= 0) {
        m_drawnByAccount.erase(account);
    }
}

bool CWhiteboards::isNewFor(const CBoard &board, qint64 since, const QString &epoch) const
{
    // Any revision other than the one the client last saw counts as new, an older one included,
    // and so does another epoch.
    return epoch != m_epoch || since != board.revision;
}

void CWhiteboards::setLimits(const CBoardLimits &limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limits = limits;
}

void CWhiteboards::setWorkers(size_t workers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers = workers;
}

QJsonObject CWhiteboards::board(int meeting, qint64 since, const QString &epoch, qint64 after)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const CBoard &board = boardOrBlank(meeting);
    // The answer is full when the epoch differs, since is 0 or less, or since is ahead of the
    // board (e.g. the board was dropped and is now blank at revision 0); otherwise only strokes
    // with a revision above since are sent.
    const bool full = epoch != m_epoch || since <= 0 || since > board.revision;
    QJsonArray ids;
    QJsonArray strokes;
    qint64 points = 0;
    bool more = false;
    for (const CStroke &stroke : board.strokes) {
        // ids lists every stroke on the board, sent or not, so a client can remove the strokes it
        // holds that were undone or cleared.
        ids.append(double(stroke.id));
        // Strokes with id up to after came in an earlier page; stroke ids rise along the vector,
        // and once a stroke is held back all later ones are too, so pages stay in id order.
        if ((!full && stroke.revision <= since) || stroke.id <= after || more) {
            continue;
        }
        // Every answer carries at least one stroke, so the pages come to an end.
        if (!strokes.isEmpty() && points + stroke.points > m_limits.pointsPerAnswer) {
            more = true;
            continue;
        }
        points += stroke.points;
        QJsonObject entry = stroke.data;
        entry["id"] = double(stroke.id);
        strokes.append(entry);
    }
    return QJsonObject{{"epoch", m_epoch},
                       {"revision", double(board.revision)},
                       {"full", full},
                       {"started", board.started},
                       {"background", board.background},
                       {"pictureVersion", board.pictureVersion},
                       {"width", kWidth},
                       {"height", kHeight},
                       {"ids", ids},
                       {"strokes", strokes},
                       {"more", more}};
}

qint64 CWhiteboards::beginWait(int meeting, int userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<qint64> own;
    int inMeeting = 0;
    // One pass collects the user's waits oldest first (std::map keeps ids in order) and counts the
    // waits on this meeting.
    for (const auto &wait : m_waits) {
        if (wait.second.userId == userId) {
            own.push_back(wait.first);
        }
        inMeeting += wait.second.meeting == meeting ? 1 : 0;
    }
    // A page that asks again without waiting for its answer, or a user with
    // more pages than it may have: the oldest is answered now, and the new
    // wait takes its place wherever that was.
    for (size_t i = 0; i + size_t(std::max(1, m_limits.waitsPerUser)) <= own.size(); ++i) {
        inMeeting -= m_waits.at(own[i]).meeting == meeting ? 1 : 0;
        m_waits.erase(own[i]);
        // Ended waits are remembered, so their waitForChange returns early and wasEnded tells them
        // apart from a change.
        m_endedWaits.insert(own[i]);
        m_changed.notify_all();
    }
    // At once at most the smaller of the waits limit and a quarter of the workers (at least 1),
    // e.g. 16 workers and a limit of 10 allow 4.
    const size_t most = std::min(size_t(std::max(0, m_limits.waits)), std::max<size_t>(1, m_workers / 4));
    if (m_waits.size() >= most || inMeeting >= m_limits.waitsPerMeeting) {
        // 0 means no wait was granted; granted ids start at 1.
        return 0;
    }
    m_waits.emplace(++m_lastWait, CWait{meeting, userId});
    return m_lastWait;
}

bool CWhiteboards::wasEnded(qint64 wait)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_endedWaits.count(wait) > 0;
}

void CWhiteboards::endWait(qint64 wait)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waits.erase(wait);
    // Erasing from both sets makes endWait the one cleanup for a wait, whether or not it was ended
    // early.
    m_endedWaits.erase(wait);
}

int CWhiteboards::waiting()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_waits.size());
}

bool CWhiteboards::waitForChange(int meeting, qint64 since, const QString &epoch, std::chrono::milliseconds timeout,
                                 qint64 wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for with a predicate rides out spurious wakeups and returns false only when the timeout
    // passes with the wait neither ended nor its board changed.
    return m_changed.wait_for(
        lock, timeout, [&] { return m_endedWaits.count(wait) > 0 || isNewFor(boardOrBlank(meeting), since, epoch); });
}

CResult CWhiteboards::refusal(const CBoard &board, const CAcsGrant &drawer, qint64 points) const
{
    // Checks go from this board, to all boards, to the drawer's strokes on this board, to the
    // drawer's account across boards; the first that fails decides the error.
    if (int(board.strokes.size()) >= m_limits.strokesPerBoard || board.points + points > m_limits.pointsPerBoard) {
        return CResult::error(codes::kBoardFull, QStringLiteral("The board is full"));
    }
    if (m_drawn.strokes >= m_limits.strokes || m_drawn.points + points > m_limits.points) {
        return CResult::error(codes::kBoardFull,
                              QStringLiteral("The boards hold all the strokes they may, try again later"));
    }
    // The drawer's share of this board is counted again by scanning its strokes, not kept in a
    // counter.
    int ownStrokes = 0;
    qint64 ownPoints = 0;
    for (const CStroke &stroke : board.strokes) {
        if (stroke.userId == drawer.userId) {
            ++ownStrokes;
            ownPoints += stroke.points;
        }
    }
    if (ownStrokes >= m_limits.strokesPerParticipant || ownPoints + points > m_limits.pointsPerParticipant) {
        return CResult::error(codes::kDrawnEnough, QStringLiteral("You have drawn all you may on this board"));
    }
    // Every meeting's board has room for an account's share: its boards
    // together have room for a few of them, not for as many as it has meetings.
    const auto drawn = m_drawnByAccount.find(drawer.userId);
    const CDrawn account = drawn != m_drawnByAccount.end() ? drawn->second : CDrawn();
    if (account.strokes >= m_limits.strokesPerAccount || account.points + points > m_limits.pointsPerAccount) {
        return CResult::error(codes::kDrawnEnough, QStringLiteral("You have drawn all you may on the boards"));
    }
    return CResult();
}

CResult CWhiteboards::addStroke(const CAcsGrant &drawer, const QByteArray &body)
{
    // A drawer with no room left for the smallest stroke is told so before
    // its body is read: refused strokes sent again and again cost nothing.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Asking with 1 point asks whether even the smallest stroke would fit.
        const CResult full = refusal(boardOrBlank(drawer.meetingNumber), drawer, 1);
        if (full.isError()) {
            return full;
        }
    }
    QJsonObject data;
    const CResult read = readStroke(body, &data);
    if (read.isError()) {
        return read;
    }
    // The second check uses the real point count, and the board may have changed while the lock
    // was released for parsing.
    const qint64 points = data.value("points").toArray().size() / 2;
    std::lock_guard<std::mutex> lock(m_mutex);
    CBoard &board = boardOf(drawer.meetingNumber);
    const CResult full = refusal(board, drawer, points);
    if (full.isError()) {
        return full;
    }
    changed(board);
    const qint64 id = ++m_lastStrokeId;
    // The stroke takes the revision changed just assigned, so board() sends it to any client whose
    // since is below it.
    board.strokes.push_back(CStroke{id, board.revision, drawer.participant(), drawer.userId, data, points});
    board.points += points;
    // operator[] creates the account's entry on its first stroke; it and the global totals both
    // grow, so forget can take the stroke back out of each.
    for (CDrawn *counted : {&m_drawnByAccount[drawer.userId], &m_drawn}) {
        counted->strokes += 1;
        counted->points += points;
    }
    return CResult::ok(QJsonObject{{"id", double(id)}, {"revision", double(board.revision)}});
}

CResult CWhiteboards::undo(int meeting, const QString &participant)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CBoard &board = boardOf(meeting);
    // Searching from the end finds the participant's latest stroke; undo goes by participant, not
    // by user.
    const auto own = std::find_if(board.strokes.rbegin(), board.strokes.rend(),
                                  [&participant](const CStroke &stroke) { return stroke.participant == participant; });
    if (own == board.strokes.rend()) {
        // Nothing to undo is still a success, with undone null and the revision unchanged.
        return CResult::ok(QJsonObject{{"undone", QJsonValue()}, {"revision", double(board.revision)}});
    }
    const qint64 id = own->id;
    board.points -= own->points;
    forget(*own);
    // std::next(own).base() gives the forward iterator of the same stroke the reverse iterator
    // points at.
    board.strokes.erase(std::next(own).base());
    changed(board);
    return CResult::ok(QJsonObject{{"undone", double(id)}, {"revision", double(board.revision)}});
}

CResult CWhiteboards::clear(int meeting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CBoard &board = boardOf(meeting);
    for (const CStroke &stroke : board.strokes) {
        forget(stroke);
    }
    board.strokes.clear();
    board.points = 0;
    // The revision moves even when the board was already empty, so waiters wake and clients fetch
    // again.
    changed(board);
    return CResult::ok(QJsonObject{{"revision", double(board.revision)}});
}

CResult CWhiteboards::start(int meeting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CBoard &board = boardOf(meeting);
    board.started = true;
    changed(board);
    return CResult::ok(QJsonObject{{"revision", double(board.revision)}});
}

CResult CWhiteboards::setBackground(int meeting, const QByteArray &body)
{
    QJsonObject request;
    // Parsed without the stroke bounds; only the background member is read.
    if (!CJsonBody::parseObject(body, &request)) {
        return invalid(QStringLiteral("The body is not a JSON object"));
    }
    const QString background = request.value("background").toString();
    if (background != QLatin1String("black") && background != QLatin1String("white") &&
        background != QLatin1String("img")) {
        return invalid(QStringLiteral("background must be black, white or img"));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    CBoard &board = boardOf(meeting);
    // img needs a picture already on this board.
    if (background == QLatin1String("img") && board.picture.isEmpty()) {
        return invalid(QStringLiteral("No picture has been uploaded for this board"));
    }
    board.background = background;
    changed(board);
    return CResult::ok(QJsonObject{{"revision", double(board.revision)}});
}

bool CWhiteboards::setPicture(int meeting, const QByteArray &bytes, const QByteArray &contentType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 replaced = boardOrBlank(meeting).picture.size();
    // The limit covers all boards' pictures together, counting the replaced picture as freed: with
    // a limit of 10 MB and 9 MB in use, 2 of them this board's, a 3 MB upload gives 9 − 2 + 3 = 10
    // and is accepted.
    if (m_pictureBytes - replaced + bytes.size() > m_limits.pictureBytes) {
        return false;
    }
    CBoard &board = boardOf(meeting);
    m_pictureBytes += bytes.size() - replaced;
    board.picture = bytes;
    board.pictureType = contentType;
    // pictureVersion moves with each upload, so clients see a new picture even while the
    // background stays img.
    ++board.pictureVersion;
    changed(board);
    return true;
}

QByteArray CWhiteboards::picture(int meeting, QByteArray *contentType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const CBoard &board = boardOrBlank(meeting);
    *contentType = board.pictureType;
    // An unknown meeting gives an empty picture and type.
    return board.picture;
}

void CWhiteboards::drop(int meeting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_boards.find(meeting);
    if (found == m_boards.end()) {
        return;
    }
    // Picture bytes and stroke counts are given back before the board goes, so the quotas free up
    // with the meeting.
    m_pictureBytes -= found->second.picture.size();
    for (const CStroke &stroke : found->second.strokes) {
        forget(stroke);
    }
    m_boards.erase(found);
    // Waiters on the dropped board wake; their next board() sees a blank board at revision 0 and
    // gets a full answer.
    m_changed.notify_all();
}

int CWhiteboards::boardCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_boards.size());
}

qint64 CWhiteboards::pictureBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pictureBytes;
}

void CWhiteboards::recordUpload(const CBackgroundUpload &upload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the latest upload is kept, each call replacing the last.
    m_lastUpload = upload;
}

CBackgroundUpload CWhiteboards::lastUpload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastUpload;
}

} // namespace confserver
