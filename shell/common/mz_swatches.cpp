/*
 * Keeps a dialog's colour swatches in step with the colour chosen for them. SetColorSwatch is the
 * central step: it sets the panel's colour, caption and Tag, shows or hides the reset button, and
 * fills the alpha image if one is attached. PickSwatchColor reads the present value, runs a picker
 * and feeds the result back through SetColorSwatch. The alpha image is found as the panel's first
 * child widget, so it must be attached while the panel is still empty, and before a colour is set
 * if it is to show that colour.
 */
#include "shell/common/mz_swatches.h"

#include "foundation/colorutils.h"
#include "foundation/stringsu.h"
#include "platform/ColorPalette.h"
#include "shell/services.h"

#include <QApplication>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace shell {

namespace {

void paintPanel(QWidget *Panel, int Color)
{
    // Button face is the interface style's, so "Default" looks like a button.
    QPalette p = Panel->palette();
    p.setColor(QPalette::Window, Color == platform::clBtnFace
                                     ? QApplication::palette(Panel).color(QPalette::Button)
                                     : platform::toQColor(Color));
    Panel->setPalette(p);
    // A label doesn't fill its background by itself; without this the Window colour would not
    // show.
    Panel->setAutoFillBackground(true);
}

bool pickColorValue(QWidget *Owner, int &Color)
{
    if (const auto &pick = Hooks().WebTools.PickColorValue)
        return pick(Owner, Color);
    // The dialog needs a real colour to start from, so no colour opens it on white.
    const QColor start =
        Color == foundation::kNoColor ? QColor(Qt::white) : platform::toQColor(Color);
    const QColor chosen = QColorDialog::getColor(start, Owner);
    if (!chosen.isValid())
        return false;
    Color = platform::fromQColor(chosen);
    return true;
}

} // namespace

// Until the colour picker is installed, the toolkit's dialog picks.
bool PickColorText(QWidget *Owner, QString &Text)
{
    if (const auto &pick = Hooks().WebTools.PickColor)
        return pick(Owner, Text, QString(), QString());
    QString alpha, hex;
    foundation::ColorValueToHexEx(Text, alpha, hex);
    QColor start = hex.isEmpty() ? QColor(Qt::white) : QColor(hex);
    // A text without an alpha part starts fully opaque, since AlphaFromText gives 255 for empty
    // text.
    start.setAlpha(AlphaFromText(alpha));
    const QColor chosen =
        QColorDialog::getColor(start, Owner, QString(), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid())
        return false;
    // An opaque colour is written as plain upper-case hex. Otherwise the alpha goes in as a
    // fraction rounded to two decimals: 128 is 0.50196 and is passed as 0.5.
    if (chosen.alpha() == 255)
        Text = chosen.name(QColor::HexRgb).toUpper();
    else
        Text = foundation::FormatColorValue(
            platform::fromQColor(chosen), 3,
            QString::number(std::round(chosen.alphaF() * 100) / 100, 'g', 3));
    return true;
}

// ---------------------------------------------------------------------------
// TAlphaColorImage

TAlphaColorImage::TAlphaColorImage(QWidget *Parent)
    : QLabel(Parent), SelectedColor(foundation::kNoColor)
{
    // The picture follows the control's size, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

QImage TAlphaColorImage::DrawGrid(const QSize &Size) const
{
    // Grey squares of 6 pixels over white, the top left one grey, then the colour on top. At alpha
    // 255 the colour hides the squares; at lower values they show through. The alpha is clamped
    // because SelectedAlpha is a public field that can be set to anything.
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    constexpr int square = 6;
    for (int row = 0; row * square < Size.height(); ++row)
        for (int col = 0; col * square < Size.width(); ++col)
            if ((row + col) % 2 == 0)
                painter.fillRect(col * square, row * square, square, square,
                                 QColor(0xBF, 0xBF, 0xBF));
    QColor over = platform::toQColor(SelectedColor);
    over.setAlpha(qBound(0, SelectedAlpha, 255));
    painter.fillRect(QRect(QPoint(0, 0), Size), over);
    return image;
}

void TAlphaColorImage::GenerateDrawGrid()
{
    // Clearing removes the previous picture, which would otherwise stay after the colour is taken
    // away. An empty size has no pixels to paint on.
    if (SelectedColorString.isEmpty() || SelectedColor == foundation::kNoColor ||
        size().isEmpty()) {
        clear();
        return;
    }
    setPixmap(QPixmap::fromImage(DrawGrid(size())));
}

void TAlphaColorImage::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    // Letting go outside the control cancels the click, as with a button.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}

void TAlphaColorImage::resizeEvent(QResizeEvent *Event)
{
    QLabel::resizeEvent(Event);
    // The picture is made for one exact size, so each new size needs a new one; an image given its
    // colour before it was laid out gets its picture here.
    GenerateDrawGrid();
}

// ---------------------------------------------------------------------------
// TSwatchPanel

TSwatchPanel::TSwatchPanel(QWidget *Parent) : QLabel(Parent), FColor(platform::clBtnFace)
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // A label takes no focus by default, and without focus the key handler would never run.
    setFocusPolicy(Qt::StrongFocus);
    paintPanel(this, FColor);
}

void TSwatchPanel::SetColor(int Color)
{
    FColor = Color;
    paintPanel(this, Color);
}

void TSwatchPanel::mouseReleaseEvent(QMouseEvent *Event)
{
    QLabel::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}

