// The local conference-management server, for development and demos:
//   confserver --seed confserver/seed/demo.json --port 8080 [--tls]
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cconfserver.h"
#include "store/cconfstore.h"
#include "http/cfrontsecret.h"
#include "http/cstopsignals.h"
#include "upgrade/cupgradepackage.h"

namespace {

// After SIGTERM or SIGINT, how long requests in flight may take before the
// process ends without them.
constexpr std::chrono::seconds kStopGrace(2);

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread is started, so that none takes the signals.
    confserver::CStopSignals stopSignals;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local conference-management server"));
    parser.addHelpOption();
    // The default is a string literal joined at build time to the folder the macro names, so a run
    // without --seed reads the demo seed of the source tree.
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed file (JSON)."), QStringLiteral("file"),
                                  QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/demo.json"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    // The value is later read with toInt() unchecked, so text that is no number counts as 0, the
    // any-free-port case the help text names.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port, 0 for any free one."),
                                  QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption tls(QStringLiteral("tls"), QStringLiteral("Serve HTTPS with the test certificate."));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."),
                                  QStringLiteral("file"),
                                  QString::fromStdString(confserver::CConfServer::defaultCertPath()));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Server private key (PEM)."),
                                 QStringLiteral("file"),
                                 QString::fromStdString(confserver::CConfServer::defaultKeyPath()));
    // Repeatable: parser.values() later yields every occurrence in order, each parsed into one
    // switch.
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Fault switch route:kind[:value[:times]] (repeatable); kinds: "
                                                  "delay, error, http500, notjson, drop, throttle, blank, status."),
                                   QStringLiteral("fault"));
    const QCommandLineOption users(QStringLiteral("generate-users"),
                                   QStringLiteral("Add this many generated users to the seed's."), QStringLiteral("N"));
    const QCommandLineOption meetings(QStringLiteral("generate-meetings"),
                                      QStringLiteral("Add this many generated meetings of the seed's first user."),
                                      QStringLiteral("N"));
    const QCommandLineOption feedbackDir(QStringLiteral("feedback-dir"),
                                         QStringLiteral("Keep the newest feedback uploads in this folder."),
                                         QStringLiteral("folder"));
    const QCommandLineOption publishVersion(QStringLiteral("publish-version"),
                                            QStringLiteral("Offer this program version for upgrades."),
                                            QStringLiteral("version"));
    const QCommandLineOption package(QStringLiteral("package"),
                                     QStringLiteral("The upgrade package of --publish-version (a .deb)."),
                                     QStringLiteral("file"));
    const QCommandLineOption absoluteUrl(QStringLiteral("absolute-download-url"),
                                         QStringLiteral("Answer the version query with a whole download address "
                                                        "instead of a path."));
    const QCommandLineOption front(QStringLiteral("front"),
                                   QStringLiteral("The address of the front this server stands behind (nginx on "
                                                  "this machine): its X-Confserver-Client (else X-Forwarded-For) and "
                                                  "X-Forwarded-Proto name the client. Needs --front-secret."),
                                   QStringLiteral("address"));
    const QCommandLineOption frontSecret(QStringLiteral("front-secret"),
                                         QStringLiteral("The file of the secret the front proves itself with, "
                                                        "readable by this user alone; made when missing "
                                                        "(confserver/front/front.sh reads DIR/front.secret)."),
                                         QStringLiteral("file"));
    const QCommandLineOption local(QStringLiteral("unix"),
                                   QStringLiteral("Listen on a local socket made at this path, which only this user "
                                                  "may connect to, instead of --host and --port (tools/run.sh: "
                                                  "the front's only way in; its --front is then \"unix\")."),
                                   QStringLiteral("path"));
    parser.addOptions({seed, host, port, tls, cert, key, fault, users, meetings, feedbackDir, publishVersion, package,
                       absoluteUrl, front, frontSecret, local});
    // process() prints help or an unknown-option error and exits the process itself, so nothing
    // below runs for either.
    parser.process(app);

    // Exit code 2 marks bad input or setup, 1 a failure to listen; the seed must load before
    // anything else is added to the store.
    confserver::CConfStore store;
    QString error;
    if (!store.loadSeedFile(parser.value(seed), &error)) {
        std::fprintf(stderr, "confserver: %s\n", qPrintable(error));
        return 2;
    }
    // One flag serves both counts: a bad --generate-users leaves it false, so the && skips reading
    // --generate-meetings and the first error stands; e.g. --generate-users ten gives 2 with no
    // meetings parsed.
    bool counted = true;
    const int generatedUsers = parser.isSet(users) ? parser.value(users).toInt(&counted) : 0;
    const int generatedMeetings = counted && parser.isSet(meetings) ? parser.value(meetings).toInt(&counted) : 0;
    // toInt() accepts a sign, so negative counts pass parsing and are refused here.
    if (!counted || generatedUsers < 0 || generatedMeetings < 0) {
        std::fprintf(stderr, "confserver: --generate-users and --generate-meetings take a count\n");
        return 2;
    }
    if (parser.isSet(feedbackDir)) {
        const QString folder = parser.value(feedbackDir);
        // mkpath() also succeeds for a folder that already exists, so the uploads of earlier runs
        // stay in it.
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "confserver: cannot make the feedback folder %s\n", qPrintable(folder));
            return 2;
        }
        // Set before the server is made below, so that uploads kept in the folder count toward the
        // anonymous feedback limit of each address.
        store.setFeedbackFolder(folder);
    }
    // Checked first so that a package is never read and then ignored; the reverse, a version
    // without a package, is allowed.
    if (parser.isSet(package) && !parser.isSet(publishVersion)) {
        std::fprintf(stderr, "confserver: --package needs --publish-version\n");
        return 2;
    }
    if (parser.isSet(publishVersion)) {
        // Without --package, bytes stays null and name empty, and the version is published with no
        // package of its own.
        std::shared_ptr<const confserver::CUpgradePackage> bytes;
        QString name;
        if (parser.isSet(package)) {
            const QString path = parser.value(package);
            QString reason;
            bytes = confserver::CUpgradePackage::fromFile(path, &reason);
            if (!bytes) {
                std::fprintf(stderr, "confserver: cannot read the package %s: %s\n", qPrintable(path),
                             qPrintable(reason));
                return 2;
            }
            name = QFileInfo(path).fileName();
        }
        store.publishUpgrade(parser.value(publishVersion), name, bytes);
        // The absolute-URL choice is applied only together with a published version.
        store.setUpgradeUrlAbsolute(parser.isSet(absoluteUrl));
    }
    // Both run after the seed and after every check above; with a count of 0 they are still
    // called.
    store.addGeneratedUsers(generatedUsers);
    store.addGeneratedMeetings(generatedMeetings, store.firstUserId());
    // The server is built from the store only once the store is fully set up; the front and faults
    // are then set on the server before it listens.
    confserver::CConfServer server(store, parser.isSet(tls), parser.value(cert).toStdString(),
                                   parser.value(key).toStdString());
    // The pair is checked after the server is made but before it listens, so a mismatch still ends
    // with 2 and no socket.
    if (parser.isSet(front) != parser.isSet(frontSecret)) {
        std::fprintf(stderr, "confserver: --front and --front-secret go together\n");
        return 2;
    }
    if (parser.isSet(front)) {
        const QString secretPath = parser.value(frontSecret);
        QString reason;
        // An empty string means failure, with the cause in reason.
        const std::string secret = confserver::CFrontSecret::readOrMake(secretPath, &reason);
        if (secret.empty()) {
            std::fprintf(stderr, "confserver: the front's secret %s: %s\n", qPrintable(secretPath), qPrintable(reason));
            return 2;
        }
        // setFront() refuses anything that is neither an IP address nor the word unix, as the
        // message says.
        if (!server.setFront(parser.value(front).toStdString(), secret)) {
            std::fprintf(stderr, "confserver: --front takes an IP address, or \"unix\": %s\n",
                         qPrintable(parser.value(front)));
            return 2;
        }
    }
    // Each switch is added as soon as it parses; a bad one later in the list still ends the run
    // before the server starts.
    for (const QString &text : parser.values(fault)) {
        confserver::CFault switchOn;
        if (!confserver::CFault::parse(text, &switchOn)) {
            std::fprintf(stderr, "confserver: bad fault switch: %s\n", qPrintable(text));
            return 2;
        }
        server.addFault(switchOn);
    }
    if (parser.isSet(local)) {
        // isSet() is true only for options given on the command line, so the default host and port
        // do not trip this.
        if (parser.isSet(host) || parser.isSet(port)) {
            std::fprintf(stderr, "confserver: --unix listens instead of --host and --port\n");
            return 2;
        }
        // encodeName() turns the path into the bytes of the file system's local encoding.
        if (!server.startLocal(QFile::encodeName(parser.value(local)).toStdString())) {
            std::fprintf(stderr, "confserver: cannot listen on %s: %s\n", qPrintable(parser.value(local)),
                         server.startError().c_str());
            return 1;
        }
    } else if (!server.start(parser.value(host).toStdString(), parser.value(port).toInt())) {
        std::fprintf(stderr, "confserver: cannot listen on %s:%s: %s\n", qPrintable(parser.value(host)),
                     qPrintable(parser.value(port)), server.startError().c_str());
        return 1;
    }
    // baseUrl() gives the address actually listened on; the flush makes the line visible at once
    // when stdout is a pipe, which is block-buffered.
    std::printf("confserver listening on %s (seed %s)\n", qPrintable(server.baseUrl()), qPrintable(parser.value(seed)));
    std::fflush(stdout);
    // Watching starts only after listening succeeded: a SIGTERM or SIGINT that came earlier stays
    // pending under the block and is taken by the first sigwait. The files are removed in
    // beforeExit because _Exit skips the store's destructor.
    stopSignals.watch([&server] { server.requestStop(); }, kStopGrace, [&store] { store.removeOwnFiles(); });
    // Returns once the server stops, by requestStop() from the watcher or by itself.
    server.wait();
    // Joins the watcher before return: server and store, which its lambdas refer to, are declared
    // after stopSignals and so are destroyed before it.
    stopSignals.stopped();
    return 0;
}
