// The home window's lists with large organisations, fed by real requests to
// the local server: the meetings list (first fill, refresh of an unchanged
// list, memory over refreshes) and the contacts page (users and contacts,
// one search keystroke, avatar arrivals). The client starts as the program
// does (its rendering choice, on an X server of its own); the server runs in
// a process of its own, as it does for the program, so that its worker
// threads' heaps do not count as the client's. Prints times in ms, memory in
// MiB.
//
//     bench_home [meetings [count] | contacts]
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include "benchstats.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "models/cucmapimanager.h"
#include "models/curlpixmap.h"
#include "ownxvfb.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/contacts/ccontactsaddlistmodel.h"
#include "views/contacts/ccontactsaddlistview.h"
#include "views/contacts/ccontactslistview.h"
#include "views/contacts/ccontactswidget.h"

using kd_app::models::CUCMApiManager;

namespace {

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The local server in a process of its own, steered over two pipes a line
// at a time. Started before the application object, while this process has
// one thread: the child never meets a lock another thread held.
class ServerProcess
{
public:
    ServerProcess()
    {
        int down[2];
        int up[2];
        // Not handed on to the X server this process starts: the end of the
        // commands must reach the server when this side closes them.
        if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(down[1]);
            close(up[0]);
            _exit(serve(down[0], up[1]));
        }
        close(down[0]);
        close(up[1]);
        m_to = down[1];
        m_from = up[0];
        const QList<QByteArray> hello = readLine().split(' ');
        if (hello.size() == 2) {
            m_baseUrl = QString::fromLatin1(hello.at(0));
            m_token = QString::fromLatin1(hello.at(1));
        }
    }

    ~ServerProcess()
    {
        if (m_pid <= 0) {
            return;
        }
        // The end of its commands ends the server.
        close(m_to);
        close(m_from);
        waitpid(m_pid, nullptr, 0);
    }

    bool ok() const { return !m_token.isEmpty(); }
    QString baseUrl() const { return m_baseUrl; }
    QString token() const { return m_token; }

    // "meetings N" adds N meetings of the signed-in user; "users N" adds N
    // users and answers the first one's id; "contacts N STEP" makes every
    // STEP-th user after the first a contact, N of them; "stop" stops
    // serving. Answers the server's line.
    QByteArray ask(const QByteArray &command)
    {
        const QByteArray line = command + '\n';
        if (write(m_to, line.constData(), size_t(line.size())) != line.size()) {
            return QByteArray();
        }
        return readLine();
    }

private:
    QByteArray readLine() const
    {
        QByteArray line;
        char c = 0;
        while (read(m_from, &c, 1) == 1 && c != '\n') {
            line.append(c);
        }
        return line;
    }

