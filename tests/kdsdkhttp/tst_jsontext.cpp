/*
 * Checks that CJsonText::parse turns each broken character in outside JSON into U+FFFD while every
 * other malformed document is still refused. Broken characters include a lone surrogate escape or
 * a byte that is not UTF-8. Each data function feeds rows to the test function of the same name.
 * The first pair wraps each row into an object and checks the key and the value. The second pair
 * compares the error code and whether the document is null, and a last test times a long array.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "cjsontext.h"

using kd::sdk::CJsonText;

// How the engine reads text from outside: a broken character costs only
// itself, everything else that is wrong still refuses the document.
class TestJsonText : public QObject
{
    Q_OBJECT

private slots:
    void brokenCharactersReadAsReplacement_data();
    void brokenCharactersReadAsReplacement();
    void refusedAsBefore_data();
    void refusedAsBefore();
    void longListReadsInOnePass();
};

void TestJsonText::brokenCharactersReadAsReplacement_data()
{
    QTest::addColumn<QByteArray>("name"); // the JSON text of the string, quotes excluded
    QTest::addColumn<QString>("read");
    // U+FFFD, the replacement character; each broken unit in the rows below expects one copy of
    // it.
    const QString bad(QChar(0xFFFD));
    QTest::newRow("a whole pair stays") << QByteArray(R"(\ud83d\ude00)") << QStringLiteral("\U0001F600");
    QTest::newRow("first half at the end") << QByteArray(R"(a\ud83d)") << "a" + bad;
    QTest::newRow("first half before another escape") << QByteArray(R"(\ud83d\u0041)") << bad + "A";
    QTest::newRow("first half twice, then a pair")
        << QByteArray(R"(\ud83d\ud83d\ude00)") << bad + QStringLiteral("\U0001F600");
    QTest::newRow("second half alone") << QByteArray(R"(\udc00z)") << bad + "z";
    QTest::newRow("an escaped backslash is no escape") << QByteArray(R"(\\ud83d)") << QStringLiteral("\\ud83d");
    QTest::newRow("escaped quote inside") << QByteArray(R"(\"\ud83d\")") << "\"" + bad + "\"";
    QTest::newRow("a byte that is no UTF-8") << QByteArray("a\xff"
                                                           "b")
                                             << "a" + bad + "b";
    // Each byte of the overlong two-byte form is replaced on its own, giving two replacement
    // characters.
    QTest::newRow("an overlong form") << QByteArray("\xc0\xaf") << bad + bad;
    QTest::newRow("a surrogate in UTF-8") << QByteArray("\xed\xa0\x80") << bad + bad + bad;
    QTest::newRow("well-formed UTF-8 stays")
        << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << QStringLiteral("\u00e9\u20ac\U0001F600");
}

void TestJsonText::brokenCharactersReadAsReplacement()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, read);
    QJsonParseError error;
    // The same text serves as key and as value, so both are read through the same rules.
    const QJsonDocument document = CJsonText::parse("{\"" + name + "\": \"" + name + "\"}", &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = document.object();
    QCOMPARE(object.keys(), QStringList{read});
    QCOMPARE(object.value(read).toString(), read);
}

void TestJsonText::refusedAsBefore_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("error");
    const int illegal = QJsonParseError::IllegalValue;
    QTest::newRow("a value missing") << QByteArray(R"({"name": })") << illegal;
    QTest::newRow("an unknown escape") << QByteArray(R"({"name": "\q"})") << illegal;
    QTest::newRow("an escape cut short") << QByteArray(R"({"name": "\u12"})") << illegal;
    // A broken byte inside a string does not excuse a string that never ends.
    QTest::newRow("a string without end") << QByteArray("{\"name\": \"a\xff") << illegal;
    QTest::newRow("a raw control character") << QByteArray("{\"name\": \"a\x01\"}") << illegal;
    QTest::newRow("a broken byte outside strings") << QByteArray("{\"name\": 1\xff}") << illegal;
    // The depth bound lies between 200 and 300 levels, as this row and "nesting within the bound"
    // require together.
    QTest::newRow("nesting too deep") << QByteArray(300, '[') + QByteArray(300, ']')
                                      << int(QJsonParseError::DeepNesting);
    // Brackets inside a string are text, so they count toward no depth, even after an escaped
    // quote keeps the string open.
    QTest::newRow("brackets in a string are no nesting")
        << QByteArray(R"({"name": ")") + QByteArray(300, '[') + R"("})" << int(QJsonParseError::NoError);
    QTest::newRow("nor after an escaped quote")
        << QByteArray(R"({"name": "\")") + QByteArray(300, '{') + R"("})" << int(QJsonParseError::NoError);
    QTest::newRow("nesting within the bound")
        << QByteArray(200, '[') + QByteArray(200, ']') << int(QJsonParseError::NoError);
}

void TestJsonText::refusedAsBefore()
{
    QFETCH(QByteArray, text);
    QFETCH(int, error);
    QJsonParseError parsed;
    const QJsonDocument document = CJsonText::parse(text, &parsed);
    QCOMPARE(int(parsed.error), error);
    // The document is null exactly when an error is expected.
    QCOMPARE(document.isNull(), error != QJsonParseError::NoError);
}

// An answer at its route's bound may be a list of a few hundred thousand
// small objects: it reads in about one pass over it, not one pass over the
// list per object (minutes, and hours under the sanitizers).
void TestJsonText::longListReadsInOnePass()
{
    const int entries = 200000;
    // 199,999 copies of the comma-ended object plus one final "Bo" object make 200,000 entries.
    // The distinct last one shows the array ended where it should.
    const QByteArray list = "[" + QByteArray(R"({"name": "Ann"},)").repeated(entries - 1) + R"({"name": "Bo"}])";
    QElapsedTimer timer;
    timer.start();
    QJsonParseError parsed;
    const QJsonDocument document = CJsonText::parse(list, &parsed);
    const qint64 took = timer.elapsed();
    QCOMPARE(int(parsed.error), int(QJsonParseError::NoError));
    QCOMPARE(document.array().size(), entries);
    QCOMPARE(document.array().last().toObject().value("name").toString(), QStringLiteral("Bo"));
    // A 20-second ceiling, far above one pass over the array.
    QVERIFY2(took < 20000, qPrintable(QString::number(took) + " ms"));
}

QTEST_MAIN(TestJsonText)
#include "tst_jsontext.moc"
