#pragma once

// Messages and questions for the user, raised by core code that must not
// show dialogs itself. The shell installs handlers that show Qt dialogs
// captioned with the application title; until then messages go to stderr and
// questions take their default answer. Handlers may be called from any
// thread; a handler that shows widgets must hand the call to the GUI thread.

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

namespace foundation {

// Plain: the text alone, without an icon.
enum class MessageKind { Information, Warning, Error, Question, Plain };
// YesNoCancelAll adds a button that answers All (yes to this and every later case).
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoCancelAll };
enum class PromptAnswer { Ok, Cancel, Yes, No, All };

// An empty Caption stands for the application title.
using MessageHandler =
    std::function<void(const QString &Text, MessageKind Kind, const QString &Caption)>;
using QuestionHandler =
    std::function<PromptAnswer(const QString &Text, MessageKind Kind, PromptButtons Buttons,
                               PromptAnswer DefaultAnswer, const QString &Caption)>;

void ShowMessage(const QString &Text, MessageKind Kind = MessageKind::Information,
                 const QString &Caption = QString());
PromptAnswer AskQuestion(const QString &Text, PromptButtons Buttons = PromptButtons::YesNo,
                         MessageKind Kind = MessageKind::Question,
                         PromptAnswer DefaultAnswer = PromptAnswer::No,
                         const QString &Caption = QString());
// A question about a place on screen: its box stands with its top-left corner at TopLeft
// (screen coordinates) instead of the handler's usual place.
PromptAnswer AskQuestionAt(const QPoint &TopLeft, const QString &Text,
                           PromptButtons Buttons = PromptButtons::YesNo,
                           MessageKind Kind = MessageKind::Question,
                           PromptAnswer DefaultAnswer = PromptAnswer::No,
                           const QString &Caption = QString());
// For question handlers, on the asking thread: where the question being asked wants its
// box, if anywhere.
std::optional<QPoint> QuestionPosition();

// A line of text from the user, Value holding the proposal on the way in
// and the answer on the way out; false when the user cancelled. Without a
// handler nobody can answer: Value stays and the answer is false.
using InputHandler =
    std::function<bool(const QString &Caption, const QString &Prompt, QString &Value)>;
bool InputQuery(const QString &Caption, const QString &Prompt, QString &Value);

// Writers that run again and again on their own (a timer, every change of a
// document) report a failure once, not at every try: the first failure of
// Writer shows Text as a warning, later ones stay quiet until a success of
// the same writer (WriteSucceeded) arms it again. From a worker thread the
// message is handed to the main thread without waiting for it. True when
// the message was shown (or handed on) now.
bool ReportWriteFailure(const QString &Writer, const QString &Text);
void WriteSucceeded(const QString &Writer);
// Whether Writer's last try failed.
bool WriteFailing(const QString &Writer);

// Install a handler; an empty function restores the default. Returns the
// handler that was installed before.
MessageHandler SetMessageHandler(MessageHandler Handler);
QuestionHandler SetQuestionHandler(QuestionHandler Handler);
InputHandler SetInputHandler(InputHandler Handler);

// Installs handlers for one scope and puts the previous ones back after it.
class ScopedPromptHandlers {
public:
    ScopedPromptHandlers(MessageHandler Message, QuestionHandler Question = {});
    ~ScopedPromptHandlers();
    ScopedPromptHandlers(const ScopedPromptHandlers &) = delete;
    ScopedPromptHandlers &operator=(const ScopedPromptHandlers &) = delete;

private:
    MessageHandler m_oldMessage;
    QuestionHandler m_oldQuestion;
};

} // namespace foundation
