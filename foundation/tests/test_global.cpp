/*
 * Checks how program options travel between the global Options record, the stored settings and the
 * secret store. A typical test seeds raw strings with store, runs LoadSettings or SaveSettings,
 * then compares either the field in Options or the text that stored reads back. The default and
 * round-trip tests walk OptionTable instead, so an option added there is covered by them without
 * new code. Options, the service hooks, the usage record and the installation ident are shared by
 * the whole process, which is why the fixture resets some of them around every test and loops call
 * ResetOptions before each case.
 */
#include "OptionsFixture.h"
#include "foundation/global.h"
#include "foundation/proclib.h"
#include "foundation/stat_actions.h"
#include "platform/SecretStore.h"
#include "testing/TestSupport.h"

#include <QMap>
#include <QRegularExpression>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Ends in a backslash so that a subkey can be appended directly, as in kRoot + "Files\\Types".
const QString kRoot = QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0\\");

// Expected values are held as the text OptionValueText produces: switches as 1 or 0 and colours as
// decimal integers. The MarginColor row of Colors, 15132390, is 0xE6E6E6, the same value the
// corrupted-value test expects as its default.
struct DefaultRow {
    // Needed together with the name to identify an option, because names repeat across groups:
    // AutoComplete exists under both Settings and HTML, and the colour names under both Colors and
    // ColorsDark.
    const char *key;
    const char *name;
    // An empty text is a real expectation, not a sign that the row is unchecked.
    const char *value;
};

