#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSplitter>
#include <QTreeView>
#include <QtTest>

#include "../feedback/filedialoganswerer.h"
#include "../login/clientfixture.h"
#include "ownxvfb.h"
#include "statewait.h"
#include "views/base/cfiledialogs.h"
#include "views/feedback/feedbackdlg.h"
#include "views/profile/cmyheadpicdlg.h"
#include "views/whiteboard/cwhiteboardbackgroundupload.h"

using kd_app::views::CFileDialogs;
using kd_app::views::CMyHeadpicDlg;
using kd_app::views::CWhiteBoardBackgroundUpload;
using kd_app::views::FeedBackDlg;

namespace {

// A folder in every place a chooser starts in.
const char kFolder[] = "Summer holidays";

// The names the chooser shows narrower than its views lay them out in their
// font (the name's width in the font, the icon before it and the margins):
// the side bar's entries, and the folder's name in the detailed view.
QStringList cutNames(QFileDialog *chooser)
{
    QStringList cut;
    auto *sideBar = chooser->findChild<QListView *>("sidebar");
    auto *view = chooser->findChild<QTreeView *>("treeView");
    auto *files = chooser->findChild<QFileSystemModel *>();
    if (!sideBar || !view || !files) {
        return {"no side bar, detailed view or model"};
    }
    const QAbstractItemModel *places = sideBar->model();
    for (int row = 0; row < places->rowCount(); ++row) {
        const QString name = places->index(row, 0).data().toString();
        const int needed = sideBar->sizeHintForIndex(places->index(row, 0)).width();
        if (sideBar->viewport()->width() < needed) {
            cut << QString("side bar: %1 (%2 of %3)").arg(name).arg(sideBar->viewport()->width()).arg(needed);
        }
    }
    const QModelIndex folder = files->index(chooser->directory().filePath(kFolder));
    const QRect shown = view->visualRect(folder);
    const int needed = view->sizeHintForIndex(folder).width();
    if (!folder.isValid() || shown.width() < needed || shown.right() >= view->viewport()->width()) {
        cut << QString("folder: %1 wide at %2 of %3").arg(shown.width()).arg(shown.x()).arg(needed);
    }
    return cut;
}

} // namespace

// The program's file choosers at Qt's display scale 2 on a private X
// server, through each road that opens one, as they first open and after a
// use with smaller text, whose widths Qt's dialog remembers: the chooser has
// the size of the scale and shows the names of places and folders whole.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void namesShownWhole_data();
    void namesShownWhole();

private:
    // Opens the road's chooser; the answerer in place answers it.
    void open(const QString &road);

    QTemporaryDir m_dir;
    kd::sdk::IEngineControl *m_control = nullptr;
    std::unique_ptr<CMyHeadpicDlg> m_avatar;
    QPointer<FeedBackDlg> m_feedback;
    QWidget m_board;
    std::unique_ptr<CWhiteBoardBackgroundUpload> m_upload;
};

void TestFileDialogs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A user whose name is longer than the "Computer" entry above it.
    const QString home = m_dir.filePath("christopher");
    QVERIFY(QDir().mkpath(home + "/Pictures/" + kFolder));
    QVERIFY(QDir().mkpath(home + "/" + kFolder));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    // Where a chooser without a folder of its own starts.
    QVERIFY(QDir::setCurrent(home));
    m_control = fixture::startClient(m_dir);
    QVERIFY(m_control);

    m_avatar = std::make_unique<CMyHeadpicDlg>(nullptr);
    m_feedback = new FeedBackDlg(nullptr);
    m_upload = std::make_unique<CWhiteBoardBackgroundUpload>(&m_board);
    m_upload->setParent(nullptr);
    m_board.resize(400, 300);
    for (QWidget *window :
         {static_cast<QWidget *>(m_avatar.get()), static_cast<QWidget *>(m_feedback.data()), &m_board}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
}

void TestFileDialogs::cleanupTestCase()
{
    m_upload.reset();
    m_avatar.reset();
    delete m_feedback;
}

void TestFileDialogs::open(const QString &road)
{
    if (road == "avatar") {
        m_avatar->findChild<QPushButton *>("m_pBtnOpen")->click();
    } else if (road == "feedback picture") {
        m_feedback->findChild<QPushButton *>("m_imgButton")->click();
    } else {
        m_upload->slotClickedSelect();
    }
}

void TestFileDialogs::namesShownWhole_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("usedWithSmallerText");

    for (const char *road : {"avatar", "feedback picture", "whiteboard background"}) {
        QTest::addRow("%s", road) << road << false;
        QTest::addRow("%s, after a use with smaller text", road) << road << true;
    }
}

void TestFileDialogs::namesShownWhole()
{
    QFETCH(QString, road);
    QFETCH(bool, usedWithSmallerText);

    if (usedWithSmallerText) {
        // As at a smaller display scale: the dialog remembers its widths.
        const QFont normal = QApplication::font();
        const auto restore = qScopeGuard([normal] { QApplication::setFont(normal); });
        QFont smaller = normal;
        smaller.setPointSizeF(normal.pointSizeF() / 2);
        QApplication::setFont(smaller);
        CFileDialogAnswerer used({QString()});
        used.setInspector([](QFileDialog *chooser) {
            // What that use leaves behind: the side bar and the columns
            // fitted to its text.
            auto *sideBar = chooser->findChild<QListView *>("sidebar");
            auto *splitter = chooser->findChild<QSplitter *>("splitter");
            QHeaderView *header = chooser->findChild<QTreeView *>("treeView")->header();
            const int side = sideBar->sizeHintForColumn(0) + 2 * sideBar->frameWidth();
            const QList<int> sizes = splitter->sizes();
            splitter->setSizes({side, sizes.value(0) + sizes.value(1) - side});
            for (int column = 0; column < header->count(); ++column) {
                header->resizeSection(column, header->sectionSizeHint(column));
            }
        });
        open(road);
        QCOMPARE(used.asked(), 1);
    }

    QSize size;
    qreal ratio = 0;
    QStringList cut{"never shown"};
    CFileDialogAnswerer answerer({QString()});
    answerer.setInspector([&](QFileDialog *chooser) {
        if (!QTest::qWaitForWindowExposed(chooser)) {
            return;
        }
        // The names arrive from the file system's thread.
        if (!QTest::qWaitFor([chooser] { return cutNames(chooser).isEmpty(); }, kdtest::kStateWaitMs)) {
            qWarning("names still cut");
        }
        size = chooser->size();
        ratio = chooser->devicePixelRatioF();
        cut = cutNames(chooser);
    });
    open(road);
    QCOMPARE(answerer.asked(), 1);

    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    // Qt doubles on the screen the size the chooser has at scale 1.
    QCOMPARE(ratio, 2.0);
    const QSize wanted = CFileDialogs::sizeForScale(1);
    QVERIFY2(size.width() >= wanted.width() && size.height() >= wanted.height(),
             qPrintable(QString("%1x%2").arg(size.width()).arg(size.height())));
}

int main(int argc, char *argv[])
{
    // Qt reads its scale once, as the application starts.
    qputenv("QT_SCALE_FACTOR", "2");
    OwnXvfb xvfb;
    if (!xvfb.ok()) {
        fprintf(stderr, "FAIL: no private X server: %s\n", xvfb.error().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    TestFileDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filedialogs.moc"
