#include "shell/startup/foundationhooks.h"
#include "foundation/KvBitBtn.h"

#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/sysprocs.h"
#include "platform/SecretStore.h"
#include "shell/commands/commandguard.h"
#include "shell/common/mz_lists.h"
#include "shell/common/mz_scaling.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/smallwindows/frmSplash.h"
#include "shell/startup/startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace shell {

namespace {

QMessageBox::Icon iconOf(foundation::MessageKind Kind)
{
    switch (Kind) {
    case foundation::MessageKind::Warning:
        return QMessageBox::Warning;
    case foundation::MessageKind::Error:
        return QMessageBox::Critical;
    case foundation::MessageKind::Question:
        return QMessageBox::Question;
    case foundation::MessageKind::Plain:
        return QMessageBox::NoIcon;
    default:
        return QMessageBox::Information;
    }
}

QString captionOr(const QString &Caption)
{
    return Caption.isEmpty() ? QString::fromLatin1(kApplicationTitle) : Caption;
}

// The window a message belongs to. While the program starts no window is active yet,
// yet the main window is already on screen: a box without it as parent can open behind
// it and wait there unseen, holding the start-up (a file named on the command line that
// cannot be opened, or whose window came back from crash recovery with other text).
QWidget *promptParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    TMirovel *main = Mirovel();
    return main && main->isVisible() ? main : nullptr;
}

// A window that stays on top of the others (the Find window, Find in Files, a transfer
// window) would stand over a box that belongs to another window, and the box, modal,
// keeps the user's clicks from everything else: the program would seem to hang. While
// such a window shows, the box stays on top too, and so opens above it.
void keepAboveStayOnTopWindows(QWidget &Box)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == &Box || !w->isVisible() || !(w->windowFlags() & Qt::WindowStaysOnTopHint))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        Box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        return;
    }
}

// Dialogs belong to the GUI thread; a worker's message waits for one there.
template <typename F> auto onGuiThread(F &&Call)
{
    QApplication *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() == app->thread())
        return Call();
    decltype(Call()) result{};
    QMetaObject::invokeMethod(
        app, [&] { result = Call(); }, Qt::BlockingQueuedConnection);
    return result;
}

void showMessage(const QString &Text, foundation::MessageKind Kind, const QString &Caption)
{
    onGuiThread([&] {
        HideSplash();
        QMessageBox box(iconOf(Kind), captionOr(Caption), Text, QMessageBox::Ok, promptParent());
        keepAboveStayOnTopWindows(box);
        box.exec();
        return 0;
    });
}

