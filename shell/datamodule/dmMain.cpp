/*
 * Owns the program's highlighters, loads their rule scripts and colours on demand, and also keeps
 * the closed-document list and the interface texts. InitParserScript is the main way in: it reads
 * a script, puts the CSS property names into it, sets the rules and passes on to InitParserStyles,
 * which lays the default colours, the user's own script and the user's colours over them in that
 * order. The constructor hooks this loading into the editor and the shared services, and the
 * destructor takes the hooks out because they capture the object. One instance lives in
 * theDataMain, and Instance gives null until Create has run.
 */
#include "shell/datamodule/dmMain.h"

#include "shell/actions/dmActions.h"
#include "shell/datamodule/bgsyntaxcheck.h"
#include "shell/datamodule/formtranslator.h"

#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStylesAccess.h"
#include "foundation/colorutils.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "language/jsxparser.h"
#include "language/langutil_colors.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace shell {

namespace {

TDataMain *theDataMain = nullptr;

// The two markers enclose the block that InitParserCustomReswords fills. They stay in the text, so
// the block can be filled again later.
const QString kStartMarker = QStringLiteral("//@@@CSS");
const QString kEndMarker = QStringLiteral("//CSS@@@");

// Each highlighter's colour key below the parsers key, and its name in the
// program's parser list.
struct TParserNames {
    const char *ColorKey;
    const char *DataName;
};

// Gives null for a name not in the table, which each caller turns into a fallback of its own. The
// table is static and constant, so the pointer stays valid.
const TParserNames *namesOf(const QString &ComponentName)
{
    static const QHash<QString, TParserNames> names = {
        {"HTMLParser", {"HTML", "HTML"}},   {"SVGParser", {"SVG", "SVG"}},
        {"PHPParser", {"PHP", "PHP"}},      {"CSSParser", {"CSS", "CSS"}},
        {"LessParser", {"LESS", "LESS"}},   {"SassParser", {"SASS", "SASS"}},
        {"JSParser", {"JS", "JavaScript"}}, {"XMLParser", {"XML", "XML"}},
        {"TxtParser", {"Text", "Text"}},    {"MarkdownParser", {"Markdown", "Markdown"}}};
    auto it = names.find(ComponentName);
    return it == names.end() ? nullptr : &it.value();
}

QString colorKeyOf(const QString &ComponentName)
{
    // An unknown highlighter shares the colour key of plain text.
    const TParserNames *n = namesOf(ComponentName);
    return QString::fromLatin1(n ? n->ColorKey : "Text");
}

QString parserDataName(const QString &ComponentName)
{
    const TParserNames *n = namesOf(ComponentName);
    return n ? QString::fromLatin1(n->DataName) : QString();
}

// The language as the user knows it, for messages.
QString languageOf(const QString &ComponentName)
{
    const QString name = parserDataName(ComponentName);
    return name.isEmpty() ? ComponentName : name;
}

// Value is laid out as 0xRRGGBB: 0x336699 gives red 51, green 102 and blue 153.
editor::TEasyColor rgb(unsigned Value)
{
    return editor::EasyRGB(int((Value >> 16) & 0xFF), int((Value >> 8) & 0xFF), int(Value & 0xFF));
}

// Rule scripts are ASCII, or Unicode with a byte-order mark, or the legacy
// code page.
bool readScript(const QString &Path, QStringList &Lines, QString &Error)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        Error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    QString text;
    // The mark is cut off before decoding, three bytes for UTF-8 and two for UTF-16, so that it
    // does not end up in the first rule.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    } else {
        // Qt may have no decoder for this name. Latin-1 then stands in, which differs only in the
        // bytes 0x80 to 0x9F.
        QStringDecoder legacy("windows-1252");
        text = legacy.isValid() ? QString(legacy(bytes)) : QString::fromLatin1(bytes);
    }
    Lines = editor::SplitRulesText(text);
    return true;
}

