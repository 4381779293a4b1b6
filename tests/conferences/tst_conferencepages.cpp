/*
 * Tests the conference screens: the list page's rows, the my-room join, the detail page's action
 * groups and durations, the schedule form, and the top tiles. The helpers build meeting records
 * with fixed names and times, look up children by object name, and turn which buttons are hidden
 * into strings of 1 and 0, so that one compare checks a whole row. FixedClockSchedulePage lets a
 * test set the clock the schedule form reads. Its now must be set before setMode, or before the
 * "now" box is ticked, because those calls read the time when they run.
 */
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QSpinBox>
#include <QtTest>

#include "fittedtext.h"
#include "statewait.h"
#include "models/cmeetingrules.h"
#include "views/conferences/cconferenceitemwidget.h"
#include "views/conferences/cconferencesdetailpage.h"
#include "views/conferences/cconferenceslistwidget.h"
#include "views/conferences/cconferencesmainpage.h"
#include "views/conferences/cconferencesmyroompage.h"
#include "views/conferences/cconferencesschedulepage.h"
#include "views/conferences/cconferencestoolbtn.h"

using kd_app::models::CMeetingRules;

namespace {

// Times in the records are milliseconds, so a duration of 30 * kMinute is 1,800,000.
constexpr qint64 kMinute = 60 * 1000;

// The name and organiser follow from the ids, so tests can compare them. meeting(3, 80003,
// "ONGOING", 5) gives "Meeting 3", organised by "Person 5", lasting 30 minutes. The numeric id and
// status together decide which kind of row the list shows.
ucmconferenceData meeting(int id, int numericId, const QString &status, int applicantId)
{
    ucmconferenceData record;
    record.id = id;
    record.numericId = numericId;
    record.status = status;
    record.applicantId = applicantId;
    record.name = QString("Meeting %1").arg(id);
    record.applicantDisplayName = QString("Person %1").arg(applicantId);
    // A fixed local start time, so that the labels built from it have one expected text.
    record.startTime = QDateTime(QDate(2026, 5, 4), QTime(9, 30)).toMSecsSinceEpoch();
    record.duration = 30 * kMinute;
    return record;
}

// Own scheduled meetings 1 to count.
QList<ucmconferenceData> scheduledMeetings(int count)
{
    // Applicant 0 matches the signed-in user of these tests, so every meeting here counts as the
    // user's own. scheduledMeetings(3) gives ids 1 to 3 and numeric ids 80001 to 80003.
    QList<ucmconferenceData> list;
    for (int i = 0; i < count; ++i) {
        list << meeting(i + 1, 80001 + i, "SCHEDULED", 0);
    }
    return list;
}

void showAtScaleOne(CConferencesMainPage &page)
{
    // The scale is set before the size, so the rows are laid out at scale one. The fixed size
    // makes the list's scroll range depend only on how many rows there are.
    page.updateDpi(1.0);
    page.resize(680, 520);
    page.show();
}

// Looks a child up by its object name.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(name);
    // qFatal stops the whole run, not just this test, because every caller uses the pointer at
    // once. A renamed object ends all tests with the missing name.
    if (!found) {
        qFatal("no child %s", name);
    }
    return found;
}

// What a row shows of its buttons, "join end edit delete" as 1 and 0.
QString buttons(QWidget *row)
{
    QString shown;
    // The string follows the order of this list. "0011" means edit and delete show, while join and
    // end do not. isHidden reads what the row chose to hide, so the check also works on a page
    // that was never shown.
    for (const char *name : {"pBtn_join", "pBtn_end", "pBtn_edit", "pBtn_delete"}) {
        shown += child<QPushButton>(row, name)->isHidden() ? '0' : '1';
    }
    return shown;
}

// "schedule ongoing join end": which of the detail page's action groups show.
QString actions(QWidget *page)
{
    QString shown;
    // The same encoding for the detail page. "1011" shows the schedule group, join and the delete
    // button, but not the ongoing group.
    for (const char *name : {"widget_schedule", "widget_ongoing", "tBtn_confjoin", "tBtn_delete"}) {
        shown += child<QWidget>(page, name)->isHidden() ? '0' : '1';
    }
    return shown;
}

// A schedule page whose clock is the now field, so the start times it offers can be predicted.
class FixedClockSchedulePage : public CConferencesSchedulePage
{
public:
    // Must be set before any call that reads the clock. Left unset, it is an invalid QDateTime.
    QDateTime now;

protected:
    // The page asks this for the time instead of the system clock.
    QDateTime currentDateTime() const override { return now; }
};

} // namespace

