/*
 * Finds a parser's rule script, decodes it and feeds it to the parser, and decides whether a "<"
 * in source text starts a JSX tag. InitParserScript goes to an installed loader when there is one,
 * else to DefaultInitParserScript, which reads the file, lets the hooks change its lines, sets the
 * rules and then installs styles and the JSX function. That function, by default
 * JsxLookaheadHandler, asks the tag test and records each accepted tag on two parallel stacks that
 * the JSX-end rule later pops. The folder, loader, tag test and hooks are process-wide settings
 * held in function-local statics.
 */
#include "editor/EasyParserScripts.h"

#include "editor/EasyParserMatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtDebug>

namespace editor {

namespace {

QString &ScriptsDirOverride()
{
    static QString dir;
    return dir;
}

TInitParserScriptProc &InitProc()
{
    static TInitParserScriptProc proc;
    return proc;
}

TJsxTagTest &JsxTest()
{
    static TJsxTagTest test;
    return test;
}

// Rule scripts are ASCII, or Unicode with a byte-order mark; anything else is
// read in the legacy single-byte code page.
QString DecodeScript(const QByteArray &Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(Bytes.mid(2));
    }
    if (Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(Bytes.mid(2));
    }
    // The named codec may be absent from a Qt build; Latin-1 then stands in, which differs only
    // for bytes 0x80 to 0x9F.
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(Bytes);
    return QString::fromLatin1(Bytes);
}

bool IsJsxNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool IsJsxNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('-');
}

} // namespace

QString ParserScriptsDir()
{
    if (!ScriptsDirOverride().isEmpty())
        return ScriptsDirOverride();
    return QCoreApplication::applicationDirPath() + QLatin1String("/data/parsers");
}

void SetParserScriptsDir(const QString &Dir)
{
    // An empty Dir brings back the folder beside the executable, since ParserScriptsDir treats
    // empty as not set.
    ScriptsDirOverride() = Dir;
}