// Every stored option with the value a fresh program starts with.
const DefaultRow kDefaults[] = {{"General", "ShowWelcome", "1"},
                                {"General", "FilexSplitter", "35"},
                                {"General", "FilexDirectory", ""},
                                {"General", "FilexView", "0"},
                                {"General", "FilexFileSort", "0"},
                                {"General", "FilexTreeRoot", ""},
                                {"General", "FilexFilter", "*"},
                                {"General", "FilexProject", "0"},
                                {"General", "ShellMenu", "0"},
                                {"General", "ViewDetails", "0"},
                                {"General", "FTPViewDetails", "0"},
                                {"General", "ShowHiddenFiles", "1"},
                                {"General", "ftpMainPanelLeftRatioPercent", "50"},
                                {"General", "ftpMainLocalView", "1"},
                                {"General", "ftpMainLocalSort", "0"},
                                {"General", "ftpMainLocalFirstColWidth", "0"},
                                {"General", "ftpMainRemoteView", "1"},
                                {"General", "ftpMainRemoteSort", "0"},
                                {"Settings", "PreviewTimer", "3"},
                                {"Settings", "ClickableURL", "0"},
                                {"Settings", "WordWrap", "0"},
                                {"Settings", "HighlightBrackets", "1"},
                                {"Settings", "HighlightTokens", "1"},
                                {"Settings", "HighlightSelectedWord", "1"},
                                {"Settings", "CodeCollapse", "0"},
                                {"Settings", "CodeCollapse2", "0"},
                                {"Settings", "MiniMap", "1"},
                                {"Settings", "IndentLinesVisible", "1"},
                                {"Settings", "HiddenCharacters", "0"},
                                {"Settings", "CursorTraverse", "0"},
                                {"Settings", "AutoIndent", "1"},
                                {"Settings", "SmartTabs", "0"},
                                {"Settings", "BlockIndent", "4"},
                                {"Settings", "TabSize", "4"},
                                {"Settings", "TabIndent", "1"},
                                {"Settings", "TabsToSpaces", "1"},
                                {"Settings", "SmartHome", "0"},
                                {"Settings", "ShowGutter", "1"},
                                {"Settings", "ShowMargin", "1"},
                                {"Settings", "LineNumbers", "1"},
                                {"Settings", "HighlightSyntax", "1"},
                                {"Settings", "Margin", "90"},
                                {"Settings", "LMargin", "2"},
                                {"Settings", "HighlightFocused", "1"},
                                {"Settings", "HighlightBookmarked", "1"},
                                {"Settings", "LeaveTrailSpaces", "0"},
                                {"Settings", "UIStyle2", "0"},
                                {"Settings", "LockToolbars", "0"},
                                {"Settings", "DocType", "CSS"},
                                {"Settings", "WrapLongLines", "1"},
                                {"Settings", "PrintHighlighted", "1"},
                                {"Settings", "Black&White", "0"},
                                {"Settings", "PrintLineNumbers", "0"},
                                {"Settings", "NoSavePrev", "1"},
                                {"Settings", "StartOpen", "0"},
                                {"Settings", "OpenDocIndex", "0"},
                                {"Settings", "ExitSave", "0"},
                                {"Settings", "NotifyFind", "1"},
                                {"Settings", "CloseFind", "0"},
                                {"Settings", "FindEntireScope", "0"},
                                {"Settings", "FindWrap", "0"},
                                {"Settings", "CloseFindInFiles", "1"},
                                {"Settings", "FindAdvanced", "1"},
                                {"Settings", "AutoReplace", "1"},
                                {"Settings", "RememberBookmarks", "1"},
                                {"Settings", "RememberCursorPos", "1"},
                                {"Settings", "RememberPreviewFile", "1"},
                                {"Settings", "SelectedProject", ""},
                                {"Settings", "TidyErrorsOnly", "0"},
                                {"Settings", "SmartButton", "1"},
                                {"Settings", "AutoComplete", "1"},
                                {"Settings", "AutoCompleteDelay", "1000"},
                                {"Settings", "InspectorSort", "0"},
                                {"Settings", "ExplorerSwitch", "1"},
                                {"Settings", "ExplorerSort", "0"},
                                {"Settings", "CurlyBracketAutoComplete", "1"},
                                {"Settings", "CurlyBracketAutoIndent", "1"},
                                {"Settings", "SquareBracketAutoComplete", "1"},
                                {"Settings", "optRoundBracketAutoComplete", "1"},
                                {"Settings", "SingleQuoteAutoComplete", "1"},
                                {"Settings", "DoubleQuoteAutoComplete", "1"},
                                {"Settings", "ReindentOnPaste", "1"},
                                {"Settings", "ShowTabClose", "1"},
                                {"Settings", "FindDocked", "1"},
                                {"Settings", "FindCurrentProjectPreselected", "0"},
                                {"Settings", "ActionStat", ""},
                                {"Settings", "InlineColorPreview", "1"},
                                {"Settings", "NotificationURL", ""},
                                {"Settings", "UpdateCheckURL", ""},
                                {"Settings", "AIServiceURL", ""},
                                {"Settings", "AccountServiceURL", ""},
                                {"HTML", "AutoComplete", "1"},
                                {"HTML", "AutoIndent", "1"},
                                {"HTML", "UpperCaseTags", "0"},
                                {"HTML", "UpperCaseTagNames", "0"},
                                {"HTML", "UseStrong", "0"},
                                {"HTML", "UseEm", "0"},
                                {"HTML", "UseDoctype", "1"},
                                {"HTML", "HTMLSpec", "HTML 5"},
                                {"CSS", "CSSSpec", "CSS Actual"},
                                {"CSS", "RuleFormat", "1"},
                                {"CSS", "CompleteBraces", "1"},
                                {"CSS", "CSSSelSeparate", "0"},
                                {"CSS", "CSSSelCategorize", "0"},
                                {"CSS", "CSSExGetVarReferences", "0"},
                                {"CSS", "AutoToolbar", "0"},
                                {"CSS", "InsertEmptyLine", "1"},
                                {"Tools", "IExplore", ""},
                                {"Tools", "FireFox", ""},
                                {"Tools", "Opera", ""},
                                {"Tools", "Chrome", ""},
                                {"Tools", "Edge", ""},
                                {"Tools", "Default", "0"},
                                {"Tools", "NoDebugger", "1"},
                                {"Tools", "UseMappings", "1"},
                                {"Tools", "PreviewToolbar", "1"},
                                {"Tools", "PreviewRulers", "1"},
                                {"Tools", "PreviewSynch", "0"},
                                {"Tools", "PreviewWinRulers", "1"},
                                {"Tools", "PreviewTabs", "1"},
                                {"Tools", "PreviewBrowser", "1"},
                                {"Tools", "PreviewWinSize", "0"},
                                {"Tools", "HidePanels", "0"},
                                {"Tools", "SpellAutoCheck", "0"},
                                {"Tools", "WatchClipboard", "1"},
                                {"Tools", "MacroLastUsed", ""},
                                {"Tools", "RefreshPreviewOnSave", "1"},
                                {"Tools", "MarkdownRawHtml", "0"},
                                {"Tools", "DiffPath", ""},
                                {"Tools", "AIEngine", ""},
                                {"Tools", "AICreditsLeft", "0"},
                                {"Tools", "AIShowPreview", "1"},
                                {"Tools", "AIPreviewPreferDiff", "0"},
                                {"Tools", "AIUserContext", ""},
                                {"Tools", "AIRememberAddFileSelection", "0"},
                                {"Tools", "AIEnableTools", "1"},
                                {"Tools", "AIToolsReadPermission", "1"},
                                {"Tools", "AIToolsWritePermission", "1"},
                                {"Tools", "AIToolsSearchPermission", "1"},
                                {"Tools", "AIToolsBrowsePermission", "1"},
                                {"Tools", "AICurrentConversationFile", ""},
                                {"Tools", "AccountUsername", ""},
                                {"Tools", "AccountPassword", ""},
                                {"Tools", "AccountToken", ""},
                                {"Tools", "AutoLoginIfLoggedOut", "0"},
                                {"Files", "OnChanged", "0"},
                                {"Files", "TextFormat", "1"},
                                {"Files", "AnsiUtf8", "0"},
                                {"Files", "DefaultEncoding", "2"},
                                {"Files", "BackupDir", ""},
                                {"Files", "Backups", "0"},
                                {"Files", "CrashRecovery", "1"},
                                {"Colors", "FocusedColor", "12582911"},
                                {"Colors", "BookmarkedColor", "16772829"},
                                {"Colors", "ErrorLineColor", "14474495"},
                                {"Colors", "BracketMatchColor", "16764057"},
                                {"Colors", "BlockMatchColor", "12582847"},
                                {"Colors", "BlockMatchErrorColor", "14474495"},
                                {"Colors", "SelectedMatchColor", "3983359"},
                                {"Colors", "MarginColor", "15132390"},
                                {"Colors", "GutterColor", "536870911"},
                                {"Colors", "LineNumberColor", "8421504"},
                                {"Colors", "FmtMarkColor", "-16777200"},
                                {"Colors", "IndentLineColor", "12632256"},
                                {"ColorsDark", "FocusedColor", "2960685"},
                                {"ColorsDark", "BookmarkedColor", "11579568"},
                                {"ColorsDark", "ErrorLineColor", "4671339"},
                                {"ColorsDark", "BracketMatchColor", "5263440"},
                                {"ColorsDark", "BlockMatchColor", "3361868"},
                                {"ColorsDark", "BlockMatchErrorColor", "4671339"},
                                {"ColorsDark", "SelectedMatchColor", "3684408"},
                                {"ColorsDark", "MarginColor", "5263440"},
                                {"ColorsDark", "GutterColor", "2105376"},
                                {"ColorsDark", "LineNumberColor", "5263440"},
                                {"ColorsDark", "FmtMarkColor", "5263440"},
                                {"ColorsDark", "IndentLineColor", "4210752"}};

