// Styles of the editor highlighter: rebuild from the script, colour mappings,
// default colours and the exchange with the editor's colour set.

#include "editor/EasyParserStyles.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Builds a minimal parser script with one Token line per name and a single state. QString::arg
// replaces both %1 marks at once, so "Text" becomes "Token=Text {Text text}" and the part in
// braces is what the tests later expect as the description.
QStringList Script(std::initializer_list<const char *> Tokens)
{
    QStringList out;
    for (const char *t : Tokens)
        out << QStringLiteral("Token=%1 {%1 text}").arg(QLatin1String(t));
    out << QStringLiteral("State=A");
    return out;
}

// Reads the names in index order, so comparing the result checks the order of the styles as well
// as which ones exist.
QStringList Names(TEasyParserStyles &S)
{
    QStringList out;
    for (int i = 0; i < S.Count(); ++i)
        out << S[i]->Name();
    return out;
}

// Notification target that ignores its arguments and just counts, so a test can tell one notice
// from several.
struct TCounter {
    int Calls = 0;
    void Notify(void *, int32_t) { ++Calls; }
};

// The order matters here: the tests compare whole lists, with these five expected after the
// script's tokens.
const QStringList kFixed = {"Active Selection", "Inactive Selection", "Search Match",
                            "Disabled Color", "ReadOnly Color"};

} // namespace

// Without a script the list holds just the fixed styles; three tokens then go in front of them,
// giving 3 + 5 = 8. Index 8 is therefore one past the end and must answer like -1, with no colour.
TEST(ParserStyles, TokensComeFirstThenTheFixedStyles)
{
    TEasyEditorParser p;
    EXPECT_EQ(Names(p.Styles()), kFixed);
    p.SetRules(Script({"Text", "Keyword", "Comment"}));
    EXPECT_EQ(Names(p.Styles()), QStringList({"Text", "Keyword", "Comment"}) + kFixed);
    EXPECT_EQ(p.GetStyleCount(), 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.GetColor(i), syscolor::Window);
        EXPECT_EQ(p.Styles()[i]->Description(), p.Tokens()[i] + " text");
    }
    EXPECT_EQ(p.GetColor(8), clEasyNone);
    EXPECT_EQ(p.GetColor(-1), clEasyNone);
    TEasyColor fg = 0;
    // Starts at a nonzero value so that the 0 expected below proves GetFont writes its outputs
    // even for an index out of range.
    TEasyFontStyles st = 1;
    p.GetFont(8, fg, st);
    EXPECT_EQ(fg, clEasyNone);
    EXPECT_EQ(st, 0);
}

// Styles are carried over by name, not by position. Keyword moves from index 1 to index 0 and
// keeps its bold and colour, while String lands on Keyword's old index and must start plain.
TEST(ParserStyles, RebuildKeepsTheUsersChoices)
{
    TEasyEditorParser p;
    p.SetRules(Script({"Text", "Keyword", "Comment"}));
    p.Styles()[1]->SetFontStyle(fsBold);
    p.Styles()[1]->SetFontColor(EasyRGB(1, 2, 3));
    p.SetRules(Script({"Keyword", "String"}));
    EXPECT_EQ(Names(p.Styles()), QStringList({"Keyword", "String"}) + kFixed);
    EXPECT_EQ(p.Styles()[0]->FontStyle(), fsBold);
    EXPECT_EQ(p.Styles()[0]->FontColor(), EasyRGB(1, 2, 3));
    EXPECT_EQ(p.Styles()[1]->FontStyle(), 0);
}