class TestConferencePages : public QObject
{
    Q_OBJECT

private slots:
    void rowShowsKindBadgeAndButtons_data();
    void rowShowsKindBadgeAndButtons();
    void rowOfUnknownKindKeepsWhatItShowed();
    void rowFitsLongTexts_data();
    void rowFitsLongTexts();
    void refreshReusesRowsAndScrollPosition();
    void longListShowsTheRowsScrolledTo();
    void listFollowsGrowingAndShrinkingLists();
    void rowSignalsCarryTheirIndex();
    void myRoomJoinCarriesTheNumber();
    void detailActionsOverOpenings_data();
    void detailActionsOverOpenings();
    void detailShowsDurationsOfADayAndMore();
    void scheduleResetOffersTheNextFiveMinutes_data();
    void scheduleResetOffersTheNextFiveMinutes();
    void schedulePasswordAcceptsTwelveDigits_data();
    void schedulePasswordAcceptsTwelveDigits();
    void scheduleRoundTripsAnEdit();
    void scheduleKeepsAStartBeforeToday();
    void scheduleHoldsADurationOfADayOrMore();
    void scheduleDurationReadsWhatIsTyped_data();
    void scheduleDurationReadsWhatIsTyped();
    void scheduleNowTakesTheCurrentTime();
    void scheduleTitleByMode();
    void scheduleTitleKeepsToTheServersLength_data();
    void scheduleTitleKeepsToTheServersLength();
    void tilesByKindAndScale_data();
    void tilesByKindAndScale();
};

// Each row gives a meeting's numeric id, status and applicant, and what its row should show: the
// badge text, the join/end/edit/delete string and whether a time shows.
void TestConferencePages::rowShowsKindBadgeAndButtons_data()
{
    QTest::addColumn<int>("numericId");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("applicant");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("timeShown");
    // The signed-in user is 0 in this test (no one signed in).
    QTest::newRow("own scheduled") << 80001 << "SCHEDULED" << 0 << "Schedule"
                                   << "0011" << true;
    // Edit and delete show only on the user's own scheduled meetings. Another person's scheduled
    // meeting shows no buttons at all.
    QTest::newRow("other's scheduled") << 80001 << "SCHEDULED" << 5 << "Schedule"
                                       << "0000" << true;
    // Join and end show for the user's own running meeting.
    QTest::newRow("own running") << 80001 << "ONGOING" << 0 << "Ongoing"
                                 << "1100" << true;
    // LAUNCHING gets the Ongoing badge. Another person's launching meeting offers only join.
    QTest::newRow("other's launching") << 80001 << "LAUNCHING" << 5 << "Ongoing"
                                       << "1000" << true;
    // With these numeric ids the badge is Fixed whatever the status, only join shows, and no time
    // is given.
    QTest::newRow("own room") << 8201000 << "ONGOING" << 0 << "Fixed"
                              << "1000" << false;
    QTest::newRow("other's room") << 8209999 << "SCHEDULED" << 5 << "Fixed"
                                  << "1000" << false;
}

void TestConferencePages::rowShowsKindBadgeAndButtons()
{
    QFETCH(int, numericId);
    QFETCH(QString, status);
    QFETCH(int, applicant);
    QFETCH(QString, badge);
    QFETCH(QString, shown);
    QFETCH(bool, timeShown);
    // A page that is never shown: the row's texts and hidden flags are set as soon as the list is
    // set.
    CConferencesMainPage page;
    page.setConferences({meeting(1, numericId, status, applicant)});
    CConferenceItemWidget *row = page.listWidget()->rowAt(0);
    QVERIFY(row);
    QCOMPARE(child<QLabel>(row, "label_kind")->text(), badge);
    QCOMPARE(buttons(row), shown);
    // The time label is empty exactly when the row shows no time. Its title label keeps "Time:"
    // either way.
    QCOMPARE(child<QLabel>(row, "label_time")->text().isEmpty(), !timeShown);
    QCOMPARE(child<QLabel>(row, "label_time_title")->text(), QString("Time:"));
    QCOMPARE(child<QLabel>(row, "label_meetingid")->text(), QString::number(numericId));
    QCOMPARE(child<QLabel>(row, "label_applicant")->text(), QString("Person %1").arg(applicant));
    // The blue background comes with the Schedule badge and with no other badge.
    QVERIFY(row->styleSheet().contains("background: #4381ff;") == (badge == "Schedule"));
}

// Kind 7 is none of the kinds the rules name. The row is expected to keep the badge and buttons of
// the Ongoing meeting set just before.
void TestConferencePages::rowOfUnknownKindKeepsWhatItShowed()
{
    CConferenceItemWidget row;
    row.setConference(CMeetingRules::Ongoing, 0, meeting(1, 80001, "ONGOING", 0));
    row.setConference(7, 0, meeting(1, 80001, "ONGOING", 0));
    QCOMPARE(child<QLabel>(&row, "label_kind")->text(), QString("Ongoing"));
    QCOMPARE(buttons(&row), QString("1100"));
    QVERIFY(row.styleSheet().contains("background: %1;"));
}

void TestConferencePages::rowFitsLongTexts_data()
{
    // One run at scale 1 and one at scale 2, with the page size scaled to match.
    QTest::addColumn<double>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
}

