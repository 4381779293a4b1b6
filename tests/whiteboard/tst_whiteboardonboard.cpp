/*
 * Runs the sender's whiteboard dialog against a real board in a joined call and checks that
 * toolbar and menu actions reach the board. The call fixture is started and joined once in
 * initTestCase and left in cleanupTestCase, so the single test function relies on that shared
 * call. The test reads the board back through boardState, which runs a script in the dialog's
 * current web page and turns its result into JSON. Each action is followed by a QTRY wait on that
 * state, because the page applies changes asynchronously. Closing through the top widget's button
 * must hide the dialog, disconnect the page and put the tool back to the default pencil.
 */
#include <QJsonObject>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "custom_controls/qmenubutton.h"
#include "views/annotation/colorwidget.h"
#include "views/annotation/paintlistwidget.h"
#include "views/webengine/cwebpageenginecustomization.h"
#include "webpagetest.h"
#include "views/whiteboard/whiteboarddlg.h"
#include "views/whiteboard/whiteboardselectbgwidget.h"
#include "views/whiteboard/whiteboardtopwidget.h"
#include "views/webengine/whiteboardwebwidget.h"
#include "whiteboardfixture.h"

using kd_app::views::WhiteBoardDlg;

namespace {

// If the page defines no boardState function, this returns an empty object, so lookups yield
// undefined values that fail the comparisons instead of raising a script error.
QJsonObject boardState(WhiteBoardDlg *dlg)
{
    return QJsonObject::fromVariantMap(
        runScript(dlg->webWidget()->currentPage(), "window.boardState ? boardState() : {}").toMap());
}

QString colourOf(const QJsonObject &state)
{
    // Alpha is read as a double and the other channels as ints, so {r:255,g:252,b:0,a:1} becomes
    // "255,252,0,1"; a missing colour object gives "0,0,0,0".
    const QJsonObject colour = state.value("color").toObject();
    return QString("%1,%2,%3,%4")
        .arg(colour.value("r").toInt())
        .arg(colour.value("g").toInt())
        .arg(colour.value("b").toInt())
        .arg(colour.value("a").toDouble());
}

} // namespace

// The sender's whiteboard window on the local server's real board, in a
// running meeting: what the tool menu and the toolbar do arrives on the
// board.
class TestWhiteBoardOnBoard : public QObject
{
    Q_OBJECT

private slots:
    // A failed QVERIFY here aborts the whole test case, so no test function runs without a joined
    // call.
    void initTestCase()
    {
        QVERIFY(m_call.start());
        QVERIFY(m_call.join());
    }
    void cleanupTestCase() { m_call.leave(); }

    void toolsReachTheBoardAndStopDisconnects()
    {
        WhiteBoardDlg dlg(nullptr);
        dlg.updateWebPage();
        dlg.isSendWhiteBoard(true);
        dlg.show();
        // The connection wait uses the shared state timeout; the started flag then gets only a
        // page round trip, since the sender's start follows the connection.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.webWidget()->isBoardConnected(), kdtest::kStateWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(boardState(&dlg).value("started").toBool(), kPageRoundTripMs);

        // The menu's signal is emitted directly, so the test does not depend on where the menu
        // button sits.
        emit dlg.toolMenu()->nitePenClicked();
        QTRY_COMPARE(boardState(&dlg).value("tool").toString(), QStringLiteral("nitePen"));
        QCOMPARE(colourOf(boardState(&dlg)), QStringLiteral("255,252,0,1"));
        QCOMPARE(boardState(&dlg).value("width").toInt(), 1);
        // The slot is called by name through the meta-object; if it is renamed, invokeMethod fails
        // and the width wait below times out.
        QMetaObject::invokeMethod(dlg.colorPicker(), "onButtonSize3Clicked");
        QTRY_COMPARE(boardState(&dlg).value("width").toInt(), 3);

        emit dlg.backgroundPicker()->sigClickedBlackBtn();
        QTRY_COMPARE(boardState(&dlg).value("background").toString(), QStringLiteral("black"));

        // Stop: the pen again, then the board lets go of the page.
        QSignalSpy hidden(&dlg, &WhiteBoardDlg::sigHiddenWhiteBoard);
        // The answerer is set up before the click that raises the confirmation box and answers it
        // with Yes.
        CAlertAnswerer answerer(QMessageBox::Yes);
        QTest::mouseClick(dlg.getTopWidget()->findChild<QMenuButton *>("m_closeBtn"), Qt::LeftButton);
        // No wait is needed, because the hide signal has to be emitted within the click itself.
        QCOMPARE(hidden.count(), 1);
        // Comparing with QJsonValue(false) means a missing key, which reads as undefined, does not
        // pass.
        QTRY_COMPARE(boardState(&dlg).value("connected"), QJsonValue(false));
        const QJsonObject state = boardState(&dlg);
        QCOMPARE(state.value("tool").toString(), QStringLiteral("pencil"));
        QCOMPARE(colourOf(state), QStringLiteral("0,0,0,1"));
        QCOMPARE(state.value("width").toInt(), 1);
    }

private:
    CWhiteBoardCall m_call;
};

QTEST_MAIN(TestWhiteBoardOnBoard)
#include "tst_whiteboardonboard.moc"
