/*
 * Checks the exchange between the program and a tag dialog: a snapshot of editor, document and
 * settings goes in, and the dialog's return code and answer come back. The fixture puts lambdas
 * behind the services that append to one list of calls, and a fake editor that logs its own, so
 * the tests can compare what was done and in which order. A stub dialog goes either through
 * CallTagDialog, which hands the answer back to the caller, or through ExecuteTagDialog, which
 * also acts on the code. The config string helpers are tested on their own as well.
 */
#include "OptionsFixture.h"
#include "foundation/mz_tagdialogs.h"
#include "foundation/proclib.h"
#include "foundation/services.h"

#include <QCoreApplication>

#include <stdexcept>

using namespace foundation;

namespace {

// The active editor: text, a selection and bookmarks, with a log of calls.
class FakeEditor : public TActiveEditorAccess {
public:
    // Cut from the text on each call, so it follows the selection: with the defaults, five
    // characters from offset 3 give "hello".
    QString SelText() const override { return text.mid(selStart, selLength); }
    QString Text() const override { return text; }
    int SelStart() const override { return selStart; }
    int SelLength() const override { return selLength; }
    int BlockSelMode() const override { return mode; }
    void SetBlockSelMode(int m) override
    {
        mode = m;
        log.append(QString("mode %1").arg(m));
    }
    void ClearAllBookmarks() override
    {
        bookmarks = 0;
        log.append("clear bookmarks");
    }
    void SelectAll() override
    {
        // Selects the whole text, so that a SetSelText after it replaces the document and not just
        // the old selection.
        selStart = 0;
        selLength = int(text.size());
        log.append("select all");
    }
    void SetSelText(const QString &t) override
    {
        // Throws before the text or the log is touched, so a failed replacement leaves both as
        // they were.
        if (failReplace)
            throw std::runtime_error("read-only");
        text.replace(selStart, selLength, t);
        selLength = 0;
        log.append("replace");
    }

    QString text = "<p>hello world</p>\r\n";
    int selStart = 3, selLength = 5, mode = 0, bookmarks = 3;
    bool failReplace = false;
    QStringList log;
};

class TagDialogTest : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        ResetChildFormServices();
        // The application version belongs to the whole process; it is kept here so that TearDown
        // can put it back for later tests.
        oldVersion = QCoreApplication::applicationVersion();
        // The snapshot test expects the first two parts of this version, 7 and 3, as V1 and V2.
        QCoreApplication::setApplicationVersion("7.3.1.250");
        TDocumentServices &d = DocumentServices();
        d.GetActiveFileName = [] { return QString("/web/a;b=c/index.html"); };
        d.UseXhtmlSyntax = [] { return true; };
        d.GetCurrentHtmlSpec = [] { return QString("XHTML 1.0 Strict"); };
        d.InsertMarkup = [this](const QString &m) { calls.append("insert " + m); };
        d.WrapWithTags = [this](const QString &a, const QString &b) {
            calls.append("wrap " + a + "|" + b);
        };
        d.NewDocument = [this](const QString &p, const QString &t, bool m) {
            calls.append(QString("new %1|%2|%3").arg(p, t).arg(m));
        };
        d.UpdateTagAttributes = [this](const QString &a, const QString &r, bool keep) {
            calls.append(QString("attrs %1|%2|%3").arg(a, r).arg(keep));
        };
        d.UpdateTagAttributesAndContent = [this](const QString &a, const QString &r,
                                                 const QString &c) {
            calls.append("attrs+content " + a + "|" + r + "|" + c);
        };
        ShellServices().GetIndentText = [] { return QString("  "); };
        // Reads the member at the time of the call, so a test can set editor to nullptr after
        // SetUp to play a program without an open document.
        ChildFormServices().GetEditor = [this]() -> TActiveEditorAccess * { return editor; };
        ChildFormServices().GetAssetsBrowseDir = [] { return QString("/web/img"); };
        ChildFormServices().SetAssetsBrowseDir = [this](const QString &f) {
            calls.append("browse " + f);
        };
        ChildFormServices().InvokeCodeFeatures = [this](unsigned f) {
            calls.append(QString("features %1").arg(f));
        };
        ChildFormServices().GetInterfaceLanguage = [] { return QString("Deutsch"); };
    }
    void TearDown() override
    {
        QCoreApplication::setApplicationVersion(oldVersion);
        ResetChildFormServices();
        OptionsFixture::TearDown();
    }

    // A dialog that records what it was given and answers with a fixed code.
    TTagDialogFunc dialog(qint32 code, TSetAppData answer = {})
    {
        // The answer is captured by value and the snapshot is copied into given, so both can be
        // used after the local variables of the call are gone.
        return [this, code, answer](QObject *app, const TGetAppData *get, TSetAppData *set) {
            EXPECT_EQ(app, QCoreApplication::instance());
            given = *get;
            *set = answer;
            return code;
        };
    }

    FakeEditor fake;
    TActiveEditorAccess *editor = &fake;
    TGetAppData given;
    QStringList calls;
    QString oldVersion;
};

