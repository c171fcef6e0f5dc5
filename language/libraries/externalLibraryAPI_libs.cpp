/*
 * Reads the list of known libraries, loads the definitions of a library when first needed and
 * answers completion requests from them. Data moves from a definition file into the library's own
 * record, from there into a merged entry for the requested set of document types, and then as
 * copies to the caller. The records, merged entries, link patterns and read flag are globals
 * without a lock, so calls must not overlap. Rereading the list discards the merges, while
 * changing a framework's setting only marks the affected ones for refilling.
 */
#include "language/libraries/externalLibraryAPI_libs.h"

#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "platform/AppPaths.h"
#include "language/index/externalLibraryAPI_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLibraries, "corvane.language.libraries")

namespace language {

// Indexes into this list also index LinkPatterns, so the two must be cleared and extended
// together.
tExtLibraryArr ExtLibraries;
// One entry per distinct set of document types. Entries hold copies of the libraries' items, so
// emptying a library does not empty them.
tLoadedExtLibraryArr LoadedExtLibraries;

namespace {

// A definition file never needs more; a larger count is a damaged file, not
// a reason to allocate millions of empty signatures.
constexpr int kMaxSignatures = 4096;

// libraries.ini was read (it is read on first use when nobody asked first).
bool LibrariesRead = false;

void ensureRead()
{
    // A flag rather than a test for an empty list, because a missing or empty libraries.ini would
    // otherwise be looked up again on every request.
    if (!LibrariesRead)
        LoadExternalLibraries();
}

// The link patterns of each library, compiled once per reading of
// libraries.ini (parallel to ExtLibraries).
std::vector<std::vector<QRegularExpression>> LinkPatterns;

QStringList typeNames(const TDocTypeSet &Types)
{
    // Requests carry type numbers while libraries carry a type name; this list lets the two be
    // compared.
    QStringList names;
    for (size_t t = 0; t < Types.size(); ++t)
        if (Types.test(t))
            names << foundation::GetSupportedTypeName(int(t));
    return names;
}

// The value of a key of a section, the key compared with its letter case.
QString exactValue(const QStringList &Lines, const QString &Key)
{
    // The first matching line wins and the value keeps any further "=": "links=a=b" gives "a=b". A
    // missing key and an empty value look the same to the caller.
    for (const QString &line : Lines) {
        const int eq = int(line.indexOf(u'='));
        if (eq >= 0 && QStringView(line).left(eq) == Key)
            return line.mid(eq + 1);
    }
    return QString();
}

// A definition file name stays inside the data folder: a data file that
// names "../" or an absolute path does not make the program read elsewhere.
QString definitionPath(const QString &Relative)
{
    // Backslashes are turned first so the checks below see one form of separator. An empty result
    // means refused, which openDefinitions treats as nothing to read.
    QString rel = Relative;
    rel.replace(u'\\', u'/');
    if (rel.isEmpty() || QDir::isAbsolutePath(rel) || rel.startsWith(u'/'))
        return QString();
    // Cleaning has to precede the test: "a/../../x.ini" hides its climb until it becomes
    // "../x.ini" and is refused, while "a/../x.ini" becomes "x.ini" and passes.
    const QString clean = QDir::cleanPath(rel);
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return QString();
    return ExternalLibrariesDataFolder() + clean;
}

bool isSqliteFile(const QString &FileName)
{
    // The length is given explicitly because the 16th byte is a NUL, at which a plain string
    // constructor would stop. A file that cannot be opened counts as not SQLite.
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// The file, or null when there is nothing to read.
std::unique_ptr<foundation::TMemDataFile> openDefinitions(const QString &FileName)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile() || isSqliteFile(FileName))
        return nullptr;
    return std::make_unique<foundation::TMemDataFile>(FileName);
}

void splitLine(const QString &Line, QString &Key, QString &Value)
{
    // Keys lose their letter case here, unlike in exactValue; values keep theirs. "S1=a=B" splits
    // into "s1" and "a=B", and a line without "=" is a key with an empty value.
    const int eq = int(Line.indexOf(u'='));
    Key = (eq < 0 ? Line : Line.left(eq)).toLower();
    Value = eq < 0 ? QString() : Line.mid(eq + 1);
}

TJsItemType jsKindOf(const QString &Value)
{
    // Values are compared with their letter case. Anything else, the empty string included, falls
    // through to jitLibitem.
    if (Value == QLatin1String("class"))
        return jitExtObj;
    if (Value == QLatin1String("method"))
        return jitExtMethod;
    if (Value == QLatin1String("property"))
        return jitExtProperty;
    if (Value == QLatin1String("function"))
        return jitExtFunction;
    return jitLibitem;
}

} // namespace

