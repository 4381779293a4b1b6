// The server's portal pages as a user drives them from the program: a
// meeting scheduled in the desktop's browser from the meetings page, and
// every page in the program's language.

#include <QDateTime>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QWebEngineView>

#include "statewait.h"
#include "clogcapture.h"
#include "curlcatcher.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "nodesktopprograms.h"
#include "views/base/alertdlg.h"
#include "views/home/chomedlg.h"
#include "views/web/cwebbrowserloadfailedform.h"
#include "webtest.h"

using kd_app::helpers::CScriptText;
using kd_app::models::CLinguist;
using kd_app::models::CLoginManager;
using kd_app::views::AlertDlg;
using kd_app::views::CWebBrowserWrapperForm;

namespace {

// The desktop's browser: a page of its own, with no bridge to the program.
class CDesktopBrowser
{
public:
    CDesktopBrowser()
    {
        m_view.resize(900, 1000);
        m_view.show();
    }

    // Opens the address and signs in, as the page asks first.
    void open(const QUrl &address, const QString &account, const QString &password)
    {
        // The spy is attached before the load starts, so a loadFinished that arrives quickly is
        // still counted. The wait's result is ignored: the fields are set whether the page loaded
        // or not.
        QSignalSpy loaded(m_view.page(), &QWebEnginePage::loadFinished);
        m_view.load(address);
        waitUntil([&loaded] { return !loaded.isEmpty(); }, kPageRoundTripMs);
        set("account", account);
        set("secret", password);
        // Clicking the button, rather than sending the form, runs the page's own sign-in handler.
        run("document.getElementById('signinButton').click();");
    }

    // Opens the address as the demo user and waits until the reservation
    // form has its users: a sign-in and a read after the page's load.
    bool openReservation(const QUrl &address)
    {
        open(address, "demo", "Demo2026!");
        // Gives twice the round trip because two exchanges must finish: the sign-in, then the read
        // that fills the participant list. Returns false if no participant checkbox appears in
        // that time.
        return waitUntil([this] { return run("document.querySelectorAll('#participants input').length").toInt() > 0; },
                         2 * kPageRoundTripMs);
    }

    QVariant run(const QString &script) { return runScript(m_view.page(), script); }
    void saveScreenshot(const QString &name) { ::saveScreenshot(&m_view, name); }
    // Returns an empty string when the selector matches nothing, so waits compare against ''
    // instead of failing on a null.
    QString text(const QString &selector)
    {
        // The selector passes through CScriptText::quoted, so quotes inside it cannot end the
        // script's string early.
        return run(QStringLiteral("(function(){var n=document.querySelector(%1);return n?n.textContent:'';})()")
                       .arg(CScriptText::quoted(selector)))
            .toString();
    }

    // Fills the form as a user would and presses "Schedule": the browser
    // checks the fields first, as it does for a click.
    void schedule(const QString &title, const QDateTime &start, int hours, int minutes, const QStringList &participants)
    {
        set("name", title);
        set("start", start.toString("yyyy-MM-ddTHH:mm"));
        set("hours", QString::number(hours));
        set("minutes", QString::number(minutes));
        set("password", "2468");
        set("remarks", "Quarterly figures");
        // Each name is matched against the label's trimmed text, and its checkbox is clicked. A
        // click toggles the box, so a name given twice ends unticked. A name not on the list is
        // skipped without notice.
        for (const QString &name : participants) {
            run(QStringLiteral("Array.prototype.forEach.call(document.querySelectorAll('label.participant'),"
                               "function(l){if(l.textContent.trim()===%1)l.querySelector('input').click();});")
                    .arg(CScriptText::quoted(name)));
        }
        // The old outcome is cleared first, so outcome() waits for this submission's answer and
        // not the previous text.
        run("document.getElementById('outcome').textContent='';document.getElementById('submit').click();");
    }