// The code 2 comes back to the caller but is not carried out: calls stays empty, although the same
// code inserts markup in ExecuteTagDialog.
TEST_F(TagDialogTest, SnapshotOfEditorAndSettings)
{
    // The folder holds both separators of the config string, which proves that they are escaped on
    // writing and restored on reading.
    AppFolders.SettingsFolder = "/home/x/set;tings=1/";
    Options.CSS.RuleFormat = 3;
    TReceivedData r;
    TSetAppData answer{"A", "B", "C", 4, 5, ""};
    EXPECT_EQ(CallTagDialog(dialog(2, answer), 1, "img;src=x", r), 2);

    EXPECT_EQ(given.EditorSelText, "hello");
    EXPECT_EQ(given.EditorText, fake.text);
    EXPECT_EQ(given.EditorSelStart, 3);
    EXPECT_EQ(given.EditorSelLength, 5);
    EXPECT_EQ(given.DocFileName, "/web/a;b=c/index.html");
    EXPECT_EQ(given.DocType, 0);
    EXPECT_TRUE(given.DocIsXHTML);
    EXPECT_EQ(given.CodeIndent, "  ");
    EXPECT_EQ(given.iData, 0) << "mode 1 counts as 0";
    EXPECT_EQ(given.sData, "img;src=x");
    EXPECT_EQ(given.V1, 7);
    EXPECT_EQ(given.V2, 3);
    EXPECT_EQ(given.Language, "Deutsch");
    EXPECT_EQ(given.BrowsePath, "/web/img");

    // Every entry reads back whole, even where a value holds ";" or "=".
    const QString data = GetExeDir() + "data/";
    const QList<QPair<QString, QString>> expected = {
        {"HTMLSpec", data + "mldefs/XHTML 1.0 Strict.ini"},
        {"CSSSpec", data + "cssdefs/CSS Actual.ini"},
        {"strURLHelp", ProductURLs.strURLHelp},
        {"FOLDER_SETTINGS", "/home/x/set;tings=1/"},
        {"loCSSRuleFormat", "3"},
        {"DoingReplace", "true"},
    };
    // Compares whole lists, so a changed order, a missing key or an extra one fails too. The last
    // entry, DoingReplace, comes with mode 1; with mode 0 it is left out.
    EXPECT_EQ(ParseConfigString(given.ConfigString), expected);
    EXPECT_TRUE(given.ConfigString.endsWith("DoingReplace=true;"));
    EXPECT_EQ(GetConfigValue(given.ConfigString, "FOLDER_SETTINGS"), "/home/x/set;tings=1/");

    EXPECT_EQ(r.TextA, "A");
    EXPECT_EQ(r.TextB, "B");
    EXPECT_EQ(r.TextC, "C");
    EXPECT_EQ(r.CodeA, 4);
    EXPECT_EQ(r.CodeB, 5);
    EXPECT_TRUE(calls.isEmpty()) << "no BrowseDir leaves the assets folder alone";
}

