#pragma once
// The small settings objects an editor owns: gutter, margin, line numbers, line styles,
// line divider, ruler settings and the colour set. Each setter stores a value only when
// it changes and then asks the editor to repaint or lay out again; the editor answers
// through TEasySettingsOwner, so the objects can be used (and tested) without a window.

#include "editor/EasyControls.h"
#include "editor/EasyEditorTypes.h"
#include "editor/EasyParserStyles.h"

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace editor {

using platform::TColor;

// What a setting may ask of the editor that owns it.
enum class TEasySettingsQuery {
    LiveSpell,        // srLiveSpell in the source options
    HighlightUrls,    // srHighlightUrls
    AllowHiddenLines, // srAllowHiddenLines: folding enabled
    PagesShown,       // page mode other than normal
    HasSelection,
    HasSearchRect,
};

enum class TEasySettingsAction {
    Repaint,            // the whole editor
    RepaintMinimap,     // the whole minimap
    LayoutLineNumbers,  // recompute the line-number column, lay pages out, repaint
    LayoutPages,        // lay the pages out again
    RepaintBackgrounds, // cached backgrounds of editor and gutter
    RepaintSelection,   // the selection's area
    RepaintSearchRect,  // the search match's area
    ApplyRulers,        // rulers follow units and indents
};

class TEasySettingsOwner {
public:
    virtual ~TEasySettingsOwner() = default;
    virtual TEasyEditorOptions SettingsOptions() const = 0;
    virtual bool SettingsQuery(TEasySettingsQuery q) const = 0;
    virtual void SettingsAction(TEasySettingsAction a) = 0;
    // Pixel width of the line-number column.
    virtual int SettingsLineNumberWidth() const = 0;
    virtual QWidget *SettingsWidget() const = 0;
};

// A pen or a brush as the settings store them: colour integers, resolved at paint time.
struct TEasyPen {
    TColor Color = platform::clBlack;
    int Width = 1;
    Qt::PenStyle Style = Qt::SolidLine;
    QPen toQPen() const;
    bool operator==(const TEasyPen &) const = default;
};

struct TEasyBrush {
    TColor Color = platform::clWhite;
    Qt::BrushStyle Style = Qt::SolidPattern;
    bool isClear() const { return Style == Qt::NoBrush; }
    QBrush toQBrush() const;
    bool operator==(const TEasyBrush &) const = default;
};

class TEasyEditorGutter;

class TEasyGutterBackground : public TEasyControlBackground {
public:
    TEasyGutterBackground(TEasySettingsOwner *owner, TEasyEditorGutter *gutter);
    QRect GetPaintRect() const override;
    QBrush GetPaintBrush() const override;
    void Paint() override;

private:
    TEasySettingsOwner *FOwner;
    TEasyEditorGutter *FGutter;
};

class TEasyEditorGutter {
public:
    explicit TEasyEditorGutter(TEasySettingsOwner *owner);
    ~TEasyEditorGutter();
    void Assign(const TEasyEditorGutter &source);

    const TEasyBrush &Brush() const { return FBrush; }
    void SetBrush(const TEasyBrush &value);
    const TEasyPen &Pen() const { return FPen; }
    void SetPen(const TEasyPen &value);
    // The strip of gutter pictures; index 10 marks a continued wrapped row, 12 and 13
    // are the buttons of a collapsed and an expanded block.
    const QVector<QImage> &Images() const { return FImages; }
    void SetImages(const QVector<QImage> &value);
    bool ImagesChanged() const { return FImagesChanged; }
    int Width() const { return FWidth; }
    void SetWidth(int value);
    int Indent() const { return FIndent; }
    void SetIndent(int value);
    int ButtonsIndent() const { return FButtonsIndent; }
    void SetButtonsIndent(int value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor value);
    TEasyGutterBackground &Background() { return *FBackground; }
    const TEasyGutterBackground &Background() const { return *FBackground; }

    // The painted width: 0 without eoPaintGutter, else Width or the line-number column
    // when the numbers are painted on the gutter and are wider.
    int GetWidth() const;
    void SetLineNumbersOnGutter(bool v) { FLineNumbersOnGutter = v; }

    std::function<void()> OnChange;

    static QVector<QImage> DefaultImages();

private:
    void changed();
    TEasySettingsOwner *FOwner;
    TEasyBrush FBrush;
    TEasyPen FPen;
    QVector<QImage> FImages;
    bool FImagesChanged = false;
    int FWidth;
    int FIndent = 0;
    int FButtonsIndent = 0;
    TColor FBackColor = platform::clWindow;
    bool FLineNumbersOnGutter = false;
    std::unique_ptr<TEasyGutterBackground> FBackground;
};

class TEasyEditorMargin {
public:
    explicit TEasyEditorMargin(TEasySettingsOwner *owner);
    void Assign(const TEasyEditorMargin &source);
    int Position() const { return FPosition; }
    void SetPosition(int value);
    const TEasyPen &Pen() const { return FPen; }
    void SetPen(const TEasyPen &value);
    std::function<void()> OnChange;

private:
    void changed();
    TEasySettingsOwner *FOwner;
    int FPosition = 80;
    TEasyPen FPen;
};

enum class TEasyLineNumbersOption { lnPaintOnGutter, lnPaintBeyondEof };
using TEasyLineNumbersOptions = TEasyFlags<TEasyLineNumbersOption>;
enum class TEasyLineNumbersAlignment { lnLeft, lnRight };

class TEasyLineNumbers {
public:
    explicit TEasyLineNumbers(TEasySettingsOwner *owner);
    void Assign(const TEasyLineNumbers &source);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor value);
    TEasyLineNumbersOptions Options() const { return FOptions; }
    void SetOptions(TEasyLineNumbersOptions value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    TEasyLineNumbersAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TEasyLineNumbersAlignment value);
    int Indent() const { return FIndent; }
    void SetIndent(int value);
    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int value);
    int StartFrom() const { return FStartFrom; }
    void SetStartFrom(int value);

