/*
 * Tests the colour and size picker (ColorWidget) and the background picker (SelectBgColorWidget)
 * by clicking their buttons, found by object name. It then compares the chosen values, the signal
 * counts and the exact stylesheets or icon pixels. The pen and marker modes are switched directly
 * through m_bMarkerMode, and each mode keeps its own colour and size. The size tests run under
 * ScopedScreenDpi at 96, 144 and 192 dpi and check the fixed sizes for scales 1, 1.5 and 2. A
 * final test checks that closing a picker deletes it.
 */
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "screendpi.h"
#include "views/annotation/colorwidget.h"
#include "views/annotation/selectbgcolorwidget.h"

using kd_app::views::ColorWidget;
using kd_app::views::SelectBgColorWidget;

namespace {

const QString kFolder = ":/resources/images/ScreenDrawing/";
// Object names of the eight colour buttons. The data rows index this array, so 0 is color_black
// and 7 is color_purple.
const char *const kColorButtons[] = {"color_black",  "color_white",  "color_blue", "color_green",
                                     "color_yellow", "color_orange", "color_red",  "color_purple"};

QString image(const QString &name)
{
    // Builds the stylesheet tail for a picture. For example, image("color_red_default") gives
    // "url(:/resources/images/ScreenDrawing/color_red_default.png);".
    return "url(" + kFolder + name + ".png);";
}

QPushButton *button(QWidget &picker, const char *name)
{
    auto *found = picker.findChild<QPushButton *>(name);
    // The assert stops only debug builds; elsewhere a wrong name returns null.
    Q_ASSERT(found);
    return found;
}

QImage iconImage(const QIcon &icon)
{
    // QIcon has no equality, so icons are compared by rendering both at 20 by 20 in one pixel
    // format.
    return icon.pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixels of a size button's dot as the picker draws it: light (white,
// or blue for the chosen size) on the picker's dark panel.
int dotPixels(QWidget &picker, const char *name)
{
    // The size button's rectangle is grabbed from the picker, so the dot is counted as the picker
    // paints it.
    const QWidget *sizeButton = button(picker, name);
    const QRect area(sizeButton->mapTo(&picker, QPoint(0, 0)), sizeButton->size());
    const QImage image = picker.grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
    int dot = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // A pixel counts as dot when its strongest channel is above 120. White (255) and the
            // chosen blue #4381ff (255 in blue) count; the dark panel does not.
            dot += qMax(colour.red(), qMax(colour.green(), colour.blue())) > 120 ? 1 : 0;
        }
    }
    return dot;
}

void closeAndDelete(QWidget *widget)
{
    widget->close();
    // Flushes the deleteLater that the close triggers, so the deletion happens before the QPointer
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The colour and size picker and the background picker: what a click
// chooses, how the buttons show it, what is signalled, and the sizes for
// the display scale.
class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    void startsWithBlackPenAndYellowMarker();
    void colorClicks_data();
    void colorClicks();
    void sizeClicks_data();
    void sizeClicks();
    void refreshShowsTheServedToolAndSignalsBoth();
    void colorPickerSizes_data();
    void colorPickerSizes();
    void sizeDotsGrowWithTheScale_data();
    void sizeDotsGrowWithTheScale();
    void backgroundChoices_data();
    void backgroundChoices();
    void resetToClearSignalsNothing();
    void backgroundPickerSizes_data();
    void backgroundPickerSizes();
    void pickersDeleteThemselvesOnClose();
};

void TestPickers::startsWithBlackPenAndYellowMarker()
{
    ColorWidget picker;
    // The defaults are pen black at full alpha with size 3, and marker yellow at alpha 80 with
    // size 4.
    QCOMPARE(picker.getColor(), QColor(0, 0, 0, 255));
    QCOMPARE(picker.getSize(), quint16(3));
    picker.m_bMarkerMode = true;
    QCOMPARE(picker.getColor(), QColor(255, 252, 0, 80));
    QCOMPARE(picker.getSize(), quint16(4));
    // The chosen colour has a #4381ff border and a background-image; an unchosen one has only a
    // border-image.
    QCOMPARE(button(picker, "color_black")->styleSheet(),
             "border:2px solid #4381ff;background-image: " + image("color_black_default"));
    QCOMPARE(button(picker, "color_red")->styleSheet(), "border-image: " + image("color_red_default"));
}

