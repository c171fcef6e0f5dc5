/*
 * Keeps the editor's appearance settings and tells the owning control what to refresh when one of
 * them changes. A typical setter compares, stores and then sends a TEasySettingsAction through
 * act, in some cases only after query or option has shown that the change would be visible.
 * Storing comes before notifying because the owner may read the setting back while it handles the
 * action. The owner may be null: values are still stored, but no action is sent and questions are
 * answered with false. The gutter also owns a background object, which reads its width, pen and
 * brush back from the gutter.
 */
#include "editor/EasyEditorSettings.h"

#include "editor/EasyUtils.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace editor {

namespace {

// Converts a size given for 96 dpi to the screen's resolution. Adding 48, half the divisor, rounds
// to the nearest pixel: 32 at 110 dpi is 3568 / 96 = 37, where plain division would give 36. A
// resolution of zero or less counts as 96.
int scaledByDpi(int v)
{
    const int dpi = ScreenPixelsPerInchX > 0 ? ScreenPixelsPerInchX : 96;
    if (dpi == 96)
        return v;
    return (v * dpi + 48) / 96;
}

// Wider pens would cover the text next to the lines they draw.
TEasyPen capWidth(TEasyPen p)
{
    if (p.Width > 2)
        p.Width = 2;
    return p;
}

void act(TEasySettingsOwner *o, TEasySettingsAction a)
{
    if (o)
        o->SettingsAction(a);
}

// Without an owner the answer is false, so callers skip the work that depends on it.
bool query(TEasySettingsOwner *o, TEasySettingsQuery q)
{
    return o && o->SettingsQuery(q);
}

bool option(TEasySettingsOwner *o, TEasyEditorOption e)
{
    return o && o->SettingsOptions().has(e);
}

} // namespace

