/*
 * Paints each row of the add-contacts list as a round avatar, a cut-off name, and then either a
 * tick box in picker mode or a button whose text follows the row's state. Mouse presses inside
 * those areas become signals. All geometry is fixed offsets multiplied by the scale from
 * updateDpi, and paint and editorEvent both use buttonRect and tickBoxRect, so what is drawn and
 * what reacts to a press always line up. The button's state is read at each paint from the model's
 * roles and from whether a server change for the row's user is pending.
 */
#include "ccontactsadddelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "models/cserverchange.h"
#include "views/contacts/ccontactsaddlistmodel.h"
#include "views/contacts/ccontactsimages.h"

CContactsAddDelegate::CContactsAddDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // The box images are loaded here at the default scale of 1.0, and updateDpi loads them again
    // at the new scale.
    loadImages();
}

CContactsAddDelegate::~CContactsAddDelegate() = default;

void CContactsAddDelegate::loadImages()
{
    m_tickedBox = QPixmap(contactsImageFile(QStringLiteral(":/resources/images/contacts/checkbox_checked.png"),
                                            m_fScale, CContactsImageSuffix::Underscore));
    m_emptyBox = QPixmap(contactsImageFile(QStringLiteral(":/resources/images/contacts/checkbox_unchecked.png"),
                                           m_fScale, CContactsImageSuffix::Underscore));
}

void CContactsAddDelegate::setPickerMode()
{
    m_bPickerMode = true;
}

void CContactsAddDelegate::updateDpi(double scale)
{
    // A zero or negative scale falls back to 1.0, so scaled() never shrinks every rectangle to
    // nothing or flips it.
    m_fScale = scale > 0 ? scale : 1.0;
    // The image files depend on m_fScale, so they are reloaded after it changes.
    loadImages();
}

QRect CContactsAddDelegate::buttonRect(const QRect &itemRect) const
{
    // The button is centred vertically. At scale 1.5 on a 60-pixel row, scaled(24) is 36, so it is
    // 90x36 at left+675 and top+12.
    return QRect(itemRect.left() + scaled(450), itemRect.top() + (itemRect.height() - scaled(24)) / 2, scaled(60),
                 scaled(24));
}

QRect CContactsAddDelegate::tickBoxRect(const QRect &itemRect) const
{
    const int side = scaled(14);
    // At scale 1 on a 40-pixel row, the 14-pixel box sits at left+496 and top+13.
    return QRect(itemRect.left() + scaled(496), itemRect.top() + (itemRect.height() - side) / 2, side, side);
}

void CContactsAddDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect &rect = option.rect;
    // The outer save and restore keep this row's pen, brush, font and hints from leaking into the
    // rows painted after it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->fillRect(rect, QColor("#ffffff"));

    const QRect inset = rect.adjusted(scaled(10), 0, -scaled(10), 0);
    const int picture = scaled(28);
    const QRect pictureRect(inset.left(), inset.top() + (inset.height() - picture) / 2, picture, picture);
    const QPixmap avatar = index.data(CContactsAddListmodel::AvatarRole).value<QPixmap>();
    // A row without an avatar image leaves the circle blank on the white fill.
    if (!avatar.isNull()) {
        QPainterPath round;
        round.addEllipse(pictureRect);
        // A nested save limits the round clip to the avatar alone.
        painter->save();
        painter->setClipPath(round);
        painter->drawPixmap(pictureRect, avatar);
        painter->restore();
    }

    QFont font = painter->font();
    font.setPixelSize(scaled(14));
    painter->setFont(font);
    painter->setPen(QColor("#313131"));
    const QRect side = m_bPickerMode ? tickBoxRect(rect) : buttonRect(rect);
    // The text ends 10 units before whichever box or button is drawn. At scale 1 in button mode,
    // it starts at left+48 and is (left+450)-10-(left+10)-38 = 392 wide.
    const QRect textRect(inset.left() + scaled(38), inset.top(), side.left() - scaled(10) - inset.left() - scaled(38),
                         inset.height());
    const QString name = painter->fontMetrics().elidedText(index.data(CContactsAddListmodel::TextRole).toString(),
                                                           Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, name);

    if (m_bPickerMode) {
        const bool ticked = index.data(CContactsAddListmodel::TickedRole).toBool();
        painter->drawPixmap(side, ticked ? m_tickedBox : m_emptyBox);
    } else {
        font.setPixelSize(scaled(13));
        painter->setFont(font);
        // A pending change is checked before the added mark, so a row shows "Waiting..." even once
        // its added mark is set.
        if (isWaiting(index)) {
            painter->setPen(QColor("#c1c1c1"));
            painter->drawText(side, Qt::AlignCenter, tr("Waiting..."));
        } else if (index.data(CContactsAddListmodel::AddedRole).toBool()) {
            painter->setPen(QColor("#c1c1c1"));
            painter->drawText(side, Qt::AlignCenter, tr("Added"));
        } else {
            // The brush is set only for the "Add" button, and the outer restore clears it again.
            painter->setBrush(QColor("#ffdddd"));
            painter->drawRoundedRect(side, scaled(3), scaled(3));
            painter->setPen(QColor("#f50101"));
            painter->drawText(side, Qt::AlignCenter, tr("Add"));
        }
    }
    painter->restore();
}

// Looks the user id up among the pending server changes; it is static and reads no delegate state.
bool CContactsAddDelegate::isWaiting(const QModelIndex &index)
{
    using kd_app::models::CServerChange;
    const int userId = index.data(CContactsAddListmodel::UserRole).value<ucmuserData>().id;
    return CServerChange::pending(CServerChange::contact(userId)) != nullptr;
}

QSize CContactsAddDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The row height depends only on the scale: 40 at 1.0, 60 at 1.5.
    return QSize(option.rect.width(), scaled(40));
}

bool CContactsAddDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
        // In picker mode, a press inside the tick box is consumed and reported, and nothing else
        // is checked.
        if (m_bPickerMode && tickBoxRect(option.rect).contains(pos)) {
            emit signal_selectUserItem(index);
            return true;
        }
        // A press on an added row, or on one whose change is pending, falls through to the base
        // class, so no second add is signalled while the first is out.
        if (!m_bPickerMode && buttonRect(option.rect).contains(pos) &&
            !index.data(CContactsAddListmodel::AddedRole).toBool() && !isWaiting(index)) {
            emit signal_addContactItem(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
