#include "routes/cacsroutes.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include <httplib.h>

#include <QJsonObject>

#include "pictures/cavatarimage.h"
#include "http/cconfreply.h"
#include "store/cconfstore.h"
#include "bodies/cmultipartform.h"
#include "http/crequesttoken.h"
#include "http/cworkerturn.h"
#include "routes/cportalroutes.h"
#include "whiteboard/cwhiteboards.h"

// Outside any namespace, as the resource compiler names it.
static void initAcsResources()
{
    Q_INIT_RESOURCE(acs);
}

namespace confserver {

namespace {

// A page's wait for the next change is answered after this long at most,
// and looks at its token this often meanwhile.
constexpr int kLongestWaitMs = 20000;
constexpr std::chrono::milliseconds kTokenCheck(250);

const CServedFile kFiles[] = {
    {"index.html", ":/confserver/acs/index.html", "text/html; charset=utf-8"},
    {"board.js", ":/confserver/acs/board.js", "application/javascript; charset=utf-8"},
    {"board.css", ":/confserver/acs/board.css", "text/css; charset=utf-8"},
    {"qwebchannel.js", CPortalRoutes::kWebChannelScript, "application/javascript; charset=utf-8"},
};

void sendExpired(httplib::Response &response)
{
    sendError(response, codes::kInvalidToken, QStringLiteral("Invalid or expired whiteboard token"));
}

qint64 numberParam(const httplib::Request &request, const char *name)
{
    return QString::fromStdString(request.get_param_value(name)).toLongLong();
}

// What an upload is answered: its status, and for 422 whether the picture
// was refused for its parts rather than its size.
struct CUploadAnswer
{
    int status = 200;
    bool tooComplex = false;
};

void sendUploadRefusal(httplib::Response &response, const CUploadAnswer &answer)
{
    const int status = answer.status;
    switch (status) {
    case 413:
        sendError(response, codes::kOutOfRange, QStringLiteral("The picture is larger than 10 MB"));
        break;
    case 422:
        sendError(response, codes::kOutOfRange,
                  answer.tooComplex
                      ? QStringLiteral("The picture is made of more parts than the server decodes")
                      : QStringLiteral("The picture is larger than %1 x %1 pixels").arg(CAvatarImage::kMaxSide));
        break;
    case 429:
        sendError(response, codes::kTooManyAttempts, QStringLiteral("Too many pictures, try again later"));
        break;
    case 507:
        sendError(response, codes::kOutOfRange,
                  QStringLiteral("The server holds all the background pictures it may, try again later"));
        break;
    default:
        sendError(response, codes::kInvalidParameter, QStringLiteral("The upload is not a PNG or JPEG picture"));
        break;
    }
    response.status = status;
}

// The upload's form, taken apart and its picture kept; what to answer.
CUploadAnswer readUpload(const httplib::Request &request, CConfStore &store, CWhiteboards &boards,
                         const CAcsGrant &grant, CBackgroundUpload *upload)
{
    const QByteArray formType = QByteArray::fromStdString(request.get_header_value(CAcsRoutes::kFormTypeHeader));
    std::vector<CFormPart> parts;
    if (!CMultipartForm::parse(CMultipartForm::boundaryOf(formType), QByteArray::fromStdString(request.body), &parts)) {
        return {400};
    }
    const auto file = std::find_if(parts.begin(), parts.end(),
                                   [](const CFormPart &part) { return part.dispositionParameter("name") == "file"; });
    if (file == parts.end()) {
        return {400};
    }
    upload->partHeaders = file->headers;
    upload->partName = QString::fromUtf8(file->dispositionParameter("name"));
    upload->fileName = QString::fromUtf8(file->dispositionParameter("filename"));
    upload->bytes = file->body;
    // Every upload of a picture counts for its sender's, whatever it holds.
    if (!store.takePictureUpload(grant.userId)) {
        return {429};
    }
    if (file->body.size() > CWhiteboards::kMaxPictureBytes) {
        return {413};
    }
    // The board keeps the picture, not the bytes sent: whatever rides along
    // in them (padding, other chunks, trailing data) is not kept or served.
    QByteArray kept;
    QByteArray kind;
    switch (CAvatarImage::keep(file->body, grant.userId, CAvatarImage::Kept::OwnKind, &kept, &kind)) {
    case CAvatarImage::Decoded::Picture:
        break;
    case CAvatarImage::Decoded::NotAPicture:
        return {400};
    case CAvatarImage::Decoded::TooLarge:
        return {422};
    case CAvatarImage::Decoded::TooComplex:
        return {422, true};
    }
    if (kept.size() > CWhiteboards::kMaxPictureBytes) {
        return {413};
    }
    return {boards.setPicture(grant.meetingNumber, kept, "image/" + kind) ? 200 : 507};
}

// A change makes the board when there is none. One that came after its
// meeting ended, between the token's check and the change, made it anew: it
// goes again, or it would stay for good.
void dropIfEnded(CConfStore &store, CWhiteboards &boards, int meeting)
{
    if (!store.isMeetingRunning(meeting)) {
        boards.drop(meeting);
    }
}

} // namespace

const char CAcsRoutes::kUploadPath[] = "/acs/upload";
const char CAcsRoutes::kFormTypeHeader[] = "X-Confserver-Form-Type";

void CAcsRoutes::keepFormRaw(const httplib::Request &request)
{
    if (request.path != kUploadPath || !request.has_header("Content-Type")) {
        return;
    }
    // The request object itself is not const; the library hands it to this
    // hook read-only because hooks seldom change it.
    auto &headers = const_cast<httplib::Request &>(request).headers;
    const std::string type = request.get_header_value("Content-Type");
    headers.erase("Content-Type");
    headers.emplace(kFormTypeHeader, type);
}

void CAcsRoutes::install(httplib::Server &server, CConfStore &store, CWhiteboards &boards,
                         const std::function<bool()> &stopping)
{
    CPortalRoutes::keepWebChannelScript();
    initAcsResources();
    server.Get(R"(/acs/(index\.html|board\.js|board\.css|qwebchannel\.js))",
               [](const httplib::Request &request, httplib::Response &response) {
                   sendServedFile(response, kFiles, request.matches[1].str());
               });

    // Runs a board request for the token's meeting, or answers 401.
    const auto withGrant = [&store](const httplib::Request &request, httplib::Response &response,
                                    const std::function<void(const CAcsGrant &)> &handle) {
        CAcsGrant grant;
        if (!store.acsGrant(CRequestToken::whiteboard(request), &grant)) {
            sendExpired(response);
            return;
        }
        handle(grant);
    };
    const auto changing = [&store, &boards, withGrant](const httplib::Request &request, httplib::Response &response,
                                                       const std::function<void(const CAcsGrant &)> &handle) {
        withGrant(request, response, [&](const CAcsGrant &grant) {
            handle(grant);
            dropIfEnded(store, boards, grant.meetingNumber);
        });
    };

    // ?since=revision&epoch=...&wait=ms: what changed since that revision,
    // answered at once when something did, else at the next change or
    // after the wait.
    server.Get("/acs/board", [&store, &boards, stopping, withGrant](const httplib::Request &request,
                                                                    httplib::Response &response) {
        withGrant(request, response, [&](const CAcsGrant &grant) {
            const qint64 since = numberParam(request, "since");
            const QString epoch = QString::fromStdString(request.get_param_value("epoch"));
            const qint64 waitMs = std::clamp<qint64>(numberParam(request, "wait"), 0, kLongestWaitMs);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            const QString jwt = CRequestToken::whiteboard(request);
            // A waiting page holds its connection's worker: the HTTP library
            // answers on the thread that runs the handler. Waits are counted
            // per user, per meeting and on the whole, so that they leave
            // workers for everybody else, and a poll answered at once beyond
            // them ends its connection, whose worker would otherwise wait on
            // it for the client's next request.
            const qint64 wait = waitMs > 0 ? boards.beginWait(grant.meetingNumber, grant.userId) : -1;
            if (wait == 0) {
                endConnectionAfterAnswer(request);
                sendError(response, codes::kTooManyAttempts, QStringLiteral("Too many pages wait, ask again later"));
                return;
            }
            const auto endWait = [&boards, wait](void *) { boards.endWait(wait); };
            const std::unique_ptr<void, decltype(endWait)> waiting(wait > 0 ? &boards : nullptr, endWait);
            // Waiting, the page holds none of its user's turns at the server's work.
            std::optional<CWorkerTurn::CAside> aside;
            if (wait > 0) {
                aside.emplace(CWorkerTurn::ofThisThread());
            }
            while (wait > 0 && std::chrono::steady_clock::now() < deadline && !stopping()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (boards.waitForChange(grant.meetingNumber, since, epoch, std::min(left, kTokenCheck), wait)) {
                    break;
                }
                if (!store.acsGrant(jwt)) {
                    sendExpired(response);
                    return;
                }
            }
            aside.reset();
            QJsonObject board = boards.board(grant.meetingNumber, since, epoch, numberParam(request, "after"));
            // A page whose wait a newer one of its user ended waits a little
            // before it asks again, or the user's pages would take turns
            // answering each other without pause.
            if (wait > 0 && boards.wasEnded(wait)) {
                endConnectionAfterAnswer(request);
                board["superseded"] = true;
            }
            sendResult(response, CResult::ok(board));
        });
    });
    server.Post("/acs/strokes", [&boards, changing](const httplib::Request &request, httplib::Response &response) {
        changing(request, response, [&](const CAcsGrant &grant) {
            sendResult(response, boards.addStroke(grant, QByteArray::fromStdString(request.body)));
        });
    });
    server.Post("/acs/undo", [&boards, changing](const httplib::Request &request, httplib::Response &response) {
        changing(request, response, [&](const CAcsGrant &grant) {
            sendResult(response, boards.undo(grant.meetingNumber, grant.participant()));
        });
    });
    server.Post("/acs/clear", [&boards, changing](const httplib::Request &request, httplib::Response &response) {
        changing(request, response,
                 [&](const CAcsGrant &grant) { sendResult(response, boards.clear(grant.meetingNumber)); });
    });
    server.Post("/acs/start", [&boards, changing](const httplib::Request &request, httplib::Response &response) {
        changing(request, response,
                 [&](const CAcsGrant &grant) { sendResult(response, boards.start(grant.meetingNumber)); });
    });
    server.Put("/acs/background", [&boards, changing](const httplib::Request &request, httplib::Response &response) {
        changing(request, response, [&](const CAcsGrant &grant) {
            sendResult(response, boards.setBackground(grant.meetingNumber, QByteArray::fromStdString(request.body)));
        });
    });
    server.Get("/acs/background", [&boards, withGrant](const httplib::Request &request, httplib::Response &response) {
        withGrant(request, response, [&](const CAcsGrant &grant) {
            QByteArray type;
            const QByteArray picture = boards.picture(grant.meetingNumber, &type);
            if (picture.isEmpty()) {
                response.status = 404;
                return;
            }
            response.set_header("Cache-Control", "no-store");
            response.set_content(picture.toStdString(), type.toStdString());
        });
    });
    // The picture travels as the form part "file", whatever type and name
    // the part gives; the token comes as the cookie "jwt".
    server.Post(kUploadPath, [&store, &boards](const httplib::Request &request, httplib::Response &response) {
        CAcsGrant grant;
        const QString jwt = CRequestToken::whiteboardCookie(request);
        if (!store.acsGrant(jwt, &grant)) {
            sendExpired(response);
            return;
        }
        CBackgroundUpload upload;
        upload.cookieJwt = jwt;
        const CUploadAnswer answer = readUpload(request, store, boards, grant, &upload);
        upload.status = answer.status;
        dropIfEnded(store, boards, grant.meetingNumber);
        boards.recordUpload(upload);
        if (answer.status != 200) {
            sendUploadRefusal(response, answer);
            return;
        }
        sendResult(response, CResult::ok(QJsonObject()));
    });
}

} // namespace confserver
