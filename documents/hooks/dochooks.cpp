/*
 * Connects document code to the program around it through a list of open windows and four tables
 * of replaceable callbacks. Each table is a function-local static, built on first use and handed
 * out by reference, so installing a hook means assigning to a member. The free functions at the
 * end call the matching hook when one is set and otherwise fall back to a built-in result or do
 * nothing. Hooks are looked up at each call, so a replacement takes effect at once.
 */
#include "documents/hooks/dochooks.h"

#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStyles.h"

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "platform/AppPaths.h"
#include "platform/Seams.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>

#include <algorithm>
#include <map>
#include <memory>

namespace documents {

// ---------------------------------------------------------------------------
// The window list

void TChildFormList::AddForm(TChildForm *Form)
{
    if (Form && IndexOf(Form) < 0)
        FForms.push_back(Form);
}

// Only forgets the pointer; the window itself is not deleted here. Clearing the active entry keeps
// it from pointing at a closed window, and no other window is made active in its place.
void TChildFormList::CloseForm(TChildForm *Form)
{
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActive == Form)
        FActive = nullptr;
}

int TChildFormList::GetFormCount() const
{
    return int(FForms.size());
}

TChildForm *TChildFormList::GetChild(int Index) const
{
    return Index >= 0 && Index < int(FForms.size()) ? FForms[size_t(Index)] : nullptr;
}

void TChildFormList::SetActiveChild(TChildForm *Form)
{
    FActive = Form;
}

int TChildFormList::IndexOf(const TChildForm *Form) const
{
    // Through the accessors: a derived list (the shell's) keeps its windows
    // in a store of its own.
    for (int i = 0, n = GetFormCount(); Form && i < n; ++i)
        if (GetChild(i) == Form)
            return i;
    return -1;
}

namespace {

TChildFormList &defaultManager()
{
    static TChildFormList list;
    return list;
}

// Not owned: whoever installs a manager must keep it alive until another one, or null, is set.
TChildFormList *installedManager = nullptr;

// Shared highlighters of documents when no data module installed its own. They
// live for the whole process: editors of closing windows may still point at
// them while the program shuts down.
editor::TEasyEditorParser *defaultSharedParser(const QString &ComponentName)
{
    static auto *parsers = new std::map<QString, std::unique_ptr<editor::TEasyEditorParser>>;
    auto &p = (*parsers)[ComponentName];
    if (!p) {
        p = std::make_unique<editor::TEasyEditorParser>();
        p->setObjectName(ComponentName);
        editor::InitParserScript(*p);
    }
    return p.get();
}

// Lives outside the hook table, so numbering starts at 1 and carries on after ResetDocumentHooks.
uint32_t navBackCounter = 0;

TShellHooks makeShellDefaults()
{
    TShellHooks h;
    h.GetNavBackItemCounter = [] { return ++navBackCounter; };
    h.SharedParser = defaultSharedParser;
    h.PrepareWebserverIfNeeded = PrepareWebserverAddress;
    // Value fills the field at first and is overwritten only on OK, so cancelling leaves the
    // caller's text untouched.
    h.InputQuery = [](const QString &Prompt, QString &Value) {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(QApplication::activeWindow(), ShellHooks().ProgramTitle, Prompt,
                                  QLineEdit::Normal, Value, &ok);
        if (ok)
            Value = answer;
        return ok;
    };
    h.OpenFileDialog = [](const QString &Title, const QString &Filter, const QString &Folder) {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), Title, Folder, Filter);
    };
    // The explicit return type makes callers share the one static list instead of getting a copy.
    h.CssPreviewPages = []() -> QStringList & {
        static QStringList pages;
        return pages;
    };
    return h;
}

TShellHooks &shellHooks()
{
    static TShellHooks h = makeShellDefaults();
    return h;
}

} // namespace

TChildFormList &FormManager()
{
    return installedManager ? *installedManager : defaultManager();
}

// Null brings back the built-in list. Windows are not carried over from one list to the other.
void SetFormManager(TChildFormList *Manager)
{
    installedManager = Manager;
}

TShellHooks &ShellHooks()
{
    return shellHooks();
}
CORVANE_SEAM(PaintPreviewRuler, [] { return bool(shellHooks().PaintPreviewRuler); });

TPublishingHooks &PublishingHooks()
{
    static TPublishingHooks h;
    return h;
}

TPluginHooks &PluginHooks()
{
    static TPluginHooks h;
    return h;
}

TAssistantHooks &AssistantHooks()
{
    static TAssistantHooks h;
    return h;
}

// Assigns into the existing tables, so references to them stay valid. The installed window manager
// and the shared highlighters are left as they are.
void ResetDocumentHooks()
{
    shellHooks() = makeShellDefaults();
    PublishingHooks() = TPublishingHooks{};
    PluginHooks() = TPluginHooks{};
    AssistantHooks() = TAssistantHooks{};
}

void AddToHistoryList(QStringList &List, const QString &Text, int MaxCount)
{
    if (const auto &add = ShellHooks().AddToHistoryList) {
        add(List, Text, MaxCount);
        return;
    }
    // The newest entry goes first and the oldest drop off the end: with MaxCount 3, a full list
    // grows to 4 and loses its last. Zero or less means no limit, and duplicates are kept.
    List.prepend(Text);
    while (MaxCount > 0 && List.size() > MaxCount)
        List.removeLast();
}

editor::TEasyEditorParser *SharedParser(const QString &ComponentName)
{
    const auto &hook = ShellHooks().SharedParser;
    return hook ? hook(ComponentName) : defaultSharedParser(ComponentName);
}

void FireDocumentSignal(const QString &Name, TChildForm *Form)
{
    if (const auto &fire = PluginHooks().FireDocumentSignal)
        fire(Name, Form);
}

void PrepareWebserverAddress(QString &Address, int DocType)
{
    // Mapping must come first, because the test below looks at the mapped address.
    if (foundation::Options.Tools.UseMappings)
        Address = foundation::MapPathToURL(Address);
    // A PHP page means nothing without a server to run it.
    if (DocType == 9 && !Address.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        Address = platform::programFolder() + QStringLiteral("/data/preview.htm");
}

int ScaleForDPI(int Value)
{
    const auto &scale = ShellHooks().ScaleForDPI;
    return scale ? scale(Value) : Value;
}

} // namespace documents
