/*
 * Paints each cell of the participants grid: a user cell shows the avatar with the name below it,
 * and an add cell shows the add image with its caption. Both images are loaded at scale 1.0 and
 * loaded again by updateDpi at the current scale. In a read-only grid, or when the mouse is not
 * over the cell, the removal mark is left off. nameLines fits a name into at most two lines of the
 * cell's width.
 */
#include "cconferencesdelegate.h"

#include <QPainter>

#include "helpers/cdisplayname.h"
#include "views/conferences/cconferencesimages.h"
#include "views/conferences/cconferencestablemodel.h"

CConferencesDelegate::CConferencesDelegate(QObject *parent)
    : QStyledItemDelegate(parent),
      m_addImage(conferencesImage(QStringLiteral(":/resources/images/conferences/btn_add.png"), 1.0)),
      m_removeMark(conferencesImage(QStringLiteral(":/resources/images/conferences/icon_deletepeople.png"), 1.0))
{
}

CConferencesDelegate::~CConferencesDelegate() = default;

void CConferencesDelegate::updateDpi(double scale)
{
    m_fScale = scale > 0 ? scale : 1.0;
    m_addImage = QPixmap(conferencesImage(QStringLiteral(":/resources/images/conferences/btn_add.png"), m_fScale));
    m_removeMark =
        QPixmap(conferencesImage(QStringLiteral(":/resources/images/conferences/icon_deletepeople.png"), m_fScale));
}

void CConferencesDelegate::setReadOnly()
{
    m_bReadOnly = true;
}

QSize CConferencesDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The option and index are ignored, so every cell gets the same scaled 48 by 68 size.
    return QSize(scaled(48), scaled(68));
}

void CConferencesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text =
        kd_app::helpers::CDisplayName::isolated(index.data(CConferencesTablemodel::NameRole).toString());
    const int kind = index.data(CConferencesTablemodel::KindRole).toInt();
    const QVariant avatarData = index.data(CConferencesTablemodel::AvatarRole);
    const QPixmap avatar = avatarData.canConvert<QPixmap>() ? avatarData.value<QPixmap>() : QPixmap();

    painter->setRenderHint(QPainter::Antialiasing);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor("#f7f7f7"));
    painter->drawRect(option.rect);
    painter->restore();

    // The cell is inset by 10 on each side, and the 28 by 28 picture sits at the inset's top-left
    // corner.
    QRect area = option.rect.adjusted(scaled(10), scaled(10), -scaled(10), -scaled(10));
    const QRect picture(area.topLeft(), QSize(scaled(28), scaled(28)));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = painter->font();
    font.setPixelSize(scaled(12));
    painter->setFont(font);
    if (kind == conferencesItemData::User) {
        painter->setPen(QColor("#313131"));
        painter->drawPixmap(picture, avatar);
        if ((option.state & QStyle::State_MouseOver) && !m_bReadOnly) {
            painter->fillRect(picture, QColor(0, 0, 0, 80));
            // A 20 by 20 mark inset by 4 fills the middle of the 28 by 28 picture, since 4 + 20 +
            // 4 = 28.
            const QRect mark(area.left() + scaled(4), area.top() + scaled(4), scaled(20), scaled(20));
            painter->drawPixmap(mark, m_removeMark);
        }
        // The name may use the cell's whole width under the avatar, down to
        // the cell's edge; the whole name is the cell's tool tip.
        const QRect lines(option.rect.left() + scaled(4), area.top() + scaled(28), option.rect.width() - scaled(8),
                          option.rect.bottom() - area.top() - scaled(28));
        painter->drawText(lines, Qt::AlignHCenter | Qt::AlignVCenter,
                          nameLines(text, painter->fontMetrics(), lines.width()).join(QLatin1Char('\n')));
    } else if (kind == conferencesItemData::AddCell) {
        painter->setPen(QColor("#c91700"));
        painter->drawPixmap(picture, m_addImage);
        area.setTop(area.top() + scaled(28));
        // The add caption is drawn on one line without wrapping, in the area below the picture.
        painter->drawText(area, Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
    painter->restore();
}

QStringList CConferencesDelegate::nameLines(const QString &name, const QFontMetrics &metrics, int width)
{
    const QString whole = name.simplified();
    if (metrics.horizontalAdvance(whole) <= width) {
        return {whole};
    }
    int fits = 0;
    // Counts how many leading characters fit. Each step measures the whole prefix again.
    while (fits < whole.size() && metrics.horizontalAdvance(whole.left(fits + 1)) <= width) {
        ++fits;
    }
    // The search runs backward from index fits, so a space right after the fitting prefix also
    // counts. For example, "Anna Maria Kowalska" with room for 12 characters gives fits 12, a
    // space at 10, and the lines "Anna Maria" and "Kowalska".
    const int space = whole.lastIndexOf(QLatin1Char(' '), fits);
    // With no usable space, the cut falls at the fit count but never below 1, so the first line is
    // never empty.
    const int cut = space > 0 ? space : qMax(fits, 1);
    // Family names alike often differ at their end only (Kowalski, Kowalczyk):
    // the second line keeps both ends.
    return {whole.left(cut).trimmed(), metrics.elidedText(whole.mid(cut).trimmed(), Qt::ElideMiddle, width)};
}
