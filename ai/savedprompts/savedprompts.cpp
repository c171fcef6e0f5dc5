/*
 * Keeps saved and recent AI prompts in one ini file and offers them in a menu. Each list is a run
 * of numbered sections under its own prefix, and a save rewrites only that list's sections in a
 * freshly read file, so the other list survives. BuildPromptMenu reloads the store and tags each
 * item with its position, and PromptForMenuTag turns the tag back into the prompt. The lists must
 * therefore stay unchanged between building the menu and looking up a tag.
 */
#include "ai/savedprompts/savedprompts.h"

#include "ai/savedprompts/frmSavedPrompts.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/AppPaths.h"
#include "shell/common/mz_lists.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QThread>

namespace ai {

namespace {

// These strings are part of the file format: together with a number they form section names such
// as "Save 1". Changing one makes existing entries unreadable.
const QString kSave = QStringLiteral("Save ");
const QString kRecent = QStringLiteral("Recent ");
const QString kName = QStringLiteral("Name");
const QString kPromptEnc = QStringLiteral("PromptEnc");

TSavedPrompt readPromptSection(const foundation::TMemDataFile &File, const QString &Section)
{
    TSavedPrompt p;
    p.Name = File.ReadString(Section, kName, QStringLiteral("Untitled"));
    // The file keeps line breaks as CR LF; the prompt window's text breaks
    // lines with LF alone, and a prompt sent again must compare equal.
    p.Prompt = shell::UnescapeValue(File.ReadString(Section, kPromptEnc, QString()))
                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return p;
}

void writePromptSection(foundation::TMemDataFile &File, const QString &Section,
                        const TSavedPrompt &Prompt)
{
    File.EraseSection(Section);
    File.WriteString(Section, kName, Prompt.Name);
    File.WriteString(Section, kPromptEnc, shell::EscapeValue(Prompt.Prompt));
}

// Numbering starts at 1 and the first missing number ends the list, so with "Save 1", "Save 2" and
// "Save 4" only two entries are read.
TSavedPromptArr readList(const foundation::TMemDataFile &File, const QString &Prefix)
{
    TSavedPromptArr list;
    for (int n = 1; File.SectionExists(Prefix + QString::number(n)); ++n)
        list << readPromptSection(File, Prefix + QString::number(n));
    return list;
}

// Shrinking from five entries to three rewrites sections 1 to 3 and erases 4 and 5.
void writeList(foundation::TMemDataFile &File, const QString &Prefix, const TSavedPromptArr &List)
{
    for (int i = 0; i < List.size(); ++i)
        writePromptSection(File, Prefix + QString::number(i + 1), List.at(i));
    // Entries beyond the list are gone: a gap would end the list on reading,
    // but a stale section after it would come back once the gap fills.
    for (int n = int(List.size()) + 1; File.SectionExists(Prefix + QString::number(n)); ++n)
        File.EraseSection(Prefix + QString::number(n));
}

} // namespace

QString SavedPromptsFileName()
{
    const QString base = foundation::AppFolders.Base.isEmpty() ? platform::dataFolder()
                                                               : foundation::AppFolders.Base;
    return QDir(base).filePath(QStringLiteral("savedaiprompts.ini"));
}

// Names of up to 20 characters stay whole; longer ones become 17 characters plus three dots, again
// 20. Line breaks and tabs are removed because the name serves as a menu caption.
QString RecentPromptName(const QString &Prompt)
{
    QString name = Prompt;
    name.remove(u'\r').remove(u'\n').remove(u'\t');
    if (name.size() > 20)
        name = name.left(17) + QStringLiteral("...");
    return name;
}

TSavedPromptStore::TSavedPromptStore(const QString &FileName) : FFileName(FileName) {}

// An empty name is resolved on each call, so the shared store picks up the base folder even if
// that is set after the store was created.
QString TSavedPromptStore::fileName() const
{
    return FFileName.isEmpty() ? SavedPromptsFileName() : FFileName;
}

void TSavedPromptStore::LoadPrompts()
{
    // Cleared before the file is opened, so a failed load does not leave the previous entries
    // behind.
    SavedPrompts.clear();
    RecentPrompts.clear();
    try {
        foundation::TMemDataFile file(fileName(), foundation::DataFileEncoding::Utf8);
        SavedPrompts = readList(file, kSave);
        RecentPrompts = readList(file, kRecent);
    } catch (const std::exception &) {
        // An unreadable file shows as no prompts; it is not overwritten
        // until the user saves one.
    }
}

// Each attempt reads the file again and applies Body to that copy, so Body may run several times
// and must give the same result each time, as writeList does. The 50 ms pause comes only between
// attempts, at most 100 ms for three, and blocks the calling thread. Only the last error is
// reported, after all attempts have failed.
bool TSavedPromptStore::write(const std::function<void(foundation::TMemDataFile &)> &Body,
                              int Attempts)
{
    QString error;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(50);
        try {
            QDir().mkpath(QFileInfo(fileName()).absolutePath());
            foundation::TMemDataFile file(fileName(), foundation::DataFileEncoding::Utf8);
            Body(file);
            file.UpdateFile();
            foundation::WriteSucceeded(QStringLiteral("savedaiprompts"));
            return true;
        } catch (const std::exception &e) {
            error = QString::fromStdString(e.what());
        }
    }
    foundation::ReportWriteFailure(
        QStringLiteral("savedaiprompts"),
        QStringLiteral("The saved prompts could not be written to %1: %2")
            .arg(QDir::toNativeSeparators(fileName()), error));
    return false;
}

