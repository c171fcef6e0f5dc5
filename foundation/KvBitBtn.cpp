/*
 * Paints a push button with a picture and a caption, either in a classic frame or through the
 * widget's style. The setters store a value and request a repaint; paintEvent then chooses the
 * painter by asking whether the style hook is registered. Both painters get the picture from
 * CurrentPicture and its place from Placement, which measures the content and leaves the
 * arithmetic to KvPlaceButtonContent. The hook's two flags are shared by all buttons, and changing
 * them does not itself cause a repaint.
 */
#include "foundation/KvBitBtn.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <qdrawutil.h>

namespace foundation {

// Works relative to the corner of c and adds that corner at the end. Across the layout direction
// both parts are centred; along it, margin and spacing decide. A margin of -1 means the content is
// centred, a negative spacing means the free room is shared out.
TKvButtonPlacement KvPlaceButtonContent(const QRect &c, const QSize &glyph, const QSize &text,
                                        TButtonLayout layout, int margin, int spacing,
                                        bool rightToLeft)
{
    // A missing picture or caption takes no room.
    const QSize g = glyph.isValid() ? glyph : QSize(0, 0);
    const QSize t = text.isValid() ? text : QSize(0, 0);
    // Only the horizontal layouts are mirrored; top and bottom are the same in both reading
    // directions.
    if (rightToLeft) {
        if (layout == blGlyphLeft)
            layout = blGlyphRight;
        else if (layout == blGlyphRight)
            layout = blGlyphLeft;
    }
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    QPoint gp, tp;
    if (horizontal) {
        // The added 1 rounds an odd remainder up: a height of 20 and a picture of 15 give 3, not
        // 2.
        gp.setY((c.height() - g.height() + 1) / 2);
        tp.setY((c.height() - t.height() + 1) / 2);
    } else {
        gp.setX((c.width() - g.width() + 1) / 2);
        tp.setX((c.width() - t.width() + 1) / 2);
    }
    // Also overrides a negative spacing, so a lone part is centred: with 100 pixels and a caption
    // of 40 the margin is 30, where sharing out in thirds would give 20.
    if (t.isEmpty() || g.isEmpty())
        spacing = 0;
    const int total = horizontal ? c.width() : c.height();
    const int ge = horizontal ? g.width() : g.height();
    const int te = horizontal ? t.width() : t.height();
    if (margin == -1) {
        if (spacing < 0) {
            // Three equal gaps, with the rounding left at the far end: 100 pixels, a picture of 16
            // and a caption of 40 give 14 for margin and spacing, and 16 remain.
            margin = (total - ge - te) / 3;
            spacing = margin;
        } else {
            // Centres picture, gap and caption as one block: with 100, 16, 4 and 40 the margin is
            // 20.
            margin = (total - (ge + spacing + te) + 1) / 2;
        }
    } else if (spacing < 0) {
        // Centres the caption between the picture and the far edge: with 100 pixels, a margin of
        // 10 and parts of 16 and 40, the spacing is 17 and 17 remain behind the caption.
        spacing = (total - margin - ge - te) / 2;
    }
    int gAt, tAt;
    if (layout == blGlyphLeft || layout == blGlyphTop) {
        gAt = margin;
        tAt = margin + ge + spacing;
    } else {
        // Here the margin counts from the right or bottom edge: with 100 pixels, margin 20, parts
        // of 16 and 40 and spacing 4, the picture starts at 64 and the caption at 20.
        gAt = total - margin - ge;
        tAt = gAt - spacing - te;
    }
    if (horizontal) {
        gp.setX(gAt);
        tp.setX(tAt);
    } else {
        gp.setY(gAt);
        tp.setY(tAt);
    }
    return {gp + c.topLeft(), QRect(tp + c.topLeft(), t)};
}

TKvBitBtn::TKvBitBtn(QWidget *parent) : TKvBitBtnCustom(parent)
{
    FVersion = QStringLiteral("TKvBitBtn v1.0");
    // The style draws a hot form while the mouse is over the button.
    setAttribute(Qt::WA_Hover);
}

void TKvBitBtn::SetImages(TCustomImageList *list)
{
    if (FImages == list)
        return;
    // Cuts both connections to the old list. If they stayed, its later destruction would clear
    // FImages although that already points to the new list.
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = list;
    if (list) {
        connect(list, &TCustomImageList::Changed, this, qOverload<>(&QWidget::update));
        // The button does not own the list, so it must forget the pointer when the list goes;
        // CurrentPicture would otherwise use a dead object.
        connect(list, &QObject::destroyed, this, [this] {
            FImages = nullptr;
            update();
        });
    }
    // sizeHint includes the picture, so the surrounding layout has to ask again.
    updateGeometry();
    update();
}

void TKvBitBtn::SetImageIndex(int index)
{
    if (FImageIndex == index)
        return;
    FImageIndex = index;
    update();
}

void TKvBitBtn::SetDisabledIndex(int index)
{
    if (FDisabledIndex == index)
        return;
    FDisabledIndex = index;
    update();
}

void TKvBitBtn::SetGlyph(const QPixmap &glyph)
{
    // No test for an unchanged value as in the other setters, since QPixmap has no comparison
    // operator.
    FGlyph = glyph;
    updateGeometry();
    update();
}

void TKvBitBtn::SetLayout(TButtonLayout layout)
{
    if (FLayout == layout)
        return;
    FLayout = layout;
    update();
}

void TKvBitBtn::SetMargin(int margin)
{
    if (FMargin == margin)
        return;
    FMargin = margin;
    update();
}

void TKvBitBtn::SetSpacing(int spacing)
{
    if (FSpacing == spacing)
        return;
    FSpacing = spacing;
    update();
}

void TKvBitBtn::SetWordWrap(bool wrap)
{
    if (FWordWrap == wrap)
        return;
    FWordWrap = wrap;
    update();
}

// The image list goes before the glyph, which is used when there is no list or the index is -1.
// With neither, the pixmap stays null and the callers have to check for that.
TKvBitBtn::Picture TKvBitBtn::CurrentPicture() const
{
    Picture p;
    const bool disabled = !isEnabled();
    if (FImages && FImageIndex != -1) {
        if (disabled && FDisabledIndex >= 0) {
            // An image made for the disabled state is shown as it is. Only a normal picture on a
            // disabled button gets greyed set, which tells the painter to convert it.
            p.index = FDisabledIndex;
        } else {
            p.index = FImageIndex;
            p.greyed = disabled;
        }
        p.pixmap = FImages->Pixmap(p.index);
    } else if (!FGlyph.isNull()) {
        p.pixmap = FGlyph;
        p.greyed = disabled;
    }
    return p;
}

// Shared by measuring and drawing. With different flags the caption could wrap differently from
// the rectangle measured for it.
int TKvBitBtn::TextFlags() const
{
    return Qt::AlignCenter | Qt::TextShowMnemonic | (FWordWrap ? Qt::TextWordWrap : 0);
}

QSize TKvBitBtn::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    const Picture pic = CurrentPicture();
    if (!pic.pixmap.isNull()) {
        // Logical size, so a high-resolution pixmap is not counted at its larger pixel count. With
        // a base hint of 80 by 24, a 32 by 32 picture on the left and spacing 4, the result is 116
        // by 40.
        const QSize g = pic.pixmap.deviceIndependentSize().toSize();
        if (FLayout == blGlyphLeft || FLayout == blGlyphRight)
            hint =
                QSize(hint.width() + g.width() + FSpacing, std::max(hint.height(), g.height() + 8));
        else
            hint =
                QSize(std::max(hint.width(), g.width() + 8), hint.height() + g.height() + FSpacing);
    }
    return hint;
}

