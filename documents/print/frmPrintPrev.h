#pragma once

// The print preview: the active document page by page as it will be printed,
// in a maximised modal window, with paging, zoom and printing. The pages are
// laid out and painted by the editor's print preview on its own copy of the
// text.

#include "editor/EasyPrint.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace documents {

class TfmPrintPrev : public QDialog {
public:
    explicit TfmPrintPrev(QWidget *Owner);
    ~TfmPrintPrev() override;

    editor::TEasyPrintPreview *PrintPreview = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *PagePanel = nullptr;
    QLabel *HintPanel = nullptr;
    QToolBar *ToolBar = nullptr;
    QToolButton *ZoomButton = nullptr;
    QMenu *ZoomMenu = nullptr;
    QAction *FirstCmd = nullptr;
    QAction *PrevCmd = nullptr;
    QAction *NextCmd = nullptr;
    QAction *LastCmd = nullptr;
    QAction *ZoomCmd = nullptr;
    QAction *PrintCmd = nullptr;
    QAction *CloseCmd = nullptr;

    bool FFixedScale = false;
    editor::TEasyScaleType FScaleType = editor::TEasyScaleType::stPageWidth;

    // Prepares the preview from the active editor (also run when shown).
    void FormShow();
    void GoToPage(int Index);
    // A zoom entry by its tag: a percentage, -1 whole page, -2 page width.
    void ZoomItemClick(int Tag);
    // A click on the pages: the left button zooms in, the others out.
    void PreviewMouseDown(Qt::MouseButton Button);
    void PreviewResize();
    void UpdatePageControls();

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QRect client() const;
    bool FShown = false;
};

} // namespace documents
