/*
 * Table test of CDisplayName::isolated: each row pairs a name with what it must show as. The rows
 * show bidi override, embedding and isolate controls stripped, directional marks kept, and any
 * name holding right-to-left text (or a right-to-left mark) returned wrapped in an isolate. The
 * data slot fills the rows and the test slot compares one row each.
 */
#include <QtTest>

#include "helpers/cdisplayname.h"

using kd_app::helpers::CDisplayName;

namespace {

// U+2068 opens a first-strong isolate and U+2069 (pop directional isolate) closes it; every
// wrapped expectation is built from these two.
const QString kIsolate = QString(QChar(0x2068));
const QString kPop = QString(QChar(0x2069));

} // namespace

// Names from outside drawn beside the program's text: none can turn itself
// or its neighbours around.
class TestDisplayName : public QObject
{
    Q_OBJECT

private slots:
    void isolated_data();
    void isolated();
};

void TestDisplayName::isolated_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("latin") << "Dana Demo"
                           << "Dana Demo";
    QTest::newRow("other left-to-right scripts")
        << QString::fromUtf8("陈丽 (Li Chen) Bergström") << QString::fromUtf8("陈丽 (Li Chen) Bergström");
    // "nimda" drawn reversed reads "admin".
    QTest::newRow("right-to-left override") << QString::fromUtf8("\u202Enimda") << "nimda";
    QTest::newRow("override closed within") << QString::fromUtf8("Eve \u202Enimda\u202C (host)") << "Eve nimda (host)";
    QTest::newRow("left-to-right override") << QString::fromUtf8("\u202Dabc") << "abc";
    // Both embeddings (U+202B, U+202A) and the closing pop U+202C are dropped, leaving only the
    // letters.
    QTest::newRow("embeddings") << QString::fromUtf8("\u202Ba\u202Cb\u202Ac") << "abc";
    // Isolates in the input are dropped one by one, not matched up, so the extra U+2069 goes too.
    QTest::newRow("isolates of its own, unbalanced") << QString::fromUtf8("\u2067x\u2066y\u2068z\u2069\u2069") << "xyz";
    QTest::newRow("only controls") << QString::fromUtf8("\u202E\u202C") << QString();
    // Marks stay: they turn nothing around; a right-to-left one makes the
    // name one to isolate.
    QTest::newRow("left-to-right mark") << QString::fromUtf8("a\u200Eb") << QString::fromUtf8("a\u200Eb");
    QTest::newRow("right-to-left mark") << QString::fromUtf8("a\u200Fb")
                                        << kIsolate + QString::fromUtf8("a\u200Fb") + kPop;
    QTest::newRow("hebrew") << QString::fromUtf8("דנה") << kIsolate + QString::fromUtf8("דנה") + kPop;
    QTest::newRow("arabic with digits") << QString::fromUtf8("سارة 2") << kIsolate + QString::fromUtf8("سارة 2") + kPop;
    // The override is stripped, and the Hebrew still left makes the name one to wrap: both steps
    // apply.
    QTest::newRow("hebrew behind an override")
        << QString::fromUtf8("\u202Eדנה Eve") << kIsolate + QString::fromUtf8("דנה Eve") + kPop;
}

void TestDisplayName::isolated()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(CDisplayName::isolated(name), shown);
}

QTEST_APPLESS_MAIN(TestDisplayName)
#include "tst_displayname.moc"
