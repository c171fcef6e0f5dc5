/*
 * Declares the model behind syntax colouring. A parser owns one collection, the collection owns
 * its styles, and a style can hold a raw pointer back to the collection so that changes can be
 * reported upward. Colours travel as plain integers, either a literal 0x00BBGGRR value or a system
 * index with the top byte set. Colour mappings supply records that can be loaded into the
 * collection, while five fixed style names tie the collection to the editor's colour set, with a
 * flag on AssignEditorColors choosing the direction.
 */
#pragma once

// Named styles of the editor highlighter, the built-in colour mappings, and
// their exchange with the editor's colour set.

#include "editor/EasyParser.h"

#include <QString>

#include <memory>
#include <vector>

namespace editor {

// System colours in the stored convention (0xFF000000 plus the index).
namespace syscolor {
// The set top byte tells a system index from a literal colour: 0xFF000003 is entry 3, while
// EasyRGB leaves that byte at zero for components within range.
constexpr TEasyColor InactiveCaption = TEasyColor(0xFF000003);
constexpr TEasyColor Window = TEasyColor(0xFF000005);
constexpr TEasyColor WindowText = TEasyColor(0xFF000008);
constexpr TEasyColor Highlight = TEasyColor(0xFF00000D);
constexpr TEasyColor HighlightText = TEasyColor(0xFF00000E);
constexpr TEasyColor BtnFace = TEasyColor(0xFF00000F);
constexpr TEasyColor BtnShadow = TEasyColor(0xFF000010);
constexpr TEasyColor InactiveCaptionText = TEasyColor(0xFF000013);
} // namespace syscolor

// #RRGGBB written as the stored 0x00BBGGRR value.
constexpr TEasyColor EasyRGB(int R, int G, int B)
{
    // Components are not masked, so each must lie in 0 to 255; a larger one would spill into its
    // neighbour. EasyRGB(0x99, 0xCC, 0xFF) gives 0x00FFCC99.
    return TEasyColor((B << 16) | (G << 8) | R);
}

// The editor's colour set. The editor's descendant repaints in its setters;
// this base only keeps the values.
class TCustomEasyEditorColors {
public:
    virtual ~TCustomEasyEditorColors() = default;

// Each use produces a getter, a virtual setter and a protected field. The getter is not virtual
// and reads the field, so an overriding setter has to store the value or call the base for the
// getter to return it. The expansion ends in a protected section, so a member added after the last
// use needs its own access label.
#define EASY_COLOR_PROP(Name, Default)                                                             \
public:                                                                                            \
    TEasyColor Name() const                                                                        \
    {                                                                                              \
        return F##Name;                                                                            \
    }                                                                                              \
    virtual void Set##Name(TEasyColor Value)                                                       \
    {                                                                                              \
        F##Name = Value;                                                                           \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    TEasyColor F##Name = Default;

    // The defaults are member initialisers that write the fields directly, so constructing the
    // object runs no setter.
    EASY_COLOR_PROP(DisabledColor, syscolor::BtnFace)
    EASY_COLOR_PROP(ReadOnlyColor, syscolor::BtnFace)
    EASY_COLOR_PROP(SearchMatchColor, EasyRGB(0x00, 0xFF, 0x00))
    EASY_COLOR_PROP(SearchMatchBackColor, EasyRGB(0, 0, 0))
    EASY_COLOR_PROP(SelColor, syscolor::HighlightText)
    EASY_COLOR_PROP(SelBackColor, syscolor::Highlight)
    EASY_COLOR_PROP(InActiveSelColor, syscolor::WindowText)
    EASY_COLOR_PROP(InActiveSelBackColor, syscolor::BtnShadow)
    EASY_COLOR_PROP(LiveSpellColor, EasyRGB(0xFF, 0, 0))
    EASY_COLOR_PROP(HyperStringColor, EasyRGB(0, 0, 0xFF))
    EASY_COLOR_PROP(FmtMarkColor, syscolor::BtnShadow)
    EASY_COLOR_PROP(CollapseLineColor, syscolor::BtnShadow)
    EASY_COLOR_PROP(BracketMatchColor, EasyRGB(0x99, 0xCC, 0xFF))
    EASY_COLOR_PROP(BlockMatchColor, EasyRGB(0xBF, 0xFF, 0xBF))
    EASY_COLOR_PROP(BlockMatchErrorColor, EasyRGB(0xFF, 0xDC, 0xDC))
    EASY_COLOR_PROP(SelectedMatchColor, EasyRGB(0xFF, 0xC7, 0x3C))
#undef EASY_COLOR_PROP
};

enum TEasyColorMapping {
    cmDefault,
    cmClassic,
    cmOcean,
    cmTwilight,
    cmVisualStudio,
    cmVisualStudioNET,
};

// Mind the names when copying to a TEasyParserStyle: the background is BkColor here but Color
// there, where FontColor holds the text colour.
struct TEasyStyleRecord {
    QString Name;
    TEasyColor Color;
    TEasyColor BkColor;
    TEasyFontStyles Style;
    QString Desc;
};

// The 18 records of a mapping.
const std::vector<TEasyStyleRecord> &ColorMappingRecords(TEasyColorMapping Mapping);
// Background of the mapping's first record.
TEasyColor ColorMappingDefaultBackground(TEasyColorMapping Mapping);

// The names of the five styles that carry editor colours, in their order.
extern const char *const EasyFixedStyleNames[5];
bool IsFixedStyleName(const QString &Name);

class TEasyParserStyles;

// SetName and SetDescription are plain stores, so renaming a style sends no notice to its
// collection.
class TEasyParserStyle {
public:
    // The default null makes a free-standing style, usable as a source for Assign or SetItem
    // without belonging to a collection.
    explicit TEasyParserStyle(TEasyParserStyles *ACollection = nullptr) : FCollection(ACollection)
    {
    }

