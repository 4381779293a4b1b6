#pragma once

#include <QByteArray>
#include <QString>

#include "engine/kdmetatypes.h"
#include "engine/kdtypes.h"
#include "models/cserverchange.h"

class QImage;

namespace kd_app {
namespace models {

// The signed-in user's new picture, uploaded through the engine, followed
// as every change is (CServerChange): without an answer, the client reads
// the picture the server holds and compares it with the one sent. Once
// made, the client keeps the picture as the user's avatar and the windows
// draw it anew.
class CAvatarChange : public CServerChange
{
    Q_OBJECT

public:
    ~CAvatarChange() override;

    // Starts uploading the picture in the file, which the change owns from
    // now on (it goes with the change); null when another change of the
    // picture is under way, and the file is left as it was.
    static CAvatarChange *start(const QString &path);

    // The server's copy of a picture: what it was sent, perhaps encoded
    // again; a picture of other content is not.
    static bool looksAlike(const QImage &sent, const QImage &held);

    // Why it was not made, when that is known without asking afterwards.
    QString failedText() const override;

protected:
    void send() override;
    void readBack() override;
    void keep(Outcome outcome) override;

private:
    explicit CAvatarChange(const QString &path);

    void onUploaded(const std::string &path);
    void onError(const kd::engine::KDError &error);

    const QString m_qstrPath;
    // The change's from its start: the file goes with it.
    bool m_bOwnsFile = false;
    QByteArray m_picture;
    kd::engine::KDError m_failure;
};

} // namespace models
} // namespace kd_app
