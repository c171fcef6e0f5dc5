#pragma once

// The Output panel: the message list where validators, Tidy, tools,
// plug-ins and the searches write lines, and the results tree of the find
// functions. A double-click goes to the place a line or a hit names; on
// results of a Replace in Files search it replaces hit by hit after asking.

#include "foundation/SearchUtils.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace editor {
class TCustomEasyEdit;
}

namespace search {

class TFindResultsModel;
class TTodoModel;
struct TTodoItem;

enum class TOutputPaneItems { opiFindResults, opiTodo };

struct TSearchStatusRec {
    int TotalFiles = 0;
    int MatchCount = 0;
    int MatchFiles = 0;
    int Ommited = 0;
};

// One place a message line names.
struct TOutputLocation {
    // The "Line 7" or "Line 7:3" form: a place in the active document.
    bool InActiveDocument = false;
    QString File;
    int Line = 0;
    int Column = 0; // 0: none given
    bool operator==(const TOutputLocation &) const = default;
};
// Every location a message names, in order; empty when it names none.
QList<TOutputLocation> ParseOutputLocations(const QString &Caption);
// The line and column of an HTML Tidy line ("line 12 column 5 - ..."); false
// when the caption is not of that form.
bool ParseTidyLocation(const QString &Caption, int &Line, int &Column);
// The text colour of the first column of a find-results row: a file name in
// its own grey (lighter with the dark theme), a hit's place in the grey text
// colour; invalid for every other cell, the to-do list's included.
QColor FindResultTextColor(const QModelIndex &Index, const QPalette &Palette, bool Dark);

// What the last search in files was, so that its results can be replaced
// hit by hit; filled by the find-in-files search.
struct TLastFileSearch {
    QString FindText;
    QString ReplaceText;
    bool Replace = false;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool PreserveCase = false;
    bool Regex = false;
};
TLastFileSearch &LastFileSearch();

// The replacement prompt: "Would you like to replace this occurrence?"
class TfmReplace : public QDialog {
    Q_OBJECT
public:
    explicit TfmReplace(QWidget *Owner);
    // Yes, No or Cancel (QDialogButtonBox standard buttons).
    int Answer() const { return FAnswer; }

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void answer(int Button);
    int FAnswer;
};

class TpnOutput : public QWidget {
    Q_OBJECT
public:
    explicit TpnOutput(QWidget *Parent = nullptr);
    ~TpnOutput() override;

    // ---- The message list ----
    // Shows the list and empties it.
    void Initialize();
    QTreeWidgetItem *AddMessage(const QString &Caption, int ImageIndex,
                                const QStringList &SubItems = {}, const QString &Data = {});
    // 0 HTML Tidy, 1 the CSS check, 2 the CSE HTML Validator.
    int ValidationSource = -1;
    // The document the listed messages are about, when the tool that lists
    // them says which (emptying the list forgets it: rows then name the
    // active document). A double-click goes to that document, not to
    // whichever is active by then, and to none once it is closed.
    void SetMessageEditor(editor::TCustomEasyEdit *Editor);
    editor::TCustomEasyEdit *MessageEditor() const;
    QTreeWidget *lvOutput;

    // ---- The results tree ----
    // Shows the tree and empties it for find results; CallType 1 (the
    // editor's Find All) offers no Open All.
    void Initialize2(TOutputPaneItems ItemType, int CallType);
    void vstAddLoadTree_FindResults(const QString &FileName, const QString &Text, int ImgId,
                                    const foundation::TIntegerArray &Positions,
                                    bool IsItemToBeReplaced, bool AdvResults);
    // UpdateType 1: one file searched; 3: only the excluded count; 0: the
    // run is over.
    void vstAddLoadTree_UpdateStatus(int FileCount, int Ommited, int UpdateType, int MatchesFound);
    // Counts files a search went through at once: a search in files hands
    // its progress over in batches, not file by file.
    void CountSearchedFiles(int Files, int Matches, int MatchFiles, int Ommited);
    QString StatusText() const;

    // ---- The to-do list ----
    void vstLoadTodo_AddResults(const QString &FileName, const QString &Text,
                                const foundation::TIntegerArray &Positions);
    // Adds items made by TodoItemsOf; false when a group they belong to was
    // removed during the run (the run is then to stop).
    bool AddTodoItems(std::vector<TTodoItem> &&Items);
    // As vstAddLoadTree_UpdateStatus; closing the run drops empty groups.
    void vstLoadTodo_UpdateStatus(int FileCount, int Ommited, int UpdateType, int MatchesFound);
    TTodoModel *Todos() const { return FTodo; }
    void DblClickTodo();
    // Opens every file row. Row by row rather than the view's own expand-all,
    // which lays out a hundred thousand hits at once.
    void ExpandAll();
    QTreeView *vstOutput;
    TFindResultsModel *Results() const { return FModel; }

    TOutputPaneItems gItemTypeLoaded = TOutputPaneItems::opiFindResults;
    int gResultTypeLoaded = -1;
    int gLoadExpandedTree = 0;
    bool gAllowOpenAll = false;
    TSearchStatusRec SearchStatus;

    // ---- Double-clicks ----
    void lvOutputDblClick();
    void DblClickFindResults();

    // ---- Menus ----
    QString CopyMessageLine(QTreeWidgetItem *Item) const;
    QString CopyAllMessages() const;
    // The selected row and its hits, or the whole tree, in copied form.
    QString CopyTreeRows(bool All) const;
    void RemoveSelectedRows();
    void ClearAll();
    void OpenAll();
    QMenu *PopupMenu;
    QMenu *PopupMenu2;
    // Refreshes the enabled state of both menus' items.
    void UpdateMenus();

    // The replacement prompt near a screen point; Yes, No or Cancel. Tests
    // install an answerer.
    std::function<int(QWidget *Owner, QPoint At)> AskReplace;

    // Widens the first column for a file row's name as shown.
    void WidenLocationColumn(const QString &FileName);

signals:
    void resultsChanged();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The first column as wide as the widest file name added needs, within
    // the limit the panel's width sets (again whenever the panel is resized:
    // it may have had no width of its own yet when the names came).
    void fitLocationColumn();
    int FLocationWanted = 0;
    void buildMenus();
    void showList(bool List);
    void jumpTo(editor::TCustomEasyEdit *Edit, int Line, int Column);
    bool openLocation(const TOutputLocation &Location);
    void replaceAtHit(int File, int Hit);

    TFindResultsModel *FModel;
    TTodoModel *FTodo;
    QPointer<editor::TCustomEasyEdit> FMessageEditor;
    bool FHasMessageEditor = false;
};

// The program's panel, made on first use; null before.
TpnOutput *pnOutput();
TpnOutput *CreateOutputPanel(QWidget *Parent);

} // namespace search