// Keeps a parser's token styles in memory behind the interface that the colour loading and saving
// routines use. The fields are public so that a test can prepare styles or the rule count directly
// and inspect what a load wrote.
class FakeParser : public TParserStylesAccess {
public:
    // The parameters have the same names as the members and have been moved from by the time the
    // body runs. The loop therefore needs this->tokens; plain tokens would name the emptied
    // parameter, and no styles would be created.
    FakeParser(QString name, QStringList tokens) : name(std::move(name)), tokens(std::move(tokens))
    {
        // Gives every token a default style, so GetStyle succeeds for it before any test or load
        // has set one.
        for (const QString &t : this->tokens)
            styles[t] = TParserStyleColors{};
    }
    QString ComponentName() const override { return name; }
    int RuleCount() const override { return rules; }
    QStringList TokenNames() const override { return tokens; }
    // Returns false for an unknown name and leaves the output argument untouched, so callers must
    // test the result before using the style.
    bool GetStyle(const QString &n, TParserStyleColors &out) const override
    {
        if (!styles.contains(n))
            return false;
        out = styles.value(n);
        return true;
    }
    // Inserts the name if it is new, so a style can be set for a token that is not in the token
    // list.
    void SetStyle(const QString &n, const TParserStyleColors &c) override { styles[n] = c; }

    QString name;
    QStringList tokens;
    QMap<QString, TParserStyleColors> styles;
    // High enough for the colours to be saved. Tests lower it to 1 or 0 to get a parser that
    // saving passes over.
    int rules = 12;
};

// Adds raw access to the stored settings on top of the base fixture, so a test can seed text that
// SaveSettings would never write and can tell a missing value from an empty one.
class OptionsTest : public OptionsFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the steps of this class run
        // entirely within its lifetime.
        OptionsFixture::SetUp();
        InitAppFolders();
        // Usage counts and the installation ident live outside Options, so ResetOptions alone
        // would let them leak from one test into the next.
        TActionUse::Reset();
        ResetInstallationIdent();
        // Known browser paths keep start-up detection out of the way.
        for (QString *p : {&Options.Tools.IExplore, &Options.Tools.FireFox, &Options.Tools.Opera,
                           &Options.Tools.Chrome, &Options.Tools.Edge})
            *p = "/usr/bin/browser";
    }
    void TearDown() override
    {
        TActionUse::Reset();
        ResetInstallationIdent();
        OptionsFixture::TearDown();
    }

    // Writes raw values into one options key of the registry.
    void store(const QString &sub, const QList<QPair<QString, QString>> &values)
    {
        TRegistryAPI reg(false);
        // A failed ASSERT leaves only this function, not the calling test, which then carries on
        // with nothing seeded. Passing true lets a key be seeded that does not exist yet.
        ASSERT_TRUE(reg.OpenKey(kRoot + sub, true));
        // Values go in unchecked, which is how out-of-range and malformed text reaches
        // LoadSettings. Values of the key that are not listed stay as they were.
        for (const auto &[n, v] : values)
            reg.WriteString(n, v);
    }
    // Gives "<missing>" both when the key is absent and when only the value is, which keeps those
    // cases apart from a value stored as empty text.
    QString stored(const QString &sub, const QString &name)
    {
        TRegistryAPI reg(false);
        if (!reg.OpenKey(kRoot + sub, false) || !reg.ValueExists(name))
            return "<missing>";
        return reg.ReadString(name);
    }
    // The raw file behind the registry, for checks that some text is nowhere in its bytes, which
    // reading single values could not prove.
    QString registryFile() const { return dir.filePath("config/Vendrel/registry.dat"); }
};

// Compares in both directions: each row must match an option in the table, and each option in the
// table must have a row, apart from the one named at the end.
TEST_F(OptionsTest, EveryOptionStartsAtItsDefault)
{
    // A new record is used rather than Options because SetUp has already filled the browser paths
    // there, while the rows for them expect empty text.
    const TProgramOptions fresh;
    QMap<QString, const TOptionDef *> byName;
    for (const TOptionDef &d : OptionTable())
        byName.insert(d.Key + "\\" + d.Name, &d);
    for (const DefaultRow &row : kDefaults) {
        const QString id = QString(row.key) + "\\" + row.name;
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(byName.contains(id));
        EXPECT_EQ(OptionValueText(fresh, *byName.value(id)), QString(row.value));
        // Crossing off each matched option leaves only those without a row. It also makes a
        // duplicated row fail, since its second lookup finds nothing.
        byName.remove(id);
    }
    // An option added to the table without a default row shows up here as an extra name.
    EXPECT_EQ(byName.keys(), QStringList({"Font\\Size"}));
    // These three are not entries of the option table, so the loop above cannot reach them and
    // they are checked by hand.
    EXPECT_EQ(fresh.Files.Associations, "css,scss,less,php,xml,md");
    EXPECT_EQ(fresh.InterfaceLanguage, "English");
    EXPECT_FALSE(fresh.HideSplashScreen);
}