// A meeting's title and organiser come from the server: however long, the
// row shows them from their start, cut with an ellipsis, and keeps its
// buttons inside the list.
void TestConferencePages::rowFitsLongTexts()
{
    QFETCH(double, scale);
    ucmconferenceData record = meeting(1, 80001, "ONGOING", 0);
    record.name = "Quarterly review of the eastern corridor freight, customs and cold storage contracts, part two";
    record.applicantDisplayName = "Oluwaseun Adebayo-Fitzgerald-Montgomery Oyelaran-Castellan of the Northern Ports";
    CConferencesMainPage page;
    // The scale is set before the size and the meetings, so the labels are cut at the scale they
    // are drawn at.
    page.updateDpi(scale);
    page.resize(QSize(680, 520) * scale);
    page.setConferences({record});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CConferenceItemWidget *row = page.listWidget()->rowAt(0);
    QVERIFY(row);
    // Layouts still waiting are run now, so the label and button geometry below is final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect list = page.listWidget()->viewport()->rect();
    for (const char *name : {"label_name", "label_applicant"}) {
        QLabel *field = child<QLabel>(row, name);
        QCOMPARE(kdtest::notFitted(field), QString());
        // U+2026 is the horizontal ellipsis, which should show because both texts are far longer
        // than the row.
        QVERIFY2(kdtest::drawnLine(field).contains(QChar(0x2026)), name);
    }
    for (const char *name : {"pBtn_join", "pBtn_end"}) {
        QPushButton *button = child<QPushButton>(row, name);
        // The button's place is mapped into the viewport's coordinates, so it can be compared with
        // the viewport's own rect.
        const QRect placed(button->mapTo(page.listWidget()->viewport(), QPoint(0, 0)), button->size());
        QVERIFY2(list.contains(placed), name);
    }
}

// The list is set again with the same meetings: rows are expected to be updated in place, not made
// anew.
void TestConferencePages::refreshReusesRowsAndScrollPosition()
{
    CConferencesMainPage page;
    showAtScaleOne(page);
    QList<ucmconferenceData> list = scheduledMeetings(60);
    page.setConferences(list);
    CConferencesListWidget *rows = page.listWidget();
    QCOMPARE(rows->count(), 60);
    // The scroll range appears only after the list has laid out its 60 rows, so this waits for it.
    QTRY_VERIFY(rows->verticalScrollBar()->maximum() > 0);
    // Half of the maximum gives a scroll position away from both ends, so a reset to zero or to
    // the end would show.
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum() / 2);
    const int scrolled = rows->verticalScrollBar()->value();
    QWidget *tenth = rows->rowAt(10);

    // The 15-s refresh with the same meetings, one of them changed.
    list[10].name = "Renamed";
    page.setConferences(list);
    // The same widget pointer proves the row was kept, and the label check proves it still took
    // the new name.
    QCOMPARE(rows->rowAt(10), tenth);
    QCOMPARE(child<QLabel>(tenth, "label_name")->text(), QString("Renamed"));
    QCOMPARE(rows->verticalScrollBar()->value(), scrolled);
    // Every index still yields a row after the refresh.
    for (int i = 0; i < rows->count(); ++i) {
        QVERIFY(rows->rowAt(i));
    }
}

void TestConferencePages::longListShowsTheRowsScrolledTo()
{
    CConferencesMainPage page;
    showAtScaleOne(page);
    // 2000 rows, far more than the viewport holds.
    QList<ucmconferenceData> list = scheduledMeetings(2000);
    page.setConferences(list);
    CConferencesListWidget *rows = page.listWidget();
    // Counts the row widgets that exist in the viewport. Fewer than 100 for 2000 meetings means
    // widgets are made for the rows in view, not for all of them.
    const auto made = [rows] { return rows->viewport()->findChildren<CConferenceItemWidget *>().size(); };
    QTRY_VERIFY(rows->verticalScrollBar()->maximum() > 0);
    QVERIFY2(made() > 0 && made() < 100, qPrintable(QString::number(made())));

    // A meeting far down changes before the user ever scrolled to it.
    list[1998].name = "Renamed far down";
    // The changed list goes in before the scroll, so row 1998 must take its new name when it is
    // first made.
    page.setConferences(list);
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    // Scrolling is followed by a layout, so the test waits for the last row to show.
    QTRY_VERIFY(rows->rowAt(1999)->isVisible());
    for (int index : {1998, 1999}) {
        CConferenceItemWidget *row = rows->rowAt(index);
        QVERIFY(row->isVisible());
        // Each widget sits exactly on its list item's rectangle. Its id is index + 1, as
        // scheduledMeetings numbers them.
        QCOMPARE(row->geometry(), rows->visualItemRect(rows->item(index)));
        QCOMPARE(row->conference().id, index + 1);
    }
    QCOMPARE(child<QLabel>(rows->rowAt(1998), "label_name")->text(), QString("Renamed far down"));
    // rowAt is used here for rows far from view, and those are expected to exist but be hidden.
    QVERIFY(!rows->rowAt(1000)->isVisible());
    QVERIFY(!rows->rowAt(0)->isVisible());

    // Rows of meetings gone go with them.
    page.setConferences(list.mid(0, 3));
    QCOMPARE(rows->count(), 3);
    QTRY_COMPARE(made(), 3);
    QTRY_VERIFY(rows->rowAt(0)->isVisible());
}