std::unique_ptr<TJsItem> CopyJsItemWithoutChilds(const TJsItem &Item)
{
    // Library lists, merged entries and answers to callers are built with this copy, so a field
    // added to TJsItem must be added here too or it is silently lost on the way.
    auto copy = std::make_unique<TJsItem>();
    copy->Name = Item.Name;
    copy->Text = Item.Text;
    copy->ObjClass = Item.ObjClass;
    copy->ItemType = Item.ItemType;
    copy->Start = Item.Start;
    copy->Length = Item.Length;
    copy->CodeLevel = Item.CodeLevel;
    copy->Formatting = Item.Formatting;
    copy->VersionNumber = Item.VersionNumber;
    copy->FilePath = Item.FilePath;
    copy->IsRef = Item.IsRef;
    copy->IsConst = Item.IsConst;
    return copy;
}

namespace {

int numberOf(const QString &Text, const QString &Key, const QString &FileName)
{
    // An empty text or a number too large for an int fails as well. Throwing gives up the whole
    // definition file, not just the line.
    bool ok = false;
    const int n = Text.toInt(&ok, 10);
    if (!ok)
        throw ELibraryDefinitionError(
            QStringLiteral("%1: \"%2\" does not hold a number").arg(FileName, Key).toStdString());
    return n;
}

// Whether the library's document type is one the entry was merged for.
bool entryServes(const tLoadedExtLibrary &Entry, const QString &DocumentType)
{
    // An entry merged for several types serves each of them, so a change to one library can touch
    // more than one entry.
    return typeNames(Entry.Types).contains(DocumentType);
}

} // namespace

TDocTypeSet DocTypes(std::initializer_list<int> Types)
{
    TDocTypeSet set;
    // Numbers outside the set are ignored; a negative one would turn into a huge index in the
    // cast.
    for (int t : Types)
        if (t >= 0 && t < int(set.size()))
            set.set(size_t(t));
    return set;
}

QString ExternalLibrariesDataFolder()
{
    return platform::programFolder() + QStringLiteral("/data/libraries/");
}

QString ExternalLibrariesFileName()
{
    // A list in the settings folder replaces the shipped one entirely, they are not merged.
    // Definition files named in it are still looked up in the data folder.
    const QString own = foundation::SettingsFolder() + QStringLiteral("library_data/libraries.ini");
    if (QFileInfo(own).isFile())
        return own;
    return ExternalLibrariesDataFolder() + QStringLiteral("libraries.ini");
}

