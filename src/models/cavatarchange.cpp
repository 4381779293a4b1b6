/*
 * Runs an avatar upload as a server change. send() reads the picture into memory and asks the
 * engine to upload the file; the engine's completion or error event then settles the outcome. When
 * no answer comes, readBack() fetches the picture the server holds and compares it at low
 * resolution with the one sent. keep() removes the file and, only for a change that was made on
 * the account still signed in, writes the held bytes as the avatar and signals the windows. The
 * bytes in m_picture are the single copy used both for the comparison and for the saved avatar.
 */
#include "models/cavatarchange.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include "kdprotocolcodes.h"
#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"

namespace kd_app {
namespace models {

namespace errors = kd::protocol::errors;

namespace {

const char kUploadAction[] = "uploadUserImage";
// Compared at this size, a picture and the server's copy of it differ by
// its encoding alone.
constexpr int kComparedSide = 16;
// The mean difference of a colour channel that an encoding leaves, at most.
constexpr int kMostChannelDifference = 12;

// No connection could be made: the picture never reached the server.
bool neverReached(const kd::engine::KDError &error)
{
    if (error.type == errors::kEngineType) {
        return error.code == errors::kEngineServerUnreachable || error.code == errors::kEngineNameNotResolved;
    }
    return error.type == errors::kOtherType &&
           (error.code == errors::kOtherUntrustedCertificate || error.code == errors::kOtherNoSecureAnswer ||
            error.code == errors::kOtherSecureAnswerOnly);
}

} // namespace

CAvatarChange::CAvatarChange(const QString &path)
    : CServerChange(Avatar, CServerChange::avatar(), QString(), QCoreApplication::instance()), m_qstrPath(path)
{
}

CAvatarChange::~CAvatarChange()
{
    // The file belongs to the change only once send() has run; a change that never sent leaves the
    // caller's file where it was.
    if (m_bOwnsFile) {
        QFile::remove(m_qstrPath);
    }
}

CAvatarChange *CAvatarChange::start(const QString &path)
{
    return started(new CAvatarChange(path));
}

bool CAvatarChange::looksAlike(const QImage &sent, const QImage &held)
{
    if (sent.isNull() || held.isNull()) {
        return false;
    }
    const QSize side(kComparedSide, kComparedSide);
    // Both pictures are brought to 16x16 RGB32 whatever their aspect, so differences of size and
    // format drop out before the comparison.
    const QImage a =
        sent.convertToFormat(QImage::Format_RGB32).scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b =
        held.convertToFormat(QImage::Format_RGB32).scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 difference = 0;
    for (int y = 0; y < kComparedSide; ++y) {
        for (int x = 0; x < kComparedSide; ++x) {
            const QRgb one = a.pixel(x, y);
            const QRgb other = b.pixel(x, y);
            difference +=
                qAbs(qRed(one) - qRed(other)) + qAbs(qGreen(one) - qGreen(other)) + qAbs(qBlue(one) - qBlue(other));
        }
    }
    // The bound is 12 per channel × 3 channels × 256 pixels = 9216 in summed absolute differences;
    // a larger sum means different content.
    return difference <= qint64(kMostChannelDifference) * 3 * kComparedSide * kComparedSide;
}

QString CAvatarChange::failedText() const
{
    return CUCMApiManager::getInstance()->withFailureText(tr("Upload picture failed."), m_failure);
}

void CAvatarChange::send()
{
    // Set before anything can fail, so the file goes with the change whatever happens next.
    m_bOwnsFile = true;
    QFile file(m_qstrPath);
    if (file.open(QIODevice::ReadOnly)) {
        // An unreadable file leaves m_picture empty. Its null image then never looks alike, so a
        // read-back cannot report the change as made.
        m_picture = file.readAll();
    }
    CKDSdkManager *sdk = CKDSdkManager::getInstance();
    // The engine reports every upload and every error on these shared signals, so each handler
    // filters for its own.
    connect(sdk, &CKDSdkManager::eventUploadUserImageComplete, this, &CAvatarChange::onUploaded);
    connect(sdk, &CKDSdkManager::eventError, this, &CAvatarChange::onError);
    if (!sdk->uploadUserImage(QFile::encodeName(m_qstrPath).constData())) {
        KD_WARN << "the engine refused the upload";
        // Told once whoever started the change has it.
        QMetaObject::invokeMethod(
            this, [this] { answered(Refused); }, Qt::QueuedConnection);
    }
}

void CAvatarChange::onUploaded(const std::string &path)
{
    // Only the completion for this change's path counts; events for other uploads are ignored.
    if (QFile::decodeName(path.c_str()) != m_qstrPath) {
        return;
    }
    answered(Made);
}

void CAvatarChange::onError(const kd::engine::KDError &error)
{
    // Errors of other engine actions arrive here too, and only the upload's are taken.
    if (error.action != kUploadAction) {
        return;
    }
    KD_LOG << "type:" << error.type << "code:" << error.code;
    m_failure = error;
    // With no answer the upload may or may not have landed, so the outcome is settled by asking
    // the server rather than counted as failed.
    if (error.type == errors::kEngineType && error.code == errors::kEngineNoAnswer) {
        lostAnswer();
        return;
    }
    // An unreachable server, an unresolved name or a TLS failure means the picture never left
    // (NotMade); any other error counts as Refused.
    answered(neverReached(error) ? NotMade : Refused);
}

void CAvatarChange::readBack()
{
    const CLoginManager &login = CLoginManager::getInstance();
    CUCMApiManager::getInstance()->readUserPicture(
        login.getServerUrl(), login.getLoginToken(), QString::number(login.getLoginUserInfo().userId), this,
        [this](bool answered, const QByteArray &held) {
            // Without the server's picture no comparison can be made.
            if (!answered) {
                notFound();
                return;
            }
            found(looksAlike(QImage::fromData(m_picture), QImage::fromData(held)));
        });
}

void CAvatarChange::keep(Outcome outcome)
{
    // Sent: the picture is held here until the change ends.
    QFile::remove(m_qstrPath);
    CLoginManager &login = CLoginManager::getInstance();
    // A change that was made, but for an account no longer signed in, does not overwrite the
    // current user's avatar.
    if (outcome != Made || !login.isSignedInAs(account())) {
        return;
    }
    // The old avatar stays until the new one is wholly in its place.
    QSaveFile avatar(helpers::CUserConfigUtils::getInstance()->getHeadPicPath());
    // A failed open, a short write or a failed commit leaves the old avatar in place; QSaveFile
    // writes the new one aside until commit().
    if (!avatar.open(QIODevice::WriteOnly) || avatar.write(m_picture) != m_picture.size() || !avatar.commit()) {
        KD_WARN << "Failed to write the avatar file" << avatar.errorString();
        return;
    }
    // The home window and the profile card draw the new avatar.
    emit login.sigAvatarDownloadedOk();
}

} // namespace models
} // namespace kd_app
