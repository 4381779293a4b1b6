/*
 * Each of the two steps a change must take runs a callback given when it is built, and each
 * callback is handed the change so it can report back.
 */
#include "models/crestchange.h"

namespace kd_app {
namespace models {

CRestChange::CRestChange(Kind kind, const QString &subject, const QString &name, Step send, Step readBack)
    : CServerChange(kind, subject, name), m_send(std::move(send)), m_readBack(std::move(readBack))
{
}

CRestChange::~CRestChange() = default;

void CRestChange::send()
{
    m_send(this);
}

void CRestChange::readBack()
{
    m_readBack(this);
}

} // namespace models
} // namespace kd_app