void LoadExternalLibraries()
{
    const QString fileName = ExternalLibrariesFileName();
    // Set before any of the early returns, so a missing or unreadable list is not tried again
    // until FreeExternalLibraryItems resets the flag.
    LibrariesRead = true;
    ExtLibraries.clear();
    LinkPatterns.clear();
    // Entries merged from the previous list could name libraries that are
    // gone; the next collection merges from the new list.
    LoadedExtLibraries.clear();
    if (!QFileInfo(fileName).isFile())
        return;
    std::unique_ptr<foundation::TMemDataFile> file;
    try {
        file = std::make_unique<foundation::TMemDataFile>(fileName);
    } catch (const std::exception &e) {
        qCWarning(lcLibraries) << "Library list not read:" << e.what();
        return;
    }
    QStringList lines;
    file->ReadSectionValues(QStringLiteral("%ext_libraries"), lines);
    // The whole line is compared, so the keys decide the order of the libraries, as text: key "10"
    // comes before key "2". That order is also the one in which their items are merged.
    std::sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &line : std::as_const(lines)) {
        const int eq = int(line.indexOf(u'='));
        if (eq < 0)
            continue;
        // The names after "=" are separated by "#", and a closing "#" adds no library: "a#b#"
        // gives a and b.
        QStringList pieces = line.mid(eq + 1).split(u'#');
        if (!pieces.isEmpty() && pieces.last().isEmpty())
            pieces.removeLast();
        for (const QString &piece : std::as_const(pieces)) {
            tExtLibrary lib;
            lib.libname = piece;
            QStringList section;
            // The section describing a library is its name with a "%" in front.
            file->ReadSectionValues(QLatin1Char('%') + piece, section);
            lib.entriesINIpath = exactValue(section, QStringLiteral("entries"));
            lib.objbrowserINIpath = exactValue(section, QStringLiteral("objects"));
            const QString type = exactValue(section, QStringLiteral("filetype"));
            // Without a filetype the library keeps the type a fresh tExtLibrary starts with.
            if (!type.isEmpty())
                lib.documentType = type;
            std::vector<QRegularExpression> patterns;
            const QString links = exactValue(section, QStringLiteral("links"));
            for (const QString &p : links.split(u';', Qt::SkipEmptyParts)) {
                lib.links << p.trimmed();
                // The wildcard becomes an expression that must match the whole file name:
                // "grid*.css" fits "grid.min.css" but not "my-grid.css".
                patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(p.trimmed()),
                                      QRegularExpression::CaseInsensitiveOption);
            }
            // The patterns are added even when there are none, which keeps both lists at the same
            // length.
            ExtLibraries.push_back(std::move(lib));
            LinkPatterns.push_back(std::move(patterns));
        }
    }
}

void ListExternalLibraryNames(QStringList &List, bool OnlyWithObjects)
{
    // Appends to List without clearing it, and does not trigger the reading of libraries.ini:
    // before that has happened there is nothing to list.
    for (const tExtLibrary &lib : ExtLibraries)
        if (!OnlyWithObjects || !lib.objbrowserINIpath.isEmpty())
            List << lib.libname;
}

bool GetExternalLibraryFiles(const QString &Name, QString &ObjectsFile, QString &EntriesFile)
{
    // The paths are handed out as written in libraries.ini, not resolved against the data folder.
    // For an unknown name both outputs stay untouched.
    for (const tExtLibrary &lib : ExtLibraries)
        if (lib.libname == Name) {
            ObjectsFile = lib.objbrowserINIpath;
            EntriesFile = lib.entriesINIpath;
            return true;
        }
    return false;
}

bool ReadRegBoolIfExists(const foundation::TRegistryAPI &Reg, const QString &Name)
{
    // A missing value and one that cannot be read as a boolean both count as off, so callers need
    // no handler of their own.
    if (!Reg.ValueExists(Name))
        return false;
    try {
        return Reg.ReadBool(Name);
    } catch (const std::exception &) {
        return false;
    }
}

bool IsFrameworkEnabled(const QString &Name)
{
    // Always the registry, also in portable mode. A read needs no key to be
    // made: a missing key is a disabled library.
    foundation::TRegistryAPI reg(false);
    if (!reg.OpenKey(QLatin1String(kFrameworksKey), false))
        return false;
    return ReadRegBoolIfExists(reg, Name);
}

void SetFrameworkEnabled(const QString &Name, bool Enabled)
{
    {
        foundation::TRegistryAPI reg(false);
        if (reg.OpenKey(QLatin1String(kFrameworksKey), true))
            reg.WriteBool(Name, Enabled);
    }
    // The merges are dropped whether or not the value could be written, so the next request asks
    // the registry again. The library's own items stay fetched and need no second reading.
    UnloadExternalLibraryItems(Name);
}

void UnloadExternalLibraryItems(const QString &Name)
{
    const auto lib = std::find_if(ExtLibraries.begin(), ExtLibraries.end(),
                                  [&](const tExtLibrary &l) { return l.libname == Name; });
    if (lib == ExtLibraries.end())
        return;
    // Every entry that holds items of the library's type, also those merged
    // for several types at once.
    for (tLoadedExtLibrary &entry : LoadedExtLibraries)
        if (entryServes(entry, lib->documentType)) {
            // The entry stays in the list as a mark to refill it. Its lists must be emptied now
            // because GetLibraryCompletionItems appends to them when it merges again.
            entry.FrmState = stFrmDeleted;
            FreeJsItems(entry.jsItems);
            entry.phpItems.clear();
            entry.defaultItems.clear();
        }
}