// Feeds one bad or borderline stored value at a time through LoadSettings. The repairs differ by
// option: some values are clamped, some are replaced by a fixed fallback, and some are only
// converted.
TEST_F(OptionsTest, StoredValuesAreBroughtBackIntoRange)
{
    // A stored specification name is accepted only if it appears in these lists. "HTML 3.2" does
    // not, so it becomes "HTML 5", while "XHTML 1.0 Strict" is kept.
    ShellServices().HtmlSpecNames = {"HTML 5", "XHTML 1.0 Strict"};
    ShellServices().CssSpecNames = {"CSS Actual", "CSS 2.1"};
    struct Case {
        const char *key;
        const char *name;
        const char *stored;
        // A function rather than a value, because the table is built before any load; the field
        // has to be read after LoadSettings has run for that case.
        std::function<QString()> read;
        const char *expected;
    };
    // RuleFormat 7 is clamped to its upper limit 2, but DefaultEncoding 3 and -1 both become 0,
    // which is neither the nearest limit for 3 nor the default of 2. PreviewBrowser 4611 comes
    // back as 3, its low byte (18 × 256 + 3). Three bars in the stored user context stand for a
    // line break.
    const Case cases[] = {
        {"CSS", "RuleFormat", "7", [] { return QString::number(Options.CSS.RuleFormat); }, "2"},
        {"CSS", "RuleFormat", "2", [] { return QString::number(Options.CSS.RuleFormat); }, "2"},
        {"Files", "DefaultEncoding", "3",
         [] { return QString::number(Options.Files.DefaultEncoding); }, "0"},
        {"Files", "DefaultEncoding", "-1",
         [] { return QString::number(Options.Files.DefaultEncoding); }, "0"},
        {"Files", "DefaultEncoding", "1",
         [] { return QString::number(Options.Files.DefaultEncoding); }, "1"},
        {"HTML", "HTMLSpec", "HTML 3.2", [] { return Options.HTML.HTMLSpec; }, "HTML 5"},
        {"HTML", "HTMLSpec", "XHTML 1.0 Strict", [] { return Options.HTML.HTMLSpec; },
         "XHTML 1.0 Strict"},
        {"CSS", "CSSSpec", "CSS 9", [] { return Options.CSS.CSSSpec; }, "CSS Actual"},
        {"Tools", "PreviewBrowser", "4611",
         [] { return QString::number(Options.Tools.PreviewBrowser); }, "3"},
        {"Tools", "AIUserContext", "one|||two", [] { return Options.Tools.AIUserContext; },
         "one\r\ntwo"},
        {"Font", "Name", "No Such Font", [] { return Options.Font.Name; }, "Courier New"},
        {"Font", "Name", "DejaVu Sans Mono", [] { return Options.Font.Name; }, "DejaVu Sans Mono"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        // Without the reset, a value left by the case before could satisfy this one, as with the
        // two RuleFormat cases that both expect 2.
        ResetOptions();
        store(c.key, {{c.name, c.stored}});
        LoadSettings();
        EXPECT_EQ(c.read(), QString(c.expected));
    }

    ResetOptions();
    // The two collapse modes exclude each other; when both are stored as on, the first one wins
    // and the second is switched off.
    store("Settings", {{"CodeCollapse", "1"}, {"CodeCollapse2", "1"}});
    LoadSettings();
    EXPECT_TRUE(Options.Settings.CodeCollapse);
    EXPECT_FALSE(Options.Settings.CodeCollapse2);

    ResetOptions();
    // Nothing is stored for IndentLineColor, so the load gives it 255 instead of its own default
    // of 12632256.
    store("Colors", {{"FmtMarkColor", "255"}});
    LoadSettings();
    EXPECT_EQ(Options.Colors.IndentLineColor, 255) << "a missing indent colour follows FmtMark";
}

// Covers three outcomes: a current name passes unchanged, an older or incomplete name is mapped to
// its present one, and an empty or unknown name becomes one fixed fallback.
TEST_F(OptionsTest, AIEngineNamesAreNormalised)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Claude Sonnet", "Claude Sonnet thinking"},
        {"Claude Code", "Claude Code"},
        {"OpenAI Codex", "OpenAI Codex"},
        {"OpenAI GPT-5", "OpenAI GPT Terra"},
        {"OpenAI GPT-6 Astra", "OpenAI GPT Astra"},
        {"OpenAI GPT-5 Luna", "OpenAI GPT Luna"},
        {"", "OpenAI GPT Luna"},
        {"Mystery Model", "OpenAI GPT Luna"},
        {"Claude Haiku", "Claude Haiku"},
    };
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(NormalizeAIEngine(stored), QString(expected));
    }
}

