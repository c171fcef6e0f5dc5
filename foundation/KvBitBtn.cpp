#include "foundation/KvBitBtn.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace foundation {

TKvButtonPlacement KvPlaceButtonContent(const QRect &c, const QSize &glyph, const QSize &text,
                                        TButtonLayout layout, int margin, int spacing,
                                        bool rightToLeft)
{
    // A missing picture or caption takes no room.
    const QSize g = glyph.isValid() ? glyph : QSize(0, 0);
    const QSize t = text.isValid() ? text : QSize(0, 0);
    if (rightToLeft) {
        if (layout == blGlyphLeft)
            layout = blGlyphRight;
        else if (layout == blGlyphRight)
            layout = blGlyphLeft;
    }
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    QPoint gp, tp;
    if (horizontal) {
        gp.setY((c.height() - g.height() + 1) / 2);
        tp.setY((c.height() - t.height() + 1) / 2);
    } else {
        gp.setX((c.width() - g.width() + 1) / 2);
        tp.setX((c.width() - t.width() + 1) / 2);
    }
    if (t.isEmpty() || g.isEmpty())
        spacing = 0;
    const int total = horizontal ? c.width() : c.height();
    const int ge = horizontal ? g.width() : g.height();
    const int te = horizontal ? t.width() : t.height();
    if (margin == -1) {
        if (spacing < 0) {
            margin = (total - ge - te) / 3;
            spacing = margin;
        } else {
            margin = (total - (ge + spacing + te) + 1) / 2;
        }
    } else if (spacing < 0) {
        spacing = (total - margin - ge - te) / 2;
    }
    int gAt, tAt;
    if (layout == blGlyphLeft || layout == blGlyphTop) {
        gAt = margin;
        tAt = margin + ge + spacing;
    } else {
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
}

void TKvBitBtn::SetImages(TCustomImageList *list)
{
    if (FImages == list)
        return;
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = list;
    if (list) {
        connect(list, &TCustomImageList::Changed, this, qOverload<>(&QWidget::update));
        connect(list, &QObject::destroyed, this, [this] {
            FImages = nullptr;
            update();
        });
    }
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

TKvBitBtn::Picture TKvBitBtn::CurrentPicture() const
{
    Picture p;
    const bool disabled = !isEnabled();
    if (FImages && FImageIndex != -1) {
        if (disabled && FDisabledIndex >= 0) {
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

int TKvBitBtn::TextFlags() const
{
    return Qt::AlignCenter | Qt::TextShowMnemonic | (FWordWrap ? Qt::TextWordWrap : 0);
}

QSize TKvBitBtn::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    const Picture pic = CurrentPicture();
    if (!pic.pixmap.isNull()) {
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

void TKvBitBtn::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, opt);

    QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    if (isDown())
        content.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    Picture pic = CurrentPicture();
    if (pic.greyed && !pic.pixmap.isNull())
        pic.pixmap = style()->generatedIconPixmap(QIcon::Disabled, pic.pixmap, &opt);
    const QSize g = pic.pixmap.isNull() ? QSize() : pic.pixmap.deviceIndependentSize().toSize();
    QSize t;
    if (!caption.isEmpty())
        t = fontMetrics()
                .boundingRect(QRect(0, 0, content.width(), content.height()), TextFlags(), caption)
                .size();
    const TKvButtonPlacement place = KvPlaceButtonContent(content, g, t, FLayout, FMargin, FSpacing,
                                                          layoutDirection() == Qt::RightToLeft);
    if (!pic.pixmap.isNull())
        painter.drawPixmap(place.glyph, pic.pixmap);
    if (!caption.isEmpty())
        style()->drawItemText(&painter, place.caption, TextFlags(), opt.palette, isEnabled(),
                              caption, QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = content;
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace foundation
