#pragma once

// The background syntax check of the open documents. A style sheet, script
// or PHP file is checked when it is opened and again once typing has paused;
// the check runs on a worker thread on a copy of the text. Its outcome goes
// where the rest of the program reads it: the edit source's invalid-syntax
// line with the error mark on that line, the document window's check hint
// (the coding agents' diagnostics read both), and for the active document a
// line in the status bar.
//
// Main thread, except the check itself.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

namespace documents {
class TChildForm;
struct TSyntaxProblem;
} // namespace documents

namespace shell {

class TBackgroundSyntaxCheck : public QObject {
public:
    explicit TBackgroundSyntaxCheck(QObject *Parent = nullptr);
    ~TBackgroundSyntaxCheck() override;

    // How long typing must pause before a changed document is checked again.
    static constexpr int kPauseMs = 600;
    // Larger texts are not checked (and lose a mark they had).
    static constexpr qint64 kMaxLength = 4 * 1024 * 1024;
    // The text is copied for the worker a slice at a time, this much at most
    // per tick of the timer: a big document is never read whole at once.
    static constexpr int kCopyPerTick = 1024 * 1024;

    // One look at every open document (the timer calls it).
    void Tick();

private:
    // Which text a state saw: the edit source and its change count (every
    // change of the text moves it, whether the window shows or not).
    struct TVersion {
        const void *Source = nullptr;
        quint64 Changes = 0;
        bool operator==(const TVersion &) const = default;
    };
    struct TState {
        QPointer<documents::TChildForm> Form;
        TVersion Seen; // when last looked at
        qint64 SeenAt = 0;
        TVersion Checked;
        int CheckedType = -1;
        bool Running = false;
        // The copy being made for the worker, and where it stands.
        bool Copying = false;
        TVersion Copied;
        QString Text;
        int NextLine = 0, NextChar = 0;
    };
    static TVersion versionOf(const documents::TChildForm &Form);
    // Copies on within Budget; true once the copy is whole.
    bool copy(documents::TChildForm *Form, TState &State, int &Budget);
    void start(documents::TChildForm *Form, TState &State);
    void apply(documents::TChildForm *Form, TVersion Version, int DocType,
               const documents::TSyntaxProblem &Problem);
    void clearMark(documents::TChildForm *Form);
    void showStatus(documents::TChildForm *Form);

    QTimer FTimer;
    std::map<const documents::TChildForm *, TState> FStates;
    QPointer<documents::TChildForm> FLastActive;
    QString FShownStatus; // our line in the status bar, while it shows
    std::shared_ptr<bool> FAlive;
};

} // namespace shell