QPen TEasyPen::toQPen() const
{
    QPen p(toQColor(Color), Width, Style);
    // A cosmetic pen keeps its width in pixels under any painter scaling, and the flat cap stops a
    // line at its end points instead of running past them.
    p.setCosmetic(true);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

QBrush TEasyBrush::toQBrush() const
{
    // With no brush style the colour is irrelevant and is left out.
    if (Style == Qt::NoBrush)
        return QBrush(Qt::NoBrush);
    return QBrush(toQColor(Color), Style);
}

// ---------------------------------------------------------------------------
// Gutter

TEasyGutterBackground::TEasyGutterBackground(TEasySettingsOwner *owner, TEasyEditorGutter *gutter)
    : TEasyControlBackground(owner ? owner->SettingsWidget() : nullptr), FOwner(owner),
      FGutter(gutter)
{
}

QRect TEasyGutterBackground::GetPaintRect() const
{
    // Until the widget's window has been created the rectangle is empty. Afterwards it is as wide
    // as GetWidth reports, and so also empty when the gutter is switched off.
    QWidget *w = FOwner ? FOwner->SettingsWidget() : nullptr;
    if (!w || !w->testAttribute(Qt::WA_WState_Created))
        return QRect(0, 0, 0, 0);
    return QRect(0, 0, FGutter->GetWidth(), w->height() + 1);
}

QBrush TEasyGutterBackground::GetPaintBrush() const
{
    return FGutter->Brush().toQBrush();
}

void TEasyGutterBackground::Paint()
{
    // The base goes first because the edge is drawn on top of what FTempBackground then holds.
    TEasyControlBackground::Paint();
    // A null image cannot be painted on, so there is nothing to add the edge to.
    if (!NeedPaint() || FTempBackground.isNull())
        return;
    if (FOption == TEasyBackgroundOption::bgHorzGradient ||
        FOption == TEasyBackgroundOption::bgVertGradient ||
        FOption == TEasyBackgroundOption::bgNone)
        return;
    // A picture covers the gutter's edge, so the edge is drawn into it.
    const int w = FGutter->GetWidth();
    QPainter p(&FTempBackground);
    const QRect r = GetPaintRect();
    p.setPen(FGutter->Pen().toQPen());
    p.drawLine(w - 1, r.y(), w - 1, r.y() + r.height());
    // The edge is two pixels wide: the gutter pen in the last column and the gutter's back colour
    // in the column before it.
    p.setPen(QPen(toQColor(FGutter->BackColor()), 1));
    p.drawLine(w - 2, r.y(), w - 2, r.y() + r.height());
}

// The background is handed this while the gutter is still being built; its constructor may only
// store the pointer, not call the gutter. The brush colour is set directly instead of through
// SetBrush, so the owner gets no repaint request during construction.
TEasyEditorGutter::TEasyEditorGutter(TEasySettingsOwner *owner)
    : FOwner(owner), FImages(DefaultImages()), FWidth(scaledByDpi(32)),
      FBackground(std::make_unique<TEasyGutterBackground>(owner, this))
{
    FBrush.Color = platform::clBtnFace;
}

TEasyEditorGutter::~TEasyEditorGutter() = default;

QVector<QImage> TEasyEditorGutter::DefaultImages()
{
    // Our own pictures: ten numbered bookmarks, a wrapped-row mark, a line-style dot, and
    // the buttons of a collapsed (+) and an expanded (-) block.
    QVector<QImage> images;
    // The position in the list is what identifies a picture: 0 to 9 are the bookmarks, 10 the
    // wrapped row, 11 the dot, 12 the plus and 13 the minus. New pictures belong at the end, or
    // the existing indexes shift.
    for (int i = 0; i < 14; ++i) {
        QImage img(16, 15, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        if (i < 10) {
            p.setPen(QColor(0, 0, 128));
            p.setBrush(QColor(255, 255, 160));
            p.drawRect(2, 1, 11, 12);
            QFont f = p.font();
            f.setPixelSize(10);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(2, 1, 12, 13), Qt::AlignCenter, QString::number(i));
        } else if (i == 10) {
            p.setPen(QPen(QColor(0, 0, 160), 1));
            p.drawLine(12, 3, 12, 9);
            p.drawLine(12, 9, 4, 9);
            p.drawLine(4, 9, 7, 6);
            p.drawLine(4, 9, 7, 12);
        } else if (i == 11) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 0, 0));
            p.drawEllipse(4, 4, 7, 7);
        } else {
            p.setPen(QColor(128, 128, 128));
            p.setBrush(Qt::white);
            p.drawRect(3, 3, 8, 8);
            p.setPen(Qt::black);
            p.drawLine(5, 7, 9, 7);
            // Both buttons share the box and the horizontal stroke; the vertical one turns picture
            // 12 into a plus.
            if (i == 12)
                p.drawLine(7, 5, 7, 9);
        }
        // Painting must be finished before the image is copied into the list, so that the copy can
        // share the completed pixels.
        p.end();
        images.append(img);
    }
    return images;
}

// Used by the brush, pen and image setters. The width, indent and back colour setters send their
// own actions and do not raise OnChange.
void TEasyEditorGutter::changed()
{
    act(FOwner, TEasySettingsAction::Repaint);
    if (OnChange)
        OnChange();
}

// Goes through the setters, so a differing value brings its own notifications. SetImages does not
// compare, so the images are marked as changed and a repaint is requested even when both lists are
// the same.
void TEasyEditorGutter::Assign(const TEasyEditorGutter &source)
{
    if (&source == this)
        return;
    SetBrush(source.FBrush);
    SetImages(source.FImages);
    SetWidth(source.FWidth);
    SetIndent(source.FIndent);
    FBackground->Assign(*source.FBackground);
    SetPen(source.FPen);
}

void TEasyEditorGutter::SetBrush(const TEasyBrush &value)
{
    if (value == FBrush)
        return;
    FBrush = value;
    changed();
}

