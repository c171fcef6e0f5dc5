/*
 * Keeps a flat table of key combinations, coded as integers, and uses it to name the owner of a
 * key and to run snippet and macro keys. BuildKBShortcuts fills the table afresh; lookups fill it
 * first when it is empty, then scan it from the front. Entries hold titles and paths rather than
 * pointers, so code that renames, moves or deletes a snippet or macro has to rebuild or clear the
 * table. The functions share the table without a lock, so they belong on one thread.
 */
#include "extensibility/shortcuts/kbshortcuts.h"

#include "extensibility/macros/macrostore.h"
#include "extensibility/snippets/snippetlibrary.h"

#include "documents/editing/mz_editor.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/datafiles.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/KeyCodes.h"
#include "shell/actions/dmActions.h"

#include <QAction>
#include <QFileInfo>

namespace extensibility {

namespace {

// Empty also stands for not built yet: after a clear the next lookup builds it again, while a
// table with entries is kept as it is, however old.
std::vector<TKBShortcutData> gTable;

QString plainCaption(QString Caption)
{
    return Caption.remove(u'&');
}

// The path is put together at most once per folder, and only when a snippet in it has a key. For a
// folder titled Html it ends in Html and a backslash, the form ExecuteKBShortcut later hands to
// FindFolderByPath.
void addLibrary(const TFolderCollection &Folders)
{
    VisitFoldersAfterSubFolders(Folders, [](const TFolderCollectionItem &F, const auto &PathOf) {
        QString path;
        for (int k = 0; k < F.Snippets.Count(); ++k) {
            TSnippetCollectionItem *s = F.Snippets.Snippet(k);
            if (s->ShCut == 0)
                continue;
            if (path.isEmpty())
                path = PathOf() + F.Title + u'\\';
            gTable.push_back({s->ShCut, TKBShortcutType::kbsLibrary, s->Title, path});
        }
    });
}

} // namespace

// Only the first combination of a multi-step sequence counts. With virtual key 0x41 for A,
// Ctrl+Shift+A gives 0x41 + 0x2000 + 0x4000 = 0x6041. A key without a virtual key gives 0, the
// same as no shortcut; a Meta modifier leaves no bit of its own.
int ShortcutValue(const QKeySequence &Key)
{
    if (Key.isEmpty())
        return 0;
    const QKeyCombination c = Key[0];
    const quint16 vk = platform::QtKeyToVirtualKey(int(c.key()), c.keyboardModifiers());
    if (!vk)
        return 0;
    int v = vk;
    if (c.keyboardModifiers() & Qt::ShiftModifier)
        v |= 0x2000;
    if (c.keyboardModifiers() & Qt::ControlModifier)
        v |= 0x4000;
    if (c.keyboardModifiers() & Qt::AltModifier)
        v |= 0x8000;
    return v;
}

// The way back from ShortcutValue: 0x6041 splits into key 0x41 with Shift and Ctrl. A virtual key
// Qt has no key for gives an empty sequence, whatever the modifier bits say.
QKeySequence ShortcutOfValue(int Value)
{
    const int key = platform::VirtualKeyToQtKey(quint16(Value & 0xFF));
    if (Value == 0 || key == Qt::Key_unknown)
        return QKeySequence();
    Qt::KeyboardModifiers m;
    if (Value & 0x2000)
        m |= Qt::ShiftModifier;
    if (Value & 0x4000)
        m |= Qt::ControlModifier;
    if (Value & 0x8000)
        m |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key)));
}

QString ShortcutValueText(int Value)
{
    return Value ? shell::ShortCutToText(ShortcutOfValue(Value)) : QString();
}

// The order of the three parts decides who owns a key claimed twice, since FindKBShortcut takes
// the first match. A missing library or missing actions are passed over, so a table built before
// the actions exist lacks the commands until the next explicit build or clear.
void BuildKBShortcuts()
{
    gTable.clear();
    if (TSnippetLibrary *lib = SnippetLibrary())
        addLibrary(lib->Folders());
    TMacrosCollection &macros = MacroStore();
    macros.LoadMacrosFromFile();
    for (int i = 0; i < macros.Count(); ++i)
        if (const TMacrosCollectionItem *m = macros.Macro(i); m->prShortCut != 0)
            gTable.push_back({m->prShortCut, TKBShortcutType::kbsMacro, m->prTitle, QString()});
    if (shell::TDataActions *actions = shell::TDataActions::Instance())
        for (shell::TActionList *list : actions->Lists())
            for (QAction *a : list->Actions()) {
                if (!a->objectName().startsWith(QLatin1String("Act")))
                    continue;
                // An action with several shortcuts gets a row for each. Values of 0 are left out
                // here as in the other two parts, so 0 never matches a row.
                for (const QKeySequence &k : a->shortcuts())
                    if (const int v = ShortcutValue(k))
                        gTable.push_back(
                            {v, TKBShortcutType::kbsAction, plainCaption(a->text()), QString()});
            }
}

void EnsureKBShortcuts()
{
    if (gTable.empty())
        BuildKBShortcuts();
}

void ClearKBShortcuts()
{
    gTable.clear();
}

