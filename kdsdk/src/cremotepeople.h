#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kd {
namespace sdk {

// The others in a meeting as its remote video shows them: a picture each,
// at most a grid of four by four. A larger meeting gives the last place to
// the count of those without a picture, so that the engine keeps and draws
// no more than that, however many take part.
class CRemotePeople
{
public:
    static constexpr size_t kMostPictures = 16;
    // A name is cut to this many characters: the server allows no longer.
    static constexpr int kLongestName = 128;

    void add(const std::string &name);

    // Those with a picture, in the order they were added.
    const std::vector<std::string> &shown() const { return m_shown; }
    // Those without one: 0, or 2 and more (one alone would take the last place).
    int unshown() const { return m_unshown; }
    bool empty() const { return m_shown.empty(); }

    bool operator==(const CRemotePeople &other) const;
    bool operator!=(const CRemotePeople &other) const { return !(*this == other); }

private:
    std::vector<std::string> m_shown;
    int m_unshown = 0;
};

} // namespace sdk
} // namespace kd