TKvButtonPlacement TKvBitBtn::Placement(const QRect &Content, const QPixmap &Picture,
                                        const QString &Caption) const
{
    // A missing part is passed as an invalid size, which KvPlaceButtonContent counts as zero.
    const QSize g = Picture.isNull() ? QSize() : Picture.deviceIndependentSize().toSize();
    QSize t;
    if (!Caption.isEmpty())
        t = fontMetrics()
                .boundingRect(QRect(0, 0, Content.width(), Content.height()), TextFlags(), Caption)
                .size();
    return KvPlaceButtonContent(Content, g, t, FLayout, FMargin, FSpacing,
                                layoutDirection() == Qt::RightToLeft);
}

void TKvBitBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Asked at each paint, so registering or removing the hook shows from the next repaint on.
    if (TKvBitBtnStyleHook::Registered())
        TKvBitBtnStyleHook::Paint(*this, painter);
    else
        paintClassic(painter);
}

void TKvBitBtn::paintClassic(QPainter &painter)
{
    const QPalette &pal = palette();
    const bool down = isDown();
    QRect frame = rect();
    // A focused or default button has a window-frame rectangle around its frame.
    if (hasFocus() || isDefault()) {
        painter.setPen(pal.color(QPalette::WindowText));
        painter.setBrush(Qt::NoBrush);
        // One pixel less in width and height, because a one-pixel outline reaches one beyond the
        // rectangle given. The frame then shrinks so that the button face does not cover the line.
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        frame.adjust(1, 1, -1, -1);
    }
    const QBrush face = pal.brush(QPalette::Button);
    qDrawWinButton(&painter, frame, pal, down, &face);
    QRect content = frame.adjusted(2, 2, -2, -2);
    // Picture and caption move with the pressed face. The focus rectangle below is taken from
    // rect() and stays in place.
    if (down)
        content.translate(1, 1);
    Picture pic = CurrentPicture();
    if (pic.greyed && !pic.pixmap.isNull()) {
        QStyleOption opt;
        opt.initFrom(this);
        pic.pixmap = style()->generatedIconPixmap(QIcon::Disabled, pic.pixmap, &opt);
    }
    const QString caption = text();
    const TKvButtonPlacement place = Placement(content, pic.pixmap, caption);
    if (!pic.pixmap.isNull())
        painter.drawPixmap(place.glyph, pic.pixmap);
    if (!caption.isEmpty()) {
        painter.setFont(font());
        if (isEnabled()) {
            painter.setPen(pal.color(QPalette::ButtonText));
            painter.drawText(place.caption, TextFlags(), caption);
        } else {
            // Embossed: the highlight one pixel right and down, the shadow in place.
            painter.setPen(pal.color(QPalette::Light));
            // Drawn first, so that the dark text lies on top where the two overlap.
            painter.drawText(place.caption.translated(1, 1), TextFlags(), caption);
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawText(place.caption, TextFlags(), caption);
        }
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// ---------------------------------------------------------------------------
// The style hook

namespace {

// A flag and not a count: one Unregister ends the hook however often Register was called.
bool hookRegistered = false;
// False means the buttons are drawn under a skin: Paint then takes the caption colour from the
// application's palette and leaves out the focus rectangle.
bool systemStyle = true;

} // namespace

void TKvBitBtnStyleHook::Register()
{
    hookRegistered = true;
}

void TKvBitBtnStyleHook::Unregister()
{
    hookRegistered = false;
}

bool TKvBitBtnStyleHook::Registered()
{
    return hookRegistered;
}

void TKvBitBtnStyleHook::SetSystemStyle(bool System)
{
    systemStyle = System;
}

bool TKvBitBtnStyleHook::SystemStyle()
{
    return systemStyle;
}

// The order of the tests is the precedence. A focused button under the mouse is bsHot, and a
// pressed one is bsPressed whatever else holds.
TKvBitBtnStyleHook::TState TKvBitBtnStyleHook::StateOf(bool Enabled, bool Down, bool Hot,
                                                       bool Defaulted)
{
    if (!Enabled)
        return bsDisabled;
    if (Down)
        return bsPressed;
    if (Hot)
        return bsHot;
    if (Defaulted)
        return bsDefaulted;
    return bsNormal;
}

void TKvBitBtnStyleHook::Paint(TKvBitBtn &Button, QPainter &Painter)
{
    QStyle *style = Button.style();
    QStyleOptionButton opt;
    opt.initFrom(&Button);
    // One form of the push button, as the style draws it.
    const TState state = StateOf(Button.isEnabled(), Button.isDown(), Button.underMouse(),
                                 Button.hasFocus() || Button.isDefault());
    // initFrom has copied the widget's real state, in which several of these can be set together.
    // They are cleared so that the switch turns on only those of the one chosen form.
    opt.state &= ~(QStyle::State_Sunken | QStyle::State_MouseOver | QStyle::State_HasFocus |
                   QStyle::State_Raised);
    opt.features = QStyleOptionButton::None;
    switch (state) {
    case bsDisabled:
        opt.state &= ~QStyle::State_Enabled;
        opt.state |= QStyle::State_Raised;
        break;
    case bsPressed:
        opt.state |= QStyle::State_Sunken;
        break;
    case bsHot:
        opt.state |= QStyle::State_MouseOver | QStyle::State_Raised;
        break;
    case bsDefaulted:
        opt.features |= QStyleOptionButton::DefaultButton;
        opt.state |= QStyle::State_Raised;
        if (Button.hasFocus())
            opt.state |= QStyle::State_HasFocus;
        break;
    case bsNormal:
        opt.state |= QStyle::State_Raised;
        break;
    }
    // Only the bevel is left to the style; picture and caption follow below, placed by the
    // button's own layout, margin and spacing.
    style->drawControl(QStyle::CE_PushButtonBevel, &opt, &Painter, &Button);

    const QRect content = style->subElementRect(QStyle::SE_PushButtonContents, &opt, &Button);
    TKvBitBtn::Picture pic = Button.CurrentPicture();
    if (pic.greyed && !pic.pixmap.isNull())
        pic.pixmap = style->generatedIconPixmap(QIcon::Disabled, pic.pixmap, &opt);
    const QString caption = Button.text();
    const TKvButtonPlacement place = Button.Placement(content, pic.pixmap, caption);
    if (!pic.pixmap.isNull())
        Painter.drawPixmap(place.glyph, pic.pixmap);
    if (!caption.isEmpty()) {
        // A disabled button, or any under a skin, takes the style's text colour for
        // its state; otherwise the button's own font colour.
        QPalette pal = Button.palette();
        if (!Button.isEnabled() || !systemStyle) {
            // The application's palette for this kind of widget, without colours set on the button
            // itself. Only the local copy in pal is changed.
            const QPalette styled = QApplication::palette(&Button);
            const QPalette::ColorGroup group =
                Button.isEnabled() ? QPalette::Active : QPalette::Disabled;
            pal.setColor(QPalette::ButtonText, styled.color(group, QPalette::ButtonText));
        }
        Painter.setPen(pal.color(QPalette::ButtonText));
        Painter.setFont(Button.font());
        Painter.drawText(place.caption, Button.TextFlags(), caption);
    }
    if (Button.hasFocus() && systemStyle) {
        QStyleOptionFocusRect focus;
        focus.initFrom(&Button);
        focus.rect = content;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &Painter, &Button);
    }
}

} // namespace foundation