// Changes every option in the table, saves, resets and loads again, then compares the result with
// the changed record. An option that is saved but not loaded, or the reverse, shows up as a
// difference.
TEST_F(OptionsTest, EveryOptionSurvivesASaveAndLoad)
{
    TProgramOptions changed;
    for (const TOptionDef &d : OptionTable()) {
        // Field returns an untyped pointer into the record it is given, and Kind alone says what
        // it points to, so the casts below must stay in step with the kinds.
        void *f = d.Field(changed);
        switch (d.Kind) {
        case TOptionKind::Bool:
            *static_cast<bool *>(f) = !*static_cast<bool *>(f);
            break;
        // Colours are stored as plain integers, so both kinds share the cast. Adding 7 guarantees
        // a value that differs from the default.
        case TOptionKind::Int:
        case TOptionKind::Color:
            *static_cast<int *>(f) += 7;
            break;
        // The remaining kinds all hold text. Building it from the option's name means that two
        // options mixed up in storage would not compare equal.
        default:
            *static_cast<QString *>(f) = "value of " + d.Name;
        }
    }
    changed.Settings.CodeCollapse = false; // CodeCollapse2 needs it off
    // Several results of the loop would be altered by loading, so valid values replace them.
    // RuleFormat would be 1 + 7 = 8 and come back as 2, DefaultEncoding would be 2 + 7 = 9 and
    // come back as 0, and the made-up engine name would turn into the fallback.
    changed.Tools.AIEngine = "Google Gemini 3 Flash";
    changed.CSS.RuleFormat = 2;
    changed.Files.DefaultEncoding = 1;
    changed.Tools.AIUserContext = "line one\r\nline two";
    // The font name is not in the option table, so it is set here and compared separately after
    // the loop. It must be a font that loading accepts, or "Courier New" would replace it.
    changed.Font.Name = "DejaVu Sans Mono";
    Options = changed;
    // A path inside the program folder has to come back as the same full path. It is copied to the
    // expected record as well, so both sides hold identical text.
    Options.Tools.FireFox = dir.filePath("prog/firefox");
    changed.Tools.FireFox = Options.Tools.FireFox;
    SaveSettings();

    // Clears the record in memory, so whatever matches afterwards was read back from storage.
    ResetOptions();
    LoadSettings();
    for (const TOptionDef &d : OptionTable()) {
        if (d.Name == "ActionStat")
            continue; // written from the usage record, which is empty
        SCOPED_TRACE((d.Key + "\\" + d.Name).toStdString());
        EXPECT_EQ(OptionValueText(Options, d), OptionValueText(changed, d));
    }
    EXPECT_EQ(Options.Font.Name, "DejaVu Sans Mono");

    // The account password and token went to the secret store only.
    const QByteArray file = readFile(registryFile());
    // Searches the raw bytes for the option names as well as for the password text, so neither a
    // leftover entry nor a stray copy of the value goes unnoticed.
    EXPECT_FALSE(file.contains("AccountPassword"));
    EXPECT_FALSE(file.contains("AccountToken"));
    EXPECT_FALSE(file.contains("value of AccountPassword"));
    EXPECT_EQ(platform::SecretStore().lookup(kAccountPasswordSecret),
              QString("value of AccountPassword"));
    // The CR LF pair is written as three bars, which keeps the entry on a single line of the file.
    // Loading turns the bars back into CR LF, so the comparison above still holds.
    EXPECT_TRUE(file.contains("AIUserContext=line one|||line two"));
}

// Mixes good and malformed values in the same key and requires each to be judged alone. Both
// storage forms are run because each has to meet the same rule.
TEST_F(OptionsTest, OneCorruptedValueDoesNotResetTheOthers)
{
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "settings file" : "registry");
        // Selects the store that LoadSettings and SaveSettings use. The TRegistryAPI objects below
        // get the same flag so that the test and the code under test look at the same place.
        PortableMode = portable;
        ResetOptions();
        // ResetOptions also clears the browser paths that SetUp filled, so they are set again
        // before loading.
        Options.Tools.IExplore = Options.Tools.FireFox = Options.Tools.Opera =
            Options.Tools.Chrome = Options.Tools.Edge = "/usr/bin/browser";
        {
            // The inner block ends this object's life before LoadSettings reads the values.
            TRegistryAPI reg(portable);
            ASSERT_TRUE(reg.OpenKey(kRoot + "Settings", true));
            // The valid values are written on both sides of the malformed ones, so a load that
            // gave up at the first bad entry could not meet the checks below.
            reg.WriteString("TabSize", "8");
            reg.WriteString("BlockIndent", "four");
            reg.WriteString("Margin", "100");
            reg.WriteString("WordWrap", "1");
            reg.WriteString("AutoIndent", "yes please");
            // The full path is given again, because the same object now switches from one key to
            // another.
            ASSERT_TRUE(reg.OpenKey(kRoot + "Colors", true));
            reg.WriteString("MarginColor", "#zz");
            reg.WriteString("GutterColor", "0x00FF00");
        }
        LoadSettings();
        EXPECT_EQ(Options.Settings.TabSize, 8);
        EXPECT_EQ(Options.Settings.BlockIndent, 4) << "the bad value keeps its default";
        EXPECT_EQ(Options.Settings.Margin, 100);
        EXPECT_TRUE(Options.Settings.WordWrap);
        EXPECT_TRUE(Options.Settings.AutoIndent);
        // "#zz" is not a colour, so the default stays: 0xE6E6E6 is the 15132390 of the default
        // table. "0x00FF00" is accepted as hexadecimal.
        EXPECT_EQ(Options.Colors.MarginColor, 0x00E6E6E6);
        EXPECT_EQ(Options.Colors.GutterColor, 0x00FF00);

        // Saving after such a load repairs the store: "four" is overwritten with the default 4
        // that is now in memory, while the good values are written back unchanged.
        SaveSettings();
        TRegistryAPI reg(portable);
        ASSERT_TRUE(reg.OpenKey(kRoot + "Settings", false));
        EXPECT_EQ(reg.ReadString("TabSize"), "8");
        EXPECT_EQ(reg.ReadString("Margin"), "100");
        EXPECT_EQ(reg.ReadString("BlockIndent"), "4");
    }
}

