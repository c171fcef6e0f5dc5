/*
 * Holds the built-in colour schemes, the list of named highlighting styles and the parser class
 * that keeps that list in step with its rules. The scheme table is turned once into per-scheme
 * records, from which styles take their colours by name. A style change travels from the style to
 * its collection and on to the parser's Changed, unless a batch is open or notices are switched
 * off. After the rules change, RulesChanged rebuilds the list so that style i belongs to token i,
 * with the fixed styles behind; GetFont and GetColor look styles up by that index.
 */
#include "editor/EasyParserStyles.h"

#include <array>

namespace editor {

// These names are lookup keys too: each needs a row of the same name in kRows, because the
// collection's constructor relies on finding a record for it. They stand for the editor's own
// colours rather than for tokens, so rule reloads and ColorChanged leave them alone.
const char *const EasyFixedStyleNames[5] = {"Active Selection", "Inactive Selection",
                                            "Search Match", "Disabled Color", "ReadOnly Color"};

bool IsFixedStyleName(const QString &Name)
{
    for (const char *f : EasyFixedStyleNames) {
        if (Name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {

constexpr TEasyColor Hex(unsigned rgb)
{
    return EasyRGB(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

constexpr TEasyFontStyles B = fsBold, I = fsItalic, U = fsUnderline, BI = fsBold | fsItalic;

struct TCell {
    TEasyColor Fg, Bg;
    TEasyFontStyles St;
};

// One style in all six schemes; the index into Cells is the numeric value of TEasyColorMapping, so
// the columns must keep that order. The first row must stay "tnone", since its background serves
// as the scheme's default background.
struct TRow {
    const char *Name;
    const char *Desc;
    std::array<TCell, 6> Cells;
};

// Columns: default, classic, ocean, twilight, Visual Studio, Visual Studio .NET.
const TRow kRows[] = {
    {"tnone",
     "None",
     {{{Hex(0x000000), syscolor::Window, 0},
       {Hex(0xFFFF00), Hex(0x000080), 0},
       {Hex(0x000000), Hex(0x00FFFF), 0},
       {Hex(0xFFFFFF), syscolor::WindowText, 0},
       {Hex(0x000000), syscolor::Window, 0},
       {Hex(0x000000), syscolor::Window, 0}}}},
    {"tstring",
     "String",
     {{{Hex(0x800000), syscolor::Window, 0},
       {Hex(0xFFFF00), Hex(0x000080), 0},
       {Hex(0x800080), Hex(0x00FFFF), 0},
       {Hex(0xFFFF00), syscolor::WindowText, 0},
       {Hex(0x000000), syscolor::Window, 0},
       {Hex(0x000000), syscolor::Window, 0}}}},
    {"tcomment",
     "Comment",
     {{{Hex(0x000080), syscolor::Window, I},
       {Hex(0xC0C0C0), Hex(0x000080), 0},
       {Hex(0x008080), Hex(0x00FFFF), I},
       {Hex(0xC0C0C0), syscolor::WindowText, I},
       {Hex(0x008000), syscolor::Window, 0},
       {Hex(0x008000), syscolor::Window, 0}}}},
    {"tident",
     "Ident",
     {{{Hex(0x000000), syscolor::Window, 0},
       {Hex(0xFFFF00), Hex(0x000080), 0},
       {Hex(0x0000FF), Hex(0x00FFFF), 0},
       {Hex(0xFFFFFF), syscolor::WindowText, 0},
       {Hex(0x000000), syscolor::Window, 0},
       {Hex(0x000000), syscolor::Window, 0}}}},
    {"tinteger",
     "Integer",
     {{{Hex(0x000000), syscolor::Window, 0},
       {Hex(0xFFFF00), Hex(0x000080), 0},
       {Hex(0x808000), Hex(0x00FFFF), 0},
       {Hex(0xFF00FF), syscolor::WindowText, 0},
       {Hex(0x000000), syscolor::Window, 0},
       {Hex(0x000000), syscolor::Window, 0}}}},
    {"tfloat",
     "Float",
     {{{Hex(0x000000), syscolor::Window, 0},
       {Hex(0xFFFF00), Hex(0x000080), 0},
       {Hex(0x808000), Hex(0x00FFFF), 0},
       {Hex(0xFF00FF), syscolor::WindowText, 0},
       {Hex(0x000000), syscolor::Window, 0},
       {Hex(0x000000), syscolor::Window, 0}}}},
    {"tresword",
     "Resword",
     {{{Hex(0x000000), syscolor::Window, B},
       {Hex(0xFFFFFF), Hex(0x000080), 0},
       {Hex(0x000000), Hex(0x00FFFF), B},
       {Hex(0x00FFFF), syscolor::WindowText, B},
       {Hex(0x0000FF), syscolor::Window, 0},
       {Hex(0x0000FF), syscolor::Window, 0}}}},
    {"tresword1",
     "Resword 1",
     {{{Hex(0x008080), syscolor::Window, BI},
       {Hex(0xFFFFFF), Hex(0x000080), 0},
       {Hex(0x008080), Hex(0x00FFFF), B},
       {Hex(0x00FFFF), syscolor::WindowText, B},
       {Hex(0x008080), syscolor::Window, I},
       {Hex(0x008080), syscolor::Window, I}}}},
    {"tresword2",
     "Resword 2",
     {{{Hex(0x000000), syscolor::Window, BI},
       {Hex(0xFFFFFF), Hex(0x000080), 0},
       {Hex(0x000000), Hex(0x00FFFF), B},
       {Hex(0x00FFFF), syscolor::WindowText, B},
       {Hex(0x0000FF), syscolor::Window, I},
       {Hex(0x0000FF), syscolor::Window, I}}}},
    {"tassembler",
     "Assembler",
     {{{Hex(0x008000), syscolor::Window, 0},
       {Hex(0x00FF00), Hex(0x000080), 0},
       {Hex(0x0000FF), Hex(0x00FFFF), 0},
       {Hex(0x00FF00), syscolor::WindowText, 0},
       {Hex(0x000000), syscolor::Window, 0},
       {Hex(0x0000FF), syscolor::Window, 0}}}},
    {"turl",
     "URL",
     {{{Hex(0x0000FF), syscolor::Window, U},
       {Hex(0x00FF00), Hex(0x000080), U},
       {Hex(0x0000FF), Hex(0x00FFFF), U},
       {Hex(0x008080), syscolor::WindowText, U},
       {Hex(0x0000FF), syscolor::Window, U},
       {Hex(0x0000FF), syscolor::Window, U}}}},
    {"twhitespace",
     "White Space",
     {{{Hex(0x000000), syscolor::Window, 0},
       {Hex(0x000000), Hex(0x000080), 0},
       {Hex(0x000000), Hex(0x00FFFF), 0},
       {Hex(0xFFFFFF), syscolor::WindowText, 0},
       {Hex(0x000000), syscolor::Window, 0},
       {Hex(0x000000), syscolor::Window, 0}}}},
    {"tdirective",
     "Directive",
     {{{Hex(0x008000), syscolor::Window, 0},
       {Hex(0xFFFF00), Hex(0x000080), 0},
       {syscolor::WindowText, Hex(0x00FFFF), 0},
       {Hex(0x008000), syscolor::WindowText, 0},
       {Hex(0x008000), syscolor::Window, 0},
       {Hex(0x0000FF), syscolor::Window, 0}}}},
    {"Active Selection",
     "Active Selection",
     {{{syscolor::HighlightText, syscolor::Highlight, 0},
       {syscolor::Highlight, syscolor::BtnFace, 0},
       {Hex(0x00FFFF), Hex(0x0000FF), 0},
       {syscolor::WindowText, syscolor::Window, 0},
       {syscolor::HighlightText, syscolor::Highlight, 0},
       {syscolor::HighlightText, syscolor::Highlight, 0}}}},
    {"Inactive Selection",
     "Inactive Selection",
     {{{syscolor::WindowText, syscolor::BtnFace, 0},
       {syscolor::WindowText, syscolor::BtnFace, 0},
       {syscolor::WindowText, syscolor::BtnFace, 0},
       {syscolor::WindowText, syscolor::BtnFace, 0},
       {syscolor::WindowText, syscolor::BtnFace, 0},
       {syscolor::InactiveCaptionText, syscolor::InactiveCaption, 0}}}},
    {"Search Match",
     "Search Match",
     {{{Hex(0x00FF00), Hex(0x000000), 0},
       {Hex(0x000000), Hex(0x00FFFF), 0},
       {Hex(0x00FFFF), Hex(0x808080), 0},
       {Hex(0x0000FF), Hex(0x008080), 0},
       {Hex(0xFFFFFF), Hex(0x000000), 0},
       {syscolor::HighlightText, syscolor::Highlight, 0}}}},
    {"Disabled Color",
     "Disabled Color",
     {{{syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0}}}},
    {"ReadOnly Color",
     "ReadOnly Color",
     {{{syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0},
       {syscolor::BtnFace, clEasyNone, 0}}}},
};

const TEasyStyleRecord *FindRecord(TEasyColorMapping Mapping, const QString &Name)
{
    for (const TEasyStyleRecord &r : ColorMappingRecords(Mapping)) {
        if (r.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

} // namespace

const std::vector<TEasyStyleRecord> &ColorMappingRecords(TEasyColorMapping Mapping)
{
    // Built on the first call and never changed, so references and pointers into the tables can be
    // kept. The loop turns rows into columns: tables[m][r] is row r as scheme m sees it.
    static const std::array<std::vector<TEasyStyleRecord>, 6> tables = [] {
        std::array<std::vector<TEasyStyleRecord>, 6> t;
        for (int m = 0; m < 6; ++m) {
            for (const TRow &row : kRows) {
                const TCell &c = row.Cells[size_t(m)];
                t[size_t(m)].push_back({QString::fromLatin1(row.Name), c.Fg, c.Bg, c.St,
                                        QString::fromLatin1(row.Desc)});
            }
        }
        return t;
    }();
    const int m = int(Mapping);
    // A value outside 0 to 5 gets the default scheme instead of reading past the array.
    return tables[size_t(m >= 0 && m < 6 ? m : 0)];
}

TEasyColor ColorMappingDefaultBackground(TEasyColorMapping Mapping)
{
    return ColorMappingRecords(Mapping).front().BkColor;
}

// ---------------------------------------------------------------------------

void TEasyParserStyle::Notify()
{
    // A style outside any collection has nobody to tell. Inside a batch the notice is dropped,
    // because EndUpdate sends one for the whole batch.
    if (!FCollection || FCollection->InUpdate() || FCollection->SkipUpdate())
        return;
    FCollection->Update(this);
}

void TEasyParserStyle::SetFontColor(TEasyColor Value)
{
    // Setting the same value again sends no notice, which spares the parser a needless Changed;
    // the two setters below work the same way.
    if (FFontColor != Value) {
        FFontColor = Value;
        Notify();
    }
}

void TEasyParserStyle::SetFontStyle(TEasyFontStyles Value)
{
    if (FFontStyle != Value) {
        FFontStyle = Value;
        Notify();
    }
}

void TEasyParserStyle::SetColor(TEasyColor Value)
{
    if (FColor != Value) {
        FColor = Value;
        Notify();
    }
}

void TEasyParserStyle::Assign(const TEasyParserStyle &Source)
{
    // These go through the setters, so outside a batch up to three notices may go out, one per
    // changed value. Name and description are written directly and send none, and the style stays
    // in its own collection.
    SetFontColor(Source.FFontColor);
    SetFontStyle(Source.FFontStyle);
    SetColor(Source.FColor);
    FName = Source.FName;
    FDescription = Source.FDescription;
}

// ---------------------------------------------------------------------------

TEasyParserStyles::TEasyParserStyles(TEasyEditorParser *AParser) : FParser(AParser)
{
    // Collections without a parser start empty; ApplyColorMapping and RulesChanged use them as
    // scratch lists.
    if (!AParser)
        return;
    for (const char *name : EasyFixedStyleNames) {
        const TEasyStyleRecord *r = FindRecord(cmDefault, QLatin1String(name));
        TEasyParserStyle *s = Add();
        // The fields are written directly, not through the setters, because a notice here would
        // reach a parser that is still being constructed.
        s->FName = r->Name;
        s->FDescription = r->Desc;
        s->FFontColor = r->Color;
        s->FColor = r->BkColor;
        s->FFontStyle = r->Style;
    }
}

// Answers null for an index out of range, including the -1 of IndexOfName, so
// Items(IndexOfName(name)) is a complete lookup by name.
TEasyParserStyle *TEasyParserStyles::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FItems[size_t(Index)].get();
}

void TEasyParserStyles::SetItem(int Index, const TEasyParserStyle &Value)
{
    if (TEasyParserStyle *s = Items(Index))
        s->Assign(Value);
}

int TEasyParserStyles::IndexOfName(const QString &S) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems[size_t(i)]->FName.compare(S, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Sends no notice. Each style is a separate heap object, so the pointer stays valid when the list
// grows or is reordered, until the style is deleted or the list cleared.
TEasyParserStyle *TEasyParserStyles::Add()
{
    FItems.push_back(std::make_unique<TEasyParserStyle>(this));
    return FItems.back().get();
}

void TEasyParserStyles::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FItems.erase(FItems.begin() + Index);
}

// To is the final index, counted after the item has been taken out: with a, b, c, Move(0, 2) first
// leaves b, c and then gives b, c, a.
void TEasyParserStyles::Move(int From, int To)
{
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To)
        return;
    auto item = std::move(FItems[size_t(From)]);
    FItems.erase(FItems.begin() + From);
    FItems.insert(FItems.begin() + To, std::move(item));
}

void TEasyParserStyles::Clear()
{
    FItems.clear();
}

void TEasyParserStyles::Assign(const TEasyParserStyles &Source)
{
    // Clearing the list would otherwise destroy the source before it was copied.
    if (&Source == this)
        return;
    BeginUpdate();
    FItems.clear();
    for (const auto &src : Source.FItems) {
        TEasyParserStyle *s = Add();
        s->FFontColor = src->FFontColor;
        s->FFontStyle = src->FFontStyle;
        s->FColor = src->FColor;
        s->FName = src->FName;
        s->FDescription = src->FDescription;
    }
    EndUpdate();
}

void TEasyParserStyles::LoadStyles(const std::vector<TEasyStyleRecord> &Records)
{
    BeginUpdate();
    FItems.clear();
    for (const TEasyStyleRecord &r : Records) {
        TEasyParserStyle *s = Add();
        s->FName = r.Name;
        s->FFontStyle = r.Style;
        s->FFontColor = r.Color;
        s->FColor = r.BkColor;
        s->FDescription = r.Desc;
    }
    EndUpdate();
}

void TEasyParserStyles::EndUpdate()
{
    // Only the end of the outermost batch sends a notice, and it does so even when nothing
    // changed. A surplus call at count 0 is ignored and cannot make the count negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update(nullptr);
}

void TEasyParserStyles::Update(TEasyParserStyle *)
{
    if (FParser && !FSkipUpdate)
        FParser->Changed();
}

// ---------------------------------------------------------------------------

TEasyEditorParser::TEasyEditorParser(QObject *AOwner)
    : TEasySourceParser(AOwner), FStyles(std::make_unique<TEasyParserStyles>(this)),
      FDefaultColor(ColorMappingDefaultBackground(cmDefault))
{
}

TEasyEditorParser::~TEasyEditorParser()
{
    // Style notifications must not reach a half-destroyed parser.
    FStyles->SetSkipUpdate(true);
}

void TEasyEditorParser::GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle)
{
    // State is used as an index into the styles; a state without one gets clEasyNone and no font
    // style.
    if (const TEasyParserStyle *s = FStyles->Items(State)) {
        AFontColor = s->FontColor();
        AFontStyle = s->FontStyle();
    } else {
        AFontColor = clEasyNone;
        AFontStyle = 0;
    }
}

TEasyColor TEasyEditorParser::GetColor(int State)
{
    const TEasyParserStyle *s = FStyles->Items(State);
    return s ? s->Color() : clEasyNone;
}

TEasyColor TEasyEditorParser::GetDefaultColor()
{
    const TEasyParserStyle *first = FStyles->Items(0);
    // Before any rules are loaded the first style is "Active Selection", whose background is a
    // selection colour, so a fixed style is not used here. A colour set by ColorChanged then comes
    // before the scheme's own background.
    if (first && !IsFixedStyleName(first->Name()))
        return first->Color();
    return FUseDefaultColor ? FDefaultColor : ColorMappingDefaultBackground(FColorMapping);
}

int TEasyEditorParser::GetStyleCount()
{
    return FStyles->Count();
}

int TEasyEditorParser::GetStyleByName(const QString &AName)
{
    return TEasySourceParser::GetStyleByName(AName);
}

void TEasyEditorParser::ColorChanged(TEasyColor Color)
{
    FDefaultColor = Color;
    // Remembered so that AddStyleFor gives the same background to later styles that the scheme
    // does not know. It lasts until SetColorMapping picks another scheme.
    FUseDefaultColor = true;
    FStyles->BeginUpdate();
    for (int i = 0; i < FStyles->Count(); ++i) {
        TEasyParserStyle *s = FStyles->Items(i);
        if (!IsFixedStyleName(s->Name()))
            s->SetColor(Color);
    }
    FStyles->EndUpdate();
}

void TEasyEditorParser::AssignEditorColors(TCustomEasyEditorColors *Colors, bool ToStyles)
{
    if (!Colors)
        return;
    // Notices are off during the copy in both directions, so writing to the styles does not call
    // Changed; a caller that needs it must call it. The earlier setting is put back at the end in
    // case the caller had already switched them off.
    const bool oldSkip = FStyles->SkipUpdate();
    FStyles->SetSkipUpdate(true);
    auto style = [this](const char *name) {
        return FStyles->Items(FStyles->IndexOfName(QLatin1String(name)));
    };
    // One row per fixed style, joining its name to the accessors of the editor colours. The last
    // two rows have no background, shown by null pointers, so only their font colour is copied.
    struct TPair {
        const char *Name;
        TEasyColor (TCustomEasyEditorColors::*GetFg)() const;
        void (TCustomEasyEditorColors::*SetFg)(TEasyColor);
        TEasyColor (TCustomEasyEditorColors::*GetBg)() const;
        void (TCustomEasyEditorColors::*SetBg)(TEasyColor);
    };
    using C = TCustomEasyEditorColors;
    const TPair pairs[] = {
        {"Active Selection", &C::SelColor, &C::SetSelColor, &C::SelBackColor, &C::SetSelBackColor},
        {"Inactive Selection", &C::InActiveSelColor, &C::SetInActiveSelColor,
         &C::InActiveSelBackColor, &C::SetInActiveSelBackColor},
        {"Search Match", &C::SearchMatchColor, &C::SetSearchMatchColor, &C::SearchMatchBackColor,
         &C::SetSearchMatchBackColor},
        {"Disabled Color", &C::DisabledColor, &C::SetDisabledColor, nullptr, nullptr},
        {"ReadOnly Color", &C::ReadOnlyColor, &C::SetReadOnlyColor, nullptr, nullptr},
    };
    for (const TPair &p : pairs) {
        TEasyParserStyle *s = style(p.Name);
        if (!s)
            continue;
        if (ToStyles) {
            s->SetFontColor((Colors->*p.GetFg)());
            if (p.GetBg)
                s->SetColor((Colors->*p.GetBg)());
        } else {
            (Colors->*p.SetFg)(s->FontColor());
            if (p.SetBg)
                (Colors->*p.SetBg)(s->Color());
        }
    }
    FStyles->SetSkipUpdate(oldSkip);
}

void TEasyEditorParser::SetColorMapping(TEasyColorMapping Value)
{
    if (FColorMapping == Value)
        return;
    FColorMapping = Value;
    FDefaultColor = ColorMappingDefaultBackground(Value);
    FUseDefaultColor = false;
    ApplyColorMapping();
}

// Styles are matched by name, so a token style that the scheme does not list keeps its colours,
// and scheme entries without a style are skipped. The scratch list has no parser, so loading it
// sends nothing.
void TEasyEditorParser::ApplyColorMapping()
{
    TEasyParserStyles mapped;
    mapped.LoadStyles(ColorMappingRecords(FColorMapping));
    FStyles->BeginUpdate();
    for (int i = 0; i < mapped.Count(); ++i) {
        const TEasyParserStyle *r = mapped.Items(i);
        if (TEasyParserStyle *s = FStyles->Items(FStyles->IndexOfName(r->Name())))
            s->Assign(*r);
    }
    FStyles->EndUpdate();
}

// Later sources win: first the scheme's record, or just the default background when the scheme has
// none, then the style of the same name in Previous. That order lets changed colours outlive a
// reload of the rules. OnlyIfKnown has an effect only when Previous is given.
void TEasyEditorParser::AddStyleFor(const QString &Name, bool AtFront, bool OnlyIfKnown,
                                    const TEasyParserStyles *Previous)
{
    const TEasyParserStyle *prev = nullptr;
    if (Previous) {
        prev = Previous->Items(Previous->IndexOfName(Name));
        if (OnlyIfKnown && !prev)
            return;
    }
    TEasyParserStyle *s = FStyles->Add();
    if (AtFront)
        FStyles->Move(FStyles->Count() - 1, 0);
    s->SetName(Name);
    if (const TEasyStyleRecord *r = FindRecord(FColorMapping, Name)) {
        s->SetFontColor(r->Color);
        s->SetColor(r->BkColor);
        s->SetFontStyle(r->Style);
        s->SetDescription(r->Desc);
    } else {
        s->SetColor(FUseDefaultColor ? FDefaultColor
                                     : ColorMappingDefaultBackground(FColorMapping));
    }
    if (prev)
        s->Assign(*prev);
}

void TEasyEditorParser::RulesChanged()
{
    // A script that fails part-way still gets styles for what was read, then
    // the failure goes on to the caller.
    std::exception_ptr failure;
    try {
        TEasySourceParser::RulesChanged();
    } catch (...) {
        failure = std::current_exception();
    }

    // A deep copy, taken before the loop below destroys the token styles whose colours AddStyleFor
    // is to carry over.
    TEasyParserStyles previous;
    previous.Assign(*FStyles);
    FStyles->BeginUpdate();
    // Backwards, so that a deletion does not shift the indices still to be visited.
    for (int i = FStyles->Count() - 1; i >= 0; --i) {
        if (!IsFixedStyleName(FStyles->Items(i)->Name()))
            FStyles->Delete(i);
    }
    const QStringList &tokens = Tokens();
    // Each style goes to the front, so the last token is added first: for tokens a, b the list
    // grows from the fixed styles to b, fixed and then to a, b, fixed. Token and style index agree
    // in the end.
    for (int i = int(tokens.size()) - 1; i >= 0; --i)
        AddStyleFor(tokens[i], true, false, &previous);
    FStyles->EndUpdate();
    // Called directly as well, so the parser is told even when notices are switched off or an
    // outer batch is still open.
    Changed();

    const QStringList &desc = Descriptions();
    for (int i = 0; i < FStyles->Count(); ++i) {
        TEasyParserStyle *s = FStyles->Items(i);
        if (!s->Description().isEmpty())
            continue;
        const int t = int(tokens.indexOf(s->Name()));
        if (t >= 0 && t < desc.size()) {
            const QString &line = desc[t];
            // Keeps what follows the first "=": "tfoo=Foo word" gives "Foo word". Without "=",
            // indexOf answers -1 and the whole line is kept.
            s->SetDescription(line.mid(line.indexOf(QLatin1Char('=')) + 1));
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace editor