void TestConferencePages::listFollowsGrowingAndShrinkingLists()
{
    CConferencesMainPage page;
    // Two meetings are replaced by one with a new id: the list keeps only that meeting, showing
    // another person's ongoing buttons.
    page.setConferences({meeting(1, 80001, "SCHEDULED", 0), meeting(2, 80002, "ONGOING", 0)});
    page.setConferences({meeting(3, 80003, "ONGOING", 5)});
    CConferencesListWidget *rows = page.listWidget();
    QCOMPARE(rows->count(), 1);
    QCOMPARE(rows->rowAt(0)->conference().id, 3);
    QCOMPARE(buttons(rows->rowAt(0)), QString("1000"));
    // With an empty status, numeric id 8205000 gives a Fixed row and numeric id 1 gives a
    // Scheduled row.
    page.setConferences({meeting(3, 80003, "ONGOING", 5), meeting(4, 8205000, "", 0), meeting(5, 1, "", 0)});
    QCOMPARE(rows->count(), 3);
    QCOMPARE(rows->rowAt(1)->kind(), int(CMeetingRules::Fixed));
    QCOMPARE(rows->rowAt(2)->kind(), int(CMeetingRules::Scheduled));
    // An empty list leaves no rows.
    page.setConferences({});
    QCOMPARE(rows->count(), 0);
}

void TestConferencePages::rowSignalsCarryTheirIndex()
{
    // Row 0 is the user's own scheduled meeting, showing edit and delete. Row 1 is the user's own
    // ongoing meeting, showing join and end.
    CConferencesMainPage page;
    page.setConferences({meeting(1, 80001, "SCHEDULED", 0), meeting(2, 80002, "ONGOING", 0)});
    QSignalSpy details(&page, &CConferencesMainPage::signal_MeetingDetail_clicked);
    QSignalSpy joins(&page, &CConferencesMainPage::signal_Join_clicked);
    QSignalSpy ends(&page, &CConferencesMainPage::signal_Delete_clicked);
    QSignalSpy edits(&page, &CConferencesMainPage::signal_Edit_clicked);
    QSignalSpy deletes(&page, &CConferencesMainPage::signal_DeleteEdit_clicked);
    CConferenceItemWidget *second = page.listWidget()->rowAt(1);
    // Only the left click opens details. The right click at the same point is expected to send
    // nothing, so one detail signal is counted.
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(second, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    child<QPushButton>(second, "pBtn_join")->click();
    // The end button's index arrives through signal_Delete_clicked, and the delete button's
    // through signal_DeleteEdit_clicked.
    child<QPushButton>(second, "pBtn_end")->click();
    child<QPushButton>(page.listWidget()->rowAt(0), "pBtn_edit")->click();
    child<QPushButton>(page.listWidget()->rowAt(0), "pBtn_delete")->click();
    QCOMPARE(details.count(), 1);
    QCOMPARE(details.first().first().toInt(), 1);
    QCOMPARE(joins.first().first().toInt(), 1);
    QCOMPARE(ends.first().first().toInt(), 1);
    QCOMPARE(edits.first().first().toInt(), 0);
    QCOMPARE(deletes.first().first().toInt(), 0);
    // Neither a null pointer nor a widget that is not a row has an index in the list.
    QCOMPARE(page.listWidget()->indexOfItemWidget(nullptr), -1);
    QCOMPARE(page.listWidget()->indexOfItemWidget(&page), -1);
}

void TestConferencePages::myRoomJoinCarriesTheNumber()
{
    CConferencesMainPage list;
    CConferencesMyroomPage room;
    // Both pages are clicked once before a room id is set and once after. The first join carries
    // an empty number, the second carries the id that was set.
    QSignalSpy fromList(&list, &CConferencesMainPage::signal_ConfJoin_clicked);
    QSignalSpy fromRoom(&room, &CConferencesMyroomPage::signal_ConfJoin_clicked);
    child<QPushButton>(&list, "pBtn_confjoin")->click();
    child<QPushButton>(&room, "pBtn_confjoin")->click();
    list.setMyRoomId("9006001");
    room.setMyRoomId("9006001");
    child<QPushButton>(&list, "pBtn_confjoin")->click();
    child<QPushButton>(&room, "pBtn_confjoin")->click();
    QCOMPARE(fromList.at(0).first().toString(), QString());
    QCOMPARE(fromRoom.at(0).first().toString(), QString());
    QCOMPARE(fromList.at(1).first().toString(), QString("9006001"));
    QCOMPARE(fromRoom.at(1).first().toString(), QString("9006001"));
    QCOMPARE(child<QLabel>(&room, "label_meetingid_value")->text(), QString("9006001"));
    // On the list page the my-room area stays hidden even with a room id set.
    QVERIFY(child<QWidget>(&list, "myroom_widget")->isHidden());
}

void TestConferencePages::detailActionsOverOpenings_data()
{
    // The kinds and owner flags are applied in turn to one page, so the later rows check that an
    // earlier opening leaves nothing behind. The shown string is the schedule group, the ongoing
    // group, join and delete.
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<int>>("notMine");
    QTest::addColumn<QString>("shown");
    const int scheduled = CMeetingRules::Scheduled;
    const int ongoing = CMeetingRules::Ongoing;
    const int fixed = CMeetingRules::Fixed;
    QTest::newRow("own scheduled") << QList<int>{scheduled} << QList<int>{0} << "1011";
    QTest::newRow("other's scheduled") << QList<int>{scheduled} << QList<int>{1} << "0011";
    QTest::newRow("own ongoing") << QList<int>{ongoing} << QList<int>{0} << "0111";
    // Another person's meeting offers no delete button, whether ongoing or a room.
    QTest::newRow("other's ongoing") << QList<int>{ongoing} << QList<int>{1} << "0110";
    QTest::newRow("own room") << QList<int>{fixed} << QList<int>{0} << "0110";
    QTest::newRow("other's ongoing after own ongoing") << QList<int>{ongoing, ongoing} << QList<int>{0, 1} << "0110";
    QTest::newRow("own ongoing after other's") << QList<int>{ongoing, ongoing} << QList<int>{1, 0} << "0111";
    // The user's own scheduled meeting shows "1011" on a fresh page, but "1010" after a room was
    // opened on that page: the expected result depends on what the page showed before.
    QTest::newRow("own scheduled after a room") << QList<int>{fixed, scheduled} << QList<int>{0, 0} << "1010";
}

void TestConferencePages::detailActionsOverOpenings()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QList<int>, notMine);
    QFETCH(QString, shown);
    CConferencesDetailPage page;
    for (int i = 0; i < kinds.size(); ++i) {
        // The type is set before the owner flag in each round.
        page.setType(kinds.at(i));
        page.setNotMine(notMine.at(i));
    }
    QCOMPARE(actions(&page), shown);
}