TEST_F(TagDialogTest, ConfigKeysCompareInAnyCaseAndValuesKeepTheirs)
{
    // An entry without its closing ";" reads as empty, just like a key that is not there, so a
    // writer must end the last entry as well.
    const struct {
        const char *Text, *Key, *Value;
    } cases[] = {
        {"HTMLSpec=a.ini;DoingReplace=true;", "doingreplace", "true"},
        {"DoingReplace=TRUE;", "DoingReplace", "TRUE"},
        {"HTMLSpec=a.ini;DoingReplace=true", "DoingReplace", ""}, // no closing ";"
        {"HTMLSpec=a.ini;", "DoingReplace", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetConfigValue(c.Text, c.Key), c.Value) << c.Text << " " << c.Key;
}

TEST_F(TagDialogTest, ConfigValuesRoundTrip)
{
    // "%3B literal" already looks like an escape, so the percent sign has to be escaped too, or it
    // would come back as ";". The keys are built from the same values and must survive in the same
    // way.
    const QStringList values = {"", "plain", "a;b", "x=y", "100%", "%3B literal", "=;%;="};
    QString text;
    for (const QString &v : values)
        AppendConfigValue(text, "k" + v, v);
    const auto entries = ParseConfigString(text);
    // Stops the test here on a wrong count, since the loop below would index past the end. The
    // empty value must give an entry of its own.
    ASSERT_EQ(entries.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(entries[i].first, "k" + values[i]);
        EXPECT_EQ(entries[i].second, values[i]);
    }
    QString plain;
    AppendConfigValue(plain, "loCSSRuleFormat", "1");
    EXPECT_EQ(plain, "loCSSRuleFormat=1;") << "ordinary values are written as they are";
}

TEST_F(TagDialogTest, WithoutADocumentTheDialogStillRuns)
{
    // With no editor the snapshot has empty texts and zero positions, and the dialog is still
    // called.
    editor = nullptr;
    DocumentServices().GetActiveFileName = [] { return QString(); };
    TReceivedData r;
    EXPECT_EQ(CallTagDialog(dialog(0), 0, "", r), 0);
    EXPECT_EQ(given.EditorSelText, "");
    EXPECT_EQ(given.EditorText, "");
    EXPECT_EQ(given.EditorSelStart, 0);
    EXPECT_EQ(given.EditorSelLength, 0);
    EXPECT_EQ(given.DocFileName, "");
    EXPECT_FALSE(given.ConfigString.contains("DoingReplace"));
}

TEST_F(TagDialogTest, EachCodeIsCarriedOut)
{
    // Three different texts show which ones a code passes on: 2 takes the first, 3, 4 and 6 the
    // first two, and 7 all three. Only code 0 gives false; 1, 8 and -1 give true and do nothing.
    // Code 5 changes the editor's text and has its own test.
    const TSetAppData answer{"<b>", "</b>", "body", 1, 0, ""};
    struct Case {
        qint32 code;
        bool result;
        QStringList calls;
    } cases[] = {
        {0, false, {}},
        {1, true, {}},
        {2, true, {"insert <b>"}},
        {3, true, {"wrap <b>|</b>"}},
        {4, true, {"new <b>|</b>|1"}},
        {6, true, {"attrs <b>|</b>|1", QString("features %1").arg(kCodeFeatureInspector)}},
        {7,
         true,
         {"attrs+content <b>|</b>|body", QString("features %1").arg(kCodeFeatureInspector)}},
        {8, true, {}},
        {-1, true, {}},
    };
    for (const Case &c : cases) {
        // The list grows over the whole test, so it is emptied before each case.
        calls.clear();
        EXPECT_EQ(ExecuteTagDialog(dialog(c.code, answer), 0, ""), c.result) << c.code;
        EXPECT_EQ(calls, c.calls) << c.code;
        EXPECT_EQ(fake.text, "<p>hello world</p>\r\n") << c.code;
    }
}

TEST_F(TagDialogTest, ReplacingTheTextClearsBookmarksAndRestoresTheSelectionMode)
{
    // Starts from a mode other than the default 0, so that the "mode 1" at the end of the log can
    // only be the old mode put back.
    fake.mode = 1;
    EXPECT_TRUE(ExecuteTagDialog(dialog(5, {"", "", "", 0, 0, ""}), 0, ""));
    EXPECT_EQ(fake.text, "") << "an empty answer empties the document";
    EXPECT_EQ(fake.bookmarks, 0);
    EXPECT_EQ(fake.log,
              QStringList({"mode 3", "clear bookmarks", "select all", "replace", "mode 1"}));

    fake.text = "old";
    fake.failReplace = true;
    fake.log.clear();
    EXPECT_THROW(ExecuteTagDialog(dialog(5, {"new", "", "", 0, 0, ""}), 0, ""), std::runtime_error);
    EXPECT_EQ(fake.mode, 1) << "restored also when the replacement fails";
    EXPECT_EQ(fake.text, "old");

    // Without an editor there is nothing to replace, yet the code still counts as carried out.
    editor = nullptr;
    EXPECT_TRUE(ExecuteTagDialog(dialog(5, {"new", "", "", 0, 0, ""}), 0, ""));
}

TEST_F(TagDialogTest, BrowseDirAnswerChangesTheAssetsFolder)
{
    TReceivedData r;
    // Code 1 asks for no change to the document, but a folder in the answer is passed on all the
    // same, already by CallTagDialog.
    CallTagDialog(dialog(1, {"", "", "", 0, 0, "/web/assets"}), 0, "", r);
    EXPECT_EQ(calls, QStringList{"browse /web/assets"});
}

} // namespace
