// The CSS validator's block-level state machine: rules, at-rules, braces,
// declarations and the messages, over a style sheet or a page's style blocks.

#include "language/validcss.h"
#include "language/validcss_run.h"

#include "foundation/datafiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cstring>

#include <map>

namespace language {

namespace cssmsg {
// In these templates the first capital X and the first capital Y are placeholders that addMessage
// fills in; later ones stay as written. New wording must keep both letters out of the text ahead
// of the placeholder.
const CssError ceBraceCount{"The number of open braces does not match the number of close braces",
                            msgError};
const CssError ceBraceBeforeOpen{"The closing brace can not appear before opening brace", msgError};
const CssError ceMissingQuote{
    "Missing quatation mark. This is usually caused by failing to add a close quote to the end "
    "of a font-family declaration that contains an open quote",
    msgError};
const CssError ceSelectorRedeclared{"Selector X redeclared", msgWarning};
const CssError ceEmptyBlock{"Empty block for selector X", msgWarning};
const CssError ceEmptyValue{"Value for X is empty", msgWarning};
const CssError cePropertyTwice{"Property X is defined in Y more than once", msgWarning};
const CssError ceParsingBlock{"Parsing error in block X", msgError};
const CssError ceInternal{"Internal error. Fatal parsing error occured", msgError};
const CssError ceSemicolons{"Parsing error: too many semicolons found", msgError};
const CssError ceInvalidPropertyName{"Invalid property name X", msgError};
// Starts with a space because addMessage puts the profile's name in front of it. The template is
// recognised by its address, so callers must pass this very object and not a copy with the same
// text.
const CssError ceNotSupported{" does not support property X", msgWarning};
// X is the property and Y the value, although Y comes first in the sentence: validateValue passes
// propName as x and the bad token as y.
const CssError ceInvalidValue{"Y is not a valid value for X", msgError};
const CssError ceValueRange{"Invalid value range for property X", msgWarning};
const CssError ceSlashAbused{"There might be parsing problems within property's X values. "
                             "Character \"/\" might be abused",
                             msgWarning};
const CssError ceCommaAbused{"There might be parsing problems within property's X values. "
                             "Character \",\" might be abused",
                             msgWarning};
const CssError ceIntegersOnly{
    "There might be parsing problems within property's X values. Only integers can be specified",
    msgWarning};
const CssError ceMediaTypes{
    "The media rule X has media types that are not recognized or they are not specified at all",
    msgError};
const CssError ceGenericFamily{"Missing or misspelled generic font family name in Y", msgWarning};
const CssError ceUnknownAtRule{"Unknown at-rule X", msgWarning};
const CssError ceFunctionNotValidated{
    "Value was not validated. Y - this Functional Notation is not supported by this CSS "
    "Validator.",
    msgWarning};
} // namespace cssmsg

// May be left unset, in which case buildProfile works with an empty font list. It is asked while a
// profile is being built, and the cached profile keeps that answer until its file changes.
std::function<QStringList()> InstalledFontFamilies;

// A relative folder is taken from the application's own directory, not from the current working
// directory. The cleaned path also becomes part of the cache keys below, so "data" and "x/../data"
// share one entry.
QString ResolveDataFolder(const QString &dataFolder)
{
    QString folder = dataFolder;
    folder.replace(u'\\', u'/');
    if (QDir::isRelativePath(folder))
        folder = QCoreApplication::applicationDirPath() + QLatin1Char('/') + folder;
    return QDir::cleanPath(folder);
}

// --- profiles ----------------------------------------------------------------------

const CssProfile::Property &CssProfile::propertyTypes(const QString &property) const
{
    // Unknown properties share this empty entry, which lets the method return a reference in both
    // cases. Keys are stored in lower case by buildProfile, so the lookup has to lower the name as
    // well. A reference to a found entry lives as long as the profile does.
    static const Property none;
    const auto it = types.constFind(property.toLower());
    return it == types.constEnd() ? none : it.value();
}

namespace {

QStringList readPropertyTypes(const foundation::TMemDataFile &file, const QString &property,
                              const QStringList &fonts)
{
    // Collects the accepted value types of one property as a flat list without duplicates. The
    // list is first filled from the property's own section, then the named types in it are
    // replaced by what the "%types" section gives for them.
    QStringList types;
    auto addEntries = [&types](const QString &text) {
        for (const QString &e : text.split(u'|')) {
            const QString entry = e.trimmed().toLower();
            if (!types.contains(entry))
                types << entry;
        }
    };
    QString s = file.ReadString(property, QStringLiteral("value"), QString());
    // Has to be worked out before the next statement, which may cut the "<mixed>" marker off the
    // string.
    const bool subs = s.startsWith(QLatin1String("<mixed>")) &&
                      file.ValueExists(property, QStringLiteral("sub1"));
    // Removes the first "<mixed>|", which is 8 characters long, and changes nothing when it is
    // absent because 0 characters are then replaced. "<mixed>|auto|<length>" becomes
    // "auto|<length>". A lone "<mixed>" without the bar stays in the list as an entry.
    s.replace(s.indexOf(QLatin1String("<mixed>|")) >= 0 ? s.indexOf(QLatin1String("<mixed>|")) : 0,
              s.contains(QLatin1String("<mixed>|")) ? 8 : 0, QString());
    addEntries(s);
    if (subs) {
        // The entries must be numbered from sub1 without a gap, since reading stops at the first
        // missing number.
        for (int n = 1; file.ValueExists(property, QStringLiteral("sub%1").arg(n)); ++n) {
            const QString sub =
                file.ReadString(property, QStringLiteral("sub%1").arg(n), QString());
            // What stands before the first comma is not a type and is dropped: "a,b|c" adds "b"
            // and "c". An entry without a comma adds nothing.
            const int comma = sub.indexOf(u',');
            if (comma >= 0)
                addEntries(sub.mid(comma + 1));
        }
    }
    // Named types expand in place of their name, recursively; a name is
    // expanded once, so a type that names itself cannot loop.
    QSet<QString> expanded;
    bool fontsAdded = false;
    // The list grows while it is walked, so the size is read anew on each pass and appended
    // entries get their turn too. For example, with "<a>" defined as "<b>|x" and "<b>" as "<a>|y",
    // a list of just "<a>" turns into "<b>", "x", then "x", "<a>", "y", and ends as "x", "y"
    // because "<a>" was already expanded.
    for (int i = 0; i < types.size(); ++i) {
        const QString entry = types[i];
        // The "<font>" entry itself stays in the list, and the installed families are added behind
        // it in lower case, like the other entries.
        if (entry == QLatin1String("<font>")) {
            if (!fontsAdded)
                for (const QString &f : fonts)
                    if (!types.contains(f.toLower()))
                        types << f.toLower();
            fontsAdded = true;
            continue;
        }
        const QString value = file.ReadString(QStringLiteral("%types"), entry, QString());
        // An entry without a definition in "%types" is final: a keyword or a basic type.
        if (value.isEmpty())
            continue;
        // Stepping i back makes the loop's ++i land on the entry that moved into the freed slot.
        // The removal comes before the expanded check, so a name met a second time disappears
        // without being expanded again.
        types.removeAt(i--);
        if (expanded.contains(entry))
            continue;
        expanded.insert(entry);
        addEntries(value);
    }
    return types;
}

std::shared_ptr<const CssProfile> buildProfile(const QString &path, const QString &name)
{
    auto profile = std::make_shared<CssProfile>();
    profile->name = name.trimmed();
    const foundation::TMemDataFile file(path);
    QStringList props;
    file.ReadSectionValues(QStringLiteral("%properties"), props);
    // Asked once here and passed down, so the list of fonts is not gathered again for each
    // property.
    const QStringList fonts = InstalledFontFamilies ? InstalledFontFamilies() : QStringList();
    for (const QString &p : props) {
        const QString prop = p.trimmed().toLower();
        if (prop.isEmpty())
            continue;
        profile->properties.insert(prop);
        CssProfile::Property entry;
        entry.types = readPropertyTypes(file, prop, fonts);
        // Holds the same entries as the list, for quick membership tests, while the list keeps
        // their order. Both must be filled from the same source.
        entry.typeSet = QSet<QString>(entry.types.begin(), entry.types.end());
        profile->types.insert(prop, entry);
    }
    for (const char *word : {"<length>", "<angle>", "<time>", "<frequency>", "<resolution>",
                             "<flex>", "<semitones>", "<decibel>", "<percentage>"}) {
        // The bracketed type name serves as the key in "%units" as well as in the map. A type that
        // the section lacks is stored with an empty string.
        const QString w = QLatin1String(word);
        profile->units.insert(
            w, file.ReadString(QStringLiteral("%units"), w, QString()).trimmed().toLower());
    }
    return profile;
}

// Tells whether a profile file has changed since it was read. The default size of -1 stands for a
// file that does not exist and cannot equal a real size, so a file that turns up later is noticed.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp &o) const { return size == o.size && modified == o.modified; }
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() ? FileStamp{fi.size(), fi.lastModified()} : FileStamp{};
}

} // namespace

