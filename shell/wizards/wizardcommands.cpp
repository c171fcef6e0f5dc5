/*
 * Hooks the wizards, small dialogs and notification center into the program: InstallWizardCommands
 * gives menu actions their handlers, and InstallWizardSteps fills the main window's step
 * functions. A comparison runs from CompareWithCommand through SaveForComparison and the file
 * dialog to StartComparison, which has ComparisonCommand build the argument list. The notification
 * steps share one guarded pointer, and the center has to be freed through its step before
 * RemoveWizardSteps empties that step.
 */
#include "shell/wizards/wizardcommands.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "shell/actions/dmActions.h"
#include "shell/browsers/browsers.h"
#include "shell/dialogs/smalldialogs.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/notify/notifications.h"
#include "shell/notify/updatecheck.h"
#include "shell/services.h"
#include "shell/startup/startup.h"
#include "shell/wizards/frmNewDocument.h"
#include "shell/wizards/frmTemplates.h"
#include "shell/wizards/frmWelcome.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace shell {

namespace {

// Becomes null by itself when the center is destroyed, so the create step can read it as "one
// exists already" and the free step needs no reset after its delete.
QPointer<TNotificationCenter> notificationCenter;

// Callers pass a pattern such as "*.htm" as the name. Without an installed NewDocument service the
// text is dropped silently.
void newDocument(const QString &Name, const QString &Text)
{
    if (foundation::DocumentServices().NewDocument)
        foundation::DocumentServices().NewDocument(Name, Text, true);
}

QString registryBaseKey()
{
    QString key = QString::fromLatin1(foundation::kOptionsKey);
    // At most one trailing backslash goes: "A\B\" becomes "A\B", and a key without one stays as it
    // is.
    if (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

void editWebLinks(TMirovel *Window)
{
    TfmManager dialog(Window, Environment().WebLinks);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list is replaced only after the dialog was accepted, and the menu is rebuilt at once so
    // that it matches the new list.
    Environment().WebLinks = dialog.Links();
    if (Window)
        RefreshWebLinksMenu(*Window);
}

void selectFrameworks(TMirovel *Window)
{
    QStringList names;
    language::ListExternalLibraryNames(names, false);
    TfmFrameworks dialog(Window, names);
    dialog.exec();
}

void showAbout(TMirovel *Window)
{
    TfmAbout dialog(Window, QString::fromLatin1(kApplicationTitle));
    dialog.exec();
}

} // namespace

// Creates the submenu on the first call and refills the same one later, finding it again by its
// object name. Without a Help menu or the actions instance it does nothing, so an early call does
// no harm.
void RefreshWebLinksMenu(TMirovel &Window)
{
    auto *help = Window.findChild<QMenu *>(QStringLiteral("MenuHelp"));
    TDataActions *actions = TDataActions::Instance();
    if (!help || !actions)
        return;
    auto *links = Window.findChild<QMenu *>(QStringLiteral("WebLinksMenu"));
    if (!links) {
        links = new QMenu(QStringLiteral("Web &Links"), help);
        links->setObjectName(QStringLiteral("WebLinksMenu"));
        // Inserting before the edit command keeps the links directly above it in the Help menu.
        help->insertMenu(actions->Action(QStringLiteral("ActWebLinksEdit")), links);
    }
    // Clearing deletes the items the menu owns together with their connections, so repeated
    // refreshes neither double the entries nor the handlers.
    links->clear();
    for (const QString &line : std::as_const(Environment().WebLinks)) {
        // Only the first "=" separates: "Docs=page?id=5" gives the title "Docs" and the address
        // "page?id=5". A line without "=" serves as both title and address.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString title = eq < 0 ? line : line.left(eq);
        const QString address = eq < 0 ? line : line.mid(eq + 1);
        // An entry such as "Docs=" has nothing to open and gets no item.
        if (address.trimmed().isEmpty())
            continue;
        QAction *item = links->addAction(title.isEmpty() ? address : title);
        item->setStatusTip(address);
        // The address is captured by value, because the list can be replaced while the item still
        // exists.
        QObject::connect(item, &QAction::triggered, links, [address] {
            if (foundation::ShellServices().OpenUrl)
                foundation::ShellServices().OpenUrl(address);
        });
    }
    // With no usable link the whole submenu entry is hidden, and it shows again once a refresh
    // finds one.
    links->menuAction()->setVisible(!links->isEmpty());
}

namespace {

// Every "%file1" and "%file2" of Word in one pass, ignoring case: a file name
// that itself holds "%file2" stays as it is.
QString expandFileMacros(const QString &Word, const QString &First, const QString &Second)
{
    static const QString macro1 = QStringLiteral("%file1");
    static const QString macro2 = QStringLiteral("%file2");
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at1 = Word.indexOf(macro1, from, Qt::CaseInsensitive);
        const qsizetype at2 = Word.indexOf(macro2, from, Qt::CaseInsensitive);
        if (at1 < 0 && at2 < 0)
            break;
        // Takes whichever macro comes first from here on; a macro that is not found (-1) must not
        // win over one that is.
        const bool one = at2 < 0 || (at1 >= 0 && at1 < at2);
        const qsizetype at = one ? at1 : at2;
        out += Word.mid(from, at - from);
        out += one ? First : Second;
        // Both macros are six characters long, so one size serves for either. In "-l=%FILE2" the
        // hit is at 3, "-l=" and Second are appended, and the search goes on at 9. Inserted names
        // go to out and are never searched.
        from = at + macro1.size();
    }
    return out + Word.mid(from);
}

} // namespace

// Only words that hold a macro change. The file names are not appended on their own, so a command
// without macros comes back with just its own words.
QStringList ComparisonCommand(const QString &DiffPath, const QString &First, const QString &Second)
{
    // The configured command is split on its own, then the names go into the
    // words that name them: a quote or a blank in a file name can neither
    // add arguments nor take any away.
    QStringList words = SplitCommandLine(DiffPath.trimmed());
    for (QString &word : words)
        word = expandFileMacros(word, First, Second);
    return words;
}

void StartComparison(const QString &First, const QString &Second)
{
    const QStringList command =
        ComparisonCommand(foundation::Options.Tools.DiffPath, First, Second);
    // The empty check has to come first, since first() needs an element. The message names the
    // program word, or the raw option when splitting gave no words.
    if (command.isEmpty() || !StartProgram(command.first(), command.mid(1)))
        foundation::ShowMessage(QStringLiteral("The comparison program \"%1\" could not be "
                                               "started.")
                                    .arg(command.value(0, foundation::Options.Tools.DiffPath)),
                                foundation::MessageKind::Error);
}

void CompareWithCommand(TMirovel *Window)
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form)
        return;
    // Checked before anything is saved or asked, so a user without a comparison program is not led
    // through the prompts for nothing.
    const QString diffPath = foundation::Options.Tools.DiffPath.trimmed();
    if (diffPath.isEmpty()) {
        foundation::ShowMessage(foundation::strCompareNoTool, foundation::MessageKind::Information);
        return;
    }
    QString first = form->FName;
    if (!QFileInfo(first).isFile())
        first = form->SaveTempFile();
    if (!SaveForComparison(first, form->IsModified(), documents::SaveActiveDocument,
                           [form] { return form->FName; }))
        return;
    TfmDiffCompare dialog(Window, form->FName, documents::GetOpenFileNames());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString second = dialog.edOtherFile->text().trimmed();
    // A name that is no file on disk may still belong to an open document, which then supplies a
    // temporary file. If no document matches either, the typed name is passed on unchanged.
    if (!QFileInfo(second).isFile())
        if (documents::TChildForm *other = documents::FindDocumentByFileName(second))
            second = other->SaveTempFile();
    StartComparison(first, second);
}

