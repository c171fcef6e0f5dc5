/*
 * Lets scripts edit the PHP library data used for code completion, and read and change the
 * completion list being built. The library half works on libraries.ini and libraries.sqlite in the
 * settings folder, each made on first use from a shipped copy or else without entries; the ini is
 * edited as plain lines, the database through short-lived connections. The list half reaches its
 * items through currentItems, which a TCompletionScope sets for its lifetime; without one the list
 * methods do nothing or return an empty string, 0 or -1. GetWordBeforeCursor and GetFunctionData
 * use the active editor instead.
 */
#include "extensibility/objectmodel/autocompletelibrary.h"

#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/objectmodel/scriptcontrols.h"
#include "extensibility/script/scriptengine.h"

#include "documents/completion/complists.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/registryAPI.h"
#include "language/index/externalLibraryAPI_db.h"
#include "language/langutil_calls.h"
#include "language/langutil_markers.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "platform/CheckedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace extensibility {

namespace {

// Not owned, and null outside a TCompletionScope. It has no lock, so scopes and the script calls
// that use them belong on one thread.
documents::TCompletionItems *currentItems = nullptr;

// One connection per database step, closed again, as the completion index
// itself may open the file meanwhile.
class TDatabase {
public:
    TDatabase()
    {
        const QString file = TAutoCompleteLibrary::DatabaseFile();
        // Opened without the create flag, so a missing file is an error here and not a new
        // database without tables.
        if (file.isEmpty() || sqlite3_open_v2(QFile::encodeName(file).constData(), &FDb,
                                              SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it must be closed.
            // Closing null, as with an empty file name, does nothing.
            sqlite3_close(FDb);
            FDb = nullptr;
        }
    }
    ~TDatabase() { sqlite3_close(FDb); }
    bool Ok() const { return FDb != nullptr; }

    // Runs one statement with its values bound, inside a transaction that
    // commits only when it succeeded.
    bool Run(const char *Sql, const QList<QVariant> &Values)
    {
        if (!FDb)
            return false;
        sqlite3_exec(FDb, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        // When preparing fails, stmt stays null and ok skips both the binding and the step;
        // finalizing null is harmless.
        bool ok = sqlite3_prepare_v2(FDb, Sql, -1, &stmt, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < Values.size(); ++i) {
            const QVariant &v = Values.at(i);
            // Integers and booleans are bound as numbers, everything else as UTF-8 text. SQLite
            // counts parameters from 1, hence i + 1.
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool)
                ok = sqlite3_bind_int(stmt, i + 1, v.toInt()) == SQLITE_OK;
            else {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy; text is gone at the end of this
                // pass, before the statement runs.
                ok = sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
            }
        }
        // Only SQLITE_DONE counts as success, so Run suits statements without result rows; one
        // that returns a row would be rolled back.
        ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        sqlite3_exec(FDb, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }

private:
    sqlite3 *FDb = nullptr;
};

QString libraryFolder()
{
    // No separator is added in between, so SettingsFolder() has to end with one.
    return foundation::SettingsFolder() + QStringLiteral("library_data/");
}

// A file that cannot be opened gives the same empty list as an empty one. "a\r\nb\r\n" gives "a"
// and "b": the empty piece after the last line break is dropped, so reading and writing back with
// writeLines does not add a blank line each time.
QStringList readLines(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QString &File, const QStringList &Lines)
{
    return platform::writeFileChecked(
        File, (Lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
}

// The section's bounds [Begin, End) of its lines, Begin the header's line;
// -1 when there is no such section.
int sectionStart(const QStringList &Lines, const QString &Section)
{
    const QString header = QLatin1Char('[') + Section + QLatin1Char(']');
    for (int i = 0; i < Lines.size(); ++i)
        if (Lines.at(i).trimmed().compare(header, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int sectionEnd(const QStringList &Lines, int Start)
{
    int i = Start + 1;
    while (i < Lines.size() && !Lines.at(i).trimmed().startsWith(QLatin1Char('[')))
        ++i;
    return i;
}

// Takes out the first section of that name, header and trailing blank lines included; without such
// a section Lines stays as it is.
void eraseSection(QStringList &Lines, const QString &Section)
{
    const int start = sectionStart(Lines, Section);
    if (start >= 0)
        Lines.erase(Lines.begin() + start, Lines.begin() + sectionEnd(Lines, start));
}

// Accepts both kinds of script string list. The result points into the object and is not owned; it
// is null for null or another type, which callers must check.
QStringList *listOf(QObject *Strings)
{
    if (auto *list = qobject_cast<TScriptableStringList *>(Strings))
        return &list->Items;
    auto *s = qobject_cast<TScriptableStrings *>(Strings);
    return s ? s->Items() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Library

TAutoCompleteLibrary::TAutoCompleteLibrary(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

QString TAutoCompleteLibrary::DatabaseFile()
{
    const QString file = libraryFolder() + QStringLiteral("libraries.sqlite");
    if (QFileInfo(file).isFile())
        return file;
    QDir().mkpath(libraryFolder());
    const QString shipped =
        language::ExternalLibrariesDataFolder() + QStringLiteral("libraries.sqlite");
    // A failed copy gives an empty name rather than an empty database, which later calls would
    // find and take for the real one.
    if (QFileInfo(shipped).isFile())
        return platform::copyFileChecked(shipped, file) ? file : QString();
    // No shipped database: an empty one with the index's own tables.
    sqlite3 *db = nullptr;
    // Built under another name and renamed when complete, so a database with only some of its
    // tables never passes the isFile check at the top. A leftover part file is removed first, as
    // SQLite would open it and find tables already there.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    bool ok = sqlite3_open(QFile::encodeName(part).constData(), &db) == SQLITE_OK;
    for (const char *sql : language::LibrarySchemaStatements())
        ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed before the rename, because Windows does not normally rename a file that is still
    // open.
    sqlite3_close(db);
    if (!ok || !QFile::rename(part, file)) {
        QFile::remove(part);
        return QString();
    }
    return file;
}

// The path is returned even when the file could not be made; readLines then yields no lines.
QString TAutoCompleteLibrary::ListFile()
{
    const QString file = libraryFolder() + QStringLiteral("libraries.ini");
    if (!QFileInfo(file).isFile()) {
        QDir().mkpath(libraryFolder());
        const QString shipped =
            language::ExternalLibrariesDataFolder() + QStringLiteral("libraries.ini");
        if (QFileInfo(shipped).isFile())
            platform::copyFileChecked(shipped, file);
        else
            platform::writeFileChecked(file, QByteArray());
    }
    return file;
}

// Adding a library again replaces its section. For "Foo" the file ends with "[%Foo]" and its three
// lines, and "PHP=Foo" stands under "[%ext_libraries]", newest first.
void TAutoCompleteLibrary::AddPHPLibrary(const QString &LibraryName)
{
    if (LibraryName.isEmpty())
        return;
    const QString file = ListFile();
    QStringList lines = readLines(file);
    const QString section = QLatin1Char('%') + LibraryName;
    eraseSection(lines, section);
    if (!lines.isEmpty() && !lines.last().isEmpty())
        lines << QString();
    lines << QLatin1Char('[') + section + QLatin1Char(']') << QStringLiteral("filetype=PHP")
          << QStringLiteral("entries=libraries.sqlite")
          << QStringLiteral("objects=libraries.sqlite");
    // One "PHP=" line per library in [%ext_libraries], the same key repeated.
    const QString entry = QStringLiteral("PHP=") + LibraryName;
    int ext = sectionStart(lines, QStringLiteral("%ext_libraries"));
    if (ext < 0) {
        lines.prepend(QString());
        lines.prepend(QStringLiteral("[%ext_libraries]"));
        ext = 0;
    }
    if (!lines.contains(entry))
        lines.insert(ext + 1, entry);
    writeLines(file, lines);
    language::LoadExternalLibraries();
}

void TAutoCompleteLibrary::DeleteLibrary(const QString &LibraryName)
{
    if (LibraryName.isEmpty())
        return;
    const QString file = ListFile();
    QStringList lines = readLines(file);
    eraseSection(lines, QLatin1Char('%') + LibraryName);
    const QString entry = QStringLiteral("PHP=") + LibraryName;
    // One entry is removed, and leaving the loop at once means the shifted indexes are not used.
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).compare(entry, Qt::CaseInsensitive) == 0) {
            lines.removeAt(i);
            break;
        }
    writeLines(file, lines);
    TDatabase db;
    if (!db.Ok())
        return;
    // The name is bound as a value, so quotes in it cannot change the statement.
    db.Run("DELETE FROM phpitems WHERE libname = ?", {LibraryName});
    language::LoadExternalLibraries();
}

void TAutoCompleteLibrary::AddPHPEntry(const QString &LibraryName, int ItemType,
                                       const QString &Name, const QString &Description,
                                       const QString &Inheritance, int Scope, bool IsStatic,
                                       const QString &Arguments, const QString &ClassName,
                                       const QString &ClassExtends, const QString &Returns)
{
    TDatabase db;
    // Values are matched to columns by position, so both lists must change together: Arguments
    // goes into contents, and filepath gets an empty string. Each call opens its own connection
    // and transaction, and a failed insert leaves the table as it was.
    db.Run("INSERT INTO phpitems (itemtype, libname, name, description, inheritance, scope, "
           "static, contents, classname, classextends, filepath, returns) VALUES "
           "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {ItemType, LibraryName, Name, Description, Inheritance, Scope, int(IsStatic), Arguments,
            ClassName, ClassExtends, QString(), Returns});
}

// ---------------------------------------------------------------------------
// Completion list

TCompletionScope::TCompletionScope(documents::TCompletionItems &Items) : FPrevious(currentItems)
{
    // Scopes may nest: the destructor puts the previous list back, so they must end in reverse
    // order, and Items must outlive its scope.
    currentItems = &Items;
}

TCompletionScope::~TCompletionScope()
{
    currentItems = FPrevious;
}

documents::TCompletionItems *TCompletionScope::Current()
{
    return currentItems;
}

TScriptableAutoComplete::TScriptableAutoComplete(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

void TScriptableAutoComplete::Clear(QObject *Strings)
{
    documents::TCompletionItems *items = TCompletionScope::Current();
    QStringList *list = listOf(Strings);
    if (!items || !list)
        return;
    // Clearing the display list empties the whole item set, so texts, code words and images stay
    // in step. Any other list is cleared alone.
    if (list == &items->Display)
        items->clear();
    else
        list->clear();
}

int TScriptableAutoComplete::AddItem(QObject *Strings, const QString &CodeWord, const QString &Txt)
{
    documents::TCompletionItems *items = TCompletionScope::Current();
    QStringList *list = listOf(Strings);
    if (!items || list != &items->Display)
        return -1;
    // Finds the place that keeps the code words sorted by character code, upper case before lower.
    // With "abs", "count" and "date", "copy" goes in at 1, as "p" sorts before "u". An equal word
    // goes before the existing one.
    int at = 0;
    while (at < items->Code.size() && QString::compare(items->Code.at(at), CodeWord) < 0)
        ++at;
    if (list->size() < at)
        return -1;
    items->insert(at, Txt, CodeWord, 0);
    // The index holds only until another item is inserted at or before it, so SetImageIndex should
    // be called before the next AddItem.
    return at;
}

// Walks left from the start of the selection over ASCII letters, digits and the extra characters.
// With the caret at the end of "$foo->ba" the result is "ba"; with "$->" as extras it is the whole
// text.
QString TScriptableAutoComplete::GetWordBeforeCursor(const QString &AdditionalChars)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e || !e->Lines())
        return QString();
    const QPoint at = e->PosToTextPoint(e->GetSelStart());
    const QString line = e->Lines()->GetStr(at.y());
    bool extra[256] = {};
    for (const QChar c : AdditionalChars)
        extra[c.unicode() & 0xFF] = true;
    // The caret can lie past the end of the line; without the limit, line.at below would read out
    // of range.
    int start = std::min<int>(at.x(), int(line.size()));
    const int end = start;
    while (start > 0) {
        const char16_t c = line.at(start - 1).unicode();
        const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || (c < 256 && extra[c]);
        if (!word)
            break;
        --start;
    }
    return line.mid(start, end - start);
}

int TScriptableAutoComplete::Count(QObject *Strings)
{
    documents::TCompletionItems *items = TCompletionScope::Current();
    QStringList *list = listOf(Strings);
    if (!items || !list)
        return 0;
    // The smaller size keeps each index below the count valid in both lists, even if a script has
    // changed one alone.
    return int(std::min(list->size(), items->Code.size()));
}

QString TScriptableAutoComplete::GetCodeWord(int idx)
{
    documents::TCompletionItems *items = TCompletionScope::Current();
    if (!items || idx < 0 || idx >= items->Code.size())
        return QString();
    return items->Code.at(idx);
}

void TScriptableAutoComplete::SetImageIndex(int ItemIndex, int ImgIndex)
{
    documents::TCompletionItems *items = TCompletionScope::Current();
    if (!items || ItemIndex < 0 || size_t(ItemIndex) >= items->Images.size())
        return;
    items->Images[size_t(ItemIndex)] = ImgIndex;
}

QVariantMap TScriptableAutoComplete::GetFunctionData(const QString &LookupType)
{
    language::TFunctionData data;
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (e && e->Lines()) {
        // The text before the caret, or before the last selected character.
        int end = e->GetSelStart();
        // With a selection from 10 of length 4, end is 13, one before the selection's end.
        if (e->GetSelLength() > 0)
            end += e->GetSelLength() - 1;
        const QPoint at = e->PosToTextPoint(end);
        QString text;
        // Line breaks count as two characters, so lines "ab" and "cd" with the caret after "c"
        // give "ab\r\nc", and the position passed on is 5.
        for (int i = 0; i < at.y(); ++i)
            text += e->Lines()->GetStr(i) + QLatin1String("\r\n");
        text += e->Lines()->GetStr(at.y()).left(at.x());
        language::GetMemberAccessContext(text, int(text.size()), false, data, LookupType.toUpper());
    }
    // The same keys are returned without an editor, holding the values of an untouched
    // TFunctionData, so scripts need not test for them.
    return {{QStringLiteral("Name"), data.Name},
            {QStringLiteral("ObjName"), data.ObjName},
            {QStringLiteral("ObjClass"), data.ObjClass},
            {QStringLiteral("ObjSignature"), data.ObjSignature},
            {QStringLiteral("Param"), data.Param},
            {QStringLiteral("Start"), data.Start}};
}

QString TScriptableAutoComplete::FormatActiveParam(const QString &s, int Param)
{
    return language::BoldCallTipArgument(s, Param);
}

} // namespace extensibility
