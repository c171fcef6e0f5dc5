#pragma once

// The smart tag: a small button next to the caret after an editing aid
// changed the text on its own (a tag or bracket closed, an indent added, a
// paste re-indented). Its menu switches that aid off for good, switches the
// button itself off, or, after a re-indented paste, puts the lines back as
// they were copied. It goes with the next key or click in an editor, or by
// itself after four seconds unless its menu was opened.

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

enum class TSmartButtonType {
    sbtTagAutoComplete,
    sbtCSSBraceComplete,
    sbtCurlyBracketComplete,
    sbtRoundBracketComplete,
    sbtSquareBracketComplete,
    sbtSingleQuoteComplete,
    sbtDoubleQuoteComplete,
    sbtCurlyBracketIndent,
    sbtAutoReplace,
    sbtTagAutoIndent,
    sbtReindentOnPaste,
};

enum class TSmartButtonPos { sbpUpperLeft, sbpUpperRight, sbpLowerLeft, sbpLowerRight };

// The caption of the option item of an edit type.
QString SmartOptionCaption(TSmartButtonType Type);
// The setting an edit type's option item switches off.
bool &SmartSetting(TSmartButtonType Type);

class TfmSmart : public QWidget {
public:
    TfmSmart();
    ~TfmSmart() override;

    TSmartButtonType SmartButtonType = TSmartButtonType::sbtTagAutoComplete;
    int CachedUndoPos = 0;
    QPointer<editor::TCustomEasyEdit> CachedEditor;
    QStringList CachedSL;

    QToolButton *tbMenu = nullptr;
    QMenu *Menu = nullptr;
    QAction *tbOption = nullptr;
    QAction *tbUndo = nullptr;
    QAction *tbDisable = nullptr;
    QAction *tbClose = nullptr;
    QTimer CloseTimer;
    // The menu was opened since the button appeared.
    bool MenuUsed = false;

    // Shows the button for Type next to the caret of the active editor.
    void ExecuteSmartTag(TSmartButtonType Type, TSmartButtonPos Pos, int Offset);
    // What Undo This Feature restores: the undo records before the re-indent
    // and the lines as they were copied.
    void CacheUndoPos(editor::TCustomEasyEdit *Editor, int CurItem, const QStringList &SL);
    void tbOptionClick();
    void tbUndoClick();
    void tbDisableClick();
    void tbCloseClick() { CloseSmart(); }
    void tbMenuPopup() { MenuUsed = true; }
    void CloseTimerTimer();
    void CloseSmart();

    // Where the button goes for a caret at CaretTop-left (screen) with the
    // given line height.
    static QPoint PlaceFor(QPoint Caret, int LineHeight, QSize Size, TSmartButtonPos Pos,
                           int Offset);
};

// The one popup of the program, made on first use.
TfmSmart &fmSmart();
// Closes the popup when it is shown (a key or click in an editor).
void CloseSmartTag();
// Frees the popup (end of the program, tests).
void FreeSmartTag();

} // namespace documents
