/*
 * Passes messages, questions and input requests from core code to whichever handlers are
 * installed, and falls back to stderr, the default answer or a refusal when there are none. The
 * three handlers are process-wide and share one lock; a call copies its handler under that lock
 * and runs the copy after releasing it. A wanted box position travels beside the question in a
 * thread-local variable, so the handler signature stays the same. A separate set of failing
 * writers, under its own lock, decides whether a write failure is announced or kept quiet.
 */
#include "foundation/prompts.h"

#include "platform/Seams.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace foundation {

namespace {

std::mutex handlerLock;
MessageHandler messageHandler;
QuestionHandler questionHandler;
InputHandler inputHandler;

// The place wanted by the question the thread is asking now.
thread_local std::optional<QPoint> questionPosition;

const char *kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Error:
        return "error";
    case MessageKind::Question:
        return "question";
    case MessageKind::Plain:
        return "plain";
    default:
        return "information";
    }
}

} // namespace

void ShowMessage(const QString &Text, MessageKind Kind, const QString &Caption)
{
    // The handler is copied so that it runs without handlerLock held. The mutex is not recursive:
    // a handler that itself showed a message or installed another handler would otherwise
    // deadlock, and an open dialog would block the other threads' prompts.
    MessageHandler h;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        h = messageHandler;
    }
    if (h) {
        h(Text, Kind, Caption);
        return;
    }
    std::fprintf(stderr, "corvane %s: %s\n", kindName(Kind), Text.toLocal8Bit().constData());
}

PromptAnswer AskQuestion(const QString &Text, PromptButtons Buttons, MessageKind Kind,
                         PromptAnswer DefaultAnswer, const QString &Caption)
{
    QuestionHandler h;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        h = questionHandler;
    }
    if (h)
        return h(Text, Kind, Buttons, DefaultAnswer, Caption);
    std::fprintf(stderr, "corvane %s (answered by default): %s\n", kindName(Kind),
                 Text.toLocal8Bit().constData());
    return DefaultAnswer;
}

PromptAnswer AskQuestionAt(const QPoint &TopLeft, const QString &Text, PromptButtons Buttons,
                           MessageKind Kind, PromptAnswer DefaultAnswer, const QString &Caption)
{
    // The destructor clears the position even when the handler throws, so a later plain
    // AskQuestion on this thread does not inherit it.
    struct Place {
        explicit Place(const QPoint &p) { questionPosition = p; }
        ~Place() { questionPosition.reset(); }
    } place(TopLeft);
    return AskQuestion(Text, Buttons, Kind, DefaultAnswer, Caption);
}

std::optional<QPoint> QuestionPosition()
{
    return questionPosition;
}

bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value)
{
    InputHandler h;
    {
        std::lock_guard<std::mutex> guard(handlerLock);
        h = inputHandler;
    }
    return h && h(Caption, Prompt, Value);
}

namespace {

std::mutex failingLock;

// Callers hold failingLock while they use the returned set.
QSet<QString> &failingWriters()
{
    static QSet<QString> writers;
    return writers;
}

} // namespace

bool ReportWriteFailure(const QString &Writer, const QString &Text)
{
    {
        // Test and insert share one lock, so of two threads failing together for one writer only
        // one goes on to report. Failure, failure, WriteSucceeded, failure gives true, false, then
        // true again.
        std::lock_guard<std::mutex> guard(failingLock);
        if (failingWriters().contains(Writer))
            return false;
        failingWriters().insert(Writer);
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // A worker must not wait for the user: the main thread may be
        // waiting for the worker.
        QMetaObject::invokeMethod(
            app, [Text] { ShowMessage(Text, MessageKind::Warning); }, Qt::QueuedConnection);
        return true;
    }
    ShowMessage(Text, MessageKind::Warning);
    return true;
}

void WriteSucceeded(const QString &Writer)
{
    std::lock_guard<std::mutex> guard(failingLock);
    failingWriters().remove(Writer);
}

bool WriteFailing(const QString &Writer)
{
    std::lock_guard<std::mutex> guard(failingLock);
    return failingWriters().contains(Writer);
}

InputHandler SetInputHandler(InputHandler Handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    // After the swap the by-value parameter holds the previous handler, which is what gets
    // returned.
    std::swap(inputHandler, Handler);
    return Handler;
}
CORVANE_SEAM(SetInputHandler, [] { return bool(inputHandler); });

MessageHandler SetMessageHandler(MessageHandler Handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    std::swap(messageHandler, Handler);
    return Handler;
}
CORVANE_SEAM(SetMessageHandler, [] { return bool(messageHandler); });

QuestionHandler SetQuestionHandler(QuestionHandler Handler)
{
    std::lock_guard<std::mutex> guard(handlerLock);
    std::swap(questionHandler, Handler);
    return Handler;
}
CORVANE_SEAM(SetQuestionHandler, [] { return bool(questionHandler); });

// Leaving out Question installs an empty handler, so questions in the scope take their default
// answer instead of reaching the outer handler. The input handler is not touched.
ScopedPromptHandlers::ScopedPromptHandlers(MessageHandler Message, QuestionHandler Question)
    : m_oldMessage(SetMessageHandler(std::move(Message))),
      m_oldQuestion(SetQuestionHandler(std::move(Question)))
{
}

// Nested scopes must end in reverse order, or an inner scope's handler is put back after its time.
ScopedPromptHandlers::~ScopedPromptHandlers()
{
    SetMessageHandler(std::move(m_oldMessage));
    SetQuestionHandler(std::move(m_oldQuestion));
}

} // namespace foundation