void TEasyEditorGutter::SetPen(const TEasyPen &value)
{
    // The width is capped before the comparison. Otherwise asking for width 5 while 2 is stored
    // would count as a change each time, though the result is the same pen.
    const TEasyPen v = capWidth(value);
    if (v == FPen)
        return;
    FPen = v;
    changed();
}

void TEasyEditorGutter::SetImages(const QVector<QImage> &value)
{
    FImages = value;
    // Records that the pictures were set from outside and are no longer simply those the
    // constructor put in.
    FImagesChanged = true;
    changed();
}

void TEasyEditorGutter::SetWidth(int value)
{
    if (value == FWidth)
        return;
    FWidth = value;
    // The background's rectangle takes its width from the gutter, so it is renewed along with the
    // width. The page layout is requested before the repaint so that drawing can use the new
    // positions.
    act(FOwner, TEasySettingsAction::RepaintBackgrounds);
    if (query(FOwner, TEasySettingsQuery::PagesShown))
        act(FOwner, TEasySettingsAction::LayoutPages);
    act(FOwner, TEasySettingsAction::Repaint);
    act(FOwner, TEasySettingsAction::RepaintMinimap);
}

void TEasyEditorGutter::SetIndent(int value)
{
    if (value == FIndent)
        return;
    FIndent = value;
    if (query(FOwner, TEasySettingsQuery::PagesShown))
        act(FOwner, TEasySettingsAction::LayoutPages);
    act(FOwner, TEasySettingsAction::Repaint);
    act(FOwner, TEasySettingsAction::RepaintMinimap);
}

void TEasyEditorGutter::SetButtonsIndent(int value)
{
    if (value == FButtonsIndent)
        return;
    FButtonsIndent = value;
    // The buttons' indent matters to the page layout only when hidden lines are allowed as well;
    // in other cases repainting is enough.
    if (query(FOwner, TEasySettingsQuery::PagesShown) &&
        query(FOwner, TEasySettingsQuery::AllowHiddenLines))
        act(FOwner, TEasySettingsAction::LayoutPages);
    act(FOwner, TEasySettingsAction::Repaint);
    act(FOwner, TEasySettingsAction::RepaintMinimap);
}

void TEasyEditorGutter::SetBackColor(TColor value)
{
    if (value == FBackColor)
        return;
    FBackColor = value;
    // The editor itself needs a repaint only while the gutter is painted, but the minimap is told
    // in either case.
    if (option(FOwner, TEasyEditorOption::eoPaintGutter))
        act(FOwner, TEasySettingsAction::Repaint);
    act(FOwner, TEasySettingsAction::RepaintMinimap);
}

// The width in effect, which can differ from the stored FWidth. It is 0 when the gutter is not
// painted or there is no owner. With line numbers on the gutter it grows to fit them: a stored 32
// and a number width of 40 give 40, while a number width of 20 leaves 32.
int TEasyEditorGutter::GetWidth() const
{
    if (!option(FOwner, TEasyEditorOption::eoPaintGutter))
        return 0;
    if (FLineNumbersOnGutter && FOwner)
        return std::max(FWidth, FOwner->SettingsLineNumberWidth());
    return FWidth;
}

// ---------------------------------------------------------------------------
// Margin

TEasyEditorMargin::TEasyEditorMargin(TEasySettingsOwner *owner) : FOwner(owner)
{
    FPen.Color = clBtnShadow;
}

void TEasyEditorMargin::changed()
{
    act(FOwner, TEasySettingsAction::Repaint);
    if (OnChange)
        OnChange();
}

// No check for self-assignment is needed, as both setters compare before they store.
void TEasyEditorMargin::Assign(const TEasyEditorMargin &source)
{
    SetPosition(source.FPosition);
    SetPen(source.FPen);
}

void TEasyEditorMargin::SetPosition(int value)
{
    if (value == FPosition)
        return;
    FPosition = value;
    changed();
}