    static int serve(int in, int out)
    {
        confserver::CConfStore store;
        store.loadSeed(R"({"users": [{"id": 1, "name": "demo", "displayName": "Dana"}]})");
        confserver::CConfServer http(store);
        if (!http.start()) {
            return 1;
        }
        const QString token = store.issueToken(1);
        const auto answer = [out](const QByteArray &line) {
            const QByteArray whole = line + '\n';
            return write(out, whole.constData(), size_t(whole.size())) == whole.size();
        };
        answer(http.baseUrl().toLatin1() + ' ' + token.toLatin1());
        FILE *commands = fdopen(in, "r");
        char buffer[256];
        while (commands && std::fgets(buffer, sizeof buffer, commands)) {
            const QList<QByteArray> words = QByteArray(buffer).trimmed().split(' ');
            const QByteArray verb = words.at(0);
            const int count = words.value(1).toInt();
            if (verb == "meetings") {
                store.addGeneratedMeetings(count, 1);
            } else if (verb == "users") {
                store.addGeneratedUsers(count);
                answer(QByteArray::number(store.firstUserId()));
                continue;
            } else if (verb == "contacts") {
                const int step = words.value(2).toInt();
                for (int i = 0; i < count; ++i) {
                    const int userId = store.firstUserId() + 1 + i * step;
                    store.addContact(token, QStringLiteral(R"({"userId": %1})").arg(userId).toUtf8());
                }
            } else if (verb == "stop") {
                http.stop();
            }
            answer("ok");
        }
        http.stop();
        return 0;
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    QString m_baseUrl;
    QString m_token;
};

// Waits for one more emission of a request's success signal; false when
// none came within a minute (the request failed or timed out).
bool waitFor(QSignalSpy &spy)
{
    const int before = spy.count();
    QElapsedTimer timer;
    timer.start();
    while (spy.count() == before && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    if (spy.count() == before) {
        std::fprintf(stderr, "no answer from the server\n");
    }
    return spy.count() > before;
}

// Lays out and paints what changed, as the event loop would after the call.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

bool benchMeetings(ServerProcess &server, const QList<int> &totals)
{
    CUCMApiManager *api = CUCMApiManager::getInstance();
    QSignalSpy fetched(api, &CUCMApiManager::signal_getConferences_succeed);
    for (int total : totals) {
        server.ask("meetings " + QByteArray::number(total - int(api->getConferenceList().size())));
        api->getConferences(server.baseUrl(), server.token());
        if (!waitFor(fetched)) {
            return false;
        }
        const QList<ucmconferenceData> meetings = api->getConferenceList();

        CConferencesMainPage page;
        page.updateDpi(1.0);
        page.resize(680, 520);
        page.show();
        settle();
        const double firstMs = elapsedMs([&] {
            page.setConferences(meetings);
            settle();
        });
        // Rows are made as they come near the visible part: a jump to the
        // middle makes a screenful and more.
        const double jumpMs = elapsedMs([&] {
            page.listWidget()->verticalScrollBar()->setValue(page.listWidget()->verticalScrollBar()->maximum() / 2);
            settle();
        });
        const int scrolled = page.listWidget()->verticalScrollBar()->value();

        std::vector<double> refreshes;
        std::vector<double> rss;
        std::vector<double> heap;
        for (int refresh = 0; refresh < 10; ++refresh) {
            api->getConferences(server.baseUrl(), server.token());
            if (!waitFor(fetched)) {
                return false;
            }
            const QList<ucmconferenceData> again = api->getConferenceList();
            refreshes.push_back(elapsedMs([&] {
                page.setConferences(again);
                settle();
            }));
            rss.push_back(rssMiB(QCoreApplication::applicationPid()));
            heap.push_back(heapInUseMiB());
        }
        std::printf("meetings %5d: first fill %8.1f ms, unchanged refresh %7.1f ms (median of 10), "
                    "scroll kept: %s, jump to the middle %.1f ms\n",
                    int(meetings.size()), firstMs, median(refreshes),
                    page.listWidget()->verticalScrollBar()->value() == scrolled ? "yes" : "no", jumpMs);
        std::printf("meetings %5d: RSS after refresh 1 / 10: %.1f / %.1f MiB (%+.1f MiB, goal within 1), "
                    "heap in use %.1f / %.1f MiB\n",
                    int(meetings.size()), rss.front(), rss.back(), rss.back() - rss.front(), heap.front(), heap.back());
    }
    return true;
}

bool benchContacts(ServerProcess &server)
{
    server.ask("users 10000");
    server.ask("contacts 1000 7");
    CUCMApiManager *api = CUCMApiManager::getInstance();
    QSignalSpy usersFetched(api, &CUCMApiManager::signal_getUsers_succeed);
    QSignalSpy contactsFetched(api, &CUCMApiManager::signal_getContacts_succeed);

    kd_app::views::CContactsWidget page(nullptr);
    page.updateDpi(1.0);
    page.resize(680, 520);
    page.show();
    settle();
    api->getContacts(server.baseUrl(), server.token());
    if (!waitFor(contactsFetched)) {
        return false;
    }
    api->getUsers(server.baseUrl(), server.token());
    if (!waitFor(usersFetched)) {
        return false;
    }
    settle();
    const QList<ucmuserData> users = api->getUserList();
    const QList<ucmcontactData> contacts = api->getContactList();
    // The avatars are not served from here on: their downloads fail at once,
    // and the arrivals below are delivered as the download thread would.
    server.ask("stop");

    std::vector<double> fills;
    for (int run = 0; run < 5; ++run) {
        fills.push_back(elapsedMs([&] {
            page.contactsList()->setContacts(contacts);
            page.usersList()->setUsers(users, contacts);
            settle();
        }));
    }
    std::printf("contacts: %d users and %d contacts listed in %.1f ms (median of 5)\n", int(users.size()),
                int(contacts.size()), median(fills));

    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("ana no");
    for (int length = 1; length <= typed.size(); ++length) {
        keystrokes.push_back(elapsedMs([&] {
            page.usersList()->slot_textChanged(typed.left(length));
            settle();
        }));
    }
    const double slowest = *std::max_element(keystrokes.begin(), keystrokes.end());
    std::printf("search over %d users: slowest keystroke of \"%s\" %.1f ms, median %.1f ms (%d rows shown)\n",
                int(users.size()), qPrintable(typed), slowest, median(keystrokes),
                page.usersList()->proxyModel()->rowCount());

    page.usersList()->slot_textChanged(QStringLiteral("an"));
    settle();
    QPixmap avatar(40, 40);
    avatar.fill(Qt::darkCyan);
    CContactsAddListmodel *model = page.usersList()->sourceModel();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const double arrivalsMs = elapsedMs([&] {
        for (const ucmuserData &user : users) {
            kd_app::models::g_urlPixmapCache.insert(user.imageURL, avatar);
            model->slot_downloadFinished(user.imageURL);
        }
        settle();
    });
    std::printf("%d avatar arrivals with a search set: %.1f ms in total (%d rows told)\n", int(users.size()),
                arrivalsMs, int(changed.count()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    ServerProcess server;
    if (!server.ok()) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    OwnXvfb xvfb;
    if (!privateDisplayStarted(xvfb)) {
        return 1;
    }
    startAsTheProgram();
    QApplication app(argc, argv);
    dropLogMessages();

    // "meetings" or "contacts" runs only that part.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if ((only.isEmpty() || only == "meetings") &&
        !benchMeetings(server, argc > 2 ? QList<int>{QString(argv[2]).toInt()} : QList<int>{1000, 10000})) {
        return 1;
    }
    if ((only.isEmpty() || only == "contacts") && !benchContacts(server)) {
        return 1;
    }
    return 0;
}
