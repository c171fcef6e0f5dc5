/*
 * Checks the syntax of open documents in the background and marks the line of an error. A timer on
 * the main thread walks the documents, waits for a pause in typing, copies a changed text in
 * slices and hands the whole copy to a pool thread. The outcome comes back as a queued call on the
 * main thread, where apply drops it if the text or type has changed since, and otherwise sets the
 * mark, the hint and the status line. FStates holds a record for each document and is touched on
 * the main thread only; its Running flag keeps a document to one check at a time.
 */
#include "shell/datamodule/bgsyntaxcheck.h"

#include "documents/hooks/dochooks.h"
#include "documents/syntax/syntaxcheck.h"
#include "documents/window/childdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyStrings.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/threadhandoff.h"
#include "language/validcss.h"
#include "shell/datamodule/appservices.h"
#include "shell/mainwindow/mz_status.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>

#include <utility>

namespace shell {

namespace {

QString syntaxDataFolder()
{
    return foundation::GetExeDir() + QStringLiteral("data/");
}

qint64 syntaxNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

TBackgroundSyntaxCheck::TBackgroundSyntaxCheck(QObject *Parent)
    : QObject(Parent), FAlive(std::make_shared<bool>(true))
{
    // Two ticks make up one pause: a change first seen at 0 ms is passed over at 300 and copied at
    // about 600.
    FTimer.setInterval(kPauseMs / 2);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FTimer.start();
}

TBackgroundSyntaxCheck::~TBackgroundSyntaxCheck()
{
    // The queued calls hold only a weak pointer to this flag. Once it is gone their lock fails,
    // and they return before they touch any member.
    FAlive.reset();
}

void TBackgroundSyntaxCheck::Tick()
{
    // A record whose window is gone is kept while its check runs, because the returning outcome
    // looks it up; a later tick removes it.
    documents::TChildFormList &forms = documents::FormManager();
    // Windows that went away take their state with them.
    for (auto it = FStates.begin(); it != FStates.end();)
        it = it->second.Form || it->second.Running ? std::next(it) : FStates.erase(it);
    // All documents share this budget within a tick, so a big text early in the list can leave the
    // later ones waiting for the next tick.
    int budget = kCopyPerTick;
    for (int i = 0; i < forms.GetFormCount(); ++i) {
        documents::TChildForm *form = forms.GetChild(i);
        if (!form || form->FlagClosed)
            continue;
        TState &state = FStates[form];
        state.Form = form;
        // Changes made during a check are not lost: the outcome no longer matches the version, so
        // Checked stays behind and a later tick starts again.
        if (state.Running)
            continue;
        if (!documents::HasSyntaxCheck(form->DocType) || form->TextLength() > kMaxLength) {
            state.Copying = false;
            state.Text.clear();
            clearMark(form);
            // Keeping the type current here means that a later switch to a type with a check
            // differs from it and starts one without the pause.
            state.CheckedType = form->DocType;
            continue;
        }
        const TVersion now = versionOf(*form);
        if (state.Copying) {
            // A text that changes under the copy waits for the next pause.
            if (state.Copied == now && state.CheckedType == form->DocType) {
                if (copy(form, state, budget))
                    start(form, state);
                continue;
            }
            state.Copying = false;
            state.Text.clear();
        }
        if (state.Checked == now && state.CheckedType == form->DocType)
            continue;
        // A document being typed in waits for a pause; one just opened or
        // given another type is checked at once.
        if (!(state.Seen == now)) {
            // A fresh record has no source yet, which is how a document just opened is told from
            // one that was edited.
            const bool first = state.Seen.Source == nullptr;
            state.Seen = now;
            // Each change seen restarts the pause, so steady typing keeps putting the check off.
            state.SeenAt = syntaxNowMs();
            if (!first && state.CheckedType == form->DocType)
                continue;
        } else if (syntaxNowMs() - state.SeenAt < kPauseMs && state.CheckedType == form->DocType) {
            continue;
        }
        state.Copying = true;
        state.Copied = now;
        // The type is stored when the copy begins, since the next tick compares it to decide
        // whether the copy may go on. Checked is set only in apply, once an outcome is accepted.
        state.CheckedType = form->DocType;
        state.Text.clear();
        state.Text.reserve(qsizetype(form->TextLength()));
        state.NextLine = state.NextChar = 0;
        if (copy(form, state, budget))
            start(form, state);
    }
    documents::TChildForm *active = forms.ActiveChild();
    if (active != FLastActive) {
        FLastActive = active;
        showStatus(active);
    }
}

// A negative NextLine means that the end of the text was reached. The position stays in State
// between ticks, so the copy goes on where it stopped.
bool TBackgroundSyntaxCheck::copy(documents::TChildForm *Form, TState &State, int &Budget)
{
    const editor::TEasyStrings &lines = Form->EditSource().Strings();
    while (State.NextLine >= 0 && Budget > 0) {
        const QString piece = documents::ReadTextSlice(lines, State.NextLine, State.NextChar,
                                                       std::min(Budget, 256 * 1024), u"\r\n");
        // Even an empty piece costs one, so the loop ends whatever the slices give.
        Budget -= std::max<int>(1, int(piece.size()));
        State.Text += piece;
    }
    return State.NextLine < 0;
}

TBackgroundSyntaxCheck::TVersion
TBackgroundSyntaxCheck::versionOf(const documents::TChildForm &Form)
{
    const editor::TCustomEasyEditSource &source = Form.EditSource();
    return {&source, source.Strings().ChangeCount()};
}

void TBackgroundSyntaxCheck::start(documents::TChildForm *Form, TState &State)
{
    State.Running = true;
    State.Copying = false;
    // The text is moved out of the record, which leaves State.Text empty for the next copy.
    const QString text = std::exchange(State.Text, QString());
    const int type = Form->DocType;
    const TVersion version = State.Copied;
    const QString profile = foundation::Options.CSS.CSSSpec;
    const QString data = syntaxDataFolder();
    // The profile is read here, on this thread, so the worker finds it
    // loaded (reading it asks for the installed fonts).
    if (type == documents::dtCSS)
        language::CssProfile::load(data, profile);
    std::weak_ptr<bool> alive = FAlive;
    // The address serves only as the key into FStates and is not dereferenced, as the window may
    // be closed before the outcome returns.
    const documents::TChildForm *key = Form;
    static const char handBack = 0;
    foundation::StartPooled(*QThreadPool::globalInstance(), [=, this] {
        const documents::TSyntaxProblem problem = documents::CheckSyntax(text, type, profile, data);
        foundation::HandOver(&handBack);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=, this] {
                foundation::TakeOver(&handBack);
                if (!alive.lock())
                    return;
                auto it = FStates.find(key);
                if (it == FStates.end())
                    return;
                // Running is cleared even when the window is gone; otherwise Tick would keep the
                // record for good.
                it->second.Running = false;
                if (documents::TChildForm *form = it->second.Form)
                    apply(form, version, type, problem);
            },
            Qt::QueuedConnection);
    });
}

