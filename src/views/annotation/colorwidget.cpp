/*
 * Runs the picker for the annotation pen and marker: each of the eight colour buttons and four
 * size buttons calls chooseColor or chooseSize with its fixed index. Those store the pick for the
 * tool that m_bMarkerMode selects, restyle the buttons from that tool's palette or redraw the size
 * dots, and emit changeColor or changeSize, which is how the drawing side learns of the pick.
 * Flipping m_bMarkerMode changes what getColor and getSize return, and refreshSelectedState then
 * maps the kept values back onto the buttons. onDpiChanged scales the widget and reloads the dots
 * for m_fStretchFactor.
 */
#include "colorwidget.h"

#include <QIcon>

#include "helpers/clogformat.h"
#include "helpers/cscaledpixmap.h"
#include "ui_colorwidget.h"

namespace kd_app {
namespace views {

namespace {

const char kImageFolder[] = ":/resources/images/ScreenDrawing/";
const char kChosenHex[] = "#4381ff";
// Button indices in palette order, used for the pen palette's special looks: white is 1, yellow 4
// and orange 5.
constexpr int kWhite = 1;
constexpr int kYellow = 4;
constexpr int kOrange = 5;
// The side of a size button's dot at display scale 1.
constexpr int kSizeIconSide = 20;
// The order in which a refresh looks for the served colour, by button.
constexpr int kRefreshOrder[] = {0, 1, 2, 3, 5, 4, 6, 7};

QString colorImage(const PaletteColor &color)
{
    return QString::fromLatin1(kImageFolder) + "color_" + QString::fromLatin1(color.name) + "_default.png";
}

// The number is 1-based: sizeIcon(true, 2) gives the path ending in "size_click_2.png".
QString sizeIcon(bool chosen, int number)
{
    return QString::fromLatin1(kImageFolder) + (chosen ? "size_click_" : "size_default_") + QString::number(number) +
           ".png";
}

QColor toColor(const PaletteColor &color, int alpha)
{
    return QColor(color.red, color.green, color.blue, alpha);
}

} // namespace

// std::array::at throws std::out_of_range for an index outside 0 to 7. Pen colours are opaque at
// alpha 255; markerColor below uses alpha 80.
QColor penColor(int index)
{
    return toColor(PEN_PALETTE.at(size_t(index)), PEN_ALPHA);
}

QColor markerColor(int index)
{
    return toColor(MARKER_PALETTE.at(size_t(index)), MARKER_ALPHA);
}

// Both tools start at index 0, a black pen and a yellow marker, and the header starts the sizes at
// 3 and 4.
ColorWidget::ColorWidget(QWidget *parent)
    : CBaseWgt(parent), m_pUi(std::make_unique<Ui::ColorWidget>()), m_penColor(penColor(0)),
      m_markerColor(markerColor(0))
{
    m_pUi->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // Only black is styled as chosen here; the other buttons keep their designed look until the
    // first chooseColor.
    m_pUi->color_black->setStyleSheet(QStringLiteral("border:2px solid #4381ff;background-image: url(") +
                                      colorImage(PEN_PALETTE[0]) + QStringLiteral(");"));

    connect(m_pUi->color_black, &QPushButton::clicked, this, &ColorWidget::onClickedBlackColor);
    connect(m_pUi->color_white, &QPushButton::clicked, this, &ColorWidget::onClickedWhiteColor);
    connect(m_pUi->color_blue, &QPushButton::clicked, this, &ColorWidget::onClickedBlueColor);
    connect(m_pUi->color_green, &QPushButton::clicked, this, &ColorWidget::onClickedGreenColor);
    connect(m_pUi->color_yellow, &QPushButton::clicked, this, &ColorWidget::onClickedYellowColor);
    connect(m_pUi->color_orange, &QPushButton::clicked, this, &ColorWidget::onClickedOrangleColor);
    connect(m_pUi->color_red, &QPushButton::clicked, this, &ColorWidget::onClickedRedColor);
    connect(m_pUi->color_purple, &QPushButton::clicked, this, &ColorWidget::onClickedPurpleColor);
    connect(m_pUi->size_1, &QPushButton::clicked, this, &ColorWidget::onButtonSize1Clicked);
    connect(m_pUi->size_2, &QPushButton::clicked, this, &ColorWidget::onButtonSize2Clicked);
    connect(m_pUi->size_3, &QPushButton::clicked, this, &ColorWidget::onButtonSize3Clicked);
    connect(m_pUi->size_4, &QPushButton::clicked, this, &ColorWidget::onButtonSize4Clicked);
}

ColorWidget::~ColorWidget() = default;

std::array<QPushButton *, PALETTE_SIZE> ColorWidget::colorButtons() const
{
    // This order must match the palettes' order: chooseColor styles button i from palette entry i.
    return {{m_pUi->color_black, m_pUi->color_white, m_pUi->color_blue, m_pUi->color_green, m_pUi->color_yellow,
             m_pUi->color_orange, m_pUi->color_red, m_pUi->color_purple}};
}

std::array<QPushButton *, 4> ColorWidget::sizeButtons() const
{
    return {{m_pUi->size_1, m_pUi->size_2, m_pUi->size_3, m_pUi->size_4}};
}

QColor ColorWidget::getColor() const
{
    return m_bMarkerMode ? m_markerColor : m_penColor;
}

quint16 ColorWidget::getSize() const
{
    return m_bMarkerMode ? m_nMarkerSize : m_nPenSize;
}

void ColorWidget::chooseColor(int index)
{
    if (m_bMarkerMode) {
        m_markerColor = markerColor(index);
    } else {
        m_penColor = penColor(index);
    }
    const std::array<PaletteColor, PALETTE_SIZE> &palette = m_bMarkerMode ? MARKER_PALETTE : PEN_PALETTE;
    const std::array<QPushButton *, PALETTE_SIZE> buttons = colorButtons();
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const PaletteColor &color = palette[size_t(i)];
        // The chosen button is framed in #4381ff; each of the others gets a frame in its own
        // colour, which blends into its picture.
        const QString border = QString::fromLatin1(i == index ? kChosenHex : color.hex);
        QString style =
            "border:2px solid " + border + ";background-image: url(" + colorImage(color) + QStringLiteral(");");
        // White on the pen palette needs its own look: a white border on a
        // white picture vanishes, and the chosen one is drawn plain.
        if (!m_bMarkerMode && i == kWhite) {
            style = i == index ? QStringLiteral("border:2px solid #4381ff;background-color: #ffffff;")
                               : "border:2px solid #ffffff;border-image: url(" + colorImage(color) + ");";
        }
        // With the pen's yellow chosen, the orange button is restyled as "border:2px solid
        // #ff8517;border-image: url(…color_orange_default.png);", using border-image in place of
        // background-image.
        if (!m_bMarkerMode && index == kYellow && i == kOrange) {
            style = "border:2px solid #ff8517;border-image: url(" + colorImage(color) + ");";
        }
        buttons[size_t(i)]->setStyleSheet(style);
    }
    // Emitted even when the index was already chosen, so refreshSelectedState re-announces the
    // current pick.
    emit changeColor();
}

void ColorWidget::chooseSize(int index)
{
    if (m_bMarkerMode) {
        // There is no bounds check, so the index must be 0 to 3; index 2 gives a marker size of 12
        // or a pen size of 9.
        m_nMarkerSize = MARKER_SIZES[size_t(index)];
    } else {
        m_nPenSize = PEN_SIZES[size_t(index)];
    }
    showSizeIcons(index);
    emit changeSize();
}

void ColorWidget::showSizeIcons(int chosen)
{
    // Kept so that onDpiChanged can redraw the same button as chosen.
    m_nShownSize = chosen;
    // Qt never draws an icon's picture larger than the file: the dots come in
    // a file for each display scale.
    const std::array<QPushButton *, 4> buttons = sizeButtons();
    for (int i = 0; i < 4; ++i) {
        buttons[size_t(i)]->setIcon(
            QIcon(helpers::CScaledPixmap::load(sizeIcon(i == chosen, i + 1), m_fStretchFactor)));
    }
}

void ColorWidget::refreshSelectedState()
{
    // The kept colours are only ever set from penColor and markerColor, so one entry matches and
    // chooseColor runs and emits changeColor. QColor equality includes alpha, and both sides carry
    // the same tool's alpha.
    const QColor color = getColor();
    for (int index : kRefreshOrder) {
        if (color == (m_bMarkerMode ? markerColor(index) : penColor(index))) {
            chooseColor(index);
            break;
        }
    }
    // The sizes likewise come only from the two size arrays, so chooseSize runs once and emits
    // changeSize.
    const quint16 lineSize = getSize();
    const std::array<quint16, 4> &sizes = m_bMarkerMode ? MARKER_SIZES : PEN_SIZES;
    for (int i = 0; i < 4; ++i) {
        if (sizes[size_t(i)] == lineSize) {
            chooseSize(i);
            break;
        }
    }
}

void ColorWidget::onClickedBlackColor()
{
    chooseColor(0);
}

void ColorWidget::onClickedWhiteColor()
{
    chooseColor(1);
}

void ColorWidget::onClickedBlueColor()
{
    chooseColor(2);
}

void ColorWidget::onClickedGreenColor()
{
    chooseColor(3);
}

void ColorWidget::onClickedYellowColor()
{
    chooseColor(4);
}

void ColorWidget::onClickedOrangleColor()
{
    chooseColor(5);
}

void ColorWidget::onClickedRedColor()
{
    chooseColor(6);
}

void ColorWidget::onClickedPurpleColor()
{
    chooseColor(7);
}

void ColorWidget::onButtonSize1Clicked()
{
    chooseSize(0);
}

void ColorWidget::onButtonSize2Clicked()
{
    chooseSize(1);
}

void ColorWidget::onButtonSize3Clicked()
{
    chooseSize(2);
}

void ColorWidget::onButtonSize4Clicked()
{
    chooseSize(3);
}

void ColorWidget::onDpiChanged()
{
    KD_LOG << "ColorWidget onDpiChanged";
    const double s = m_fStretchFactor;
    // The design size is 248 by 184, with 36-pixel buttons and 20-pixel dots, each cut to whole
    // pixels after scaling: at 1.25 that gives 310 by 230, 45 and 25.
    setFixedSize(int(248 * s), int(184 * s));
    const int side = int(36 * s);
    for (QPushButton *button : colorButtons()) {
        button->setMinimumSize(side, side);
        button->setMaximumSize(side, side);
    }
    // The dots show the pens' sizes: they grow with the buttons around them.
    const int dot = int(kSizeIconSide * s);
    for (QPushButton *button : sizeButtons()) {
        button->setMinimumSize(side, side);
        button->setMaximumSize(side, side);
        button->setIconSize(QSize(dot, dot));
    }
    // Reloaded because the pictures are picked for the scale factor, not merely drawn larger.
    showSizeIcons(m_nShownSize);
}

} // namespace views
} // namespace kd_app