// Loads Lines as the highlighter's rules; false with the reason when a rule
// cannot be read.
bool setRules(editor::TEasyEditorParser &Parser, const QStringList &Lines, QString &Error)
{
    // The engine reports a bad rule by throwing. The exception ends here and becomes text, so
    // callers need only test the result and can put Error into a message.
    try {
        Parser.SetRules(Lines);
        return true;
    } catch (const editor::EEasyParserScriptError &e) {
        Error = QStringLiteral("line %1: %2").arg(e.Line()).arg(e.Message());
    } catch (const std::exception &e) {
        Error = QString::fromUtf8(e.what());
    }
    return false;
}

// JSX tags recognised by the language knowledge, for the highlighter's look-ahead.
editor::TJsxTagInfo jsxTagAt(QStringView Text)
{
    const QString text = Text.toString(); // NUL-terminated for the recogniser
    editor::TJsxTagInfo info;
    bool selfClosing = false;
    // The closing form is tried only when the opening one fails, and SelfClosing is set only for
    // an opening tag. If neither fits, info goes back with its default values.
    if (language::TJsxParser::CheckJsxOpeningTag(text.constData(), selfClosing)) {
        info.IsTag = true;
        info.SelfClosing = selfClosing;
    } else if (language::TJsxParser::CheckJsxClosingTag(text.constData())) {
        info.IsTag = true;
        info.IsClosing = true;
    }
    return info;
}

} // namespace

TDataMain::TDataMain()
{
    setObjectName(QStringLiteral("DataMain"));
    MessageTable(); // the English texts are taken before any translation
    // The highlighter is a child of this object, while its styles wrapper belongs to FAccess. The
    // object name matters: the parser tables, ParserByName and the script file name all go by it.
    auto make = [this](const char *Name) {
        auto *parser = new editor::TEasyEditorParser(this);
        parser->setObjectName(QString::fromLatin1(Name));
        FAccess.push_back(std::make_unique<editor::TEasyParserStylesAccess>(*parser));
        return parser;
    };
    HTMLParser = make("HTMLParser");
    SVGParser = make("SVGParser");
    PHPParser = make("PHPParser");
    CSSParser = make("CSSParser");
    LessParser = make("LessParser");
    SassParser = make("SassParser");
    JSParser = make("JSParser");
    XMLParser = make("XMLParser");
    TxtParser = make("TxtParser");
    MarkdownParser = make("MarkdownParser");

    // Everyone who loads a highlighter through the editor gets this loading.
    editor::SetInitParserScriptProc(
        [this](editor::TEasyEditorParser &P) { return InitParserScript(P); });
    editor::SetJsxTagTest(jsxTagAt);
    connect(&FLanguage, &TLanguageStore::languageChanged, this, &TDataMain::UpdateStrings);
    // Every form's captions, labels and menus, through the same store.
    new TFormTranslator(FLanguage, this);
    new TBackgroundSyntaxCheck(this);

    foundation::TShellServices &services = foundation::ShellServices();
    // The services deal in styles wrappers, so each highlighter is matched to its wrapper by
    // address; the result follows the order of Parsers().
    services.AllParsers = [this] {
        QList<foundation::TParserStylesAccess *> out;
        for (editor::TEasyEditorParser *p : Parsers())
            for (const auto &a : FAccess)
                if (&a->Parser() == p)
                    out << a.get();
        return out;
    };
    services.InitParserScript = [this](foundation::TParserStylesAccess &Access) {
        if (editor::TEasyEditorParser *p = ParserByName(Access.ComponentName()))
            InitParserScript(*p);
    };
    services.DarkThemeFlag = DarkInterface;
}

TDataMain::~TDataMain()
{
    // These callbacks capture this object, so they must be gone before it is; a call made later
    // would reach a deleted object.
    editor::SetInitParserScriptProc({});
    editor::SetJsxTagTest({});
    foundation::TShellServices &services = foundation::ShellServices();
    services.AllParsers = nullptr;
    services.InitParserScript = nullptr;
    // The entries may point at wrappers in FAccess, which are destroyed with this object, while
    // the list itself lives on.
    for (foundation::TParserData &data : foundation::ParserList)
        data.Parser = nullptr;
}

QString ParserLanguageName(const QString &ComponentName)
{
    return languageOf(ComponentName);
}