void FetchExternalLibraryItems(tExtLibrary &Library)
{
    const QString file = definitionPath(Library.entriesINIpath);
    const QString type = Library.documentType.toLower();
    // Everything is read into locals and moved into the library at the end, so an exception
    // halfway leaves no partial set of items behind.
    TPArrJsItems js;
    TPhpItems php;
    TDefaultACItems items;
    try {
        if (type == QLatin1String("javascript")) {
            // Both loaders go through the same file: this one takes the JavaScript items, the next
            // one the entries that carry a recognised CSS or HTML type. Requiring a type keeps the
            // JavaScript sections out of the second list.
            LoadJsLibraryDefinitions(js, file, Library.libname);
            LoadLibraryItemDefinitions(items, file, true);
        } else if (type == QLatin1String("php")) {
            // PHP declarations are found by library name, not by file. An incomplete read is
            // logged, yet the declarations that did arrive are kept.
            const TLibraryReadResult read = LoadPhpItemsFromDatabase(php, false, Library.libname);
            if (!read.Complete)
                qCWarning(lcLibraries) << "Framework" << Library.libname
                                       << "declarations not read whole:" << read.Error;
            LoadLibraryItemDefinitions(items, file, true);
        } else {
            LoadLibraryItemDefinitions(items, file, false);
        }
        Library.jsItems = std::move(js);
        Library.phpItems = std::move(php);
        Library.defaultItems = std::move(items);
    } catch (const std::exception &e) {
        // One damaged file costs its own library, not the completion of
        // every other one.
        qCWarning(lcLibraries) << "Library" << Library.libname << "skipped:" << e.what();
        FreeJsItems(js);
    }
    // Also set after a failure, so a damaged file is not parsed and logged again on every request.
    Library.itemsFetched = true;
}

void LoadLibraryItemDefinitions(TDefaultACItems &Items, const QString &FileName,
                                bool TypeRequired)
{
    const auto file = openDefinitions(FileName);
    if (!file)
        return;
    QString key, value;
    for (int s = 0; s < file->SectionCount(); ++s) {
        TDefaultACItem item;
        QString names;
        // Becomes true at the first key understood here. A section made up of other keys, such as
        // those for JavaScript signatures, adds no item.
        bool counts = false;
        for (const QString &line : file->SectionLines(s)) {
            splitLine(line, key, value);
            if (key == QLatin1String("ittype")) {
                if (value == QLatin1String("css-class"))
                    item.itType = ditCssClass;
                else if (value == QLatin1String("css-id"))
                    item.itType = ditCssId;
                else if (value == QLatin1String("css-var"))
                    item.itType = ditCssVar;
                else if (value == QLatin1String("html-tag"))
                    item.itType = ditHtmlTag;
                else if (value == QLatin1String("html-attribute"))
                    item.itType = ditHtmlAttrib;
                else
                    item.itType = ditLibitem;
            } else if (key == QLatin1String("s1") || key == QLatin1String("name")) {
                // Keys have a short and a long spelling with the same effect; if both occur, the
                // later line wins.
                item.itName = value;
            } else if (key == QLatin1String("s2") || key == QLatin1String("description")) {
                item.description = value;
            } else if (key == QLatin1String("s2,") || key == QLatin1String("names")) {
                names = value;
            } else {
                continue;
            }
            counts = true;
        }
        if (!counts || (TypeRequired && item.itType == ditLibitem))
            continue;
        // A list of names takes the place of the single name.
        if (names.isEmpty()) {
            Items << item;
            continue;
        }
        // The names share type and description: "names=row,col" adds two items that differ in
        // itName alone. An empty piece makes a nameless item, which GetLibItemsCSS steps over.
        for (const QString &name : names.split(u',')) {
            item.itName = name;
            Items << item;
        }
    }
}