    void set(const char *id, const QString &value)
    {
        // Only the value is quoted. The id goes into the script as it stands, so it must be a
        // plain element id with no quotes.
        run(QStringLiteral("document.getElementById('%1').value=%2;")
                .arg(QLatin1String(id), CScriptText::quoted(value)));
    }

    // What the page says after "Schedule", once it has the server's answer.
    QString outcome()
    {
        // If the wait times out, the text shown at that moment is returned anyway, even if empty
        // or interim. Callers check the text themselves.
        waitUntil(
            [this] {
                const QString said = text("#outcome");
                // The Chinese prefix is handled like "Scheduling...", so text starting with it
                // does not end the wait.
                return !said.isEmpty() && said != "Scheduling..." && !said.startsWith(QString::fromUtf8("正在"));
            },
            kPageRoundTripMs);
        return text("#outcome");
    }

private:
    QWebEngineView m_view;
};

// Tomorrow at this time of day, on the minute: the form's precision.
QDateTime tomorrowAt(int hour, int minute)
{
    // Seconds and milliseconds are zero. For example, tomorrowAt(10, 30) is 10:30:00.000 local
    // time tomorrow, and its msecs-since-epoch must equal the meeting's stored startTime exactly.
    return QDateTime(QDate::currentDate().addDays(1), QTime(hour, minute));
}

} // namespace

class TestPortalPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scheduleFromTheMeetingsPage();
    void scheduleWithoutABrowser();
    void scheduleKeepsToTheDurationRule_data();
    void scheduleKeepsToTheDurationRule();
    void pagesFollowTheLanguage();
    void signInIsAskedFor();

private:
    QString token() const { return QString::fromStdString(CLoginManager::getInstance().getLoginUserInfo().token); }
    QJsonObject meetingNamed(const QString &name);
    CWebBrowserWrapperForm *shownForm(int type);
    bool waitShown(CWebBrowserWrapperForm *form);
    QUrl reservationAddress();

    CHomeFixture m_fixture;
    // Indexed by page type 0 to 2. shownForm creates each form when first asked for, and it lives
    // on across test functions until it is reset.
    std::unique_ptr<CWebBrowserWrapperForm> m_pForms[3];
    // Created only after sign-in, so the sign-in's own lines never reach the capture. The token
    // check in scheduleFromTheMeetingsPage covers only what comes after.
    CLogCapture *m_pLog = nullptr;
};

void TestPortalPages::initTestCase()
{
    // English is set before the fixture starts, so addresses carry lang=en-US and the English
    // texts the tests expect.
    CLinguist::getInstance()->changeLanguage(CLinguist::EN_US);
    QVERIFY(m_fixture.start(portalSeed()));
    QVERIFY(m_fixture.signIn("demo", "Demo2026!"));
    // The home window's own pages are not what this test drives.
    kd_app::views::CHomeDlg *home = kd_app::views::CHomeDlg::getInstance();
    QTRY_VERIFY(home->isVisible());
    home->hide();
    m_pLog = new CLogCapture;
}

void TestPortalPages::cleanupTestCase()
{
    // The forms are destroyed before the log capture, while the fixture and its server are still
    // alive.
    for (auto &form : m_pForms) {
        form.reset();
    }
    delete m_pLog;
}

CWebBrowserWrapperForm *TestPortalPages::shownForm(int type)
{
    // A reference into the array, so a newly made form is stored in place. type must be 0, 1 or 2.
    std::unique_ptr<CWebBrowserWrapperForm> &form = m_pForms[type];
    if (!form) {
        form = std::make_unique<CWebBrowserWrapperForm>(type, nullptr);
        form->resize(900, 600);
    }
    // Called on every use, so a form hidden by an earlier test is shown again.
    form->show();
    return form.get();
}

