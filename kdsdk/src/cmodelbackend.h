/*
 * Declares an IBackend that answers from a model held in memory: it overrides the sign-in,
 * profile, meeting, upload and ping operations, and adds calls that feed it servers, accounts and
 * meetings one at a time or from a JSON path. The model sits in one vector and several
 * string-keyed ordered maps beside a single mutex, and tokens stand for signed-in sessions. Most
 * operations report through COutcome, a few through a plain int or bool.
 */
#pragma once

#include <map>
#include <mutex>

#include "ibackend.h"

namespace kd {
namespace sdk {

// Accounts and meetings held in memory, given by the control interface or a
// JSON file. With no server listed every address answers.
class CModelBackend : public IBackend
{
public:
    COutcome getFeature(const std::string &server, unsigned port, kd::engine::AVFeature &feature) override;
    COutcome signIn(const std::string &server, unsigned port, const std::string &username, const std::string &password,
                    kd::engine::KDUserInfo &user) override;
    // Returns a bare int result instead of a COutcome, as changeDisplayName also does, so no
    // server code, text or retry wait can come back with a failure.
    int refreshUser(const std::string &token, kd::engine::KDUserInfo &user) override;
    void signOut(const std::string &token) override;
    kd::engine::KDPasswordPolicy passwordPolicy() override;
    COutcome changePassword(const std::string &token, const std::string &oldPassword,
                            const std::string &newPassword) override;
    int changeDisplayName(const std::string &token, const std::string &displayName) override;
    COutcome joinMeeting(const std::string &number, const std::string &password, const std::string &server,
                         const KDJoinRequest &who, KDMeetingInfo &meeting) override;
    // The answer is a CRemotePeople, which keeps at most 16 pictures and gives the last place to a
    // count once more people are added.
    bool meetingParticipants(const KDMeetingInfo &meeting, CRemotePeople &others) override;
    COutcome uploadUserImage(const std::string &token, const std::string &path) override;
    COutcome downloadUserImage(const std::string &token, std::string &imageBytes) override;
    COutcome uploadFeedback(const std::vector<std::string> &files, const std::string &contact,
                            const std::string &description, const std::string &address,
                            const std::function<void(int)> &progress) override;

    COutcome ping(const std::string &host, unsigned port, size_t upload, size_t download,
                  std::chrono::milliseconds limit) override;

    void addServer(const KDModelServer &server) override;
    void addAccount(const KDModelAccount &account) override;
    void addMeeting(const KDModelMeeting &meeting) override;
    bool loadModel(const std::string &jsonPath) override;

private:
    const KDModelServer *findServer(const std::string &address) const;
    KDModelAccount *accountOfToken(const std::string &token);
    void fillUser(const KDModelAccount &account, const std::string &server, const std::string &token,
                  kd::engine::KDUserInfo &user) const;
    // Hands out a new token string; the type gives no hint of its form, so callers should treat
    // tokens only as keys into m_tokens.
    std::string newToken();

    std::mutex m_mutex;
    std::vector<KDModelServer> m_servers;
    std::map<std::string, KDModelAccount> m_accounts;
    std::map<std::string, KDModelMeeting> m_meetings;
    std::map<std::string, std::string> m_tokens;  // token -> user name
    std::map<std::string, std::string> m_avatars; // user name -> image bytes
    std::map<std::string, std::string> m_tokenServers;
    // A 64-bit count that starts at zero in each new backend object.
    uint64_t m_tokenCounter = 0;
};

} // namespace sdk
} // namespace kd
