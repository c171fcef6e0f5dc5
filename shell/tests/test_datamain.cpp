/*
 * Checks the data module's syntax highlighters, the message table with its language files, and the
 * page for buying AI credits. The DataModule fixture gives a test its own copy of the data folder;
 * a test then loads a highlighter with InitParserScript and inspects the rules and the colours of
 * named tokens. Highlighters load on demand, so tests that change a stored colour or a script
 * first empty the rules to get a fresh load. Options, the theme flag, the parser list and the
 * message strings are shared globals, so the order of setting them and then loading matters.
 * User-visible complaints are counted through the fixture's messages list.
 */
#include "ShellFixture.h"

#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStylesAccess.h"
#include "foundation/global.h"
#include "foundation/stringsu.h"
#include "platform/AppPaths.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/mz_themes.h"
#include "testing/TestSupport.h"

#include <QDirIterator>

using namespace shell;
using editor::TEasyColor;

namespace {

// Takes a colour as 0xRRGGBB and leaves the channel order of TEasyColor to EasyRGB: 0x800000
// becomes red 128, green 0, blue 0. The red part is not masked, so the value must not exceed
// 0xFFFFFF.
TEasyColor rgb(unsigned v)
{
    return editor::EasyRGB(int(v >> 16), int((v >> 8) & 0xFF), int(v & 0xFF));
}

// The defaulted comparison covers all three fields, so two looks count as equal only when text
// colour, background and font style all agree.
struct Look {
    TEasyColor Text;
    TEasyColor Back;
    int Style;
    bool operator==(const Look &) const = default;
};

// The highlighter must be loaded first, because tokens are looked up by name among its styles. The
// check is a non-fatal EXPECT, since a fatal ASSERT cannot be used in a function that returns a
// value; an unknown token therefore fails the test and yields a zeroed Look instead of indexing
// with a negative number.
Look lookOf(editor::TEasyEditorParser &P, const QString &Token)
{
    const int i = P.Styles().IndexOfName(Token);
    EXPECT_GE(i, 0) << Token.toStdString();
    if (i < 0)
        return {};
    editor::TEasyParserStyle *s = P.Styles().Items(i);
    return {s->FontColor(), s->Color(), int(s->FontStyle())};
}

} // namespace

