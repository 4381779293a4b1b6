#pragma once

#include "models/cserverchange.h"

namespace kd_app {
namespace models {

// The signed-in user's new display name, sent through the engine, followed
// as every change is (CServerChange): without an answer, the client reads
// the user's own record back from the server. Once made, the client keeps
// the name, and the contacts page learns it from the REST user record.
class CDisplayNameChange : public CServerChange
{
    Q_OBJECT

public:
    ~CDisplayNameChange() override;

    // Starts the change; null when another change of the name is under way.
    static CDisplayNameChange *start(const QString &displayName);

    // Why it was not made, when that is known without asking afterwards: no
    // connection could be made, or the server refused.
    QString failedText() const override;
    // No connection could be made: the name may go again as it is.
    bool wasUnreachable() const;

protected:
    void send() override;
    void readBack() override;
    void keep(Outcome outcome) override;

private:
    explicit CDisplayNameChange(const QString &displayName);

    void onAnswer(int result);

    bool m_bUnreachable = false;
};

} // namespace models
} // namespace kd_app
