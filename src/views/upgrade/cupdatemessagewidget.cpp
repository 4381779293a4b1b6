/*
 * Drives the update window through its states by showing and hiding a fixed set of widgets: an
 * offer line, a status line, a progress bar and a speed line created in initUi inside the
 * designer's tips area, plus the No, Yes, Download and Cancel buttons. Clicking Download emits
 * signal_DownLoad and switches at once to the downloading state; updateProgress and downfinish are
 * then called from outside, while the other buttons only emit their signals. Most state methods
 * set the visibility of each of these widgets. downfinish(true) leaves the bar and speed line as
 * the downloading state left them. Fonts are recomputed from fixed pixel sizes on each DPI change.
 */
#include "cupdatemessagewidget.h"

#include <QLabel>
#include <QProgressBar>

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "ui_cupdatemessagewidget.h"
#include "views/upgrade/cupdateprogress.h"

namespace kd_app {
namespace views {

namespace {

// Height of the progress bar in pixels; it is set once in initUi and not rescaled by onDpiChanged.
constexpr int kProgressBarHeight = 6;
constexpr int kButtonFontPx = 12;
// Label font size at stretch factor 1; a factor of 1.25 gives 17.5, truncated by int() to 17 px.
constexpr int kTextFontPx = 14;
const char kStyleSheet[] = ":/resources/qss/update-message-widget.qss";

} // namespace

CUpdateMessageWidget::CUpdateMessageWidget(QWidget *parent)
    : CDraggableWgt(parent), ui(std::make_unique<Ui::CUpdateMessageWidget>())
{
    ui->setupUi(this);
    // Closing destroys the window, so a pointer kept elsewhere is no longer usable after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window with no system frame that stays above others; dragging comes from the title
    // bar registered in initUi.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    initUi();
}

CUpdateMessageWidget::~CUpdateMessageWidget()
{
    KD_LOG;
}

void CUpdateMessageWidget::initUi()
{
    // The four status widgets are created here, parented to the tips area, and added below to its
    // layout as offer line, status, bar, speed.
    m_versionText = new QLabel(ui->widgettips);
    m_versionText->setObjectName(QStringLiteral("m_versionText"));
    m_downStatus = new QLabel(ui->widgettips);
    m_downStatus->setObjectName(QStringLiteral("m_downStatus"));
    m_progressBar = new QProgressBar(ui->widgettips);
    m_progressBar->setObjectName(QStringLiteral("m_progressBar"));
    m_progressBar->setFixedHeight(kProgressBarHeight);
    // The bar draws no text of its own; the speed line under it carries the numbers.
    m_progressBar->setFormat(QString());
    m_progressBar->setTextVisible(false);
    m_downValue = new QLabel(ui->widgettips);
    m_downValue->setObjectName(QStringLiteral("m_downValue"));
    // The offer names the server's version: shown as it is, never laid out.
    for (QLabel *label : {m_versionText, m_downStatus, m_downValue}) {
        // Plain text keeps any markup in the server's text from being rendered.
        label->setTextFormat(Qt::PlainText);
    }
    m_versionText->setWordWrap(true);
    ui->verticalLayout_2->addWidget(m_versionText);
    ui->verticalLayout_2->addWidget(m_downStatus);
    ui->verticalLayout_2->addWidget(m_progressBar);
    ui->verticalLayout_2->addWidget(m_downValue);
    setDragTitleBar(ui->Titlebar);
    helpers::CGeneralUtils::setStyle(this, QLatin1String(kStyleSheet));
}

// With offer true only Download of the three shows (offer and failed states); with false only No
// and Yes (the install question). Cancel is left to each caller.
void CUpdateMessageWidget::showButtons(bool offer)
{
    ui->m_pBtnNo->setVisible(!offer);
    ui->m_pBtnYes->setVisible(!offer);
    ui->m_pBtnDown->setVisible(offer);
}

void CUpdateMessageWidget::showUpdateMessage(const QString &text)
{
    KD_LOG << "text:" << text;
    if (m_versionText->text().isEmpty()) {
        m_versionText->setText(text);
    }
    m_versionText->show();
    m_downStatus->hide();
    m_progressBar->hide();
    m_downValue->hide();
    showButtons(true);
    ui->m_pBtnCancel->show();
    show();
}

void CUpdateMessageWidget::showUndownloadable(const QString &text)
{
    KD_LOG << "text:" << text;
    // Unlike showUpdateMessage, this always overwrites the offer line.
    m_versionText->setText(text);
    m_versionText->show();
    m_downStatus->hide();
    m_progressBar->hide();
    m_downValue->hide();
    // All three answer buttons are hidden directly, since no answer can lead to a download.
    ui->m_pBtnNo->hide();
    ui->m_pBtnYes->hide();
    ui->m_pBtnDown->hide();
    ui->m_pBtnCancel->show();
    show();
}

void CUpdateMessageWidget::updateProgress(qint64 bytesReceived, qint64 bytesTotal, int time)
{
    // The range is set from CUpdateProgress::bar on every call, replacing the 0..100 that
    // showDownloading set.
    const CUpdateProgress::Bar bar = CUpdateProgress::bar(bytesReceived, bytesTotal);
    m_progressBar->setRange(0, bar.maximum);
    m_progressBar->setValue(bar.value);
    m_downValue->setText(CUpdateProgress::speedText(bytesReceived, time));
}

void CUpdateMessageWidget::downfinish(bool succeed, const QString &reason)
{
    KD_LOG << "succeed:" << succeed << "reason:" << reason;
    if (succeed) {
        // Success turns the window into the install question: the bar is pinned full at 100 of 100
        // and the speed text emptied.
        m_downStatus->setText(tr("Do you want to install the latest software?"));
        m_downStatus->show();
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(100);
        m_downValue->setText(QString());
        showButtons(false);
        // With Cancel hidden, No and Yes are the only answers.
        ui->m_pBtnCancel->hide();
        return;
    }
    // Failure returns to the offer layout with Download, so the user can try again; a reason
    // "timeout" gives the two lines "download failed" and "timeout".
    m_versionText->setText(reason.isEmpty() ? tr("download failed")
                                            : tr("download failed") + QLatin1Char('\n') + reason);
    m_versionText->show();
    m_downStatus->hide();
    m_progressBar->hide();
    m_downValue->hide();
    showButtons(true);
    ui->m_pBtnCancel->show();
}

void CUpdateMessageWidget::on_m_pBtnNo_clicked()
{
    emit signal_No();
}

void CUpdateMessageWidget::on_m_pBtnYes_clicked()
{
    KD_LOG;
    emit signal_Yes();
}

void CUpdateMessageWidget::on_m_pBtnCancel_clicked()
{
    KD_LOG;
    emit signal_Cancel();
}

void CUpdateMessageWidget::on_m_pBtnDown_clicked()
{
    KD_LOG;
    emit signal_DownLoad();
    // The downloading state is shown right after the signal, before any progress arrives.
    showDownloading();
}

void CUpdateMessageWidget::showDownloading()
{
    m_versionText->hide();
    m_downStatus->setText(tr("Downloading the latest software"));
    m_downStatus->show();
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->show();
    // Placeholder speed text until the first updateProgress replaces it.
    m_downValue->setText(QStringLiteral("0.0/0.0"));
    m_downValue->show();
    ui->m_pBtnNo->hide();
    ui->m_pBtnYes->hide();
    ui->m_pBtnDown->hide();
    ui->m_pBtnCancel->show();
}

void CUpdateMessageWidget::onDpiChanged()
{
    m_dpiScaler.scaleWindow(m_fStretchFactor, this);
    QFont small = ui->titleName->font();
    // Title and all four buttons share one font size; e.g. factor 2 gives 24 px.
    small.setPixelSize(int(m_fStretchFactor * kButtonFontPx));
    for (QWidget *widget : {static_cast<QWidget *>(ui->titleName), static_cast<QWidget *>(ui->m_pBtnNo),
                            static_cast<QWidget *>(ui->m_pBtnYes), static_cast<QWidget *>(ui->m_pBtnCancel),
                            static_cast<QWidget *>(ui->m_pBtnDown)}) {
        widget->setFont(small);
    }
    QFont text = m_versionText->font();
    text.setPixelSize(int(m_fStretchFactor * kTextFontPx));
    for (QLabel *label : {m_versionText, m_downStatus, m_downValue}) {
        label->setFont(text);
    }
}

} // namespace views
} // namespace kd_app
