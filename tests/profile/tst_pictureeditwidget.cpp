/*
 * Checks CPictureEditWidget, the avatar dialog's frame: where a loaded picture is placed, how
 * wheel notches zoom it about the mouse and left-button drags move it, and what canvas getPixmap
 * composes for upload. init builds a fresh widget fixed at 200 x 200 for every test, and cleanup
 * destroys it; pictures are written into one temporary directory and passed to setImage by path.
 * The checks read pictureSize and pictureOffset after synthetic events sent straight to the
 * widget, and compare canvas pixels with the source picture: exactly for PNG, within a tolerance
 * for JPEG.
 */
#include <QImage>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include "views/profile/cpictureeditwidget.h"

namespace {

// A picture of one colour written as PNG into dir; its path.
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size, QColor colour)
{
    // Format_RGB32 has no alpha, so every pixel of the saved picture is exactly the fill colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

// Sends one vertical wheel step of delta at the widget point at, in angle units where 120 is one
// notch; sendEvent delivers it synchronously, so the zoom is done when this returns.
void wheel(QWidget *widget, QPoint at, int delta)
{
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The avatar dialog's frame: where a picture starts, how it moves and zooms,
// and what it composes for the upload.
class TestPictureEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsCentredOnTheArea_data();
    void startsCentredOnTheArea();
    void zoomsAboutTheMouse_data();
    void zoomsAboutTheMouse();
    void zoomInStopsAtItsBound();
    void onlyTheLeftButtonDrags_data();
    void onlyTheLeftButtonDrags();
    void composesWhatTheFrameShows();
    void composesTheMiddleAtEveryScale_data();
    void composesTheMiddleAtEveryScale();
    void undecodableFileGivesNoPicture();

private:
    // A single directory for the whole test object; tests overwrite p.png and good.png inside it.
    QTemporaryDir m_dir;
    // Recreated by init and destroyed by cleanup for every test function and data row, so no
    // picture, zoom or drag carries over.
    std::unique_ptr<CPictureEditWidget> m_widget;
};

void TestPictureEditWidget::init()
{
    m_widget = std::make_unique<CPictureEditWidget>(nullptr);
    // 200 x 200 is the frame at display scale 1; the expected offsets assume this size unless a
    // row sets another.
    m_widget->setFixedSize(200, 200);
}

void TestPictureEditWidget::cleanup()
{
    m_widget.reset();
}

void TestPictureEditWidget::startsCentredOnTheArea_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("widgetSide");
    QTest::addColumn<QPoint>("offset");

    // Each offset is (side - picture) / 2 per axis with C++ integer division: 101 x 59 gives (99 /
    // 2, 141 / 2) = (49, 70), and 203 x 201 gives (-3 / 2, -1 / 2) = (-1, 0), truncating towards
    // zero.
    QTest::newRow("smaller") << QSize(100, 60) << 200 << QPoint(50, 70);
    QTest::newRow("odd sizes") << QSize(101, 59) << 200 << QPoint(49, 70);
    QTest::newRow("larger: negative, cut") << QSize(400, 260) << 200 << QPoint(-100, -30);
    QTest::newRow("larger by an odd amount") << QSize(203, 201) << 200 << QPoint(-1, 0);
    // On a frame grown with the display scale, on its middle.
    QTest::newRow("scale 1.5 frame") << QSize(100, 100) << 300 << QPoint(100, 100);
    QTest::newRow("scale 2 frame") << QSize(100, 100) << 400 << QPoint(150, 150);
}

void TestPictureEditWidget::startsCentredOnTheArea()
{
    QFETCH(QSize, picture);
    QFETCH(int, widgetSide);
    QFETCH(QPoint, offset);
    m_widget->setFixedSize(widgetSide, widgetSide);
    m_widget->setImage(writePicture(m_dir, "p.png", picture, Qt::red));
    QVERIFY(m_widget->hasPicture());
    QCOMPARE(m_widget->pictureSize(), picture);
    QCOMPARE(m_widget->pictureOffset(), offset);
}

void TestPictureEditWidget::zoomsAboutTheMouse_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");

    // A 200 x 200 picture starts at (0, 0).
    QTest::newRow("in about the centre") << QSize(200, 200) << QPoint(100, 100) << 120 << QSize(220, 220)
                                         << QPoint(-10, -10);
    QTest::newRow("in about the corner") << QSize(200, 200) << QPoint(0, 0) << 120 << QSize(220, 220) << QPoint(0, 0);
    QTest::newRow("out about the centre")
        << QSize(200, 200) << QPoint(100, 100) << -120 << QSize(180, 180) << QPoint(10, 10);
    // A 200 x 100 picture starts at (0, 50); zooming out about (200, 150) gives x = 200 - 200 x
    // 0.9 = 20 and y = 150 - 100 x 0.9 = 60.
    QTest::newRow("out about a side") << QSize(200, 100) << QPoint(200, 150) << -120 << QSize(180, 90)
                                      << QPoint(20, 60);
    // 110 * 0.9 = 99: below the floor, nothing changes.
    QTest::newRow("out below 100 px wide")
        << QSize(110, 300) << QPoint(100, 100) << -120 << QSize(110, 300) << QPoint(45, -50);
    // A 300 x 60 picture starts at (-50, 70); a height of 54 is allowed because only the width has
    // a floor, and about (0, 70) x becomes 0 - 50 x 0.9 = -45 while y stays 70.
    QTest::newRow("out, only the width has a floor")
        << QSize(300, 60) << QPoint(0, 70) << -120 << QSize(270, 54) << QPoint(-45, 70);
}

