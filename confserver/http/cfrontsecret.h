#pragma once

#include <string>

#include <QString>

namespace confserver {

// The secret the front proves its word about clients with (see
// CConfServer::setFront), kept in a file that only the user who runs the
// server may read: on a command line every user of the machine would see
// it. confserver/front/front.sh puts the file's secret into nginx's configuration.
class CFrontSecret
{
public:
    // Letters and digits, so that it goes into a configuration as it is.
    static constexpr int kShortest = 32;
    static constexpr int kLongest = 256;

    // The file's secret; a new one is made there first when the file does
    // not exist. Empty, with the reason, when the file is another user's or
    // others may read it, or it holds no secret.
    static std::string readOrMake(const QString &path, QString *error);

private:
    static bool make(const QString &path, QString *error);
};

} // namespace confserver
