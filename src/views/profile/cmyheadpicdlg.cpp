#include "cmyheadpicdlg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "helpers/cuserconfigutils.h"
#include "models/cavatarchange.h"
#include "ui_cmyheadpicdlg.h"
#include "views/base/alertdlg.h"
#include "views/base/cserverchangenotice.h"
#include "views/base/cwaitingdlg.h"
#include "views/base/cfiledialogs.h"

namespace kd_app {
namespace views {

using helpers::CUserConfigUtils;

CMyHeadpicDlg::CMyHeadpicDlg(QWidget *parent)
    : CProfileDlg(parent, QStringLiteral(":/resources/qss/my-headpic-dlg")), ui(std::make_unique<Ui::CMyHeadpicDlg>())
{
    ui->setupUi(this);
    setTitleBar(ui->Titlebar);
    helpers::CGeneralUtils::setStyle(this, QStringLiteral(":/resources/qss/my-headpic-dlg.qss"));
    connect(ui->m_pBtnClose, &QPushButton::clicked, this, &CMyHeadpicDlg::accept);
    clearDefaultButtons();
    // A picture sent from a dialog closed before its answer came: this one
    // sends none until it is settled.
    if (models::CServerChange *earlier = models::CServerChange::pending(models::CServerChange::avatar())) {
        setUploading(true);
        connect(earlier, &QObject::destroyed, this, [this] { setUploading(false); });
    }
}

CMyHeadpicDlg::~CMyHeadpicDlg()
{
    delete m_pWaitingDlg.data();
}

CWaitingDlg *CMyHeadpicDlg::waitingDlg() const
{
    return m_pWaitingDlg.data();
}

QString CMyHeadpicDlg::uploadFilePath()
{
    return CUserConfigUtils::getUserConfigPath() + QStringLiteral("/upload_avatar_temp.jpg");
}

void CMyHeadpicDlg::showEvent(QShowEvent *event)
{
    CProfileDlg::showEvent(event);
    centerWindowOnScreen();
}

void CMyHeadpicDlg::hideEvent(QHideEvent *event)
{
    hideWaitingDlg();
    CProfileDlg::hideEvent(event);
}

void CMyHeadpicDlg::on_m_pBtnOpen_clicked()
{
    const QString path =
        CFileDialogs::openFileName(this, tr("Open"), QDir::homePath(), QStringLiteral("JPG(*.jpg);;PNG(*.png)"));
    if (!path.isEmpty()) {
        ui->widget->setImage(path);
    }
}

void CMyHeadpicDlg::on_m_pBtnUpload_clicked()
{
    const QPixmap pixmap = ui->widget->getPixmap();
    // The file of a picture on its way is that change's.
    if (pixmap.isNull() || models::CServerChange::pending(models::CServerChange::avatar())) {
        return;
    }
    const QString path = uploadFilePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KD_WARN << "Failed to open:" << path;
        AlertDlg::information(this, tr("Prompt"), tr("Upload picture failed."));
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = pixmap.save(&buffer, "JPG");
    const bool written = encoded && file.write(jpeg) == jpeg.size();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // A picture cut short on the way would reach the server as the new avatar.
        KD_WARN << "Failed to write:" << path << file.errorString();
        QFile::remove(path);
        AlertDlg::information(this, tr("Prompt"), tr("Upload picture failed."));
        return;
    }
    models::CAvatarChange *change = models::CAvatarChange::start(path);
    if (!change) {
        return;
    }
    // Before anything that may run the event queue (showing the waiting
    // card does), where the outcome may already wait.
    connect(change, &models::CServerChange::settled, this, [this, change](int outcome) {
        hideWaitingDlg();
        setUploading(false);
        // An outcome learned by asking the server afterwards is told by the
        // notice; the dialog closes as after the answer.
        if (change->isToldByItsForm()) {
            const QString text = change->outcomeText(QString());
            if (!text.isEmpty()) {
                AlertDlg::information(this, tr("Prompt"), text);
            }
        }
        if (outcome == models::CServerChange::Made) {
            accept();
        }
    });
    // Also when the sign-in ends before the outcome is known.
    connect(change, &QObject::destroyed, this, [this] {
        hideWaitingDlg();
        setUploading(false);
    });
    CServerChangeNotice::watch(change);
    change->follow(this);
    setUploading(true);
    showWaitingDlg();
}

void CMyHeadpicDlg::setUploading(bool uploading)
{
    ui->m_pBtnUpload->setEnabled(!uploading);
    ui->m_pBtnOpen->setEnabled(!uploading);
}

void CMyHeadpicDlg::showWaitingDlg()
{
    if (!m_pWaitingDlg) {
        m_pWaitingDlg = new CWaitingDlg(nullptr);
    }
    m_pWaitingDlg->setParent(this, Qt::SplashScreen);
    m_pWaitingDlg->show();
    // Below the title bar: the user may close the dialog while it waits.
    const int title = ui->Titlebar->height();
    m_pWaitingDlg->move(pos() + QPoint(0, title));
    if (m_fStretchFactor <= 0) {
        m_pWaitingDlg->setScaledFixedSize(width(), height() - title);
    } else {
        m_pWaitingDlg->setFixedSize(width(), height() - title);
    }
}

void CMyHeadpicDlg::hideWaitingDlg()
{
    if (m_pWaitingDlg && m_pWaitingDlg->isVisible()) {
        m_pWaitingDlg->hide();
    }
}

} // namespace views
} // namespace kd_app
