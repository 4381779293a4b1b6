#include "store/cpasswordrules.h"

namespace confserver {

namespace {

const QString kSpecialCharacters = QStringLiteral("~!@#$%^&*()_+-=.,?");
const QString kPrintableSigns = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
constexpr int kLocalRuleMinLength = 4;
constexpr int kLocalRuleMaxLength = 16;

int characterTypes(const QString &password)
{
    bool lower = false, upper = false, digit = false, special = false;
    for (const QChar c : password) {
        lower = lower || c.isLower();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
        special = special || kSpecialCharacters.contains(c);
    }
    return int(lower) + int(upper) + int(digit) + int(special);
}

} // namespace

bool CPasswordRules::isOwnPolicy(const QJsonObject &organisation)
{
    return organisation.value("appServerType").toString() == QStringLiteral("CCM");
}

QJsonObject CPasswordRules::policy(bool ownPolicy)
{
    QJsonObject policy;
    if (ownPolicy) {
        policy["minLength"] = 8;
        policy["maxLength"] = 32;
        policy["charTypes"] = 2;
        policy["specialChars"] = kSpecialCharacters;
    } else {
        // The client's own rule for such a server: any printable character
        // but a space, so every sign the engine might test for is allowed.
        policy["minLength"] = kLocalRuleMinLength;
        policy["maxLength"] = kLocalRuleMaxLength;
        policy["charTypes"] = 1;
        policy["specialChars"] = kPrintableSigns;
    }
    return policy;
}

bool CPasswordRules::accepts(bool ownPolicy, const QString &password)
{
    if (ownPolicy) {
        return password.size() >= 8 && password.size() <= 32 && characterTypes(password) >= 2;
    }
    // The rule the client tests before it asks for a change on a server
    // without a policy of its own, so that what it lets through is taken.
    return password.size() >= kLocalRuleMinLength && password.size() <= kLocalRuleMaxLength &&
           !password.contains(QLatin1Char(' '));
}

} // namespace confserver