// Simulates upgrades by storing the number of the build that ran last. Migrations alter the file
// type lists and dialog filters only when that build is older than the change.
TEST_F(OptionsTest, MigrationsFollowTheLastBuildThatRan)
{
    struct Case {
        int build;
        bool first;  // vue and jsx joined their types
        bool second; // Markdown joined the associations and filters
    };
    // 268 and 269 pin the Markdown step to its exact boundary. For the first step the cases show
    // only that it applies to 227 and no longer to 268.
    const Case cases[] = {{227, true, true}, {268, false, true}, {269, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build);
        ResetOptions();
        // Migrations edit this shared list in place, so it is rebuilt for each case; otherwise an
        // extension added for build 227 would still be there for 269.
        InitSupportedFileTypes();
        // Each entry is a title, an equals sign and its patterns. The lists are refilled in each
        // case because a migration inserts entries into them.
        ShellServices().OpenFilterList = {"Web files=*.htm;*.html;*.css;*.js;*.txt",
                                          "Text files=*.txt", "All files=*.*"};
        ShellServices().SaveFilterList = {"HTML document=*.html", "Text document=*.txt"};
        // The marker text survives only if the dialog setters are never called, which is what the
        // last case expects.
        QString openFilter = "unchanged", saveFilter = "unchanged";
        ShellServices().SetOpenDialogFilter = [&](const QString &f) { openFilter = f; };
        ShellServices().SetSaveDialogFilter = [&](const QString &f) { saveFilter = f; };
        store("General", {{"VersionRun7", QString::number(c.build)}});
        store("Files\\Types",
              {{"Associations", "css,php"}, {"HTML", "htm,html"}, {"JavaScript", "js,json"}});
        LoadSettings();

        EXPECT_EQ(Options.LastBuildRun, c.build);
        // A stored build number is enough to make this not a first run; the window test, which
        // stores none, expects true.
        EXPECT_FALSE(Options.FirstRunOfVersion);
        EXPECT_EQ(SupportedFileTypes.at(0).Extensions, c.first ? "htm,html,vue" : "htm,html");
        EXPECT_EQ(SupportedFileTypes.at(4).Extensions, c.first ? "js,json,jsx" : "js,json");
        EXPECT_EQ(Options.Files.Associations, c.second ? "css,php,md" : "css,php");
        // The patterns are appended to the web group and also get an entry of their own, placed
        // directly after the first one in both lists rather than at the end.
        if (c.second) {
            const QString md = "*.md;*.markdown;*.mdown;*.mkd;*.mkdn";
            EXPECT_EQ(ShellServices().OpenFilterList,
                      QStringList({"Web files=*.htm;*.html;*.css;*.js;*.txt;" + md,
                                   "Markdown documents (" + md + ")=" + md, "Text files=*.txt",
                                   "All files=*.*"}));
            EXPECT_EQ(ShellServices().SaveFilterList,
                      QStringList({"HTML document=*.html", "Markdown document (*.md)=*.md",
                                   "Text document=*.txt"}));
            // The dialogs receive the list joined with bars, title and patterns alternating,
            // instead of the equals form kept in the lists.
            EXPECT_TRUE(openFilter.startsWith("Web files|*.htm;"));
            EXPECT_TRUE(saveFilter.contains("|Markdown document (*.md)|*.md|"));
        } else {
            EXPECT_EQ(openFilter, "unchanged");
            EXPECT_EQ(saveFilter, "unchanged");
        }
    }
}