// Save and Saved come in as functions, so the decisions here depend on no document class. A File
// that exists and is unmodified passes without any question.
bool SaveForComparison(QString &File, bool Modified, const std::function<void()> &Save,
                       const std::function<QString()> &Saved)
{
    if (!QFileInfo(File).isFile()) {
        if (foundation::AskQuestion(foundation::strCompareNoFile,
                                    foundation::PromptButtons::OkCancel) !=
            foundation::PromptAnswer::Ok)
            return false;
        Save();
        // Saved is asked only after Save, because saving can give the document its name. If that
        // name is still no file, as after a cancelled save, the result is false.
        File = Saved();
        return QFileInfo(File).isFile();
    }
    if (Modified) {
        if (foundation::AskQuestion(foundation::strCompareMustSave,
                                    foundation::PromptButtons::OkCancel) !=
            foundation::PromptAnswer::Ok)
            return false;
        Save();
    }
    return true;
}

void InstallWizardCommands(TDataActions &Actions, TMirovel &Window)
{
    // Each handler that needs the window copies this guarded pointer, so one that runs after the
    // window is gone sees null and not a dangling address.
    QPointer<TMirovel> window(&Window);
    // Adapts a function without arguments to the handler form, which receives the triggering
    // QAction.
    auto on = [&Actions](const char *Name, std::function<void()> Run) {
        Actions.SetHandler(QString::fromLatin1(Name), [Run](QAction *) { Run(); });
    };
    on("ActHTMLNewDoc", [window] {
        QString text;
        if (TfmNewDocument::CreateHtmlPage(window, text))
            newDocument(QStringLiteral("*.htm"), text);
    });
    on("ActCSSWizard", [window] {
        QString text;
        if (TfmNewDocument::CreateStyleSheet(window, text))
            newDocument(QStringLiteral("*.css"), text);
    });
    on("ActFileTemplates", [window] { NewFromTemplateCommand(window); });
    on("ActWebLinksEdit", [window] { editWebLinks(window); });
    on("ActSelectFrameworks", [window] { selectFrameworks(window); });
    on("ActDiffCompare", [window] { CompareWithCommand(window); });
    on("ActAbout", [window] { showAbout(window); });
    on("ActOpenURLMenu", [window] { OpenFileFromUrlWithDialog(window); });
    on("ActStopURL", [] { StopUrlDownload(); });
    on("ActNewVersion", [window] { CheckForUpdates(window); });
    RefreshWebLinksMenu(Window);
    // The links are loaded with the window environment, after the commands
    // are installed, and may change with the settings: the menu reads them
    // each time it opens.
    if (auto *help = Window.findChild<QMenu *>(QStringLiteral("MenuHelp")))
        QObject::connect(help, &QMenu::aboutToShow, help, [window] {
            // The connection ends with the Help menu, but the window is still checked, since
            // RefreshWebLinksMenu takes a reference and must not get a null one.
            if (window)
                RefreshWebLinksMenu(*window);
        });
}

