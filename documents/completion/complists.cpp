/*
 * Fills completion lists for markup and style sheets from ini-style definition files, and searches
 * the list once it is open. Definition files come through a cache that reloads them when they
 * change on disk; the fill functions read sections of such a file, turn value types into words or
 * chooser captions, and write the result into a TCompletionItems. An entry has a shown text, which
 * may carry RTF-like markup, and a plain code text that stands for it on insertion. The search
 * compares what the user typed with these texts, so the markup helpers and the search must agree
 * on the format.
 */
#include "documents/completion/complists.h"

#include "documents/window/childdoc.h"
#include "foundation/colorutils.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "foundation/services.h"
#include "language/langutil.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace documents {

// --- items ---------------------------------------------------------------------------

void TCompletionItems::clear()
{
    Display.clear();
    Code.clear();
    Images.clear();
}

// The three containers are parallel: index i in Display, Code and Images is one entry. Changing
// one of them alone shifts texts against their codes and pictures, so additions and removals go
// through these methods.
void TCompletionItems::add(const QString &DisplayText, const QString &CodeText, int Image)
{
    Display << DisplayText;
    Code << CodeText;
    Images.push_back(Image);
}

void TCompletionItems::insert(int At, const QString &DisplayText, const QString &CodeText,
                              int Image)
{
    // Clamped so that a position past the end appends and a negative one goes to the front; the
    // same index then serves all three containers.
    At = std::clamp(At, 0, size());
    Display.insert(At, DisplayText);
    Code.insert(At, CodeText);
    Images.insert(Images.begin() + At, Image);
}

void TCompletionItems::removeAt(int At)
{
    // An index outside the list is ignored, which also covers an empty list.
    if (At < 0 || At >= size())
        return;
    Display.removeAt(At);
    Code.removeAt(At);
    Images.erase(Images.begin() + At);
}

// The braces and control words are markup for the popup. PlainItemText undoes them: "{\rtf\b
// Number... }" loses "\rtf" and "\b ", then the braces, and after trimming is "Number..." again.
QString BoldItem(const QString &Text)
{
    return QStringLiteral("{\\rtf\\b ") + Text + QStringLiteral(" }");
}

// The shown text starts with a grey bar, so stripped of its markup it reads "| name  file.css". A
// search by prefix would meet the bar first, which is why FindPopupItem compares the code text of
// entries that start with a brace.
QString FileItem(const QString &Name, const QString &FileName)
{
    return QStringLiteral("{\\colortbl\\red128\\green128\\blue128}{\\rtf\\cf0 | }{\\rtf\\b ") +
           Name + QStringLiteral("}  {\\cf0 ") + QFileInfo(FileName).fileName() +
           QStringLiteral("}");
}

// The name stays in front of the markup, so a comparison by prefix still meets the name first.
// Without a description no markup is added.
QString DescribedItem(const QString &Name, const QString &Description)
{
    if (Description.isEmpty())
        return Name;
    return Name + QStringLiteral("{\\colortbl\\red128\\green128\\blue128} {\\cf0  - ") +
           Description + QStringLiteral(" }");
}

QString PlainItemText(const QString &Display)
{
    if (!Display.startsWith(u'{'))
        return Display;
    // The colour table goes first, as a whole group: stripping control words alone would leave its
    // semicolons or spaces in the text. The second pattern also takes the one blank that ends a
    // control word, so "\cf0 " disappears completely.
    static const QRegularExpression colorTable(QStringLiteral("\\{\\\\colortbl[^}]*\\}"));
    static const QRegularExpression control(QStringLiteral("\\\\[a-z]+\\d* ?"));
    QString s = Display;
    s.remove(colorTable);
    s.remove(control);
    s.remove(u'{');
    s.remove(u'}');
    return s.trimmed();
}

// --- definition files ----------------------------------------------------------------