TDataMain *TDataMain::Create()
{
    if (!theDataMain)
        theDataMain = new TDataMain;
    return theDataMain;
}

void TDataMain::Free()
{
    // Deleting null does nothing, so Free may be called twice or without Create. Resetting the
    // pointer lets a later Create build a new instance.
    delete theDataMain;
    theDataMain = nullptr;
}

TDataMain *TDataMain::Instance()
{
    return theDataMain;
}

QList<editor::TEasyEditorParser *> TDataMain::Parsers() const
{
    // This order is not the order of creation; it is the one in which LoadAllParsers and
    // ReloadLoadedParsers work and in which the services list the highlighters.
    return {HTMLParser, CSSParser, LessParser, SassParser,     JSParser,
            XMLParser,  PHPParser, TxtParser,  MarkdownParser, SVGParser};
}

editor::TEasyEditorParser *TDataMain::ParserByName(const QString &ComponentName) const
{
    for (editor::TEasyEditorParser *p : Parsers())
        if (p->objectName() == ComponentName)
            return p;
    return nullptr;
}

editor::TEasyEditorParser *TDataMain::ParserForDocType(int DocType) const
{
    switch (DocType) {
    case 1:
        return HTMLParser;
    case 2:
        return XMLParser;
    case 3:
        return CSSParser;
    case 4:
        return JSParser;
    case 9:
        return PHPParser;
    case 19:
        return SassParser;
    case 20:
        return LessParser;
    case 22:
        return SVGParser;
    case 23:
        return MarkdownParser;
    // A type without a case of its own falls back to plain text, so callers get a highlighter for
    // any number.
    default:
        return TxtParser;
    }
}

void TDataMain::LinkParserData()
{
    // Entries are matched by the name in the parser list and not by the colour key: JSParser goes
    // with JavaScript, not JS. An entry without a match keeps the pointer it had.
    for (foundation::TParserData &data : foundation::ParserList)
        for (editor::TEasyEditorParser *p : Parsers())
            if (parserDataName(p->objectName()) == data.ParserName)
                for (const auto &a : FAccess)
                    if (&a->Parser() == p)
                        data.Parser = a.get();
}

QString TDataMain::ParserColorsKey(const editor::TEasyEditorParser &TheParser) const
{
    // The light and dark interface keep separate colours. For JSParser the key ends in
    // ParsersDark\JS or Parsers\JS.
    return QString::fromLatin1(foundation::kOptionsKey) +
           (DarkInterface ? QStringLiteral("ParsersDark\\") : QStringLiteral("Parsers\\")) +
           colorKeyOf(TheParser.objectName());
}

// ---------------------------------------------------------------------------
// Loading

bool TDataMain::InitParserScript(editor::TEasyEditorParser &TheParser)
{
    // More than one rule line counts as loaded, so repeated calls cost little. To force a new
    // load, the rules must first be emptied, as ReloadLoadedParsers does.
    if (TheParser.Rules().size() > 1)
        return true;
    const QString name = TheParser.objectName();
    const QString path = platform::programFolder() + QStringLiteral("/data/parsers/") +
                         editor::ParserScriptFileName(name);
    QStringList lines;
    QString error;
    bool ok = QFileInfo(path).isFile() && readScript(path, lines, error);
    // An empty error means that the file was not found, because readScript was then not run and
    // gave no reason.
    if (!ok && error.isEmpty())
        error = QStringLiteral("the file is missing");
    if (ok) {
        // The property names must be in the script before the engine reads it, since they become
        // rules of their own.
        InitParserCustomReswords(lines);
        ok = setRules(TheParser, lines, error);
    }
    if (!ok) {
        // The language's documents still show, as plain text.
        QStringList plain;
        QString ignored;
        const QString textScript =
            platform::programFolder() + QStringLiteral("/data/parsers/TxtParser.dat");
        // Whatever the failed script left is cleared before the plain text rules go in. The result
        // stays false even when those load, so the caller still learns of the failure.
        TheParser.SetRules({});
        if (name != QLatin1String("TxtParser") && readScript(textScript, plain, ignored))
            setRules(TheParser, plain, ignored);
        // A language is reported once in the life of this object, although a failed load may be
        // tried again many times.
        if (!FReported.contains(name)) {
            FReported << name;
            foundation::ShowMessage(
                QStringLiteral("The highlighter rules of %1 could not be loaded from %2 (%3). %1 "
                               "documents are shown as plain text.")
                    .arg(languageOf(name), QDir::toNativeSeparators(path), error),
                foundation::MessageKind::Warning);
        }
    }
    // This runs after a failed load too, so that the plain text rules also get their colours.
    InitParserStyles(TheParser);
    TheParser.SetJsxLookaheadFunction(editor::JsxLookaheadHandler);
    // The data argument carries the style index, which CustomStyle uses to find the name of the
    // token being painted.
    TheParser.SetCustomStyleFunction(
        [this](QObject *Sender, QObject *, int, int, int, int AData, const QString &LineStr,
               int PosInLine, const QString &, const QString &, editor::TEasyColor &AColor,
               editor::TEasyColor &AFontColor, editor::TEasyFontStyles &) {
            CustomStyle(Sender, AData, LineStr, PosInLine, AColor, AFontColor);
        });
    return ok;
}

