// How the program draws on a machine with and without a graphics processor.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/cplatform.h"

using kd_app::CPlatform;

class TestRendering : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void graphicsProcessor_data();
    void graphicsProcessor();
    void choice_data();
    void choice();

private:
    // A device folder holding the given nodes (empty files stand in for them).
    QString devices(const QStringList &nodes);

    // Holds one numbered folder per call to devices, so no case sees another case's nodes.
    QTemporaryDir m_dir;
    // Value of QT_QPA_PLATFORM before the case; choice overwrites it, and cleanup puts it back.
    QByteArray m_platform;
    int m_folders = 0;
};

void TestRendering::init()
{
    m_platform = qgetenv("QT_QPA_PLATFORM");
    // Cleared so that a value from the environment or an earlier case cannot change what
    // chooseRendering does.
    qunsetenv("QT_XCB_GL_INTEGRATION");
    qunsetenv("QT_QUICK_BACKEND");
}

void TestRendering::cleanup()
{
    qputenv("QT_QPA_PLATFORM", m_platform);
    qunsetenv("QT_XCB_GL_INTEGRATION");
    qunsetenv("QT_QUICK_BACKEND");
}

QString TestRendering::devices(const QStringList &nodes)
{
    const QString folder = m_dir.filePath(QString::number(++m_folders));
    // The dri subfolder is always made, so even the empty case gives an existing folder.
    QDir().mkpath(folder + "/dri");
    for (const QString &node : nodes) {
        QFile file(folder + "/" + node);
        // Opening for writing creates the empty file; only its name matters.
        file.open(QIODevice::WriteOnly);
    }
    return folder;
}

void TestRendering::graphicsProcessor_data()
{
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<bool>("gpu");
    QTest::newRow("render node") << QStringList{"dri/card0", "dri/renderD128"} << true;
    // Nodes directly in the device folder, outside dri, also count as a processor.
    QTest::newRow("proprietary driver only") << QStringList{"nvidiactl", "nvidia0"} << true;
    // A frame buffer of a virtual machine or a plain display: no processor.
    QTest::newRow("display card only") << QStringList{"dri/card0"} << false;
    QTest::newRow("nothing") << QStringList() << false;
}

void TestRendering::graphicsProcessor()
{
    QFETCH(QStringList, nodes);
    QFETCH(bool, gpu);
    QCOMPARE(CPlatform::hasGpuDevice(devices(nodes)), gpu);
    // A folder that does not exist counts as no processor.
    QVERIFY(!CPlatform::hasGpuDevice(m_dir.filePath("missing")));
}

void TestRendering::choice_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("userIntegration");
    QTest::addColumn<bool>("gpu");
    QTest::addColumn<bool>("software");
    QTest::newRow("no processor") << "" << "" << false << true;
    // Software drawing is still picked when X is named explicitly and there is no processor.
    QTest::newRow("no processor, X chosen") << "xcb" << "" << false << true;
    QTest::newRow("processor") << "" << "" << true << false;
    // A GL integration the user set is kept, and software drawing is not forced.
    QTest::newRow("the user's own choice") << "" << "glx" << false << false;
    // Under Wayland nothing is changed, even without a processor.
    QTest::newRow("another window system") << "wayland" << "" << false << false;
}

void TestRendering::choice()
{
    QFETCH(QString, platform);
    QFETCH(QString, userIntegration);
    QFETCH(bool, gpu);
    QFETCH(bool, software);
    qputenv("QT_QPA_PLATFORM", platform.toUtf8());
    if (!userIntegration.isEmpty()) {
        qputenv("QT_XCB_GL_INTEGRATION", userIntegration.toUtf8());
    }
    // chooseRendering returns true when it picks software drawing; it then sets
    // QT_XCB_GL_INTEGRATION to none and QT_QUICK_BACKEND to software, and otherwise leaves both as
    // they were.
    QCOMPARE(CPlatform::chooseRendering(devices(gpu ? QStringList{"dri/renderD128"} : QStringList())), software);
    QCOMPARE(qEnvironmentVariable("QT_XCB_GL_INTEGRATION"), software ? QString("none") : userIntegration);
    QCOMPARE(qEnvironmentVariable("QT_QUICK_BACKEND"), software ? QString("software") : QString());
}

QTEST_GUILESS_MAIN(TestRendering)
#include "tst_rendering.moc"
