/*
 * The panel shown for an incoming call: the meeting number, a line of invitation text, and
 * answer-with-audio, answer-with-video and hang-up buttons, each turned into a signal. The video
 * button is hidden for audio-only calls. On a change of screen scale it reapplies its scaled style
 * sheet, scales its children and redraws the caller's picture as a round image.
 */
#include "callinvitewidget.h"

#include "helpers/cgeneralutils.h"
#include "helpers/clogformat.h"
#include "ui_callinvitewidget.h"

namespace kd_app {
namespace views {

CallInviteWidget::CallInviteWidget(QWidget *parent) : CBaseWgt(parent), ui(std::make_unique<Ui::CallInviteWidget>())
{
    ui->setupUi(this);
    // An empty line would only push the caller's picture out of a small
    // screen at a large scale: it shows once it has its text.
    ui->inviteInfo->hide();
    connect(ui->m_pBtnAudioAccept, &QPushButton::clicked, this, &CallInviteWidget::slotOnAudioAccept);
    connect(ui->m_pBtnVideoAccept, &QPushButton::clicked, this, &CallInviteWidget::slotOnVideoAccept);
    connect(ui->m_pBtnHangup, &QPushButton::clicked, this, &CallInviteWidget::slotOnHangUpAction);
}

CallInviteWidget::~CallInviteWidget() = default;

void CallInviteWidget::onSetMeetingNumber(const QString &number)
{
    // Shown as given; callers pass the number already stripped of any password.
    ui->confNumber->setText(number);
}

void CallInviteWidget::onSetInviteName(const QString &name)
{
    // The invitation line is fixed text; the name is not part of it.
    Q_UNUSED(name)
    ui->inviteInfo->setText(tr("You are invited to join meeting:"));
    ui->inviteInfo->show();
}

void CallInviteWidget::slotOnAudioAccept()
{
    KD_LOG << "audio accept";
    // True means audio only; the receiver accepts with video when this is false.
    emit sigAcceptCall(true);
}

void CallInviteWidget::slotOnVideoAccept()
{
    KD_LOG << "video accept";
    emit sigAcceptCall(false);
}

void CallInviteWidget::slotOnHangUpAction()
{
    KD_LOG << "hang up";
    emit sigHangUp();
}

void CallInviteWidget::setIsAudioOnlyCall(bool isAudioOnly)
{
    // An audio-only call offers only the audio answer and hang-up.
    ui->m_pBtnVideoAccept->setVisible(!isAudioOnly);
}

void CallInviteWidget::showEvent(QShowEvent *event)
{
    // Sized from the panel's size at each show, as its current scale requires.
    m_dpiScaler.init(width(), height(), this);
    CBaseWgt::showEvent(event);
}

void CallInviteWidget::hideEvent(QHideEvent *event)
{
    KD_LOG << "hide";
    CBaseWgt::hideEvent(event);
}

void CallInviteWidget::onDpiChanged()
{
    CBaseWgt::onDpiChanged();
    // Cleared first so the scaled sheet replaces the old one instead of being merged with it.
    setStyleSheet(QString());
    setStyleSheetByScale(":/resources/qss/call-invite-widget");
    // Scales the children, so the picture's size is read only after this.
    m_dpiScaler.scaleWidget(m_fStretchFactor, this, false);
    const QSize head = ui->headImg->size();
    // A corner radius of half the width and height draws the default picture as a circle or
    // ellipse in the scaled label.
    helpers::CGeneralUtils::drawRectroundImageOnLabel(ui->headImg, ":/resources/images/default_user_header.jpg",
                                                      head.width(), head.height(), head.width() / 2, head.height() / 2,
                                                      false);
}

} // namespace views
} // namespace kd_app