std::shared_ptr<const foundation::TMemDataFile> CachedDataFile(const QString &Path)
{
    // One loaded file with the size and modification time it had when loaded; a difference in
    // either one causes a reload.
    struct TEntry {
        std::shared_ptr<const foundation::TMemDataFile> File;
        qint64 Size = -1;
        QDateTime Modified;
    };
    static QMutex mutex;
    static QHash<QString, TEntry> cache;
    const QFileInfo info(Path);
    // A missing file gets size -1 and a null time. Its entry is therefore kept like the others and
    // is loaded again once the file appears.
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    QMutexLocker lock(&mutex);
    // The reference points into the hash, so it may be used only while the lock is held. Loading
    // also happens under the lock, which keeps two threads from loading the same path twice.
    TEntry &e = cache[Path];
    if (!e.File || e.Size != size || e.Modified != modified) {
        e.File = std::make_shared<const foundation::TMemDataFile>(Path);
        e.Size = size;
        e.Modified = modified;
    }
    // Callers share ownership, so a file object they still hold stays valid after a reload has
    // replaced it in the cache.
    return e.File;
}

// Returns a reference to assign to: a non-empty folder replaces the "data/" folder beside the
// program. It must end with a slash, because the paths are built by plain appending.
QString &DefinitionFolderOverride()
{
    static QString folder;
    return folder;
}

QString DefinitionFolder()
{
    const QString &set = DefinitionFolderOverride();
    return set.isEmpty() ? foundation::GetExeDir() + QStringLiteral("data/") : set;
}

QString TagDefinitionPath(int DocType)
{
    // The configured specification is the fallback. SVG documents use "HTML 5" regardless of it,
    // and otherwise the GetCurrentHtmlSpec service decides when it is set. "HTML 5" gives
    // "mldefs/HTML 5.ini" below the definition folder.
    QString spec = foundation::Options.HTML.HTMLSpec;
    if (DocType == dtSVG)
        spec = QStringLiteral("HTML 5");
    else if (const auto &current = foundation::DocumentServices().GetCurrentHtmlSpec)
        spec = current();
    return DefinitionFolder() + QStringLiteral("mldefs/") + spec + QStringLiteral(".ini");
}

QString CssProfilePath()
{
    QString spec = foundation::Options.CSS.CSSSpec;
    if (spec.isEmpty())
        spec = QStringLiteral("CSS Actual");
    return DefinitionFolder() + QStringLiteral("cssdefs/") + spec + QStringLiteral(".ini");
}

// --- markup --------------------------------------------------------------------------

namespace {

// Blank lines are dropped here, but lines starting with ";" are not filtered; callers that need
// them gone test for them.
QStringList sectionLines(const foundation::TMemDataFile &File, const QString &Section)
{
    QStringList lines;
    File.ReadSectionValues(Section, lines);
    lines.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
    return lines;
}

// Cuts at the first "=", so a value may itself contain "=". For "href=<url>" the name is "href"
// and lineValue gives "<url>"; a line without "=" is all name and has an empty value.
QString lineName(const QString &Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? Line : Line.left(eq);
}

QString lineValue(const QString &Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    return eq < 0 ? QString() : Line.mid(eq + 1);
}

// Tag sections are looked up in upper case, so the tag may be passed in the case the document
// uses. Macros are expanded before the lines are searched or shown, since attributes may come from
// them.
QStringList expandedTagSection(const foundation::TMemDataFile &Defs, const QString &Tag)
{
    QStringList lines = sectionLines(Defs, Tag.toUpper());
    language::ExpandTagDefinitionMacros(Defs, lines);
    return lines;
}

} // namespace

