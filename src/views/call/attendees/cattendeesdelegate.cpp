/*
 * Paints each attendee row itself: a light background, a round avatar on the left when the model
 * has one, and the name cut to fit after it. Every size is a base value multiplied by the scale
 * set from outside, in paint and sizeHint alike.
 */
#include "cattendeesdelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "helpers/cdisplayname.h"
#include "views/call/attendees/cattendeeslistmodel.h"

namespace kd_app {
namespace views {

namespace {

// Base sizes at scale 1; at scale 1.5 a row is 60 high, the avatar 42 and the name starts 57 in.
constexpr int ROW_HEIGHT = 40;
constexpr int SIDE_MARGIN = 10;
constexpr int AVATAR_SIZE = 28;
constexpr int NAME_OFFSET = 38;
constexpr int NAME_PIXELS = 14;

} // namespace

CAttendeesDelegate::CAttendeesDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

CAttendeesDelegate::~CAttendeesDelegate() = default;

void CAttendeesDelegate::setScale(double scale)
{
    // A scale of zero or below becomes 1, so rows never collapse to no height.
    m_fScale = scale > 0 ? scale : 1.0;
}

void CAttendeesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double s = m_fScale;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    // The whole row is filled, so nothing the style draws for selection or hover shows.
    painter->fillRect(option.rect, QColor(0xf7, 0xf7, 0xf7));
    // Only the horizontal margins shrink; the full row height stays for vertical centring.
    const QRect row = option.rect.adjusted(int(SIDE_MARGIN * s), 0, -int(SIDE_MARGIN * s), 0);

    const int avatarSize = int(AVATAR_SIZE * s);
    // Vertically centred: in a 40 high row at scale 1 a 28 avatar starts 6 below the row's top.
    const QRect avatarRect(row.left(), row.top() + (row.height() - avatarSize) / 2, avatarSize, avatarSize);
    const QPixmap avatar = index.data(CAttendeesListmodel::AvatarRole).value<QPixmap>();
    if (!avatar.isNull()) {
        QPainterPath circle;
        // The ellipse inscribed in the square makes the picture round.
        circle.addEllipse(avatarRect);
        painter->setClipPath(circle);
        painter->drawPixmap(avatarRect, avatar);
        // Clipping is switched off before the name is drawn, so the text is not cut by the circle.
        painter->setClipping(false);
    }

    QFont font = option.font;
    // Pixel size, not point size, so the name scales with the rest regardless of screen dots per
    // inch.
    font.setPixelSize(int(NAME_PIXELS * s));
    painter->setFont(font);
    painter->setPen(QColor(0x31, 0x31, 0x31));
    // The name's box begins at the name offset from the row's left edge and ends at the right
    // margin.
    const QRect nameRect = row.adjusted(int(NAME_OFFSET * s), 0, 0, 0);
    // Fitted to the box width with the painter's current font metrics, so an overlong name is cut
    // instead of overrunning.
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      helpers::CDisplayName::fitted(index.data(CAttendeesListmodel::NameRole).toString(),
                                                    painter->fontMetrics(), nameRect.width()));
    painter->restore();
}

QSize CAttendeesDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex & /*index*/) const
{
    // The height scales; the width is whatever the view offers.
    return QSize(option.rect.width(), int(ROW_HEIGHT * m_fScale));
}

} // namespace views
} // namespace kd_app