// Durations show as hours:minutes with hours past 24 kept: 36 * 60 + 30 minutes gives "36:30", not
// a day and a remainder.
void TestConferencePages::detailShowsDurationsOfADayAndMore()
{
    CConferencesDetailPage page;
    QLabel *duration = child<QLabel>(&page, "label_duration_value");
    page.setDuration(90 * kMinute);
    QCOMPARE(duration->text(), QString("01:30"));
    page.setDuration(24 * 60 * kMinute);
    QCOMPARE(duration->text(), QString("24:00"));
    page.setDuration((36 * 60 + 30) * kMinute);
    QCOMPARE(duration->text(), QString("36:30"));
    page.setStartTime(QDateTime(QDate(2026, 5, 4), QTime(9, 30)).toMSecsSinceEpoch());
    QCOMPARE(child<QLabel>(&page, "label_starttime_value")->text(), QString("2026/05/04 09:30"));

    QSignalSpy edits(&page, &CConferencesDetailPage::signal_Edit_clicked);
    // The edit button sends the conference id last given to the page.
    page.setConferenceId(42);
    child<QToolButton>(&page, "tBtn_edit")->click();
    QCOMPARE(edits.first().first().toInt(), 42);
}

void TestConferencePages::scheduleResetOffersTheNextFiveMinutes_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    // The dates are today's, so the form's minimum date of today holds for the first row.
    const QDate day = QDate::currentDate();
    // At 09:58:41 the offered start is 10:00, the next whole five minutes. The seconds in the
    // expected value do not matter, because only hours and minutes are compared.
    QTest::newRow("morning") << QDateTime(day, QTime(9, 58, 41)) << QDateTime(day, QTime(10, 0, 41));
    // At 23:57 the next five minutes fall on midnight, so both the date and the minimum date move
    // to tomorrow.
    QTest::newRow("23:57 starts tomorrow") << QDateTime(day, QTime(23, 57)) << QDateTime(day.addDays(1), QTime(0, 0));
}

void TestConferencePages::scheduleResetOffersTheNextFiveMinutes()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    FixedClockSchedulePage page;
    // A password and description are given before the reset, so the check that NewMeeting clears
    // them means something.
    page.setPassword("1234");
    page.setDescription("old");
    // The clock is set before setMode, because setMode reads it when it picks the start.
    page.now = now;
    page.setMode(CConferencesSchedulePage::NewMeeting);
    QDateEdit *date = child<QDateEdit>(&page, "dateEdit");
    QCOMPARE(date->date(), start.date());
    QCOMPARE(date->minimumDate(), start.date());
    QCOMPARE(child<QTimeEdit>(&page, "timeEdit")->time().toString("HH:mm"), start.time().toString("HH:mm"));
    // A new meeting starts with a duration of an hour.
    QCOMPARE(page.getDuration(), 60 * kMinute);
    QCOMPARE(page.getPassword(), QString());
    QCOMPARE(page.getDescription(), QString());
    QVERIFY(child<QWidget>(&page, "widget_meetingid")->isHidden());
    QCOMPARE(child<QLabel>(&page, "label")->text(), QString("Schedule meeting"));
}

