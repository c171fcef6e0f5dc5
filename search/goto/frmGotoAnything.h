#pragma once

// Go to anything: one line of text that jumps to a file of the current
// project (or open folder), a symbol, an occurrence of a word in the current
// file, a line number, or another project. A prefix says which: "@" symbol,
// "#" word, ":" line, "\" project, none for a file; the kind selector only
// mirrors and sets the prefix. The project's file list is gathered on a
// worker thread each time the window opens.

#include "search/goto/gotofilter.h"

#include "language/libraries/externalLibraryAPI_project.h"

#include <QStringList>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace search {

class TfmGotoAnything;

// What the window needs of parts that are not always there; each has a
// default that uses what the program has.
struct TGotoHooks {
    // The code explorer's filter box: a chosen CSS symbol filters the explorer
    // by its selector while the explorer is visible.
    std::function<void(const QString &Selector)> FilterCodeExplorer;
    // The "create a project" link (default: the New Project command when it
    // is available, else Open Folder).
    std::function<void()> CreateProject;
    // The project names (default: the project manager's list, and the open folder).
    std::function<QStringList()> ProjectNames;
    // Makes a project current (default: the project manager's switch).
    std::function<void(const QString &Project)> SwitchProject;
    std::function<void()> Beep;
};
TGotoHooks &GotoHooks();

// Lists the project's files on its own thread; it reads only its own copy of
// the project record and stops early when the shared flag goes up.
class TFileListThread : public QThread {
public:
    TFileListThread(const language::TProjectFolder &ProjectData,
                    std::shared_ptr<std::atomic<bool>> StopFlag);
    language::TProjectFolder FProjectData;
    QStringList FFileList; // full paths, sorted

protected:
    void run() override;

private:
    std::shared_ptr<std::atomic<bool>> FStop;
};

class TfmGotoAnything : public QWidget {
    Q_OBJECT
public:
    explicit TfmGotoAnything(QWidget *Owner);
    ~TfmGotoAnything() override;

    QWidget *TopPanel = nullptr;
    QComboBox *cbxType = nullptr; // File, Symbol, Word, Line number, Project
    QLineEdit *edSearch = nullptr;
    QListWidget *lstResults = nullptr;
    QFrame *ErrorPanel = nullptr;
    QLabel *HTMLabel9 = nullptr;
    QTimer *ChangesEndedTimer = nullptr; // 50 ms after the last change

    TGotoData GotoData;
    QStringList FileList, FileNameList, FileRelativeList, ProjectsList;
    TFileFilteringResults Results;
    TSymbolFilteringResults SymResults;
    QString SelectedFile; // the chosen file, or the chosen project's name
    QString BasePath;     // the project's root folder; empty without a project
    QList<TProjectSymbol> ProjectSymbols;
    QString ProjectSymbolsFile;
    int SelectedSymbolInd = -1;
    bool LoadingFlag = false;

    // Clears everything and starts gathering the project's files again.
    void Reload();
    // Enter or a double-click: goes to the chosen row.
    void ExecuteGoto();
    // What the pause in typing starts; tests call it instead of waiting.
    void ChangesEnded();
    // True while the file list is being gathered; tests wait on it.
    bool FileListPending() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void placeWindow();
    void startFileListThread();
    void fileListLoaded();
    void stopFileListThread();
    void typeChanged(int Index);
    void searchChanged(const QString &Text);
    void loadProjectSymbols();
    void updateSelection();
    void filterFiles();
    void filterProjects();
    void filterSymbols();
    void filterWords();
    void gotoSymbol(int Row);
    void jumpToLine(const QString &File, const QString &Text);
    void gotoProject(const QString &Name);
    void adjustHeight();
    void selectRow(int Row);
    void moveSelection(int Delta);
    void createProjectClicked();
    void beep();
    bool textOfFile(const QString &File, QString &Text, bool &IsHtml) const;
    QString currentFile() const;

    std::shared_ptr<std::atomic<bool>> FStop;
    std::unique_ptr<TFileListThread> FFileThread;
    QString FFilteredFor; // the file part the list was filtered for
    bool FNoProject = false;
    bool FCounted = false;
};

// Opens the one window (made on first use): Mode 3 starts with ":", 4 with
// "\", others keep the text. Not modal.
void ShowGotoAnything(int Mode);
TfmGotoAnything *GotoAnythingWindow();

} // namespace search