void LoadJsLibraryDefinitions(TPArrJsItems &Items, const QString &FileName,
                              const QString &LibraryName)
{
    const auto file = openDefinitions(FileName);
    if (!file)
        return;
    // Items may already hold entries from elsewhere; the loop at the end must prefix just those
    // added from here on.
    const size_t firstNew = Items.size();
    // These keys are followed by a signature number starting at 1, as in "casename2".
    static const QString numbered[] = {
        QStringLiteral("signatureversion"), QStringLiteral("signaturedescr"),
        QStringLiteral("signaturereturns"), QStringLiteral("casename"),
        QStringLiteral("argument"), QStringLiteral("ittype")};
    QString key, value;
    for (int s = 0; s < file->SectionCount(); ++s) {
        if (file->SectionName(s) == QLatin1String("Counter"))
            continue;
        const QStringList &lines = file->SectionLines(s);
        // The count is looked for in a pass of its own, since the lists below are sized by it and
        // a numbered key may stand before it in the section.
        int count = 0;
        for (const QString &line : lines) {
            splitLine(line, key, value);
            if (key == QLatin1String("signaturecount")) {
                count = numberOf(value, key, FileName);
                break;
            }
        }
        if (count < 0 || count > kMaxSignatures)
            throw ELibraryDefinitionError(QStringLiteral("%1: signature count %2 out of range")
                                              .arg(FileName)
                                              .arg(count)
                                              .toStdString());
        TJsItem section;
        section.ItemType = jitLibitem;
        QString sectionKind;
        std::vector<std::unique_ptr<TJsItem>> signatures;
        std::vector<QStringList> arguments(static_cast<size_t>(count));
        std::vector<QString> kinds(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            signatures.push_back(std::make_unique<TJsItem>());
        bool counts = false;
        for (const QString &line : lines) {
            splitLine(line, key, value);
            // Without a number this is the kind of the section. "ittype2" does not match here and
            // sets the kind of the second signature further down.
            if (key == QLatin1String("ittype")) {
                sectionKind = value;
                counts = true;
                continue;
            }
            if (key == QLatin1String("s1") || key == QLatin1String("name")) {
                section.Name = value;
                counts = true;
                continue;
            }
            // The key must be longer than the prefix, so a bare "argument" is passed over instead
            // of failing as a missing number.
            const QString *prefix = std::find_if(std::begin(numbered), std::end(numbered),
                                                 [&](const QString &p) {
                                                     return key.size() > p.size() &&
                                                            key.startsWith(p);
                                                 });
            if (prefix == std::end(numbered))
                continue;
            counts = true;
            QString rest = key.mid(prefix->size());
            QString m;
            // An argument key has two parts: "argument2_1=speed" belongs to signature 2, and the
            // "1" is stored ahead of the value as "1_speed" to sort by later.
            if (*prefix == QLatin1String("argument")) {
                const int underscore = int(rest.indexOf(u'_'));
                if (underscore >= 0) {
                    m = rest.mid(underscore + 1);
                    rest = rest.left(underscore);
                }
            }
            const int n = numberOf(rest, key, FileName);
            // A number beyond the signature list names nothing.
            if (n < 1 || n > count)
                continue;
            TJsItem &sig = *signatures[size_t(n - 1)];
            if (*prefix == QLatin1String("signatureversion"))
                sig.VersionNumber = value;
            else if (*prefix == QLatin1String("signaturedescr"))
                sig.Text = value;
            else if (*prefix == QLatin1String("signaturereturns"))
                sig.ObjClass = value;
            else if (*prefix == QLatin1String("casename"))
                sig.Name = value;
            else if (*prefix == QLatin1String("argument"))
                arguments[size_t(n - 1)] << m + u'_' + value;
            else
                kinds[size_t(n - 1)] = value;
        }
        section.ItemType = jsKindOf(sectionKind);
        if (!counts)
            continue;
        // Without signatures the section itself is the item, provided it has a name.
        if (count == 0) {
            if (!section.Name.isEmpty())
                AppendJsItemCopy(Items, section);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            TJsItem &sig = *signatures[size_t(i)];
            // A signature without a kind of its own becomes jitExternal; it does not take over the
            // section's kind.
            sig.ItemType = kinds[size_t(i)].isEmpty() ? jitExternal : jsKindOf(kinds[size_t(i)]);
            // The section's name serves signatures that lack one. If neither has a name, the
            // signature is left out.
            if (sig.Name.isEmpty())
                sig.Name = section.Name;
            if (sig.Name.isEmpty())
                continue;
            QStringList &args = arguments[size_t(i)];
            // Restores the argument order whatever the order of lines. The comparison is textual,
            // so position "10" sorts before "2".
            std::sort(args.begin(), args.end(), [](const QString &a, const QString &b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
            QStringList values;
            // Cuts at the first underscore, the one put in above, so underscores inside an
            // argument's own text survive.
            for (const QString &a : std::as_const(args))
                values << a.mid(a.indexOf(u'_') + 1);
            // The name "animate" with the stored arguments "1_props" and "2_speed" ends up as
            // "animate(props, speed)". With no argument text the name gets no parentheses.
            const QString joined = values.join(QLatin1String(", "));
            AppendJsItemCopy(Items, sig);
            if (!joined.isEmpty())
                Items.back()->Name += u'(' + joined + u')';
        }
    }
    // Library "lib", version "1.2" and text "Adds a row" give "[lib 1.2] - Adds a row".
    for (size_t i = firstNew; i < Items.size(); ++i)
        Items[i]->Text = u'[' + LibraryName + u' ' + Items[i]->VersionNumber +
                         QLatin1String("] - ") + Items[i]->Text;
}

void AppendJsItemCopy(TPArrJsItems &Items, const TJsItem &Item)
{
    // The list owns the new copy, so the source may be freed or changed independently.
    Items.push_back(CopyJsItemWithoutChilds(Item));
}

void GetLibraryCompletionItems(const QString &ObjectWord, const TDocTypeSet &Types,
                               TDefaultACItems &DefaultItems, TPhpItems &PhpItems,
                               TPArrJsItems &JsItems)
{
    // Cleared up front, so a request that finds no enabled library returns empty lists, not those
    // of an earlier call.
    DefaultItems.clear();
    PhpItems.clear();
    FreeJsItems(JsItems);
    ensureRead();
    const QStringList names = typeNames(Types);
    // Type 4 asks for the JavaScript list and type 9 for the PHP list. An entry merged without
    // them never receives such items.
    const bool wantJs = Types.test(4), wantPhp = Types.test(9);

    tLoadedExtLibrary *entry = nullptr;
    // The set must match exactly: {1} and {1, 4} are cached as separate entries even though they
    // share libraries.
    for (tLoadedExtLibrary &e : LoadedExtLibraries)
        if (e.Types == Types) {
            entry = &e;
            break;
        }
    // Merging happens on the first request for a set and after an unload. Otherwise the settings
    // are not consulted, which is why changing one has to mark the entries.
    if (!entry || entry->FrmState == stFrmDeleted) {
        for (tExtLibrary &lib : ExtLibraries) {
            if (!names.contains(lib.documentType))
                continue;
            if (!lib.TempEnabled && !IsFrameworkEnabled(lib.libname))
                continue;
            // A temporary enabling is used up by this merge. Its items stay in this entry until
            // that is unloaded, but an entry merged later for another set does not see it.
            lib.TempEnabled = false;
            if (!lib.itemsFetched)
                FetchExternalLibraryItems(lib);
            // Created for the first library that qualifies. If none does, nothing is cached and
            // the next request checks the settings again.
            if (!entry) {
                tLoadedExtLibrary created;
                created.DocType = foundation::GetDocTypeByName(lib.documentType);
                created.Types = Types;
                LoadedExtLibraries.push_back(std::move(created));
                // The pointer is taken after the insertion, which may move the entries in memory.
                entry = &LoadedExtLibraries.back();
            }
            entry->FrmState = stFrmNormal;
            entry->defaultItems += lib.defaultItems;
            if (wantJs)
                for (const auto &item : lib.jsItems)
                    AppendJsItemCopy(entry->jsItems, *item);
            if (wantPhp)
                entry->phpItems += lib.phpItems;
        }
    }
    if (!entry)
        return;
    if (wantPhp)
        PhpItems = entry->phpItems;
    if (wantJs) {
        // An empty word asks for top-level names and leaves members out. A word that names an item
        // asks for the members of its classes. An unknown word gets members whose name has no dot,
        // plus items that are neither classes nor functions.
        const QString &w = ObjectWord;
        QStringList classes;
        bool found = false;
        for (const auto &item : entry->jsItems)
            if (item->Name == w) {
                found = true;
                // Several items may share the name with different classes; members of every class
                // gathered here are offered.
                if (!item->ObjClass.isEmpty() && !classes.contains(item->ObjClass))
                    classes << item->ObjClass;
            }
        for (const auto &item : entry->jsItems) {
            const TJsItemType t = item->ItemType;
            const bool member = t == jitExtMethod || t == jitExtProperty;
            if (!w.isEmpty() && (t == jitExtObj || t == jitExtFunction))
                continue;
            if (w.isEmpty() && member)
                continue;
            if (!w.isEmpty() && !found && member && item->Name.contains(u'.'))
                continue;
            QString name = item->Name;
            if (found) {
                // The dot after the class name is part of the test, so Element accepts
                // "Element.remove" but not "ElementList.add". If the word was found without a
                // class, nothing matches and no item is returned.
                const auto cls = std::find_if(classes.cbegin(), classes.cend(), [&](const QString &c) {
                    return name.size() > c.size() && name.startsWith(c) && name[c.size()] == u'.';
                });
                if (cls == classes.cend())
                    continue;
                // The class and its dot are cut off, so "Element.remove" is offered as "remove".
                name = name.mid(cls->size() + 1);
            }
            AppendJsItemCopy(JsItems, *item);
            // The rename is made on the caller's copy; the merged entry needs its full names for
            // later requests.
            JsItems.back()->Name = name;
        }
    }
    // These items are passed on unfiltered; ObjectWord narrows the JavaScript list alone.
    DefaultItems = entry->defaultItems;
}

TDefaultACItems GetLinkedLibraryItems(const QStringList &Addresses, const TDocTypeSet &Types)
{
    TDefaultACItems items;
    if (Addresses.isEmpty())
        return items;
    ensureRead();
    QStringList fileNames;
    for (const QString &address : Addresses) {
        QString a = address.trimmed();
        // Cuts at whichever of "?" and "#" comes first, the full length standing in for an absent
        // one. "css/grid.css?v=3#top" becomes "css/grid.css", and the last step below leaves
        // "grid.css".
        a.truncate(int(std::min(a.indexOf(u'?') < 0 ? a.size() : a.indexOf(u'?'),
                                a.indexOf(u'#') < 0 ? a.size() : a.indexOf(u'#'))));
        a.replace(u'\\', u'/');
        fileNames << a.mid(a.lastIndexOf(u'/') + 1);
    }
    const QStringList names = typeNames(Types);
    for (size_t i = 0; i < ExtLibraries.size() && i < LinkPatterns.size(); ++i) {
        tExtLibrary &lib = ExtLibraries[i];
        // A library without link patterns cannot be brought in by an address.
        if (LinkPatterns[i].empty() || !names.contains(lib.documentType))
            continue;
        const bool linked =
            std::any_of(fileNames.cbegin(), fileNames.cend(), [&](const QString &f) {
                return std::any_of(LinkPatterns[i].cbegin(), LinkPatterns[i].cend(),
                                   [&](const QRegularExpression &p) { return p.match(f).hasMatch(); });
            });
        if (!linked)
            continue;
        // The fetched items stay with the library for later requests, but the merged entries and
        // the stored setting are left alone: linking enables nothing beyond this answer.
        if (!lib.itemsFetched)
            FetchExternalLibraryItems(lib);
        // Just the default items are returned; JavaScript and PHP declarations of a linked library
        // are not.
        items += lib.defaultItems;
    }
    return items;
}

void FreeExternalLibraryItems()
{
    for (tExtLibrary &lib : ExtLibraries) {
        lib.phpItems.clear();
        lib.defaultItems.clear();
        FreeJsItems(lib.jsItems);
        // Has to go with the clearing above, or the emptied library would count as fetched and
        // remain empty.
        lib.itemsFetched = false;
    }
    for (tLoadedExtLibrary &entry : LoadedExtLibraries) {
        entry.phpItems.clear();
        entry.defaultItems.clear();
        FreeJsItems(entry.jsItems);
    }
    LoadedExtLibraries.clear();
    // Makes the next request read libraries.ini again. Until then ExtLibraries keeps its records,
    // so names can still be listed.
    LibrariesRead = false;
}

} // namespace language
