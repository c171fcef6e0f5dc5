#pragma once

// Program-wide services of the data module that have no window of their
// own: the invalid-syntax line mark, the file name a save dialog proposes
// when its type changes, and the application-wide event filter (document
// tabs with Ctrl+Tab, hints that say nothing).

#include <QList>
#include <QString>

class QObject;

namespace editor {
class TCustomEasyEditSource;
}

namespace shell {

// Line style 3 marks the line a syntax check found wrong; -1 is no style.
inline constexpr int kInvalidSyntaxStyle = 3;

// Puts the mark on the line the edit source names as invalid (when it is a
// line of the document), or takes it away.
void SetInvalidSyntaxLine(editor::TCustomEasyEditSource &Source);
void ClearInvalidSyntaxLine(editor::TCustomEasyEditSource &Source);
// The lines that carry the mark now (edits move it with its line).
QList<int> InvalidSyntaxMarks(const editor::TCustomEasyEditSource &Source);
// A line-style change that keeps the error mark and bookmarks: the mark is
// only put on a line without a style (or over style 2); removing it leaves
// a bookmarked line its bookmark style; removing another style from the
// invalid line brings the mark back.
void SetLineStyle(editor::TCustomEasyEditSource &Source, int OldValue, int Value, int Index);

// The save dialog's type changed to one with Mask ("*.css", "*.*"): the
// proposed name takes the type's extension, or loses its own for "*" and
// "*.*". DefaultSuffix receives the extension ("" for none). An empty name
// stays empty.
QString FileNameForSaveType(const QString &FileName, const QString &Mask, QString &DefaultSuffix);

// The application-wide event filter, while Owner (the main window) lives.
void InstallApplicationEvents(QObject *Owner);

} // namespace shell