void TDataMain::InitParserCustomReswords(QStringList &TheRules)
{
    QString text = TheRules.join(QStringLiteral("\r\n"));
    const qsizetype start = text.indexOf(kStartMarker);
    const qsizetype end = text.indexOf(kEndMarker);
    // A script without both markers is left as it is, so this can be called for every language.
    if (start < 0 || end < 0)
        return;
    QStringList properties;
    const QString profile = platform::programFolder() + QStringLiteral("/data/cssdefs/") +
                            foundation::Options.CSS.CSSSpec + QStringLiteral(".ini");
    // Without a profile file the list stays empty, and the block keeps the words it already had.
    if (QFileInfo(profile).isFile()) {
        foundation::TMemDataFile defs(profile);
        defs.ReadSectionValues(QStringLiteral("%properties"), properties);
    }
    QStringList block;
    // Each property becomes one rule line: for color it is scssstyle 'color' scssafterproperty
    // tcssresword.
    for (const QString &p : std::as_const(properties))
        if (!p.trimmed().isEmpty())
            block
                << QStringLiteral("scssstyle '%1' scssafterproperty tcssresword").arg(p.trimmed());
    const QString words =
        QStringLiteral("\r\n") + block.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The old block is replaced, not added to: the left part ends just after the start marker and
    // the right part begins with the end marker. The test of end against from keeps the text whole
    // when the markers stand in the wrong order. Words always holds line breaks, hence the trim
    // before asking whether it is empty.
    const qsizetype from = start + kStartMarker.size();
    if (!words.trimmed().isEmpty() && end >= from)
        text = text.left(from) + words + text.mid(end);
    TheRules = text.split(QStringLiteral("\r\n"));
}

