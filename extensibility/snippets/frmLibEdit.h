#pragma once

// "Library Editor": folders and snippets of the library, created, renamed,
// edited, deleted, moved up and down, and dragged into other folders.

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace extensibility {

class TFolderCollection;
class TLibraryTree;

class TfmLibEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmLibEdit(QWidget *Parent = nullptr);

    // Editable in place; its own nodes are dragged onto folders.
    TLibraryTree *Tree = nullptr;
    QPushButton *btnNewFolder = nullptr, *btnSubfolder = nullptr, *btnNewSnippet = nullptr,
                *btnEditSnippet = nullptr, *btnDelete = nullptr, *btnRename = nullptr,
                *btnUp = nullptr, *btnDown = nullptr;

    void UpdateButtons();
    void NewFolder(bool Subfolder);
    // A finished in-place edit of Node: the new title, less backslashes.
    void Renamed(QTreeWidgetItem *Node, const QString &OldText);
    void Move(int Delta);
    void done(int Result) override;

private:
    TFolderCollection *Folders();
    QString editedOldText;
};

// Edit Library...: the editor, then the panel shows the result.
void EditLibrary();

} // namespace extensibility