void TSwatchPanel::keyPressEvent(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the number pad arrives with KeypadModifier, so it must be let through too.
        // Combinations such as Ctrl+Enter go on to the base class.
        if (Event->modifiers() == Qt::NoModifier || Event->modifiers() == Qt::KeypadModifier) {
            emit clicked();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(Event);
}

void TSwatchPanel::focusInEvent(QFocusEvent *Event)
{
    QLabel::focusInEvent(Event);
    // The frame says where the keyboard is.
    setFrameShadow(QFrame::Plain);
    setLineWidth(2);
}

void TSwatchPanel::focusOutEvent(QFocusEvent *Event)
{
    QLabel::focusOutEvent(Event);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
}

// ---------------------------------------------------------------------------
// The routines

int AlphaFromText(const QString &Alpha)
{
    // Empty text has to be handled before parsing: it means opaque, while text that fails to parse
    // ends up as 0.
    if (Alpha.trimmed().isEmpty())
        return 255;
    bool ok = false;
    double a = Alpha.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(a) || a < 0)
        a = 0;
    if (a > 1)
        a = 1;
    // 0.5 gives 127.5, which rounds to 128.
    return int(std::lround(a * 255));
}

void SetColorSwatch(TSwatchPanel *Panel, int Color, const QString &ColorText)
{
    if (!Panel)
        return;
    TAlphaColorImage *image = GetSwatchAlphaImage(Panel);
    QToolButton *reset = FindSwatchDefaultButton(Panel);
    // Without a colour, panel and image are both emptied, so that GetSwatchColor and
    // GetSwatchColorText agree that nothing is chosen.
    if (Color == foundation::kNoColor) {
        Panel->SetColor(platform::clBtnFace);
        Panel->setText(foundation::strDefault);
        Panel->Tag = 1;
        if (reset)
            reset->hide();
        if (image) {
            image->SelectedColorString.clear();
            image->SelectedColor = foundation::kNoColor;
            image->SelectedAlpha = 255;
            image->clear();
        }
        return;
    }
    // The panel takes Color even when an image covers it, because GetSwatchColor reads the panel
    // and not the image.
    Panel->SetColor(Color);
    Panel->setText(QString());
    Panel->Tag = 0;
    if (reset)
        reset->show();
    if (!image)
        return;
    // The image takes its colour from the text, not from Color, so a caller passing both must make
    // them match, as PickSwatchColor does.
    if (!ColorText.isEmpty()) {
        QString alpha, hex;
        foundation::ColorValueToHexEx(ColorText, alpha, hex);
        image->SelectedColorString = ColorText;
        image->SelectedColor = foundation::HexToColor(hex);
        image->SelectedAlpha = AlphaFromText(alpha);
    } else {
        image->SelectedColorString = foundation::ColorToHex(Color);
        image->SelectedColor = Color;
        image->SelectedAlpha = 255;
    }
    image->GenerateDrawGrid();
}

int GetSwatchColor(const TSwatchPanel *Panel)
{
    // Tag decides, not the stored colour: after a reset the panel holds button face, which would
    // otherwise come back as a chosen colour.
    if (!Panel || Panel->Tag != 0)
        return foundation::kNoColor;
    return Panel->Color();
}

void GetSwatchColorText(const TSwatchPanel *Panel, QString &Text)
{
    // The image's text comes first because it carries the alpha, which the panel's colour integer
    // would lose.
    if (TAlphaColorImage *image = GetSwatchAlphaImage(Panel)) {
        Text = image->SelectedColorString;
        return;
    }
    Text = foundation::ColorToHex(GetSwatchColor(Panel));
}

void PickSwatchColor(TSwatchPanel *Panel)
{
    if (!Panel)
        return;
    if (TAlphaColorImage *image = GetSwatchAlphaImage(Panel)) {
        // The picker works on a copy, so cancelling leaves the swatch as it was.
        QString text = image->SelectedColorString;
        if (!PickColorText(Panel->window(), text))
            return;
        QString alpha, hex;
        foundation::ColorValueToHexEx(text, alpha, hex);
        SetColorSwatch(Panel, foundation::HexToColor(hex), text);
        return;
    }
    int color = GetSwatchColor(Panel);
    if (pickColorValue(Panel->window(), color))
        SetColorSwatch(Panel, color);
}

void AttachAlphaColorImage(TSwatchPanel *Panel)
{
    // Any existing child widget stops this, so a second call does nothing and the image is sure to
    // be the first child that GetSwatchAlphaImage looks for.
    if (!Panel || !Panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
        return;
    auto *image = new TAlphaColorImage(Panel);
    auto *fill = new QHBoxLayout(Panel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(image);
    // The image covers the panel, so it passes its clicks on.
    QObject::connect(image, &TAlphaColorImage::clicked, Panel, &TSwatchPanel::clicked);
    // A child added to a panel already on screen stays hidden until it is shown.
    image->show();
}

TAlphaColorImage *GetSwatchAlphaImage(const TSwatchPanel *Panel)
{
    if (!Panel)
        return nullptr;
    const QList<QWidget *> children = Panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The layout is a child too but no widget, so it isn't in the list. A first child of another
    // type gives null.
    return children.isEmpty() ? nullptr : qobject_cast<TAlphaColorImage *>(children.first());
}

bool HasSwatchAlphaImage(const TSwatchPanel *Panel)
{
    return GetSwatchAlphaImage(Panel) != nullptr;
}

QToolButton *FindSwatchDefaultButton(const TSwatchPanel *Panel)
{
    // The first three characters are a prefix to cut off; a name no longer than that leaves
    // nothing to identify the button.
    if (!Panel || Panel->objectName().size() <= 3)
        return nullptr;
    const QString name = QStringLiteral("btnDef") + Panel->objectName().mid(3);
    // The search covers the whole window, so the button may sit in a different container from the
    // panel.
    QWidget *owner = Panel->window();
    for (QObject *candidate : owner->findChildren<QObject *>(name))
        if (auto *button = qobject_cast<QToolButton *>(candidate))
            return button;
    return nullptr;
}

} // namespace shell
