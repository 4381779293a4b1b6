/*
 * Checks that the annotation pictures picked at run time are in the resources at every scale. The
 * palette and size files are built from the PEN_PALETTE and MARKER_PALETTE names and from the size
 * numbers 1 to 4. The paint menu's entries are checked by the icon each one shows in both styles,
 * under three screen dpis, and the width of each icon must match that dpi. Each test gathers every
 * gap before it fails, so one run lists them all.
 */
#include <QtTest>

#include "screendpi.h"
#include "views/annotation/cmenubutton.h"
#include "views/annotation/colorwidget.h"
#include "views/annotation/paintlistwidget.h"

using namespace kd_app::views;

namespace {

const QString kFolder = ":/resources/images/ScreenDrawing/";
// A picture counts as present only when the plain, 1.5x and 2x files all exist.
const QStringList kVariants = {".png", "@1.5x.png", "@2x.png"};

} // namespace

// Every picture the annotation pieces name at run time exists in each of
// the three scale variants (the names written out in forms and code are
// checked by the resources test).
class TestAnnotationImages : public QObject
{
    Q_OBJECT

private slots:
    void paletteAndSizePictures();
    void menuIconsAtEveryScale_data();
    void menuIconsAtEveryScale();
};

void TestAnnotationImages::paletteAndSizePictures()
{
    QStringList missing;
    for (const auto *palette : {&PEN_PALETTE, &MARKER_PALETTE}) {
        for (const PaletteColor &color : *palette) {
            for (const QString &variant : kVariants) {
                const QString file = kFolder + "color_" + color.name + "_default" + variant;
                if (!QFile::exists(file)) {
                    missing << file;
                }
            }
        }
    }
    // Size pictures 1 to 4, in both the chosen and the default state.
    for (int number = 1; number <= 4; ++number) {
        for (const char *kind : {"size_click_", "size_default_"}) {
            for (const QString &variant : kVariants) {
                const QString file = kFolder + kind + QString::number(number) + variant;
                if (!QFile::exists(file)) {
                    missing << file;
                }
            }
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
}

void TestAnnotationImages::menuIconsAtEveryScale_data()
{
    // 96, 144 and 192 dpi are scales 1, 1.5 and 2.
    QTest::addColumn<int>("dpi");
    QTest::newRow("1") << 96;
    QTest::newRow("1.5") << 144;
    QTest::newRow("2") << 192;
}

void TestAnnotationImages::menuIconsAtEveryScale()
{
    QFETCH(int, dpi);

    ScopedScreenDpi screenDpi(dpi);
    PaintListWidget menu;
    menu.show();
    const QList<Cmenubutton *> entries = menu.findChildren<Cmenubutton *>();
    // The menu is expected to hold exactly nine entries.
    QCOMPARE(entries.size(), 9);
    QStringList missing;
    for (Cmenubutton *entry : entries) {
        // Each entry is checked in both styles, because each style shows a different icon.
        for (bool selected : {false, true}) {
            if (selected) {
                entry->setSelectedStyle();
            } else {
                entry->setUnselectedStyle();
            }
            if (!QFile::exists(entry->shownIcon())) {
                missing << entry->shownIcon();
            }
            const QImage picture(entry->shownIcon());
            // The expected width is 26 pixels times the scale: qRound(26 * 144 / 96.0) = 39 and
            // qRound(26 * 192 / 96.0) = 52. An icon that fails to load is skipped here because the
            // existence check has already recorded it.
            if (!picture.isNull() && picture.width() != qRound(26 * dpi / 96.0)) {
                missing << entry->shownIcon() + " has width " + QString::number(picture.width());
            }
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
}

QTEST_MAIN(TestAnnotationImages)
#include "tst_annotationimages.moc"
