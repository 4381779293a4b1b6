#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "store/cresult.h"

namespace confserver {

// The fields of a meeting a client sends to add or edit one, read and
// checked on their own: what needs the store (whether the invited are users)
// is asked last.
class CMeetingBody
{
public:
    // Longest meeting name.
    static constexpr int kMaxNameLength = 128;
    // What else a client may have the server keep, and answer to others
    // again and again (a meeting's fields go out with every meetings list).
    static constexpr int kMaxPasswordLength = 32;
    static constexpr int kMaxRemarksLength = 2000;

    // An error naming the field when the body is not a meeting.
    static CResult read(const QByteArray &body, CMeetingBody *meeting);
    // An error naming the first invited one who is not a user.
    CResult checkUsers(const std::function<bool(int)> &isUser) const;
    // Sets the fields on a stored meeting.
    void applyTo(QJsonObject *meeting) const;

private:
    QString m_name;
    qint64 m_startTime = 0;
    qint64 m_duration = 0;
    QString m_password;
    QString m_remarks;
    // Each once, in the order the body names them.
    std::vector<int> m_userIds;
};

} // namespace confserver