// The data module over a program folder of its own, with the shipped rule
// scripts and CSS profile copied in, so a test can break them.
class DataModule : public ShellFixture {
protected:
    // The order matters: the base fixture comes first because the program folder lies under its
    // dir, and the files are copied and the folder override set before the module is created, so
    // that the module finds the private copy. Both dark flags are cleared beforehand so that a
    // test starts in the light scheme.
    void SetUp() override
    {
        ShellFixture::SetUp();
        program = dir.filePath("prog");
        const QString source = testing_support::dataDir();
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Keeps the subfolder of each file: parsers/CSSParser.dat in the source ends up as
            // prog/data/parsers/CSSParser.dat. The folder is made first because QFile::copy does
            // not create missing folders.
            const QString target = program + "/data/" + QDir(source).relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
        platform::setProgramFolderOverride(program);
        DarkInterface = false;
        foundation::ShellServices().DarkThemeFlag = false;
        data = TDataMain::Create();
        data->LinkParserData();
    }
    // Undoes SetUp in reverse: the module goes while the program folder override still holds, and
    // the base fixture is torn down last.
    void TearDown() override
    {
        TDataMain::Free();
        DarkInterface = false;
        platform::setProgramFolderOverride(QString());
        ShellFixture::TearDown();
    }
    // Truncating replaces the whole copied script or creates a missing one. The file closes when f
    // goes out of scope, so the text is on disk before the caller loads the highlighter.
    void writeScript(const QString &Name, const QByteArray &Text)
    {
        QFile f(program + "/data/parsers/" + Name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(Text);
    }
    // Value is the raw number of a TEasyColor, not 0xRRGGBB, so tests compare it with
    // TEasyColor(...) and not with rgb(...). Name is the token followed by _FontColor.
    void storeColor(const QString &Key, const QString &Name, int Value)
    {
        foundation::TRegistryAPI reg;
        reg.OpenKey(Key, true);
        reg.WriteInteger(Name, Value);
    }
    QString program;
    // Set from TDataMain::Create and ended by TDataMain::Free, so it must not be deleted through
    // this pointer.
    TDataMain *data = nullptr;
};

TEST_F(DataModule, LoadsAHighlighterOnceWhenItIsFirstNeededAndSharesIt)
{
    // Before first use a highlighter holds one rule at most; more than one is how the tests
    // recognise a loaded script.
    for (editor::TEasyEditorParser *p : data->Parsers())
        EXPECT_LE(p->Rules().size(), 1) << p->objectName().toStdString();
    ASSERT_TRUE(data->InitParserScript(*data->CSSParser));
    const int rules = int(data->CSSParser->Rules().size());
    EXPECT_GT(rules, 1);
    // Loading through the editor's entry point reaches the same module.
    EXPECT_TRUE(editor::InitParserScript(*data->CSSParser));
    // A second load that appended the script again would raise this count.
    EXPECT_EQ(data->CSSParser->Rules().size(), rules);
    EXPECT_EQ(data->ParserForDocType(3), data->CSSParser);
    // A document type without a highlighter of its own, such as 99, falls back to the plain text
    // one.
    EXPECT_EQ(data->ParserForDocType(99), data->TxtParser);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DataModule, AStyleSheetShowsItsSelectorsPropertiesValuesColoursCommentsAndStringsApart)
{
    for (bool dark : {false, true}) {
        SetDarkOrLight(dark);
        // With its rules emptied the highlighter has to be loaded again, so the looks below come
        // from a full load under the scheme just set.
        data->CSSParser->SetRules({});
        ASSERT_TRUE(data->InitParserScript(*data->CSSParser));
        // Declared inside the loop so that looks are compared only within one scheme; a light and
        // a dark look may well coincide.
        QList<Look> looks;
        for (const char *token :
             {"tcssselector", "tcssresword", "tcssvalue", "tcsscolor", "tcsscomment", "tcssstring"})
            looks << lookOf(*data->CSSParser, token);
        // Compares each unordered pair once: six tokens give 5+4+3+2+1 = 15 pairs per scheme. Two
        // tokens may share a text colour as long as the background or font style differs.
        for (int i = 0; i < looks.size(); ++i)
            for (int j = i + 1; j < looks.size(); ++j)
                EXPECT_FALSE(looks[i] == looks[j]) << dark << " " << i << " " << j;
        const Look plain = lookOf(*data->CSSParser, "tnone");
        EXPECT_EQ(plain.Back, rgb(dark ? 0x202020 : 0xFFFFFF));
        EXPECT_EQ(plain.Text, rgb(dark ? 0xD0D0D0 : 0x000000));
    }
}

TEST_F(DataModule, EveryLanguageGetsDefaultsForTheTokensItsScriptNames)
{
    // The light look of a few tokens per language, as the tables give them.
    const struct {
        // A pointer to a data member, because the table is built without an instance; it names
        // which highlighter of the module a row is about.
        editor::TEasyEditorParser *TDataMain::*Parser;
        const char *Token;
        // Written as 0xRRGGBB and converted by rgb() when compared. The same token may differ by
        // language: ttag is 0x0000FF in HTML but 0x800000 in XML.
        unsigned Text;
        int Style;
    } cases[] = {
        {&TDataMain::CSSParser, "tcssselector", 0x800000, foundation::kFontBold},
        {&TDataMain::CSSParser, "tcsscomment", 0x808080, foundation::kFontItalic},
        {&TDataMain::CSSParser, "turl", 0x0000FF, foundation::kFontUnderline},
        {&TDataMain::HTMLParser, "ttag", 0x0000FF, 0},
        {&TDataMain::HTMLParser, "tattribute", 0x000080, 0},
        {&TDataMain::HTMLParser, "tstring", 0x008080, 0},
        {&TDataMain::HTMLParser, "tcomment", 0x808080, foundation::kFontItalic},
        {&TDataMain::HTMLParser, "tcssresword", 0x000000, 0},
        {&TDataMain::JSParser, "tresword", 0x000080, foundation::kFontBold},
        {&TDataMain::JSParser, "tstring", 0x008000, 0},
        {&TDataMain::JSParser, "tcomment", 0x808080, foundation::kFontItalic},
        {&TDataMain::MarkdownParser, "theading", 0x000080, foundation::kFontBold},
        {&TDataMain::MarkdownParser, "tcode", 0x800080, 0},
        {&TDataMain::MarkdownParser, "ttag", 0x0000FF, 0},
        {&TDataMain::MarkdownParser, "tattribute", 0x000080, 0},
        {&TDataMain::MarkdownParser, "thtmlcomment", 0x808080, foundation::kFontItalic},
        {&TDataMain::XMLParser, "ttag", 0x800000, 0},
        {&TDataMain::XMLParser, "tcdata", 0x808000, foundation::kFontItalic},
    };
    for (const auto &c : cases) {
        // The member access c.Parser binds tighter than ->*, so this reads the member pointer from
        // the row, applies it to data and dereferences the highlighter found there.
        editor::TEasyEditorParser &p = *(data->*c.Parser);
        data->InitParserScript(p);
        const Look look = lookOf(p, c.Token);
        EXPECT_EQ(look.Text, rgb(c.Text)) << p.objectName().toStdString() << " " << c.Token;
        EXPECT_EQ(look.Style, c.Style) << p.objectName().toStdString() << " " << c.Token;
    }
}

TEST_F(DataModule, TheUsersColoursOfTheActiveSchemeLieOverTheDefaults)
{
    // The two keys differ only in Parsers against ParsersDark, so each scheme keeps its own set of
    // user colours for the same language.
    const QString light = "\\Software\\Vendrel\\Corvane\\7.0\\Parsers\\CSS";
    const QString dark = "\\Software\\Vendrel\\Corvane\\7.0\\ParsersDark\\CSS";
    // Both colours are stored before the load, and they differ, so the text colour found later
    // tells which key was read.
    storeColor(light, "tcssvalue_FontColor", 0x0000AA);
    storeColor(dark, "tcssvalue_FontColor", 0x00AA00);
    data->InitParserScript(*data->CSSParser);
    EXPECT_EQ(lookOf(*data->CSSParser, "tcssvalue").Text, TEasyColor(0x0000AA));
    EXPECT_EQ(data->ParserColorsKey(*data->CSSParser), light);
    SetDarkOrLight(true); // reloads the loaded highlighters
    // No further InitParserScript call is needed here: switching the scheme has already replaced
    // 0x0000AA from the light key by 0x00AA00 from the dark one.
    EXPECT_EQ(lookOf(*data->CSSParser, "tcssvalue").Text, TEasyColor(0x00AA00));
    // Nothing is stored for tnone, so the dark default shows through beside the user's colour.
    EXPECT_EQ(lookOf(*data->CSSParser, "tnone").Back, rgb(0x202020));
}

TEST_F(DataModule, AColourTokenLooksLikeANumberUntilItIsGivenItsOwnColour)
{
    const QString key = "\\Software\\Vendrel\\Corvane\\7.0\\Parsers\\CSS";
    // Only the number token has a stored colour at this point, and tcsscolor is expected to take
    // it over.
    storeColor(key, "tcssinteger_FontColor", 0x123456);
    data->InitParserScript(*data->CSSParser);
    EXPECT_EQ(lookOf(*data->CSSParser, "tcsscolor").Text, TEasyColor(0x123456));
    // The number's 0x123456 stays stored, so finding 0x654321 after the reload shows that the
    // token's own entry wins over the borrowed one.
    storeColor(key, "tcsscolor_FontColor", 0x654321);
    data->CSSParser->SetRules({});
    data->InitParserScript(*data->CSSParser);
    EXPECT_EQ(lookOf(*data->CSSParser, "tcsscolor").Text, TEasyColor(0x654321));
}

TEST_F(DataModule, TheSvgHighlighterReadsThePageScriptButKeepsItsOwnColours)
{
    storeColor("\\Software\\Vendrel\\Corvane\\7.0\\Parsers\\SVG", "ttag_FontColor", 0x0A0B0C);
    data->InitParserScript(*data->SVGParser);
    // The lambda loads the HTML highlighter and returns its rule count, which must match because
    // both read the same script. It also means that HTML is loaded by the time the two colour
    // checks below run.
    EXPECT_EQ(data->SVGParser->Rules().size(), [&] {
        data->InitParserScript(*data->HTMLParser);
        return data->HTMLParser->Rules().size();
    }());
    EXPECT_EQ(lookOf(*data->SVGParser, "ttag").Text, TEasyColor(0x0A0B0C));
    // The two highlighters share rules but not styles: a colour stored under the SVG key must not
    // leak into HTML.
    EXPECT_NE(lookOf(*data->HTMLParser, "ttag").Text, TEasyColor(0x0A0B0C));
}

TEST_F(DataModule, ABrokenOrMissingScriptLeavesTheLanguageOnPlainTextAndSaysSoOnce)
{
    // The last line opens a character class that is not closed, so its pattern cannot compile; the
    // rest of the script is well formed. CSS thus covers a script that is present but broken, and
    // JS one that is absent.
    writeScript("CSSParser.dat", "Token=tnone {Text}\nState=Top\nTop [unclosed Top tnone\n");
    QFile::remove(program + "/data/parsers/JSParser.dat");
    EXPECT_FALSE(data->InitParserScript(*data->CSSParser));
    EXPECT_FALSE(data->InitParserScript(*data->JSParser));
    // Fatal, because the next checks index both entries. The messages come in the order of the two
    // loads, CSS first.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("CSS documents are shown as plain text"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("JavaScript")) << messages[1].toStdString();
    // Plain text: the text highlighter's rules, with its look.
    data->InitParserScript(*data->TxtParser);
    EXPECT_EQ(data->CSSParser->Rules(), data->TxtParser->Rules());
    EXPECT_EQ(lookOf(*data->CSSParser, "tnone").Text, rgb(0x000000));
    // Emptying the rules makes the load fail a second time. The count staying at 2 shows that the
    // complaint is remembered apart from the rules.
    data->CSSParser->SetRules({});
    data->InitParserScript(*data->CSSParser);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(DataModule, TheUsersOwnScriptReplacesTheStandardOneUnlessItCannotBeUsed)
{
    const QString custom =
        writeFile("my-css.dat", "Token=tnone {Text}\nToken=tcomment {Comment}\nState=Top\n"
                                "Top /\\*.*\\*/ Top tcomment\n");
    // Points into the global ParserList, so setting CustomParser through it changes what the
    // module reads at the next load. The pointer holds only while the list is not resized.
    foundation::TParserData *css = nullptr;
    for (foundation::TParserData &d : foundation::ParserList)
        if (d.ParserName == "CSS")
            css = &d;
    ASSERT_TRUE(css);
    css->CustomParser = custom;
    data->InitParserScript(*data->CSSParser);
    // Tag tells where the rules came from: 1 for the user's own script, 0 for the standard one.
    EXPECT_EQ(data->CSSParser->property("Tag").toInt(), 1);
    EXPECT_TRUE(data->CSSParser->Rules().join('\n').contains("Top /\\*.*\\*/ Top tcomment"));
    EXPECT_TRUE(messages.isEmpty());

    // This path was not written, so the load has to fall back to the standard script and report
    // the missing file by name.
    css->CustomParser = dir.filePath("gone.dat");
    data->CSSParser->SetRules({});
    data->InitParserScript(*data->CSSParser);
    EXPECT_EQ(data->CSSParser->property("Tag").toInt(), 0);
    // The custom script has only four lines, so more than ten rules can only come from the
    // standard one.
    EXPECT_GT(data->CSSParser->Rules().size(), 10);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("gone.dat"));
}

TEST_F(DataModule, PutsTheProfilesPropertiesBetweenTheMarkers)
{
    const QString profileDir = program + "/data/cssdefs/";
    QFile profile(profileDir + "Test Profile.ini");
    profile.open(QIODevice::WriteOnly);
    // The second section is there to show that only words under [%properties] become rules; x must
    // not turn up in the result.
    profile.write("[%properties]\ncolor\nmargin-top\n\n[other]\nx=1\n");
    profile.close();
    // The profile is named by its file name without folder or extension.
    foundation::Options.CSS.CSSSpec = "Test Profile";
    // The lines outside the markers must survive in place. The one line between them is replaced
    // by two, one per property, so five lines become six.
    QStringList rules = {"State=scssstyle", "//@@@CSS", "old line", "//CSS@@@", "tail"};
    data->InitParserCustomReswords(rules);
    EXPECT_EQ(rules, (QStringList{"State=scssstyle", "//@@@CSS",
                                  "scssstyle 'color' scssafterproperty tcssresword",
                                  "scssstyle 'margin-top' scssafterproperty tcssresword",
                                  "//CSS@@@", "tail"}));
    // The markers stay, so it can run again on the same text.
    QStringList again = rules;
    // The old lines between the markers are dropped before the new ones go in, so the list stays
    // at six lines instead of growing to eight.
    data->InitParserCustomReswords(again);
    EXPECT_EQ(again, rules);
    // Only one marker, or an empty profile: the rules stay as they are.
    QStringList oneMarker = {"//@@@CSS", "keep"};
    data->InitParserCustomReswords(oneMarker);
    EXPECT_EQ(oneMarker, (QStringList{"//@@@CSS", "keep"}));
    // A profile that does not exist counts as one without words: the old line is kept, not
    // cleared.
    foundation::Options.CSS.CSSSpec = "No Such Profile";
    QStringList kept = {"//@@@CSS", "old", "//CSS@@@"};
    data->InitParserCustomReswords(kept);
    EXPECT_EQ(kept, (QStringList{"//@@@CSS", "old", "//CSS@@@"}));
}

// After the preferences, a loaded highlighter takes the words of the profile
// now chosen; a user's own script is left alone.
TEST_F(DataModule, ALoadedHighlighterTakesTheWordsOfANewProfile)
{
    QFile profile(program + "/data/cssdefs/Test Profile.ini");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("[%properties]\ncolor\n");
    profile.close();
    // A small script with nothing between the markers, so a word rule found later must come from
    // the profile. It declares both states that the generated rules refer to, scssstyle and
    // scssafterproperty.
    writeScript("CSSParser.dat", "Token=tnone {Text}\nToken=tcssresword {Property}\n"
                                 "State=scssstyle\nState=scssafterproperty\n//@@@CSS\n"
                                 "//CSS@@@\n");
    // Loads first with a profile that does not exist, so the rule for color is absent until the
    // refresh.
    foundation::Options.CSS.CSSSpec = "No Such Profile";
    ASSERT_TRUE(data->InitParserScript(*data->CSSParser));
    const QString rule = "scssstyle 'color' scssafterproperty tcssresword";
    EXPECT_FALSE(data->CSSParser->Rules().contains(rule));
    foundation::Options.CSS.CSSSpec = "Test Profile";
    data->RefreshCustomReswords(*data->CSSParser);
    EXPECT_TRUE(data->CSSParser->Rules().contains(rule));
    // The refresh must leave the token styles in place, not only exchange the rules.
    EXPECT_EQ(lookOf(*data->CSSParser, "tcssresword").Text, rgb(0x000000));

    QFile other(program + "/data/cssdefs/Other.ini");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[%properties]\nmargin\n");
    other.close();
    // Marks the loaded rules as the user's own script without loading one. If the refresh ignored
    // the mark, it would swap the word color for margin from the other profile.
    data->CSSParser->setProperty("Tag", 1);
    foundation::Options.CSS.CSSSpec = "Other";
    const QStringList own = data->CSSParser->Rules();
    data->RefreshCustomReswords(*data->CSSParser);
    EXPECT_EQ(data->CSSParser->Rules(), own);
    // The options are global and outlive the test, so a profile name other than the test's own is
    // put back.
    foundation::Options.CSS.CSSSpec = "CSS Actual";
}

TEST_F(DataModule, ColourValuesShowOnTheirOwnColour)
{
    data->InitParserScript(*data->CSSParser);
    const int colour = data->CSSParser->Styles().IndexOfName("tcsscolor");
    const int value = data->CSSParser->Styles().IndexOfName("tcssvalue");
    ASSERT_GE(colour, 0);
    const struct {
        QString Line;
        // Position 13 lies inside the value, which starts at offset 11 in these lines. The preview
        // therefore has to find the whole value around the position, not just read on from it.
        int Pos;
        int Style;
        bool Preview;
        // Colour expected behind the value, with a text colour that stays readable on it: #fff
        // gives 0xFFFFFF with dark 0x333333 text, while #000 and pure red get white text. Rows
        // without a preview leave both empty.
        TEasyColor Back;
        TEasyColor Text;
    } cases[] = {
        {"a { color: #fff; }", 13, colour, true, rgb(0xFFFFFF), rgb(0x333333)},
        {"a { color: #000; }", 13, colour, true, rgb(0x000000), rgb(0xFFFFFF)},
        {"a { color: rgb(255, 0, 0); }", 13, colour, true, rgb(0xFF0000), rgb(0xFFFFFF)},
        {"a { color: #fff; }", 13, value, false, {}, {}},
        {"a { color: inherit; }", 13, colour, false, {}, {}},
    };
    for (const auto &c : cases) {
        // 7 and 9 are arbitrary marks that match no expected preview colour; finding them
        // unchanged shows that CustomStyle left the caller's colours alone.
        TEasyColor back = 7, text = 9;
        data->CustomStyle(data->CSSParser, c.Style, c.Line, c.Pos, back, text);
        if (c.Preview) {
            EXPECT_EQ(back, c.Back) << c.Line.toStdString();
            EXPECT_EQ(text, c.Text) << c.Line.toStdString();
        } else {
            EXPECT_EQ(back, TEasyColor(7)) << c.Line.toStdString();
            EXPECT_EQ(text, TEasyColor(9)) << c.Line.toStdString();
        }
    }
    // The same line, position and style gave a preview in the first row, so only the option can
    // make the difference.
    foundation::Options.Settings.InlineColorPreview = false;
    TEasyColor back = 7, text = 9;
    data->CustomStyle(data->CSSParser, colour, "a { color: #fff; }", 13, back, text);
    EXPECT_EQ(back, TEasyColor(7));
}

TEST_F(DataModule, JsxTagsOpenAndCloseOnTheHighlightersStacks)
{
    data->InitParserScript(*data->JSParser);
    const editor::TJsxLookaheadFunction &look = data->JSParser->JsxLookaheadFunction();
    ASSERT_TRUE(look);
    // The function takes the highlighter's state as a bit mask, so each enum value is turned into
    // its bit. One bit asks whether a tag starts here, the other reports that a tag has ended.
    const auto opens = editor::sdBit(editor::sdLookaheadJsx);
    const auto ends = editor::sdBit(editor::sdLookaheadJsxEnded);
    // A self-closing tag both opens and closes, a plain start tag only opens, and an end tag only
    // closes. The last row is a less-than comparison, which must not be taken for a tag.
    const struct {
        const char16_t *Text;
        bool Tag;
        bool Opening;
        bool Closing;
    } cases[] = {
        {u"<Button label=\"x\" />;", true, true, true},
        {u"<div className={s}>", true, true, false},
        {u"</div>", true, false, true},
        {u"< b) {", false, false, false},
    };
    for (const auto &c : cases) {
        // Fresh for each row, so the stacks begin empty and hold exactly one entry after a
        // recognised tag.
        editor::TSpecialParamRec params;
        bool opening = false, closing = false;
        EXPECT_EQ(look(opens, params, QStringView(c.Text), opening, closing), c.Tag)
            << QString::fromUtf16(c.Text).toStdString();
        // Text that is no tag has no flags to pop, so the end step is left out.
        if (!c.Tag)
            continue;
        EXPECT_EQ(params.JsxIsOpeningTag, QList<bool>{c.Opening});
        EXPECT_EQ(params.JsxIsClosingTag, QList<bool>{c.Closing});
        // The tag's end answers with the popped closing flag.
        EXPECT_EQ(look(ends, params, QStringView(u">"), opening, closing), c.Closing);
        EXPECT_TRUE(params.JsxIsOpeningTag.isEmpty());
    }
    // An end without a matching start finds nothing to pop and answers false.
    editor::TSpecialParamRec empty;
    bool o = false, cl = false;
    EXPECT_FALSE(look(ends, empty, QStringView(u">"), o, cl));
}

TEST_F(DataModule, RemembersClosedDocumentsButNotUntitledOnes)
{
    data->AddToClosedTabsList("/w/a.css");
    data->AddToClosedTabsList("*Untitled1.css");
    data->AddToClosedTabsList("/w/b.css");
    // Closing the same path again makes it the latest, although b.css was closed after its first
    // time. Once it is removed, b.css is the latest.
    data->AddToClosedTabsList("/w/a.css");
    EXPECT_EQ(data->GetLastClosedTab(), "/w/a.css");
    data->RemoveFromClosedTabsList("/w/a.css");
    EXPECT_EQ(data->GetLastClosedTab(), "/w/b.css");
}

// Choosing a language rewrites the global message strings, so they are reset after each test. No
// data module is created here; a test that needs one creates and frees it itself.
class Messages : public ShellFixture {
protected:
    void TearDown() override
    {
        ResetMessages();
        ShellFixture::TearDown();
    }
};

TEST_F(Messages, TheTableHoldsEveryKeyInItsOrderWithItsEnglishText)
{
    const QList<TMessageRow> &table = MessageTable();
    // The fixed rows, then the program's own additions.
    ASSERT_EQ(table.size(), 448);
    const QStringList first = {"Document", "Modif", "strCancel", "strClose", "strSaveDocAs"};
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(QString::fromLatin1(table[i].Key), first[i]);
    // With 448 rows the last index is 447, so these three checks pin the end of the table as the
    // loop above pins its start.
    EXPECT_EQ(QString::fromLatin1(table[445].Key), "strRoundAddFilesStopTools");
    EXPECT_EQ(QString::fromLatin1(table[446].Key), "strOpenLinkQuestion");
    EXPECT_EQ(QString::fromLatin1(table.last().Key), "strStartOutOfMemory");
    QSet<QString> keys;
    for (const TMessageRow &row : table) {
        EXPECT_FALSE(row.English.isEmpty()) << row.Key;
        keys.insert(QString::fromLatin1(row.Key));
    }
    // A set drops duplicates, so its size equals the row count only if no key occurs twice.
    EXPECT_EQ(keys.size(), 448);
    const struct {
        const char *Key;
        const char *English;
    } examples[] = {
        {"Document", "Untitled"},
        {"Modif", "Modified"},
        {"strSaveDocAs", "Save %s As"},
        {"strSearchReplaceAll", "Replace operation complete, %d replacements were made."},
        {"NoSelText", "Please select some text first."},
        {"strDownload", "Download"},
        {"strMacroRecording", "Macro recording in progress..."},
        {"strSMTagAutoIndent", "&Disable HTML Tag Auto Indent"},
    };
    for (const auto &e : examples) {
        for (const TMessageRow &row : table) {
            if (QLatin1String(row.Key) == QLatin1String(e.Key)) {
                EXPECT_EQ(row.English, e.English) << e.Key;
            }
        }
    }
}

TEST_F(Messages, ALanguageLackingATextShowsEnglishAndEmptySmartTagCaptionsStayAsTheyAre)
{
    const QString file =
        writeFile("Languages.sib", "[English]\n"
                                   "Modif=Modified\n"
                                   "[Deutsch]\n"
                                   "Modif=Ge\xC3\xA4ndert\n"
                                   "strSaveDocAs=%s speichern unter\n"
                                   "strSMReindentOnPaste=&Einr\xC3\xBC"
                                   "ckung beim Einf\xC3\xBCgen aus\n"
                                   "strLoadRecovery=Zeile 1\\nZeile 2 \\e \\\\ \\t!\n"
                                   "[Leer]\n"
                                   "strSMTagAutoIndent=\n"
                                   "strSMReindentOnPaste=\n"
                                   "strSaveDocAs=\n");
    TDataMain::Create();
    TDataMain &data = *TDataMain::Instance();
    ASSERT_TRUE(data.Language().Load(file));
    EXPECT_EQ(data.Language().Languages(), (QStringList{"English", "Deutsch", "Leer"}));

    // A language given empty smart-tag captions leaves them as they are.
    data.Language().SetLanguage("Leer");
    EXPECT_EQ(foundation::strSMTagAutoIndent, "&Disable HTML Tag Auto Indent");
    EXPECT_EQ(foundation::strSaveDocAs, "Save %s As") << "other rows given empty stay English";

    data.Language().SetLanguage("Deutsch");
    EXPECT_EQ(foundation::Modif, QString::fromUtf8("Ge\xC3\xA4ndert"));
    EXPECT_EQ(foundation::strSaveDocAs, "%s speichern unter");
    EXPECT_EQ(foundation::strLoadRecovery, "Zeile 1\r\nZeile 2 = \\ \t!");
    EXPECT_EQ(foundation::NoSelText, "Please select some text first.") << "not in the language";

    // The same language as before, but now reached from Deutsch: the kept caption is the German
    // one, while an ordinary row left empty goes back to English.
    data.Language().SetLanguage("Leer");
    EXPECT_EQ(foundation::strSMReindentOnPaste, QString::fromUtf8("&Einr\xC3\xBC"
                                                                  "ckung beim Einf\xC3\xBCgen aus"))
        << "an empty caption keeps the one the previous language gave";
    EXPECT_EQ(foundation::Modif, "Modified") << "the English section answers what Leer lacks";
    EXPECT_EQ(foundation::strSaveDocAs, "Save %s As");

    data.Language().SetLanguage("English");
    EXPECT_EQ(foundation::strSaveDocAs, "Save %s As");
    // The file's English section holds only Modif, so this text comes from the built-in table and
    // replaces the kept German caption.
    EXPECT_EQ(foundation::strSMReindentOnPaste, "&Disable Mismatching Indenting Fix On Paste");
    TDataMain::Free();
}

// The AI-credits page: opened on the account service the settings name, with
// nothing of the account in the address; the user is told why when there is
// no usable service.
TEST_F(ShellFixture, TheCreditsPageOpensOnTheAccountServiceOrSaysWhyNot)
{
    struct Case {
        const char *Name;
        // False leaves the AccountServiceProblem hook unset, which is how a missing assistant
        // looks to the shell; its message comes even though the address is usable.
        bool HookInstalled;
        // Problem is what the hook answers, and an empty one means no objection. Address is the
        // setting as typed: spaces around it are trimmed, a folder such as /api is kept, and a
        // trailing slash must not lead to a double one before buy-credits.
        QString Problem, Address;
        bool Opens;
        QString Expected; // the page opened, or the message shown
    };
    const Case cases[] = {
        {"no assistant",
         false,
         {},
         "https://acc.example",
         false,
         "The AI assistant is not available."},
        {"unusable address", true, "The address is not encrypted.", "http://acc.example", false,
         "The address is not encrypted."},
        {"no address", true, {}, "", false, "No account service address is set."},
        {"a base folder",
         true,
         {},
         " https://acc.example/api ",
         true,
         "https://acc.example/api/buy-credits"},
        {"a trailing slash",
         true,
         {},
         "https://acc.example/",
         true,
         "https://acc.example/buy-credits"},
        {"the browser fails",
         true,
         {},
         "https://acc.example",
         false,
         "The page https://acc.example/buy-credits could not be opened."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        QStringList opened;
        // Cleared for each row, so that a hook from the row before cannot answer for a row that
        // wants none.
        Hooks().AI.AccountServiceProblem = nullptr;
        if (c.HookInstalled)
            Hooks().AI.AccountServiceProblem = [&] { return c.Problem; };
        foundation::Options.Settings.AccountServiceURL = c.Address;
        // A recognisable name, so that the check at the end can search the opened addresses for
        // it.
        foundation::Options.Tools.AccountUsername = QStringLiteral("ann@example.com");
        const bool browserFails = QString(c.Name) == QLatin1String("the browser fails");
        // Records the address instead of starting a browser. Returning false reports a failed
        // launch, which must lead to the message naming the page.
        foundation::ShellServices().OpenUrl = [&](const QString &Url) {
            opened << Url;
            return !browserFails;
        };
        TDataMain::OpenBuyAICreditsLink();
        if (c.Opens) {
            EXPECT_EQ(opened, QStringList{c.Expected});
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_EQ(messages, QStringList{c.Expected});
            // A failing browser was still handed the address, so only the other refusals must
            // leave the list empty.
            if (!browserFails) {
                EXPECT_TRUE(opened.isEmpty());
            }
        }
        for (const QString &url : std::as_const(opened))
            EXPECT_FALSE(url.contains("ann")) << url.toStdString();
    }
}