void FillTagList(const foundation::TMemDataFile &Defs, bool Svg, bool DropVoid,
                 const TMarkupListOptions &Options, TCompletionItems &Items,
                 const QStringList &LibraryTags, const QString &Parent)
{
    Items.clear();
    QStringList tags =
        sectionLines(Defs, Svg ? QStringLiteral("%svgtags") : QStringLiteral("%tags"));
    // Inside text (a paragraph, a heading, a span) only the elements that may
    // stand in text fit; a block element there would end the paragraph.
    if (!Svg && !Parent.isEmpty() &&
        Defs.ReadString(Parent.toUpper(), QStringLiteral("%content"), QString())
                .compare(QLatin1String("phrasing"), Qt::CaseInsensitive) == 0) {
        // If the file has no such section the list stays unfiltered; filtering against an empty
        // list would remove everything.
        QStringList phrasing = sectionLines(Defs, QStringLiteral("%phrasing"));
        if (!phrasing.isEmpty())
            tags.removeIf([&phrasing](const QString &t) {
                return !phrasing.contains(t.trimmed(), Qt::CaseInsensitive);
            });
    }
    // Library tags join after the phrasing filter, so they are offered inside text as well.
    // Sorting happens only when there are some; otherwise the order of the definition file stands.
    if (!LibraryTags.isEmpty()) {
        for (const QString &t : LibraryTags)
            if (!tags.contains(t, Qt::CaseInsensitive))
                tags << t;
        tags.sort(Qt::CaseInsensitive);
    }
    if (DropVoid)
        tags.removeIf([&Defs](const QString &t) {
            // Only an explicit "%endtag" of 0 marks an element without a closing tag. A tag with
            // no such value, such as a library tag the file does not know, stays in the list.
            return Defs.ValueExists(t.toUpper(), QStringLiteral("%endtag")) &&
                   Defs.ReadInteger(t.toUpper(), QStringLiteral("%endtag"), 1) == 0;
        });
    for (const QString &t : std::as_const(tags)) {
        int code = 0;
        QString resolved;
        language::GetAttributeValueType(Defs, t, code, 1, resolved);
        // SVG names keep their defined case whatever the setting says, because SVG element names
        // are case-sensitive ("linearGradient").
        const QString name = (!Options.UpperCaseTags && !Svg) ? t.toLower() : t;
        Items.add(name, name, code);
    }
}

// The order of the file is kept on purpose: used as the Preferred argument of FindPopupItem, an
// earlier name wins over a later one.
QStringList CommonNames(const foundation::TMemDataFile &File)
{
    QStringList names;
    for (const QString &l : sectionLines(File, QStringLiteral("%common")))
        if (!l.trimmed().startsWith(u';'))
            names << l.trimmed();
    return names;
}

void FillAttributeList(const foundation::TMemDataFile &Defs, const QString &Tag,
                       const TMarkupListOptions &Options, TCompletionItems &Items,
                       const QStringList &LibraryAttributes)
{
    Items.clear();
    QStringList lines = expandedTagSection(Defs, Tag);
    // Event attributes go last here, but adding library attributes sorts the whole list again by
    // name, which gives up that order.
    language::SortAttributesEventsLast(lines);
    if (!LibraryAttributes.isEmpty()) {
        lines << LibraryAttributes;
        lines.sort(Qt::CaseInsensitive);
    }
    const bool lower = Options.lowerCaseNames();
    for (const QString &line : std::as_const(lines)) {
        const QString name = lineName(line).trimmed();
        // Names with "%" are settings of the tag, such as "%endtag" or "%content", not attributes.
        if (name.isEmpty() || name.contains(u'%'))
            continue;
        const QString type = lineValue(line).trimmed();
        const QString stripped = language::StripAttributeFlags(name);
        // Only the shown name follows the case setting: the inserted one keeps
        // the case it is defined with (SVG's "viewBox" is not "viewbox").
        const QString shown = lower ? stripped.toLower() : stripped;
        // The prefix carries the attribute's kind along with the code text: "disabled=<boolean>"
        // is shown as "disabled" but has the code "#bool#disabled". FindPopupItem removes both
        // prefixes before comparing, so a new prefix must be added there too.
        QString code = stripped;
        if (type.compare(QLatin1String("<boolean>"), Qt::CaseInsensitive) == 0)
            code.prepend(QStringLiteral("#bool#"));
        else if (type.compare(QLatin1String("<noex>"), Qt::CaseInsensitive) == 0)
            code.prepend(QStringLiteral("#noex#"));
        int image = 0;
        QString resolved;
        language::GetAttributeValueType(Defs, type, image, 0, resolved);
        // The flag is tested on the name as the file has it, not on the stripped one.
        const bool required = name.contains(QLatin1String(",r"));
        Items.add(required ? BoldItem(shown) : shown, code, image);
    }
}

