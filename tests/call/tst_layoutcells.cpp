/*
 * Qt Test cases that drive the video-call cell widgets: a single cell, the cover that overlays it,
 * the near-invisible layout cover, and the floating strip that stacks cells in a column. The
 * helpers in the anonymous namespace find named child widgets and build enter, leave and mouse
 * events. They deliver these with sendEvent, so each check straight after a send sees the effect.
 * Data-driven cases pair a _data function, which declares columns and rows, with a test that reads
 * the current row through QFETCH and compares against named columns with QTEST. Most cases show a
 * top-level widget and wait until it is exposed before checking geometry, text or pixels.
 */
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "statewait.h"
#include "screendpi.h"
#include "custom_controls/cfittedlabel.h"
#include "views/call/clayoutcellcoverdlg.h"
#include "views/call/clayoutcelldlg.h"
#include "views/call/clayoutcoverdlg.h"
#include "views/call/clayoutfloatingcellsdlg.h"

using kd_app::custom_controls::CFittedLabel;
using kd_app::views::CLayoutCellCoverDlg;
using kd_app::views::CLayoutCellDlg;
using kd_app::views::CLayoutCoverDlg;
using kd_app::views::CLayoutFloatingCellsDlg;

namespace {

// Finds the cover's name bar by object name; findChild returns null when no descendant has that
// name.
QWidget *nameBar(CLayoutCellCoverDlg &cover)
{
    return cover.findChild<QWidget *>("m_pWgtTitlebar");
}

CFittedLabel *nameLabel(CLayoutCellCoverDlg &cover)
{
    return cover.findChild<CFittedLabel *>("m_pLblSiteName");
}

bool nameBarShown(CLayoutCellCoverDlg &cover)
{
    // isHidden reads the bar's own hidden state, not its ancestors'. The check after cover.hide()
    // in nameBarFollowsThePointer therefore passes only if the cover hides the bar itself.
    return !nameBar(cover)->isHidden();
}

void sendEnter(QWidget *widget)
{
    // The same point serves as local and window position, which holds when the widget is its own
    // window, as it is for every caller here.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), widget->mapToGlobal(QPoint(10, 10)));
    // sendEvent delivers at once, without the event queue, so the caller's next check already sees
    // what the handler did.
    QApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A mouse event as the window system would deliver it at a point of a widget.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position is mapped from the widget, so handlers that read globalPos get the same
    // place as the local pos.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The cell, its cover, the layout cover and the floating strip, shown under
// the offscreen platform.
class TestLayoutCells : public QObject
{
    Q_OBJECT

private slots:
    // Cases for one cell and its cover come first; those from stripSizesAfterFirstShow on drive
    // the floating strip.
    void nameBarFollowsThePointer_data();
    void nameBarFollowsThePointer();
    void siteNameText_data();
    void siteNameText();
    void longNamesAreElided();
    void contentSenderNameIsNotCutByItsIcon();
    void frameIsDrawnOnEveryEdge_data();
    void frameIsDrawnOnEveryEdge();
    void coverFollowsItsCell();
    void coverKeepsItsCellsSizeAtScale2();
    void doubleClickIsReportedOnceWithTheCell_data();
    void doubleClickIsReportedOnceWithTheCell();
    void withoutCompositorTheCellHandsTheMouseToItsCover();
    void layoutCoverReportsMouse();

    void stripSizesAfterFirstShow();
    void grownStripStaysOnTheScreen();
    void hiddenStripRefusesToShow();
    void secondLocalCellIsIgnored();
    void remoteCellsAreStackedUnderTheLocalOne();
    void draggingACoverMovesTheStripAndItsCells();
    void stayOnTopFollowsTheStrip();
};

void TestLayoutCells::nameBarFollowsThePointer_data()
{
    // The int column is the cell type (the row names tie 0 to people, 1 to content and 2 to
    // local); the three last columns are the expected bar state before enter, after enter and
    // after leave.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("shownAfterEnter");
    QTest::addColumn<bool>("shownAfterLeave");

    QTest::newRow("people, auto-hide") << 0 << false << true << false << true << false;
    QTest::newRow("people, muted, auto-hide") << 0 << true << true << false << true << false;
    // With auto-hide off, the bar is shown from the start and stays shown after the pointer
    // leaves.
    QTest::newRow("people, kept") << 0 << false << false << true << true << true;
    QTest::newRow("content, auto-hide") << 1 << false << true << false << true << false;
    QTest::newRow("content, kept") << 1 << false << false << true << true << true;
    // The local cell keeps its name bar while muted, also when the pointer leaves.
    QTest::newRow("local, muted") << 2 << true << true << true << true << true;
    QTest::newRow("local, unmuted") << 2 << false << true << false << true << false;
    QTest::newRow("local, unmuted, kept") << 2 << false << false << true << true << true;
}

void TestLayoutCells::nameBarFollowsThePointer()
{
    QFETCH(int, type);
    QFETCH(bool, muted);
    QFETCH(bool, autoHide);
    // A null parent makes the cover a top-level window, so it can be shown and exposed on its own.
    CLayoutCellCoverDlg cover(nullptr);
    cover.setAutoHideTitleBar(autoHide);
    cover.setCellType(type);
    cover.resize(400, 300);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.setSiteName("Alice");
    cover.setIsMuted(muted);
    // QTEST compares against the column with that name in the current row.
    QTEST(nameBarShown(cover), "shownBefore");
    sendEnter(&cover);
    QTEST(nameBarShown(cover), "shownAfterEnter");
    sendLeave(&cover);
    QTEST(nameBarShown(cover), "shownAfterLeave");
    cover.hide();
    QVERIFY(!nameBarShown(cover));
}

void TestLayoutCells::siteNameText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("people") << 0 << "Bob"
                            << "Bob";
    QTest::newRow("local") << 2 << "Me"
                           << "Me";
    // For the content type the cover appends "'s Screen Sharing" to the name.
    QTest::newRow("content") << 1 << "Bob"
                             << "Bob's Screen Sharing";
    // Names come from the far end: markup is shown as it is, never run.
    QTest::newRow("markup") << 0 << "<b>Eve</b><img src=x>"
                            << "<b>Eve</b><img src=x>";
    QTest::newRow("markup, content") << 1 << "<i>Eve</i>"
                                     << "<i>Eve</i>'s Screen Sharing";
    QTest::newRow("unicode") << 0 << QString::fromUtf8("张伟") << QString::fromUtf8("张伟");
}

void TestLayoutCells::siteNameText()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    CLayoutCellDlg cell(nullptr);
    cell.resize(600, 340);
    cell.setCellType(type);
    // The cell takes a std::string; toStdString encodes as UTF-8, and the unicode row checks that
    // the name still arrives intact.
    cell.setSiteName(name.toStdString());
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    // Both the cover's text getter and the visible label must hold the expected text.
    CLayoutCellCoverDlg &cover = *cell.getCover();
    QTEST(cover.getSiteNameText(), "text");
    QTEST(nameLabel(cover)->text(), "text");
    // Plain-text format is what keeps markup in a name from being rendered, as the markup rows
    // require.
    QCOMPARE(nameLabel(cover)->textFormat(), Qt::PlainText);
    // An empty name keeps the one before.
    cover.setSiteName(QString());
    QTEST(cover.getSiteNameText(), "text");
}