// Shown and uncovered. On a machine so busy that the browser's first start
// outlasts the form's load timeout, the user's "Reload" brings the page.
bool TestPortalPages::waitShown(CWebBrowserWrapperForm *form)
{
    // Tries at most three times. Each try waits up to the form's load timeout plus one round trip,
    // until the page exists or the load-failed cover appears. After the third failure, a reload is
    // still started, and waitPageShown decides the result.
    for (int attempt = 0; attempt < 3; ++attempt) {
        waitUntil([form] { return form->isPageCreated() || form->loadFailedForm()->isVisible(); },
                  CWebBrowserWrapperForm::kLoadTimeoutMs + kPageRoundTripMs);
        if (!form->loadFailedForm()->isVisible()) {
            break;
        }
        form->slotReload();
    }
    return waitPageShown(form, kPageRoundTripMs);
}

QJsonObject TestPortalPages::meetingNamed(const QString &name)
{
    // Reads the meetings with the program's current token and returns the first one whose name
    // matches exactly. If none matches, it returns an empty object, which the tests read as "not
    // scheduled".
    for (const QJsonValue &meeting : m_fixture.store().meetings(token()).value.toArray()) {
        if (meeting.toObject().value("name").toString() == name) {
            return meeting.toObject();
        }
    }
    return QJsonObject();
}

// What the meetings page's "Schedule" hands to the desktop's browser.
QUrl TestPortalPages::reservationAddress()
{
    CWebBrowserWrapperForm *meetings = shownForm(0);
    if (!waitShown(meetings)) {
        return QUrl();
    }
    // Created before the click, so the address the page hands out is recorded in catcher.opened.
    CUrlCatcher catcher;
    clickOnPage(meetings->currentPage(), QString(), "schedule");
    waitUntil([&catcher] { return !catcher.opened.isEmpty(); }, kPageRoundTripMs);
    // value(0) gives an empty QUrl if nothing was opened in time. The callers' checks on the path
    // or query then fail.
    return catcher.opened.value(0);
}

void TestPortalPages::scheduleFromTheMeetingsPage()
{
    const QUrl address = reservationAddress();
    QCOMPARE(address.path(), QStringLiteral("/portal/reservation"));
    CDesktopBrowser browser;
    QVERIFY(browser.openReservation(address));
    // The program's token stays in the program: the browser (its command
    // line, address bar and history) never has it, nor does the log.
    QCOMPARE(address.query(), QStringLiteral("lang=en-US"));
    // Every captured log line is checked for the program's token.
    for (const QString &line : m_pLog->all()) {
        QVERIFY2(!line.contains(token()), qPrintable(line));
    }

    const QDateTime start = tomorrowAt(10, 30);
    browser.schedule("Harbour review", start, 2, 15, {"Marta Kowalski", "James Okafor"});
    const QString said = browser.outcome();
    browser.saveScreenshot("reservation-scheduled");
    QVERIFY2(said.startsWith("The meeting is scheduled. Meeting ID:"), qPrintable(said));

    const QJsonObject meeting = meetingNamed("Harbour review");
    QVERIFY(!meeting.isEmpty());
    QVERIFY2(said.contains(QString::number(meeting.value("numericId").toInt())), qPrintable(said));
    // startTime and duration come back as JSON doubles in milliseconds. They are compared as
    // integers.
    QCOMPARE(qint64(meeting.value("startTime").toDouble()), start.toMSecsSinceEpoch());
    // For example, 2 h 15 min is 135 min, which is 8,100,000 ms.
    QCOMPARE(qint64(meeting.value("duration").toDouble()), qint64((2 * 60 + 15) * 60000));
    QCOMPARE(meeting.value("confPassword").toString(), QStringLiteral("2468"));
    QCOMPARE(meeting.value("remarks").toString(), QStringLiteral("Quarterly figures"));
    QStringList invited;
    for (const QJsonValue &user : meeting.value("users").toArray()) {
        invited << user.toObject().value("displayName").toString();
    }
    QVERIFY2(invited.contains("Marta Kowalski") && invited.contains("James Okafor"), qPrintable(invited.join(',')));

    // Back in the program, the meetings page shows the new meeting.
    CWebBrowserWrapperForm *meetings = shownForm(0);
    // Dispatches a focus event on the page's window. The wait below expects the list to include
    // the new meeting afterwards.
    runScript(meetings->currentPage(), "window.dispatchEvent(new Event('focus'));");
    QTRY_VERIFY_WITH_TIMEOUT(runScript(meetings->currentPage(), "document.getElementById('list').textContent")
                                 .toString()
                                 .contains("Harbour review"),
                             kPageRoundTripMs);
}

