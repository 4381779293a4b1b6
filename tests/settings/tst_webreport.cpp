/*
 * Tests the network report page of CSettingsForm and the CWebreportDetailsDlg window, feeding them
 * hand-built KDDiag snapshots through the engine control's overrideDiag. The helpers build
 * snapshots: signedIn puts status 1 on the login row items[0] and on the registration row
 * items[2]; serverAway puts status 4 on both and adds advice; inCall adds on top of signedIn a
 * call with rates and per-stream media. showReport installs a snapshot, selects the report page
 * and waits for the tab to switch. cleanup drops the override, so each test starts from the
 * engine's own diagnosis.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "settingsfixture.h"
#include "views/settings/cwebreportdetailsdlg.h"

using namespace kd::engine;
using kd_app::views::CSettingsForm;
using kd_app::views::CWebreportDetailsDlg;
using settingstest::child;

// Lets KDDiag be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(KDDiag)

namespace {

// Builds one diagnosis item; the name is left empty unless given.
KDDiagItem item(int status, const std::string &name = std::string())
{
    KDDiagItem made;
    made.status = status;
    made.name = name;
    return made;
}

KDDiag signedIn()
{
    KDDiag diag;
    // Login row: shown as "Service address conf.example:443" in the details window.
    diag.items[0] = item(1, "conf.example:443");
    // Registration row. Its status and name are set the same way as the login row's.
    diag.items[2] = item(1, "conf.example:443");
    return diag;
}

// Signed in, but the server no longer answers.
KDDiag serverAway()
{
    KDDiag diag;
    // Status 4 is shown as "Timeout" on the login row and as "Unreachable" on the registration
    // row.
    diag.items[0] = item(4, "conf.example:443");
    diag.items[2] = item(4, "sip.example");
    // advice 2 with adviceParam gives the timeout advice ending in "(Server address:
    // conf.example:443)".
    diag.advice = 2;
    diag.adviceParam = "conf.example:443";
    return diag;
}

// Signed in and in a call whose audio and video are measured both ways.
KDDiag inCall(int quality = 1)
{
    KDDiag diag = signedIn();
    // The call item's name and texts[2] together make the details text "Duration 00:01:05 70001".
    diag.call.item = item(1, "70001");
    diag.call.texts[2] = "00:01:05";
    // roles[0] is the download rate and roles[1] the upload rate, shown as "Download 2048 kbps"
    // and "Upload 2048 kbps".
    diag.call.roles[0].item = item(1, "2048 kbps");
    diag.call.roles[1].item = item(1, "2048 kbps");
    // Only streams 0 (audio codec) and 1 (video codec) are filled; stream 2 stays default until a
    // test sets it.
    for (int stream : {0, 1}) {
        for (KDDiagMedia &media : diag.call.streams[stream].media) {
            media.texts[0] = stream == 0 ? "OPUS 64 kbps" : "H.264 2048 kbps";
            // quality sets the status of every media's first item, which is the per-media quality
            // a test can degrade.
            media.items[0] = item(quality, "good");
            media.items[1] = item(1, "0.0%");
            media.items[2] = item(1, "3 ms");
        }
        diag.call.streams[stream].item = item(1, "12 ms");
    }
    return diag;
}

// A QLabel cell widget wins over a table item. A cell with neither gives an empty string, so the
// list always has one entry per row.
QStringList column(QTableWidget *table, int col)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (auto *label = qobject_cast<QLabel *>(table->cellWidget(row, col))) {
            texts << label->text();
        } else {
            texts << (table->item(row, col) ? table->item(row, col)->text() : QString());
        }
    }
    return texts;
}

} // namespace

// The network report page and its details window, fed with snapshots of the
// engine's diagnosis.
class TestWebReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void summary_data();
    void summary();
    void detailsRows_data();
    void detailsRows();
    void copyPutsTheTextOnTheClipboard();
    void anOpenReportFollowsTheEngine();

private:
    QTableWidget *summaryTable() const { return child<QTableWidget>(m_form.get(), "tableWidget_content"); }
    void showReport(const KDDiag &diag);

    QTemporaryDir m_dir;
    kd::sdk::IEngineControl *m_control = nullptr;
    std::unique_ptr<CSettingsForm> m_form;
};

void TestWebReport::initTestCase()
{
    m_control = settingstest::startClient(m_dir);
    QVERIFY(m_control);
}

void TestWebReport::init()
{
    m_form = std::make_unique<CSettingsForm>(nullptr);
    m_form->updateDpi(1.0);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestWebReport::cleanup()
{
    m_form.reset();
    m_control->clearDiagOverride();
}

void TestWebReport::showReport(const KDDiag &diag)
{
    m_control->overrideDiag(diag);
    child<QListWidget>(m_form.get(), "lvSettingsEntrances")->setCurrentRow(CSettingsForm::ReportPage);
    QTRY_COMPARE(child<QTabWidget>(m_form.get(), "twgtSettingsPages")->currentIndex(), int(CSettingsForm::ReportPage));
}

void TestWebReport::summary_data()
{
    QTest::addColumn<KDDiag>("diag");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<bool>("normal");
    QTest::addColumn<bool>("makeCallPrompt");
    QTest::addColumn<QString>("advice");

    // With no sign-in, the stacked widget stays on page 0 and the test returns before any table
    // check.
    QTest::newRow("before sign-in") << KDDiag() << 0 << QStringList() << true << true << QString();
    QTest::newRow("signed in, no call") << signedIn() << 1 << QStringList{"Normal", "Normal"} << true << true
                                        << QString();
    QTest::newRow("server timed out")
        << serverAway() << 1 << QStringList{"Timeout", "Unreachable"} << false << false
        << "Network connection timeout, please check network connection or firewall setting. (Server address: "
           "conf.example:443)";
    KDDiag slowRates = inCall();
    // Rate status 2 still reads "Normal" in the summary while status 3 reads "Poor", yet the
    // verdict is abnormal and the call prompt is hidden.
    slowRates.call.roles[0].item = item(2, "1500 kbps");
    slowRates.call.roles[1].item = item(3, "400 kbps");
    QTest::newRow("poor rate in a call") << slowRates << 1
                                         << QStringList{"Normal", "Normal", "Normal", "Poor", "Normal", "Normal"}
                                         << false << false << QString();
    KDDiag halfAudio = inCall();
    // Quality 0 on stream 0's second media, and "poor" on stream 2's second media, turn only the
    // last summary row to "Poor".
    halfAudio.call.streams[0].media[1].items[0] = item(0);
    halfAudio.call.streams[2].media[1].items[0] = item(3, "poor");
    // advice 3 selects the bitstream message and needs no adviceParam.
    halfAudio.advice = 3;
    QTest::newRow("one-sided audio and content")
        << halfAudio << 1 << QStringList{"Normal", "Normal", "Normal", "Normal", "Normal", "Poor"} << false << false
        << "Can not receive bitstream, please check if the firewall among servers and relevant settings is correct.";
}

// Which rows the summary has, what they say, the verdict, and the line under it.
void TestWebReport::summary()
{
    QFETCH(KDDiag, diag);
    QFETCH(int, page);
    QFETCH(QStringList, statuses);
    QFETCH(bool, normal);
    QFETCH(bool, makeCallPrompt);
    QFETCH(QString, advice);

    showReport(diag);
    // Page 0 has no summary table, so nothing after this applies to it.
    QCOMPARE(child<QStackedWidget>(m_form.get(), "stackedWidget")->currentIndex(), page);
    if (page == 0) {
        return;
    }
    QCOMPARE(column(summaryTable(), 1), statuses);
    for (int row = 0; row < summaryTable()->rowCount(); ++row) {
        const QString word = summaryTable()->item(row, 1)->text();
        // Only "Normal" and "Available" count as good: green text for those, red for every other
        // word.
        const bool good = word == "Normal" || word == "Available";
        QCOMPARE(summaryTable()->item(row, 1)->foreground().color(), QColor(good ? "#1ac869" : "#ff7474"));
    }
    QCOMPARE(child<QLabel>(m_form.get(), "label_titleReport")->text(),
             normal ? QString("Network status is normal") : QString("Network status is abnormal"));
    // The prompt to make a call shows in the data rows with a normal verdict and is hidden in
    // every abnormal one.
    QCOMPARE(child<QWidget>(m_form.get(), "m_pWgtMakeCallPrompt")->isVisible(), makeCallPrompt);
    // The advice area is visible exactly when the row expects advice text.
    QCOMPARE(child<QWidget>(m_form.get(), "m_pWgtAdvice")->isVisible(), !advice.isEmpty());
    if (!advice.isEmpty()) {
        QCOMPARE(child<QLabel>(m_form.get(), "m_pLblAdvice")->text(), advice);
    }
}

void TestWebReport::detailsRows_data()
{
    QTest::addColumn<KDDiag>("diag");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("details");

    // An empty diagnosis gives the details window a single row.
    QTest::newRow("before sign-in") << KDDiag() << QStringList{"Network status"} << QStringList{"Details"};
    QTest::newRow("signed in, no call") << signedIn()
                                        << QStringList{"Network status", "Login service connection status",
                                                       "Registration service connection status"}
                                        << QStringList{"Details", "Service address conf.example:443",
                                                       "Service address conf.example:443"};

    // Audio with one quality status: no audio rows at all, whatever else it has;
    // content sent only: its row names the upload alone.
    KDDiag oneSided = inCall();
    // An audio stream with quality 0 on its second media loses all its audio rows, whatever its
    // other items say.
    oneSided.call.streams[0].media[1].items[0] = item(0);
    // Resetting stream 1 removes every video row.
    oneSided.call.streams[1] = KDDiagStream();
    // Content gets only its second media filled, so its rows show that codec and the stream's
    // delay alone.
    oneSided.call.streams[2].media[1].texts[0] = "H.264 512 kbps";
    oneSided.call.streams[2].media[1].items[0] = item(1, "good");
    oneSided.call.streams[2].item = item(3, "420 ms");
    QTest::newRow("one-sided audio and content") << oneSided
                                                 << QStringList{"Network status",
                                                                "Login service connection status",
                                                                "Registration service connection status",
                                                                "Call status",
                                                                "Call rate(Download)",
                                                                "Call rate(Upload)",
                                                                "Network quality(Content)",
                                                                "Network quality(Content delay)"}
                                                 << QStringList{"Details",
                                                                "Service address conf.example:443",
                                                                "Service address conf.example:443",
                                                                "Duration 00:01:05 70001",
                                                                "Download 2048 kbps",
                                                                "Upload 2048 kbps",
                                                                "H.264 512 kbps",
                                                                "Delay 420 ms"};
}

void TestWebReport::detailsRows()
{
    QFETCH(KDDiag, diag);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, details);

    // The window is parented to the form; the QPointer turns null once it is deleted, and the test
    // requires Close to delete it.
    auto *window = new CWebreportDetailsDlg(m_form.get(), diag, std::string());
    QPointer<CWebreportDetailsDlg> alive(window);
    window->show();
    auto *table = child<QTableWidget>(window, "m_pTableWgt");
    QCOMPARE(column(table, 0), labels);
    QCOMPARE(column(table, 1), details);
    child<QPushButton>(window, "m_BtnClose")->click();
    QTRY_VERIFY(!alive);
}

void TestWebReport::copyPutsTheTextOnTheClipboard()
{
    // The text holds non-ASCII characters, so the clipboard check also covers the UTF-8
    // conversion.
    const std::string text = "login: 会议.example:443 status 1\nadvice: 0\n";
    showReport(signedIn());
    // The window shows what the page last read, not a new snapshot.
    m_control->overrideDiag(KDDiag());
    CAlertAnswerer answerer(QMessageBox::Ok);
    auto *window = new CWebreportDetailsDlg(m_form.get(), signedIn(), text);
    window->show();
    child<QPushButton>(window, "m_pBtnCopy")->click();
    // Waits until exactly one alert has been answered before reading its text.
    QTRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.texts().value(0), QString("Details have been copied to the system clipboard"));
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(text.c_str()));
    window->close();

    // "View Details" opens the window with the page's own copy.
    child<QPushButton>(m_form.get(), "pBt_details")->click();
    CWebreportDetailsDlg *opened = m_form->findChild<CWebreportDetailsDlg *>();
    QVERIFY(opened);
    // Three rows are those of signedIn, not of the empty snapshot the engine now reports.
    QCOMPARE(child<QTableWidget>(opened, "m_pTableWgt")->rowCount(), 3);
    opened->close();
}

// The engine probes its server all the time: the report on screen follows
// it without being chosen anew, and stops asking once it is gone.
void TestWebReport::anOpenReportFollowsTheEngine()
{
    // A 50 ms refresh lets the page pick up a changed snapshot well inside the wait limit.
    m_form->setReportRefreshInterval(50);
    auto *title = child<QLabel>(m_form.get(), "label_titleReport");
    showReport(signedIn());
    QCOMPARE(title->text(), QString("Network status is normal"));

    m_control->overrideDiag(serverAway());
    QTRY_COMPARE_WITH_TIMEOUT(title->text(), QString("Network status is abnormal"), kdtest::kStateWaitMs);
    QCOMPARE(column(summaryTable(), 1), (QStringList{"Timeout", "Unreachable"}));
    QVERIFY(child<QWidget>(m_form.get(), "m_pWgtAdvice")->isVisible());

    m_control->overrideDiag(signedIn());
    QTRY_COMPARE_WITH_TIMEOUT(title->text(), QString("Network status is normal"), kdtest::kStateWaitMs);
    QCOMPARE(column(summaryTable(), 1), (QStringList{"Normal", "Normal"}));

    // Another page, or the form hidden: the report is no longer read.
    for (const bool hide : {false, true}) {
        // Each round first shows a normal report, so a later change to serverAway would show up
        // only if the page kept reading.
        showReport(signedIn());
        if (hide) {
            m_form->hide();
        } else {
            child<QListWidget>(m_form.get(), "lvSettingsEntrances")->setCurrentRow(CSettingsForm::AboutPage);
        }
        m_control->overrideDiag(serverAway());
        // 300 ms is six refresh intervals of 50 ms; the title must still be normal after all of
        // them.
        QTest::qWait(300);
        QCOMPARE(title->text(), QString("Network status is normal"));
        // Shown again so the next round starts from a visible form.
        m_form->show();
    }
}

QTEST_MAIN(TestWebReport)
#include "tst_webreport.moc"
