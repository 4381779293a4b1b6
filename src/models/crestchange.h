#pragma once

#include <functional>

#include "models/cserverchange.h"

namespace kd_app {
namespace models {

class CUCMApiManager;

// A change sent through the REST API (a meeting made, edited, deleted or
// ended; a contact added or removed): the REST client sends it and asks
// what the server holds, and reports to it how each ended.
class CRestChange : public CServerChange
{
    Q_OBJECT

public:
    using Step = std::function<void(CRestChange *change)>;

    CRestChange(Kind kind, const QString &subject, const QString &name, Step send, Step readBack);
    ~CRestChange() override;

protected:
    void send() override;
    void readBack() override;

private:
    friend class CUCMApiManager;

    const Step m_send;
    const Step m_readBack;
};

} // namespace models
} // namespace kd_app