void TestPortalPages::scheduleWithoutABrowser()
{
    CWebBrowserWrapperForm *meetings = shownForm(0);
    QVERIFY(waitShown(meetings));
    // Lives to the end of the test, so the schedule click below runs without desktop programs.
    CNoDesktopPrograms noPrograms;
    clickOnPage(meetings->currentPage(), QString(), "schedule");
    // The page's window tells the user, with the address to copy.
    QTRY_VERIFY_WITH_TIMEOUT(meetings->findChild<AlertDlg *>(), kPageRoundTripMs);
    AlertDlg *note = meetings->findChild<AlertDlg *>();
    QVERIFY(note->isVisible());
    // The alert's text label is found by its object name.
    auto *content = note->findChild<QLabel *>("m_alertContent");
    QVERIFY(content);
    QVERIFY2(content->text().endsWith(QStringLiteral("/portal/reservation?lang=en-US")), qPrintable(content->text()));
    // The address must be selectable with the mouse, so the user can copy it.
    QVERIFY(content->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    note->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // After OK the alert is removed, not merely hidden: findChild no longer finds it.
    QTRY_VERIFY(!meetings->findChild<AlertDlg *>());
}

void TestPortalPages::scheduleKeepsToTheDurationRule_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("scheduled");
    // The rows straddle both limits. 24:00 is 1440 min and accepted. 0:01 is the smallest
    // accepted. 24:01 is 1441 min and rejected, and 0:00 is rejected.
    QTest::newRow("a whole day") << 24 << 0 << true;
    QTest::newRow("a minute") << 0 << 1 << true;
    QTest::newRow("over a day") << 24 << 1 << false;
    QTest::newRow("no time") << 0 << 0 << false;
}

void TestPortalPages::scheduleKeepsToTheDurationRule()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(bool, scheduled);
    CDesktopBrowser browser;
    // If reservationAddress fails it returns an empty QUrl, and openReservation then returns
    // false.
    QVERIFY(browser.openReservation(reservationAddress()));
    // Each row's title is unique, for example "Length 24:1", so meetingNamed finds only this row's
    // meeting.
    const QString title = QStringLiteral("Length %1:%2").arg(hours).arg(minutes);
    browser.schedule(title, tomorrowAt(9, 0), hours, minutes, {});
    const QString said = browser.outcome();
    if (scheduled) {
        QVERIFY2(said.startsWith("The meeting is scheduled."), qPrintable(said));
        // For example, 24 h 0 min is 86,400,000 ms.
        QCOMPARE(qint64(meetingNamed(title).value("duration").toDouble()), qint64((hours * 60 + minutes) * 60000));
    } else {
        QCOMPARE(said, QStringLiteral("A meeting lasts from 1 minute to 24 hours."));
        QVERIFY(meetingNamed(title).isEmpty());
    }
}

