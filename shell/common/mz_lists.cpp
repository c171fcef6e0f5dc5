/*
 * Converts between lists of text lines and the forms they take elsewhere: escaped name=value
 * lines, dialog filters, text files and values in the settings store. EscapeValue, UnescapeValue
 * and SplitNameValue define the line format that the named storage and the filter conversion build
 * on. The store functions open a TRegistryAPI for the one call and turn an ERegistryException into
 * a false result. A list saved unescaped must be loaded escaped, and the other way round, or its
 * texts come back changed.
 */
#include "shell/common/mz_lists.h"

#include "foundation/myunicode.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace shell {

// The result holds no raw "=", tab or line break, which is what lets SplitNameValue cut at the
// first "=". For example, a=b\c becomes a\eb\\c.
QString EscapeValue(const QString &Text)
{
    QString out;
    out.reserve(Text.size() + 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '=':
            out += QStringLiteral("\\e");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            // Steps over the LF of a CR LF pair, so that the pair gives one "\n" and not two.
            if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reads in a single pass, so a doubled backslash is used up before the next character is looked
// at: \\n gives a backslash and the letter n, not a line break. A lone CR or LF that went through
// EscapeValue comes back as CR LF.
QString UnescapeValue(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= Text.size())
            break;
        switch (Text.at(i).unicode()) {
        case 'n':
            out += QStringLiteral("\r\n");
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'e':
            out += QLatin1Char('=');
            break;
        default:
            out += Text.at(i);
            break;
        }
    }
    return out;
}

// Line must not be the same string as Name, which is assigned before the value is cut out of Line.
void SplitNameValue(const QString &Line, QString &Name, QString &Value, bool Unescape)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    Name = eq < 0 ? Line : Line.left(eq);
    Value = eq < 0 ? QString() : Line.mid(eq + 1);
    // Unescaping comes after the cut, so an "=" restored from "\e" in the name is not taken for
    // the separator: a\eb=c gives the name a=b and the value c.
    if (Unescape) {
        Name = UnescapeValue(Name);
        Value = UnescapeValue(Value);
    }
}

void AddToHistoryList(QStringList &List, const QString &Text, int MaxCount,
                      Qt::CaseSensitivity Sensitivity)
{
    if (!Text.isEmpty()) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < List.size() && at < 0; ++i)
            if (List.at(i).compare(Text, Sensitivity) == 0)
                at = i;
        // An entry already at index 0 needs neither branch. With the list a, b, c and the text C
        // compared without case, c is found at 2 and the list becomes c, a, b; the stored spelling
        // wins over the new one.
        if (at > 0)
            List.move(at, 0);
        else if (at < 0)
            List.prepend(Text);
    }
    // Runs for an empty Text too, so such a call can serve to trim the list.
    if (MaxCount > 0)
        while (List.size() > MaxCount)
            List.removeLast();
}

QString GetCommaTextItem(const QString &CommaText, int Index)
{
    const QStringList items = foundation::SplitCommaText(CommaText);
    return Index >= 0 && Index < items.size() ? items.at(Index) : QString();
}

QString NameValuesToFilter(const QStringList &List)
{
    QString filter;
    QString name, value;
    for (const QString &line : List) {
        // Names and values are taken as they stand, without unescaping: Web=*.htm;*.html gives
        // Web|*.htm;*.html|.
        SplitNameValue(line, name, value);
        filter += name + QLatin1Char('|') + value + QLatin1Char('|');
    }
    return filter;
}

QStringList FilterToFileTypes(const QString &Filter)
{
    // The file dialog reads the masks from the last "(...)" of a name filter
    // and separates them with blanks.
    static const QRegularExpression ownMasks(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList types;
    const QStringList pieces = Filter.split(QLatin1Char('|'));
    // Pieces are read in pairs, and the empty piece after a closing "|" has no partner and is left
    // out. For example, Web (*.htm)|*.htm;*.html| splits into three pieces and gives the one entry
    // Web (*.htm *.html).
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QString name = pieces.at(i).trimmed();
        QStringList masks = pieces.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &mask : masks)
            mask = mask.trimmed();
        masks.removeAll(QString());
        if (name.isEmpty() && masks.isEmpty())
            continue;
        // A name without masks matches any file instead of yielding empty parentheses.
        if (masks.isEmpty())
            masks << QStringLiteral("*");
        name.remove(ownMasks);
        types << name + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return types;
}

bool LoadListFromFileIfExists(QStringList &List, const QString &FileName)
{
    // List keeps its old content when there is no such file.
    if (!QFileInfo(FileName).isFile())
        return false;
    const foundation::TEncoding *encoding = nullptr;
    bool detected = false;
    QString text = foundation::DecodeFileText(FileName, encoding, detected, false, 0);
    // CR LF has to be replaced before the lone CR, or each pair would become two line breaks and
    // add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    List = text.split(QLatin1Char('\n'));
    // A last line break ends the last line; it starts no empty one.
    if (!List.isEmpty() && List.last().isEmpty())
        List.removeLast();
    return true;
}