void TestPictureEditWidget::zoomsAboutTheMouse()
{
    QFETCH(QSize, picture);
    QFETCH(QPoint, mouse);
    QFETCH(int, delta);
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    m_widget->setImage(writePicture(m_dir, "p.png", picture, Qt::red));
    wheel(m_widget.get(), mouse, delta);
    QCOMPARE(m_widget->pictureSize(), size);
    QCOMPARE(m_widget->pictureOffset(), offset);
}

void TestPictureEditWidget::zoomInStopsAtItsBound()
{
    m_widget->setImage(writePicture(m_dir, "p.png", QSize(400, 40), Qt::red));
    QSize previous = m_widget->pictureSize();
    int steps = 0;
    // At most 1000 notches, so a zoom that never stops fails the QVERIFY2 below instead of looping
    // forever.
    for (; steps < 1000; ++steps) {
        wheel(m_widget.get(), QPoint(100, 100), 120);
        // An unchanged size marks the stop; before it, every notch must widen the picture.
        if (m_widget->pictureSize() == previous) {
            break;
        }
        QVERIFY(m_widget->pictureSize().width() > previous.width());
        previous = m_widget->pictureSize();
    }
    QVERIFY2(steps < 1000, "the zoom never stopped");
    // Whatever the step size, the bound lies between 2000 px and kMaxPictureSide.
    QVERIFY(previous.width() >= 2000);
    QVERIFY(previous.width() <= CPictureEditWidget::kMaxPictureSide);
    // Once stopped, it stays stopped; the offset is left alone too.
    const QPoint offset = m_widget->pictureOffset();
    wheel(m_widget.get(), QPoint(100, 100), 120);
    QCOMPARE(m_widget->pictureSize(), previous);
    QCOMPARE(m_widget->pictureOffset(), offset);
    // Composing at the largest size still gives a canvas.
    QVERIFY(!m_widget->getPixmap().isNull());
    // And zooming out works from there.
    wheel(m_widget.get(), QPoint(100, 100), -120);
    QVERIFY(m_widget->pictureSize().width() < previous.width());
}

void TestPictureEditWidget::onlyTheLeftButtonDrags_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("left") << int(Qt::LeftButton) << QPoint(80, 55);
    QTest::newRow("right") << int(Qt::RightButton) << QPoint(50, 50);
    QTest::newRow("middle") << int(Qt::MiddleButton) << QPoint(50, 50);
}

void TestPictureEditWidget::onlyTheLeftButtonDrags()
{
    QFETCH(int, button);
    QFETCH(QPoint, offset);
    m_widget->setImage(writePicture(m_dir, "p.png", QSize(100, 100), Qt::red));
    // Shown and exposed so that press, cursor and move events act on a real window.
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    const auto which = Qt::MouseButton(button);
    // The 100 x 100 picture starts at (50, 50); pressing on it sets the move cursor whichever
    // button is used.
    QTest::mousePress(m_widget.get(), which, Qt::NoModifier, QPoint(60, 60));
    QCOMPARE(m_widget->cursor().shape(), Qt::SizeAllCursor);
    // Built by hand so the move carries the held button in buttons(); the left button moves the
    // picture by (30, 5) to (80, 55), and the other buttons leave it where it was.
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 65), which, which, Qt::NoModifier);
    QApplication::sendEvent(m_widget.get(), &move);
    QTest::mouseRelease(m_widget.get(), which, Qt::NoModifier, QPoint(90, 65));
    QCOMPARE(m_widget->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(m_widget->pictureOffset(), offset);
    // A move after the release does not drag.
    QMouseEvent later(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_widget.get(), &later);
    QCOMPARE(m_widget->pictureOffset(), offset);
}

