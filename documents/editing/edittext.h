#pragma once

// Small text and selection helpers shared by the editing procedures.

#include <QPoint>
#include <QString>
#include <QStringView>

namespace editor {
class TCustomEasyEdit;
class TCustomEasyEditSource;
} // namespace editor

namespace documents::edit {

inline const QString kCrLf = QStringLiteral("\r\n");

// Any of CR LF, lone CR and lone LF becomes CR LF.
QString NormalizeBreaks(const QString &Text);
// Only blanks and tabs (true for an empty text).
bool IsBlankText(QStringView Text);
// The blanks and tabs that begin the line holding the 0-based Offset of Text.
QString LineIndentAt(const QString &Text, int Offset);
// The selection's first and last points in document order; false without one.
bool SelectionSpan(const editor::TCustomEasyEdit &Editor, QPoint &From, QPoint &To);
// Where the selection starts, else the caret.
QPoint SelectionStartOrCaret(const editor::TCustomEasyEdit &Editor);
// The characters of a line before a (display) column.
QString LineTextBefore(const editor::TCustomEasyEdit &Editor, QPoint Point);
// Removes the selection without moving the caret.
void DropSelection(editor::TCustomEasyEdit &Editor);

// One source update and one undo group: the edits in between repaint once and
// undo as one step. Both are closed also when an edit fails.
class TEditGroup {
public:
    explicit TEditGroup(editor::TCustomEasyEdit &Editor);
    ~TEditGroup();
    TEditGroup(const TEditGroup &) = delete;
    TEditGroup &operator=(const TEditGroup &) = delete;

private:
    editor::TCustomEasyEditSource &FSource;
};

// A block update of the edit source: lines changed one by one inside it are
// parsed again together when it ends (their brackets and special words are
// found once, not once per line). Closed also when an edit fails.
class TBlockEdit {
public:
    explicit TBlockEdit(editor::TCustomEasyEdit &Editor);
    ~TBlockEdit();
    TBlockEdit(const TBlockEdit &) = delete;
    TBlockEdit &operator=(const TBlockEdit &) = delete;

private:
    editor::TCustomEasyEditSource &FSource;
};

} // namespace documents::edit
