/*
 * A fixed-size call-bar button that shows an icon, a caption and the number of meeting
 * participants, and polls the server for that list while a call is under way.
 * startParticipantPolling asks at once and then on each timer tick; a changed login token asks
 * again only while the timer runs. Each successful answer sets the count and shows the button only
 * when setShowAllowed permits; an empty list hides it. forgetParticipants clears both the shared
 * list and the count, and runs on every start and stop. updateScale resizes the caption, swaps the
 * icon for its scaled image and picks a font size by scale.
 */
#include "cattendeesbutton.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "helpers/clogformat.h"
#include "models/clinguist.h"
#include "models/cloginmanager.h"
#include "models/cucmapimanager.h"
#include "views/call/attendees/cattendesswidgets.h"

using kd_app::models::CLoginManager;
using kd_app::models::CUCMApiManager;

namespace {

// The base size at scale 1; the caption sits along the bottom with a small gap below it.
constexpr int BUTTON_WIDTH = 88;
constexpr int BUTTON_HEIGHT = 60;
constexpr int CAPTION_HEIGHT = 20;
constexpr int BOTTOM_GAP = 6;

} // namespace

CAttendeesButton::CAttendeesButton(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    // The button's fixed size stays at the scale-1 base; updateScale changes only the caption, the
    // gap, the font and the icon.
    setFixedSize(BUTTON_WIDTH, BUTTON_HEIGHT);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer fills the space above, pushing the caption to the bottom of the button.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pCaption = new QLabel(this);
    m_pCaption->setObjectName("m_pLblAttendees");
    m_pCaption->setFixedSize(BUTTON_WIDTH, CAPTION_HEIGHT);
    m_pCaption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Centred horizontally.
    layout->addWidget(m_pCaption, 0, Qt::AlignHCenter);
    m_pBottomSpacer = new QSpacerItem(20, BOTTOM_GAP, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(m_pBottomSpacer);
    // The scale-1 image; updateScale swaps in the "@1.5x" or "@2x" variant.
    m_icon = QPixmap(":/resources/images/layout-operationbar/icon_detail.png");
    retranslate();

    // The interval is set once here; the timer runs only between startParticipantPolling and
    // stopParticipantPolling.
    m_timer.setInterval(kPollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CAttendeesButton::slot_timeout);
    connect(&CLoginManager::getInstance(), &CLoginManager::sigLoginTokenChanged, this,
            &CAttendeesButton::slot_tokenChanged);
    connect(CUCMApiManager::getInstance(), &CUCMApiManager::signal_getParticipants_succeed, this,
            &CAttendeesButton::slot_getParticipants_succeed);
    connect(kd_app::models::CLinguist::getInstance(), &kd_app::models::CLinguist::sigLanguageChanged, this,
            &CAttendeesButton::retranslate);
}

CAttendeesButton::~CAttendeesButton() = default;

void CAttendeesButton::retranslate()
{
    m_pCaption->setText(tr("Attendees"));
}

bool CAttendeesButton::canListParticipants()
{
    const CLoginManager &login = CLoginManager::getInstance();
    // Any other server type than "CCM" lists participants, and then only when an account is
    // present.
    return login.getLoginUserInfo().appServerType != "CCM" && login.hasAccount();
}

void CAttendeesButton::startParticipantPolling()
{
    // Forgotten even when polling is refused, so no earlier meeting's count survives into this
    // call.
    forgetParticipants();
    if (!canListParticipants()) {
        return;
    }
    KD_LOG << "start";
    // Asks at once, so the count does not wait a whole interval for the first tick.
    kd_app::views::CAttendessWidgets::requestParticipants();
    m_timer.start();
}

void CAttendeesButton::stopParticipantPolling()
{
    forgetParticipants();
    // Stopping an idle button still clears the count, but logs nothing.
    if (!m_timer.isActive()) {
        return;
    }
    KD_LOG << "stop";
    m_timer.stop();
}

// The kept list belongs to the meeting it was asked for: another call, a
// call to one person included, must not show it.
void CAttendeesButton::forgetParticipants()
{
    CUCMApiManager::getInstance()->clearParticipantList();
    // Zero makes paintEvent draw the icon without a number.
    m_strCount = QStringLiteral("0");
    update();
}

void CAttendeesButton::slot_timeout()
{
    kd_app::views::CAttendessWidgets::requestParticipants();
}

void CAttendeesButton::slot_tokenChanged()
{
    // Only while a call polls: after a call the last meeting's list is no
    // longer ours to read, and the server would refuse it with an error box.
    if (!m_timer.isActive()) {
        return;
    }
    kd_app::views::CAttendessWidgets::requestParticipants();
}

void CAttendeesButton::setShowAllowed(bool allowed)
{
    m_bShowAllowed = allowed;
    // Allowing does not show the button by itself: the next answer with a non-empty list does.
    if (!allowed) {
        hide();
    }
}

void CAttendeesButton::slot_getParticipants_succeed()
{
    // The list is read from the shared manager, which each request refills.
    const int count = CUCMApiManager::getInstance()->getParticipantList().size();
    if (count <= 0) {
        hide();
        return;
    }
    m_strCount = QString::number(count);
    // Shown only if permitted; a non-zero count is still kept for painting.
    setVisible(m_bShowAllowed);
    update();
}

void CAttendeesButton::updateScale(double scale)
{
    m_fScale = scale;
    // At scale 1.5 the caption becomes 132 by 30 and the gap 9.
    m_pCaption->setFixedSize(int(BUTTON_WIDTH * scale), int(CAPTION_HEIGHT * scale));
    m_pBottomSpacer->changeSize(20, int(BOTTOM_GAP * scale), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Three steps: up to 1 gives 12 px, below 2 gives 18 px, and 2 or more gives 24 px.
    const int fontPixels = scale <= 1 ? 12 : (scale < 2 ? 18 : 24);
    m_pCaption->setStyleSheet(QString("color: #fff; font-size: %1px;").arg(fontPixels));
    // The same steps pick the image: none at scale 1, "@1.5x" at 1.25, "@2x" at 2.5.
    const QString variant = scale <= 1 ? QString() : (scale < 2 ? QStringLiteral("@1.5x") : QStringLiteral("@2x"));
    m_icon = QPixmap(QString(":/resources/images/layout-operationbar/icon_detail%1.png").arg(variant));
    // Invalidated so the layout takes in the caption's and spacer's new sizes on the next pass.
    if (layout()) {
        layout()->invalidate();
    }
    update();
}

void CAttendeesButton::enterEvent(QEvent *event)
{
    // Hover colour; leaveEvent puts back the resting one.
    setStyleSheet("background-color:#616161;");
    QWidget::enterEvent(event);
}

void CAttendeesButton::leaveEvent(QEvent *event)
{
    setStyleSheet("background-color:#1c1e20;");
    QWidget::leaveEvent(event);
}

void CAttendeesButton::mousePressEvent(QMouseEvent *event)
{
    // Only the left button makes a click; other buttons do nothing.
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
}

void CAttendeesButton::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A scale not yet set, zero, counts as 1.
    const double s = m_fScale > 0 ? m_fScale : 1.0;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A 28 by 28 icon centred horizontally, 6 from the top; at scale 2 it is 56 square, 12 from
    // the top.
    painter.drawPixmap(QRectF(width() / 2.0 - 14 * s, 6 * s, 28 * s, 28 * s), m_icon, QRectF(m_icon.rect()));
    bool isNumber = false;
    const int count = m_strCount.toInt(&isNumber);
    // A count that is not a number or is zero draws no number.
    if (!isNumber || count <= 0) {
        return;
    }
    const QFont font = m_pCaption->font();
    // Measured with the caption's font, so the number follows the size updateScale set.
    const QRect box = QFontMetrics(font).boundingRect(m_strCount);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The number starts 7 right of the centre, overlapping the icon's right half, in a box 10 px
    // wider than the text.
    painter.drawText(QRectF(width() / 2.0 + 7 * s, 8 * s, box.width() + 10, box.height()), Qt::AlignCenter, m_strCount);
}