void TestPictureEditWidget::composesWhatTheFrameShows()
{
    // With no picture loaded there is nothing to compose.
    QVERIFY(m_widget->getPixmap().isNull());
    // Larger than the frame, as a JPEG: the frame shows its middle.
    QImage picture(300, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 100; x < 200; ++x) {
        for (int y = 0; y < 100; ++y) {
            picture.setPixelColor(x, y, QColor(Qt::blue));
        }
    }
    const QString path = m_dir.filePath("wide.jpg");
    // A quality-95 JPEG: the colour checks inside the picture allow for lossy compression, while
    // the checks above and below it compare exact white.
    QVERIFY(picture.save(path, "JPG", 95));
    m_widget->setImage(path);
    const QImage canvas = m_widget->getPixmap().toImage();
    QCOMPARE(canvas.size(), QSize(200, 200));
    // x from -50: the blue band covers 50..149, rows 50..149.
    QVERIFY(qAbs(canvas.pixelColor(100, 100).blue() - 255) < 20 && canvas.pixelColor(100, 100).red() < 40);
    QCOMPARE(canvas.pixelColor(100, 20), QColor(Qt::white));
    QCOMPARE(canvas.pixelColor(100, 180), QColor(Qt::white));
    // Canvas x 20 is picture x 70, in the white part to the left of the band.
    QVERIFY(canvas.pixelColor(20, 100).blue() > 200 && canvas.pixelColor(20, 100).red() > 200);

    // A drag moves what is composed.
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    // A drag 100 px down puts the picture's rows at 150 to 249: the centre becomes background, and
    // canvas row 190 is picture row 40, inside the band.
    QTest::mousePress(m_widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 110), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_widget.get(), &move);
    QTest::mouseRelease(m_widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 110));
    const QImage moved = m_widget->getPixmap().toImage();
    QCOMPARE(moved.pixelColor(100, 100), QColor(Qt::white));
    QVERIFY(moved.pixelColor(100, 190).blue() > 200 && moved.pixelColor(100, 190).red() < 40);
}

void TestPictureEditWidget::composesTheMiddleAtEveryScale_data()
{
    QTest::addColumn<int>("frameSide");
    QTest::newRow("scale 1") << 200;
    QTest::newRow("scale 1.5") << 300;
    QTest::newRow("scale 2") << 400;
}

// A picture of 400 x 400 as chosen: the frame, however large the display
// scale draws it, holds the middle of the picture, pixel for pixel.
void TestPictureEditWidget::composesTheMiddleAtEveryScale()
{
    QFETCH(int, frameSide);
    // Every pixel of a colour of its own.
    QImage picture(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Red and green give x and y modulo 256, and blue tells which 256 block each falls in,
            // so with sides under 512 every value belongs to exactly one place.
            picture.setPixel(x, y, qRgb(x % 256, y % 256, 64 * (x / 256) + 128 * (y / 256)));
        }
    }
    const QString path = m_dir.filePath("chosen.png");
    // PNG is lossless, so the pixels can be compared exactly.
    QVERIFY(picture.save(path, "PNG"));
    m_widget->setFixedSize(frameSide, frameSide);
    m_widget->setImage(path);
    const QImage canvas = m_widget->getPixmap().toImage();
    QCOMPARE(canvas.size(), QSize(frameSide, frameSide));
    // Margins of 100, 50 and 0 for frames of 200, 300 and 400: the frame holds the picture's
    // middle at the picture's own size, with no scaling.
    const int margin = (picture.width() - frameSide) / 2;
    const int last = frameSide - 1;
    for (const QPoint at : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last), QPoint(last / 2, 7)}) {
        QVERIFY2(canvas.pixel(at) == picture.pixel(at + QPoint(margin, margin)),
                 qPrintable(QString("at %1,%2").arg(at.x()).arg(at.y())));
    }
}

void TestPictureEditWidget::undecodableFileGivesNoPicture()
{
    const QString broken = m_dir.filePath("broken.jpg");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Content that does not decode as a picture, saved under a .jpg name.
    file.write("\xff\xd8 this is not a picture");
    file.close();

    m_widget->setImage(broken);
    QVERIFY(!m_widget->hasPicture());
    QVERIFY(m_widget->getPixmap().isNull());

    // Chosen after a good picture, it takes that one away too: the frame
    // shows the placeholder, and nothing is there to upload.
    m_widget->setImage(writePicture(m_dir, "good.png", QSize(50, 50), Qt::red));
    QVERIFY(m_widget->hasPicture());
    m_widget->setImage(broken);
    QVERIFY(!m_widget->hasPicture());
    QVERIFY(m_widget->getPixmap().isNull());
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    const QImage shown = m_widget->grab().toImage();
    // The centre of the grabbed widget is not the red of the picture that was taken away.
    QVERIFY(shown.pixelColor(100, 100) != QColor(Qt::red));

    // A blank path changes nothing.
    m_widget->setImage(writePicture(m_dir, "good.png", QSize(50, 50), Qt::red));
    m_widget->setImage("   ");
    QVERIFY(m_widget->hasPicture());
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT test class is declared
// in this .cpp file.
QTEST_MAIN(TestPictureEditWidget)
#include "tst_pictureeditwidget.moc"