void UpgradeToolEntries(QStringList &List)
{
    // Traced on 1=Tidy=Clean,tidy: the value Tidy=Clean,tidy first becomes "Tidy=Clean",tidy and
    // then "Tidy","Clean",tidy.
    for (QString &line : List) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (eq < 0 || value.count(QLatin1Char(',')) != 1)
            break;
        value.prepend(QLatin1Char('"'));
        // The comma is handled before the "=", whose replacement adds a comma further left that
        // this search would find instead.
        value.replace(value.indexOf(QLatin1Char(',')), 1, QStringLiteral("\","));
        if (const qsizetype at = value.indexOf(QLatin1Char('=')); at >= 0)
            value.replace(at, 1, QStringLiteral("\",\""));
        line = line.left(eq + 1) + value;
    }
}

// ---------------------------------------------------------------------------
// The settings store

bool LoadHistoryListFromRegistry(QStringList &List, const QString &Key, bool UseFile)
{
    List.clear();
    try {
        foundation::TRegistryAPI reg(UseFile);
        if (!reg.OpenKeyReadOnly(Key))
            return false;
        // A key that opens but has no value "0" gives true with an empty list.
        for (int i = 0;; ++i) {
            const QString name = QString::number(i);
            if (!reg.ValueExists(name))
                break;
            List << reg.ReadString(name);
        }
        return true;
    } catch (const foundation::ERegistryException &) {
        // Drops the entries read before the failure, so the caller never gets part of a list.
        List.clear();
        return false;
    }
}

bool WriteHistoryListToRegistry(const QStringList &List, const QString &Key, bool UseFile,
                                int FirstIndex)
{
    try {
        foundation::TRegistryAPI reg(UseFile);
        if (!reg.OpenKey(Key, true))
            return false;
        // Without this, a shorter list would leave old values behind it: after 5 entries, writing
        // 3 would leave "3" and "4", which the loader would read on into.
        for (int i = 0; reg.ValueExists(QString::number(i)); ++i)
            reg.DeleteValue(QString::number(i));
        int n = 0;
        // With a, b, c and FirstIndex 2, the values are 0=c, 1=a and 2=b. An index out of range
        // matches no entry below either, so the list is written in its own order.
        if (FirstIndex >= 0 && FirstIndex < List.size())
            reg.WriteString(QString::number(n++), List.at(FirstIndex));
        for (int i = 0; i < List.size(); ++i)
            if (i != FirstIndex)
                reg.WriteString(QString::number(n++), List.at(i));
        return true;
    } catch (const foundation::ERegistryException &) {
        return false;
    }
}

void SaveHistoryListToRegistry(const QStringList &List, const QString &Key, bool UseFile,
                               int FirstIndex)
{
    // To empty a stored list, call WriteHistoryListToRegistry instead. The result is dropped here,
    // so a failed save goes unreported.
    if (!List.isEmpty())
        WriteHistoryListToRegistry(List, Key, UseFile, FirstIndex);
}

bool LoadNameValuesFromRegistry(QStringList &List, const QString &Key, bool Escape, bool UseFile)
{
    List.clear();
    try {
        foundation::TRegistryAPI reg(UseFile);
        if (!reg.OpenKeyReadOnly(Key))
            return false;
        QStringList names;
        reg.GetValueNames(names);
        // Every value counts: the store keeps only texts, and a text that
        // reads as a number ("100") is still an entry of the list.
        for (const QString &name : std::as_const(names)) {
            const QString value = reg.ReadString(name);
            List << (Escape ? EscapeValue(name) + QLatin1Char('=') + EscapeValue(value)
                            : name + QLatin1Char('=') + value);
        }
        return true;
    } catch (const foundation::ERegistryException &) {
        List.clear();
        return false;
    }
}

bool SaveNameValuesToRegistry(const QStringList &List, const QString &Key, bool Unescape,
                              bool UseFile)
{
    try {
        foundation::TRegistryAPI reg(UseFile);
        if (!reg.OpenKey(Key, true))
            return false;
        QStringList names;
        reg.GetValueNames(names);
        // The names were collected beforehand, so deleting does not disturb an enumeration in
        // progress. Entries missing from List thereby vanish from the key.
        for (const QString &name : std::as_const(names))
            reg.DeleteValue(name);
        QString name, value;
        for (const QString &line : List) {
            SplitNameValue(line, name, value, Unescape);
            // Skips blank lines and lines such as "=x", which have no name to store a value under.
            if (!name.isEmpty())
                reg.WriteString(name, value);
        }
        return true;
    } catch (const foundation::ERegistryException &) {
        return false;
    }
}

} // namespace shell
