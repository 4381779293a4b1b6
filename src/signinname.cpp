// kd_signin_name CERTIFICATE HOST LISTEN-HOST
//
// Says which name the client on this machine signs in to at the front that
// listens on LISTEN-HOST (0.0.0.0, [::] or HOST) with CERTIFICATE (PEM),
// reaching it at HOST: the name on the first line of its output and, on a
// second, why the client will refuse the server, when it will
// (tools/run.sh --tls). It knows the machine as its user checks it and sets
// it up: through hostname and getent (/etc/hosts).

#include <cstdio>

#include <QCoreApplication>
#include <QProcess>

#include "models/cservername.h"

namespace {

QStringList wordsOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .simplified()
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The addresses of name, the first word of each line of getent's.
QStringList resolve(const QString &name)
{
    QProcess getent;
    getent.start(QStringLiteral("getent"), {QStringLiteral("ahosts"), name});
    QStringList addresses;
    if (!getent.waitForFinished()) {
        return addresses;
    }
    for (const QByteArray &line : getent.readAllStandardOutput().split('\n')) {
        const QString address = QString::fromLatin1(line).section(QLatin1Char(' '), 0, 0);
        if (!address.isEmpty()) {
            addresses << address;
        }
    }
    return addresses;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: kd_signin_name CERTIFICATE HOST LISTEN-HOST\n");
        return 2;
    }
    kd_app::models::CServerName::Machine machine;
    machine.names = wordsOf(QStringLiteral("hostname"), {}) + wordsOf(QStringLiteral("hostname"), {"-f"});
    machine.addresses = wordsOf(QStringLiteral("hostname"), {"-I"});
    machine.resolve = resolve;
    const kd_app::models::CServerName::Choice choice =
        kd_app::models::CServerName::forCertificate(arguments.at(1), arguments.at(2), arguments.at(3), machine);
    std::printf("%s\n", qPrintable(choice.name));
    if (!choice.warning.isEmpty()) {
        std::printf("%s\n", qPrintable(choice.warning));
    }
    return 0;
}
