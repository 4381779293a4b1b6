// The connections clients behind one address hold at the front's gate, and
// how many such clients the front serves. It starts the front of
// tools/run.sh (nginx and confserver, as tests/confserver/frontfixture.h
// starts them) and N clients from 127.0.0.1, each a process of its own that
// runs the client as the program does (its windows on one X server of the
// benchmark's, the engine over HTTP, the REST lists and pictures), signed in
// as an account of its own:
//
//   home  all N signed in, at the home window;
//   call  all N in the meeting 80001.
//
// Each phase is sampled every 100 ms from its first step on, and for its
// time once every client has taken the step (40 s by default, longer than
// the front keeps an idle connection, 30 s): the connections the gate holds,
// each counted for the client it leads to (the engine's and the graphical
// side's alike). It prints the most and the mean for the gate and for a
// client. A client is served when it signed in, joined, stayed in the call
// and was told of no failure (the engine's errors and lost registrations,
// the REST manager's errors).
//
//     bench_connections [clients] [phase seconds]       (32 and 40)
//
// The figures it prints are those of confserver/README.md ("The front").
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "benchstats.h"
#include "frontfixture.h"
#include "tcpsockets.h"
#include "helpers/cuserconfigutils.h"
#include "models/ccallcontroller.h"
#include "models/ckdsdkmanager.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"
#include "views/home/chomedlg.h"
#include "views/login/clogindlg.h"
#include "webpagetest.h"

using kd_app::models::CCallController;
using kd_app::models::CKDSdkManager;
using kd_app::models::CLoginManager;
using kd_app::models::CUCMApiManager;
using kd_app::views::CHomeDlg;
namespace enums = kd_app::enums;

namespace {

constexpr int kSampleMs = 100;
// A sign-in or a join, with the lists and pictures that follow it, on a
// loaded machine.
constexpr int kStepMs = 60000;
const char kMeeting[] = "80001";

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// Runs the event loop as the program does: QTest::qWait would wake it every 10 ms.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- a client: one process, one account ---------------------------------

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// On "signin" signs in and says "home", on "dial" joins the meeting and
// says "call"; on "end" says what went wrong meanwhile ("end ENGINE REST
// LOST": errors the engine and the REST manager reported, 1 when the call
// was lost) and ends. A step that does not come about says nothing (or
// "failed").
int runClient(quint16 port, const QString &account, const QString &password)
{
    kd_app::views::CLoginDlg *login = kd_app::views::CLoginDlg::getInstance();
    login->show();
    // Loaded, the window has made the engine and the models.
    if (!waitFor([login] { return login->isLoaded(); }, kStepMs)) {
        say("failed");
        return 1;
    }
    int engineErrors = 0;
    int restErrors = 0;
    QObject counting;
    QObject::connect(CKDSdkManager::getInstance(), &CKDSdkManager::eventError, &counting,
                     [&engineErrors](kd::engine::KDError) { ++engineErrors; });
    // A registration that fails (its polls unanswered) counts as an error too.
    QObject::connect(CKDSdkManager::getInstance(), &CKDSdkManager::eventRegisterInfo, &counting,
                     [&engineErrors](kd::engine::KDRegisterInfo info) {
                         engineErrors += info.state == kd::engine::KD_REGISTER_FAILED ? 1 : 0;
                     });
    QObject::connect(CUCMApiManager::getInstance(), &CUCMApiManager::signal_ucmapi_error, &counting,
                     [&restErrors](int, const QString &) { ++restErrors; });
    bool listed = false;
    QObject::connect(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getConferences_succeed, &counting,
                     [&listed] { listed = true; });
    CCallController &calls = CCallController::getInstance();
    // The word said once its state holds: looked at now and then, never
    // waited for in a loop of its own, so that the client runs as it does
    // in the program.
    std::function<bool()> awaited;
    QByteArray word;
    QByteArray said;
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, [&] {
        if (awaited && awaited()) {
            awaited = nullptr;
            said = word;
            say(word.constData());
        }
    });
    looking.start(100);
    const auto await = [&](const char *next, const std::function<bool()> &state) {
        word = next;
        awaited = state;
    };

    QSocketNotifier input(0, QSocketNotifier::Read);
    QFile commands;
    commands.open(0, QIODevice::ReadOnly);
    QEventLoop loop;
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        const QByteArray command = commands.readLine().trimmed();
        if (command == "signin") {
            // At the home window with the account's meetings listed (some have none to paint).
            await("home", [&listed] { return listed && CHomeDlg::getInstance()->isVisible(); });
            if (!CLoginManager::getInstance().login(QStringLiteral("127.0.0.1"), false, port, account, password)) {
                awaited = nullptr;
                say("failed");
            }
        } else if (command == "dial") {
            await("call", [&calls] { return calls.getCallStatus() == enums::Connected; });
            calls.dialOut(QString::fromLatin1(kMeeting), QString(), true, QString());
        } else {
            const bool lost = said == "call" && calls.getCallStatus() != enums::Connected;
            std::printf("end %d %d %d\n", engineErrors, restErrors, lost ? 1 : 0);
            std::fflush(stdout);
            loop.quit();
        }
    });
    loop.exec();
    return 0;
}