void TestConferencePages::schedulePasswordAcceptsTwelveDigits_data()
{
    // Typed text keeps digits only, at most twelve: "12ab3" keeps "123", and a thirteenth digit is
    // dropped.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << "4711"
                            << "4711";
    QTest::newRow("twelve digits") << "123456789012"
                                   << "123456789012";
    QTest::newRow("a thirteenth digit") << "1234567890123"
                                        << "123456789012";
    QTest::newRow("letters") << "12ab3"
                             << "123";
    QTest::newRow("blank") << " 5"
                           << "5";
}

void TestConferencePages::schedulePasswordAcceptsTwelveDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CConferencesSchedulePage page;
    QLineEdit *password = child<QLineEdit>(&page, "lineEdit_password");
    // keyClicks sends key events, so the line edit's input rules apply, which setText would
    // bypass.
    QTest::keyClicks(password, typed);
    QCOMPARE(password->text(), kept);
    // A value given by the meeting is shown as it is.
    page.setPassword("pw-from-server");
    QCOMPARE(page.getPassword(), QString("pw-from-server"));
}

void TestConferencePages::scheduleRoundTripsAnEdit()
{
    CConferencesSchedulePage page;
    page.setMode(CConferencesSchedulePage::EditMeeting);
    // Three days ahead, so the start lies well within the dates the form allows.
    const qint64 start = QDateTime(QDate::currentDate().addDays(3), QTime(14, 25)).toMSecsSinceEpoch();
    // The getters trim what was set: "  Weekly  " comes back as "Weekly", and " 4711 " comes back
    // as "4711".
    page.setTitle("  Weekly  ");
    page.setStartTime(start);
    page.setDuration(95 * kMinute);
    page.setNumericId(80004);
    page.setPassword(" 4711 ");
    page.setDescription(" Bring figures ");
    page.setConferenceId(4);
    QCOMPARE(page.getTitle(), QString("Weekly"));
    QCOMPARE(page.getStartTime(), start);
    QCOMPARE(page.getDuration(), 95 * kMinute);
    QCOMPARE(page.getNumericId(), 80004);
    QCOMPARE(page.getPassword(), QString("4711"));
    QCOMPARE(page.getDescription(), QString("Bring figures"));
    QCOMPARE(page.getConferenceId(), 4);
    QCOMPARE(page.getMode(), int(CConferencesSchedulePage::EditMeeting));
    QVERIFY(!child<QWidget>(&page, "widget_meetingid")->isHidden());
    QCOMPARE(child<QLabel>(&page, "label")->text(), QString("Edit meeting"));
    // A meeting id that is not a number reads back as 0.
    child<QLineEdit>(&page, "lineEdit_meetingid")->setText("x");
    QCOMPARE(page.getNumericId(), 0);
    // No time at all is no meeting to the server: a minute is the least.
    child<QSpinBox>(&page, "timeEdit_duration")->setValue(0);
    QCOMPARE(page.getDuration(), kMinute);
}

void TestConferencePages::scheduleKeepsAStartBeforeToday()
{
    CConferencesSchedulePage page;
    // In edit mode a start before today is kept as it came, so an existing meeting's start time is
    // not changed.
    page.setMode(CConferencesSchedulePage::EditMeeting);
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(8, 0));
    page.setStartTime(yesterday.toMSecsSinceEpoch());
    QCOMPARE(page.getStartTime(), yesterday.toMSecsSinceEpoch());
    // Later than today it is today that bounds the choice.
    page.setStartTime(QDateTime(QDate::currentDate().addDays(5), QTime(8, 0)).toMSecsSinceEpoch());
    // For a start after today, the earliest date allowed is today.
    QCOMPARE(child<QDateEdit>(&page, "dateEdit")->minimumDate(), QDate::currentDate());
}

