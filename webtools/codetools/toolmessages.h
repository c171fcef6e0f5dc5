#pragma once

// Where the code tools, Tidy and the validators report: the message list of
// the Output panel, one row a message, with the line and column a double-click
// goes to. Without a main window (a dialog on its own, a test without the
// shell) a tool error falls back to a message box so it is never lost.

#include <QList>
#include <QString>

namespace search {
class TpnOutput;
}

namespace editor {
class TCustomEasyEdit;
}

namespace webtools {

struct TToolMessage {
    QString Text;
    int Line = 0;   // 1-based document line; 0: none
    int Column = 0; // 1-based; 0: none
    int Kind = 2;   // 0 information, 1 warning, 2 error (the panel's icons)
};

// A tool's error text as one message: a leading "[n]" (the line within the
// processed text, counted from BaseLine, a 0-based document line) and a
// "(line l, column c)" or "(l:c)" note give the place. The first line of the
// error is the message; the rest (a code frame) stays in its tool tip.
TToolMessage ToolErrorMessage(const QString &Error, int BaseLine);

// The row's caption: "Line 12:5: message", the form the panel's double-click
// reads, or the text alone without a line.
QString ToolMessageCaption(const TToolMessage &Message);

// Shows the Output panel's message list emptied, headed Title, with no
// message source; null when there is no panel. The rows go to Editor's
// document on a double-click (null: the document active now).
search::TpnOutput *PrepareMessageList(const QString &Title,
                                      editor::TCustomEasyEdit *Editor = nullptr);

// Empties the message list under Title and lists Messages. False when there
// is no Output panel to show them in.
bool ShowToolMessages(const QString &Title, const QList<TToolMessage> &Messages,
                      editor::TCustomEasyEdit *Editor = nullptr);

} // namespace webtools