// ---- the benchmark: the front, the clients, the samples -------------------

// The accounts clients sign in as: the seed's members who sign in at once
// (demo, and those whose password needs no change), then those the server
// generates beyond the seed's last id.
struct CAccounts
{
    QList<QPair<QString, QString>> list;
    int generated = 0;

    explicit CAccounts(int wanted)
    {
        QFile seed(QStringLiteral(CONFSERVER_SOURCE_DIR "/seed/demo.json"));
        seed.open(QIODevice::ReadOnly);
        int lastId = 0;
        for (const QJsonValue &value : QJsonDocument::fromJson(seed.readAll()).object().value("users").toArray()) {
            const QJsonObject user = value.toObject();
            lastId = std::max(lastId, user.value("id").toInt());
            if (list.size() < wanted && user.value("passwordModifiedByUser").toBool(true)) {
                list << qMakePair(user.value("name").toString(), user.value("password").toString());
            }
        }
        for (int id = lastId + 1; list.size() < wanted; ++id, ++generated) {
            list << qMakePair(QStringLiteral("user%1").arg(id), QStringLiteral("Harbour#2026"));
        }
    }
};

// What the front's configuration gives one address (a client of the
// front's: every program here runs on 127.0.0.1, as one local user) and
// all of them.
struct CGateShares
{
    int address = 0;
    int front = 0;

    CGateShares()
    {
        QFile conf(QStringLiteral(CONFSERVER_SOURCE_DIR "/front/nginx.conf"));
        conf.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(conf.readAll());
        const auto share = [&text](const char *zone) {
            return QRegularExpression(QStringLiteral("\\n\\s*limit_conn %1 (\\d+);").arg(QLatin1String(zone)))
                .match(text)
                .captured(1)
                .toInt();
        };
        address = share("clientConnections");
        front = share("frontConnections");
    }
};

// A TCP socket of the machine: its ports, state and inode (empty once no
// process holds it).
struct CSocket
{
    quint16 local = 0;
    quint16 remote = 0;
    int state = 0;
    QString inode;
};

std::vector<CSocket> socketsNow()
{
    const auto portOf = [](const QByteArray &address) {
        return quint16(address.mid(address.lastIndexOf(':') + 1).toUInt(nullptr, 16));
    };
    std::vector<CSocket> sockets;
    for (const kdtest::CTcpRow &fields : kdtest::tcpTableRows()) {
        const QString inode = QString::fromLatin1(fields.at(9));
        sockets.push_back({portOf(fields.at(1)), portOf(fields.at(2)), fields.at(3).toInt(nullptr, 16),
                           inode == QLatin1String("0") ? QString() : inode});
    }
    return sockets;
}

// The gate's own end of a connection, from its accept until it closes it
// (a client that closed first leaves it in CLOSE_WAIT until then): what
// the gate counts against the client's address.
bool heldAtTheGate(const CSocket &socket, quint16 port)
{
    return socket.local == port && (socket.state == 0x01 || socket.state == 0x08);
}

class CClientProcess
{
public:
    CClientProcess(const QString &program, quint16 port, const QPair<QString, QString> &account)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("appdata"), m_appData.path());
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, {QStringLiteral("--client"), QString::number(port), account.first, account.second});
        m_process.waitForStarted();
    }
    ~CClientProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    qint64 pid() const { return m_process.processId(); }
    void send(const char *command) { m_process.write(QByteArray(command) + '\n'); }
    // The next word the client says, within the time (the event loop runs
    // meanwhile); empty without one.
    QByteArray nextWord(int timeoutMs)
    {
        waitFor([this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, timeoutMs);
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }

private:
    QTemporaryDir m_appData;
    QProcess m_process;
};

// The samples of one phase, taken while the event loop runs: the most that
// the gate and each client held from the phase's first step on, and what
// they held on average once every client had taken it (steady()).
class CPhase
{
public:
    CPhase(quint16 port, const std::vector<std::unique_ptr<CClientProcess>> &clients)
        : m_port(port), m_clients(clients), m_most(clients.size(), 0)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(kSampleMs);
    }

    void steady(int ms)
    {
        m_steady = true;
        runEventLoop(ms);
        m_timer.stop();
    }
    int clientMost() const { return *std::max_element(m_most.begin(), m_most.end()); }
    double clientMean() const { return m_clientSum / std::max(1, m_samples) / double(m_clients.size()); }
    void print(const char *phase) const
    {
        std::printf("%-5s gate: most %3d  mean %6.2f   a client: most %d  mean %4.2f   (%d samples steady)\n", phase,
                    m_gateMost, m_gateSum / std::max(1, m_samples), clientMost(), clientMean(), m_samples);
        std::fflush(stdout);
    }