void TestConferencePages::scheduleHoldsADurationOfADayOrMore()
{
    // The page is shown and exposed because the duration editor is typed into below, which needs
    // focus.
    FixedClockSchedulePage page;
    page.now = QDateTime::currentDateTime();
    page.setMode(CConferencesSchedulePage::EditMeeting);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The duration editor is a spin box that shows hours:minutes. Its range ends at 24:00.
    QSpinBox *editor = child<QSpinBox>(&page, "timeEdit_duration");
    const qint64 day = 24 * 60 * kMinute;
    page.setDuration(day);
    QCOMPARE(editor->text(), QString("24:00"));
    QCOMPARE(page.getDuration(), day);
    // Longer than the editor goes: shown at its end, given back as it came.
    page.setDuration(day + 90 * kMinute);
    QCOMPARE(editor->text(), QString("24:00"));
    QCOMPARE(page.getDuration(), day + 90 * kMinute);

    // Typed: what the editor shows counts from now on.
    auto *text = editor->findChild<QLineEdit *>();
    // Focus, select everything, type, then Tab away: leaving the field is what makes the page read
    // the text.
    editor->setFocus();
    text->selectAll();
    QTest::keyClicks(editor, "12:15");
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(), QString("12:15"));
    QCOMPARE(page.getDuration(), (12 * 60 + 15) * kMinute);
    // The arrow steps the part the cursor is in: hours past 23 too, up to
    // the whole day the server allows.
    page.setDuration(23 * 60 * kMinute);
    editor->setFocus();
    // Cursor at the start means the hours part. Up takes 23:00 to 24:00, one hour past 23.
    text->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(editor->text(), QString("24:00"));
    // Cursor at the end means the minutes part. At 24:00, Up stays there, since a day is the most.
    text->setCursorPosition(text->text().size());
    QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(editor->text(), QString("24:00"));
    QCOMPARE(page.getDuration(), day);

    page.setDuration(day);
    // Switching to a new meeting resets the duration to an hour, even after a whole day.
    page.setMode(CConferencesSchedulePage::NewMeeting);
    QCOMPARE(page.getDuration(), 60 * kMinute);
    QCOMPARE(editor->text(), QString("01:00"));
    // In new-meeting mode a duration that is set is kept.
    page.setDuration(45 * kMinute);
    QCOMPARE(page.getDuration(), 45 * kMinute);
}

void TestConferencePages::scheduleDurationReadsWhatIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Typed over a duration of 01:30.
    QTest::newRow("clock digits") << "2400"
                                  << "24:00";
    // Three digits are read as hours and then minutes: "130" is 01:30. Four digits, as in "2400",
    // are read the same way.
    QTest::newRow("three digits") << "130"
                                  << "01:30";
    QTest::newRow("hours alone") << "24"
                                 << "24:00";
    // A lone number is hours: "2" gives 02:00, "24" gives 24:00.
    QTest::newRow("one digit") << "2"
                               << "02:00";
    // A single minute digit is a count of minutes: "1:5" gives 01:05, not 01:50.
    QTest::newRow("one minute digit") << "1:5"
                                      << "01:05";
    QTest::newRow("hours and colon") << "12:"
                                     << "12:00";
    QTest::newRow("whole") << "23:45"
                           << "23:45";
    // The server lets a meeting last from a minute to a day: what goes
    // past an end is brought to it.
    QTest::newRow("a whole day") << "24:00"
                                 << "24:00";
    QTest::newRow("a minute past a day") << "24:01"
                                         << "24:00";
    QTest::newRow("25:30") << "25:30"
                           << "24:00";
    QTest::newRow("hours past a day") << "100:"
                                      << "24:00";
    // Zero is raised to one minute, the least the page gives back.
    QTest::newRow("no time") << "00:00"
                             << "00:01";
}

// A duration typed without its colon, or with a part missing, is completed
// when the field is left: before, every such entry became 00:00.
void TestConferencePages::scheduleDurationReadsWhatIsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    FixedClockSchedulePage page;
    page.now = QDateTime::currentDateTime();
    page.setMode(CConferencesSchedulePage::EditMeeting);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSpinBox *editor = child<QSpinBox>(&page, "timeEdit_duration");
    page.setDuration(90 * kMinute);
    editor->setFocus();
    editor->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->text(), shown);
    // The expected milliseconds follow from the shown text: "12:15" is (12 * 60 + 15) * 60000 =
    // 44,100,000.
    const QStringList parts = shown.split(QLatin1Char(':'));
    QCOMPARE(page.getDuration(), (parts[0].toInt() * 60 + parts[1].toInt()) * kMinute);
}

void TestConferencePages::scheduleNowTakesTheCurrentTime()
{
    FixedClockSchedulePage page;
    // The clock reads 10:00 when the mode is set and 10:17 when the box is ticked. The test
    // expects the later time, so ticking takes the time at that moment.
    page.now = QDateTime(QDate::currentDate(), QTime(10, 0));
    page.setMode(CConferencesSchedulePage::NewMeeting);
    page.now = QDateTime(QDate::currentDate(), QTime(10, 17));
    QCheckBox *now = child<QCheckBox>(&page, "checkBox_now");
    QDateEdit *date = child<QDateEdit>(&page, "dateEdit");
    QTimeEdit *time = child<QTimeEdit>(&page, "timeEdit");
    now->setChecked(true);
    QCOMPARE(time->time(), QTime(10, 17));
    QVERIFY(!date->isEnabled() && !time->isEnabled());
    // Unticking at 10:40 frees the date and time fields but keeps 10:17, the time taken when the
    // box was ticked.
    page.now = QDateTime(QDate::currentDate(), QTime(10, 40));
    now->setChecked(false);
    QVERIFY(date->isEnabled() && time->isEnabled());
    QCOMPARE(time->time(), QTime(10, 17));
    now->setChecked(true);
    // Switching to edit mode unticks the box and frees both fields again.
    page.setMode(CConferencesSchedulePage::EditMeeting);
    QVERIFY(!now->isChecked());
    QVERIFY(date->isEnabled() && time->isEnabled());
}