void TEasyEditorMargin::SetPen(const TEasyPen &value)
{
    const TEasyPen v = capWidth(value);
    if (v == FPen)
        return;
    FPen = v;
    changed();
}

// ---------------------------------------------------------------------------
// Line numbers

TEasyLineNumbers::TEasyLineNumbers(TEasySettingsOwner *owner) : FOwner(owner) {}

// For changes that leave the space taken by the numbers alone: the two colours and the alignment.
// The remaining setters of this class call layout instead.
void TEasyLineNumbers::repaint()
{
    act(FOwner, TEasySettingsAction::Repaint);
}
void TEasyLineNumbers::layout()
{
    act(FOwner, TEasySettingsAction::LayoutLineNumbers);
}

void TEasyLineNumbers::Assign(const TEasyLineNumbers &source)
{
    SetColor(source.FColor);
    SetBackColor(source.FBackColor);
    SetOptions(source.FOptions);
    SetVisible(source.FVisible);
    SetAlignment(source.FAlignment);
    SetIndent(source.FIndent);
    SetLeftIndent(source.FLeftIndent);
    SetStartFrom(source.FStartFrom);
}

void TEasyLineNumbers::SetColor(TColor value)
{
    if (value != FColor) {
        FColor = value;
        repaint();
    }
}

void TEasyLineNumbers::SetBackColor(TColor value)
{
    if (value != FBackColor) {
        FBackColor = value;
        repaint();
    }
}

void TEasyLineNumbers::SetOptions(TEasyLineNumbersOptions value)
{
    if (value != FOptions) {
        FOptions = value;
        layout();
    }
}

void TEasyLineNumbers::SetVisible(bool value)
{
    if (value != FVisible) {
        FVisible = value;
        layout();
    }
}

void TEasyLineNumbers::SetAlignment(TEasyLineNumbersAlignment value)
{
    if (value != FAlignment) {
        FAlignment = value;
        repaint();
    }
}

void TEasyLineNumbers::SetIndent(int value)
{
    if (value != FIndent) {
        FIndent = value;
        layout();
    }
}

void TEasyLineNumbers::SetLeftIndent(int value)
{
    if (value != FLeftIndent) {
        FLeftIndent = value;
        layout();
    }
}

void TEasyLineNumbers::SetStartFrom(int value)
{
    // Negative starts are raised to 0 before the comparison, so setting -5 when 0 is stored
    // triggers no layout.
    value = std::max(0, value);
    if (value != FStartFrom) {
        FStartFrom = value;
        layout();
    }
}

// ---------------------------------------------------------------------------
// Line styles

TEasyLineStyle::TEasyLineStyle(TEasyLineStyles *collection) : FCollection(collection) {}

// Pass true for a change that shows only in the gutter, such as the image index; it is then
// skipped while the gutter is not painted. A style without a collection, or whose collection has
// no owner, changes silently.
void TEasyLineStyle::repaint(bool onlyWithGutter)
{
    TEasySettingsOwner *o = FCollection ? FCollection->Owner() : nullptr;
    if (!o)
        return;
    if (onlyWithGutter && !o->SettingsOptions().has(TEasyEditorOption::eoPaintGutter))
        return;
    o->SettingsAction(TEasySettingsAction::Repaint);
}

void TEasyLineStyle::Assign(const TEasyLineStyle &source)
{
    // The name is copied directly because it has no effect on drawing; the setters below request a
    // repaint where a value differs.
    FName = source.FName;
    SetColor(source.FColor);
    SetBackColor(source.FBackColor);
    SetImageIndex(source.FImageIndex);
    SetIgnoreColors(source.FIgnoreColors);
}

void TEasyLineStyle::SetColor(TColor value)
{
    if (value != FColor) {
        FColor = value;
        repaint(false);
    }
}