void TestPickers::colorClicks_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QColor>("color");
    // Each entry is "index=style": the index points into kColorButtons, and the rest is that
    // button's full stylesheet.
    QTest::addColumn<QStringList>("styles"); // "button index=style"

    const QString whiteNotChosen = "1=border:2px solid #ffffff;border-image: " + image("color_white_default");
    QTest::newRow("pen red") << false << 6 << QColor(255, 0, 0, 255)
                             << QStringList{
                                    "6=border:2px solid #4381ff;background-image: " + image("color_red_default"),
                                    "0=border:2px solid #000000;background-image: " + image("color_black_default"),
                                    whiteNotChosen,
                                    "5=border:2px solid #ff8517;background-image: " + image("color_orange_default")};
    // Chosen pen white uses a plain white background colour instead of its picture.
    QTest::newRow("pen white") << false << 1 << QColor(255, 255, 255, 255)
                               << QStringList{"1=border:2px solid #4381ff;background-color: #ffffff;"};
    QTest::newRow("pen yellow") << false << 4 << QColor(255, 252, 0, 255)
                                << QStringList{
                                       "4=border:2px solid #4381ff;background-image: " + image("color_yellow_default"),
                                       "5=border:2px solid #ff8517;border-image: " + image("color_orange_default"),
                                       whiteNotChosen};
    QTest::newRow("pen purple") << false << 7 << QColor(255, 64, 255, 255)
                                << QStringList{"7=border:2px solid #4381ff;background-image: " +
                                               image("color_purple_default")};
    // The black button serves marker yellow.
    QTest::newRow("marker first")
        << true << 0 << QColor(255, 252, 0, 80)
        << QStringList{"0=border:2px solid #4381ff;background-image: " + image("color_yellow_default"),
                       "1=border:2px solid #00f900;background-image: " + image("color_green_default"),
                       "5=border:2px solid #aae464;background-image: " + image("color_light-green_default")};
    QTest::newRow("marker fifth")
        << true << 4 << QColor(255, 133, 23, 80)
        << QStringList{"4=border:2px solid #4381ff;background-image: " + image("color_orange_default"),
                       "5=border:2px solid #aae464;background-image: " + image("color_light-green_default"),
                       "6=border:2px solid #a9d8ff;background-image: " + image("color_light-blue_default"),
                       "7=border:2px solid #ffacd5;background-image: " + image("color_pink_default")};
    QTest::newRow("marker third") << true << 2 << QColor(0, 253, 255, 80)
                                  << QStringList{"2=border:2px solid #4381ff;background-image: " +
                                                 image("color_lake_default")};
}

void TestPickers::colorClicks()
{
    QFETCH(bool, marker);
    QFETCH(int, clicked);
    QFETCH(QColor, color);
    QFETCH(QStringList, styles);

    ColorWidget picker;
    picker.show();
    picker.m_bMarkerMode = marker;
    QSignalSpy changed(&picker, &ColorWidget::changeColor);
    // Records the other mode's colour, so the test can check that a click changes only the current
    // mode.
    const QColor otherBefore = [&] {
        picker.m_bMarkerMode = !marker;
        const QColor other = picker.getColor();
        picker.m_bMarkerMode = marker;
        return other;
    }();

    QTest::mouseClick(button(picker, kColorButtons[clicked]), Qt::LeftButton);
    QCOMPARE(picker.getColor(), color);
    QCOMPARE(changed.count(), 1);
    for (const QString &entry : styles) {
        // section splits at the first '='. "6=border:..." gives index 6 and the whole style after
        // it.
        const int index = entry.section('=', 0, 0).toInt();
        QCOMPARE(button(picker, kColorButtons[index])->styleSheet(), entry.section('=', 1));
    }
    // Clicking the chosen colour again reports it again.
    QTest::mouseClick(button(picker, kColorButtons[clicked]), Qt::LeftButton);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(picker.getColor(), color);
    picker.m_bMarkerMode = !marker;
    QCOMPARE(picker.getColor(), otherBefore);
}

