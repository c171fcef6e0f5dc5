#pragma once

// The document window's handling of its editor's input before the editor
// acts on it: smart Home, Tab and Shift+Tab as block indent, typing over
// closing brackets and quotes, the typing aids on ">", "{", "(", Enter and
// "/", the auto-replace list, the clipboard keys, the context menu, files
// dropped on the editor from the desktop, and what the program's own panels
// drop on it.

#include <QChar>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QMimeData;

namespace documents {

class TChildForm;

// Abbreviation and replacement ("|" marks where the caret goes).
using TAutoReplaceRules = QList<QPair<QString, QString>>;

// What the input handling needs of the subsystems above documents.
struct TInputHooks {
    // The auto-replace rules as abbreviation and replacement, in list order
    // (the shell keeps them, escaped, with the window environment). Not set:
    // no rules.
    std::function<TAutoReplaceRules()> AutoReplaceRules;
    // The plug-in "keydown" and "keypress" signals; a handler may change the
    // key (a virtual key with its shift state) or the character.
    std::function<void(TChildForm *Form, std::uint16_t &Key, std::uint16_t &Shift)> FireKeyDown;
    std::function<void(TChildForm *Form, QChar &Key)> FireKeyPress;
    // The main window asks to skip the next key release once (a dialog it
    // closed with a key). Returns true, clearing the request, when it was set.
    std::function<bool()> TakeKeyUpLock;
    // The editor's popup menu at a screen point. Not set: a menu of the
    // editing commands with the spelling suggestions is shown.
    std::function<void(TChildForm *Form, QPoint ScreenPos)> ShowEditorPopup;
};
TInputHooks &InputHooks();

// One auto-replace rule found before the caret.
struct TAutoReplaceMatch {
    int Length = 0;      // characters typed before the caret that it replaces
    QString Replacement; // unescaped, "|" still in it
};

// Looks for the abbreviation that ends at the caret. LineBefore is the caret
// line up to the caret, LineAfter the rest of it. A match counts only at the
// line start or after a delimiter; an abbreviation starting with "<" does not
// count inside a tag (a ">" follows the caret before any "<").
bool FindAutoReplace(const QString &LineBefore, const QString &LineAfter,
                     const TAutoReplaceRules &Rules, TAutoReplaceMatch &Match);

// A panel of the program whose rows can be dragged onto a document (the
// clipboard history, the file explorer) writes its own drag format and says
// here what a drop of it means. Such a drag never counts as files from the
// desktop: a drop inserts what the panel makes of it, it opens nothing.
struct TPanelDrop {
    // Whether the drag holds something the document takes (an entry is
    // selected, a file rather than a folder). Not set: always.
    std::function<bool(const QMimeData &Data)> Accepts;
    // Puts it into the active document. The window dropped on is active by
    // then, its editor focused, the caret at the drop point.
    std::function<void(const QMimeData &Data)> Drop;
};
// Registers (or, with an empty Drop, removes) the meaning of a drag format.
void SetPanelDrop(const QString &Format, TPanelDrop Drop);

// Sets the editor's key, mouse and drop handling of a document window.
void InstallEditorInput(TChildForm &Form);
// The word completion starts from follows the document's type: in the PHP code
// of a PHP document a namespaced name (App\Models\User) is one word. Called
// when the window's type is set.
void UpdateCompletionWordSource(TChildForm &Form);
// Stops that handling. The window calls it before it deletes its editor: the
// editor's viewport and the editor itself still send events while they are torn
// down, when the editor is no longer a whole editor to ask about them.
void RemoveEditorInput(TChildForm &Form);

} // namespace documents