void TEasyLineStyle::SetBackColor(TColor value)
{
    if (value != FBackColor) {
        FBackColor = value;
        repaint(false);
    }
}

void TEasyLineStyle::SetImageIndex(int value)
{
    if (value != FImageIndex) {
        FImageIndex = value;
        repaint(true);
    }
}

void TEasyLineStyle::SetIgnoreColors(bool value)
{
    if (value != FIgnoreColors) {
        FIgnoreColors = value;
        repaint(false);
    }
}

TEasyLineStyles::TEasyLineStyles(TEasySettingsOwner *owner) : FOwner(owner) {}
TEasyLineStyles::~TEasyLineStyles() = default;

void TEasyLineStyles::Assign(const TEasyLineStyles &source)
{
    // Clearing the list would destroy the very styles about to be copied if source were this list.
    if (&source == this)
        return;
    FItems.clear();
    // Makes new styles instead of sharing the source's. Add ties each one to this collection, so
    // later changes to a copy are reported to this owner. Pointers to the former styles are
    // invalid from here on.
    for (const auto &s : source.FItems)
        Add()->Assign(*s);
    // Requested even when nothing was copied, since clearing alone can change the picture.
    act(FOwner, TEasySettingsAction::Repaint);
}

// Throws EEasyListError for an index outside 0..Count() - 1, and so for any index on an empty
// list. The collection keeps ownership of the returned style.
TEasyLineStyle *TEasyLineStyles::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EEasyListError(index);
    return FItems[size_t(index)].get();
}

// The new style is held by its own unique_ptr, so the returned pointer stays valid when the vector
// grows, until Delete, Clear or Assign removes the style. No repaint is requested here; setting
// the style's colours does that.
TEasyLineStyle *TEasyLineStyles::Add()
{
    FItems.push_back(std::make_unique<TEasyLineStyle>(this));
    return FItems.back().get();
}

void TEasyLineStyles::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EEasyListError(index);
    // Destroys the style and moves the later ones down by one, so stored indexes above this one
    // must be adjusted by whoever keeps them.
    FItems.erase(FItems.begin() + index);
    act(FOwner, TEasySettingsAction::Repaint);
}

void TEasyLineStyles::Clear()
{
    FItems.clear();
    act(FOwner, TEasySettingsAction::Repaint);
}

// Ignores case and returns the first match. Add does not check for duplicate names, so a later
// style with the same name can be reached only by index.
int TEasyLineStyles::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->FName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Line divider

TEasyLineDivider::TEasyLineDivider(TEasySettingsOwner *owner) : FOwner(owner)
{
    FBrush.Color = clBtnShadow;
}

void TEasyLineDivider::Changed()
{
    act(FOwner, TEasySettingsAction::Repaint);
}

void TEasyLineDivider::Assign(const TEasyLineDivider &source)
{
    // Writes the fields directly, so the owner gets one repaint request for the whole set instead
    // of one per differing value. The pen is capped here because SetPen is bypassed.
    FPen = capWidth(source.FPen);
    FBrush = source.FBrush;
    FOptions = source.FOptions;
    Changed();
}

void TEasyLineDivider::SetOptions(TEasyLineDividerOptions value)
{
    if (value == FOptions)
        return;
    FOptions = value;
    Changed();
}

void TEasyLineDivider::SetPen(const TEasyPen &value)
{
    const TEasyPen v = capWidth(value);
    if (v == FPen)
        return;
    FPen = v;
    Changed();
}

void TEasyLineDivider::SetBrush(const TEasyBrush &value)
{
    if (value == FBrush)
        return;
    FBrush = value;
    Changed();
}

// ---------------------------------------------------------------------------
// Ruler settings

TEasyEditorRuler::TEasyEditorRuler(TEasySettingsOwner *owner) : FOwner(owner) {}

void TEasyEditorRuler::Assign(const TEasyEditorRuler &source)
{
    SetOptions(source.FOptions);
}