// A mapping colours the names it has records for and leaves other tokens as they are. Here
// "tstring" and "tcomment" are known names and "mine" is not.
TEST(ParserStyles, ColorMappingsColourKnownNames)
{
    TEasyEditorParser p;
    p.SetRules(Script({"tstring", "tcomment", "mine"}));
    // Default mapping values for known names.
    EXPECT_EQ(p.Styles()[0]->FontColor(), EasyRGB(0x80, 0, 0));
    EXPECT_EQ(p.Styles()[1]->FontStyle(), fsItalic);
    // Set before the mapping is switched, so the check after the switch shows that a colour on an
    // unknown name survives.
    p.Styles()[2]->SetFontColor(EasyRGB(9, 9, 9));

    p.SetColorMapping(cmClassic);
    EXPECT_EQ(p.Styles()[0]->FontColor(), EasyRGB(0xFF, 0xFF, 0));
    EXPECT_EQ(p.Styles()[0]->Color(), EasyRGB(0, 0, 0x80));
    EXPECT_EQ(p.Styles()[1]->FontColor(), EasyRGB(0xC0, 0xC0, 0xC0));
    // The comment style was italic under the default mapping, so switching must also clear font
    // styles and not just replace colours.
    EXPECT_EQ(p.Styles()[1]->FontStyle(), 0);
    EXPECT_EQ(p.Styles()[2]->FontColor(), EasyRGB(9, 9, 9));
    // The lower-case spelling finds "Active Selection", so the lookup ignores case.
    const TEasyParserStyle *sel = p.Styles()[p.Styles().IndexOfName("active selection")];
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->FontColor(), syscolor::Highlight);
    EXPECT_EQ(sel->Color(), syscolor::BtnFace);

    struct TCase {
        TEasyColorMapping Mapping;
        const char *Name;
        TEasyColor Fg, Bg;
        TEasyFontStyles Style;
    };
    // These rows are compared with the mapping records themselves, without a parser, so the names
    // need not be tokens of a script.
    const TCase cases[] = {
        {cmOcean, "tstring", EasyRGB(0x80, 0, 0x80), EasyRGB(0, 0xFF, 0xFF), 0},
        {cmTwilight, "tresword", EasyRGB(0, 0xFF, 0xFF), syscolor::WindowText, fsBold},
        {cmVisualStudio, "tresword1", EasyRGB(0, 0x80, 0x80), syscolor::Window, fsItalic},
        {cmVisualStudioNET, "Inactive Selection", syscolor::InactiveCaptionText,
         syscolor::InactiveCaption, 0},
        {cmDefault, "turl", EasyRGB(0, 0, 0xFF), syscolor::Window, fsUnderline},
        {cmClassic, "Disabled Color", syscolor::BtnFace, clEasyNone, 0},
    };
    for (const TCase &c : cases) {
        const auto &records = ColorMappingRecords(c.Mapping);
        ASSERT_EQ(records.size(), 18u);
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const TEasyStyleRecord &r) { return r.Name == c.Name; });
        // Must stop the test here, because the lines below dereference the iterator and a missing
        // name would leave it at the end.
        ASSERT_NE(it, records.end()) << c.Name;
        EXPECT_EQ(it->Color, c.Fg) << c.Name;
        EXPECT_EQ(it->BkColor, c.Bg) << c.Name;
        EXPECT_EQ(it->Style, c.Style) << c.Name;
    }
    EXPECT_EQ(ColorMappingDefaultBackground(cmOcean), EasyRGB(0, 0xFF, 0xFF));
}

// Follows the background from the mapping to a colour set through ColorChanged. Once set, that
// colour becomes the default and is used for tokens that appear later, whereas the Search Match
// background stays untouched.
TEST(ParserStyles, DefaultColourAndColorChanged)
{
    TEasyEditorParser p;
    // Only fixed styles: the mapping's background.
    EXPECT_EQ(p.GetDefaultColor(), syscolor::Window);
    p.SetColorMapping(cmTwilight);
    EXPECT_EQ(p.GetDefaultColor(), syscolor::WindowText);

    p.SetRules(Script({"Text", "Other"}));
    const TEasyColor bg = EasyRGB(0x20, 0x20, 0x20);
    // Read before the change, to have something to compare with afterwards.
    const TEasyColor searchBg = p.Styles()[p.Styles().IndexOfName("Search Match")]->Color();
    p.ColorChanged(bg);
    EXPECT_EQ(p.GetColor(0), bg);
    EXPECT_EQ(p.GetColor(1), bg);
    EXPECT_EQ(p.GetDefaultColor(), bg);
    EXPECT_EQ(p.Styles()[p.Styles().IndexOfName("Search Match")]->Color(), searchBg);
    // New tokens after a rebuild take the remembered background.
    p.SetRules(Script({"Text", "Other", "Third"}));
    // Index 2 is Third, which did not exist when ColorChanged was called, so its background can't
    // have been set by that call.
    EXPECT_EQ(p.GetColor(2), bg);
}