QStringList GenericFontFamilies()
{
    return {QStringLiteral("serif"),   QStringLiteral("sans-serif"), QStringLiteral("cursive"),
            QStringLiteral("fantasy"), QStringLiteral("monospace"),  QStringLiteral("system-ui")};
}

// A name goes without quotes only if it consists of letters, digits and hyphens and does not start
// with a digit. "Arial" stays as it is; "Open Sans" is quoted for its blank, and an empty name
// becomes a pair of quotes.
QString CssFontFamilyName(const QString &Family)
{
    bool plain = !Family.isEmpty() && !Family.front().isDigit();
    for (const QChar c : Family)
        plain = plain && (c.isLetterOrNumber() || c == u'-');
    return plain ? Family : u'"' + Family + u'"';
}

namespace {

// Ties a value type to the caption of its entry. The caption is also the entry's code text and is
// compared literally elsewhere, as with "Choose Color..." in FillCssValueList, so both places must
// change together.
struct TChooser {
    const char *Type;
    const char *Caption;
};
// The value types that open a dialog instead of inserting a word.
constexpr TChooser kChoosers[] = {
    {"<number>", "Number..."},
    {"<length>", "Length..."},
    {"<time>", "Time..."},
    {"<angle>", "Angle..."},
    {"<flex>", "Flex factor..."},
    {"<resolution>", "Resolution..."},
    {"<imageurl>", "Choose Image..."},
    {"<url>", "Choose URL..."},
    {"<color>", "Choose Color..."},
    {"<percentage>", "Percentage..."},
    {"<frequency>", "Frequency..."},
    {"<semitones>", "Semitones..."},
    {"<decibel>", "Decibel..."},
    {"<text-shadow>", "Text Shadow..."},
    {"<box-shadow>", "Box Shadow..."},
    {"<gradient>", "Gradient..."},
};

// An empty result means the type has no dialog; callers then treat the piece as an ordinary word
// or type name.
QString chooserCaption(const QString &Type)
{
    for (const TChooser &c : kChoosers)
        if (Type.compare(QLatin1String(c.Type), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c.Caption);
    return {};
}

// These types describe free text or structure and have no word to offer, so they produce no entry.
bool isSilentType(const QString &Type)
{
    static const QStringList silent = {
        QStringLiteral("<string>"), QStringLiteral("<ident>"), QStringLiteral("<bracketed-ident>"),
        QStringLiteral("<slash>"), QStringLiteral("<multiple-values>")};
    return silent.contains(Type, Qt::CaseInsensitive);
}

// Adds the pieces of a value text: choosers bold at the top in the order met,
// everything else plain at the end, nothing twice.
void addValueTypeItems(const QString &Text, TCompletionItems &Items, int &ChooserIndex)
{
    // ChooserIndex counts the choosers at the top and is carried from call to call. Starting at 0,
    // "auto|<length>|<percentage>" gives "Length...", "Percentage...", "auto" and leaves the index
    // at 2, where the next chooser goes.
    for (const QString &raw : Text.split(u'|', Qt::SkipEmptyParts)) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty() || isSilentType(piece))
            continue;
        const QString caption = chooserCaption(piece);
        if (!caption.isEmpty()) {
            // Looked up in Code because Display holds the caption inside bold markup and would not
            // match.
            if (Items.Code.contains(caption))
                continue;
            Items.insert(ChooserIndex++, BoldItem(caption), caption);
        } else if (!Items.Display.contains(piece)) {
            Items.add(piece, piece);
        }
    }
}

} // namespace