void TEasyEditorRuler::SetOptions(TEasyRulerOptions value)
{
    if (value == FOptions)
        return;
    FOptions = value;
    // The ruler settings do not draw anything themselves; the owner is asked to carry them over to
    // its rulers.
    act(FOwner, TEasySettingsAction::ApplyRulers);
}

void TEasyEditorRuler::SetUnits(TEasyRulerUnits value)
{
    if (value == FUnits)
        return;
    FUnits = value;
    act(FOwner, TEasySettingsAction::ApplyRulers);
}

void TEasyEditorRuler::SetLeftIndent(int value)
{
    if (value == FLeftIndent)
        return;
    FLeftIndent = value;
    // An indent also shifts the pages, so they are laid out first and the rulers are then applied
    // to the result. Options and units need only the second step.
    act(FOwner, TEasySettingsAction::LayoutPages);
    act(FOwner, TEasySettingsAction::ApplyRulers);
}

void TEasyEditorRuler::SetTopIndent(int value)
{
    if (value == FTopIndent)
        return;
    FTopIndent = value;
    act(FOwner, TEasySettingsAction::LayoutPages);
    act(FOwner, TEasySettingsAction::ApplyRulers);
}

// ---------------------------------------------------------------------------
// Colour set

TEasyEditorColors::TEasyEditorColors(TEasySettingsOwner *owner) : FOwner(owner)
{
    // The set starts with the button face; the stream default of the base differs.
    FInActiveSelBackColor = platform::clBtnFace;
}

// Maps an identifier to the member that stores it, for both Get and Set. A new colour needs a case
// here, or Get returns clNone for it and Set ignores it. Writing through the pointer notifies
// nobody; that is left to Set.
TEasyColor *TEasyEditorColors::field(TEasyEditorColor which)
{
    using C = TEasyEditorColor;
    switch (which) {
    case C::SelColor:
        return &FSelColor;
    case C::SelBackColor:
        return &FSelBackColor;
    case C::SearchMatchColor:
        return &FSearchMatchColor;
    case C::SearchMatchBackColor:
        return &FSearchMatchBackColor;
    case C::ReadOnlyColor:
        return &FReadOnlyColor;
    case C::DisabledColor:
        return &FDisabledColor;
    case C::InActiveSelColor:
        return &FInActiveSelColor;
    case C::InActiveSelBackColor:
        return &FInActiveSelBackColor;
    case C::LiveSpellColor:
        return &FLiveSpellColor;
    case C::HyperStringColor:
        return &FHyperStringColor;
    case C::FmtMarkColor:
        return &FFmtMarkColor;
    case C::CollapseLineColor:
        return &FCollapseLineColor;
    case C::BracketMatchColor:
        return &FBracketMatchColor;
    case C::BlockMatchColor:
        return &FBlockMatchColor;
    case C::BlockMatchErrorColor:
        return &FBlockMatchErrorColor;
    case C::SelectedMatchColor:
        return &FSelectedMatchColor;
    case C::Count:
        break;
    }
    return nullptr;
}

TColor TEasyEditorColors::Get(TEasyEditorColor which) const
{
    // The cast only lets the const getter share field; the value is read and not written.
    TEasyColor *f = const_cast<TEasyEditorColors *>(this)->field(which);
    return f ? *f : clNone;
}

// Takes the base type, so a colour set of another derived kind can serve as the source. Values are
// read through its getters and passed to the setters here one at a time.
void TEasyEditorColors::Assign(const TCustomEasyEditorColors &source)
{
    SetSelColor(source.SelColor());
    SetSelBackColor(source.SelBackColor());
    SetSearchMatchColor(source.SearchMatchColor());
    SetSearchMatchBackColor(source.SearchMatchBackColor());
    SetReadOnlyColor(source.ReadOnlyColor());
    SetDisabledColor(source.DisabledColor());
    SetInActiveSelColor(source.InActiveSelColor());
    SetInActiveSelBackColor(source.InActiveSelBackColor());
    SetLiveSpellColor(source.LiveSpellColor());
    SetHyperStringColor(source.HyperStringColor());
    SetFmtMarkColor(source.FmtMarkColor());
    SetCollapseLineColor(source.CollapseLineColor());
    SetBracketMatchColor(source.BracketMatchColor());
    SetBlockMatchColor(source.BlockMatchColor());
    SetBlockMatchErrorColor(source.BlockMatchErrorColor());
    SetSelectedMatchColor(source.SelectedMatchColor());
}