void TestPickers::sizeClicks_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("size");

    // Pen sizes are 3 times the button number (1 to 3, 3 to 9, 4 to 12), and marker sizes are 4
    // times it (2 to 8, 4 to 16).
    QTest::newRow("pen 1") << false << 1 << 3;
    QTest::newRow("pen 3") << false << 3 << 9;
    QTest::newRow("pen 4") << false << 4 << 12;
    QTest::newRow("marker 2") << true << 2 << 8;
    QTest::newRow("marker 4") << true << 4 << 16;
}

void TestPickers::sizeClicks()
{
    QFETCH(bool, marker);
    QFETCH(int, number);
    QFETCH(int, size);

    ColorWidget picker;
    picker.show();
    picker.m_bMarkerMode = marker;
    QSignalSpy changed(&picker, &ColorWidget::changeSize);
    const QByteArray name = "size_" + QByteArray::number(number);
    QTest::mouseClick(button(picker, name.constData()), Qt::LeftButton);

    QCOMPARE(int(picker.getSize()), size);
    QCOMPARE(changed.count(), 1);
    for (int other = 1; other <= 4; ++other) {
        const QByteArray otherName = "size_" + QByteArray::number(other);
        // Only the clicked number shows its size_click_ picture; the other three show
        // size_default_.
        const QString file =
            kFolder + (other == number ? "size_click_" : "size_default_") + QString::number(other) + ".png";
        QCOMPARE(iconImage(button(picker, otherName.constData())->icon()), iconImage(QIcon(file)));
    }
    picker.m_bMarkerMode = !marker;
    // The other mode keeps its default: 3 for the pen and 4 for the marker.
    QCOMPARE(int(picker.getSize()), marker ? 3 : 4);
}

void TestPickers::refreshShowsTheServedToolAndSignalsBoth()
{
    ColorWidget picker;
    picker.show();
    // The marker gets the fourth button and size 3, and the pen gets red. The refreshes below must
    // bring back each mode's own choice.
    picker.m_bMarkerMode = true;
    QTest::mouseClick(button(picker, "color_green"), Qt::LeftButton);
    QTest::mouseClick(button(picker, "size_3"), Qt::LeftButton);
    picker.m_bMarkerMode = false;
    QTest::mouseClick(button(picker, "color_red"), Qt::LeftButton);

    picker.m_bMarkerMode = true;
    QSignalSpy colorChanged(&picker, &ColorWidget::changeColor);
    QSignalSpy sizeChanged(&picker, &ColorWidget::changeSize);
    // One refresh emits one colour signal and one size signal for the current mode, even though
    // nothing was clicked after the spies started.
    picker.refreshSelectedState();
    QCOMPARE(colorChanged.count(), 1);
    QCOMPARE(sizeChanged.count(), 1);
    // The fourth button is purple in marker mode, and marker size 3 is 4 * 3 = 12.
    QCOMPARE(picker.getColor(), QColor(255, 64, 255, 80));
    QCOMPARE(picker.getSize(), quint16(12));
    QCOMPARE(button(picker, "color_green")->styleSheet(),
             "border:2px solid #4381ff;background-image: " + image("color_purple_default"));
    // The red button, unchosen in marker mode, shows light blue with a #a9d8ff border.
    QCOMPARE(button(picker, "color_red")->styleSheet(),
             "border:2px solid #a9d8ff;background-image: " + image("color_light-blue_default"));
    QCOMPARE(iconImage(button(picker, "size_3")->icon()), iconImage(QIcon(kFolder + "size_click_3.png")));

    picker.m_bMarkerMode = false;
    picker.refreshSelectedState();
    QCOMPARE(colorChanged.count(), 2);
    QCOMPARE(sizeChanged.count(), 2);
    QCOMPARE(picker.getColor(), QColor(255, 0, 0, 255));
    QCOMPARE(picker.getSize(), quint16(3));
    QCOMPARE(iconImage(button(picker, "size_1")->icon()), iconImage(QIcon(kFolder + "size_click_1.png")));
}

void TestPickers::colorPickerSizes_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("dot");

    // Every size grows by the scale: 248 x 184 at 1 becomes 372 x 276 at 1.5 and 496 x 368 at 2.
    // Sides go 36, 54, 72, and dots go 20, 30, 40.
    QTest::newRow("1") << 96 << QSize(248, 184) << 36 << 20;
    QTest::newRow("1.5") << 144 << QSize(372, 276) << 54 << 30;
    QTest::newRow("2") << 192 << QSize(496, 368) << 72 << 40;
}