private:
    void repaint();
    void layout();
    TEasySettingsOwner *FOwner;
    TColor FColor = platform::clBlack;
    TColor FBackColor = platform::clWindow;
    TEasyLineNumbersOptions FOptions;
    bool FVisible = false;
    TEasyLineNumbersAlignment FAlignment = TEasyLineNumbersAlignment::lnLeft;
    int FIndent = 2;
    int FLeftIndent = 0;
    int FStartFrom = 0;
};

class TEasyLineStyles;

class TEasyLineStyle {
public:
    explicit TEasyLineStyle(TEasyLineStyles *collection = nullptr);
    void Assign(const TEasyLineStyle &source);
    const QString &Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    bool IgnoreColors() const { return FIgnoreColors; }
    void SetIgnoreColors(bool value);

private:
    friend class TEasyLineStyles;
    void repaint(bool onlyWithGutter);
    TEasyLineStyles *FCollection;
    QString FName;
    TColor FColor = platform::clWindow;
    TColor FBackColor = platform::clHighlight;
    int FImageIndex = -1;
    bool FIgnoreColors = false;
};

class TEasyLineStyles {
public:
    explicit TEasyLineStyles(TEasySettingsOwner *owner);
    ~TEasyLineStyles();
    void Assign(const TEasyLineStyles &source);
    int Count() const { return int(FItems.size()); }
    TEasyLineStyle *Items(int index) const;
    TEasyLineStyle *Add();
    void Delete(int index);
    void Clear();
    // Index of the first style with that name, ignoring case; -1 when none.
    int IndexOfName(const QString &name) const;
    TEasySettingsOwner *Owner() const { return FOwner; }

private:
    TEasySettingsOwner *FOwner;
    std::vector<std::unique_ptr<TEasyLineStyle>> FItems;
};

enum class TEasyLineDividerOption {
    ldSeparateLines,
    ldSeparateWrapLines,
    ldHighlightCurrentLine,
    ldAlwaysHighlight
};
using TEasyLineDividerOptions = TEasyFlags<TEasyLineDividerOption>;

class TEasyLineDivider {
public:
    explicit TEasyLineDivider(TEasySettingsOwner *owner);
    virtual ~TEasyLineDivider() = default;
    void Assign(const TEasyLineDivider &source);
    TEasyLineDividerOptions Options() const { return FOptions; }
    void SetOptions(TEasyLineDividerOptions value);
    const TEasyPen &Pen() const { return FPen; }
    void SetPen(const TEasyPen &value);
    const TEasyBrush &Brush() const { return FBrush; }
    void SetBrush(const TEasyBrush &value);

protected:
    virtual void Changed();

private:
    TEasySettingsOwner *FOwner;
    TEasyLineDividerOptions FOptions;
    TEasyPen FPen;
    TEasyBrush FBrush;
};