void TestPortalPages::pagesFollowTheLanguage()
{
    // type indexes m_pForms, and each row pairs one selector with its text in each language.
    struct CText
    {
        int type;
        const char *selector;
        const char *english;
        const char *chinese;
    };
    const CText texts[] = {
        {0, "h1", "Meetings", "会议"},
        {0, "#schedule", "Schedule", "预约"},
        {0, ".row .primary", "Join", "加入"},
        {0, ".row button:not(.primary)", "Audio only", "仅语音"},
        {1, "h1", "Conference control", "会议控制"},
        {1, "#list", "No meeting", "没有会议"},
        {2, "h1", "Contacts", "联系人"},
        {2, "#reload", "Reload", "重新加载"},
        {2, ".row .primary", "Video", "视频"},
    };
    const auto shownText = [this](const CText &text) {
        return runScript(m_pForms[text.type]->currentPage(),
                         QStringLiteral("(function(){var n=document.querySelector(%1);return n?n.textContent:'';})()")
                             .arg(CScriptText::quoted(QLatin1String(text.selector))))
            .toString();
    };

    // Loaded while the program speaks Chinese.
    for (auto &form : m_pForms) {
        // The existing forms are destroyed, so every page below loads while Chinese is already
        // set.
        form.reset();
    }
    CLinguist::getInstance()->changeLanguage(CLinguist::ZH_CN);
    for (int type = 0; type < 3; ++type) {
        QVERIFY(waitShown(shownForm(type)));
    }
    for (const CText &text : texts) {
        // QTRY allows time for the page to fill in its texts after loading.
        QTRY_COMPARE_WITH_TIMEOUT(shownText(text), QString::fromUtf8(text.chinese), kPageRoundTripMs);
    }
    QCOMPARE(runScript(m_pForms[0]->currentPage(), "document.documentElement.lang").toString(),
             QStringLiteral("zh-CN"));

    // The reservation page in the desktop's browser speaks it too.
    const QUrl address = reservationAddress();
    QCOMPARE(QUrlQuery(address).queryItemValue("lang"), QStringLiteral("zh-CN"));
    {
        CDesktopBrowser browser;
        QVERIFY(browser.openReservation(address));
        browser.saveScreenshot("reservation-zh");
        QCOMPARE(browser.text("h1"), QString::fromUtf8("预约会议"));
        QCOMPARE(browser.text("label[for=name]"), QString::fromUtf8("会议主题"));
    }

    // A change of language reaches the loaded pages without a reload.
    const auto pageLoads = [this] { return m_fixture.server().requestsTo("/portal/").size(); };
    const size_t loads = pageLoads();
    CLinguist::getInstance()->changeLanguage(CLinguist::EN_US);
    for (const CText &text : texts) {
        QTRY_COMPARE_WITH_TIMEOUT(shownText(text), QString::fromUtf8(text.english), kPageRoundTripMs);
    }
    // An unchanged count shows that no page was fetched again for the switch to English.
    QCOMPARE(pageLoads(), loads);
}

// The reservation page asks the user to sign in, at first and again when
// its sign-in has expired.
void TestPortalPages::signInIsAskedFor()
{
    CDesktopBrowser browser;
    const QUrl address = reservationAddress();
    // Opens the page with a wrong password for the demo account.
    browser.open(address, "demo", "wrong password");
    QTRY_COMPARE_WITH_TIMEOUT(browser.text("#signinOutcome"), QStringLiteral("Invalid username or password."),
                              kPageRoundTripMs);
    // After a failed sign-in, the reservation form stays hidden.
    QVERIFY(browser.run("document.getElementById('reservation').hidden").toBool());

    QVERIFY(browser.openReservation(address));
    // The page holds its own token in session storage, separate from the program's.
    const QString pageToken = browser.run("window.sessionStorage.getItem('reservationToken')").toString();
    QVERIFY(!pageToken.isEmpty());
    QVERIFY(pageToken != token());
    // The page's token is expired before scheduling. The server must refuse the request, show the
    // sign-in again and store no meeting.
    m_fixture.store().expireToken(pageToken);
    browser.schedule("Too late", tomorrowAt(11, 0), 1, 0, {});
    QTRY_COMPARE_WITH_TIMEOUT(browser.text("#signinOutcome"),
                              QStringLiteral("Your sign-in has expired. Please log in again."), kPageRoundTripMs);
    QVERIFY(!browser.run("document.getElementById('signin').hidden").toBool());
    QVERIFY(meetingNamed("Too late").isEmpty());
}

KD_WEB_TEST_MAIN(TestPortalPages)

#include "tst_portalpages.moc"