void TestPickers::colorPickerSizes()
{
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    QFETCH(int, side);
    QFETCH(int, dot);

    ScopedScreenDpi screenDpi(dpi);
    ColorWidget picker;
    picker.show();
    QCOMPARE(picker.minimumSize(), size);
    QCOMPARE(picker.maximumSize(), size);
    for (const char *name : {"color_black", "color_purple", "size_1", "size_4"}) {
        QCOMPARE(button(picker, name)->minimumSize(), QSize(side, side));
        QCOMPARE(button(picker, name)->maximumSize(), QSize(side, side));
    }
    // The size dots keep their share of their buttons.
    for (const char *name : {"size_1", "size_4"}) {
        QCOMPARE(button(picker, name)->iconSize(), QSize(dot, dot));
    }
}

void TestPickers::sizeDotsGrowWithTheScale_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("chosen"); // clicked before the grab, at scale 1

    QTest::newRow("1.5, first size chosen") << 144 << "size_1";
    QTest::newRow("2, first size chosen") << 192 << "size_1";
    QTest::newRow("2, third size chosen") << 192 << "size_3";
}

// The dots show the pens' sizes: at a larger scale they cover the area of
// the buttons' share, not the pixels they had at 1.
void TestPickers::sizeDotsGrowWithTheScale()
{
    QFETCH(int, dpi);
    QFETCH(QString, chosen);

    const char *const names[] = {"size_1", "size_2", "size_3", "size_4"};
    ColorWidget picker;
    picker.show();
    // The counts at scale 1 are taken before any dpi change.
    QCOMPARE(picker.stretchFactor(), 1.0);
    QTest::mouseClick(button(picker, qPrintable(chosen)), Qt::LeftButton);
    QVector<int> atOne;
    for (const char *name : names) {
        // Every dot must show some light pixels before the comparison means anything.
        atOne << dotPixels(picker, name);
        QVERIFY2(atOne.last() > 0, name);
    }

    ScopedScreenDpi screenDpi(dpi);
    const double scale = dpi / 96.0;
    // QTRY_COMPARE keeps retrying until the new dpi has reached the picker or the timeout passes.
    QTRY_COMPARE(picker.stretchFactor(), scale);
    // The buttons' new sizes take their places at the next layout pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Drawn anew for each scale, a small dot does not keep its exact share:
    // the four together do.
    int totalAtOne = 0;
    int total = 0;
    for (int i = 0; i < 4; ++i) {
        const int scaled = dotPixels(picker, names[i]);
        QVERIFY2(scaled > atOne[i],
                 qPrintable(
                     QString("%1: %2 pixels at scale 1, %3 at %4").arg(names[i]).arg(atOne[i]).arg(scaled).arg(scale)));
        totalAtOne += atOne[i];
        total += scaled;
    }
    // Area grows with the square of the scale. For example, 400 pixels at 1 expect 1600 at 2, and
    // anything strictly between 1120 and 2080 passes.
    const double expected = totalAtOne * scale * scale;
    QVERIFY2(total > expected * 0.7 && total < expected * 1.3,
             qPrintable(QString("%1 pixels at scale 1, %2 at %3").arg(totalAtOne).arg(total).arg(scale)));
}

void TestPickers::backgroundChoices_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("color");
    // The three styles are, in order, those of blackBg, whiteBg and clearBg.
    QTest::addColumn<QStringList>("styles"); // black, white, clear

    const QString black = image("color_black_default");
    const QString white = image("color_white_default");
    const QString clear = image("bg_transparent_default");
    // With black chosen, the clear button loses its border width (0px) but keeps the blue colour.
    QTest::newRow("black") << "blackBg"
                           << "rgba(0,0,0,255)"
                           << QStringList{"border:2px solid #4381ff;background-image: " + black,
                                          "border:2px solid #ffffff;border-image: " + white,
                                          "border:0px solid #4381ff;background-image: " + clear};
    QTest::newRow("white") << "whiteBg"
                           << "rgba(255,255,255,255)"
                           << QStringList{"border:2px solid #000000;background-image: " + black,
                                          "border:2px solid #4381ff;background-image: " + white,
                                          "border:0px solid #4381ff;background-image: " + clear};
    QTest::newRow("clear") << "clearBg"
                           << "rgba(255,255,255,0)"
                           << QStringList{"border:2px solid #000000;background-image: " + black,
                                          "border:2px solid #4381ff;border-image: " + white,
                                          "border:2px solid #4381ff;background-image: " + clear};
}