void TDataMain::InitParserStyles(editor::TEasyEditorParser &TheParser)
{
    const TLanguageStyles &styles = LanguageStyles(TheParser.objectName());
    editor::TEasyParserStyles &all = TheParser.Styles();
    // The engine's own lookup comes first; the style list is searched by name only when that gives
    // an index outside the list.
    auto indexOf = [&](const QString &Token) {
        int index = TheParser.GetStyleByName(Token);
        if (index < 0 || index >= all.Count())
            index = all.IndexOfName(Token);
        return index;
    };
    all.BeginUpdate();
    for (const TStyleDefault &d : styles.Defaults) {
        const QString token = QString::fromLatin1(d.Token);
        // One default can colour several styles: the one with its own name and each script token
        // that is an alias for it. The contains test keeps a style from being listed twice.
        QList<int> targets;
        if (const int i = indexOf(token); i >= 0)
            targets << i;
        for (const auto &[scriptToken, defaultToken] : styles.Aliases)
            if (defaultToken == token)
                if (const int i = indexOf(scriptToken); i >= 0 && !targets.contains(i))
                    targets << i;
        for (int i : std::as_const(targets)) {
            editor::TEasyParserStyle *style = all.Items(i);
            style->SetColor(rgb(DarkInterface ? d.DarkBack : d.LightBack));
            style->SetFontColor(rgb(DarkInterface ? d.DarkText : d.LightText));
            style->SetFontStyle(editor::TEasyFontStyles(d.FontStyle));
            style->SetDescription(QString::fromLatin1(d.Description));
        }
    }
    if (const int i = all.IndexOfName(QStringLiteral("Inactive Selection")); i >= 0) {
        all.Items(i)->SetColor(editor::syscolor::Highlight);
        all.Items(i)->SetFontColor(editor::syscolor::HighlightText);
        all.Items(i)->SetFontStyle(0);
        all.Items(i)->SetDescription(QString());
    }
    all.EndUpdate();

    // The user's own rule script replaces the standard one.
    TheParser.setProperty("Tag", 0);
    const QString dataName = parserDataName(TheParser.objectName());
    for (const foundation::TParserData &data : std::as_const(foundation::ParserList)) {
        if (data.ParserName != dataName || data.CustomParser.isEmpty())
            continue;
        QStringList lines;
        QString error;
        if (!QFileInfo(data.CustomParser).isFile()) {
            error = QStringLiteral("the file is missing");
        } else if (readScript(data.CustomParser, lines, error)) {
            // The standard rules are kept aside because trying the user's script replaces them. If
            // it is refused, the rules are emptied and the standard ones set again.
            const QStringList standard = TheParser.Rules();
            if (setRules(TheParser, lines, error)) {
                // The value 1 tells RefreshCustomReswords that the rules are the user's own and
                // must not be rewritten.
                TheParser.setProperty("Tag", 1);
                break;
            }
            QString ignored;
            TheParser.SetRules({});
            setRules(TheParser, standard, ignored);
        }
        // The suffix keeps this report apart from the one about the standard script, so each can
        // appear once for the same language.
        const QString key = TheParser.objectName() + QStringLiteral(":custom");
        if (!FReported.contains(key)) {
            FReported << key;
            foundation::ShowMessage(
                QStringLiteral("Your highlighter rules for %1 in %2 could not be used (%3); the "
                               "program's own rules are used instead.")
                    .arg(languageOf(TheParser.objectName()),
                         QDir::toNativeSeparators(data.CustomParser), error),
                foundation::MessageKind::Warning);
        }
        // Only the first entry with this name and a script of its own is tried, whether it worked
        // or not.
        break;
    }

    // The user's colours over the defaults; a colour token that was never
    // given its own colour looks like a number.
    for (const auto &a : FAccess)
        if (&a->Parser() == &TheParser) {
            const QStringList links = {QStringLiteral("tcsscolor=tcssinteger"),
                                       QStringLiteral("tcolor=tinteger")};
            foundation::LoadParserColors(*a, ParserColorsKey(TheParser), &links);
        }
}

void TDataMain::RefreshCustomReswords(editor::TEasyEditorParser &TheParser)
{
    // Highlighters not yet loaded need nothing, since they take the current property names when
    // they load. Those with the user's own script are left alone.
    if (TheParser.Rules().size() <= 1 || TheParser.property("Tag").toInt() == 1)
        return;
    QStringList lines = TheParser.Rules();
    InitParserCustomReswords(lines);
    // When the profile gives the same words, the rules and styles are not set again.
    if (lines == TheParser.Rules())
        return;
    QString error;
    if (setRules(TheParser, lines, error)) {
        InitParserStyles(TheParser);
        return;
    }
    // Words the engine refuses: the script as it loads.
    TheParser.SetRules({});
    // This loads afresh only because the rules were just emptied; otherwise the loaded test at its
    // start would return at once.
    InitParserScript(TheParser);
}

void TDataMain::ReloadLoadedParsers()
{
    for (editor::TEasyEditorParser *p : Parsers()) {
        // A highlighter that was never used stays unloaded and is read at its first use.
        if (p->Rules().size() <= 1)
            continue;
        p->SetRules({});
        InitParserScript(*p);
    }
}

