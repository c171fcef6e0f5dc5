/*
 * Moves the program's options between the settings store and the global Options object.
 * OptionTable ties a key and value name to a field and a kind, and loading, saving and
 * OptionValueText work through those rows; window rectangles, secrets, file types and parser
 * colours have code of their own. LoadSettings opens one key after another, reads its rows, then
 * clamps and migrates the result, while SaveSettings writes the same keys back. Loading swallows
 * errors value by value, whereas SaveSettings throws when a key cannot be opened. The key strings
 * in the table, in LoadSettings and in SaveSettings have to agree, because a row whose key is
 * never opened is neither read nor written.
 */
#include "foundation/global.h"

#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/stat_actions.h"
#include "foundation/sysprocs.h"
#include "platform/AppPaths.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <memory>

namespace foundation {

bool SettingsImportRun = false;

namespace {

// Sub is joined on with no separator added here, unlike in GetInstallationIdent, which puts the
// backslash in itself. Nested keys are passed with their own backslash, as in "Files\\Types".
QString optionsKey(const QString &Sub)
{
    return QString::fromLatin1(kOptionsKey) + Sub;
}

// Stores made for reading follow a run on imported settings as well;
// stores made for writing only portable mode.
bool readFromFile()
{
    // Functions that only write, such as SaveSettings, test PortableMode directly instead, so a
    // run on imported settings does not redirect them through this flag.
    return PortableMode || SettingsImportRun;
}

// --- Guarded reads: a value that is missing or does not parse leaves the
// variable as it is, and a failure in one value never stops the others.

template <typename Fn> void guarded(Fn &&fn)
{
    // Only exceptions derived from std::exception stop here. Work done before the throw stays
    // done, and the rest of fn is skipped, so the size of the lambda decides how much one failure
    // costs.
    try {
        fn();
    } catch (const std::exception &) {
    }
}

// Returns true only when the value exists and was read to the end; otherwise Out keeps its
// content. The typed readers below rely on that to leave their variable alone.
bool readText(TRegistryAPI &Reg, const QString &Name, QString &Out)
{
    bool ok = false;
    guarded([&] {
        if (Reg.ValueExists(Name)) {
            Out = Reg.ReadString(Name);
            // Set after the assignment, so a ReadString that throws still reports false.
            ok = true;
        }
    });
    return ok;
}

// Goes through text rather than an integer read, so every form ParseIntegerText knows is accepted:
// a stored "$FF" gives 255, and "abc" leaves Var unchanged.
void readInt(TRegistryAPI &Reg, const QString &Name, int &Var)
{
    QString text;
    int v = 0;
    if (readText(Reg, Name, text) && ParseIntegerText(text, v))
        Var = v;
}

// Any non-zero number counts as true, so "2" sets Var. A word such as "true" is not a number and
// leaves Var as it was.
void readBool(TRegistryAPI &Reg, const QString &Name, bool &Var)
{
    QString text;
    int v = 0;
    if (readText(Reg, Name, text) && ParseIntegerText(text, v))
        Var = v != 0;
}

// A value that is present but empty does overwrite Var; only an absent or unreadable one keeps the
// default.
void readString(TRegistryAPI &Reg, const QString &Name, QString &Var)
{
    QString text;
    if (readText(Reg, Name, text))
        Var = text;
}

// Counterpart of the MakePortablePath calls on the writing side: the store holds the portable form
// and Options the expanded one.
void readPath(TRegistryAPI &Reg, const QString &Name, QString &Var)
{
    QString text;
    if (readText(Reg, Name, text))
        Var = ExpandPortablePath(text);
}

// "Read without presence test": a missing value reads as empty.
QString readAlways(TRegistryAPI &Reg, const QString &Name)
{
    QString text;
    readText(Reg, Name, text);
    return text;
}

// False covers both a key that cannot be opened and an exception from OpenKey, so callers simply
// skip the section. On success Reg stays on this key, and the reads that follow use bare value
// names.
bool openKey(TRegistryAPI &Reg, const QString &Sub, bool Create)
{
    bool ok = false;
    guarded([&] { ok = Reg.OpenKey(optionsKey(Sub), Create); });
    return ok;
}

// The cast is unchecked. T must be the real type of the field: bool for Bool, int for Int and
// Color, QString for String, Path and Secret. A table row with the wrong kind would read or write
// foreign memory.
template <typename T> T &field(TProgramOptions &o, const TOptionDef &d)
{
    return *static_cast<T *>(d.Field(o));
}

// Uses d.Name alone, so Reg must already be open on the key that d.Key stands for.
void readOption(TRegistryAPI &Reg, TProgramOptions &o, const TOptionDef &d)
{
    switch (d.Kind) {
    case TOptionKind::Bool:
        readBool(Reg, d.Name, field<bool>(o, d));
        break;
    case TOptionKind::Int:
    case TOptionKind::Color:
        readInt(Reg, d.Name, field<int>(o, d));
        break;
    case TOptionKind::String:
        readString(Reg, d.Name, field<QString>(o, d));
        break;
    case TOptionKind::Path:
        readPath(Reg, d.Name, field<QString>(o, d));
        break;
    case TOptionKind::Secret:
        break; // kept in the secret store
    }
}

// Mirror of readOption, with the same need for an open key. It has no guard, so an exception from
// the store reaches the caller.
void writeOption(TRegistryAPI &Reg, TProgramOptions &o, const TOptionDef &d)
{
    switch (d.Kind) {
    case TOptionKind::Bool:
        Reg.WriteBool(d.Name, field<bool>(o, d));
        break;
    case TOptionKind::Int:
    case TOptionKind::Color:
        Reg.WriteInteger(d.Name, field<int>(o, d));
        break;
    case TOptionKind::String:
        Reg.WriteString(d.Name, field<QString>(o, d));
        break;
    case TOptionKind::Path:
        Reg.WriteString(d.Name, MakePortablePath(field<QString>(o, d)));
        break;
    case TOptionKind::Secret:
        // Never in the settings: drop what an older build or an import left.
        if (Reg.ValueExists(d.Name))
            Reg.DeleteValue(d.Name);
        break;
    }
}

// Key only selects table rows; it does not open anything. Colors and ColorsDark share their value
// names, so a Key that differs from the open one would load one scheme into the other.
void readKeyOptions(TRegistryAPI &Reg, const QString &Key)
{
    for (const TOptionDef &d : OptionTable())
        if (d.Key == Key)
            readOption(Reg, Options, d);
}

// --- Clamps and normalisations ---------------------------------------------

void clampSettings(TProgramOptions &o)
{
    // The two modes exclude each other, and CodeCollapse wins when both were stored as true.
    if (o.Settings.CodeCollapse)
        o.Settings.CodeCollapse2 = false;
}

void clampHTML(TProgramOptions &o)
{
    // An empty list means there are no names to check against, and the stored one is then kept.
    // Otherwise an unknown name falls back to the fixed default.
    const QStringList &known = ShellServices().HtmlSpecNames;
    if (!known.isEmpty() && !known.contains(o.HTML.HTMLSpec))
        o.HTML.HTMLSpec = QStringLiteral("HTML 5");
}

void clampCSS(TProgramOptions &o)
{
    const QStringList &known = ShellServices().CssSpecNames;
    if (!known.isEmpty() && !known.contains(o.CSS.CSSSpec))
        o.CSS.CSSSpec = QStringLiteral("CSS Actual");
    // Values above the range go to its top: a stored 5 becomes 2.
    if (o.CSS.RuleFormat > 2)
        o.CSS.RuleFormat = 2;
}

void clampTools(TProgramOptions &o)
{
    // Keeps the low byte only, so a stored 258 (0x102) becomes 2.
    o.Tools.PreviewBrowser &= 0xFF;
    o.Tools.AIEngine = NormalizeAIEngine(o.Tools.AIEngine);
    // SaveSettings stores line breaks as "|||" to keep the text on one line, and this turns them
    // back. The two replacements must stay exact opposites.
    o.Tools.AIUserContext.replace(QLatin1String("|||"), QLatin1String("\r\n"));
}

void clampFiles(TProgramOptions &o)
{
    // An out-of-range value goes to 0, not to the nearest limit: both 3 and -1 become 0.
    if (o.Files.DefaultEncoding > 2 || o.Files.DefaultEncoding < 0)
        o.Files.DefaultEncoding = 0;
}

// --- Window rectangles -------------------------------------------------------

void readRect(TRegistryAPI &Reg, const QString &Prefix, TWindowRect &Rect)
{
    // The default is five sixths of the desktop, divided before multiplying: 1920 x 1080 gives a
    // width of 1600 and a height of 900. The defaults are set first because readInt leaves a
    // variable alone when nothing is stored.
    const QSize desktop = ShellServices().DesktopSize();
    Rect = TWindowRect{};
    Rect.Top = 20;
    Rect.Left = 20;
    Rect.Height = desktop.height() / 6 * 5;
    Rect.Width = desktop.width() / 6 * 5;
    readInt(Reg, Prefix + QStringLiteral("Top"), Rect.Top);
    readInt(Reg, Prefix + QStringLiteral("Left"), Rect.Left);
    readInt(Reg, Prefix + QStringLiteral("Height"), Rect.Height);
    readInt(Reg, Prefix + QStringLiteral("Width"), Rect.Width);
    // Guards against a window that would open past the bottom or right edge. On a desktop 1080
    // high, a stored top of 1075 or more becomes 20, while 1074 is kept.
    if (Rect.Top >= desktop.height() - 5)
        Rect.Top = 20;
    if (Rect.Left >= desktop.width() - 5)
        Rect.Left = 20;
    readBool(Reg, Prefix + QStringLiteral("Maximized"), Rect.Maximized);
    // Set even if not one value was found, so Known alone does not prove that a placement was
    // stored. Callers that need to know test for the Top value before calling.
    Rect.Known = true;
}

// Writes position and size only; the Maximized value, which readRect does read, is left to the
// caller.
void writeRect(TRegistryAPI &Reg, const QString &Prefix, const TWindowRect &Rect, int MinHeight,
               int MinWidth)
{
    Reg.WriteInteger(Prefix + QStringLiteral("Top"), Rect.Top);
    Reg.WriteInteger(Prefix + QStringLiteral("Left"), Rect.Left);
    // Height and width are written together or not at all. With limits of 400 and 500, a window of
    // 300 x 900 writes neither, and the size stored earlier remains.
    if (Rect.Height > MinHeight && Rect.Width > MinWidth) {
        Reg.WriteInteger(Prefix + QStringLiteral("Height"), Rect.Height);
        Reg.WriteInteger(Prefix + QStringLiteral("Width"), Rect.Width);
    }
}

// The name holds the major version, for instance "VersionRun7" for major version 7. A new major
// version therefore finds no value, and LoadSettings treats the start as its first run.
QString versionRunName()
{
    return QStringLiteral("VersionRun%1").arg(kProgramMajorVersion);
}

// --- Migrations ----------------------------------------------------------------

// Copies the HTML colours of the shared tokens into an old JavaScript scheme.
void migrateJsColors(TRegistryAPI &Reg)
{
    // Opened without creating it: a missing key holds nothing to migrate.
    if (!openKey(Reg, QStringLiteral("Parsers\\JS"), false))
        return;
    // tjsident_Color marks the old scheme, and tident_Color shows that the shared tokens are
    // already there. Once tident_Color has been copied, this test ends later runs early.
    if (!Reg.ValueExists(QStringLiteral("tjsident_Color")) ||
        Reg.ValueExists(QStringLiteral("tident_Color")))
        return;
    QList<QPair<QString, int>> fromHtml;
    {
        // A second store object reads the HTML key, because Reg has to stay on Parsers\JS for the
        // writes below.
        TRegistryAPI html(readFromFile());
        if (!openKey(html, QStringLiteral("Parsers\\HTML"), false))
            return;
        // Four tokens with six attributes each give at most 24 values. Only those present and
        // readable as numbers are collected; the style flags are carried as integers too.
        for (const char *n : {"tstring", "tident", "tsymbol", "tresword"})
            for (const char *s :
                 {"Color", "FontColor", "fsBold", "fsItalic", "fsStrikeOut", "fsUnderline"}) {
                const QString name =
                    QStringLiteral("%1_%2").arg(QLatin1String(n), QLatin1String(s));
                int v = 0;
                QString text;
                if (readText(html, name, text) && ParseIntegerText(text, v))
                    fromHtml.append({name, v});
            }
    }
    // Values the JavaScript key already holds are kept; only gaps are filled.
    for (const auto &[name, value] : fromHtml)
        if (!Reg.ValueExists(name))
            Reg.WriteInteger(name, value);
}

// Compares whole items without regard to letter case and without trimming: "htm,VUE" contains
// "vue", but "vuex" does not count as "vue".
bool hasItem(const QString &CommaList, const QString &Item)
{
    return CommaList.split(QLatin1Char(',')).contains(Item, Qt::CaseInsensitive);
}

// Returns a pointer into the global list, so a change made through it alters the entry itself.
// Null when no type has exactly this name.
TSupportedFileType *typeNamed(const QString &Name)
{
    for (TSupportedFileType &t : SupportedFileTypes)
        if (t.Name == Name)
            return &t;
    return nullptr;
}

// Splits a "name=mask;mask" line at its first equals sign: "Styles=*.css;*.less" gives two masks.
// A line without the sign returns false and leaves Masks untouched.
bool masksOf(const QString &Line, QStringList &Masks)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    Masks = Line.mid(eq + 1).split(QLatin1Char(';'));
    return true;
}

// Finds the entry whose mask part is exactly "*.txt"; one reading "*.txt;*.log" does not match.
// Used as the insertion point for new entries, with -1 meaning there is none.
int indexOfTxtEntry(const QStringList &List)
{
    for (int i = 0; i < List.size(); ++i) {
        const qsizetype eq = List.at(i).indexOf(QLatin1Char('='));
        if (eq >= 0 && List.at(i).mid(eq + 1) == QLatin1String("*.txt"))
            return i;
    }
    return -1;
}

// For a line without an equals sign indexOf gives -1, and left(-1) returns the whole string, so
// such a line is compared in full.
bool hasEntryNamed(const QStringList &List, const QString &Name)
{
    for (const QString &line : List)
        if (line.left(line.indexOf(QLatin1Char('='))) == Name)
            return true;
    return false;
}

// LastBuild is 0 when no run was recorded, and then both steps apply; 228 to 268 takes only the
// second, 269 and above none. The steps look for what they add before adding it, because they run
// again on later starts until a save records a newer build. They change lists in memory only.
void migrateByBuild(int LastBuild)
{
    // An extension list without the new item gets it at the end: "html,htm" becomes
    // "html,htm,vue".
    if (LastBuild < 228) {
        if (TSupportedFileType *t = typeNamed(QStringLiteral("HTML")))
            if (!hasItem(t->Extensions, QStringLiteral("vue")))
                t->Extensions += QStringLiteral(",vue");
        if (TSupportedFileType *t = typeNamed(QStringLiteral("JavaScript")))
            if (!hasItem(t->Extensions, QStringLiteral("jsx")))
                t->Extensions += QStringLiteral(",jsx");
    }
    if (LastBuild >= 269)
        return;

    QString &assoc = Options.Files.Associations;
    if (!assoc.contains(QLatin1String(",md")) && !assoc.contains(QLatin1String("md,")) &&
        assoc != QLatin1String("md"))
        assoc = assoc.isEmpty() ? QStringLiteral("md") : assoc + QStringLiteral(",md");

    static const QString mdMasks = QStringLiteral("*.md;*.markdown;*.mdown;*.mkd;*.mkdn");
    TShellServices &shell = ShellServices();

    // A reference, so the edits below change the shell's own list. The copy next to it is kept to
    // tell afterwards whether the dialog needs a new filter.
    QStringList &open = shell.OpenFilterList;
    const QStringList openBefore = open;
    const QString openName =
        QStringLiteral("Markdown documents (*.md;*.markdown;*.mdown;*.mkd;*.mkdn)");
    if (!hasEntryNamed(open, openName)) {
        // The new entry goes directly before the plain text entry, or to the end when there is
        // none.
        const int txt = indexOfTxtEntry(open);
        open.insert(txt < 0 ? open.size() : txt, openName + QLatin1Char('=') + mdMasks);
    }
    // Looks for the combined entry, recognised by having *.htm, *.css and *.js together. Just the
    // first such entry is considered, whether or not it needs the change, and the break below ends
    // the search.
    for (QString &line : open) {
        QStringList masks;
        if (!masksOf(line, masks) || !masks.contains(QStringLiteral("*.htm")) ||
            !masks.contains(QStringLiteral("*.css")) || !masks.contains(QStringLiteral("*.js")))
            continue;
        if (!masks.contains(QStringLiteral("*.md"))) {
            const int txt = int(masks.indexOf(QStringLiteral("*.txt")));
            if (txt >= 0) {
                // mdMasks goes in as one list element although it holds five masks; as it is
                // already separated by semicolons, the join still gives a proper line.
                // "*.js;*.txt;*.xml" becomes
                // "*.js;*.txt;*.md;*.markdown;*.mdown;*.mkd;*.mkdn;*.xml".
                masks.insert(txt + 1, mdMasks);
                line = line.left(line.indexOf(QLatin1Char('=')) + 1) + masks.join(QLatin1Char(';'));
            } else {
                line += QLatin1Char(';') + mdMasks;
            }
        }
        break;
    }
    // The dialog is only touched when the list really changed and the shell supplied the callback;
    // the list itself keeps its changes either way.
    if (open != openBefore && shell.SetOpenDialogFilter)
        shell.SetOpenDialogFilter(shell.NameValuesToFilter(open));

    QStringList &save = shell.SaveFilterList;
    const QString saveName = QStringLiteral("Markdown document (*.md)");
    // There is a single possible change here, so the filter can be set inside the branch with no
    // copy to compare against.
    if (!hasEntryNamed(save, saveName)) {
        const int txt = indexOfTxtEntry(save);
        save.insert(txt < 0 ? save.size() : txt, saveName + QStringLiteral("=*.md"));
        if (shell.SetSaveDialogFilter)
            shell.SetSaveDialogFilter(shell.NameValuesToFilter(save));
    }
}

// --- Secrets ---------------------------------------------------------------------

void loadSecrets(TRegistryAPI &Reg)
{
    // Reg must be open on the Tools key, where both old values are looked up and deleted.
    platform::SecretStore secrets;
    // An older build or an imported settings file may hold the token in
    // clear and the password scrambled: move both into the secret store
    // and out of the settings.
    const auto migrate = [&](const QString &Name, const char *Key, bool Scrambled) {
        QString legacy;
        if (!readText(Reg, Name, legacy))
            return;
        // An entry already in the secret store wins over the old value, which is then just
        // deleted. The scrambled password goes through ScramblePassword once more, which is relied
        // on to give back the clear text.
        if (!legacy.isEmpty() && !secrets.lookup(QString::fromLatin1(Key)))
            secrets.store(QString::fromLatin1(Key), Scrambled ? ScramblePassword(legacy) : legacy);
        // Guarded on its own, so that a value that cannot be deleted does not stop the other
        // migration or the lookups below.
        guarded([&] { Reg.DeleteValue(Name); });
    };
    migrate(QStringLiteral("AccountToken"), kAccountTokenSecret, false);
    migrate(QStringLiteral("AccountPassword"), kAccountPasswordSecret, true);
    // Read after the migrations, so that values moved a moment ago are found. A secret the store
    // does not have becomes an empty string.
    Options.Tools.AccountPassword =
        secrets.lookup(QString::fromLatin1(kAccountPasswordSecret)).value_or(QString());
    Options.Tools.AccountToken =
        secrets.lookup(QString::fromLatin1(kAccountTokenSecret)).value_or(QString());
}

void saveSecrets()
{
    platform::SecretStore secrets;
    // An empty value removes the entry instead of storing an empty one; otherwise a password the
    // user cleared would come back at the next load.
    const auto keep = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            secrets.remove(QString::fromLatin1(key));
        else
            secrets.store(QString::fromLatin1(key), value);
    };
    keep(kAccountPasswordSecret, Options.Tools.AccountPassword);
    keep(kAccountTokenSecret, Options.Tools.AccountToken);
}

