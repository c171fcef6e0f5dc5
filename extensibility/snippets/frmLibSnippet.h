#pragma once

// "Snippet Editor": one snippet's name, its texts before and after the
// caret, its shortcut and its call word.

#include <QDialog>
#include <QKeySequence>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QKeySequenceEdit;

namespace extensibility {

class TSnippetCollectionItem;

class TfmLibSnippet : public QDialog {
    Q_OBJECT
public:
    explicit TfmLibSnippet(QWidget *Parent = nullptr);

    QLineEdit *edName = nullptr;
    QPlainTextEdit *edBefore = nullptr;
    QPlainTextEdit *edAfter = nullptr;
    QKeySequenceEdit *edHotKey = nullptr;
    QLineEdit *edCallword = nullptr;
    // The shortcut shown when the window opened: keeping it is no conflict.
    int prevKey = 0;

    int ShortcutValue() const;
    void SetShortcutValue(int Value);
    // OK: refuses a shortcut another snippet, macro or command owns.
    void accept() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

// Shows the editor for Snippet; on OK writes it back and is true.
bool ShowSnippetEditor(QWidget *Owner, TSnippetCollectionItem &Snippet);

// Replaceable so that tests fill the editor instead of the user: called
// with the dialog set up, returns whether it was accepted.
using TSnippetEditorRunner = std::function<bool(TfmLibSnippet &Dialog)>;
TSnippetEditorRunner &SnippetEditorRunner();

} // namespace extensibility