QString ParserScriptFileName(const QString &ParserName)
{
    const QString name = ParserName.compare(QLatin1String("SVGParser"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("HTMLParser")
                             : ParserName;
    return name + QLatin1String(".dat");
}

TParserScriptHooks &ParserScriptHooks()
{
    static TParserScriptHooks hooks;
    return hooks;
}

void SetInitParserScriptProc(TInitParserScriptProc Proc)
{
    InitProc() = std::move(Proc);
}

bool InitParserScript(TEasyEditorParser &TheParser)
{
    if (InitProc())
        return InitProc()(TheParser);
    return DefaultInitParserScript(TheParser);
}

bool DefaultInitParserScript(TEasyEditorParser &TheParser)
{
    // A parser that already has rules is left as it is: neither the hooks nor the JSX function are
    // applied again.
    if (TheParser.Rules().size() > 1)
        return true;
    const QString path =
        QDir(ParserScriptsDir()).filePath(ParserScriptFileName(TheParser.objectName()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Highlighter rules %1 could not be read: %2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QStringList lines = SplitRulesText(DecodeScript(file.readAll()));
    const TParserScriptHooks &hooks = ParserScriptHooks();
    if (hooks.AddCustomResWords)
        hooks.AddCustomResWords(TheParser, lines);

    // A rule error only clears the result; the styles and the JSX function below are still
    // installed, because the rules read before the error stay in use.
    bool ok = true;
    try {
        TheParser.SetRules(lines);
    } catch (const EEasyParserScriptError &e) {
        qWarning().noquote() << QStringLiteral("%1:%2: highlighter rule not read: %3")
                                    .arg(QDir::toNativeSeparators(path))
                                    .arg(e.Line())
                                    .arg(e.Message());
        ok = false;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("%1: highlighter rules not read: %2")
                                    .arg(QDir::toNativeSeparators(path),
                                         QString::fromUtf8(e.what()));
        ok = false;
    }
    if (hooks.ApplyStoredStyles)
        hooks.ApplyStoredStyles(TheParser);
    TheParser.SetJsxLookaheadFunction(
        hooks.JsxLookahead ? hooks.JsxLookahead : TJsxLookaheadFunction(JsxLookaheadHandler));
    TheParser.SetCustomStyleFunction(hooks.CustomStyle);
    return ok;
}

// Reads the name after "<" or "</", then walks the attributes until ">" or the end of the text.
// For "<a b={x}/>" the name ends at index 2, the braces take depth to 1 and back to 0, "/" becomes
// the last significant character and ">" answers a self-closing tag. For "<b && c" the first "&"
// answers no tag.
TJsxTagInfo DefaultJsxTagTest(QStringView Text)
{
    TJsxTagInfo info;
    const qsizetype n = Text.size();
    if (n < 2 || Text[0] != QLatin1Char('<'))
        return info;
    qsizetype i = 1;
    if (Text[i] == QLatin1Char('/')) {
        info.IsClosing = true;
        ++i;
    }
    if (i < n && Text[i] == QLatin1Char('>')) {
        info.IsTag = true; // fragment
        return info;
    }
    if (i >= n || !IsJsxNameStart(Text[i]))
        return info;
    while (i < n && IsJsxNameChar(Text[i]))
        ++i;
    // A closing tag has no attributes: after the name only blanks may come before ">" or the end
    // of the text, so "</a b>" is refused.
    if (info.IsClosing) {
        while (i < n && Text[i].isSpace())
            ++i;
        info.IsTag = i >= n || Text[i] == QLatin1Char('>');
        return info;
    }
    if (i < n && !Text[i].isSpace() && Text[i] != QLatin1Char('>') && Text[i] != QLatin1Char('/') &&
        Text[i] != QLatin1Char('{'))
        return info;

    // Walk the attributes to the end of the tag; anything that cannot stand in
    // an attribute list (an operator, a semicolon) means this was a comparison.
    // Braced expressions may hold further tags, each of which walks on from its own
    // start over the same text. The walks of one line share a budget for expression
    // text in proportion to the line's length; once it is spent, a tag whose
    // expression goes on is taken to go on past the line. So a line of nested tags
    // costs in proportion to its length, and real lines never reach the budget.
    static thread_local struct {
        std::uint64_t Text = 0;
        const QChar *End = nullptr;
        qsizetype Left = 0;
    } budget;
    const QChar *lineEnd = Text.data() + n;
    // A new line of text or a different end starts a fresh budget; tags nested in one line share
    // the end pointer and so draw on the same one. A text of 100 characters gets 8 * 100 + 4096 =
    // 4896 steps.
    if (budget.Text != TEasyRuleMatcher::CurrentTextId() || budget.End != lineEnd) {
        budget.Text = TEasyRuleMatcher::CurrentTextId();
        budget.End = lineEnd;
        budget.Left = 8 * n + 4096;
    }
    int depth = 0;
    QChar quote;
    QChar lastSignificant;
    const qsizetype from = i;
    // Holds references, so its destructor sees the final i and charges the characters walked on
    // whichever return is taken.
    struct Count {
        const qsizetype &I, &From;
        ~Count() { EasyPatternWork() += std::uint64_t(I - From) + 1; }
    } count{i, from};
    for (; i < n; ++i) {
        const QChar c = Text[i];
        if (depth > 0 && --budget.Left < 0)
            break;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // Inside braces only quotes and further braces matter, so the first ">" in "<a b={x > 1}>"
        // does not end the tag.
        if (depth > 0) {
            if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}'))
                --depth;
            else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`'))
                quote = c;
            continue;
        }
        if (c == QLatin1Char('>')) {
            info.IsTag = true;
            info.SelfClosing = lastSignificant == QLatin1Char('/');
            return info;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (!(c.isSpace() || IsJsxNameChar(c) || c == QLatin1Char('=') ||
                     c == QLatin1Char('/'))) {
            return info;
        }
        // Quoted text and brace contents never get here, so the slash in <a b="/"> does not make
        // the tag self-closing, while blanks between "/" and ">" are ignored.
        if (!c.isSpace())
            lastSignificant = c;
    }
    // The tag goes on past this line.
    info.IsTag = true;
    info.SelfClosing = true;
    return info;
}

void SetJsxTagTest(TJsxTagTest Test)
{
    JsxTest() = std::move(Test);
}

// Both stacks grow together: "<a>" pushes true and false, "<a/>" true and true, "</a>" false and
// true. The JSX-end branch therefore accepts after the last two and refuses after the first,
// having popped the entry in each case.
bool JsxLookaheadHandler(TEasySpecialDirective Special, TSpecialParamRec &Params, QStringView Text,
                         bool &IsOpening, bool &IsClosing)
{
    IsOpening = IsClosing = false;
    if (sdHas(Special, sdLookaheadJsx)) {
        const TJsxTagInfo info = JsxTest() ? JsxTest()(Text) : DefaultJsxTagTest(Text);
        if (!info.IsTag)
            return false;
        IsOpening = !info.IsClosing;
        IsClosing = info.IsClosing || info.SelfClosing;
        Params.JsxIsOpeningTag.append(IsOpening);
        Params.JsxIsClosingTag.append(IsClosing);
        return true;
    }
    if (sdHas(Special, sdLookaheadJsxEnded)) {
        if (Params.JsxIsOpeningTag.isEmpty())
            return false;
        Params.JsxIsOpeningTag.removeLast();
        if (Params.JsxIsClosingTag.isEmpty())
            return false;
        return Params.JsxIsClosingTag.takeLast();
    }
    return false;
}

} // namespace editor