void TDataMain::LoadAllParsers()
{
    for (editor::TEasyEditorParser *p : Parsers())
        InitParserScript(*p);
}

void TDataMain::CustomStyle(QObject *Sender, int StyleIndex, const QString &LineStr, int PosInLine,
                            editor::TEasyColor &AColor, editor::TEasyColor &AFontColor)
{
    auto *parser = qobject_cast<editor::TEasyEditorParser *>(Sender);
    // Each early return leaves both colours as the caller passed them, so the token keeps its
    // normal style.
    if (!foundation::Options.Settings.InlineColorPreview || !parser || StyleIndex < 0 ||
        StyleIndex >= parser->Styles().Count() || PosInLine < 0)
        return;
    const QString &name = parser->Styles().Items(StyleIndex)->Name();
    if (name != QLatin1String("tcsscolor") && name != QLatin1String("tcolor"))
        return;
    QString color;
    // A nine-character value such as #11223380 loses its last two digits below and becomes
    // #112233.
    language::GetCssColorAt(LineStr, PosInLine, color);
    // A colour with alpha shows its colour part.
    if (color.size() == 9)
        color.chop(2);
    const int value = foundation::HexToColor(color);
    if (value == foundation::kNoColor)
        return;
    int r = 0, g = 0, b = 0;
    foundation::SplitColorRGB(value, r, g, b);
    AColor = editor::TEasyColor(value);
    // The weighted sum estimates how bright the background looks, and from 190 up the text turns
    // dark. Yellow (255, 255, 0) gives about 226 and gets dark text; red (255, 0, 0) gives about
    // 76 and gets white.
    AFontColor = 0.299 * r + 0.587 * g + 0.114 * b >= 190 ? rgb(0x333333) : rgb(0xFFFFFF);
}

// ---------------------------------------------------------------------------
// Recently closed documents

// Reopen Closed Tab is on while there is a document to reopen.
static void updateReopenClosed(bool Any)
{
    if (TDataActions *actions = TDataActions::Instance())
        if (QAction *a = actions->Action(QStringLiteral("ActTabReopenClosed")))
            actions->SetRuleEnabled(a, Any);
}

// File names compare with letter case, as the file system does: a.css and
// A.CSS are two documents here.
void TDataMain::AddToClosedTabsList(const QString &FileName)
{
    if (FileName.isEmpty() || FileName.startsWith(QLatin1Char('*')))
        return;
    // Removing the name before adding it keeps the list free of duplicates and in order of
    // closing: closing a, b and a again leaves b, a.
    FClosedTabs.removeAll(FileName);
    FClosedTabs << FileName;
    updateReopenClosed(true);
}

void TDataMain::RemoveFromClosedTabsList(const QString &FileName)
{
    FClosedTabs.removeAll(FileName);
    updateReopenClosed(!FClosedTabs.isEmpty());
}

QString TDataMain::GetLastClosedTab() const
{
    // The name is only read here; it stays in the list until RemoveFromClosedTabsList takes it
    // out.
    return FClosedTabs.isEmpty() ? QString() : FClosedTabs.last();
}

// ---------------------------------------------------------------------------
// Interface language

void TDataMain::UpdateStrings()
{
    // A language file may leave these three smart-tag captions empty: the
    // caption then stays as it is rather than turning blank or English.
    static const QSet<QLatin1String> keepOnEmpty = {QLatin1String("strSMTagAutoIndent"),
                                                    QLatin1String("strSMReindentOnPaste"),
                                                    QLatin1String("strSMUndoReindentOnPaste")};
    for (const TMessageRow &row : MessageTable()) {
        const QLatin1String key(row.Key);
        QString text;
        // A key that the language lacks gets the English text, also for the three captions above.
        // Those keep their present text only when the language has the key with an empty value;
        // any other empty value falls back to English.
        if (!FLanguage.Lookup(key, text))
            text = row.English;
        if (keepOnEmpty.contains(key)) {
            if (!text.isEmpty())
                *row.Text = text;
        } else {
            *row.Text = text.isEmpty() ? row.English : text;
        }
    }
}

} // namespace shell