// A box placed at TopLeft, moved back inside the screen that holds that point.
QPoint keptOnScreen(QPoint TopLeft, QWidget &Box)
{
    const QScreen *screen = QGuiApplication::screenAt(TopLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return TopLeft;
    const QRect area = screen->availableGeometry();
    const QSize size = Box.frameGeometry().size();
    return QPoint(std::clamp(TopLeft.x(), area.left(),
                             std::max(area.left(), area.right() + 1 - size.width())),
                  std::clamp(TopLeft.y(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - size.height())));
}

foundation::PromptAnswer askQuestion(const QString &Text, foundation::MessageKind Kind,
                                     foundation::PromptButtons Buttons,
                                     foundation::PromptAnswer DefaultAnswer, const QString &Caption)
{
    using foundation::PromptAnswer;
    using foundation::PromptButtons;
    // Read on the asking thread, where the question keeps it.
    const std::optional<QPoint> place = foundation::QuestionPosition();
    return onGuiThread([&] {
        HideSplash();
        QMessageBox box(iconOf(Kind), captionOr(Caption), Text, QMessageBox::NoButton,
                        promptParent());
        keepAboveStayOnTopWindows(box);
        QList<QPair<QAbstractButton *, PromptAnswer>> buttons;
        auto add = [&](QMessageBox::StandardButton Button, PromptAnswer Answer) {
            buttons << qMakePair(static_cast<QAbstractButton *>(box.addButton(Button)), Answer);
        };
        switch (Buttons) {
        case PromptButtons::Ok:
            add(QMessageBox::Ok, PromptAnswer::Ok);
            break;
        case PromptButtons::OkCancel:
            add(QMessageBox::Ok, PromptAnswer::Ok);
            add(QMessageBox::Cancel, PromptAnswer::Cancel);
            break;
        case PromptButtons::YesNo:
            add(QMessageBox::Yes, PromptAnswer::Yes);
            add(QMessageBox::No, PromptAnswer::No);
            break;
        case PromptButtons::YesNoCancel:
            add(QMessageBox::Yes, PromptAnswer::Yes);
            add(QMessageBox::No, PromptAnswer::No);
            add(QMessageBox::Cancel, PromptAnswer::Cancel);
            break;
        case PromptButtons::YesNoCancelAll:
            add(QMessageBox::Yes, PromptAnswer::Yes);
            add(QMessageBox::YesToAll, PromptAnswer::All);
            add(QMessageBox::No, PromptAnswer::No);
            add(QMessageBox::Cancel, PromptAnswer::Cancel);
            break;
        }
        PromptAnswer escape = PromptAnswer::Cancel;
        bool hasCancel = false;
        for (const auto &[button, answer] : buttons) {
            if (answer == DefaultAnswer)
                box.setDefaultButton(qobject_cast<QPushButton *>(button));
            if (answer == PromptAnswer::Cancel)
                hasCancel = true;
        }
        if (!hasCancel)
            escape = Buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
        if (place) {
            box.adjustSize();
            box.move(keptOnScreen(*place, box));
            // Once shown the box has its final size: kept inside the screen with that.
            QMetaObject::invokeMethod(
                &box, [&box, place] { box.move(keptOnScreen(*place, box)); }, Qt::QueuedConnection);
        }
        box.exec();
        for (const auto &[button, answer] : buttons)
            if (box.clickedButton() == button)
                return answer;
        return escape;
    });
}

bool inputQuery(const QString &Caption, const QString &Prompt, QString &Value)
{
    return onGuiThread([&] {
        HideSplash();
        QInputDialog dialog(promptParent());
        dialog.setWindowTitle(captionOr(Caption));
        dialog.setLabelText(Prompt);
        dialog.setTextValue(Value);
        keepAboveStayOnTopWindows(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        Value = dialog.textValue();
        return true;
    });
}

// Without a keyring, passwords could only go to a file in clear text: the
// user learns it once a run and may keep them for the session instead.
void installSecretStoreQuestions()
{
    platform::SecretStore::setQuestions(
        {[](const QString &FilePath) {
             return foundation::AskQuestion(
                        QStringLiteral(
                            "No keyring (Secret Service) is running, so the password cannot be "
                            "kept in one.\r\n\r\nYes: keep passwords in %1, a file only you can "
                            "read; they are stored there unencrypted.\r\nNo: keep them for this "
                            "session only; you will be asked for them again after a restart.")
                            .arg(FilePath),
                        foundation::PromptButtons::YesNo, foundation::MessageKind::Warning,
                        foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
         },
         [](const QString &Why) {
             foundation::ShowMessage(Why + QStringLiteral("\r\n\r\nIt is kept for this session "
                                                          "only; you will be asked for it "
                                                          "again after a restart."),
                                     foundation::MessageKind::Warning);
         }});
}

} // namespace

void InstallFoundationHooks()
{
    // The bitmap buttons draw as the interface style does.
    foundation::TKvBitBtnStyleHook::Register();
    foundation::SetMessageHandler(showMessage);
    foundation::SetQuestionHandler(askQuestion);
    foundation::SetInputHandler(inputQuery);
    foundation::SetUnhandledExceptionHandler([](std::exception_ptr Error) {
        RunGuarded(QStringLiteral("A delayed operation"), [&] { std::rethrow_exception(Error); });
    });
    installSecretStoreQuestions();

    foundation::TChildFormServices &forms = foundation::ChildFormServices();
    forms.GetFormCount = [] { return ChildFormManager().FormCount(); };
    forms.GetChild = [](int Index) -> foundation::TChildFormAccess * {
        if (Index < 0 || Index >= ChildFormManager().FormCount() || !Hooks().Documents.Access)
            return nullptr;
        return Hooks().Documents.Access(ChildFormManager().Forms(Index));
    };
    forms.HideSplashScreen = [] { HideSplash(); };

    // The shell's own list and indentation routines serve the foundation.
    foundation::TShellServices &services = foundation::ShellServices();
    services.GetCommaTextItem = GetCommaTextItem;
    services.GetIndentText = [] { return GetIndentText(); };
    services.NameValuesToFilter = NameValuesToFilter;
    services.SetOpenDialogFilter = [](const QString &Filter) {
        Environment().OpenDialogFilter = Filter;
    };
    services.SetSaveDialogFilter = [](const QString &Filter) {
        Environment().SaveDialogFilter = Filter;
    };
}

void RemoveFoundationHooks()
{
    foundation::TKvBitBtnStyleHook::Unregister();
    foundation::SetMessageHandler({});
    foundation::SetQuestionHandler({});
    foundation::SetInputHandler({});
    foundation::SetUnhandledExceptionHandler({});
    platform::SecretStore::setQuestions({});
    foundation::ResetChildFormServices();
}

} // namespace shell
