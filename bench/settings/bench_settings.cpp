/*
 * Times two things as Qt Test slots on one shared client: how long the settings window takes to
 * build and show the first time with extra devices injected, and how long the diagnostic report
 * takes to return while a local server holds every ping for 5 s. initTestCase starts the client
 * and injects the devices once, and both slots then use it through m_control. Each slot prints a
 * RESULT line and then fails through QVERIFY2 when the median misses its target.
 */
#include <algorithm>
#include <vector>

#include <QElapsedTimer>
#include <QtTest>

#include "benchstats.h"
#include "cconfserver.h"
#include "store/cconfstore.h"
#include "settingsfixture.h"
#include "views/settings/ccontainersettingsformwidget.h"

using namespace kd::engine;
using confserver::CConfServer;
using confserver::CConfStore;
using confserver::CFault;
using kd_app::models::CKDSdkManager;
using kd_app::views::CContainerSettingsFormWidget;

namespace {

// The targets: a settings window up within a tenth of a second, and a report
// that never waits for the network.
constexpr double kFirstShowTargetMs = 100.0;
// In milliseconds, so 0.2 is 200 µs, far below the 5000 ms delay; a report that waited on even one
// probe would miss this by orders of magnitude.
constexpr double kReportTargetMs = 0.2;

const QByteArray kSeed = R"({"users": [{"id": 1, "name": "alice", "password": "Alice2026!", "displayName": "Alice"}]})";

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

// How long the settings window takes to build and show for the first time,
// and that the network report answers at once while the server is slow.
class BenchSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase before the other slots, so m_control is set before either
    // measurement runs.
    void initTestCase();
    void buildAndFirstShow();
    void reportWhileProbesStall();

private:
    // Handed to startClient; it lives as long as the test object, so the client's data stays in
    // place for both slots.
    QTemporaryDir m_dir;
    kd::sdk::IEngineControl *m_control = nullptr;
};

void BenchSettings::initTestCase()
{
    qputenv("KDSDK_BACKEND", "http");
    qputenv("KDSDK_DEVICES", "synthetic");
    // Log output would otherwise count in the timings.
    qInstallMessageHandler(dropMessages);
    m_control = settingstest::startClient(m_dir);
    QVERIFY(m_control);
    // Three microphones, three speakers, two cameras in all.
    const std::pair<KD_DEVICE_TYPE, const char *> extra[] = {{KD_DEVICE_MIC, "Headset Microphone"},
                                                             {KD_DEVICE_MIC, "USB Microphone"},
                                                             {KD_DEVICE_SPEAKER, "Headset"},
                                                             {KD_DEVICE_SPEAKER, "HDMI Output"},
                                                             {KD_DEVICE_CAMERA, "USB Camera"}};
    for (const auto &device : extra) {
        KDDevice added;
        added.type = device.first;
        added.name = device.second;
        m_control->injectDeviceAdded(added);
    }
    // Waits until the client is idle, so all the injected devices are in place before the first
    // window is built.
    QVERIFY(m_control->waitForIdle());
}

void BenchSettings::buildAndFirstShow()
{
    printf("devices: %zu microphones, %zu speakers, %zu cameras\n",
           CKDSdkManager::getInstance()->getDevices(KD_DEVICE_MIC).size(),
           CKDSdkManager::getInstance()->getDevices(KD_DEVICE_SPEAKER).size(),
           CKDSdkManager::getInstance()->getDevices(KD_DEVICE_CAMERA).size());
    std::vector<double> times;
    // An odd number of rounds, so the median falls on one real round.
    for (int round = 0; round < 21; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<CContainerSettingsFormWidget>(nullptr);
        window->setCurrentPage(2);
        window->show();
        // A single processEvents pass handles what show queued; the timed span covers
        // construction, the page switch and the first show.
        QCoreApplication::processEvents();
        times.push_back(clock.nsecsElapsed() / 1e6);
        // Teardown runs outside the timed span, and the event pass after it handles the
        // destruction, so each round builds a new window from scratch.
        window.reset();
        QCoreApplication::processEvents();
    }
    const double typical = median(times);
    printf("RESULT settings window build and first show: median %.1f ms (best %.1f, worst %.1f, 21 rounds; target "
           "under %.0f ms)\n",
           typical, *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
           kFirstShowTargetMs);
    QVERIFY2(typical < kFirstShowTargetMs, qPrintable(QString::number(typical)));
}

void BenchSettings::reportWhileProbesStall()
{
    CConfStore store;
    QVERIFY(store.loadSeed(kSeed));
    CConfServer server(store);
    QVERIFY(server.start());
    CFault stalled;
    stalled.route = "ping";
    stalled.kind = CFault::Kind::Delay;
    stalled.value = 5000;
    // Every reply on the ping route is held back by 5000 ms, which the RESULT line reports as 5 s.
    server.addFault(stalled);
    CKDSdkManager *manager = CKDSdkManager::getInstance();
    QVERIFY(manager->enableSecure(false));
    AVFeature feature;
    manager->getFeature("127.0.0.1", unsigned(server.port()), feature);
    // After the period is set, the 200 ms wait lets probes start and stall against the delayed
    // route before timing begins.
    m_control->setDiagProbePeriod(50);
    QTest::qWait(200);

    std::vector<double> times;
    for (int round = 0; round < 1001; ++round) {
        QElapsedTimer clock;
        clock.start();
        const KDDiag diag = manager->getDiag();
        const std::string text = manager->getDiagString();
        times.push_back(clock.nsecsElapsed() / 1e6);
        // The check runs after the time is taken, so it adds nothing to the measured span.
        QVERIFY(!text.empty() || diag.advice >= 0);
    }
    const double typical = median(times);
    printf("RESULT getDiag + getDiagString while every probe waits 5 s: median %.4f ms (worst %.3f ms, 1001 "
           "rounds; target under %.1f ms)\n",
           typical, *std::max_element(times.begin(), times.end()), kReportTargetMs);
    server.clearFaults();
    server.stop();
    // The verdict comes after clearFaults and stop, so the server is shut down even when the
    // figure misses its target.
    QVERIFY2(typical < kReportTargetMs, qPrintable(QString::number(typical)));
}

int main(int argc, char *argv[])
{
    // The figures are taken without a display server, whatever the caller's
    // environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSettings bench;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&bench, argc, argv);
}
#include "bench_settings.moc"