void FillTypeValueList(const foundation::TMemDataFile &Defs, const QString &Type,
                       const TMarkupListOptions &Options, TCompletionItems &Items)
{
    Items.clear();
    const QString lower = Type.trimmed().toLower();
    if (lower == QLatin1String("<imageurl>") || lower == QLatin1String("<url>") ||
        lower == QLatin1String("<color>")) {
        const QString caption = chooserCaption(lower);
        Items.add(BoldItem(caption), caption);
        return;
    }
    if (lower == QLatin1String("<font>")) {
        QStringList fonts = QFontDatabase::families();
        for (const QString &g : GenericFontFamilies())
            if (!fonts.contains(g))
                fonts << g;
        for (const QString &f : std::as_const(fonts))
            Items.add(f, f);
        return;
    }
    // A type text without "<" that the file does not define is taken as the values themselves:
    // "left|right" gives two entries. An undefined type in angle brackets gives an empty list.
    QString definition = Defs.ReadString(QStringLiteral("%types"), Type, QString());
    if (definition.isEmpty() && !Type.contains(u'<'))
        definition = Type;
    // A piece that names a type stands for that type's values, one level deep.
    for (const QString &piece : definition.split(u'|', Qt::SkipEmptyParts))
        for (const QString &value : Defs.ReadString(QStringLiteral("%types"), piece, piece)
                                        .split(u'|', Qt::SkipEmptyParts))
            if (!Items.Code.contains(value))
                Items.add(value, value);
    // Only the shown texts change case; the code texts keep the spelling of the file.
    if (Options.lowerCaseNames())
        for (QString &d : Items.Display)
            d = d.toLower();
}

