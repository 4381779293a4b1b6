#include "cremotepeople.h"

#include <limits>

#include <QString>

namespace kd {
namespace sdk {

void CRemotePeople::add(const std::string &name)
{
    if (m_unshown > 0) {
        if (m_unshown < std::numeric_limits<int>::max()) {
            ++m_unshown;
        }
        return;
    }
    if (m_shown.size() < kMostPictures) {
        m_shown.push_back(QString::fromStdString(name).left(kLongestName).toStdString());
        return;
    }
    // The last picture makes way for the count of everyone without one.
    m_shown.pop_back();
    m_unshown = 2;
}

bool CRemotePeople::operator==(const CRemotePeople &other) const
{
    return m_shown == other.m_shown && m_unshown == other.m_unshown;
}

} // namespace sdk
} // namespace kd
