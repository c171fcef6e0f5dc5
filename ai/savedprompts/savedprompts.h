#pragma once

// The prompts the user sent lately and the ones saved under a name, kept in
// "savedaiprompts.ini" in the user data folder, and the favourites menu of
// the prompt window built from them. One store serves every prompt window,
// so a prompt saved in one shows in the next.

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace foundation {
class TMemDataFile;
}

namespace ai {

struct TSavedPrompt {
    QString Name;
    QString Prompt;
    bool EqualForMRU(const TSavedPrompt &Other) const { return Prompt == Other.Prompt; }
};
using TSavedPromptArr = QList<TSavedPrompt>;

inline constexpr int kMaxRecentPrompts = 10;

// The file in the user data folder.
QString SavedPromptsFileName();

// The name a recent prompt shows in the menu: no line breaks or tabs, cut to
// 17 characters and "..." beyond 20.
QString RecentPromptName(const QString &Prompt);

class TSavedPromptStore {
public:
    // An empty name stands for the file in the user data folder, looked up
    // at every read and write (tests move the folder).
    explicit TSavedPromptStore(const QString &FileName = QString());

    // Reads the "Save n" and then the "Recent n" sections, each list ending
    // at the first missing number.
    void LoadPrompts();
    // False when the file could not be written after three attempts; the
    // failure is reported once (a full disk must not pass unnoticed).
    bool SaveSavedPrompts();
    bool SaveRecentPrompts();
    void AddSavedPrompt(const QString &Name, const QString &Prompt);
    // Every sent prompt comes here: the same prompt moves to the top, a new
    // one pushes the oldest out of a full list.
    void AddRecentPrompt(const QString &Prompt);

    TSavedPromptArr SavedPrompts;
    TSavedPromptArr RecentPrompts;

private:
    QString fileName() const;
    bool write(const std::function<void(foundation::TMemDataFile &)> &Body, int Attempts);

    QString FFileName;
};

// The store the prompt windows share.
TSavedPromptStore &PromptStore();

// Asks for a name ("Saved Prompt") and saves Prompt under it.
void SavePromptAs(TSavedPromptStore &Store, const QString &Prompt);
// The saved prompts dialog over a copy of the saved prompts; whatever the
// dialog leaves is kept and saved, however it was closed.
void EditSavedPrompts(TSavedPromptStore &Store, QWidget *Owner);

// Reloads the store and rebuilds Menu below its fixed items (the actions
// without a tag): the saved prompts (tag 1000 + index), then the recent ones
// (tag index + 1), each group after a separator. Handler runs for a click on
// an entry.
void BuildPromptMenu(QMenu *Menu, TSavedPromptStore &Store,
                     const std::function<void(QAction *)> &Handler);
// The tag BuildPromptMenu gave an item; 0 for the fixed ones.
int PromptMenuTag(const QAction *Item);
// The prompt text an entry of the menu stands for; false for a fixed item or
// an index out of range.
bool PromptForMenuTag(const TSavedPromptStore &Store, int Tag, QString &Prompt);

} // namespace ai
