/*
 * Edits font-family stacks as plain text, builds the address and markup that load a web font, and
 * reads the catalogue of such fonts. The stack functions hold no state: each takes a stack and
 * returns a new string, a list or an answer. AddFont, RemoveFont and StackHasFont compare names
 * through StripFontQuotes and in lower case, so quoting and case do not make two fonts differ. For
 * a web font, WebFontAddress makes the address, WebFontImport wraps it in an import line and
 * ImportToLinkTag turns that line into a link element.
 */
#include "webtools/pickers/fontstack.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace webtools {

const QStringList &GenericFontFamilies()
{
    static const QStringList list = {QStringLiteral("serif"),     QStringLiteral("sans-serif"),
                                     QStringLiteral("cursive"),   QStringLiteral("fantasy"),
                                     QStringLiteral("monospace"), QStringLiteral("system-ui")};
    return list;
}

QString StripFontQuotes(const QString &Entry)
{
    const QString t = Entry.trimmed();
    if (t.startsWith(u'"') || t.startsWith(u'\''))
        return t.mid(1, t.size() - 2).trimmed();
    return t;
}

QStringList FontStackEntries(const QString &Stack)
{
    QStringList out;
    // Commas inside quotes belong to the name.
    QString current;
    // A null quote means the scan is outside quotes; otherwise it holds the character that must
    // close them. An apostrophe inside double quotes is therefore ordinary text.
    QChar quote;
    for (const QChar c : Stack) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u',') {
            // The quotes are still in current at this point, because StripFontQuotes needs to see
            // them to remove them.
            if (!StripFontQuotes(current).isEmpty())
                out << StripFontQuotes(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!StripFontQuotes(current).isEmpty())
        out << StripFontQuotes(current);
    return out;
}

QString QuoteFontName(const QString &Family)
{
    const QString f = Family.trimmed();
    // A comma or an apostrophe left bare would be taken by the scanners here as the end of the
    // entry or the start of a quoted part.
    if (f.contains(u' ') || f.contains(u',') || f.contains(u'\''))
        return u'"' + QString(f).replace(u'"', QStringLiteral("\\\"")) + u'"';
    return f;
}

bool StackHasFont(const QString &Stack, const QString &Font)
{
    const QString f = StripFontQuotes(Font).toLower();
    for (const QString &e : FontStackEntries(Stack))
        if (e.toLower() == f)
            return true;
    return false;
}

QString AddFont(const QString &Stack, const QString &Font)
{
    // An empty or already present font returns the stack exactly as it came, without trimming it.
    if (StripFontQuotes(Font).isEmpty() || StackHasFont(Stack, Font))
        return Stack;
    // Stripping first and quoting again gives one style of quotes: adding 'Open Sans' to Arial
    // gives Arial, "Open Sans".
    const QString name = QuoteFontName(StripFontQuotes(Font));
    return Stack.trimmed().isEmpty() ? name : Stack.trimmed() + QStringLiteral(", ") + name;
}

QString RemoveFont(const QString &Stack, const QString &Font)
{
    // The scan is repeated here instead of using FontStackEntries, since that drops the quotes and
    // the kept entries must stay as written.
    const QString f = StripFontQuotes(Font).toLower();
    QStringList kept;
    QString current;
    QChar quote;
    auto flush = [&] {
        // Every matching entry is dropped, not just the first, and blank entries go with them.
        if (!current.trimmed().isEmpty() && StripFontQuotes(current).toLower() != f)
            kept << current.trimmed();
        current.clear();
    };
    for (const QChar c : Stack) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u',') {
            flush();
            continue;
        }
        current += c;
    }
    // The last entry has no comma after it, so it has to be flushed by hand.
    flush();
    return kept.join(QStringLiteral(", "));
}

QString SetGenericFamily(const QString &Stack, const QString &Generic)
{
    QString s = Stack;
    // Removing all six first also moves a family that is already present to the end: Arial, serif,
    // Verdana with serif becomes Arial, Verdana, serif. An empty Generic just leaves the stack
    // without one, because AddFont then adds nothing.
    for (const QString &g : GenericFontFamilies())
        s = RemoveFont(s, g);
    return AddFont(s, Generic);
}

QString FavouriteFontsList(const QStringList &Stacks)
{
    QStringList fonts;
    // Repeated fonts are kept, so one that stands in two stacks appears twice in the result.
    for (const QString &stack : Stacks)
        for (const QString &part : stack.split(u','))
            if (const QString f = QString(part).remove(u'"').trimmed(); !f.isEmpty())
                fonts << f;
    return fonts.join(u',');
}