void TBackgroundSyntaxCheck::apply(documents::TChildForm *Form, TVersion Version, int DocType,
                                   const documents::TSyntaxProblem &Problem)
{
    // A text that changed meanwhile is checked again at the next pause.
    if (!(versionOf(*Form) == Version) || Form->DocType != DocType)
        return;
    TState &state = FStates[Form];
    state.Checked = Version;
    state.CheckedType = DocType;
    editor::TCustomEasyEditSource &source = Form->EditSource();
    // Lines count from 0. A line past the end of the document is treated as no error.
    const int line = Problem.Found() && Problem.Line < source.Strings().Count() ? Problem.Line : -1;
    const QString hint = line >= 0 ? Problem.Message : QString();
    if (source.InvalidSyntaxLine == line && Form->SilentSyntaxCheckHint == hint) {
        // The same error, but the mark went with the line it was put on:
        // it goes back to the line the error is on now. (A mark taken away
        // with Escape stays away.)
        const QList<int> marks = InvalidSyntaxMarks(source);
        if (line >= 0 && !marks.isEmpty() && marks != QList<int>{line}) {
            ClearInvalidSyntaxLine(source);
            SetInvalidSyntaxLine(source);
        }
        return;
    }
    if (source.InvalidSyntaxLine != line)
        clearMark(Form);
    source.OldInvalidSyntaxLine = source.InvalidSyntaxLine;
    // The line must be stored before SetInvalidSyntaxLine is called, because that function reads
    // it from the source.
    source.InvalidSyntaxLine = line;
    Form->SilentSyntaxCheckHint = hint;
    if (line >= 0)
        SetInvalidSyntaxLine(source);
    if (Form == documents::FormManager().ActiveChild())
        showStatus(Form);
}

void TBackgroundSyntaxCheck::clearMark(documents::TChildForm *Form)
{
    editor::TCustomEasyEditSource &source = Form->EditSource();
    if (source.InvalidSyntaxLine < 0)
        return;
    // The marks go while InvalidSyntaxLine still holds the old line; the early return above relies
    // on a negative value meaning that there is nothing to clear.
    ClearInvalidSyntaxLine(source);
    source.OldInvalidSyntaxLine = source.InvalidSyntaxLine;
    source.InvalidSyntaxLine = -1;
    Form->SilentSyntaxCheckHint.clear();
    if (Form == documents::FormManager().ActiveChild())
        showStatus(Form);
}

void TBackgroundSyntaxCheck::showStatus(documents::TChildForm *Form)
{
    const int line = Form ? Form->EditSource().InvalidSyntaxLine : -1;
    if (line >= 0) {
        FShownStatus = QStringLiteral("Syntax error on line %1: %2")
                           .arg(line + 1)
                           .arg(Form->SilentSyntaxCheckHint);
        SetStatusMessage(FShownStatus, true);
    } else if (!FShownStatus.isEmpty()) {
        // Only our own line goes; whatever was shown since stays.
        if (GetStatusMessage() == FShownStatus)
            SetStatusMessage(QString());
        FShownStatus.clear();
    }
}

} // namespace shell