void TestConferencePages::scheduleTitleByMode()
{
    CConferencesSchedulePage page;
    QLineEdit *title = child<QLineEdit>(&page, "lineEdit_meetingtitle");
    // In new-meeting mode setTitle takes a name and builds the title "<name>'s meeting". In edit
    // mode the title is used as given.
    page.setMode(CConferencesSchedulePage::NewMeeting);
    page.setTitle("Dana");
    QCOMPARE(title->text(), QString("Dana's meeting"));
    page.setMode(CConferencesSchedulePage::EditMeeting);
    page.setTitle("Dana's review");
    QCOMPARE(title->text(), QString("Dana's review"));
    // An unknown mode is stored and read back as it is, but setTitle then leaves the field
    // unchanged.
    page.setMode(5);
    page.setTitle("ignored");
    QCOMPARE(title->text(), QString("Dana's review"));
    QCOMPARE(page.getMode(), 5);
}

void TestConferencePages::scheduleTitleKeepsToTheServersLength_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // A title of exactly the longest length the rules allow, in 'x's.
    const QString longest(CMeetingRules::kLongestTitle, QChar('x'));
    QTest::newRow("typed, longest") << int(CConferencesSchedulePage::EditMeeting) << QString() << longest << longest;
    // 240 typed characters are cut to that longest length.
    QTest::newRow("typed, 240 characters")
        << int(CConferencesSchedulePage::EditMeeting) << QString() << QString(240, QChar('x')) << longest;
    // A long display name and the ending made a title the server refused.
    QTest::newRow("long display name") << int(CConferencesSchedulePage::NewMeeting) << QString(125, QChar('D'))
                                       << QString() << QString(125, QChar('D')) + "'s ";
}

void TestConferencePages::scheduleTitleKeepsToTheServersLength()
{
    QFETCH(int, mode);
    QFETCH(QString, given);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CConferencesSchedulePage page;
    QLineEdit *title = child<QLineEdit>(&page, "lineEdit_meetingtitle");
    page.setMode(mode);
    page.setTitle(given);
    // An empty typed value means the title that setTitle built is what gets checked.
    if (!typed.isEmpty()) {
        title->clear();
        QTest::keyClicks(title, typed);
    }
    QCOMPARE(title->text(), kept);
    // getTitle trims, so the "'s " that the cut leaves behind comes back without its trailing
    // space.
    QCOMPARE(page.getTitle(), kept.trimmed());
}

void TestConferencePages::tilesByKindAndScale_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("font");
    // The icon side is 30 and the font 14px at scale 1, both multiplied by the scale: 45 and 21px
    // at 1.5, 60 and 28px at 2. Scales other than 1 use image files with a matching suffix.
    QTest::newRow("my room") << 0 << 1.0 << "My room" << 30 << "icon_myroom.png"
                             << "14px";
    QTest::newRow("schedule at 1.5") << 1 << 1.5 << "Schedule meeting" << 45 << "icon_schedule-1.5x.png"
                                     << "21px";
    QTest::newRow("join at 2") << 2 << 2.0 << "Join meeting" << 60 << "icon_topjoin-2x.png"
                               << "28px";
    // Kind 3 is none of the three tiles, so it gets no text and no image, only the scaled sizes.
    QTest::newRow("unknown kind") << 3 << 1.0 << "" << 30 << ""
                                  << "14px";
}

void TestConferencePages::tilesByKindAndScale()
{
    QFETCH(int, kind);
    QFETCH(double, scale);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QString, image);
    QFETCH(QString, font);
    CConferencesToolBtn tile;
    tile.setType(kind);
    tile.updateDpi(scale);
    QList<QLabel *> labels = tile.findChildren<QLabel *>();
    // The tile is expected to hold exactly two labels, the picture and the caption.
    QCOMPARE(labels.size(), 2);
    QLabel *picture = child<QLabel>(&tile, "m_pIcon");
    QLabel *caption = child<QLabel>(&tile, "m_pText");
    QCOMPARE(caption->text(), text);
    QCOMPARE(picture->size(), QSize(icon, icon));
    // The picture has a style sheet exactly when an image is expected, and that style sheet names
    // the image file.
    QCOMPARE(picture->styleSheet().isEmpty(), image.isEmpty());
    QVERIFY2(image.isEmpty() || picture->styleSheet().contains(image), qPrintable(picture->styleSheet()));
    QVERIFY(caption->styleSheet().contains(font));
    QSignalSpy clicked(&tile, &CConferencesToolBtn::signal_clicked);
    // The right click is ignored, so only the left click counts.
    QTest::mouseClick(&tile, Qt::RightButton);
    QTest::mouseClick(&tile, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

// QTEST_MAIN builds the application object that widget tests need and runs every private slot of
// the test class.
QTEST_MAIN(TestConferencePages)
#include "tst_conferencepages.moc"