// Covers both directions: loading replaces a position outside the desktop, and saving leaves out
// sizes too small to be useful.
TEST_F(OptionsTest, WindowRectanglesAreCheckedAgainstTheDesktop)
{
    LoadSettings();
    EXPECT_FALSE(Options.MainWindow.Known) << "a first run keeps the designed bounds";
    EXPECT_FALSE(Options.AIAddFile.Known);
    EXPECT_TRUE(Options.FirstRunOfVersion);

    // Top 2000 is below the 1080 high desktop and Left 1916 leaves only 4 of 1920 pixels, so the
    // main window falls back to 20, 20 with five sixths of each side: 1600 by 900. A single stored
    // value is enough to mark the preview window as known.
    store("General", {{"Top", "2000"}, {"Left", "1916"}, {"AIPreviewTop", "30"}});
    LoadSettings();
    EXPECT_EQ(Options.MainWindow, (TWindowRect{20, 20, 1920 / 6 * 5, 1080 / 6 * 5, false, true}));
    EXPECT_TRUE(Options.AIPreview.Known);
    EXPECT_EQ(Options.AIPreview.Top, 30);
    EXPECT_FALSE(Options.AIAddFile.Known);

    // The shell hands over the restored rectangle of a maximized window.
    Options.MainWindow = TWindowRect{10, 15, 800, 400, true, true};
    SaveSettings();
    EXPECT_EQ(stored("General", "Top"), "15");
    EXPECT_EQ(stored("General", "Left"), "10");
    EXPECT_EQ(stored("General", "Height"), "<missing>") << "400 high is too small to keep";
    // Width and height are kept or dropped together: 800 is wide enough, but the height of 400
    // rules out the pair. The position is still written.
    EXPECT_EQ(stored("General", "Width"), "<missing>");
    EXPECT_EQ(stored("General", "Maximized"), "1");
    EXPECT_EQ(stored("General", "VersionRun7"), QString::number(kProgramBuildNumber));

    Options.MainWindow = TWindowRect{10, 15, 800, 600, false, true};
    // This window has a lower size limit than the main one, and its position is stored even though
    // its width is not.
    Options.AIAddFile = TWindowRect{1, 2, 45, 41, false, true};
    SaveSettings();
    EXPECT_EQ(stored("General", "Height"), "600");
    EXPECT_EQ(stored("General", "Width"), "800");
    EXPECT_EQ(stored("General", "AIAddFileTop"), "2");
    EXPECT_EQ(stored("General", "AIAddFileWidth"), "<missing>") << "45 wide is not above 50";
}

// On saving, the explorer values are asked from the panel's hooks and not taken from Options. 42
// differs from the default of 35, so it can only have come from the hook.
TEST_F(OptionsTest, FileExplorerValuesComeFromThePanel)
{
    bool remembered = false;
    FileExplorerServices().SplitterPercent = [] { return 42; };
    FileExplorerServices().ProjectChecked = [] { return false; };
    FileExplorerServices().RememberLastFolder = [&] { remembered = true; };
    SaveSettings();
    EXPECT_TRUE(remembered);
    EXPECT_EQ(stored("General", "FilexSplitter"), "42");
    EXPECT_EQ(stored("General", "FilexProject"), "0");
}

// Seeds both secrets among the ordinary settings, the token as plain text and the password
// scrambled. One load must fill Options, move the values to the secret store and delete the old
// entries.
TEST_F(OptionsTest, LegacySecretsLeaveTheSettings)
{
    store("Tools", {{"AccountToken", "tok-123"}, {"AccountPassword", ScramblePassword("secret")}});
    LoadSettings();
    EXPECT_EQ(Options.Tools.AccountToken, "tok-123");
    EXPECT_EQ(Options.Tools.AccountPassword, "secret");
    EXPECT_EQ(stored("Tools", "AccountToken"), "<missing>");
    EXPECT_EQ(stored("Tools", "AccountPassword"), "<missing>");
    // Checks the bytes of the file too, since a value can be gone for the reader while its text is
    // still on disk.
    EXPECT_FALSE(readFile(registryFile()).contains("tok-123"));
    EXPECT_EQ(platform::SecretStore().lookup(kAccountTokenSecret), QString("tok-123"));
}

// Runs colours through save and load, for the light and dark themes, and then checks how a linked
// token takes its style from another one.
TEST_F(OptionsTest, ParserColoursRoundTripAndLinks)
{
    FakeParser css("CSSParser", {"tcssinteger", "tcsscolor", "tcomment"});
    // The order is background, text colour, font flags, so 0x0000FF is the text colour that is
    // stored as decimal 255 below.
    css.styles["tcssinteger"] = {0x111111, 0x0000FF, kFontBold | kFontUnderline};
    css.styles["tcomment"] = {kNoColor, 0x808080, kFontItalic};
    css.styles["tcsscolor"] = {1, 2, kFontStrikeOut};
    FakeParser tiny("TxtParser", {"tident"});
    tiny.rules = 1; // without rules a highlighter has nothing worth saving
    // Unused places in the list are null and saving has to skip them. The two parsers sit at index
    // 1 and index 7.
    ShellServices().AllParsers = [&] {
        return QList<TParserStylesAccess *>{nullptr, &css,    nullptr, nullptr,
                                            nullptr, nullptr, nullptr, &tiny};
    };
    SaveAllParserColors();
    EXPECT_EQ(stored("Parsers\\CSS", "tcssinteger_FontColor"), "255");
    // The combined font flags are stored as one value per flag.
    EXPECT_EQ(stored("Parsers\\CSS", "tcssinteger_fsUnderline"), "1");
    EXPECT_EQ(stored("Parsers\\Text", "tident_Color"), "<missing>");

    // The dark theme saves below a key of its own, so the changed comment colour must appear there
    // while the light one keeps 0x808080.
    ShellServices().DarkThemeFlag = true;
    css.styles["tcomment"].FontColor = 0xC0C0C0;
    SaveAllParserColors();
    EXPECT_EQ(stored("ParsersDark\\CSS", "tcomment_FontColor"), QString::number(0xC0C0C0));
    EXPECT_EQ(stored("Parsers\\CSS", "tcomment_FontColor"), QString::number(0x808080));

    FakeParser loaded("CSSParser", css.tokens);
    // The token on the left takes its style from the one on the right.
    const QStringList link = {"tcsscolor=tcssinteger"};
    // The key is passed in full, so the light colours are read even though the dark flag is still
    // set.
    LoadParserColors(loaded, kRoot + "Parsers\\CSS", &link);
    EXPECT_EQ(loaded.styles["tcssinteger"], css.styles["tcssinteger"]);
    // Written out rather than compared with css, whose comment colour was changed to 0xC0C0C0 for
    // the dark save.
    EXPECT_EQ(loaded.styles["tcomment"], (TParserStyleColors{kNoColor, 0x808080, kFontItalic}));
    EXPECT_EQ(loaded.styles["tcsscolor"], (TParserStyleColors{1, 2, kFontStrikeOut}))
        << "a stored text colour beats the link";

    // Without a stored text colour the linked style copies its source.
    TRegistryAPI reg(false);
    ASSERT_TRUE(reg.OpenKey(kRoot + "Parsers\\CSS", false));
    // Only the text colour is deleted; the background and font flags of this token stay stored.
    // The link still replaces the whole style, so the result equals the source in every field.
    reg.DeleteValue("tcsscolor_FontColor");
    // reg stays alive until the end of the test, so the deletion is flushed before the next load
    // reads the key.
    reg.Flush();
    FakeParser linked("CSSParser", css.tokens);
    LoadParserColors(linked, kRoot + "Parsers\\CSS", &link);
    EXPECT_EQ(linked.styles["tcsscolor"], css.styles["tcssinteger"]);

    // The link also applies when the key does not exist.
    FakeParser fresh("CSSParser", css.tokens);
    // The source style is set by hand since nothing can be loaded; the link copies whatever the
    // source holds at that point.
    fresh.styles["tcssinteger"] = {5, 6, 0};
    LoadParserColors(fresh, kRoot + "Parsers\\Nothing", &link);
    EXPECT_EQ(fresh.styles["tcsscolor"], (TParserStyleColors{5, 6, 0}));
}