// Cache of GetInstallationIdent for the life of the process. identKnown is set only after a
// complete read or write, so a failed attempt is tried again on the next call.
QString cachedIdent;
bool identKnown = false;

} // namespace

// ---------------------------------------------------------------------------

#define OPT(KEY, GROUP, NAME, FIELD, KIND)                                                         \
    TOptionDef                                                                                     \
    {                                                                                              \
        QStringLiteral(#KEY), QStringLiteral(NAME), TOptionKind::KIND,                             \
            [](TProgramOptions &o) -> void * { return &o.GROUP.FIELD; }                            \
    }

// Built once, on the first call. A new option needs just a row here if its key is already handled
// by LoadSettings and SaveSettings. The quoted name is what the store holds and may differ from
// the field, as "Black&White" does; changing it would orphan values already saved. The kind must
// fit the type of the field, since the access goes through a void pointer.
const QList<TOptionDef> &OptionTable()
{
    static const QList<TOptionDef> table = {
        OPT(General, General, "ShowWelcome", ShowWelcome, Bool),
        OPT(General, General, "FilexSplitter", FilexSplitter, Int),
        OPT(General, General, "FilexDirectory", FilexDirectory, Path),
        OPT(General, General, "FilexView", FilexView, Int),
        OPT(General, General, "FilexFileSort", FilexFileSort, Int),
        OPT(General, General, "FilexTreeRoot", FilexTreeRoot, String),
        OPT(General, General, "FilexFilter", FilexFilter, String),
        OPT(General, General, "FilexProject", FilexProject, Bool),
        OPT(General, General, "ShellMenu", ShellMenu, Bool),
        OPT(General, General, "ViewDetails", ViewDetails, Bool),
        OPT(General, General, "FTPViewDetails", FTPViewDetails, Bool),
        OPT(General, General, "ShowHiddenFiles", ShowHiddenFiles, Bool),
        OPT(General, General, "ftpMainPanelLeftRatioPercent", ftpMainPanelLeftRatioPercent, Int),
        OPT(General, General, "ftpMainLocalView", ftpMainLocalView, Int),
        OPT(General, General, "ftpMainLocalSort", ftpMainLocalSort, Int),
        OPT(General, General, "ftpMainLocalFirstColWidth", ftpMainLocalFirstColWidth, Int),
        OPT(General, General, "ftpMainRemoteView", ftpMainRemoteView, Int),
        OPT(General, General, "ftpMainRemoteSort", ftpMainRemoteSort, Int),
        OPT(Settings, Settings, "PreviewTimer", PreviewTimer, Int),
        OPT(Settings, Settings, "ClickableURL", ClickableURL, Bool),
        OPT(Settings, Settings, "WordWrap", WordWrap, Bool),
        OPT(Settings, Settings, "HighlightBrackets", HighlightBrackets, Bool),
        OPT(Settings, Settings, "HighlightTokens", HighlightTokens, Bool),
        OPT(Settings, Settings, "HighlightSelectedWord", HighlightSelectedWord, Bool),
        OPT(Settings, Settings, "CodeCollapse", CodeCollapse, Bool),
        OPT(Settings, Settings, "CodeCollapse2", CodeCollapse2, Bool),
        OPT(Settings, Settings, "MiniMap", MiniMap, Bool),
        OPT(Settings, Settings, "IndentLinesVisible", IndentLinesVisible, Bool),
        OPT(Settings, Settings, "HiddenCharacters", HiddenCharacters, Bool),
        OPT(Settings, Settings, "CursorTraverse", CursorTraverse, Bool),
        OPT(Settings, Settings, "AutoIndent", AutoIndent, Bool),
        OPT(Settings, Settings, "SmartTabs", SmartTabs, Bool),
        OPT(Settings, Settings, "BlockIndent", BlockIndent, Int),
        OPT(Settings, Settings, "TabSize", TabSize, Int),
        OPT(Settings, Settings, "TabIndent", TabIndent, Bool),
        OPT(Settings, Settings, "TabsToSpaces", TabsToSpaces, Bool),
        OPT(Settings, Settings, "SmartHome", SmartHome, Bool),
        OPT(Settings, Settings, "ShowGutter", ShowGutter, Bool),
        OPT(Settings, Settings, "ShowMargin", ShowMargin, Bool),
        OPT(Settings, Settings, "LineNumbers", LineNumbers, Bool),
        OPT(Settings, Settings, "HighlightSyntax", HighlightSyntax, Bool),
        OPT(Settings, Settings, "Margin", Margin, Int),
        OPT(Settings, Settings, "LMargin", LMargin, Int),
        OPT(Settings, Settings, "HighlightFocused", HighlightFocused, Bool),
        OPT(Settings, Settings, "HighlightBookmarked", HighlightBookmarked, Bool),
        OPT(Settings, Settings, "LeaveTrailSpaces", LeaveTrailSpaces, Bool),
        OPT(Settings, Settings, "UIStyle2", UIStyle2, Int),
        OPT(Settings, Settings, "LockToolbars", LockToolbars, Bool),
        OPT(Settings, Settings, "DocType", DocType, String),
        OPT(Settings, Settings, "WrapLongLines", WrapLongLines, Bool),
        OPT(Settings, Settings, "PrintHighlighted", PrintHighlighted, Bool),
        OPT(Settings, Settings, "Black&White", BlackAndWhite, Bool),
        OPT(Settings, Settings, "PrintLineNumbers", PrintLineNumbers, Bool),
        OPT(Settings, Settings, "NoSavePrev", NoSavePrev, Bool),
        OPT(Settings, Settings, "StartOpen", StartOpen, Int),
        OPT(Settings, Settings, "OpenDocIndex", OpenDocIndex, Int),
        OPT(Settings, Settings, "ExitSave", ExitSave, Int),
        OPT(Settings, Settings, "NotifyFind", NotifyFind, Bool),
        OPT(Settings, Settings, "CloseFind", CloseFind, Bool),
        OPT(Settings, Settings, "FindEntireScope", FindEntireScope, Bool),
        OPT(Settings, Settings, "FindWrap", FindWrap, Bool),
        OPT(Settings, Settings, "CloseFindInFiles", CloseFindInFiles, Bool),
        OPT(Settings, Settings, "FindAdvanced", FindAdvanced, Bool),
        OPT(Settings, Settings, "AutoReplace", AutoReplace, Bool),
        OPT(Settings, Settings, "RememberBookmarks", RememberBookmarks, Bool),
        OPT(Settings, Settings, "RememberCursorPos", RememberCursorPos, Bool),
        OPT(Settings, Settings, "RememberPreviewFile", RememberPreviewFile, Bool),
        OPT(Settings, Settings, "SelectedProject", SelectedProject, String),
        OPT(Settings, Settings, "TidyErrorsOnly", TidyErrorsOnly, Bool),
        OPT(Settings, Settings, "SmartButton", SmartButton, Bool),
        OPT(Settings, Settings, "AutoComplete", AutoComplete, Bool),
        OPT(Settings, Settings, "AutoCompleteDelay", AutoCompleteDelay, Int),
        OPT(Settings, Settings, "InspectorSort", InspectorSort, Bool),
        OPT(Settings, Settings, "ExplorerSwitch", ExplorerSwitch, Bool),
        OPT(Settings, Settings, "ExplorerSort", ExplorerSort, Bool),
        OPT(Settings, Settings, "CurlyBracketAutoComplete", CurlyBracketAutoComplete, Bool),
        OPT(Settings, Settings, "CurlyBracketAutoIndent", CurlyBracketAutoIndent, Bool),
        OPT(Settings, Settings, "SquareBracketAutoComplete", SquareBracketAutoComplete, Bool),
        OPT(Settings, Settings, "optRoundBracketAutoComplete", optRoundBracketAutoComplete, Bool),
        OPT(Settings, Settings, "SingleQuoteAutoComplete", SingleQuoteAutoComplete, Bool),
        OPT(Settings, Settings, "DoubleQuoteAutoComplete", DoubleQuoteAutoComplete, Bool),
        OPT(Settings, Settings, "ReindentOnPaste", ReindentOnPaste, Bool),
        OPT(Settings, Settings, "ShowTabClose", ShowTabClose, Bool),
        OPT(Settings, Settings, "FindDocked", FindDocked, Bool),
        OPT(Settings, Settings, "FindCurrentProjectPreselected", FindCurrentProjectPreselected,
            Bool),
        OPT(Settings, Settings, "ActionStat", ActionStat, String),
        OPT(Settings, Settings, "InlineColorPreview", InlineColorPreview, Bool),
        OPT(Settings, Settings, "NotificationURL", NotificationURL, String),
        OPT(Settings, Settings, "UpdateCheckURL", UpdateCheckURL, String),
        OPT(Settings, Settings, "AIServiceURL", AIServiceURL, String),
        OPT(Settings, Settings, "AccountServiceURL", AccountServiceURL, String),
        OPT(Colors, Colors, "FocusedColor", FocusedColor, Color),
        OPT(Colors, Colors, "BookmarkedColor", BookmarkedColor, Color),
        OPT(Colors, Colors, "ErrorLineColor", ErrorLineColor, Color),
        OPT(Colors, Colors, "BracketMatchColor", BracketMatchColor, Color),
        OPT(Colors, Colors, "BlockMatchColor", BlockMatchColor, Color),
        OPT(Colors, Colors, "BlockMatchErrorColor", BlockMatchErrorColor, Color),
        OPT(Colors, Colors, "SelectedMatchColor", SelectedMatchColor, Color),
        OPT(Colors, Colors, "MarginColor", MarginColor, Color),
        OPT(Colors, Colors, "GutterColor", GutterColor, Color),
        OPT(Colors, Colors, "LineNumberColor", LineNumberColor, Color),
        OPT(Colors, Colors, "FmtMarkColor", FmtMarkColor, Color),
        OPT(Colors, Colors, "IndentLineColor", IndentLineColor, Color),
        OPT(ColorsDark, ColorsDark, "FocusedColor", FocusedColor, Color),
        OPT(ColorsDark, ColorsDark, "BookmarkedColor", BookmarkedColor, Color),
        OPT(ColorsDark, ColorsDark, "ErrorLineColor", ErrorLineColor, Color),
        OPT(ColorsDark, ColorsDark, "BracketMatchColor", BracketMatchColor, Color),
        OPT(ColorsDark, ColorsDark, "BlockMatchColor", BlockMatchColor, Color),
        OPT(ColorsDark, ColorsDark, "BlockMatchErrorColor", BlockMatchErrorColor, Color),
        OPT(ColorsDark, ColorsDark, "SelectedMatchColor", SelectedMatchColor, Color),
        OPT(ColorsDark, ColorsDark, "MarginColor", MarginColor, Color),
        OPT(ColorsDark, ColorsDark, "GutterColor", GutterColor, Color),
        OPT(ColorsDark, ColorsDark, "LineNumberColor", LineNumberColor, Color),
        OPT(ColorsDark, ColorsDark, "FmtMarkColor", FmtMarkColor, Color),
        OPT(ColorsDark, ColorsDark, "IndentLineColor", IndentLineColor, Color),
        OPT(HTML, HTML, "AutoComplete", AutoComplete, Bool),
        OPT(HTML, HTML, "AutoIndent", AutoIndent, Bool),
        OPT(HTML, HTML, "UpperCaseTags", UpperCaseTags, Bool),
        OPT(HTML, HTML, "UpperCaseTagNames", UpperCaseTagNames, Bool),
        OPT(HTML, HTML, "UseStrong", UseStrong, Bool),
        OPT(HTML, HTML, "UseEm", UseEm, Bool),
        OPT(HTML, HTML, "UseDoctype", UseDoctype, Bool),
        OPT(HTML, HTML, "HTMLSpec", HTMLSpec, String),
        OPT(CSS, CSS, "CSSSpec", CSSSpec, String),
        OPT(CSS, CSS, "RuleFormat", RuleFormat, Int),
        OPT(CSS, CSS, "CompleteBraces", CompleteBraces, Bool),
        OPT(CSS, CSS, "CSSSelSeparate", CSSSelSeparate, Bool),
        OPT(CSS, CSS, "CSSSelCategorize", CSSSelCategorize, Bool),
        OPT(CSS, CSS, "CSSExGetVarReferences", CSSExGetVarReferences, Bool),
        OPT(CSS, CSS, "AutoToolbar", AutoToolbar, Bool),
        OPT(CSS, CSS, "InsertEmptyLine", InsertEmptyLine, Bool),
        OPT(Tools, Tools, "IExplore", IExplore, Path),
        OPT(Tools, Tools, "FireFox", FireFox, Path),
        OPT(Tools, Tools, "Opera", Opera, Path),
        OPT(Tools, Tools, "Chrome", Chrome, Path),
        OPT(Tools, Tools, "Edge", Edge, Path),
        OPT(Tools, Tools, "Default", Default, Int),
        OPT(Tools, Tools, "NoDebugger", NoDebugger, Bool),
        OPT(Tools, Tools, "UseMappings", UseMappings, Bool),
        OPT(Tools, Tools, "PreviewToolbar", PreviewToolbar, Bool),
        OPT(Tools, Tools, "PreviewRulers", PreviewRulers, Bool),
        OPT(Tools, Tools, "PreviewSynch", PreviewSynch, Bool),
        OPT(Tools, Tools, "PreviewWinRulers", PreviewWinRulers, Bool),
        OPT(Tools, Tools, "PreviewTabs", PreviewTabs, Bool),
        OPT(Tools, Tools, "PreviewBrowser", PreviewBrowser, Int),
        OPT(Tools, Tools, "PreviewWinSize", PreviewWinSize, Int),
        OPT(Tools, Tools, "HidePanels", HidePanels, Bool),
        OPT(Tools, Tools, "SpellAutoCheck", SpellAutoCheck, Bool),
        OPT(Tools, Tools, "WatchClipboard", WatchClipboard, Bool),
        OPT(Tools, Tools, "MacroLastUsed", MacroLastUsed, String),
        OPT(Tools, Tools, "RefreshPreviewOnSave", RefreshPreviewOnSave, Bool),
        OPT(Tools, Tools, "MarkdownRawHtml", MarkdownRawHtml, Bool),
        OPT(Tools, Tools, "DiffPath", DiffPath, Path),
        OPT(Tools, Tools, "AIEngine", AIEngine, String),
        OPT(Tools, Tools, "AICreditsLeft", AICreditsLeft, Int),
        OPT(Tools, Tools, "AIShowPreview", AIShowPreview, Bool),
        OPT(Tools, Tools, "AIPreviewPreferDiff", AIPreviewPreferDiff, Bool),
        OPT(Tools, Tools, "AIUserContext", AIUserContext, String),
        OPT(Tools, Tools, "AIRememberAddFileSelection", AIRememberAddFileSelection, Bool),
        OPT(Tools, Tools, "AIEnableTools", AIEnableTools, Bool),
        OPT(Tools, Tools, "AIToolsReadPermission", AIToolsReadPermission, Int),
        OPT(Tools, Tools, "AIToolsWritePermission", AIToolsWritePermission, Int),
        OPT(Tools, Tools, "AIToolsSearchPermission", AIToolsSearchPermission, Int),
        OPT(Tools, Tools, "AIToolsBrowsePermission", AIToolsBrowsePermission, Int),
        OPT(Tools, Tools, "AICurrentConversationFile", AICurrentConversationFile, String),
        OPT(Tools, Tools, "AccountUsername", AccountUsername, String),
        OPT(Tools, Tools, "AccountPassword", AccountPassword, Secret),
        OPT(Tools, Tools, "AccountToken", AccountToken, Secret),
        OPT(Tools, Tools, "AutoLoginIfLoggedOut", AutoLoginIfLoggedOut, Bool),
        OPT(Files, Files, "OnChanged", OnChanged, Int),
        OPT(Files, Files, "TextFormat", TextFormat, Int),
        OPT(Files, Files, "AnsiUtf8", AnsiUtf8, Bool),
        OPT(Files, Files, "DefaultEncoding", DefaultEncoding, Int),
        OPT(Files, Files, "BackupDir", BackupDir, String),
        OPT(Files, Files, "Backups", Backups, Bool),
        OPT(Files, Files, "CrashRecovery", CrashRecovery, Bool),
        OPT(Font, Font, "Size", Size, Int),
    };
    return table;
}

#undef OPT

QString OptionValueText(const TProgramOptions &Opts, const TOptionDef &Def)
{
    // Field takes a non-const object, so constness is cast away; the fields are only read here.
    auto &o = const_cast<TProgramOptions &>(Opts);
    switch (Def.Kind) {
    case TOptionKind::Bool:
        return field<bool>(o, Def) ? QStringLiteral("1") : QStringLiteral("0");
    case TOptionKind::Int:
    case TOptionKind::Color:
        return QString::number(field<int>(o, Def));
    case TOptionKind::String:
    case TOptionKind::Path:
    case TOptionKind::Secret:
        // Paths come back in expanded form, not the portable one that is stored, and secrets come
        // back in clear. A caller that shows or exports the text has to check Kind itself.
        return field<QString>(o, Def);
    }
    return QString();
}

// NormalizeAIEngine checks stored names against this list, so renaming an entry also calls for a
// row in its table of renamed engines. The fallback name used there has to remain in the list.
const QStringList &AIEngineList()
{
    static const QStringList engines = {
        QStringLiteral("Claude Fable"),           QStringLiteral("Claude Opus thinking"),
        QStringLiteral("Claude Sonnet thinking"), QStringLiteral("Claude Haiku"),
        QStringLiteral("OpenAI GPT Astra"),       QStringLiteral("OpenAI GPT Sol"),
        QStringLiteral("OpenAI GPT Terra"),       QStringLiteral("OpenAI GPT Luna"),
        QStringLiteral("Google Gemini 3 Pro"),    QStringLiteral("Google Gemini 3 Flash")};
    return engines;
}

QString NormalizeAIEngine(const QString &Name)
{
    // Old names are matched as whole strings, so the row for "OpenAI GPT-5" does not catch "OpenAI
    // GPT-5 Luna". "Claude Sonnet" needs its row because the text search further down would accept
    // it unchanged as a part of "Claude Sonnet thinking".
    static const QList<QPair<QString, QString>> renamed = {
        {QStringLiteral("OpenAI GPT-6 Astra"), QStringLiteral("OpenAI GPT Astra")},
        {QStringLiteral("OpenAI GPT-5 Sol"), QStringLiteral("OpenAI GPT Sol")},
        {QStringLiteral("OpenAI GPT-5 Terra"), QStringLiteral("OpenAI GPT Terra")},
        {QStringLiteral("OpenAI GPT-5"), QStringLiteral("OpenAI GPT Terra")},
        {QStringLiteral("OpenAI GPT-5 Luna"), QStringLiteral("OpenAI GPT Luna")},
        {QStringLiteral("Claude Sonnet"), QStringLiteral("Claude Sonnet thinking")},
    };
    QString name = Name;
    for (const auto &[from, to] : renamed)
        if (name == from) {
            name = to;
            break;
        }
    // The name must occur in the engine list's text (CR LF separated), as
    // it always has; the two coding agents are not in the list.
    const QString listText = AIEngineList().join(QLatin1String("\r\n"));
    // The empty test comes first because every text contains the empty string. The search takes
    // parts of a name too: "Claude Opus" passes as it stands, while "claude haiku" fails on letter
    // case and becomes the fallback.
    if (name.isEmpty() || (!listText.contains(name) && name != QLatin1String("Claude Code") &&
                           name != QLatin1String("OpenAI Codex")))
        name = QStringLiteral("OpenAI GPT Luna");
    return name;
}

// ---------------------------------------------------------------------------

void LoadSettings()
{
    TProgramOptions &o = Options;
    // Decoding documents lives below the options; it asks them through this.
    SetAnsiUtf8OptionReader([] { return Options.Files.AnsiUtf8; });
    // Done before the settings are read, so that a TempDir stored under the Settings key can
    // replace this one.
    try {
        o.TempDir = GetTempDir();
    } catch (const platform::PrivateFolderError &) {
        // Left empty: whatever needs the folder later asks again and reports
        // the reason then, instead of falling back to a shared folder.
        o.TempDir.clear();
    }

    // One guard surrounds the whole reading. An exception that escapes a step ends the remaining
    // steps, but the browser detection after the block still runs. Steps that may fail on their
    // own have an inner guard.
    guarded([&] {
        TRegistryAPI reg(readFromFile());

        // General
        if (openKey(reg, QStringLiteral("General"), false)) {
            // The main window uses an empty prefix, so its values are plain "Top", "Left" and so
            // on.
            readRect(reg, QString(), o.MainWindow);
            o.AIAddFile = TWindowRect{};
            o.AIPreview = TWindowRect{};
            // readRect marks a rectangle as known in any case, so the presence of the Top value
            // decides whether it is called. Without it the rectangle keeps its default state.
            if (reg.ValueExists(QStringLiteral("AIAddFileTop")))
                readRect(reg, QStringLiteral("AIAddFile"), o.AIAddFile);
            if (reg.ValueExists(QStringLiteral("AIPreviewTop")))
                readRect(reg, QStringLiteral("AIPreview"), o.AIPreview);
            readBool(reg, QStringLiteral("ShowWelcome"), o.General.ShowWelcome);
            o.OpenDlgDir = ExpandPortablePath(readAlways(reg, QStringLiteral("OpenDlgDir")));
            // Reset before the read, because readInt would otherwise keep the number from an
            // earlier load when no value is stored. migrateByBuild uses the result further down.
            o.LastBuildRun = 0;
            readInt(reg, versionRunName(), o.LastBuildRun);
            readKeyOptions(reg, QStringLiteral("General"));
        } else {
            o.MainWindow.Known = false;
            o.LastBuildRun = 0;
        }
        // Also true when the General key could not be opened, since the build is 0 in that branch
        // as well.
        o.FirstRunOfVersion = o.LastBuildRun == 0;

        // Leaves reg on another key, so nothing after this may count on General still being open.
        guarded([&] { migrateJsColors(reg); });

        if (openKey(reg, QStringLiteral("Settings"), false)) {
            readString(reg, QStringLiteral("DefTemplate"), o.DefTemplate);
            readPath(reg, QStringLiteral("TempDir"), o.TempDir);
            readKeyOptions(reg, QStringLiteral("Settings"));
            // The clamps come after their key has been read, since they correct the values just
            // loaded.
            clampSettings(o);
        }

        // The two schemes hold the same value names, so the key decides both which table rows are
        // read and which colour set the fallback below belongs to.
        for (const QString &key : {QStringLiteral("Colors"), QStringLiteral("ColorsDark")}) {
            if (!openKey(reg, key, false))
                continue;
            TEditorColors &colors = key == QLatin1String("Colors") ? o.Colors : o.ColorsDark;
            readKeyOptions(reg, key);
            // Settings saved without this colour take the whitespace mark colour instead. This has
            // to follow readKeyOptions, so that the loaded FmtMarkColor is copied rather than the
            // default.
            if (!reg.ValueExists(QStringLiteral("IndentLineColor")))
                colors.IndentLineColor = colors.FmtMarkColor;
        }
        // Called after both colour sets are complete, including when neither key was found.
        if (ShellServices().SetGeneralColorsDarkOrLight)
            ShellServices().SetGeneralColorsDarkOrLight();

        if (openKey(reg, QStringLiteral("HTML"), false)) {
            readKeyOptions(reg, QStringLiteral("HTML"));
            clampHTML(o);
        }
        if (openKey(reg, QStringLiteral("CSS"), false)) {
            readKeyOptions(reg, QStringLiteral("CSS"));
            clampCSS(o);
        }
        openKey(reg, QStringLiteral("PHP"), false);

        if (openKey(reg, QStringLiteral("Tools"), false)) {
            // Assigned in any case: with no stored value the field is set from an empty text
            // instead of keeping what it had, unlike the fields read by readPath.
            o.DefPreview = ExpandPortablePath(readAlways(reg, QStringLiteral("DefPreview")));
            readKeyOptions(reg, QStringLiteral("Tools"));
            clampTools(o);
            // Must run while reg is still on the Tools key, because the old values are moved out
            // of it. If that key does not open, the secret store is not asked either.
            guarded([&] { loadSecrets(reg); });
        }

        if (openKey(reg, QStringLiteral("Font"), false)) {
            o.Font.Name = readAlways(reg, QStringLiteral("Name"));
            readKeyOptions(reg, QStringLiteral("Font"));
            // A font chosen on another machine may not exist here, so the name is tested before
            // anything uses it.
            if (!ShellServices().FontExists(o.Font.Name))
                o.Font.Name = QStringLiteral("Courier New");
        }

        if (openKey(reg, QStringLiteral("Files"), false)) {
            readKeyOptions(reg, QStringLiteral("Files"));
            clampFiles(o);
        }
        // Each file type stores its extensions under its own name. Types without a stored value
        // keep the extensions they already had.
        if (openKey(reg, QStringLiteral("Files\\Types"), false)) {
            readString(reg, QStringLiteral("Associations"), o.Files.Associations);
            for (TSupportedFileType &t : SupportedFileTypes)
                readString(reg, t.Name, t.Extensions);
        }
        // Has to follow the reading of Files\Types; run earlier, its additions to the associations
        // and extensions would be overwritten by the stored lists.
        guarded([&] { migrateByBuild(o.LastBuildRun); });

        if (openKey(reg, QStringLiteral("Parsers"), false))
            for (TParserData &p : ParserList)
                readPath(reg, p.ParserName, p.CustomParser);
    });

    // From here on the code runs even if the settings could not be read at all.
    SetIEFeatureKeys();
    TToolsOptions &t = o.Tools;
    // Detection runs only when at least one path is empty, and then fills just the empty ones, so
    // paths set by the user stay. What it finds lands in Options and is stored by the next
    // SaveSettings.
    if (t.IExplore.isEmpty() || t.FireFox.isEmpty() || t.Opera.isEmpty() || t.Chrome.isEmpty() ||
        t.Edge.isEmpty()) {
        const TBrowserPaths found = DetectBrowserPaths(true);
        for (auto [var, value] : {std::pair{&t.IExplore, found.IE},
                                  {&t.FireFox, found.Firefox},
                                  {&t.Opera, found.Opera},
                                  {&t.Chrome, found.Chrome},
                                  {&t.Edge, found.Edge}})
            if (var->isEmpty())
                *var = value;
    }
}

void SaveSettings()
{
    // Nothing here is guarded: a key that cannot be opened, or a write that throws, ends the save
    // with an exception for the caller. The steps after that point are not carried out.
    TProgramOptions &o = Options;
    {
        // The inner block ends the life of this store object before SaveAllParserColors makes its
        // own.
        TRegistryAPI reg(PortableMode);
        const auto open = [&](const QString &Sub) {
            if (!reg.OpenKey(optionsKey(Sub), true))
                throw ERegistryException("cannot open " + optionsKey(Sub).toStdString());
        };
        // Writes to whichever key reg is on, so each call has to follow an open of the same key.
        const auto writeKey = [&](const QString &Key) {
            for (const TOptionDef &d : OptionTable())
                if (d.Key == Key)
                    writeOption(reg, o, d);
        };

        open(QStringLiteral("General"));
        // The limits are height first, then width: a size is stored only above 400 high and 500
        // wide.
        writeRect(reg, QString(), o.MainWindow, 400, 500);
        reg.WriteString(QStringLiteral("OpenDlgDir"), MakePortablePath(o.OpenDlgDir));
        reg.WriteBool(QStringLiteral("Maximized"), o.MainWindow.Maximized);
        reg.WriteBool(QStringLiteral("ShowWelcome"), o.General.ShowWelcome);
        reg.WriteBool(QStringLiteral("HideSplashScreen"), o.HideSplashScreen);
        reg.WriteString(QStringLiteral("InterfaceLanguage"), o.InterfaceLanguage);
        const int build = GetFileBuildNumber();
        // The next start reads this as LastBuildRun, which is what keeps migrateByBuild from
        // repeating its work. The constant stands in when the program file gives no positive build
        // number.
        reg.WriteInteger(versionRunName(), build > 0 ? build : kProgramBuildNumber);
        // A dialog whose placement is not known is skipped, so zeros or defaults do not overwrite
        // an earlier stored placement.
        if (o.AIAddFile.Known) {
            writeRect(reg, QStringLiteral("AIAddFile"), o.AIAddFile, 40, 50);
            reg.WriteBool(QStringLiteral("AIAddFileMaximized"), o.AIAddFile.Maximized);
        }
        if (o.AIPreview.Known) {
            writeRect(reg, QStringLiteral("AIPreview"), o.AIPreview, 40, 50);
            reg.WriteBool(QStringLiteral("AIPreviewMaximized"), o.AIPreview.Maximized);
        }
        TFileExplorerServices &filex = FileExplorerServices();
        if (filex.Exists()) {
            // Without the callback the explorer counts as not showing a project. That choice
            // selects which of the two folder callbacks runs; the other is left out.
            const bool project = filex.ProjectChecked ? filex.ProjectChecked() : false;
            if (project && filex.RememberProjectLastFolder)
                filex.RememberProjectLastFolder();
            else if (!project && filex.RememberLastFolder)
                filex.RememberLastFolder();
            o.General.FilexSplitter = filex.SplitterPercent();
            o.General.FilexProject = project;
        }
        // Has to come after the explorer block, which puts the current splitter and project state
        // into Options; written earlier, the old state would be stored.
        writeKey(QStringLiteral("General"));

        open(QStringLiteral("Settings"));
        reg.WriteString(QStringLiteral("DefTemplate"), o.DefTemplate);
        reg.WriteString(QStringLiteral("TempDir"), MakePortablePath(o.TempDir));
        // Fetched right before the rows are written, since ActionStat is itself a row of the
        // Settings key.
        o.Settings.ActionStat = TActionUse::GetUsageString();
        writeKey(QStringLiteral("Settings"));
        open(QStringLiteral("Colors"));
        writeKey(QStringLiteral("Colors"));
        open(QStringLiteral("ColorsDark"));
        writeKey(QStringLiteral("ColorsDark"));
        open(QStringLiteral("HTML"));
        writeKey(QStringLiteral("HTML"));
        open(QStringLiteral("CSS"));
        writeKey(QStringLiteral("CSS"));
        open(QStringLiteral("PHP"));

        open(QStringLiteral("Tools"));
        reg.WriteString(QStringLiteral("DefPreview"), MakePortablePath(o.DefPreview));
        // writeOption takes its text from Options, so the field itself is put into one-line form
        // and restored after the write. Two lines "a" and "b" are stored as "a|||b", while the
        // running program goes on with CR LF.
        const QString context = o.Tools.AIUserContext;
        o.Tools.AIUserContext.replace(QLatin1String("\r\n"), QLatin1String("|||"));
        writeKey(QStringLiteral("Tools"));
        o.Tools.AIUserContext = context;
        // The table write above has removed the two secrets from the settings; their current
        // values go to the secret store here.
        saveSecrets();

        open(QStringLiteral("Font"));
        reg.WriteString(QStringLiteral("Name"), o.Font.Name);
        writeKey(QStringLiteral("Font"));
        open(QStringLiteral("Files"));
        writeKey(QStringLiteral("Files"));
        open(QStringLiteral("Files\\Types"));
        reg.WriteString(QStringLiteral("Associations"), o.Files.Associations);
        for (const TSupportedFileType &t : SupportedFileTypes)
            reg.WriteString(t.Name, t.Extensions);
        reg.Flush();
    }

    // Colours live in subkeys chosen by the current theme, and are written through a store object
    // of their own.
    SaveAllParserColors();

    // The Parsers key itself holds the custom parser paths, one value per parser name, whatever
    // the theme. LoadSettings reads them back from the same place.
    TRegistryAPI reg(PortableMode);
    if (!reg.OpenKey(optionsKey(QStringLiteral("Parsers")), true))
        throw ERegistryException("cannot open the parser key");
    for (const TParserData &p : ParserList)
        reg.WriteString(p.ParserName, MakePortablePath(p.CustomParser));
    reg.Flush();
}

void LoadStartupSettings()
{
    // LoadSettings does not read these two values although SaveSettings writes them, so this has
    // to run before the first save; otherwise the save would replace the stored values with the
    // defaults. A failure leaves both as they are.
    guarded([] {
        TRegistryAPI reg(readFromFile());
        if (!openKey(reg, QStringLiteral("General"), false))
            return;
        readBool(reg, QStringLiteral("HideSplashScreen"), Options.HideSplashScreen);
        readString(reg, QStringLiteral("InterfaceLanguage"), Options.InterfaceLanguage);
    });
}

void SaveAICurrentConversationFile()
{
    // Stores this one value without a full save. Failures are swallowed, so the caller is not told
    // when nothing was written.
    guarded([] {
        TRegistryAPI reg(PortableMode);
        if (!reg.OpenKey(optionsKey(QStringLiteral("Tools")), true))
            return;
        reg.WriteString(QStringLiteral("AICurrentConversationFile"),
                        Options.Tools.AICurrentConversationFile);
        reg.Flush();
    });
}

void SaveMainWindowPlacement()
{
    guarded([] {
        TRegistryAPI reg(PortableMode);
        if (!reg.OpenKey(optionsKey(QStringLiteral("General")), true))
            return;
        // Same key, names and minimum sizes as in SaveSettings; the two places have to change
        // together, or the placement would depend on which of them ran last.
        writeRect(reg, QString(), Options.MainWindow, 400, 500);
        reg.WriteBool(QStringLiteral("Maximized"), Options.MainWindow.Maximized);
        reg.Flush();
    });
}

QString GetInstallationIdent()
{
    if (identKnown)
        return cachedIdent;
    guarded([] {
        TRegistryAPI reg(readFromFile());
        // Opened with creation allowed, because a new identifier may have to be written even
        // though the store is the one chosen for reading.
        if (!reg.OpenKey(QString::fromLatin1(kCommonKey) + QStringLiteral("\\General"), true))
            return;
        QString ident;
        if (reg.ValueExists(QStringLiteral("Ident")))
            ident = reg.ReadString(QStringLiteral("Ident"));
        // An empty stored value is treated like an absent one and replaced.
        if (ident.isEmpty()) {
            auto *rng = QRandomGenerator::system();
            // Two random numbers, each as eight upper-case hexadecimal digits with leading zeros:
            // 255 and 4096 give "000000FF.00001000".
            ident = QStringLiteral("%1.%2")
                        .arg(rng->bounded(0x7FFFFFFF), 8, 16, QLatin1Char('0'))
                        .arg(rng->bounded(0x7FFFFFFF), 8, 16, QLatin1Char('0'))
                        .toUpper();
            reg.WriteString(QStringLiteral("Ident"), ident);
            reg.Flush();
        }
        // Reached only when reading, or writing and flushing, went through. After a failure
        // nothing is cached, and the function returns an empty string.
        cachedIdent = ident;
        identKnown = true;
    });
    return cachedIdent;
}

void ResetInstallationIdent()
{
    // Clears the cache only. The stored identifier stays, so the next GetInstallationIdent reads
    // the store again and makes a new one only if none is found there.
    cachedIdent.clear();
    identKnown = false;
}

void LoadParserColors(TParserStylesAccess &Parser, const QString &Key, const QStringList *Defaults)
{
    // Each line of Defaults has the form "token=source" and means that the token takes the style
    // of the source unless it has a colour of its own in the store. The list is copied because
    // entries are removed from it.
    QStringList links;
    if (Defaults)
        links = *Defaults;
    guarded([&] {
        TRegistryAPI reg(readFromFile());
        if (!reg.OpenKey(Key, false))
            return;
        for (const QString &token : Parser.TokenNames()) {
            // A stored font colour means the token has its own style, so its link is dropped. The
            // loop runs backwards because removeAt shifts the entries behind the removed one.
            if (Defaults && reg.ValueExists(token + QStringLiteral("_FontColor")))
                for (int i = int(links.size()) - 1; i >= 0; --i)
                    if (links.at(i).left(links.at(i).indexOf(QLatin1Char('='))) == token)
                        links.removeAt(i);
            // Starts from the style the parser has now, so each value absent from the store keeps
            // its present setting.
            TParserStyleColors style;
            if (!Parser.GetStyle(token, style))
                continue;
            readInt(reg, token + QStringLiteral("_Color"), style.Color);
            readInt(reg, token + QStringLiteral("_FontColor"), style.FontColor);
            const std::pair<const char *, int> bits[] = {{"_fsBold", kFontBold},
                                                         {"_fsItalic", kFontItalic},
                                                         {"_fsUnderline", kFontUnderline},
                                                         {"_fsStrikeOut", kFontStrikeOut}};
            for (const auto &[suffix, bit] : bits) {
                // The present bit is the default for the read, and only this bit is changed
                // afterwards: a stored 0 for _fsBold clears bold and leaves italic as it was.
                bool on = style.FontStyle & bit;
                readBool(reg, token + QLatin1String(suffix), on);
                style.FontStyle = on ? (style.FontStyle | bit) : (style.FontStyle & ~bit);
            }
            Parser.SetStyle(token, style);
        }
    });
    if (!Defaults)
        return;
    // Applied after the stored styles, so that a source passes on its loaded colours. When the key
    // does not exist, no link was dropped and all of them apply. The lines work in order: with
    // "a=b" before "b=c", a gets the style b had before its own link was applied.
    for (const QString &line : links) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        TParserStyleColors target, source;
        // Nothing is copied unless the parser knows both names.
        if (Parser.GetStyle(line.left(eq), target) && Parser.GetStyle(line.mid(eq + 1), source))
            Parser.SetStyle(line.left(eq), source);
    }
}