    TEasyColor FontColor() const { return FFontColor; }
    void SetFontColor(TEasyColor Value);
    TEasyFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TEasyFontStyles Value);
    TEasyColor Color() const { return FColor; }
    void SetColor(TEasyColor Value);
    const QString &Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    const QString &Description() const { return FDescription; }
    void SetDescription(const QString &Value) { FDescription = Value; }

    void Assign(const TEasyParserStyle &Source);

private:
    friend class TEasyParserStyles;
    void Notify();

    // Not owned: the collection holds its styles by unique_ptr, so ownership runs only from
    // collection to style. Null for a free-standing style.
    TEasyParserStyles *FCollection;
    TEasyColor FFontColor = syscolor::WindowText;
    // A bit mask; zero means none of the style bits is set.
    TEasyFontStyles FFontStyle = 0;
    TEasyColor FColor = syscolor::Window;
    QString FName;
    QString FDescription;
};

class TEasyEditorParser;

// Styles are held by pointer, so the address of a style survives growth and reordering of the
// vector. The unique_ptr elements also rule out copying the collection itself, hence Assign for
// transferring its contents.
class TEasyParserStyles {
public:
    // With a parser, starts with the five fixed styles in the default colours.
    explicit TEasyParserStyles(TEasyEditorParser *AParser = nullptr);

    int Count() const { return int(FItems.size()); }
    TEasyParserStyle *Items(int Index) const;
    TEasyParserStyle *operator[](int Index) const { return Items(Index); }
    void SetItem(int Index, const TEasyParserStyle &Value);
    int IndexOfName(const QString &S) const;
    TEasyParserStyle *Add();
    void Delete(int Index);
    void Move(int From, int To);
    void Clear();
    void Assign(const TEasyParserStyles &Source);
    void LoadStyles(const std::vector<TEasyStyleRecord> &Records);

    // Counted rather than flagged so that update blocks can nest: after two calls, InUpdate stays
    // true until both are matched by EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool InUpdate() const { return FUpdateCount > 0; }
    // Unlike the update counter this is a plain flag, so it does not nest: one
    // SetSkipUpdate(false) clears it however often it was set.
    bool SkipUpdate() const { return FSkipUpdate; }
    void SetSkipUpdate(bool Value) { FSkipUpdate = Value; }
    TEasyEditorParser *Parser() const { return FParser; }

    // The collection's update: tells the parser its styles changed.
    void Update(TEasyParserStyle *Item);

private:
    std::vector<std::unique_ptr<TEasyParserStyle>> FItems;
    // Not owned, and null when the collection was created without a parser.
    TEasyEditorParser *FParser;
    bool FSkipUpdate = false;
    int FUpdateCount = 0;
};

class TEasyEditorParser : public TEasySourceParser {
    Q_OBJECT
public:
    explicit TEasyEditorParser(QObject *AOwner = nullptr);
    ~TEasyEditorParser() override;

    TEasyParserStyles &Styles() { return *FStyles; }
    // Assigns into the existing collection instead of replacing it, so references obtained from
    // Styles() stay valid.
    void SetStyles(const TEasyParserStyles &Value) { FStyles->Assign(Value); }
    TEasyColorMapping ColorMapping() const { return FColorMapping; }
    void SetColorMapping(TEasyColorMapping Value);
    bool UseGlobalSettings() const { return FUseGlobalSettings; }
    void SetUseGlobalSettings(bool Value) { FUseGlobalSettings = Value; }

    void GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) override;
    TEasyColor GetColor(int State) override;
    TEasyColor GetDefaultColor() override;
    int GetStyleCount() override;
    int GetStyleByName(const QString &AName) override;
    void ColorChanged(TEasyColor Color) override;
    void AssignEditorColors(TCustomEasyEditorColors *Colors, bool ToStyles) override;
    void RulesChanged() override;
    virtual void ApplyColorMapping();

private:
    void AddStyleFor(const QString &Name, bool AtFront, bool OnlyIfKnown,
                     const TEasyParserStyles *Previous);

    std::unique_ptr<TEasyParserStyles> FStyles;
    TEasyColorMapping FColorMapping = cmDefault;
    bool FUseGlobalSettings = false;
    TEasyColor FDefaultColor;
    bool FUseDefaultColor = false;
};

} // namespace editor