// Without rules this parser would be passed over. With the export flag set, SaveParserColors first
// calls the hook, which raises the count from 0 to 9, and then saves.
TEST_F(OptionsTest, ExportLoadsMissingRuleScriptsFirst)
{
    FakeParser js("JSParser", {"tident"});
    js.rules = 0;
    ShellServices().SettingsExportFlag = true;
    ShellServices().InitParserScript = [](TParserStylesAccess &p) {
        // The cast holds because the only parser this test passes on is a FakeParser.
        static_cast<FakeParser &>(p).rules = 9;
    };
    SaveParserColors(js, kRoot + "Parsers\\JS");
    // A default style is not bold, so the value is "0"; had the parser been skipped, the result
    // would be "<missing>".
    EXPECT_EQ(stored("Parsers\\JS", "tident_fsBold"), "0");
}

// Loading copies certain token colours from the HTML key to the JavaScript key, filling gaps
// without overwriting.
TEST_F(OptionsTest, JavaScriptColoursMigrateFromHtml)
{
    store("Parsers\\HTML",
          {{"tstring_Color", "11"}, {"tident_FontColor", "22"}, {"tother_Color", "9"}});
    // tstring_Color exists in both keys with different values, 5 here and 11 under HTML, so the
    // check shows which one survives.
    store("Parsers\\JS", {{"tjsident_Color", "1"}, {"tstring_Color", "5"}});
    LoadSettings();
    EXPECT_EQ(stored("Parsers\\JS", "tstring_Color"), "5") << "existing values stay";
    EXPECT_EQ(stored("Parsers\\JS", "tident_FontColor"), "22");
    // Not every HTML token is carried over.
    EXPECT_EQ(stored("Parsers\\JS", "tother_Color"), "<missing>");
}

TEST_F(OptionsTest, SmallOptionRoutines)
{
    store("General", {{"HideSplashScreen", "1"}, {"InterfaceLanguage", "Deutsch"}});
    // Reads these values without the full LoadSettings.
    LoadStartupSettings();
    EXPECT_TRUE(Options.HideSplashScreen);
    EXPECT_EQ(Options.InterfaceLanguage, "Deutsch");

    Options.Tools.AICurrentConversationFile = "/conv/a.json";
    // Stores this one value without a full SaveSettings.
    SaveAICurrentConversationFile();
    EXPECT_EQ(stored("Tools", "AICurrentConversationFile"), "/conv/a.json");

    const QString ident = GetInstallationIdent();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}\\.[0-9A-F]{8}$").match(ident).hasMatch())
        << ident.toStdString();
    // Discards the ident held in memory, so getting the same one again proves it was read back and
    // not generated anew.
    ResetInstallationIdent();
    EXPECT_EQ(GetInstallationIdent(), ident) << "kept in the settings";

    // This switch comes from a file in the program's data folder, not from the stored options.
    writeFile(dir.filePath("prog/data/preview.ini"), "[Browsers]\r\nIE=1\r\n");
    LoadPreviewBrowserSettings();
    EXPECT_TRUE(Options.PreviewIE);
}

// The text in Options is not the source when saving: it is produced from TActionUse, and only
// loading fills the field.
TEST_F(OptionsTest, ActionStatIsWrittenFromTheUsageRecord)
{
    SaveSettings();
    // An empty record is still written as empty text, which differs from "<missing>".
    EXPECT_EQ(stored("Settings", "ActionStat"), "");
    TActionUse::IncUsage("ActFileNew");
    SaveSettings();
    EXPECT_EQ(stored("Settings", "ActionStat"), TActionUse::GetUsageString());
    LoadSettings();
    EXPECT_EQ(Options.Settings.ActionStat, TActionUse::GetUsageString());
}

} // namespace
