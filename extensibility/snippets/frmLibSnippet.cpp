/*
 * Builds the form that edits one snippet and copies its values between the widgets and a
 * TSnippetCollectionItem. ShowSnippetEditor fills the dialog, runs it, and writes the fields back
 * only when it was accepted, so a cancelled edit leaves the snippet as it was. In between, the
 * event filter catches key presses that the key box would use for editing, and accept holds the
 * dialog open while the chosen shortcut is taken.
 */
#include "extensibility/snippets/frmLibSnippet.h"

#include "extensibility/shortcuts/kbshortcuts.h"
#include "extensibility/snippets/snippetlibrary.h"

#include "foundation/global_folders.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace extensibility {

TfmLibSnippet::TfmLibSnippet(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Snippet Editor"));
    setObjectName(QStringLiteral("fmLibSnippet"));
    edName = new QLineEdit(this);
    edBefore = new QPlainTextEdit(this);
    edAfter = new QPlainTextEdit(this);
    for (QPlainTextEdit *e : {edBefore, edAfter})
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
    edHotKey = new QKeySequenceEdit(this);
    // Without this installation eventFilter would never see the key box's presses.
    edHotKey->installEventFilter(this);
    edCallword = new QLineEdit(this);
    // The pattern also matches the empty string, so a snippet may go without a call word.
    edCallword->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), edCallword));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Name:"), edName);
    form->addRow(QStringLiteral("Insert &before caret:"), edBefore);
    form->addRow(QStringLiteral("Insert &after caret:"), edAfter);
    form->addRow(QStringLiteral("&Shortcut key:"), edHotKey);
    form->addRow(QStringLiteral("&Callword:"), edCallword);
    auto *note = new QLabel(QStringLiteral("Texts may hold <a href=\"tokens\">replacement "
                                           "tokens</a>: %[prompt]% or %[prompt]=[default]%."),
                            this);
    note->setObjectName(QStringLiteral("lbTokens"));
    note->setTextFormat(Qt::RichText);
    note->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(note, &QLabel::linkActivated, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("reuse/library/tokens.htm")); });
    form->addRow(note);
    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmLibSnippet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("reuse/library/libadd.htm")); });
    resize(480, 420);
}

int TfmLibSnippet::ShortcutValue() const
{
    return extensibility::ShortcutValue(edHotKey->keySequence());
}

void TfmLibSnippet::SetShortcutValue(int Value)
{
    edHotKey->setKeySequence(ShortcutOfValue(Value));
}

bool TfmLibSnippet::eventFilter(QObject *Watched, QEvent *Event)
{
    // Backspace, Enter and Space with a modifier are shortcuts here, which
    // the key box would otherwise treat as editing keys.
    if (Watched == edHotKey && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const Qt::KeyboardModifiers m =
            k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // A plain Backspace or Enter has no modifier and falls through to normal handling.
        // Ctrl+Backspace replaces whatever the box held with that one chord, and returning true
        // keeps the box from also acting on the press.
        if (m && (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return ||
                  k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space)) {
            edHotKey->setKeySequence(QKeySequence(QKeyCombination(m, Qt::Key(k->key()))));
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmLibSnippet::accept()
{
    const int key = ShortcutValue();
    // Zero means no shortcut and needs no check. The key in prevKey belongs to the snippet being
    // edited, so it would not count as free although keeping it is fine.
    if (key != 0 && key != prevKey && !IsShortcutFree(key)) {
        edHotKey->setFocus();
        return;
    }
    QDialog::accept();
}

TSnippetEditorRunner &SnippetEditorRunner()
{
    // Empty until someone assigns it, and then kept for the rest of the run, because callers get a
    // reference to this one object.
    static TSnippetEditorRunner runner;
    return runner;
}

bool ShowSnippetEditor(QWidget *Owner, TSnippetCollectionItem &Snippet)
{
    TfmLibSnippet dialog(Owner);
    dialog.edName->setText(Snippet.Title);
    dialog.edBefore->setPlainText(Snippet.Contents1);
    dialog.edAfter->setPlainText(Snippet.Contents2);
    dialog.SetShortcutValue(Snippet.ShCut);
    // Must be set before the dialog runs, since accept compares against it.
    dialog.prevKey = Snippet.ShCut;
    dialog.edCallword->setText(Snippet.CallWord);
    // A runner that is set replaces exec entirely: no window is shown, and its result stands for
    // OK or Cancel.
    const bool ok =
        SnippetEditorRunner() ? SnippetEditorRunner()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    // Backslash separates the titles in a tree path, so a title holding one could not be found
    // again: "a\b" is stored as "ab".
    Snippet.Title = dialog.edName->text().remove(u'\\');
    Snippet.Contents1 = dialog.edBefore->toPlainText();
    Snippet.Contents2 = dialog.edAfter->toPlainText();
    Snippet.ShCut = dialog.ShortcutValue();
    Snippet.CallWord = dialog.edCallword->text();
    return true;
}

} // namespace extensibility