// Returns the profile from a cache shared by the whole process and rebuilds it when the file's
// size or modification time differs. Callers hold a shared_ptr, so a profile in use stays alive
// after a newer one takes its place in the cache.
std::shared_ptr<const CssProfile> CssProfile::load(const QString &dataFolder,
                                                   const QString &profile)
{
    static QMutex lock;
    static std::map<QString, std::pair<FileStamp, std::shared_ptr<const CssProfile>>> cache;
    const QString path = ResolveDataFolder(dataFolder) + QStringLiteral("/cssdefs/") + profile +
                         QStringLiteral(".ini");
    // Taken before the file is read. If the file is changed in between, the stored stamp is the
    // older one, and the next call sees a difference and builds again; a stamp taken afterwards
    // would hide the change.
    const FileStamp stamp = stampOf(path);
    // Held during the build too, so two threads do not build the same profile side by side. The
    // InstalledFontFamilies callback runs under this lock and must not call load() itself, as the
    // mutex is not recursive.
    QMutexLocker locker(&lock);
    auto it = cache.find(path);
    if (it != cache.end() && it->second.first == stamp)
        return it->second.second;
    auto built = buildProfile(path, profile);
    cache[path] = {stamp, built};
    return built;
}

// Unlike the profiles, this table has no stamp: a file is read once for each path, and later edits
// are not seen while the process runs. The reference may be used after the lock is released
// because std::map keeps its elements in place and this function does not alter or erase an entry
// once it is stored.
const QHash<QString, QString> &CssColorNames(const QString &dataFolder)
{
    static QMutex lock;
    static std::map<QString, QHash<QString, QString>> cache;
    const QString path = ResolveDataFolder(dataFolder) + QStringLiteral("/colors.ini");
    QMutexLocker locker(&lock);
    auto it = cache.find(path);
    if (it != cache.end())
        return it->second;
    QHash<QString, QString> names;
    const foundation::TMemDataFile file(path);
    QStringList lines;
    file.ReadSectionValues(QStringLiteral("NameToColor"), lines);
    for (const QString &line : lines) {
        const int eq = line.indexOf(u'=');
        // Requires at least one character before the "=", so lines without a name or without "="
        // are left out. "Red=#f00" is stored as "red" with the value "#f00".
        if (eq > 0)
            names.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return cache.emplace(path, std::move(names)).first->second;
}

// --- messages ------------------------------------------------------------------------

namespace {

// A value that already begins with a quote is returned unchanged, to avoid doubled quotes in the
// message; others are wrapped, so clip is shown as "clip". Blanks are trimmed for the test but
// kept in the result.
QString quoted(const QString &value)
{
    const QString t = value.trimmed();
    if (t.startsWith(u'"') || t.startsWith(u'\''))
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

void CssValidationRun::addMessage(TCSSVldtnRslt &result, bool replaceLast, int start, int length,
                                  const CssError &error, const QString &x, const QString &y)
{
    // The letters of ProcessingState drive the reporting: "a" is an open block, "c" a closed
    // record, "r" a block in which something was read, and "n" a record that takes no more
    // messages. A refused message leaves hasMessages untouched as well.
    if (result.ProcessingState.contains(u'n'))
        return;
    // Placeholders are found in the template, so an X value that holds a "Y"
    // is never replaced in turn.
    QString text;
    const QString tpl = QString::fromLatin1(error.MsgToShow);
    const int xi = tpl.indexOf(u'X');
    const int yi = tpl.indexOf(u'Y');
    for (int i = 0; i < tpl.size(); ++i) {
        if (i == xi)
            text += quoted(x);
        else if (i == yi)
            text += quoted(y);
        else
            text += tpl.at(i);
    }
    // Compares addresses, not wording, to find the one template that begins with the profile's
    // name.
    if (&error == &cssmsg::ceNotSupported)
        text.prepend(profile_.name);
    // Selectors and values may run over several lines, while a message is kept on one. The
    // characters are dropped without a space in their place, so words parted by nothing but a line
    // break run together.
    text.remove(u'\r');
    text.remove(u'\n');
    text.remove(u'\t');
    text.remove(QChar(0));
    // A replacement takes over text and length, but the earlier message keeps its start and its
    // type. Without an earlier message the new one is simply appended.
    if (replaceLast && !result.Messages.isEmpty()) {
        result.Messages.last().MsgToShow = text;
        result.Messages.last().Length = length;
    } else {
        TVldtnMsg m;
        m.Start = start;
        m.Length = length;
        m.MsgType = error.MsgType;
        m.MsgToShow = text;
        result.Messages << m;
    }
    // ValidateCssText relies on this flag to tell whether the "0 errors, 0 warnings" summary is
    // due.
    hasMessages = true;
}

void CssValidationRun::addMessage(bool replaceLast, int start, int length, const CssError &error,
                                  const QString &x, const QString &y)
{
    if (!current()) {
        // Messages before any rule need a record to live in.
        results << TCSSVldtnRslt();
        cur = results.size() - 1;
    }
    addMessage(*current(), replaceLast, start, length, error, x, y);
}

// Ends validation with a single record: what was gathered so far is thrown away, and clearing cont
// stops the loops in validate(). References and pointers into results are stale after this call,
// so callers have to leave at once or check cont and index again.
void CssValidationRun::addFatal(int start, int length, const CssError &error, const QString &x)
{
    TCSSVldtnRslt fatal;
    // Copied before results is replaced below. When there is no current record, the selector of
    // the rule opened last is used.
    fatal.Selector = current() ? current()->Selector : tmpl.Selector;
    fatal.Start = start;
    fatal.Length = length;
    addMessage(fatal, false, start, length, error, x, QString());
    // Set after addMessage, which would otherwise refuse the fatal message itself. From here on
    // the record accepts nothing further.
    fatal.ProcessingState = QStringLiteral("n");
    results = {fatal};
    cur = 0;
    cont = false;
}

// --- the state machine -------------------------------------------------------------------

namespace {

// What a block holds: rules (the top of a sheet, @media and the other group
// at-rules there), declarations with nested rules (style rules, @font-face,
// @page and its margin boxes, at-rules nested in a style rule), or the
// feature names of an @font-feature-values block (@styleset { nice: 12 }).
enum class BlockKind { Rules, Declarations, FeatureValues };

// At-rules whose blocks hold rules; every other at-rule block holds
// declarations and nested rules (@font-face, @page, @property, and @scope,
// whose own declarations apply to its root).
bool isGroupAtRule(const QString &lowerPrelude)
{
    return IsCssGroupAtKeyword(CssAtKeyword(lowerPrelude));
}

// Compares beginnings, because the statement still carries its parameters, as in "@import
// url(a.css)". The text must already be in lower case and free of leading blanks and comments.
bool isStatementAtRule(const QString &lowerStmt)
{
    for (const char *s :
         {"@charset", "@import", "@namespace", "@layer", "@custom-media", "@custom-selector"})
        if (lowerStmt.startsWith(QLatin1String(s)))
            return true;
    return false;
}

// Every at-rule the validator knows, statements and blocks. Others come
// from preprocessors and frameworks (@tailwind, @apply, @screen, @include)
// and are passed over: the browser drops them, the build tool does not.
bool isKnownAtKeyword(const QString &keyword)
{
    // Built on the first call and kept for the rest of the run. Group at-rules are not listed
    // here, as IsCssGroupAtKeyword answers for them in the return below.
    static const QSet<QString> known = [] {
        QSet<QString> k;
        for (const char *s : {"@charset",
                              "@import",
                              "@namespace",
                              "@layer",
                              "@custom-media",
                              "@custom-selector",
                              "@font-face",
                              "@page",
                              "@property",
                              "@counter-style",
                              "@font-feature-values",
                              "@font-palette-values",
                              "@scope",
                              "@view-transition",
                              "@position-try",
                              "@color-profile",
                              "@viewport",
                              "@-ms-viewport",
                              "@-o-viewport",
                              "@top-left-corner",
                              "@top-left",
                              "@top-center",
                              "@top-right",
                              "@top-right-corner",
                              "@bottom-left-corner",
                              "@bottom-left",
                              "@bottom-center",
                              "@bottom-right",
                              "@bottom-right-corner",
                              "@left-top",
                              "@left-middle",
                              "@left-bottom",
                              "@right-top",
                              "@right-middle",
                              "@right-bottom",
                              "@stylistic",
                              "@historical-forms",
                              "@styleset",
                              "@character-variant",
                              "@swash",
                              "@ornaments",
                              "@annotation"})
            k.insert(QLatin1String(s));
        return k;
    }();
    return known.contains(keyword) || IsCssGroupAtKeyword(keyword);
}

// Needs an exact match, so the caller must pass the prelude trimmed, in lower case and without
// comments.
bool isFeatureValueBlock(const QString &lowerPrelude)
{
    for (const char *s : {"@stylistic", "@historical-forms", "@styleset", "@character-variant",
                          "@swash", "@ornaments", "@annotation"})
        if (lowerPrelude == QLatin1String(s))
            return true;
    return false;
}

} // namespace

void CssValidationRun::reportNotSupported(int start, int length, const QString &x)
{
    addMessage(false, start, length, cssmsg::ceNotSupported, x, QString());
}

void CssValidationRun::reportUnknownAtRule(int start, const QString &atRule, bool inBlock)
{
    // The message covers just the keyword, while a record made below spans the whole statement.
    // Known keywords return before anything is written.
    const QString keyword = CssAtKeyword(atRule);
    if (isKnownAtKeyword(keyword))
        return;
    if (inBlock) {
        addMessage(false, start, keyword.size(), cssmsg::ceUnknownAtRule, keyword, QString());
        return;
    }
    // Between rules the statement is a record of its own, as a rule would be.
    TCSSVldtnRslt record;
    record.Selector = atRule.trimmed();
    record.Start = start;
    record.Length = atRule.size();
    record.ProcessingState = QStringLiteral("c");
    results << record;
    // The new record is current just long enough to receive its message. Restoring cur keeps the
    // statement from catching messages that belong to the record before it.
    const int saved = cur;
    cur = results.size() - 1;
    addMessage(false, start, keyword.size(), cssmsg::ceUnknownAtRule, keyword, QString());
    cur = saved;
}

// Walks the text once with a position p that counts from 1. State 0 is between rules, state 1 is
// where a property name or nested rule may start, and state 2 is inside a value. A "{" pushes a
// Block and a "}" pops it, and the kind of the block on top decides which state follows. Messages
// go to the record that cur points to. Addressing errors that leave the structure unclear end the
// run through addFatal; other errors are recorded and reading goes on.
void CssValidationRun::validate(const QString &text)
{
    const QString lower = text.toLower();
    const int len = lower.size();
    // Gives a null character outside the text, so tests of the next or previous character need no
    // bounds check of their own.
    auto c = [&](int p) { return p >= 1 && p <= len ? lower.at(p - 1) : QChar(0); };
    auto skipBl = [&](int p) {
        while (p <= len && (lower.at(p - 1).unicode() == 0 || cssBlanks.has(lower.at(p - 1))))
            ++p;
        return p;
    };
    // Both ends are included: textOf(3, 5) of "abcdef" is "cde". With b = a - 1, as for a value
    // that ends where it starts, the result is empty.
    auto textOf = [&](int a, int b) { return b >= a ? text.mid(a - 1, b - a + 1) : QString(); };
    auto blankAfterComments = [&](int a, int b) {
        return StripCssComments(textOf(a, b)).trimmed().isEmpty();
    };
    // Strings, comments and nested brackets skipped; stops on a ";" or "}" at
    // depth 0 (or the end). False after a fatal message.
    auto skipToDeclarationEnd = [&](int &p) {
        // Counts the three bracket kinds together, so the ";" in "url(a;b);" is passed over and
        // the last one ends the declaration. A closing ")" or "]" at depth 0 is ignored, while a
        // "}" there belongs to the enclosing block and stops the scan. p is left on the stopping
        // character.
        int depth = 0;
        while (p <= len) {
            const QChar ch = lower.at(p - 1);
            if (ch == u'"' || ch == u'\'') {
                if (!skipQuoted(text, p, 1))
                    return false;
                continue;
            }
            if (ch == u'/' && c(p + 1) == u'*') {
                const int e = lower.indexOf(QLatin1String("*/"), p + 1);
                p = e < 0 ? len + 1 : e + 3;
                continue;
            }
            if (ch == u'(' || ch == u'[' || ch == u'{')
                ++depth;
            else if ((ch == u')' || ch == u']' || ch == u'}') && depth > 0)
                --depth;
            else if ((ch == u';' || ch == u'}') && depth == 0)
                return true;
            ++p;
        }
        return true;
    };

    // An open block. Names and selectors are kept in sets beside the
    // result's lists, so a rule of 60,000 declarations is checked in linear
    // time.
    struct Block {
        // An index and not a pointer, because results may move its records when it grows.
        int result;
        BlockKind kind;
        QSet<QString> names, namesTwice; // declared properties, and those reported
        QSet<QString> childSelectors;    // lower case, for the redeclaration warning
    };
    QList<Block> stack;
    // Plays the part of childSelectors for rules that have no enclosing block.
    QSet<QString> topSelectors;

    int p = skipBl(1);
    // Start of the selector, the name and the value now being read. The state tells which one
    // counts: selStart in 0, declStart in 1, valueStart in 2.
    int selStart = p, declStart = p, valueStart = p;
    int state = 0;
    // Set for values that are passed over unchecked, namely custom properties and progid filters.
    // It must be cleared when the value ends, or the next one would go unchecked too.
    bool customValue = false;
    bool featureValue = false;
    QString propName;

    // Blocks whose font-family descriptor names font families, with no
    // generic family after them: @font-face, and @font-palette-values, whose
    // palette applies to the families it names.
    auto inFontFace = [&] {
        if (stack.isEmpty())
            return false;
        const QString &selector = results[stack.last().result].Selector;
        return selector.startsWith(QLatin1String("@font-face"), Qt::CaseInsensitive) ||
               selector.startsWith(QLatin1String("@font-palette-values"), Qt::CaseInsensitive);
    };

    // A feature value is a list of non-negative integers ("@styleset { nice: 2 4 }").
    auto validateValue = [&](int end) {
        // end is the position of the closing ";" or "}", which is not part of the value.
        const QString value = textOf(valueStart, end - 1);
        if (!featureValue && inFontFace() &&
            propName.compare(QLatin1String("font-family"), Qt::CaseInsensitive) == 0) {
            // The descriptor names the family being defined (or given a
            // palette); a generic family has no place in it.
            if (StripCssComments(value).trimmed().isEmpty())
                addMessage(false, valueStart, 0, cssmsg::ceEmptyValue, propName, QString());
            return;
        }
        if (!featureValue) {
            validatePropertyValue(propName, value, end);
            return;
        }
        const QString v = StripCssComments(value);
        int i = 0;
        const int n = v.size();
        bool any = false;
        while (i < n) {
            while (i < n && cssBlanks.has(v.at(i)))
                ++i;
            if (i >= n)
                break;
            int e = i;
            while (e < n && !cssBlanks.has(v.at(e)))
                ++e;
            const QString token = v.mid(i, e - i);
            any = true;
            bool ok = false;
            // toUInt refuses a minus sign, a fraction or a unit. For "2 x 1.5" the tokens "x" and
            // "1.5" are reported one by one and "2" passes.
            token.toUInt(&ok);
            if (!ok)
                addMessage(false, valueStart + i, token.size(), cssmsg::ceInvalidValue, propName,
                           token);
            i = e;
        }
        if (!any)
            addMessage(false, valueStart, 0, cssmsg::ceEmptyValue, propName, QString());
    };

    // Leaves the mark that the "}" branch looks for: a block without "r" and without leftover text
    // gets the empty block warning.
    auto markRead = [&] {
        if (TCSSVldtnRslt *r = current())
            if (!r->ProcessingState.contains(u'r'))
                r->ProcessingState += u'r';
    };
    // Used after a name has been rejected, so that its value causes no further messages. A ";" is
    // consumed, but a "}" is left in place for the main loop, which has to close the block.
    auto skipDeclaration = [&] {
        markRead();
        if (!skipToDeclarationEnd(p))
            return;
        if (c(p) == u';')
            p = skipBl(p + 1);
        declStart = p;
        state = 1;
    };

    while (cont) {
        while (p <= len) {
            const QChar ch = lower.at(p - 1);
            // Stops at characters that can change the state. A ":" counts only inside a
            // declaration block, since between rules it belongs to a selector such as "a:hover".
            // The letter u is there for "url(", whose contents may hold colons and slashes.
            if (ch == u'"' || ch == u'\'' || ch == u'/' || ch == u';' || ch == u'u' || ch == u'{' ||
                ch == u'}' || ch == u'\\' || (state != 0 && ch == u':'))
                break;
            ++p;
        }
        if (p > len)
            break;
        const QChar ch = lower.at(p - 1);

        if (ch == u'\\') {
            // An escaped character (".a\:b", ".content-\[\'x\'\]") is
            // never a quote, brace or separator.
            p += 2;
            continue;
        }

        if (ch == u'"' || ch == u'\'') {
            // The result can be ignored here: after a fatal message cont is false and the loop
            // ends by itself.
            skipQuoted(text, p, 1);
            continue;
        }
        if (ch == u'/') {
            if (c(p + 1) != u'*') {
                ++p;
                continue;
            }
            const int e = lower.indexOf(QLatin1String("*/"), p + 1);
            p = skipBl(e < 0 ? len + 1 : e + 3);
            // A comment does not belong to the selector, name or value after it.
            int &marker = state == 0 ? selStart : state == 1 ? declStart : valueStart;
            if (blankAfterComments(marker, p - 1))
                marker = p;
            continue;
        }
        if (ch == u':') {
            const int colon = p;
            p = colon + 1;
            if (state == 2) {
                // Old Internet Explorer filters ("progid:DXImageTransform...")
                // still ship with frameworks; browsers skip them.
                if (StripCssComments(textOf(valueStart, colon - 1))
                        .trimmed()
                        .compare(QLatin1String("progid"), Qt::CaseInsensitive) == 0) {
                    customValue = true;
                    if (!skipToDeclarationEnd(p))
                        break;
                    continue;
                }
                // A second colon in a value mostly means a missing ";". In "color: red width: 1px"
                // the text before it is "red width", which is not "progid", so the run ends here.
                addFatal(declStart, colon - declStart + 1, cssmsg::ceParsingBlock,
                         current() ? current()->Selector : QString());
                break;
            }
            const QString name = StripCssComments(textOf(declStart, colon - 1)).trimmed();
            if (name.startsWith(u'@')) {
                // "@apply hover:underline;": an at-rule, not a declaration.
                p = declStart;
                if (!skipToDeclarationEnd(p))
                    break;
                reportUnknownAtRule(declStart, textOf(declStart, p - 1), true);
                if (c(p) == u';')
                    p = skipBl(p + 1);
                declStart = p;
                continue;
            }
            if (!name.startsWith(QLatin1String("--"))) {
                // Tells "&:hover {" from "color: red": when the entry runs up to a "{", the colon
                // was part of a selector. p jumps to the brace while declStart stays, so the "{"
                // branch can cut out the full selector. Custom properties are exempt because their
                // values may hold braces.
                const int end = CssEntryEnd(lower, colon + 1);
                if (c(end) == u'{') {
                    p = end; // a nested rule: its "{" opens it
                    continue;
                }
            }
            if (stack.isEmpty()) // names are read inside blocks only
                continue;
            TCSSVldtnRslt *res = current();
            Block &block = stack.last();
            if (name.isEmpty()) {
                if (res) {
                    // A colon without a name makes the block unreadable. Its earlier messages are
                    // dropped, one parsing error takes their place, and the "n" added afterwards
                    // shuts the record; in another order the error itself would be refused.
                    res->Messages.clear();
                    addMessage(false, declStart, colon - declStart, cssmsg::ceParsingBlock,
                               res->Selector, QString());
                    res->ProcessingState += u'n';
                }
                // Skip the rest of the block; its "}" closes it as usual.
                int depth = 0;
                while (p <= len && cont) {
                    const QChar k = lower.at(p - 1);
                    if (k == u'"' || k == u'\'') {
                        skipQuoted(text, p, 1);
                        continue;
                    }
                    if (k == u'/' && c(p + 1) == u'*') {
                        const int e = lower.indexOf(QLatin1String("*/"), p + 1);
                        p = e < 0 ? len + 1 : e + 3;
                        continue;
                    }
                    if (k == u'{')
                        ++depth;
                    else if (k == u'}' && depth-- == 0)
                        break;
                    ++p;
                }
                declStart = p;
                markRead();
                continue;
            }
            const bool custom = name.startsWith(QLatin1String("--"));
            const bool feature = block.kind == BlockKind::FeatureValues;
            if (custom ? !IsCustomPropertyName(name) : !IsCssIdentifier(name, true)) {
                addMessage(false, declStart, colon - declStart, cssmsg::ceInvalidPropertyName, name,
                           QString());
                skipDeclaration();
                continue;
            }
            // Custom properties and feature names are chosen by the sheet's author, so no profile
            // can list them.
            if (!custom && !feature && !profile_.supports(name)) {
                reportNotSupported(declStart, colon - declStart, name);
                skipDeclaration();
                continue;
            }
            if (res) {
                // Two sets are needed to warn once: the second declaration of a name is reported
                // and put into namesTwice, and a third or fourth stays silent. The declaration is
                // still validated afterwards.
                if (block.names.contains(name)) {
                    if (!block.namesTwice.contains(name)) {
                        addMessage(false, declStart, colon - declStart, cssmsg::cePropertyTwice,
                                   name, res->Selector);
                        res->PropertyNames2 << name;
                        block.namesTwice.insert(name);
                    }
                } else {
                    res->PropertyNames << name;
                    block.names.insert(name);
                }
            }
            propName = name;
            featureValue = feature;
            state = 2;
            p = skipBl(p);
            valueStart = p;
            if (custom) {
                // A custom property's value is any balanced text; only the
                // browser knows what it will mean.
                customValue = true;
                // Moves p straight to the end of the value, so colons, braces and url( in it do
                // not reach the branches of the main loop.
                if (!skipToDeclarationEnd(p))
                    break;
            }
            continue;
        }
        if (ch == u';') {
            if (state == 1 && !(c(p - 1) == u';')) {
                const QString stmt = StripCssComments(textOf(declStart, p - 1)).trimmed();
                if (stmt.startsWith(u'@')) {
                    // An at-rule statement in a block ("@apply px-4;",
                    // "@include mixin;").
                    markRead();
                    reportUnknownAtRule(declStart, stmt, true);
                    p = skipBl(p + 1);
                    declStart = p;
                    continue;
                }
            }
            // In state 1 this ";" either follows another one or ends text that has no colon, as in
            // "color red;". Both are fatal and are reported at the last brace, or at p when no
            // brace has been met.
            if (c(p - 1) == u';' || state == 1) {
                addFatal(lastBrace ? lastBrace : p, 1, cssmsg::ceSemicolons, QString());
                break;
            }
            if (state == 2) {
                markRead();
                if (!customValue)
                    validateValue(p);
                customValue = false;
                // Checking the value may have ended the run, and then the position and the state
                // no longer matter.
                if (!cont)
                    break;
                p = skipBl(p + 1);
                declStart = p;
                state = 1;
                continue;
            }
            // Between rules.
            const QString stmt = StripCssComments(textOf(selStart, p - 1)).trimmed();
            if (isStatementAtRule(stmt.toLower())) {
                p = skipBl(p + 1);
                if (c(p) == u';') {
                    addFatal(lastBrace ? lastBrace : p, 1, cssmsg::ceSemicolons, QString());
                    break;
                }
                selStart = p;
                continue;
            }
            // A stray ";" after a rule: browsers read past it.
            if (stmt.isEmpty()) {
                p = skipBl(p + 1);
                selStart = p;
                continue;
            }
            if (stmt.startsWith(u'@')) {
                // Inside a group at-rule the message goes to the current record; at the top of the
                // sheet the statement gets a record of its own.
                reportUnknownAtRule(selStart, stmt, !stack.isEmpty());
                p = skipBl(p + 1);
                selStart = p;
                continue;
            }
            // Anything else is reported, and validation goes on after it.
            TCSSVldtnRslt stray;
            stray.Selector = stmt;
            stray.Start = selStart;
            stray.Length = p - selStart + 1;
            stray.ProcessingState = QStringLiteral("c");
            results << stray;
            // The stray text gets a closed record and is current only while its message is added,
            // so later messages do not end up there.
            const int saved = cur;
            cur = results.size() - 1;
            addMessage(false, selStart, p - selStart + 1, cssmsg::ceParsingBlock,
                       stmt.isEmpty() ? QStringLiteral(";") : stmt, QString());
            cur = saved;
            p = skipBl(p + 1);
            selStart = p;
            continue;
        }
        if (ch == u'u') {
            if (state == 2 && lower.mid(p - 1, 4) == QLatin1String("url(")) {
                int end = 0, mode = -1;
                // The token cannot pass the end of its declaration; looking
                // no further keeps long sheets from being copied per url(.
                int q = p;
                // Works on the copy q, because p must stay on "url(" until the token has been
                // checked.
                if (!skipToDeclarationEnd(q))
                    break;
                if (CheckCssUrl(lower.mid(p - 1, q - p + 1), end, mode)) {
                    p = p + mode - 1;
                } else {
                    // A malformed url( leaves it open where the value ends, so the message covers
                    // everything from here to the end of the text.
                    addFatal(p, len - p + 1, cssmsg::ceParsingBlock,
                             current() ? current()->Selector : QString());
                    break;
                }
            } else {
                ++p;
            }
            continue;
        }
        if (ch == u'{') {
            if (state == 2) {
                // A brace inside a declaration's value.
                addFatal(p, 1, cssmsg::ceBraceCount, QString());
                break;
            }
            // State 0: a rule between rules. State 1: a rule nested in a
            // declaration block ("& .b {", "@media (...) {", "@top-center {").
            const bool nested = state == 1;
            // In state 1 the selector began where a declaration could have begun, so it is cut
            // from declStart.
            const int from = nested ? declStart : selStart;
            const QString sel = StripCssComments(textOf(from, p - 1)).trimmed();
            const QString lsel = sel.toLower();
            const bool atRule = lsel.startsWith(u'@');
            Block *parent = stack.isEmpty() ? nullptr : &stack.last();
            if (nested)
                markRead(); // the parent holds something
            // A reference into the block on top of the stack. It and parent must not be used after
            // the new block is pushed below, as the stack may then move its elements.
            QSet<QString> &siblings = parent ? parent->childSelectors : topSelectors;
            if (!atRule) {
                // Compared in lower case and among rules of the same parent, so ".a" inside an
                // @media block does not clash with ".a" outside it. At-rules are left out, since
                // repeating @media or @font-face is normal. The new rule has no record yet, so the
                // warning lands on the one that is current before it.
                if (siblings.contains(lsel))
                    addMessage(false, from, sel.size(), cssmsg::ceSelectorRedeclared, sel,
                               QString());
                else
                    siblings.insert(lsel);
            }
            BlockKind kind = BlockKind::Declarations;
            // A group at-rule holds rules when it stands between rules. Nested in a style rule it
            // keeps Declarations, because its block may contain plain declarations for that rule.
            if (!nested && atRule && isGroupAtRule(lsel))
                kind = BlockKind::Rules;
            else if (nested && parent && isFeatureValueBlock(lsel) &&
                     results[parent->result].Selector.toLower().startsWith(
                         QLatin1String("@font-feature-values")))
                kind = BlockKind::FeatureValues;
            tmpl.Selector = sel;
            tmpl.Start = from;
            results.emplaceBack();
            results.last().Selector = sel;
            results.last().Start = from;
            results.last().ProcessingState = QStringLiteral("a");
            // From here on messages belong to the new rule, which is why the two at-rule checks
            // below come after this line.
            cur = results.size() - 1;
            lastBrace = p;
            if (atRule && isGroupAtRule(lsel) && lsel.startsWith(QLatin1String("@media")) &&
                !CheckMediaQuery(lsel))
                addMessage(false, from, p - from, cssmsg::ceMediaTypes, sel, QString());
            if (atRule)
                reportUnknownAtRule(from, sel, true);
            stack << Block{cur, kind, {}, {}, {}};
            // Follows from the kind: rules are read in state 0, declarations and feature values in
            // state 1.
            state = kind == BlockKind::Rules ? 0 : 1;
            customValue = featureValue = false;
            p = skipBl(p + 1);
            selStart = declStart = p;
            continue;
        }
        if (ch == u'}') {
            lastBrace = p;
            if (stack.isEmpty()) {
                addFatal(p, 1, cssmsg::ceBraceBeforeOpen, QString());
                break;
            }
            const Block top = stack.takeLast();
            // Nested rules may have moved cur, so it is set back to the record of the block being
            // closed.
            cur = top.result;
            TCSSVldtnRslt &res = results[cur];
            res.ProcessingState.replace(u'a', u'c');
            // Includes both ends: for "a { }" the start is 1 and the brace is at 5, which gives 5.
            res.Length = p - res.Start + 1;
            if (top.kind != BlockKind::Rules) {
                if (state == 2) {
                    markRead();
                    // The last declaration of a block may lack its ";", so its value is checked
                    // here instead.
                    if (!customValue)
                        validateValue(p);
                    customValue = false;
                    if (!cont)
                        break;
                } else {
                    const QString rest = StripCssComments(textOf(declStart, p - 1)).trimmed();
                    if (rest.isEmpty()) {
                        // Reads results[cur] again and does not use the reference res, which would
                        // be stale had the list been replaced.
                        if (!results[cur].ProcessingState.contains(u'r'))
                            addMessage(false, results[cur].Start, results[cur].Length,
                                       cssmsg::ceEmptyBlock, results[cur].Selector, QString());
                    } else {
                        // Text that is no declaration.
                        const int lead = textOf(declStart, p - 1).indexOf(rest.at(0));
                        // rest is trimmed, so lead adds the blanks in front of it back to the
                        // position. The text is reported like an unsupported property, as in
                        // "a{color:red; foo}", where the message points at "foo".
                        reportNotSupported(declStart + std::max(0, lead), rest.size(), rest);
                    }
                }
            } else {
                // In a block of rules, text left before the "}" is a selector that never got its
                // "{".
                const QString rest = StripCssComments(textOf(selStart, p - 1)).trimmed();
                if (!rest.isEmpty())
                    addMessage(false, selStart, p - selStart, cssmsg::ceParsingBlock, rest,
                               QString());
            }
            customValue = featureValue = false;
            // The block now on top decides how to go on. Without one, or inside a group at-rule, a
            // rule is expected next; otherwise the parent's declarations continue.
            state = stack.isEmpty() || stack.last().kind == BlockKind::Rules ? 0 : 1;
            // Back in a declaration block, what follows belongs to its rule.
            if (state == 1)
                cur = stack.last().result;
            p = skipBl(p + 1);
            selStart = declStart = p;
            continue;
        }
        ++p;
    }
    if (!cont)
        return;
    if (!stack.isEmpty()) {
        // Points at the last brace met, as the place where the missing one should stand is not
        // known. Like other fatal messages it replaces the records gathered so far.
        addFatal(lastBrace, 1, cssmsg::ceBraceCount, QString());
        return;
    }
    // Text after the last rule that opens nothing.
    const QString tail = StripCssComments(textOf(selStart, len)).trimmed();
    if (!tail.isEmpty()) {
        TCSSVldtnRslt stray;
        stray.Selector = tail;
        stray.Start = selStart;
        stray.Length = len - selStart + 1;
        stray.ProcessingState = QStringLiteral("c");
        results << stray;
        cur = results.size() - 1;
        addMessage(false, selStart, len - selStart + 1, cssmsg::ceParsingBlock, tail, QString());
    }
}

// --- media queries ---------------------------------------------------------------------

namespace {

const QSet<QString> &mediaTypes()
{
    static const QSet<QString> s = {
        QStringLiteral("all"),        QStringLiteral("braille"),  QStringLiteral("tty"),
        QStringLiteral("embossed"),   QStringLiteral("handheld"), QStringLiteral("print"),
        QStringLiteral("projection"), QStringLiteral("screen"),   QStringLiteral("speech"),
        QStringLiteral("tv"),         QStringLiteral("aural")};
    return s;
}

const QSet<QString> &mediaFeatures()
{
    static const QSet<QString> s = [] {
        QSet<QString> f;
        for (const char *n : {"width",
                              "height",
                              "device-width",
                              "device-height",
                              "orientation",
                              "aspect-ratio",
                              "device-aspect-ratio",
                              "color",
                              "color-index",
                              "monochrome",
                              "resolution",
                              "scan",
                              "grid",
                              "update",
                              "overflow-block",
                              "overflow-inline",
                              "color-gamut",
                              "display-mode",
                              "dynamic-range",
                              "video-dynamic-range",
                              "inverted-colors",
                              "pointer",
                              "hover",
                              "any-pointer",
                              "any-hover",
                              "prefers-reduced-motion",
                              "prefers-reduced-transparency",
                              "prefers-reduced-data",
                              "prefers-contrast",
                              "prefers-color-scheme",
                              "forced-colors",
                              "scripting",
                              "device-pixel-ratio",
                              "device-posture",
                              "transform-3d",
                              "horizontal-viewport-segments",
                              "vertical-viewport-segments",
                              "environment-blending",
                              "nav-controls"})
            f.insert(QLatin1String(n));
        return f;
    }();
    return s;
}

// A media feature we know, with or without "min-" / "max-". Features with a
// vendor prefix (-webkit-min-device-pixel-ratio, -ms-high-contrast,
// -moz-touch-enabled, min--moz-device-pixel-ratio) belong to their engine,
// so any of them is accepted.
bool isMediaFeature(QString name)
{
    // "min-" and "max-" are both 4 characters long and come off before the vendor test, so
    // "min--moz-device-pixel-ratio" is tested as "-moz-device-pixel-ratio". A bare "-webkit-" with
    // nothing after it is refused.
    name = name.trimmed();
    for (const char *prefix : {"min-", "max-"})
        if (name.startsWith(QLatin1String(prefix)))
            name.remove(0, 4);
    for (const char *prefix : {"-webkit-", "-moz-", "-o-", "-ms-"})
        if (name.startsWith(QLatin1String(prefix)) && name.size() > int(strlen(prefix)))
            return true;
    return mediaFeatures().contains(name);
}

// A parenthesised condition: a feature test, a range, or nested conditions
// joined with and / or / not.
bool checkMediaCondition(const QString &s);

bool checkMediaFeature(const QString &inner)
{
    // Nested conditions go back to checkMediaCondition, which hands over the inside of one pair of
    // parentheses at a time. The text shrinks with each round, so the recursion ends.
    const QString t = inner.trimmed();
    if (t.startsWith(u'(') || t.startsWith(QLatin1String("not ")) ||
        t.contains(QLatin1String(") and ")) || t.contains(QLatin1String(") or ")))
        return checkMediaCondition(t);
    const int colon = t.indexOf(u':');
    // Only the name before the colon is checked; the value after it is not looked at.
    if (colon >= 0)
        return isMediaFeature(t.left(colon));
    // Range form: "width >= 600px", "400px < width < 700px".
    static const QRegularExpression ops(QStringLiteral("[<>=]+"));
    // "400px < width < 700px" splits into three parts, and one known feature among them is enough.
    // Text without an operator gives one part and is checked below as a plain feature such as
    // "color".
    const QStringList parts = t.split(ops, Qt::SkipEmptyParts);
    if (parts.size() > 1) {
        for (const QString &part : parts)
            if (isMediaFeature(part))
                return true;
        return false;
    }
    return isMediaFeature(t);
}

bool checkMediaCondition(const QString &s)
{
    // expectTerm says whether a media type or a parenthesis may come next. "screen and (color)"
    // switches it to false, true and false, and ending on false makes the query valid. "screen
    // and" ends on true and fails, as does an empty text. Words are compared as they stand, so the
    // text must be in lower case.
    int p = 0;
    const int n = s.size();
    bool expectTerm = true;
    while (p < n) {
        while (p < n && s.at(p).isSpace())
            ++p;
        if (p >= n)
            break;
        if (s.at(p) == u'(') {
            if (!expectTerm)
                return false;
            int depth = 0, q = p;
            for (; q < n; ++q) {
                if (s.at(q) == u'(')
                    ++depth;
                else if (s.at(q) == u')' && --depth == 0)
                    break;
            }
            // The opening parenthesis has no partner.
            if (q >= n)
                return false;
            if (!checkMediaFeature(s.mid(p + 1, q - p - 1)))
                return false;
            p = q + 1;
            expectTerm = false;
            continue;
        }
        int q = p;
        while (q < n && !s.at(q).isSpace() && s.at(q) != u'(')
            ++q;
        const QString word = s.mid(p, q - p);
        if (word == QLatin1String("and") || word == QLatin1String("or")) {
            if (expectTerm)
                return false;
            expectTerm = true;
        } else if (word == QLatin1String("not") || word == QLatin1String("only")) {
            // "not" and "only" stand before a term and leave expectTerm set, so a term still has
            // to follow.
            if (!expectTerm)
                return false;
        } else if (mediaTypes().contains(word)) {
            if (!expectTerm)
                return false;
            expectTerm = false;
        } else {
            return false;
        }
        p = q;
    }
    return !expectTerm;
}

} // namespace

bool CheckMediaQuery(const QString &prelude)
{
    // Cuts off the 6 characters of "@media", which the caller must have checked for. An empty list
    // is refused, so "@media {" is reported.
    const QString list = StripCssComments(prelude.mid(6)).trimmed().toLower();
    if (list.isEmpty())
        return false;
    // Queries are separated by commas outside parentheses.
    int depth = 0, start = 0;
    // Runs one step past the end, so the last query is handled like those before a comma. "screen,
    // print" is cut at 6 and at its end, 13, into "screen" and " print". A trailing comma leaves
    // an empty query, which fails.
    for (int i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list.at(i) == u'(')
            ++depth;
        else if (i < list.size() && list.at(i) == u')')
            --depth;
        else if (i == list.size() || (list.at(i) == u',' && depth == 0)) {
            if (!checkMediaCondition(list.mid(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

// --- entry points ------------------------------------------------------------------------

void ValidateCssBlock(const QString &text, const QString &profile, TCSSVldtnRslts &results,
                      int shift, bool &hasMessages, const QString &dataFolder)
{
    hasMessages = false;
    if (text.isEmpty())
        return;
    // Kept in a local variable so the profile stays alive for the whole run, even if another
    // thread reloads it meanwhile.
    const auto prof = CssProfile::load(dataFolder, profile);
    CssValidationRun run(*prof, CssColorNames(dataFolder), text.size());
    run.validate(text);
    results.reserve(results.size() + run.results.size());
    // Records are handed over last first, so within a block the results run from the end of the
    // text to its start. They are moved out, which is fine because run ends with this function.
    for (int i = run.results.size() - 1; i >= 0; --i) {
        TCSSVldtnRslt &r = run.results[i];
        // Turns positions within the block into positions in the page. For contents that begin at
        // 101 the shift is 100, and a start of 1 becomes 101.
        r.Start += shift;
        for (TVldtnMsg &m : r.Messages)
            m.Start += shift;
        results << std::move(r);
    }
    hasMessages = run.hasMessages;
}

void ValidateCssText(const QString &text, const QString &profile, bool htmlMode,
                     bool &nothingToCheck, const QString &dataFolder, TCSSVldtnRslts &results)
{
    results.clear();
    nothingToCheck = true;
    bool any = false;
    if (htmlMode) {
        int pos = 1;
        TMarkupBlock block;
        while (FindTagBlock(text, pos, QStringLiteral("style"), block)) {
            QString css = block.Contents;
            // Hiding wrappers; blanked out so positions stay those of the page.
            for (const char *w : {"/*<![CDATA[*/", "/*]]>*/", "<!--", "-->"}) {
                const QLatin1String wrap(w);
                // Overwrites the wrapper with as many blanks, "<!--" with four. The search can
                // resume at the same place because the blanks do not match again.
                for (int i = css.indexOf(wrap); i >= 0; i = css.indexOf(wrap, i))
                    css.replace(i, wrap.size(), QString(wrap.size(), u' '));
            }
            // A blank style block does not count as something to check, so a page with no others
            // leaves nothingToCheck true and results empty.
            if (!css.trimmed().isEmpty()) {
                nothingToCheck = false;
                bool has = false;
                ValidateCssBlock(css, profile, results, block.Position - 1, has, dataFolder);
                // has is set anew for each block, so it is gathered here; otherwise a last block
                // without messages would wipe out the earlier ones.
                any = any || has;
            }
            // Without progress the search would find the same block forever, so the loop ends.
            if (block.TagEnd <= pos)
                break;
            pos = block.TagEnd;
        }
    } else if (!text.trimmed().isEmpty()) {
        nothingToCheck = false;
        ValidateCssBlock(text, profile, results, 0, any, dataFolder);
    }
    // When no message was raised, the rule records are replaced by one summary record. Callers
    // therefore cannot count rules by the size of the list in that case.
    if (!nothingToCheck && !any) {
        TCSSVldtnRslt info;
        TVldtnMsg m;
        m.MsgType = msgInfo;
        m.MsgToShow = QStringLiteral("0 errors, 0 warnings");
        info.Messages << m;
        results = {info};
    }
}

void CountCssMessages(const TCSSVldtnRslts &results, int &errors, int &warnings)
{
    // Both counters are set here, so callers may pass uninitialised variables. Messages of type
    // msgInfo, such as the summary, count as neither.
    errors = warnings = 0;
    for (const TCSSVldtnRslt &r : results)
        for (const TVldtnMsg &m : r.Messages) {
            if (m.MsgType == msgError)
                ++errors;
            else if (m.MsgType == msgWarning)
                ++warnings;
        }
}

QString CssSummaryLine(const TCSSVldtnRslts &results)
{
    int errors, warnings;
    CountCssMessages(results, errors, warnings);
    // Only a count of exactly 1 takes the singular: "1 error, 0 warnings".
    return QStringLiteral("%1 %2, %3 %4")
        .arg(errors)
        .arg(errors == 1 ? QStringLiteral("error") : QStringLiteral("errors"))
        .arg(warnings)
        .arg(warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings"));
}

} // namespace language