void TestLayoutCells::longNamesAreElided()
{
    CLayoutCellCoverDlg cover(nullptr);
    // Auto-hide is off so the bar is shown without an enter event and its width can be measured.
    cover.setAutoHideTitleBar(false);
    cover.resize(200, 120);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    const QString name = "A participant with a very long name from a conference room far away";
    cover.setSiteName(name);
    CFittedLabel *label = nameLabel(cover);
    QCOMPARE(label->text(), name);
    // QTRY_VERIFY keeps the event loop running while it retries, because elision follows resize
    // and layout. U+2026 is the horizontal ellipsis.
    QTRY_VERIFY(label->shownText().endsWith(QChar(0x2026)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->width());
    // The bar then takes all the room inside the cover's margins.
    QCOMPARE(nameBar(cover)->width(), 200 - 2 * 3);

    cover.setSiteName("Bo");
    QTRY_COMPARE(label->shownText(), QString("Bo"));
    const int textWidth = QFontMetrics(label->font()).horizontalAdvance("Bo");
    // A short name shrinks the bar to the text: 2 + 5 fixed pixels plus the advance of "Bo". The
    // bar tracks the name, not the cover.
    QCOMPARE(nameBar(cover)->width(), 2 + 5 + textWidth);

    // Muted, the icon takes room from the text.
    cover.setIsMuted(true);
    // Muting adds 5 + 20 = 25 pixels to the same sum. textWidth is unchanged because "Bo" still
    // fits.
    QCOMPARE(nameBar(cover)->width(), 2 + 5 + 5 + 20 + textWidth);
    // A wider cover gives the long name room again.
    cover.setSiteName(name);
    cover.resize(2000, 300);
    // At 2000 wide the full name fits again, so the shown text loses its ellipsis.
    QTRY_COMPARE(label->shownText(), name);
}

// The content sender's icon shows without a muted mark; the bar must still
// leave the whole name its room beside it.
void TestLayoutCells::contentSenderNameIsNotCutByItsIcon()
{
    CLayoutCellCoverDlg cover(nullptr);
    cover.setAutoHideTitleBar(false);
    cover.setCellType(CLayoutCellCoverDlg::CellType_Content);
    cover.resize(800, 450);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.setSiteName("Bob");
    QVERIFY(!cover.isMuted());
    QLabel *label = nameLabel(cover);
    // activate() runs the layout now, so the label's width is final before it is measured.
    cover.layout()->activate();
    QCOMPARE(label->text(), QString("Bob's Screen Sharing"));
    // On failure, the message reports the label's actual width.
    QVERIFY2(label->width() >= QFontMetrics(label->font()).horizontalAdvance(label->text()),
             qPrintable(QString("label %1 wide").arg(label->width())));
    // A content cover that is not muted still shows its 14x14 status icon at scale 1.
    QCOMPARE(cover.findChild<QPushButton *>("m_pBtnStatusImage")->size(), QSize(14, 14));
}

void TestLayoutCells::frameIsDrawnOnEveryEdge_data()
{
    QTest::addColumn<QString>("colour");
    QTest::newRow("red") << "#f00";
    QTest::newRow("local blue") << "#4381ff";
    // The empty row checks that no frame is drawn at all.
    QTest::newRow("none") << "";
}

void TestLayoutCells::frameIsDrawnOnEveryEdge()
{
    QFETCH(QString, colour);
    CLayoutCellCoverDlg cover(nullptr);
    cover.resize(320, 180);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.setBorderColor(colour);
    // grab renders the widget into a pixmap, so the image reflects the border just set.
    const QImage image = cover.grab().toImage();
    // name() yields #rrggbb without alpha, so "#f00" and the grabbed pixel both compare as
    // "#ff0000".
    const QColor wanted = colour.isEmpty() ? QColor(Qt::transparent) : QColor(colour);
    // For the 320x180 cover each edge is sampled at its outermost pixel and at the one next to it,
    // e.g. (160,0) and (160,1) on top, (319,90) and (318,90) on the right. Both rows of a
    // two-pixel frame are checked; (0,0) and (0,179) add corners.
    const QPoint edges[] = {{0, 0},   {160, 0},   {160, 1},   {319, 90}, {318, 90},
                            {0, 179}, {160, 179}, {160, 178}, {0, 90},   {1, 90}};
    for (const QPoint &edge : edges) {
        if (colour.isEmpty()) {
            // With no colour, each edge pixel must be near transparent; the message names the
            // failing point.
            QVERIFY2(image.pixelColor(edge).alpha() < 10, qPrintable(QString("%1,%2").arg(edge.x()).arg(edge.y())));
        } else {
            QCOMPARE(image.pixelColor(edge).name(), wanted.name());
        }
    }
    // Two pixels wide; inside it the video below shows.
    for (const QPoint &inside : {QPoint(160, 2), QPoint(2, 90), QPoint(317, 90), QPoint(160, 177), QPoint(160, 60)}) {
        QVERIFY(image.pixelColor(inside).alpha() < 10);
    }
}

void TestLayoutCells::coverFollowsItsCell()
{
    CLayoutCoverDlg overlay(nullptr);
    CLayoutCellDlg cell(nullptr);
    CLayoutCellCoverDlg *cover = cell.getCover();
    cell.setFixedSize(640, 360);
    // setCoverParent puts the cover under the overlay as a splash-screen window and gives it the
    // cell's size of 640x360.
    cell.setCoverParent(&overlay);
    QCOMPARE(cover->parentWidget(), &overlay);
    QCOMPARE(cover->windowType(), Qt::SplashScreen);
    QCOMPARE(cover->size(), QSize(640, 360));
    // The drag height is 0 until the cell is draggable; from then on it equals the cell's height.
    QCOMPARE(cover->getDragHeight(), 0);
    cell.setDraggable(true);
    QCOMPARE(cover->getDragHeight(), 360);

    cell.setRelativePos(30, 40);
    // moveWithParent adds the relative offset to the given point: (100,200) + (30,40) = (130,240).
    // The cover is moved to that same point.
    cell.moveWithParent(100, 200);
    QCOMPARE(cell.pos(), QPoint(130, 240));
    QCOMPARE(cover->pos(), QPoint(130, 240));
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QVERIFY(cover->isVisible());
    // The cover never centres itself on its first show.
    QCOMPARE(cover->pos(), QPoint(130, 240));

    // Resizing the cell carries the cover's size and drag height along: 180 after the change to
    // 320x180.
    cell.setFixedSize(320, 180);
    QCOMPARE(cover->size(), QSize(320, 180));
    QCOMPARE(cover->getDragHeight(), 180);
    // Hiding the cell hides its cover too.
    cell.hide();
    QVERIFY(!cover->isVisible());

    // A new parent keeps the render window; a change of stay-on-top makes
    // the cell and its render window anew (the old one would die with the
    // window Qt replaces, its id naming nothing), and the cell says so.
    const WId id = cell.getVideoWinId();
    // Once asked for, the render window's id is nonzero.
    QVERIFY(id != 0);
    cell.setParent(&overlay, Qt::SplashScreen);
    QCOMPARE(cell.getVideoWinId(), id);
    // The spy is made after the reparent, so it counts only the stay-on-top changes: one for
    // setting and one for clearing.
    QSignalSpy renewed(&cell, &CLayoutCellDlg::sigVideoWindowChanged);
    cell.setStaysOnTop(true);
    QCOMPARE(renewed.count(), 1);
    QVERIFY(cell.getVideoWinId() != id);
    QVERIFY(cell.isVisible());
    QVERIFY(cover->isVisible());
    QVERIFY(cover->windowFlags() & Qt::WindowStaysOnTopHint);
    cell.clearStaysOnTop();
    QVERIFY(cell.isVisible());
    QVERIFY(!(cover->windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(renewed.count(), 2);
    // The signal's first argument is the cell whose render window was made anew.
    QCOMPARE(renewed.last().at(0).value<CLayoutCellDlg *>(), &cell);
}

// The form's margins scale with the screen; the cover keeps its cell's size.
void TestLayoutCells::coverKeepsItsCellsSizeAtScale2()
{
    ScopedScreenDpi dpi(192);
    CLayoutCellDlg cell(nullptr);
    cell.setFixedSize(756, 426);
    cell.setSiteName("Alice");
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    CLayoutCellCoverDlg *cover = cell.getCover();
    // Under a DPI of 192 the cover's stretch factor becomes 2.0; QTRY waits for it after the show.
    QTRY_COMPARE(cover->stretchFactor(), 2.0);
    QCOMPARE(cover->size(), QSize(756, 426));
    // The margin is 6 here, against 3 at scale 1 in longNamesAreElided, while the cover's size
    // stays the cell's.
    QCOMPARE(cover->layout()->contentsMargins().left(), 6);
    QCOMPARE(nameLabel(*cover)->font().pixelSize(), 24);
    cover->setIsMuted(true);
    // At this scale the muted status icon is 40x40.
    QCOMPARE(cover->findChild<QPushButton *>("m_pBtnStatusImage")->size(), QSize(40, 40));
}

void TestLayoutCells::doubleClickIsReportedOnceWithTheCell_data()
{
    QTest::addColumn<bool>("compositing");
    QTest::newRow("compositor") << true;
    QTest::newRow("no compositor") << false;
}

void TestLayoutCells::doubleClickIsReportedOnceWithTheCell()
{
    QFETCH(bool, compositing);
    CLayoutCellDlg cell(nullptr);
    // Compositing is chosen before the show; it decides which widget receives the click.
    cell.setCompositing(compositing);
    cell.setFixedSize(400, 225);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QSignalSpy clicks(&cell, &CLayoutCellDlg::sigMouseDoubleClick);
    // With a compositor the cover is hit; without one the video below it is.
    QWidget *hit = compositing ? static_cast<QWidget *>(cell.getCover()) : &cell;
    sendMouse(hit, QEvent::MouseButtonDblClick, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    // The argument is the cell, even when the cover received the event.
    QCOMPARE(clicks.at(0).at(0).value<QWidget *>(), &cell);
}

void TestLayoutCells::withoutCompositorTheCellHandsTheMouseToItsCover()
{
    CLayoutCellDlg cell(nullptr);
    cell.setCompositing(false);
    cell.setFixedSize(400, 225);
    // Cell and cover sit at the same point, so a local point on the video maps to the same global
    // point on both.
    cell.move(50, 60);
    cell.getCover()->move(50, 60);
    cell.setSiteName("Carol");
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    // The cover reports that it is not compositing, following the cell's setting.
    QVERIFY(!cell.getCover()->isCompositing());
    QSignalSpy moves(&cell, &CLayoutCellDlg::sigMouseMove);
    QSignalSpy presses(&cell, &CLayoutCellDlg::sigMousePress);

    // A plain move over the video (no button) reaches the cover's handlers,
    // at the same place, and shows the name bar as over the cover itself.
    QWidget *video = cell.findChild<QWidget *>("m_pWgtVideo");
    // Enter and leave sent to the cell already drive the cover's name bar. It is hidden again so
    // the move below can be seen to show it.
    sendEnter(&cell);
    QVERIFY(nameBarShown(*cell.getCover()));
    sendLeave(&cell);
    QVERIFY(!nameBarShown(*cell.getCover()));
    QPoint seenAt;
    // The lambda records the global position that the cover's move signal carries, to compare with
    // the video's mapping of the same local point.
    connect(cell.getCover(), &CLayoutCellCoverDlg::sigMouseMove, this,
            [&seenAt](QMouseEvent *event) { seenAt = event->globalPos(); });
    sendMouse(video, QEvent::MouseMove, QPoint(120, 80), Qt::NoButton, Qt::NoButton);
    // The cell's own move signal fires exactly once for the forwarded move.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(seenAt, video->mapToGlobal(QPoint(120, 80)));
    QVERIFY(nameBarShown(*cell.getCover()));
    sendMouse(video, QEvent::MouseButtonPress, QPoint(120, 80), Qt::LeftButton, Qt::LeftButton);
    // A press on the video is reported once by the cell as well.
    QCOMPARE(presses.count(), 1);
}

void TestLayoutCells::layoutCoverReportsMouse()
{
    CLayoutCoverDlg cover(nullptr);
    cover.resize(300, 200);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    // The opacity is above 0 and at most 0.01: close to invisible, but not zero.
    QVERIFY(cover.windowOpacity() > 0 && cover.windowOpacity() <= 0.01);
    QVERIFY(cover.hasMouseTracking());
    QSignalSpy moves(&cover, &CLayoutCoverDlg::sigMouseMove);
    QSignalSpy presses(&cover, &CLayoutCoverDlg::sigMousePress);
    sendMouse(&cover, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    sendMouse(&cover, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    // One move without a button and one press each give exactly one signal.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(presses.count(), 1);
}

void TestLayoutCells::stripSizesAfterFirstShow()
{
    CLayoutFloatingCellsDlg strip(nullptr);
    // The scale, and with it every size, is known from the first show on.
    QCOMPARE(strip.getMetrics().cellWidth, 0);
    // With only one remote cell the count stays below the threshold of 4, so no extra 26-pixel
    // band is added below the cells.
    strip.setBottomBarThreshold(4);
    CLayoutCellDlg local(nullptr);
    CLayoutCellDlg remote(nullptr);
    strip.setLocalVideoCell(&local);
    strip.setRemoteVideoCells({&remote});
    strip.move(400, 100);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QCOMPARE(strip.getMetrics().cellWidth, 378);
    // Width 382 = the 378 cell + 2 on each side; height 452 = 26 above the cells + two 213-pixel
    // rows.
    QCOMPARE(strip.size(), QSize(382, 26 + 2 * 213));
    QCOMPARE(local.size(), QSize(378, 213));
    QVERIFY(local.isVisible());
    QVERIFY(remote.isVisible());
    // With the strip at (400,100) the local cell is at (402,126) and the remote one row lower, at
    // y 339. Each cover matches its cell.
    QCOMPARE(local.pos(), QPoint(402, 126));
    QCOMPARE(remote.pos(), QPoint(402, 126 + 213));
    QCOMPARE(local.getCover()->pos(), local.pos());
    QCOMPARE(remote.getCover()->pos(), remote.pos());
    // The strip's own cover spans its cells, and their covers lie under it.
    QCOMPARE(strip.getLayoutCover()->geometry(), QRect(400, 126, 382, 2 * 213));
    QCOMPARE(local.getCover()->parentWidget(), strip.getLayoutCover());
    QCOMPARE(remote.getCover()->parentWidget(), strip.getLayoutCover());
    // The cell is parented to the strip while its cover is parented to the layout cover.
    QCOMPARE(local.parentWidget(), &strip);

    // Hiding the strip hides both cells and the layout cover.
    strip.hide();
    QVERIFY(!local.isVisible());
    QVERIFY(!remote.isVisible());
    QVERIFY(!strip.getLayoutCover()->isVisible());
}

// Left in a screen's corner, the strip that grows with a new person's cell
// stays on the screen, its cells' covers with it.
void TestLayoutCells::grownStripStaysOnTheScreen()
{
    CLayoutFloatingCellsDlg strip(nullptr);
    strip.setBottomBarThreshold(4);
    CLayoutCellDlg local(nullptr);
    CLayoutCellDlg remote(nullptr);
    strip.setLocalVideoCell(&local);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const QRect area = strip.screen()->availableGeometry();
    // QRect::right() is left + width - 1, so right() + 1 - width puts the frame's right edge on
    // the area's last column; the same holds for the bottom.
    strip.move(area.right() + 1 - strip.frameGeometry().width(), area.bottom() + 1 - strip.frameGeometry().height());
    QVERIFY(area.contains(strip.frameGeometry()));
    // The new remote cell adds a 213-pixel row below. Since the strip must stay inside the area,
    // its y has to move up by at least that much.
    strip.setRemoteVideoCells({&remote});
    QCOMPARE(strip.height(), 26 + 2 * 213);
    QVERIFY2(area.contains(strip.frameGeometry()), qPrintable(QStringLiteral("%1,%2").arg(strip.x()).arg(strip.y())));
    QCOMPARE(remote.getCover()->pos(), remote.pos());
    // The new cell's cover lands on its cell and is also inside the area.
    QVERIFY(area.contains(remote.getCover()->geometry()));
}

void TestLayoutCells::hiddenStripRefusesToShow()
{
    CLayoutFloatingCellsDlg strip(nullptr);
    CLayoutCellDlg local(nullptr);
    strip.setLocalVideoCell(&local);
    strip.move(400, 300);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QSignalSpy hidden(&strip, &CLayoutFloatingCellsDlg::signal_FloatingCellsDlg_Hide);

    // Clicking the button named "pBtMin" emits the hide signal once, sets the hide flag and hides
    // the strip with its cell.
    strip.findChild<QPushButton *>("pBtMin")->click();
    QCOMPARE(hidden.count(), 1);
    QVERIFY(strip.getHideFlag());
    QVERIFY(!strip.isVisible());
    QVERIFY(!local.isVisible());
    // While the flag is set, a plain show() leaves the strip and its cell hidden.
    strip.show();
    QVERIFY(!strip.isVisible());
    QVERIFY(!local.isVisible());

    const QPoint before = strip.pos();
    // The slot clears the flag and shows the strip and cell. The strip comes back one pixel lower
    // than before.
    strip.slot_FloatingCellsDlg_Show();
    QVERIFY(!strip.getHideFlag());
    QVERIFY(strip.isVisible());
    QVERIFY(local.isVisible());
    QCOMPARE(strip.pos(), before + QPoint(0, 1));

    // setHide emits the hide signal again; clearing the flag alone is enough for a plain show to
    // work.
    strip.setHide();
    QCOMPARE(hidden.count(), 2);
    strip.clearHideFlag();
    strip.show();
    QVERIFY(strip.isVisible());
}

void TestLayoutCells::secondLocalCellIsIgnored()
{
    CLayoutFloatingCellsDlg strip(nullptr);
    CLayoutCellDlg first(nullptr);
    CLayoutCellDlg second(nullptr);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.setLocalVideoCell(&first);
    // A second call while a local cell is set is ignored: the first stays, and the second is not
    // reparented.
    strip.setLocalVideoCell(&second);
    QCOMPARE(strip.getLocalVideoCell(), &first);
    QVERIFY(strip.containsCell(&first));
    QVERIFY(!strip.containsCell(&second));
    QVERIFY(second.parentWidget() != &strip);
    // Clearing frees the slot, so the next set takes the new cell and parents it to the strip.
    strip.clearLocalVideoCell();
    QVERIFY(!strip.containsCell(&first));
    strip.setLocalVideoCell(&second);
    QCOMPARE(strip.getLocalVideoCell(), &second);
    QCOMPARE(second.parentWidget(), &strip);
}

void TestLayoutCells::remoteCellsAreStackedUnderTheLocalOne()
{
    CLayoutFloatingCellsDlg strip(nullptr);
    strip.setBottomBarThreshold(4);
    CLayoutCellDlg local(nullptr);
    QList<CLayoutCellDlg *> remotes;
    for (int i = 0; i < 4; ++i) {
        // The remote cells have the strip as their Qt parent, so the strip deletes them when it is
        // destroyed.
        remotes << new CLayoutCellDlg(&strip);
    }
    strip.setLocalVideoCell(&local);
    strip.move(10, 20);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.setRemoteVideoCells(remotes);
    // Four remote cells reach the threshold: the bottom bar joins.
    QCOMPARE(strip.height(), 26 + 5 * 213 + 26);
    for (int i = 0; i < remotes.size(); ++i) {
        // Remote i sits (i+1) rows below the top band: remote 0 at strip.pos() + (2, 239), remote
        // 3 at + (2, 878). The 1117-pixel height is 26 + 5 × 213 + 26.
        QCOMPARE(remotes[i]->pos(), strip.pos() + QPoint(2, 26 + (i + 1) * 213));
        QVERIFY(remotes[i]->isVisible());
        // Each remote cell placed on the strip is made draggable.
        QVERIFY(remotes[i]->isDraggable());
        QVERIFY(strip.containsCell(remotes[i]));
    }
    // The layout cover spans only the five cell rows, 1065, and neither 26-pixel band.
    QCOMPARE(strip.getLayoutCover()->height(), 5 * 213);
    strip.clearRemoteVideoCells();
    // Once the remotes are cleared, the strip drops to the band plus one row (239) and no bottom
    // band.
    QCOMPARE(strip.height(), 26 + 213);
    QCOMPARE(strip.getLayoutCover()->height(), 213);
    QVERIFY(!strip.containsCell(remotes[0]));
}

void TestLayoutCells::draggingACoverMovesTheStripAndItsCells()
{
    CLayoutFloatingCellsDlg strip(nullptr);
    CLayoutCellDlg local(nullptr);
    CLayoutCellDlg remote(nullptr);
    strip.setLocalVideoCell(&local);
    strip.setRemoteVideoCells({&remote});
    // Whole on the screen all along the drag: the strip does not leave it.
    strip.move(200, 50);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const QPoint stripBefore = strip.pos();

    // Press on the remote cell's cover, move with the button held, release.
    CLayoutCellCoverDlg *cover = remote.getCover();
    const QPoint coverBefore = cover->pos();
    // Each step is taken as an offset from this global press point.
    const QPoint pressAt = cover->mapToGlobal(QPoint(50, 60));
    sendMouse(cover, QEvent::MouseButtonPress, QPoint(50, 60), Qt::LeftButton, Qt::LeftButton);
    // The steps are offsets from the press point, not from the previous move. After (30,20) the
    // strip is at stripBefore + (30,20), whatever the step before was.
    for (const QPoint &step : {QPoint(10, 5), QPoint(30, 20), QPoint(-15, 45)}) {
        const QPoint global = pressAt + step;
        // A move event carries NoButton as its button and LeftButton in buttons, which is how a
        // move with the button held is reported.
        QMouseEvent drag(QEvent::MouseMove, cover->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(cover, &drag);
        QCOMPARE(strip.pos(), stripBefore + step);
        QCOMPARE(cover->pos(), coverBefore + step);
        // The local cell follows the strip at its usual inset of (2,26) at every step.
        QCOMPARE(local.pos(), strip.pos() + QPoint(2, 26));
    }
    const QPoint end = pressAt + QPoint(-15, 45);
    // The release reports LeftButton as its button, with no buttons still held.
    QMouseEvent release(QEvent::MouseButtonRelease, cover->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(cover, &release);

    // The final place is the start plus the last offset, (-15,45). Both cells and their covers
    // follow it.
    const QPoint moved = stripBefore + QPoint(-15, 45);
    QCOMPARE(strip.pos(), moved);
    QCOMPARE(local.pos(), moved + QPoint(2, 26));
    QCOMPARE(remote.pos(), moved + QPoint(2, 26 + 213));
    QCOMPARE(local.getCover()->pos(), local.pos());
    QCOMPARE(cover->pos(), remote.pos());
    // The layout cover stays at the strip's x, 26 pixels lower.
    QCOMPARE(strip.getLayoutCover()->pos(), moved + QPoint(0, 26));
}

void TestLayoutCells::stayOnTopFollowsTheStrip()
{
    CLayoutFloatingCellsDlg strip(nullptr);
    CLayoutCellDlg local(nullptr);
    strip.setLocalVideoCell(&local);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // The id is asked for before the spy exists, so any signal from this call is not counted.
    local.getVideoWinId();
    QSignalSpy renewed(&local, &CLayoutCellDlg::sigVideoWindowChanged);
    strip.setTopWindow();
    QVERIFY(strip.windowFlags() & Qt::WindowStaysOnTopHint);
    // The strip keeps its Tool flag whether or not it stays on top.
    QVERIFY(strip.windowFlags() & Qt::Tool);
    // The stay-on-top hint reaches the cell, its cover and the layout cover as well.
    QVERIFY(local.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(local.getCover()->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(strip.getLayoutCover()->windowFlags() & Qt::WindowStaysOnTopHint);
    // In Qt, changing a shown widget's window flags hides it, so the strip is shown again and its
    // cell must come back with it.
    strip.show();
    QVERIFY(local.isVisible());
    strip.setNonTopWindow();
    QVERIFY(!(strip.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(strip.windowFlags() & Qt::Tool);
    QVERIFY(!(local.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!(strip.getLayoutCover()->windowFlags() & Qt::WindowStaysOnTopHint));
    // The changes made the render window anew, and told of it.
    QVERIFY(!renewed.isEmpty());
    // The last signal names the local cell.
    QCOMPARE(renewed.last().at(0).value<CLayoutCellDlg *>(), &local);
}

// QTEST_MAIN creates the application and runs each private slot, calling the matching _data slot
// first for data-driven cases.
QTEST_MAIN(TestLayoutCells)
#include "tst_layoutcells.moc"
