#pragma once

// A push button with a picture from an image list: ImageIndex normally, and
// DisabledIndex (in colour) while disabled, else the normal picture greyed.
// Picture and caption are placed by Layout, Margin and Spacing.

#include "foundation/KvImageList.h"

#include <QPointer>
#include <QPushButton>

namespace foundation {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TKvButtonPlacement {
    QPoint glyph;  // top-left of the picture
    QRect caption; // where the caption is drawn, centred
};

// Places picture (size glyph) and caption (size text) in the content
// rectangle. A margin of -1 centres them; a negative spacing spreads them.
TKvButtonPlacement KvPlaceButtonContent(const QRect &content, const QSize &glyph, const QSize &text,
                                        TButtonLayout layout, int margin, int spacing,
                                        bool rightToLeft);

class TKvBitBtn;

// The drawing of the bitmap buttons under the program's interface style, registered
// when the program starts and taken back at its end. Without it a button draws the
// classic way: a raised frame (sunken while pressed, with an extra frame around a
// focused or default button), the content one pixel down and right while pressed, an
// embossed caption while disabled and a focus rectangle 4 pixels inside.
class TKvBitBtnStyleHook {
public:
    static void Register();
    static void Unregister();
    static bool Registered();
    // Whether the interface style is the desktop's own; under another one (a skin)
    // the caption takes the style's text colour.
    static void SetSystemStyle(bool System);
    static bool SystemStyle();

    // The one form of the button the style draws, in this order of precedence.
    enum TState { bsDisabled, bsPressed, bsHot, bsDefaulted, bsNormal };
    static TState StateOf(bool Enabled, bool Down, bool Hot, bool Defaulted);
    static void Paint(TKvBitBtn &Button, QPainter &Painter);
};

class TKvBitBtnCustom : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
public:
    explicit TKvBitBtnCustom(QWidget *parent = nullptr) : QPushButton(parent) {}
    QString Version() const { return FVersion; }
    void SetVersion(const QString &) {}

protected:
    QString FVersion;
};

class TKvBitBtn : public TKvBitBtnCustom {
    Q_OBJECT
    Q_PROPERTY(foundation::TCustomImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int DisabledIndex READ DisabledIndex WRITE SetDisabledIndex)
public:
    explicit TKvBitBtn(QWidget *parent = nullptr);

    TCustomImageList *Images() const { return FImages; }
    void SetImages(TCustomImageList *list);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    int DisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int index);

    // The button's own picture, used when no image-list picture is set.
    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap &glyph);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return FMargin; }
    void SetMargin(int margin);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int spacing);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool wrap);

    // What the button shows now: the picture and whether it is greyed.
    struct Picture {
        QPixmap pixmap;
        int index = -1; // the image-list index, -1 for the button's own picture
        bool greyed = false;
    };
    Picture CurrentPicture() const;

    QSize sizeHint() const override;

    // Where the picture and the caption go in Content (the caption's size measured).
    TKvButtonPlacement Placement(const QRect &Content, const QPixmap &Picture,
                                 const QString &Caption) const;
    int TextFlags() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintClassic(QPainter &painter);

private:
    QPointer<TCustomImageList> FImages;
    int FImageIndex = -1;
    int FDisabledIndex = -1;
    QPixmap FGlyph;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    bool FWordWrap = false;
};

} // namespace foundation
