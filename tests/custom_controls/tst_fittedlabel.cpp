#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QtTest>

#include "showntext.h"
#include "custom_controls/cfittedlabel.h"
#include "helpers/cdisplayname.h"

using kd_app::custom_controls::CFittedLabel;
using kd_app::helpers::CDisplayName;

namespace {

const QChar kEllipsis(0x2026);
const QChar kIsolate(0x2068);
const QChar kPop(0x2069);

const QString kLongName = QStringLiteral("Oluwaseun Adebayo-Fitzgerald-Montgomery Oyelaran-Castellan");

// What the tooltip asked for at the middle of a widget shows; empty when none shows.
QString toolTipOf(QWidget *widget)
{
    const QPoint middle = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, widget->mapToGlobal(middle));
    QCoreApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? kdtest::shownText(QToolTip::text()) : QString();
}

} // namespace

// The one label for text from outside in a width the window decides.
class TestFittedLabel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void fitsTextToItsWidth_data();
    void fitsTextToItsWidth();
    void fitsAgainWhenWidthOrFontChange();
    void drawsWhatItShows();
    void leavesTheWordsBesideItTheirRoom_data();
    void leavesTheWordsBesideItTheirRoom();
    void keepsTheProgramsOwnIsolates();
};

void TestFittedLabel::cleanup()
{
    QToolTip::hideText();
}

void TestFittedLabel::fitsTextToItsWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    // What shows, ellipsis left out; empty: the isolated text whole.
    QTest::addColumn<QString>("startsWith");

    QTest::newRow("short") << "Carol Lee" << 300 << false << QString();
    QTest::newRow("long") << kLongName << 200 << true << "Oluwaseun";
    QTest::newRow("markup is text") << "<b>Eve</b> <img src=x>" << 400 << false << QString();
    QTest::newRow("markup, cut") << "<b>Eve</b> and a great many words after it" << 120 << true << "<b>Eve";
    QTest::newRow("han") << QString::fromUtf8("欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜") << 150 << true
                         << QString::fromUtf8("欧阳");
    // Read from the right, the cut takes the end of what is read (its left
    // on the screen), and the override that would draw "nimda" reversed is
    // gone.
    QTest::newRow("right to left, overridden")
        << QString::fromUtf8("\u202Eאבגדהוזחטיכלמנסעפצקרשת אבגדהוזחטיכלמנסעפצקרשת") << 120 << true
        << QString(kIsolate) + QString::fromUtf8("אבג");
    QTest::newRow("override, fits") << QString::fromUtf8("\u202Enimda") << 300 << false << QString();
}

// The label shows its text plain and isolated; where it is wider than the
// label, it ends with an ellipsis inside the label and the tooltip has it whole.
void TestFittedLabel::fitsTextToItsWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, cut);
    QFETCH(QString, startsWith);

    CFittedLabel label;
    label.setText(text);
    label.setFixedWidth(width);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));

    const QString whole = CDisplayName::isolated(text);
    const QString shown = label.shownText();
    QCOMPARE(label.text(), text);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.isCut(), cut);
    QVERIFY2(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width(), qPrintable(shown));
    QVERIFY(!shown.contains(QChar(0x202E)));
    if (!cut) {
        QCOMPARE(shown, whole);
        QCOMPARE(toolTipOf(&label), QString());
        return;
    }
    // The ellipsis ends what is read; a name's isolate may close after it.
    const int ellipsis = shown.indexOf(kEllipsis);
    QVERIFY2(ellipsis > 0, qPrintable(shown));
    QVERIFY2(shown.mid(ellipsis + 1).remove(kPop).isEmpty(), qPrintable(shown));
    QVERIFY2(shown.startsWith(startsWith), qPrintable(shown));
    QVERIFY2(whole.startsWith(shown.left(ellipsis)), qPrintable(shown));
    QCOMPARE(toolTipOf(&label), whole);
}

void TestFittedLabel::fitsAgainWhenWidthOrFontChange()
{
    CFittedLabel label;
    label.setText(kLongName);
    label.resize(label.sizeHint());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(!label.isCut());

    label.resize(label.width() / 2, label.height());
    QTRY_VERIFY(label.isCut());

    label.resize(label.width() * 2, label.height());
    QTRY_VERIFY(!label.isCut());

    // A larger scale draws the same width in a larger font.
    QFont font = label.font();
    font.setPixelSize(font.pixelSize() > 0 ? 2 * font.pixelSize() : 24);
    label.setFont(font);
    QVERIFY(label.isCut());
    QVERIFY(label.fontMetrics().horizontalAdvance(label.shownText()) <= label.contentsRect().width());
}

// What is painted is what shownText() says, in the label's own colours and
// alignment.
void TestFittedLabel::drawsWhatItShows()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *fitted = new CFittedLabel(&window);
    auto *plain = new QLabel(&window);
    for (QLabel *label : {static_cast<QLabel *>(fitted), plain}) {
        label->setFixedSize(180, 30);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet("color: #313131; background: #ffffff;");
        layout->addWidget(label);
    }
    fitted->setText(kLongName);
    plain->setTextFormat(Qt::PlainText);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    plain->setText(fitted->shownText());
    QCOMPARE(fitted->grab().toImage(), plain->grab().toImage());
}

void TestFittedLabel::leavesTheWordsBesideItTheirRoom_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    QTest::newRow("long address") << "Organization"
                                  << "marta.kowalski.of.the.eastern.region@harbourline-logistics.example";
    QTest::newRow("han caption") << QString::fromUtf8("组织")
                                 << QString::fromUtf8("欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳");
}

// In a window of fixed width, the program's own caption beside a long
// text keeps its whole width: the text gives up its room, not the caption.
void TestFittedLabel::leavesTheWordsBesideItTheirRoom()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QWidget window;
    window.setFixedWidth(240);
    auto *layout = new QHBoxLayout(&window);
    auto *title = new QLabel(caption, &window);
    auto *value = new CFittedLabel(&window);
    value->setText(text);
    layout->addWidget(title);
    layout->addWidget(value, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(title->width() >= title->fontMetrics().horizontalAdvance(caption),
             qPrintable(QString("%1 wide").arg(title->width())));
    QVERIFY(value->isCut());
    QVERIFY(value->geometry().right() < window.width());
}

// A text the program makes of its own words and a name it isolated keeps
// them apart: the name cannot draw the words into its direction.
void TestFittedLabel::keepsTheProgramsOwnIsolates()
{
    CFittedLabel label;
    label.setIsolating(false);
    const QString composed = CDisplayName::isolated(QString::fromUtf8("דנה")) + QStringLiteral("'s Screen Sharing");
    label.setText(composed);
    label.resize(label.sizeHint().width() + 20, label.sizeHint().height());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.shownText(), composed);
    QCOMPARE(composed.indexOf(kPop), 4);

    label.resize(label.fontMetrics().horizontalAdvance(composed) / 2, label.height());
    QVERIFY(label.isCut());
    QVERIFY2(label.shownText().startsWith(composed.left(5)), qPrintable(label.shownText()));
}

QTEST_MAIN(TestFittedLabel)
#include "tst_fittedlabel.moc"