namespace {

void saveParserColors(TRegistryAPI &Reg, TParserStylesAccess &Parser, const QString &Key)
{
    // During an export, a parser with fewer than two rules is set up first; otherwise the next
    // test would leave its colours out.
    if (ShellServices().SettingsExportFlag && Parser.RuleCount() < 2 &&
        ShellServices().InitParserScript)
        ShellServices().InitParserScript(Parser);
    // Returns before the key is opened, so no key is created for such a parser and colours stored
    // earlier stay untouched.
    if (Parser.RuleCount() <= 1)
        return;
    if (!Reg.OpenKey(Key, true))
        throw ERegistryException("cannot open " + Key.toStdString());
    for (const QString &token : Parser.TokenNames()) {
        TParserStyleColors style;
        if (!Parser.GetStyle(token, style))
            continue;
        // Names and suffixes have to match those LoadParserColors reads. The style bits are stored
        // as one value each, not as a combined number.
        Reg.WriteInteger(token + QStringLiteral("_Color"), style.Color);
        Reg.WriteInteger(token + QStringLiteral("_FontColor"), style.FontColor);
        Reg.WriteBool(token + QStringLiteral("_fsBold"), style.FontStyle & kFontBold);
        Reg.WriteBool(token + QStringLiteral("_fsItalic"), style.FontStyle & kFontItalic);
        Reg.WriteBool(token + QStringLiteral("_fsUnderline"), style.FontStyle & kFontUnderline);
        Reg.WriteBool(token + QStringLiteral("_fsStrikeOut"), style.FontStyle & kFontStrikeOut);
    }
}

} // namespace