// With true the styles take the colours from the object passed in, with false they write their own
// into it.
TEST(ParserStyles, EditorColoursGoBothWays)
{
    TEasyEditorParser p;
    TCustomEasyEditorColors colors;
    colors.SetSelColor(EasyRGB(1, 1, 1));
    colors.SetSelBackColor(EasyRGB(2, 2, 2));
    colors.SetSearchMatchBackColor(EasyRGB(3, 3, 3));
    colors.SetReadOnlyColor(EasyRGB(4, 4, 4));
    TCounter counter;
    p.AddNotifier(MakeNotifyEvent(&counter, &TCounter::Notify));
    p.AssignEditorColors(&colors, true);
    // Taking colours in raises no notice, although four of them were set on the object beforehand.
    EXPECT_EQ(counter.Calls, 0);
    auto style = [&](const char *n) { return p.Styles()[p.Styles().IndexOfName(n)]; };
    EXPECT_EQ(style("Active Selection")->FontColor(), EasyRGB(1, 1, 1));
    EXPECT_EQ(style("Active Selection")->Color(), EasyRGB(2, 2, 2));
    EXPECT_EQ(style("Search Match")->Color(), EasyRGB(3, 3, 3));
    EXPECT_EQ(style("ReadOnly Color")->FontColor(), EasyRGB(4, 4, 4));
    EXPECT_EQ(style("ReadOnly Color")->Color(), clEasyNone); // background not exchanged

    style("Inactive Selection")->SetColor(EasyRGB(5, 5, 5));
    style("Disabled Color")->SetFontColor(EasyRGB(6, 6, 6));
    // A separate object, so what it holds after the call came from the styles. The selection
    // background 2, 2, 2 has travelled from the first object through the style into this one.
    TCustomEasyEditorColors back;
    p.AssignEditorColors(&back, false);
    EXPECT_EQ(back.InActiveSelBackColor(), EasyRGB(5, 5, 5));
    EXPECT_EQ(back.DisabledColor(), EasyRGB(6, 6, 6));
    EXPECT_EQ(back.SelBackColor(), EasyRGB(2, 2, 2));
}

// Traces the notice count: a real change makes it 1, setting the same value again adds nothing,
// two changes inside an update are held back, and EndUpdate reports them as one, making it 2.
TEST(ParserStyles, StyleChangesNotifyOutsideUpdates)
{
    TEasyEditorParser p;
    p.SetRules(Script({"Text"}));
    TCounter counter;
    p.AddNotifier(MakeNotifyEvent(&counter, &TCounter::Notify));
    p.Styles()[0]->SetFontColor(EasyRGB(7, 7, 7));
    EXPECT_EQ(counter.Calls, 1);
    p.Styles()[0]->SetFontColor(EasyRGB(7, 7, 7)); // no change, no notice
    EXPECT_EQ(counter.Calls, 1);
    p.Styles().BeginUpdate();
    p.Styles()[0]->SetFontStyle(fsBold);
    p.Styles()[0]->SetColor(EasyRGB(8, 8, 8));
    EXPECT_EQ(counter.Calls, 1);
    p.Styles().EndUpdate();
    EXPECT_EQ(counter.Calls, 2);
    // The event is built anew from the same object and method, so removal has to match on those
    // and not on the event instance that was added.
    p.RemoveNotifier(MakeNotifyEvent(&counter, &TCounter::Notify));
    // Clearing bold is a real change and would have raised the count to 3 if the notifier were
    // still attached.
    p.Styles()[0]->SetFontStyle(0);
    EXPECT_EQ(counter.Calls, 2);
}