void TestPickers::backgroundChoices()
{
    QFETCH(QString, clicked);
    QFETCH(QString, color);
    QFETCH(QStringList, styles);

    SelectBgColorWidget picker;
    picker.show();
    // The background colour starts empty until a choice is made.
    QVERIFY(picker.m_strBgColor.isEmpty());
    QSignalSpy changed(&picker, &SelectBgColorWidget::changeDrawBg);
    QTest::mouseClick(button(picker, qPrintable(clicked)), Qt::LeftButton);
    // The second click on the chosen button still signals, and it carries the colour.
    QTest::mouseClick(button(picker, qPrintable(clicked)), Qt::LeftButton);

    QCOMPARE(picker.m_strBgColor, color);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).value(0).toString(), color);
    QCOMPARE(button(picker, "blackBg")->styleSheet(), styles[0]);
    QCOMPARE(button(picker, "whiteBg")->styleSheet(), styles[1]);
    QCOMPARE(button(picker, "clearBg")->styleSheet(), styles[2]);
}

void TestPickers::resetToClearSignalsNothing()
{
    // A fresh picker, not yet shown, already shows clear as chosen.
    SelectBgColorWidget picker;
    QCOMPARE(button(picker, "clearBg")->styleSheet(),
             "border:2px solid #4381ff;background-image: " + image("bg_transparent_default"));
    picker.selectBlackBg();
    QSignalSpy changed(&picker, &SelectBgColorWidget::changeDrawBg);
    // Reset sets the clear colour and its styles without emitting changeDrawBg.
    picker.resetToClear();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker.m_strBgColor, QString("rgba(255,255,255,0)"));
    QCOMPARE(button(picker, "clearBg")->styleSheet(),
             "border:2px solid #4381ff;background-image: " + image("bg_transparent_default"));
    QCOMPARE(button(picker, "blackBg")->styleSheet(),
             "border:2px solid #000000;background-image: " + image("color_black_default"));
}

void TestPickers::backgroundPickerSizes_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("side");

    // 162 x 70 at scale 1 becomes 243 x 105 at 1.5 and 324 x 140 at 2, with sides 36, 54, 72.
    QTest::newRow("1") << 96 << QSize(162, 70) << 36;
    QTest::newRow("1.5") << 144 << QSize(243, 105) << 54;
    QTest::newRow("2") << 192 << QSize(324, 140) << 72;
}

void TestPickers::backgroundPickerSizes()
{
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    QFETCH(int, side);

    ScopedScreenDpi screenDpi(dpi);
    SelectBgColorWidget picker;
    picker.show();
    QCOMPARE(picker.minimumSize(), size);
    QCOMPARE(picker.maximumSize(), size);
    for (const char *name : {"blackBg", "whiteBg", "clearBg"}) {
        QCOMPARE(button(picker, name)->minimumSize(), QSize(side, side));
    }
}

// Owners hold the pickers in QPointer: a picker closed by the window system
// is gone, and the pointer says so.
void TestPickers::pickersDeleteThemselvesOnClose()
{
    QWidget owner;
    QPointer<ColorWidget> colors = new ColorWidget(&owner);
    QPointer<SelectBgColorWidget> backgrounds = new SelectBgColorWidget(&owner);
    // Even with a parent, the picker is its own frameless tool window.
    QVERIFY(colors->isWindow());
    QVERIFY(colors->windowFlags().testFlag(Qt::Tool));
    QVERIFY(colors->windowFlags().testFlag(Qt::FramelessWindowHint));
    colors->show();
    backgrounds->show();
    // The QPointer converts to a plain pointer for the call and still follows the object's
    // deletion.
    closeAndDelete(colors);
    closeAndDelete(backgrounds);
    QVERIFY(colors.isNull());
    QVERIFY(backgrounds.isNull());
}

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