void SaveParserColors(TParserStylesAccess &Parser, const QString &Key)
{
    // Not guarded, unlike LoadParserColors: a key that cannot be opened reaches the caller as an
    // exception.
    TRegistryAPI reg(PortableMode);
    saveParserColors(reg, Parser, Key);
    reg.Flush();
}

void SaveAllParserColors()
{
    const auto &all = ShellServices().AllParsers;
    if (!all)
        return;
    // Matched to the parsers by position, so AllParsers must deliver them in this order; the fifth
    // parser, for example, is stored under "JS". A changed order would save colours under the
    // wrong key.
    static const char *subkeys[] = {"HTML", "CSS", "LESS", "SASS",     "JS",
                                    "XML",  "PHP", "Text", "Markdown", "SVG"};
    // Each theme has its own branch, so saving under the dark theme leaves the light colours
    // alone.
    const QString base = optionsKey(ShellServices().DarkThemeFlag ? QStringLiteral("ParsersDark\\")
                                                                  : QStringLiteral("Parsers\\"));
    const QList<TParserStylesAccess *> parsers = all();
    TRegistryAPI reg(PortableMode);
    // The limit of 10 is the length of subkeys and has to grow with it; parsers beyond it are
    // ignored. A null entry is skipped but keeps its position, so those after it still get the
    // right key.
    for (int i = 0; i < parsers.size() && i < 10; ++i)
        if (parsers.at(i))
            saveParserColors(reg, *parsers.at(i), base + QLatin1String(subkeys[i]));
    reg.Flush();
}

void LoadPreviewBrowserSettings()
{
    const QString file = platform::programFolder() + QStringLiteral("/data/preview.ini");
    if (!QFileInfo::exists(file))
        return;
    guarded([&] {
        // The constructor reads the whole file. Its EDataFileError is a std::exception, so an
        // unreadable file ends in guarded and leaves PreviewIE unchanged.
        TMemDataFile data(file);
        // The current value is passed as the default, so a file without this entry changes
        // nothing.
        Options.PreviewIE =
            data.ReadBool(QStringLiteral("Browsers"), QStringLiteral("IE"), Options.PreviewIE);
    });
}

} // namespace foundation