// Saved prompts get three attempts because the user made them on purpose; the recent list, which
// is refilled by use, gets one.
bool TSavedPromptStore::SaveSavedPrompts()
{
    return write([this](foundation::TMemDataFile &File) { writeList(File, kSave, SavedPrompts); },
                 3);
}

bool TSavedPromptStore::SaveRecentPrompts()
{
    return write(
        [this](foundation::TMemDataFile &File) { writeList(File, kRecent, RecentPrompts); }, 1);
}

void TSavedPromptStore::AddSavedPrompt(const QString &Name, const QString &Prompt)
{
    SavedPrompts.append({Name, Prompt});
    SaveSavedPrompts();
}

// Keeps the newest prompt first. A matching older entry is removed before the new one goes in
// front, so adding B to A, B, C gives B, A, C; the oldest entries fall off beyond
// kMaxRecentPrompts.
void TSavedPromptStore::AddRecentPrompt(const QString &Prompt)
{
    const TSavedPrompt entry{RecentPromptName(Prompt), Prompt};
    qsizetype k = -1;
    for (qsizetype i = 0; i < RecentPrompts.size(); ++i)
        if (RecentPrompts.at(i).EqualForMRU(entry)) {
            k = i;
            break;
        }
    if (k >= 0)
        RecentPrompts.removeAt(k);
    RecentPrompts.prepend(entry);
    while (RecentPrompts.size() > kMaxRecentPrompts)
        RecentPrompts.removeLast();
    SaveRecentPrompts();
}

TSavedPromptStore &PromptStore()
{
    static TSavedPromptStore store;
    return store;
}

void SavePromptAs(TSavedPromptStore &Store, const QString &Prompt)
{
    // The prompt itself is offered as the name; only this copy is edited, and the stored prompt
    // keeps its full text.
    QString name = Prompt;
    if (foundation::InputQuery(foundation::strSavedPrompt, foundation::strSavedPromptName, name))
        Store.AddSavedPrompt(name, Prompt);
}

// The dialog works on a copy of the list. Its result code is ignored because it has no cancel that
// discards changes, so the list is taken back and saved however the dialog was closed.
void EditSavedPrompts(TSavedPromptStore &Store, QWidget *Owner)
{
    TfmSavedPrompts dialog(Owner);
    dialog.WorkItems = Store.SavedPrompts;
    dialog.exec();
    Store.SavedPrompts = dialog.WorkItems;
    Store.SaveSavedPrompts();
}

// An action without data converts to 0, so 0 marks the items that BuildPromptMenu did not add.
int PromptMenuTag(const QAction *Item)
{
    return Item ? Item->data().toInt() : 0;
}

void BuildPromptMenu(QMenu *Menu, TSavedPromptStore &Store,
                     const std::function<void(QAction *)> &Handler)
{
    Store.LoadPrompts();
    // Removes what an earlier build added, separators included, and leaves the menu's other items
    // alone. deleteLater keeps an action alive until control returns to the event loop, in case
    // its own signal is still being handled.
    for (QAction *a : Menu->actions())
        if (PromptMenuTag(a) != 0) {
            Menu->removeAction(a);
            a->deleteLater();
        }
    const auto add = [&](const TSavedPromptArr &List, int Base) {
        if (List.isEmpty())
            return;
        QAction *separator = Menu->addSeparator();
        // The -1 lets the next build find and remove the separator, while PromptForMenuTag rejects
        // it as a prompt.
        separator->setData(-1);
        for (int i = 0; i < List.size(); ++i) {
            QString caption = List.at(i).Name;
            // A single & in a menu caption marks the shortcut letter and is not displayed;
            // doubled, it shows as a plain &.
            caption.replace(u'&', QStringLiteral("&&"));
            QAction *item = Menu->addAction(caption);
            item->setData(Base + i);
            // Handler is captured by value, since the reference passed in may be gone by the time
            // the item is clicked.
            QObject::connect(item, &QAction::triggered, Menu, [Handler, item] { Handler(item); });
        }
    };
    // Saved prompts are tagged from 1000 and recent ones from 1, so the recent list must stay
    // below 1000 entries for the ranges not to overlap.
    add(Store.SavedPrompts, 1000);
    add(Store.RecentPrompts, 1);
}

// Tag 1002 is the third saved prompt and tag 3 the third recent one. Tags 0 and -1 select no list,
// and a position past the end is refused; in these cases Prompt is left unchanged.
bool PromptForMenuTag(const TSavedPromptStore &Store, int Tag, QString &Prompt)
{
    const TSavedPromptArr *list = nullptr;
    int index = -1;
    if (Tag >= 1000) {
        list = &Store.SavedPrompts;
        index = Tag - 1000;
    } else if (Tag >= 1) {
        list = &Store.RecentPrompts;
        index = Tag - 1;
    }
    if (!list || index < 0 || index >= list->size())
        return false;
    Prompt = list->at(index).Prompt;
    return true;
}

} // namespace ai