// Does not build the table: call EnsureKBShortcuts first. The reference is to the live table, so a
// rebuild during a loop over it invalidates the iterators.
const std::vector<TKBShortcutData> &KBShortcuts()
{
    return gTable;
}

// Data is written only when a match is found; on false the caller's value stays as it was.
bool FindKBShortcut(int Shortcut, TKBShortcutData &Data)
{
    EnsureKBShortcuts();
    if (Shortcut == 0)
        return false;
    for (const TKBShortcutData &d : gTable)
        if (d.Shortcut == Shortcut) {
            Data = d;
            return true;
        }
    return false;
}

QString ShortcutTakenMessage(const TKBShortcutData &Data)
{
    const QString *text = &foundation::strShortcutTakenBy;
    switch (Data.AssignedType) {
    case TKBShortcutType::kbsSnippet:
    case TKBShortcutType::kbsLibrary:
        text = &foundation::strShortcutExists;
        break;
    case TKBShortcutType::kbsMacro:
        text = &foundation::strKeyTakenByMacro;
        break;
    case TKBShortcutType::kbsAction:
        break;
    }
    return foundation::FormatText(*text, {Data.Description});
}

// The value 0 counts as free. The item that holds the key now counts as an owner too, so asking
// about an item's own key reports it as taken.
bool IsShortcutFree(int Shortcut)
{
    TKBShortcutData d;
    if (!FindKBShortcut(Shortcut, d))
        return true;
    foundation::ShowMessage(ShortcutTakenMessage(d), foundation::MessageKind::Information);
    return false;
}

// Gives false, with nothing played, when there is no editor, its macro state is not csNoAction, or
// no macro has the key. The state is tested before ReadMacro is handed the editor's own macro
// list, so a list in use is not loaded over.
bool PlayMacroByShortcut(int Shortcut)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e || !e->EditSource() ||
        e->EditSource()->MacroState() != editor::TEasyEditSourceMacroState::csNoAction)
        return false;
    TMacrosCollection &store = MacroStore();
    store.LoadMacrosFromFile();
    QString title;
    bool saveAfter = false;
    if (!store.ReadMacro(title, Shortcut, e->EditSource()->MacroList(), saveAfter))
        return false;
    TMacroSettings &s = MacroSettings();
    PlayEditorMacro(e, s.giMacroRunTimes, !s.gbMacroRunTimes);
    if (saveAfter)
        documents::SaveActiveDocument();
    s.gsMacroLastUsed = title;
    return true;
}

// Goes through all rows with the key, not just the first, so a snippet and a macro sharing it both
// run, in table order. A missing document or a snippet that can no longer be found ends the loop
// at once. Command rows run nothing here.
bool ExecuteKBShortcut(int Shortcut)
{
    EnsureKBShortcuts();
    if (Shortcut == 0)
        return false;
    bool ran = false;
    // A copy: inserting a snippet may rebuild the table under us.
    const std::vector<TKBShortcutData> table = gTable;
    for (const TKBShortcutData &d : table) {
        if (d.Shortcut != Shortcut)
            continue;
        switch (d.AssignedType) {
        // The table holds no code-snippet entries (it is built from the
        // library, the macros and the commands), so documents'
        // InsertSnippetItem has no caller; such an entry would insert its
        // two texts as a library snippet does.
        case TKBShortcutType::kbsSnippet:
        case TKBShortcutType::kbsLibrary: {
            if (!documents::GetActiveChild())
                return ran;
            TSnippetLibrary *lib = SnippetLibrary();
            TFolderCollectionItem *f =
                lib ? FindFolderByPath(lib->Folders(), d.LinkFolder) : nullptr;
            auto *s = f ? static_cast<TSnippetCollectionItem *>(
                              FindCollectionItemByTitle(f->Snippets, d.Description))
                        : nullptr;
            if (!s)
                return ran;
            documents::InsertSnippetText(s->Contents1, s->Contents2);
            ran = true;
            break;
        }
        case TKBShortcutType::kbsMacro:
            if (!documents::GetActiveChild())
                return ran;
            ran = PlayMacroByShortcut(Shortcut);
            break;
        case TKBShortcutType::kbsAction:
            break;
        }
    }
    return ran;
}

// Safe to meet twice: once the key is moved, ActGotoAnything exists and the test below returns
// early. Without a file there is nothing to move, and none is created.
void MigrateKeyboardShortcuts(const QString &FileName, bool FirstRunOfVersion)
{
    if (!FirstRunOfVersion || !QFileInfo(FileName).isFile())
        return;
    const QString section = QStringLiteral("Shortcuts");
    try {
        foundation::TMemDataFile file(FileName);
        // The old key must match to the letter: a search box the user set to Ctrl+K keeps it, and
        // Go to Anything then gets no entry.
        if (file.ValueExists(section, QStringLiteral("ActGotoAnything")) ||
            file.ReadString(section, QStringLiteral("ActToolbarSearch"), QString()) !=
                QStringLiteral("Ctrl+`"))
            return;
        file.DeleteKey(section, QStringLiteral("ActToolbarSearch"));
        file.WriteString(section, QStringLiteral("ActGotoAnything"), QStringLiteral("Ctrl+`"));
        file.UpdateFile();
    } catch (const std::exception &) {
        // An unreadable or unwritable file keeps the keys it has.
    }
}

} // namespace extensibility
