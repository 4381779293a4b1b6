/*
 * Tests the profile card dialog while signed in to the account model. It covers the shown user
 * record, the fit of the fields at two scales and two languages, renaming the display name, the
 * password panel per server, the avatar hover overlay, the dialogs the card opens, logout, and
 * optional screenshots. initTestCase starts the client and adds the model once; cleanup resets the
 * client after every test, so each test signs in itself. Helpers read labels by object name,
 * recover a display name cut with an ellipsis from its tooltip, and measure an avatar's mean grey
 * level to tell the hover shading from the plain picture.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "statewait.h"
#include "alertanswerer.h"
#include "fittedtext.h"
#include "profilefixture.h"
#include "screendpi.h"
#include "showntext.h"
#include "windowstestenv.h"
#include "models/clinguist.h"
#include "views/profile/cmyheadpicdlg.h"
#include "models/cserverchange.h"
#include "views/profile/cmyinfodlg.h"
#include "views/profile/cmypassworddlg.h"
#include "views/profile/cpictureeditwidget.h"

using namespace fixture;
using kd_app::models::CLinguist;
using kd_app::models::CServerChange;
using kd_app::views::CMyInfoDlg;

namespace {

QString text(QWidget *dialog, const char *label)
{
    // Looks up the label by object name through child<QLabel>.
    return child<QLabel>(dialog, label)->text();
}

// The display name as the card shows it: a name too wide for its row is cut
// with an ellipsis and told whole in the tooltip.
QString shownName(QWidget *dialog)
{
    const QLabel *label = child<QLabel>(dialog, "m_pLblDisplayName");
    // No tooltip means the name was not cut, so the label text is the whole name.
    if (label->toolTip().isEmpty()) {
        return label->text();
    }
    const QString cut = label->text();
    const QString whole = kdtest::shownText(label->toolTip());
    // For example, the text "Oluwaseun Ade…" with a whole name starting "Oluwaseun Ade" gives the
    // whole name. A tooltip that does not extend the cut text leaves the cut text as the result.
    return cut.endsWith(QChar(0x2026)) && whole.startsWith(cut.chopped(1)) ? whole : cut;
}

// The mean brightness of the avatar as drawn.
int brightness(QLabel *avatar)
{
    // Sums qGray over every pixel and divides by the pixel count; for example, 3600 pixels on a 60
    // by 60 avatar.
    const QImage image = avatar->pixmap(Qt::ReturnByValue).toImage();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qGray(image.pixel(x, y));
        }
    }
    // A null image returns -1, and isNull is checked before dividing, so an empty pixmap never
    // divides by zero.
    return image.isNull() ? -1 : int(sum / (image.width() * image.height()));
}

// What a typed name comes to: the card shows it trimmed; a box refuses it and
// the old name stays; or nothing happens (blanks only).
enum RenameOutcome { Renamed, Refused, Ignored };

} // namespace

// Lets the enum serve as a QTest data column type.
Q_DECLARE_METATYPE(RenameOutcome)

// The profile card on the engine's account model.
class TestMyInfoDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void showsTheUserRecord();
    void keepsTheSignInsRecordWithoutAFreshOne();
    void fieldsFitTheCard_data();
    void fieldsFitTheCard();
    void rename_data();
    void rename();
    void enterThenClickRenamesOnce();
    void passwordPanelFollowsTheServer_data();
    void passwordPanelFollowsTheServer();
    void avatarHover_data();
    void avatarHover();
    void opensTheAvatarAndPasswordDialogs_data();
    void opensTheAvatarAndPasswordDialogs();
    void logout();
    void screenshots();

private:
    QTemporaryDir m_appData;
    kd::sdk::IEngineControl *m_control = nullptr;
};

void TestMyInfoDlg::initTestCase()
{
    QVERIFY(m_appData.isValid());
    m_control = startClient(m_appData);
    QVERIFY(m_control);
    profile::addModel(m_control);
}

void TestMyInfoDlg::cleanup()
{
    resetClient(m_control);
}

void TestMyInfoDlg::showsTheUserRecord()
{
    // The expected values are those addModel gives the account ann.
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    QCOMPARE(text(dialog.get(), "m_pLblDisplayName"), QStringLiteral("安娜 Ann"));
    QCOMPARE(text(dialog.get(), "m_pLblAccountContent"), QStringLiteral("ann"));
    QCOMPARE(text(dialog.get(), "m_pLblUserIdContent"), QStringLiteral("ann"));
    QCOMPARE(text(dialog.get(), "m_pLblOrganizationContent"), QStringLiteral("Example 示例"));
    // The unit: see the end-to-end test, the account model has none.
    QCOMPARE(text(dialog.get(), "m_pLblDepartmentContent"), QString());
    QCOMPARE(text(dialog.get(), "m_pLblEmailContent"), QStringLiteral("ann@conf.example"));
    QCOMPARE(text(dialog.get(), "m_pLblMobileContent"), QString());
    // The department row's caption reads "Unit".
    QCOMPARE(text(dialog.get(), "m_pLblDepartmentTitle"), QStringLiteral("Unit"));
}

// Without a fresh record the card shows what the sign-in told, not blanks.
void TestMyInfoDlg::keepsTheSignInsRecordWithoutAFreshOne()
{
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    // The dialog built next gets no fresh user record. It is never shown, so construction alone
    // must fill the labels.
    m_control->failNext("getUserInfo", 3);
    CMyInfoDlg dialog(nullptr);
    QCOMPARE(text(&dialog, "m_pLblDisplayName"), QStringLiteral("安娜 Ann"));
    QCOMPARE(text(&dialog, "m_pLblAccountContent"), QStringLiteral("ann"));
    QCOMPARE(text(&dialog, "m_pLblOrganizationContent"), QStringLiteral("Example 示例"));
    QCOMPARE(text(&dialog, "m_pLblEmailContent"), QStringLiteral("ann@conf.example"));
}

void TestMyInfoDlg::fieldsFitTheCard_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("language");

    // Each scale is paired with English and with Chinese captions.
    QTest::newRow("scale 1") << 96 << int(CLinguist::EN_US);
    QTest::newRow("scale 2") << 192 << int(CLinguist::EN_US);
    QTest::newRow("scale 1, Chinese") << 96 << int(CLinguist::ZH_CN);
    QTest::newRow("scale 2, Chinese") << 192 << int(CLinguist::ZH_CN);
}

// The card keeps its width whatever the server holds: each of its own
// captions shows whole, and each field from the server shows in the room
// left beside it, a long one ended with an ellipsis inside the card.
void TestMyInfoDlg::fieldsFitTheCard()
{
    QFETCH(int, dpi);
    QFETCH(int, language);
    // Display name, organisation and email are all far longer than the card's row.
    kd::sdk::KDModelAccount marta =
        account("marta", "Marta2026!x", "Oluwaseun Adebayo-Fitzgerald-Montgomery Oyelaran-Castellan", 8);
    marta.org = "Harbourline Logistics and Cold Storage Cooperative of the Northern Ports";
    marta.email = "marta.kowalski.of.the.eastern.region@harbourline-logistics.example";
    m_control->addAccount(marta);
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "marta", "Marta2026!x"));
    CLinguist::getInstance()->changeLanguage(CLinguist::Language(language));
    // Restores English even when a check fails, so later tests see English captions.
    const auto english = qScopeGuard([] { CLinguist::getInstance()->changeLanguage(CLinguist::EN_US); });
    ScopedScreenDpi screen(dpi);
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    // The card's 290 logical pixels scale with the DPI; 192 DPI gives 580.
    QCOMPARE(dialog->width(), 290 * dpi / 96);
    // Activating the layout settles the geometry before any label is measured.
    dialog->layout()->activate();
    if (language == CLinguist::ZH_CN) {
        QCOMPARE(text(dialog.get(), "m_pLblOrganizationTitle"), QString::fromUtf8("组织"));
    }

    // The card's rectangle shrunk by one pixel on each side; every label must lie inside it.
    const QRect inside = dialog->rect().adjusted(1, 1, -1, -1);
    // A label's rectangle expressed in the dialog's coordinates.
    const auto placed = [&dialog](QWidget *label) {
        return QRect(label->mapTo(dialog.get(), QPoint(0, 0)), label->size());
    };
    for (const char *name : {"m_pLblAccountTitle", "m_pLblUserIdTitle", "m_pLblOrganizationTitle",
                             "m_pLblDepartmentTitle", "m_pLblMobileTitle", "m_pLblEmailTitle"}) {
        QLabel *caption = child<QLabel>(dialog.get(), name);
        const int wanted = caption->fontMetrics().horizontalAdvance(caption->text());
        // A caption fits when its contents width is at least the advance of its text; on failure
        // the message gives the label width and the wanted width.
        QVERIFY2(caption->contentsRect().width() >= wanted,
                 qPrintable(
                     QString("%1 \"%2\": %3 px for %4").arg(name, caption->text()).arg(caption->width()).arg(wanted)));
        QVERIFY2(inside.contains(placed(caption)), name);
    }
    for (const char *name : {"m_pLblDisplayName", "m_pLblAccountContent", "m_pLblUserIdContent",
                             "m_pLblOrganizationContent", "m_pLblEmailContent"}) {
        QLabel *field = child<QLabel>(dialog.get(), name);
        // An empty string from kdtest::notFitted is the pass condition for each server field.
        QCOMPARE(kdtest::notFitted(field), QString());
        QVERIFY2(inside.contains(placed(field)), name);
    }
    // The long email is shown cut, ending in an ellipsis.
    QVERIFY(kdtest::drawnLine(child<QLabel>(dialog.get(), "m_pLblEmailContent")).endsWith(QChar(0x2026)));
}

void TestMyInfoDlg::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<RenameOutcome>("outcome");

    // The limit is 16 characters after trimming, whether Latin or Chinese. Double quotes and angle
    // brackets are refused, while an apostrophe and an ampersand are accepted.
    QTest::newRow("16 characters") << "abcdefghijklmnop" << Renamed;
    QTest::newRow("16 Chinese characters") << "一二三四五六七八九十一二三四五六" << Renamed;
    QTest::newRow("17 characters") << "abcdefghijklmnopq" << Refused;
    QTest::newRow("double quote") << "Ann \"A\"" << Refused;
    QTest::newRow("less than") << "Ann <b>" << Refused;
    QTest::newRow("greater than") << "Ann >" << Refused;
    // 21 characters as typed but 16 once trimmed, so the rename goes through.
    QTest::newRow("trimmed to 16") << "   abcdefghijklmnop  " << Renamed;
    QTest::newRow("apostrophe and ampersand") << "O'Brien & Co" << Renamed;
    QTest::newRow("only blanks") << "   " << Ignored;
}

void TestMyInfoDlg::rename()
{
    QFETCH(QString, typed);
    QFETCH(RenameOutcome, outcome);
    const bool refused = outcome == Refused;
    // Only a rename changes the shown name; refused and blank input keep the old one.
    const QString shown = outcome == Renamed ? typed.trimmed() : QStringLiteral("安娜 Ann");
    // A "CCM" server: the engine alone renames.
    QVERIFY(profile::signIn(m_control, profile::kCcmServer, "ann", "Ann2026!x"));
    // The account model keeps the name of the row before.
    QVERIFY(CKDSdkManager::getInstance()->changeDisplayName("安娜 Ann"));
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    // Clears the operations caused by sign-in and the name reset, so the count below covers only
    // the rename.
    m_control->clearOperations();

    QTest::mouseClick(child<QPushButton>(dialog.get(), "m_pBtnChange"), Qt::LeftButton);
    QLineEdit *editor = dialog->nameEditor();
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QStringLiteral("m_newNameEdit"));
    QCOMPARE(editor->text(), QStringLiteral("安娜 Ann"));
    // The editor opens with its whole text selected.
    QVERIFY(editor->selectedText() == editor->text());
    QVERIFY(!child<QLabel>(dialog.get(), "m_pLblDisplayName")->isVisible());

    CAlertAnswerer answerer(QMessageBox::Ok);
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // Only the refused rows wait for their alert; the other rows pass at once.
    QTRY_VERIFY(!refused || answerer.answered() == 1);
    QCoreApplication::processEvents();
    // The name goes on a worker: its outcome comes back as the server's does.
    QTRY_VERIFY(!CServerChange::pending(CServerChange::displayName()));
    settle(m_control);

    const bool blank = typed.trimmed().isEmpty();
    // Neither refused nor blank input reaches the engine.
    QCOMPARE(operationsNamed(m_control, "changeDisplayName").size(), refused || blank ? 0 : 1);
    QCOMPARE(shownName(dialog.get()), shown);
    if (refused) {
        QCOMPARE(answerer.texts(), QStringList{"Invalid input format"});
        QCOMPARE(answerer.titles(), QStringList{"Prompt"});
        // The rename stays open with the old name.
        QCOMPARE(dialog->nameEditor(), editor);
        QCOMPARE(editor->text(), QStringLiteral("安娜 Ann"));
        return;
    }
    QCOMPARE(answerer.answered(), 0);
    // Any accepted or ignored entry closes the editor and brings the label and the change button
    // back.
    QVERIFY(!dialog->nameEditor());
    QVERIFY(!dialog->findChild<QLineEdit *>("m_newNameEdit"));
    QVERIFY(child<QLabel>(dialog.get(), "m_pLblDisplayName")->isVisible());
    QVERIFY(child<QPushButton>(dialog.get(), "m_pBtnChange")->isVisible());
    if (!blank) {
        kd::engine::KDUserInfo user;
        // The engine's own user record holds the new trimmed name.
        QVERIFY(CKDSdkManager::getInstance()->getUserInfo(user));
        QCOMPARE(QString::fromStdString(user.displayName), shown);
    }
}

void TestMyInfoDlg::enterThenClickRenamesOnce()
{
    QVERIFY(profile::signIn(m_control, profile::kCcmServer, "ann", "Ann2026!x"));
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    m_control->clearOperations();
    QTest::mouseClick(child<QPushButton>(dialog.get(), "m_pBtnChange"), Qt::LeftButton);
    QLineEdit *editor = dialog->nameEditor();
    QVERIFY(editor);
    editor->setText("Annie");
    QTest::keyClick(editor, Qt::Key_Enter);
    // The click on the card's own area arrives before the queued exit.
    QTest::mouseClick(dialog.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
    QCoreApplication::processEvents();
    QTRY_VERIFY(!CServerChange::pending(CServerChange::displayName()));
    settle(m_control);
    // Exactly one rename, with the typed name, for the Enter and the click together.
    QCOMPARE(operationsNamed(m_control, "changeDisplayName"), QStringList{"changeDisplayName(Annie)"});
    QCOMPARE(shownName(dialog.get()), QStringLiteral("Annie"));
    QVERIFY(!dialog->nameEditor());
}

void TestMyInfoDlg::passwordPanelFollowsTheServer_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("panel");

    // The locked server is the model's server with enableChangePassword set to false.
    QTest::newRow("allowed") << profile::kUcmServer << true;
    QTest::newRow("not allowed") << profile::kLockedServer << false;
}

void TestMyInfoDlg::passwordPanelFollowsTheServer()
{
    QFETCH(QString, server);
    QFETCH(bool, panel);
    QVERIFY(profile::signIn(m_control, server.toLatin1().constData(), "ann", "Ann2026!x"));
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    // Only the password panel follows the server; the separators and the logout button show either
    // way.
    QCOMPARE(child<QWidget>(dialog.get(), "m_pWgtChangePasswordPanel")->isVisible(), panel);
    QVERIFY(child<QWidget>(dialog.get(), "line")->isVisible());
    QVERIFY(child<QWidget>(dialog.get(), "line_2")->isVisible());
    QVERIFY(child<QWidget>(dialog.get(), "m_pBtnLogout")->isVisible());
}

void TestMyInfoDlg::avatarHover_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("scale");

    QTest::newRow("scale 1") << 96 << 1;
    QTest::newRow("scale 2") << 192 << 2;
}

void TestMyInfoDlg::avatarHover()
{
    QFETCH(int, dpi);
    QFETCH(int, scale);
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    ScopedScreenDpi screen(dpi);
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    // At scale 2 the card is 580 pixels wide and the avatar 120 by 120.
    QCOMPARE(dialog->width(), 290 * scale);
    QLabel *avatar = child<QLabel>(dialog.get(), "m_pLblAvatar");
    QCOMPARE(avatar->size(), QSize(60, 60) * scale);
    const int plain = brightness(avatar);
    // A positive mean shows that the avatar was drawn and is not black.
    QVERIFY(plain > 0);
    QCOMPARE(avatar->pixmap(Qt::ReturnByValue).size(), QSize(60, 60) * scale);

    // The enter event is sent straight to the label, with no real mouse movement.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(avatar, &enter);
    QLabel *overlay = avatar->findChild<QLabel *>("m_pLblAvatarHover");
    QVERIFY(overlay);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), QSize(24, 24) * scale);
    // The 24 by 24 overlay sits at the centre of the avatar.
    QCOMPARE(overlay->geometry().center(), avatar->rect().center());
    QVERIFY(overlay->styleSheet().contains("btn_photo"));
    // The avatar is drawn darker while the overlay shows.
    QVERIFY(brightness(avatar) < plain);
    // A second enter does not stack overlays.
    QApplication::sendEvent(avatar, &enter);
    QCOMPARE(avatar->findChildren<QLabel *>("m_pLblAvatarHover").size(), 1);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(avatar, &leave);
    // Leaving removes the overlay child and restores exactly the plain brightness.
    QVERIFY(!avatar->findChild<QLabel *>("m_pLblAvatarHover"));
    QCOMPARE(brightness(avatar), plain);
}

void TestMyInfoDlg::opensTheAvatarAndPasswordDialogs_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("dialogClass");

    // Class names are compared with the namespace, as the probe records them from the meta object.
    QTest::newRow("avatar") << "m_pLblAvatar"
                            << "kd_app::views::CMyHeadpicDlg";
    QTest::newRow("change password") << "m_pBtnChangePassword"
                                     << "kd_app::views::CMyPasswordDlg";
}

void TestMyInfoDlg::opensTheAvatarAndPasswordDialogs()
{
    QFETCH(QString, control);
    QFETCH(QString, dialogClass);
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    QWidget *target = child<QWidget>(dialog.get(), control.toLatin1().constData());
    QWidget *parent = nullptr;
    // Records the parent of whatever modal opens above the card.
    profile::CModalProbe probe(dialog.get(), [&parent](QWidget *opened) { parent = opened->parentWidget(); });
    QTest::mouseClick(target, Qt::LeftButton);
    // Polled, because the probe finds the modal only on a later timer tick.
    QTRY_COMPARE(probe.className(), dialogClass);
    // The opened dialog must be a child of the card.
    QCOMPARE(parent, dialog.get());
}

void TestMyInfoDlg::logout()
{
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    const auto dialog = profile::shownDialog<CMyInfoDlg>();
    QVERIFY(dialog);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "m_pBtnLogout"), Qt::LeftButton);
    settle(m_control);
    // Logout leaves the client not signed in and hides the card.
    QCOMPARE(CLoginManager::getInstance().getLoginStatus(), enums::NotLogin);
    QVERIFY(!dialog->isVisible());
}

// Only for a person to look at: the three dialogs, kept in the folder
// KD_PROFILE_SHOTS names, at the scale the screen has (QT_FONT_DPI).
void TestMyInfoDlg::screenshots()
{
    const QString folder = qEnvironmentVariable("KD_PROFILE_SHOTS");
    if (folder.isEmpty()) {
        // Without the folder the test is skipped and nothing is saved.
        QSKIP("KD_PROFILE_SHOTS names no folder");
    }
    // The file name suffix is the QT_FONT_DPI value, or "96" when it is unset.
    const QString suffix = qEnvironmentVariable("QT_FONT_DPI", "96");
    const auto keep = [&](QWidget *window, const QString &name) {
        // Waits 300 ms so the window has painted before it is grabbed.
        QTest::qWait(300);
        QVERIFY(window->grab().save(QString("%1/%2-%3.png").arg(folder, name, suffix)));
    };
    QVERIFY(profile::signIn(m_control, profile::kUcmServer, "ann", "Ann2026!x"));
    {
        const auto dialog = profile::shownDialog<CMyInfoDlg>();
        QVERIFY(dialog);
        keep(dialog.get(), "card");
        QLabel *avatar = child<QLabel>(dialog.get(), "m_pLblAvatar");
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(avatar, &enter);
        keep(dialog.get(), "card-hover");
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(avatar, &leave);
        QTest::mouseClick(child<QPushButton>(dialog.get(), "m_pBtnChange"), Qt::LeftButton);
        // Sixteen Chinese characters, the longest name a rename accepts.
        dialog->nameEditor()->setText("一二三四五六七八九十一二三四五六");
        keep(dialog.get(), "card-rename");
        QTest::keyClick(dialog->nameEditor(), Qt::Key_Return);
        // The long-name shot is taken only after the editor has closed.
        QTRY_VERIFY(!dialog->nameEditor());
        keep(dialog.get(), "card-longname");
    }
    {
        kd_app::views::CMyHeadpicDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        keep(&dialog, "avatar-empty");
        // A made-up face picture, saved to a temporary folder so the edit frame can load it.
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0x4c, 0x8b, 0xc9));
        QPainter painter(&picture);
        painter.setBrush(QColor(0xf2, 0xc0, 0x7a));
        painter.drawEllipse(QRect(110, 50, 100, 130));
        painter.end();
        QTemporaryDir dir;
        QVERIFY(picture.save(dir.filePath("face.png")));
        dialog.findChild<CPictureEditWidget *>("widget")->setImage(dir.filePath("face.png"));
        keep(&dialog, "avatar-picture");
    }
    {
        kd_app::views::CMyPasswordDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Fills the old password box so the shot shows a filled field.
        dialog.findChild<QLineEdit *>("m_LEtOldPassword")->setText("secret");
        keep(&dialog, "password");
    }
}

QTEST_MAIN(TestMyInfoDlg)
#include "tst_myinfodlg.moc"