void InstallWizardSteps()
{
    TMirovelSteps &steps = MirovelSteps();
    // Mirovel() is called when the step runs, not here, so the steps can be installed before the
    // main window exists.
    steps.RunWelcomeWizard = [] { RunWelcomeWizard(Mirovel()); };
    steps.CreateNotificationCenter = [] {
        TMirovel *w = Mirovel();
        if (!w || notificationCenter)
            return;
        // Builds a query string. An ActionStat of "a&b" in the dark look gives "s=a%26b&dark=1";
        // percent encoding keeps the "&" of the value from starting another parameter. An empty
        // ActionStat leaves out "s=".
        QString extra;
        if (!foundation::Options.Settings.ActionStat.isEmpty())
            extra = QStringLiteral("s=") +
                    QString::fromLatin1(
                        QUrl::toPercentEncoding(foundation::Options.Settings.ActionStat)) +
                    QLatin1Char('&');
        // The look in use, as the interface styles set it.
        extra +=
            QStringLiteral("dark=") + (DarkInterface ? QStringLiteral("1") : QStringLiteral("0"));
        notificationCenter = new TNotificationCenter(
            w, extra, foundation::Options.InterfaceLanguage, NotificationFeedSetting(),
            registryBaseKey(), QString::fromLatin1(kApplicationTitle));
    };
    // The order matters: the window disappears before the closing work starts, and the flag is set
    // before Close so that Close can see it. If Close already destroyed the center, the pointer is
    // null and the delete does nothing.
    steps.FreeNotificationCenter = [](bool SkipExitNotification) {
        if (!notificationCenter)
            return;
        if (TMirovel *w = Mirovel())
            w->hide();
        notificationCenter->SkipExitNotification = SkipExitNotification;
        notificationCenter->Close();
        delete notificationCenter;
    };
}

// Empties the step functions and ends a running download. The notification center itself is not
// deleted here.
void RemoveWizardSteps()
{
    TMirovelSteps &steps = MirovelSteps();
    steps.RunWelcomeWizard = nullptr;
    steps.CreateNotificationCenter = nullptr;
    steps.FreeNotificationCenter = nullptr;
    StopUrlDownload();
}

} // namespace shell