QString WebFontAddress(const QString &Family, const QStringList &Styles, const QString &Subset)
{
    QString family = StripFontQuotes(Family);
    // Only letters, digits and blanks make a family name; anything else would
    // change what the address asks for.
    family.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ]")));
    QString address = QStringLiteral("https://fonts.googleapis.com/css?family=") +
                      family.simplified().replace(u' ', u'+');
    // Styles follow the family after a colon. Open Sans with style 700 and subset greek ends in
    // family=Open+Sans:700&subset=latin,greek.
    if (!Styles.isEmpty())
        address += u':' + Styles.join(u',');
    // Latin is left out when it is the only subset and is named along with another one.
    if (!Subset.isEmpty() && Subset != QLatin1String("latin"))
        address += QStringLiteral("&subset=latin,") + Subset;
    return address;
}

QString WebFontImport(const QString &Address)
{
    QString code = QStringLiteral("@import url(") + QString(Address).replace(u' ', u'+') +
                   QStringLiteral(");");
    // A family asked for in its regular style only needs no style list.
    if (const qsizetype at = code.indexOf(QLatin1String(":regular)")); at >= 0)
        code.replace(at, 9, QStringLiteral(")"));
    if (const qsizetype at = code.indexOf(QLatin1String(":regular&")); at >= 0)
        code.replace(at, 9, QStringLiteral("&"));
    return code;
}

QString ImportToLinkTag(const QString &ImportCode, bool Xhtml)
{
    QString address = ImportCode;
    // Each part of the wrapper is removed only if found, so a bare address passes through as it
    // is. The counts 12 and 2 are the lengths of the searched texts.
    if (const qsizetype at = address.indexOf(QLatin1String("@import url(")); at >= 0)
        address.remove(at, 12);
    if (const qsizetype at = address.indexOf(QLatin1String(");")); at >= 0)
        address.remove(at, 2);
    // The address lands in a quoted attribute, so the & before subset has to become &amp; and a
    // double quote must not end the value.
    address = address.trimmed().toHtmlEscaped();
    return QStringLiteral("<link href=\"") + address +
           QStringLiteral("\" rel=\"stylesheet\" type=\"text/css\"") +
           (Xhtml ? QStringLiteral(" />") : QStringLiteral(">"));
}

namespace {

bool readEntry(const QJsonValue &Value, TWebFont &Out)
{
    if (!Value.isObject())
        return false;
    const QJsonObject o = Value.toObject();
    // A family that is missing or not a string reads as empty text, so the entry is refused before
    // Out is changed.
    const QString family = o.value(QLatin1String("family")).toString().trimmed();
    if (family.isEmpty())
        return false;
    Out = TWebFont{};
    Out.Family = family;
    Out.Category = o.value(QLatin1String("category")).toString();
    for (const QJsonValue &s : o.value(QLatin1String("styles")).toArray())
        if (s.isString())
            Out.Styles << s.toString();
    for (const QJsonValue &s : o.value(QLatin1String("subsets")).toArray())
        if (s.isString())
            Out.Subsets << s.toString();
    // An entry that is accepted has at least one style.
    if (Out.Styles.isEmpty())
        Out.Styles << QStringLiteral("regular");
    return true;
}

} // namespace

QList<TWebFont> LoadWebFontCatalogue(const QString &FileName, int *Skipped)
{
    QList<TWebFont> out;
    int skipped = 0;
    QFile file(FileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        // A well-formed array is read in one go. Anything else, even valid JSON that is no array,
        // falls to the reading by lines.
        if (error.error == QJsonParseError::NoError && doc.isArray()) {
            for (const QJsonValue &v : doc.array()) {
                TWebFont f;
                if (readEntry(v, f))
                    out << f;
                else
                    ++skipped;
            }
        } else {
            // One broken entry must not cost the rest: read the entries one
            // line at a time.
            for (QByteArray line : data.split('\n')) {
                line = line.trimmed();
                // The comma that separates array entries is not part of the object and would make
                // the line fail to parse alone.
                if (line.endsWith(','))
                    line.chop(1);
                if (line.isEmpty() || line == "[" || line == "]")
                    continue;
                const QJsonDocument one = QJsonDocument::fromJson(line, &error);
                TWebFont f;
                // object() gives an empty object when the line holds something else, so readEntry
                // can be called before isObject is checked.
                if (error.error == QJsonParseError::NoError && readEntry(one.object(), f) &&
                    one.isObject())
                    out << f;
                else
                    ++skipped;
            }
        }
    }
    // The count is written even when the file did not open; it is then 0.
    if (Skipped)
        *Skipped = skipped;
    return out;
}

} // namespace webtools