void TEasyEditorColors::Changed()
{
    if (OnChange)
        OnChange();
}

void TEasyEditorColors::Set(TEasyEditorColor which, TColor value)
{
    TEasyColor *f = field(which);
    // An unknown identifier and an unchanged value both end here, with neither a repaint nor
    // OnChange.
    if (!f || *f == value)
        return;
    *f = value;
    using C = TEasyEditorColor;
    using Q = TEasySettingsQuery;
    // The value is already stored; what remains is to refresh only what shows it at the moment.
    // Changing SelColor with nothing selected requests no repaint, for example, and the new colour
    // appears with the next selection.
    switch (which) {
    case C::SelColor:
    case C::SelBackColor:
    case C::InActiveSelColor:
    case C::InActiveSelBackColor:
        if (query(FOwner, Q::HasSelection))
            act(FOwner, TEasySettingsAction::RepaintSelection);
        break;
    case C::SearchMatchColor:
    case C::SearchMatchBackColor:
        // Both conditions are needed: highlighting may be enabled with no match on display, and
        // then there is no rectangle to repaint.
        if (option(FOwner, TEasyEditorOption::eoEnableSearchHighlight) &&
            query(FOwner, Q::HasSearchRect))
            act(FOwner, TEasySettingsAction::RepaintSearchRect);
        break;
    case C::ReadOnlyColor:
        if (option(FOwner, TEasyEditorOption::eoUseReadOnlyColor))
            act(FOwner, TEasySettingsAction::Repaint);
        break;
    case C::DisabledColor:
        if (option(FOwner, TEasyEditorOption::eoUseDisabledColor))
            act(FOwner, TEasySettingsAction::Repaint);
        break;
    case C::LiveSpellColor:
        if (query(FOwner, Q::LiveSpell))
            act(FOwner, TEasySettingsAction::Repaint);
        break;
    case C::HyperStringColor:
        if (query(FOwner, Q::HighlightUrls))
            act(FOwner, TEasySettingsAction::Repaint);
        break;
    case C::FmtMarkColor:
        if (option(FOwner, TEasyEditorOption::eoPaintFormattingMarks))
            act(FOwner, TEasySettingsAction::Repaint);
        break;
    // These five depend on the same condition, whether hidden lines are allowed, and need a full
    // repaint because no smaller area is requested for them.
    case C::CollapseLineColor:
    case C::BracketMatchColor:
    case C::BlockMatchColor:
    case C::BlockMatchErrorColor:
    case C::SelectedMatchColor:
        if (query(FOwner, Q::AllowHiddenLines))
            act(FOwner, TEasySettingsAction::Repaint);
        break;
    case C::Count:
        break;
    }
    // Runs after any real change, even when the colour is not visible now and no repaint was
    // requested, so listeners do not miss it.
    Changed();
}

// Fills both outputs from the same pair, active or inactive, so that text of one state is never
// combined with the background of the other.
void TEasyEditorColors::SelectionColors(bool focused, TColor &color, TColor &backColor) const
{
    if (focused || (InActiveSelColor() == SelColor() && InActiveSelBackColor() == SelBackColor())) {
        color = SelColor();
        backColor = SelBackColor();
    } else {
        color = InActiveSelColor();
        backColor = InActiveSelBackColor();
    }
}

} // namespace editor
