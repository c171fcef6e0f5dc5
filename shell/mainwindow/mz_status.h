#pragma once

// The only way other parts of the program write to the main window's
// status bar. Without a main window the writers do nothing.

#include <QPointer>
#include <QString>

class QLabel;

namespace shell {

struct TStatusPanes {
    QPointer<QLabel> Position, Modified, Size, Encoding, Main, Project;
};
// Set by the main window while it exists.
void SetStatusPanes(const TStatusPanes &Panes);
TStatusPanes &StatusPanes();

// "%d : %d", the line first.
void SetStatusPosition(int Col, int Line);
// " bytes" below 1024, "%4.2f kb" below 1048576, else "%4.2f mb".
void SetStatusSize(qint64 Size);
QString FormatStatusSize(qint64 Size);
void SetStatusModified(bool Modified);
// By the encoding index: 0 "ANSI", 1 "UTF-8", 2 "UTF-8 *", 3 "UTF-16"; the
// pane's tip spells the encoding out (EncodingStatusHint).
void SetStatusEncoding(int EncodingIndex);
QString EncodingStatusText(int EncodingIndex);
QString EncodingStatusHint(int EncodingIndex);
// Nothing while a macro is being recorded.
void SetStatusMessage(const QString &Text, bool Highlight = false);
QString GetStatusMessage();
// The project's name as the user knows it (an opened folder's without its
// leading backslash).
void SetStatusProject(const QString &Project);
QString ProjectStatusText(const QString &Project);

// The interface style gives the bar white text (dark and dark blue
// styles); message colours are chosen to stay readable on it.
void SetStatusBarFontWhite(bool White);
bool StatusBarFontWhite();

// Consulted by SetStatusMessage: true while a macro is being recorded.
void SetMacroRecordingQuery(bool (*Query)());

} // namespace shell