private:
    // The gate's connections, each counted for the client whose port it
    // leads to (learnt while the client held it).
    void sample()
    {
        const std::vector<CSocket> sockets = socketsNow();
        QHash<QString, quint16> clientPorts;
        for (const CSocket &socket : sockets) {
            if (socket.remote == m_port && !socket.inode.isEmpty()) {
                clientPorts[socket.inode] = socket.local;
            }
        }
        for (size_t i = 0; i < m_clients.size(); ++i) {
            for (const QString &inode : kdtest::socketInodesOf(m_clients[i]->pid())) {
                const auto found = clientPorts.find(inode);
                if (found != clientPorts.end()) {
                    m_portOwners[found.value()] = int(i);
                }
            }
        }
        int gate = 0;
        std::vector<int> held(m_clients.size(), 0);
        for (const CSocket &socket : sockets) {
            if (!heldAtTheGate(socket, m_port)) {
                continue;
            }
            ++gate;
            const auto owner = m_portOwners.find(socket.remote);
            if (owner != m_portOwners.end()) {
                ++held[size_t(owner->second)];
            }
        }
        m_gateMost = std::max(m_gateMost, gate);
        for (size_t i = 0; i < m_clients.size(); ++i) {
            m_most[i] = std::max(m_most[i], held[i]);
            m_clientSum += m_steady ? held[i] : 0;
        }
        if (m_steady) {
            m_gateSum += gate;
            ++m_samples;
        }
    }

    const quint16 m_port;
    const std::vector<std::unique_ptr<CClientProcess>> &m_clients;
    QTimer m_timer;
    bool m_steady = false;
    std::map<quint16, int> m_portOwners;
    std::vector<int> m_most;
    double m_clientSum = 0;
    int m_gateMost = 0;
    double m_gateSum = 0;
    int m_samples = 0;
};

// Each client in turn takes the step and says the word; false for a client
// that did not. In turns, as an office arrives, and within the front's
// rates of sign-ins and joins.
std::vector<bool> stepInTurns(std::vector<std::unique_ptr<CClientProcess>> &clients, const char *command,
                              const QByteArray &word, const std::vector<bool> &taking)
{
    std::vector<bool> took(clients.size(), false);
    for (size_t i = 0; i < clients.size(); ++i) {
        if (!taking[i]) {
            continue;
        }
        clients[i]->send(command);
        took[i] = clients[i]->nextWord(kStepMs) == word;
    }
    return took;
}

int runBenchmark(int count, int phaseMs)
{
    OwnXvfb xvfb;
    if (!privateDisplayStarted(xvfb)) {
        return 1;
    }
    const CAccounts accounts(count);
    const CGateShares shares;
    CFrontedServer front({QStringLiteral("--generate-users"), QString::number(accounts.generated)}, false);
    if (!front.isRunning()) {
        std::fprintf(stderr, "cannot start the front (nginx with its stream module) and the server\n");
        return 1;
    }
    const quint16 port = front.port();
    std::printf("%d clients behind 127.0.0.1; the gate gives an address %d connections, all addresses %d\n", count,
                shares.address, shares.front);
    std::fflush(stdout);

    std::vector<std::unique_ptr<CClientProcess>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(
            std::make_unique<CClientProcess>(QCoreApplication::applicationFilePath(), port, accounts.list.at(i)));
    }
    CPhase home(port, clients);
    const std::vector<bool> signedIn = stepInTurns(clients, "signin", "home", std::vector<bool>(clients.size(), true));
    home.steady(phaseMs);
    home.print("home");

    CPhase call(port, clients);
    const std::vector<bool> inCall = stepInTurns(clients, "dial", "call", signedIn);
    call.steady(phaseMs);
    call.print("call");

    int served = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i]->send("end");
        const QList<QByteArray> words = clients[i]->nextWord(kStepMs).split(' ');
        const bool untroubled =
            words.size() == 4 && words.at(0) == "end" && words.at(1) == "0" && words.at(2) == "0" && words.at(3) == "0";
        served += inCall[i] && untroubled ? 1 : 0;
    }
    const int signedInCount = int(std::count(signedIn.begin(), signedIn.end(), true));
    const int inCallCount = int(std::count(inCall.begin(), inCall.end(), true));
    std::printf("signed in %d, in the call %d, served throughout %d of %d\n", signedInCount, inCallCount, served,
                count);
    std::printf("clients in calls that an address's %d connections hold: %d at their most, %.0f on average\n",
                shares.address, call.clientMost() > 0 ? shares.address / call.clientMost() : 0,
                call.clientMean() > 0 ? shares.address / call.clientMean() : 0);
    std::printf("addresses that fill the front (%d connections): %d\n", shares.front,
                shares.address > 0 ? shares.front / shares.address : 0);
    return served == count ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && QByteArray(argv[1]) == "--client") {
        const COwnBrowserData browserData;
        useHttpEngine("synthetic");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        startAsTheProgram();
        QApplication app(argc, argv);
        kd_app::helpers::CUserConfigUtils::initInstance(QFile::encodeName(QCoreApplication::applicationFilePath()));
        dropLogMessages();
        return runClient(quint16(QByteArray(argv[2]).toUInt()), QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]));
    }
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 32;
    const int phaseMs = (argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 40) * 1000;
    return runBenchmark(count, phaseMs);
}