// False means the tag does not define the attribute. True says it does, though the list may still
// be empty, for instance for "class" without a source of names.
bool FillAttributeValueList(const foundation::TMemDataFile &Defs, const QString &Tag,
                            const QString &Attribute, const TMarkupListOptions &Options,
                            const TNamedItemSource &ClassesAndIds, TCompletionItems &Items)
{
    Items.clear();
    const QStringList lines = expandedTagSection(Defs, Tag);
    QString type;
    bool found = false;
    for (const QString &line : lines) {
        const QString name = language::StripAttributeFlags(lineName(line).trimmed());
        if (name.compare(Attribute, Qt::CaseInsensitive) == 0) {
            type = lineValue(line).trimmed();
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    const QString attr = Attribute.toLower();
    if (attr == QLatin1String("class") || attr == QLatin1String("id")) {
        // The flag passed to the source is true for ids and false for classes. Their definition
        // type is not consulted, since the names come from style rules rather than from the file.
        if (ClassesAndIds)
            for (const TNamedItem &item : ClassesAndIds(attr == QLatin1String("id")))
                Items.add(FileItem(item.Name, item.FilePath), item.Name);
        return true;
    }
    if (type.compare(QLatin1String("<boolean>"), Qt::CaseInsensitive) == 0) {
        Items.add(Attribute, Attribute);
        return true;
    }
    FillTypeValueList(Defs, type, Options, Items);
    return true;
}

// --- style sheets --------------------------------------------------------------------

void FillCssPropertyList(const foundation::TMemDataFile &Profile, TCompletionItems &Items,
                         const QString &AtRule)
{
    Items.clear();
    // A descriptor belongs to the blocks of its at-rules ("@counter-style"
    // for "pad"); written anywhere else it does nothing.
    QHash<QString, QStringList> descriptorOf;
    // A line reads as a name and its at-rules, "pad=@counter-style", with several rules separated
    // by "|". Names and rules are lower-cased because the lookup below compares exactly.
    for (const QString &l : sectionLines(Profile, QStringLiteral("%descriptors"))) {
        const QString name = lineName(l).trimmed().toLower();
        if (!name.isEmpty() && !name.startsWith(u';'))
            descriptorOf.insert(name,
                                lineValue(l).trimmed().toLower().split(u'|', Qt::SkipEmptyParts));
    }
    const QString block = AtRule.trimmed().toLower();
    // A property that is not listed as a descriptor is offered everywhere. A descriptor needs a
    // matching at-rule, so with an empty AtRule it is left out.
    const auto offered = [&](const QString &Name) {
        const auto it = descriptorOf.constFind(Name.trimmed().toLower());
        return it == descriptorOf.constEnd() || (!block.isEmpty() && it->contains(block));
    };
    const QStringList lines = sectionLines(Profile, QStringLiteral("%properties"));
    // Vendor-prefixed names, which start with "-", are collected apart and added last so that the
    // standard ones come first.
    QStringList prefixed;
    for (const QString &l : lines)
        if (!offered(l))
            continue;
        else if (l.startsWith(u'-'))
            prefixed << l;
        else
            Items.add(l, l);
    for (const QString &l : std::as_const(prefixed))
        Items.add(l, l);
}

bool FillCssValueList(const foundation::TMemDataFile &Profile, const QString &Property,
                      const QStringList &CssFonts, TCompletionItems &Items, TCssUnitLists &Units,
                      bool &Shorthand)
{
    Items.clear();
    Shorthand = false;
    const QString wanted = Property.trimmed().toLower();
    QString section;
    for (const QString &l : sectionLines(Profile, QStringLiteral("%properties")))
        if (l.toLower() == wanted) {
            // The file's own spelling is kept because it also names the section read below.
            section = l;
            break;
        }
    // An unknown property leaves the list empty and Units untouched.
    if (section.isEmpty())
        return false;

    QString value = Profile.ReadString(section, QStringLiteral("value"), QString());
    // Decided before the marker is cut out of the value below. "<mixed>" without a "sub1" does not
    // make a shorthand.
    Shorthand = value.startsWith(QLatin1String("<mixed>")) &&
                Profile.ValueExists(section, QStringLiteral("sub1"));
    if (value == QLatin1String("<mixed>"))
        value.clear();
    else if (const qsizetype mixed = value.indexOf(QLatin1String("<mixed>|")); mixed >= 0)
        value.remove(mixed, 8);
    int chooserIndex = 0;
    addValueTypeItems(value, Items, chooserIndex);
    if (Shorthand)
        for (int n = 1; Profile.ValueExists(section, QStringLiteral("sub%1").arg(n)); ++n) {
            QString sub = Profile.ReadString(section, QStringLiteral("sub%1").arg(n), QString());
            // What stands before the first comma of a sub-value is not part of its values. The
            // numbering must have no gap, since the loop ends at the first missing number.
            const qsizetype comma = sub.indexOf(u',');
            if (comma >= 0)
                sub = sub.mid(comma + 1);
            addValueTypeItems(sub, Items, chooserIndex);
        }

    // Type names expand into their values; "<font>" into its chooser and the families.
    const QString chooseFont = QStringLiteral("Choose Font...");
    // The loop header has no increment because the list changes during the walk. Plain pieces of
    // an expanded type land at the end and are reached later, so nested types expand too. The walk
    // ends only if no type leads back to itself.
    for (int i = 0; i < Items.size();) {
        const QString entry = Items.Code[i];
        if (entry.compare(QLatin1String("<font>"), Qt::CaseInsensitive) == 0) {
            Items.removeAt(i);
            // A later "<font>" is only removed, since its chooser and families are already in the
            // list.
            if (!Items.Code.contains(chooseFont)) {
                // Choosers sit above the walk: the next entry moved down by one.
                Items.insert(chooserIndex++, BoldItem(chooseFont), chooseFont);
                ++i;
                for (const QString &f : CssFonts.mid(1) + GenericFontFamilies())
                    if (!Items.Code.contains(f))
                        Items.add(f, f);
            }
            continue;
        }
        // With "Length...", "<x>", "auto" and "<x>" defined as "<color>|none", the walk is at 1.
        // The type is removed, "Choose Color..." goes in at 1 and "none" at the end; the walk
        // moves on by one chooser to 2, which is "auto".
        if (entry.startsWith(u'<') && Profile.ValueExists(QStringLiteral("%types"), entry)) {
            Items.removeAt(i);
            const int choosersBefore = chooserIndex;
            addValueTypeItems(Profile.ReadString(QStringLiteral("%types"), entry, QString()), Items,
                              chooserIndex);
            // Choosers went in above the walk; the walk stays on the next entry.
            i += chooserIndex - choosersBefore;
            continue;
        }
        ++i;
    }

    // The position in this table is the index into Units, so the order is part of the contract
    // with whoever reads them. A type without units in the file gets an empty list.
    static const char *const unitKeys[9] = {"<number>",    "<length>",    "<time>",
                                            "<angle>",     "<frequency>", "<resolution>",
                                            "<semitones>", "<decibel>",   "<flex>"};
    for (int k = 0; k < 9; ++k)
        Units[size_t(k)] =
            Profile
                .ReadString(QStringLiteral("%units"), QString::fromLatin1(unitKeys[k]), QString())
                .split(u'|', Qt::SkipEmptyParts);
    // A colour is also written by name: the chooser makes a number of it.
    if (Items.Code.contains(QStringLiteral("Choose Color...")))
        for (const QString &name :
             QStringList{QStringLiteral("currentcolor"), QStringLiteral("transparent")} +
                 foundation::CssColorNames())
            if (!Items.Code.contains(name, Qt::CaseInsensitive))
                Items.add(name, name);
    // Added after the walk so that it comes last. A known property therefore has at least this
    // entry, even when its definition offers no values.
    Items.add(QStringLiteral("!important"), QStringLiteral("!important"));
    return true;
}

// --- searching the open list -----------------------------------------------------------

int FindPopupItem(const TCompletionItems &Items, const QString &Typed, int ACType,
                  QString &ListItemAtCursor, const QStringList &Preferred)
{
    // A backslash is searched as typed: entries hold single backslashes.
    QString search = Typed.trimmed().toUpper();
    // Quotes are ignored on both sides, so a value typed after an opening quote still finds its
    // entry.
    search.remove(u'\'');
    search.remove(u'"');
    if (ACType == 0 || ACType == 4) {
        // For these two kinds the first search after opening uses the item at the cursor instead
        // of the typed text. Storing "###" marks it as used, and later calls search what was
        // typed.
        if (ListItemAtCursor != QLatin1String("###"))
            search = ListItemAtCursor.trimmed().toUpper();
        ListItemAtCursor = QStringLiteral("###");
    }
    // An empty search would be a prefix of every entry and select the first one.
    if (search.isEmpty())
        return -1;
    const qsizetype n = search.size();
    int first = -1;
    QHash<QString, int> begun; // upper-cased entry text -> its first index
    for (int i = 0; i < Items.size(); ++i) {
        const QString code = i < Items.Code.size() ? Items.Code[i] : QString();
        // A formatted entry (a class with its file behind a bar, a chooser in
        // bold) is found by what it inserts, not by its bar.
        QString entry = ACType == 99 || Items.Display[i].startsWith(u'{')
                            ? code
                            : PlainItemText(Items.Display[i]);
        if (ACType != 99) {
            entry.remove(u'\'');
            entry.remove(u'"');
            entry.remove(QLatin1String("#bool#"));
            entry.remove(QLatin1String("#noex#"));
        }
        if (entry.left(n).trimmed().toUpper() != search)
            continue;
        // Without preferred names the first entry that begins with the search text wins, in list
        // order.
        if (Preferred.isEmpty())
            return i;
        const QString whole = entry.trimmed().toUpper();
        // A complete name beats the preferred ones, even if an earlier entry also begins with the
        // text. With "body", "bold", "border" and "border" preferred, typing "bo" selects index 2,
        // while "bold" selects index 1.
        if (whole == search)
            return i;
        if (first < 0)
            first = i;
        if (!begun.contains(whole))
            begun.insert(whole, i);
    }
    // What is typed so far is the start of several names: the most used one.
    for (const QString &p : Preferred)
        if (const auto it = begun.constFind(p.toUpper()); it != begun.constEnd())
            return *it;
    // None of the preferred names begins with the text: the first match is used, or -1 if there
    // was none.
    return first;
}

// True for a character that cannot continue the word being completed. Besides backspace, only
// ASCII letters, digits, "-" and "_" continue it in all documents; letters such as "é" count as
// stops.
bool IsCompletionStopChar(QChar Key, int DocType, int LanguageCode)
{
    const char16_t c = Key.unicode();
    if (c > 255)
        return true;
    if (c == 8 || c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
        (c >= u'A' && c <= u'Z'))
        return false;
    // PHP writes qualified names with backslashes, so the list has to stay open across them.
    if (c == u'\\' && DocType == dtPHP)
        return false;
    // "$" is a legal character in JavaScript names. In HTML and SVG documents it continues a word
    // only where the language code is 4.
    if (c == u'$' &&
        (DocType == dtJavaScript || (LanguageCode == 4 && (DocType == dtHTML || DocType == dtSVG))))
        return false;
    return true;
}

} // namespace documents