enum class TEasyRulerOption { roVertRuler, roHorzRuler };
using TEasyRulerOptions = TEasyFlags<TEasyRulerOption>;
enum class TEasyRulerUnits { erMilimeters, erInches, erPixels, erCharacters };

// The settings of the two page rulers. The ruler controls themselves are made by the
// page-ruler unit; until it is present the settings are kept and applied to nothing.
class TEasyEditorRuler {
public:
    explicit TEasyEditorRuler(TEasySettingsOwner *owner);
    void Assign(const TEasyEditorRuler &source);
    TEasyRulerOptions Options() const { return FOptions; }
    void SetOptions(TEasyRulerOptions value);
    TEasyRulerUnits Units() const { return FUnits; }
    void SetUnits(TEasyRulerUnits value);
    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int value);
    int TopIndent() const { return FTopIndent; }
    void SetTopIndent(int value);

private:
    TEasySettingsOwner *FOwner;
    TEasyRulerOptions FOptions;
    TEasyRulerUnits FUnits = TEasyRulerUnits::erMilimeters;
    int FLeftIndent = 0;
    int FTopIndent = 0;
};

// Which of the sixteen colours of the set; the order is that of their setters.
enum class TEasyEditorColor {
    SelColor,
    SelBackColor,
    SearchMatchColor,
    SearchMatchBackColor,
    ReadOnlyColor,
    DisabledColor,
    InActiveSelColor,
    InActiveSelBackColor,
    LiveSpellColor,
    HyperStringColor,
    FmtMarkColor,
    CollapseLineColor,
    BracketMatchColor,
    BlockMatchColor,
    BlockMatchErrorColor,
    SelectedMatchColor,
    Count
};

class TEasyEditorColors : public TCustomEasyEditorColors {
public:
    explicit TEasyEditorColors(TEasySettingsOwner *owner);
    void Assign(const TCustomEasyEditorColors &source);

    TColor Get(TEasyEditorColor which) const;
    void Set(TEasyEditorColor which, TColor value);

#define EASY_EDITOR_COLOR_SETTER(Name)                                                             \
    void Set##Name(TEasyColor Value) override                                                      \
    {                                                                                              \
        Set(TEasyEditorColor::Name, Value);                                                        \
    }
    EASY_EDITOR_COLOR_SETTER(SelColor)
    EASY_EDITOR_COLOR_SETTER(SelBackColor)
    EASY_EDITOR_COLOR_SETTER(SearchMatchColor)
    EASY_EDITOR_COLOR_SETTER(SearchMatchBackColor)
    EASY_EDITOR_COLOR_SETTER(ReadOnlyColor)
    EASY_EDITOR_COLOR_SETTER(DisabledColor)
    EASY_EDITOR_COLOR_SETTER(InActiveSelColor)
    EASY_EDITOR_COLOR_SETTER(InActiveSelBackColor)
    EASY_EDITOR_COLOR_SETTER(LiveSpellColor)
    EASY_EDITOR_COLOR_SETTER(HyperStringColor)
    EASY_EDITOR_COLOR_SETTER(FmtMarkColor)
    EASY_EDITOR_COLOR_SETTER(CollapseLineColor)
    EASY_EDITOR_COLOR_SETTER(BracketMatchColor)
    EASY_EDITOR_COLOR_SETTER(BlockMatchColor)
    EASY_EDITOR_COLOR_SETTER(BlockMatchErrorColor)
    EASY_EDITOR_COLOR_SETTER(SelectedMatchColor)
#undef EASY_EDITOR_COLOR_SETTER

    // The selection colours to paint with: the active pair while the editor has the
    // focus, or when the inactive pair is the same as the active one.
    void SelectionColors(bool focused, TColor &color, TColor &backColor) const;

    std::function<void()> OnChange;

protected:
    virtual void Changed();

private:
    TEasyColor *field(TEasyEditorColor which);
    TEasySettingsOwner *FOwner;
};

} // namespace editor
