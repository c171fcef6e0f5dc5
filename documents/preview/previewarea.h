#pragma once

// The widgets of a document window's preview pane that only the preview code
// touches: the toolbar with its Tools menu, the canvas the engine and the
// rulers sit on inside the scroll box, and the developer tools panel.

#include "documents/preview/previewsync.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QLabel;

namespace documents {

class TChildForm;
class TBrowserSite;

// A pixel ruler along the top (Horizontal) or the left edge of the preview.
class TPreviewRuler : public QWidget {
public:
    TPreviewRuler(bool Horizontal, QWidget *Parent);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    bool FHorizontal;
};

// An action whose hint is "Short text|Long text": the tip and the status line.
QAction *MakeHintedAction(QObject *Parent, const QString &Caption, const QString &Hint,
                          const char *Icon = nullptr, bool Checkable = false);

// The developer tools panel: a header with its close button over Host, the
// widget the tools are shown in.
QWidget *MakeDevToolsPanel(QWidget *Parent, QWidget *&Host, const std::function<void()> &OnClose);

// Appends an item for every bookmarklet of the shipped list that has none in
// Items yet (named "miSnippet" + its number); Separator shows once one exists.
// Choosing an item calls OnClick with the bookmarklet's number.
void AddBookmarkletItems(QMenu *Menu, QList<QAction *> &Items, QAction *Separator,
                         const std::function<void(int Number)> &OnClick);
// The folder of the bookmarklet scripts and their list.
QString BookmarkletsFolder();

class TPreviewArea {
public:
    QToolBar *ToolBar = nullptr;
    QToolButton *ToolsButton = nullptr;
    QMenu *ToolsMenu = nullptr;
    QMenu *SizesMenu = nullptr;
    QAction *BookmarkletSeparator = nullptr;
    QList<QAction *> SizeItems;
    QList<QAction *> BookmarkletItems;
    int LastCssRule = -1;             // the rule a caret move last jumped to
    TCaretSyncMemo CaretSync;         // what the caret sync read of the document
    QSplitter *BrowserSite = nullptr; // the preview beside or above the tools
    QWidget *Canvas = nullptr;        // inside the scroll box
    TBrowserSite *Site = nullptr;     // on the canvas, where the engine's view is shown
    QWidget *DevToolsPanel = nullptr;
    QWidget *DevToolsHost = nullptr;
    QLabel *Placeholder = nullptr; // shown while no engine exists
    bool SourceApplyQueued = false;
    // Watches the address box and the scroll box for the window. Owned here, not by
    // the window as a QObject child, so that it stops watching while the window is
    // still whole: the widgets it watches send events as they are destroyed.
    std::unique_ptr<QObject> Watcher;
};

} // namespace documents
