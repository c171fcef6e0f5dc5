/*
 * Turns the definition files into plain row records that the inspector can show without touching a
 * widget. CSS rows come from the profile's property list, thinned by the browser support table;
 * tag rows come from one section of a tag definition file. Both paths end in makeRow, which
 * resolves the value type first and then lets RowEditorFor choose the editor from the written and
 * the resolved form. The files are read through CachedDataFile, whose null answer for a missing
 * file the readers turn into an empty row list.
 */
#include "webtools/inspector/inspectordefs.h"

#include "documents/completion/complists.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "language/langutil.h"

#include <QFileInfo>
#include <QHash>

namespace webtools {

namespace {

// Collects the names of the default number types once, on the first call, and keeps them for the
// life of the program.
const QStringList &numberTokens()
{
    static const QStringList tokens = [] {
        QStringList t;
        for (const TNumberType &n : DefaultNumberTypes())
            t << n.Name;
        return t;
    }();
    return tokens;
}

// The integer of a compat.ini value: "4+" is 4, the at sign and anything
// else that is no number 0.
int compatNumber(QString Value)
{
    Value = Value.trimmed();
    if (Value.endsWith(u'+'))
        Value.chop(1);
    bool ok = false;
    const int n = Value.toInt(&ok);
    return ok ? n : 0;
}

// GetAttributeValueType fills both Icon and Resolved, so it has to run before RowEditorFor, which
// decides mainly on Resolved. Color is tested on the definition as written, so a type that only
// resolves to "<color>" gets no swatch.
TRowDef makeRow(const foundation::TMemDataFile &File, const QString &Name,
                const QString &Definition, const QString &Group, bool CssMode)
{
    TRowDef row;
    row.Name = Name;
    row.Definition = Definition;
    row.Group = Group;
    language::GetAttributeValueType(File, Definition, row.Icon, 0, row.Resolved);
    row.Editor = RowEditorFor(Definition, row.Resolved, CssMode);
    row.Vendor = Name.startsWith(u'-');
    row.Color = Definition.contains(QLatin1String("<color>"));
    return row;
}

} // namespace

// The order of the tests matters. Resolved settles free text and lists first; what is left is a
// single "<...>" type, and that is looked up by Definition. A definition that resolves to
// "<color>|inherit" therefore becomes a List because of the bar, while a lone "<color>" gets the
// colour button. A type that is not in the table falls back to Text.
TRowEditor RowEditorFor(const QString &Definition, const QString &Resolved, bool CssMode)
{
    // Our tag definitions write "text" for an attribute that takes any text.
    if (Resolved.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0 || Resolved.isEmpty())
        return TRowEditor::Text;
    if (Resolved.contains(u'|') || !Resolved.contains(u'<') || numberTokens().contains(Resolved))
        return TRowEditor::List;
    static const QHash<QString, TRowEditor> byType = {
        {"<url>", TRowEditor::Url},
        {"<imageurl>", TRowEditor::ImageUrl},
        {"<color>", TRowEditor::Color},
        {"<text-shadow>", TRowEditor::TextShadow},
        {"<box-shadow>", TRowEditor::BoxShadow},
        {"<gradient>", TRowEditor::Gradient},
        {"<event>", TRowEditor::Text},
        {"<boolean>", TRowEditor::Boolean},
        {"<style>", TRowEditor::Style},
        {"<class>", TRowEditor::ClassList},
        {"<id>", TRowEditor::IdList},
    };
    // Handled outside the table because the same definition gives a button in CSS rows and a
    // drop-down list in tag rows.
    if (Definition == QLatin1String("<font>"))
        return CssMode ? TRowEditor::Font : TRowEditor::FontList;
    return byType.value(Definition, TRowEditor::Text);
}

// Without a profile the result still carries the default number types and HasCompat, but no groups
// or rows. Without a support table no vendor property is filtered out, since
// IsSupersededVendorProperty answers false for a null table.
TCssRows ReadCssRows(const QString &ProfileFile, const QString &CompatFile)
{
    TCssRows rows;
    rows.NumberTypes = DefaultNumberTypes();
    const auto profile = CachedDataFile(ProfileFile);
    const auto compat = QFileInfo::exists(CompatFile) ? CachedDataFile(CompatFile) : nullptr;
    rows.HasCompat = bool(compat);
    if (!profile)
        return rows;
    // Replaces the type string of each number type with its entry in "%units"; a missing entry
    // leaves it empty.
    for (TNumberType &t : rows.NumberTypes)
        t.Typestr = profile->ReadString(QStringLiteral("%units"), t.Name, QString());

    QStringList lines;
    profile->ReadSectionValues(QStringLiteral("%groups"), lines);
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without an id before the equals sign are dropped.
        if (eq > 0)
            rows.Groups.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    QStringList properties;
    profile->ReadSectionValues(QStringLiteral("%properties"), properties);
    rows.Rows.reserve(size_t(properties.size()));
    for (const QString &entry : std::as_const(properties)) {
        const QString name = entry.trimmed();
        if (name.isEmpty() || name.startsWith(u';') ||
            IsSupersededVendorProperty(compat.get(), name))
            continue;
        QString value = profile->ReadString(name, QStringLiteral("value"), QString());
        const QString group = profile->ReadString(name, QStringLiteral("group"), QString());
        // Must be read before the marker is removed below, because it decides whether
        // sub-properties are looked for.
        const bool mixed = value.startsWith(QLatin1String("<mixed>"));
        // Takes the marker out so that it does not show up as a list choice: "<mixed>|auto"
        // becomes "auto", the 8 characters being the marker and its bar.
        if (const qsizetype at = value.indexOf(QLatin1String("<mixed>|")); at >= 0)
            value.remove(at, 8);
        else if (value == QLatin1String("<mixed>"))
            value.clear();
        TRowDef row = makeRow(*profile, name, value, group, true);
        if (mixed) {
            // Sub-properties are numbered from sub1, and the first missing number ends the search,
            // so a gap hides the entries after it. An entry without a comma is skipped but does
            // not stop the count.
            for (int n = 1;; ++n) {
                const QString key = QStringLiteral("sub%1").arg(n);
                if (!profile->ValueExists(name, key))
                    break;
                const QString sub = profile->ReadString(name, key, QString());
                const qsizetype comma = sub.indexOf(u',');
                if (comma < 0)
                    continue;
                // Only the first comma separates name and definition; later ones stay in the
                // definition. The group of a sub-row is the name of its shorthand.
                row.Subs.push_back(makeRow(*profile, sub.left(comma).trimmed(),
                                           sub.mid(comma + 1).trimmed(), name, true));
            }
            row.Shorthand = !row.Subs.empty();
        }
        rows.Rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TRowDef> ReadHtmlRows(const QString &DefinitionFile, const QString &TagName,
                                  bool UpperCaseNames)
{
    std::vector<TRowDef> rows;
    const auto defs = CachedDataFile(DefinitionFile);
    if (!defs || TagName.isEmpty())
        return rows;
    QStringList lines;
    defs->ReadSectionValues(TagName.toUpper(), lines);
    // Macros are expanded before sorting, so that the attributes they bring in are sorted with the
    // rest. A name that still contains "%" afterwards gives no row.
    language::ExpandTagDefinitionMacros(*defs, lines);
    language::SortAttributesEventsLast(lines);
    QStringList seen;
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        const QString rawName = (eq < 0 ? line : line.left(eq)).trimmed();
        if (rawName.isEmpty() || rawName.contains(u'%') || rawName.startsWith(u'#'))
            continue;
        QString name = language::StripAttributeFlags(rawName);
        // Of names that differ only in case the first one in sorted order wins.
        name = UpperCaseNames ? name.toUpper() : name.toLower();
        // "data-" stands for a family of attributes, not for one.
        if (name.endsWith(u'-') || seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        rows.push_back(makeRow(*defs, name, eq < 0 ? QString() : line.mid(eq + 1).trimmed(),
                               QString(), false));
    }
    return rows;
}

// Keeps the values as text, since "@" and "4+" mean something to the support strip that a number
// would lose.
TCompatStatus ReadCompatStatus(const foundation::TMemDataFile &Compat, const QString &Property)
{
    TCompatStatus status;
    for (int i = 0; i < 6; ++i)
        status.Values[i] =
            Compat.ReadString(Property, QLatin1String(TCompatStatus::Codes[i]), QStringLiteral("0"))
                .trimmed();
    return status;
}

// Cuts the prefix at the second dash: "-webkit-border-radius" is looked up as "border-radius". A
// plain name without a section in the table keeps the prefixed row.
bool IsSupersededVendorProperty(const foundation::TMemDataFile *Compat, const QString &Name)
{
    if (!Compat || Name.isEmpty() || !Name.startsWith(u'-'))
        return false;
    const qsizetype dash = Name.indexOf(u'-', 1);
    if (dash < 0)
        return false;
    const QString plain = Name.mid(dash + 1);
    if (plain.isEmpty() || !Compat->SectionExists(plain))
        return false;
    const TCompatStatus s = ReadCompatStatus(*Compat, plain);
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = compatNumber(s.Values[i]);
        // A value of "0", "@" or other text that is no number counts as 0, and one such browser is
        // enough to keep the prefixed row.
        if (v[i] <= 0)
            return false;
    }
    // CH, IE, FF, SF, iP, OP.
    return v[0] <= 45 && v[1] <= 11 && v[2] <= 40 && v[3] <= 9 && v[4] <= 9 && v[5] <= 31;
}

std::shared_ptr<const foundation::TMemDataFile> CachedDataFile(const QString &FileName)
{
    // A missing or unreadable file means no rows, not an empty profile.
    if (!QFileInfo(FileName).isFile())
        return nullptr;
    try {
        // The namespace is needed here: unqualified, the call would find this very function and
        // recurse.
        return documents::CachedDataFile(FileName);
    } catch (const foundation::EDataFileError &) {
        return nullptr;
    }
}

QString CssProfileFile()
{
    return documents::CssProfilePath();
}

QString CompatFile()
{
    // The folder is joined without a separator, so DefinitionFolder has to end in a slash.
    return documents::DefinitionFolder() + QStringLiteral("cssdefs/compat.ini");
}

QString TagDefinitionFile(const QString &Spec)
{
    return documents::DefinitionFolder() + QStringLiteral("mldefs/") + Spec +
           QStringLiteral(".ini");
}

} // namespace webtools
