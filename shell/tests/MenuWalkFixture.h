#pragma once

// Every command of the main menu, run from the menu on a page and a style
// sheet, as a user trying each item would: nothing may crash, and the two
// documents must still be open afterwards. Modal dialogs are answered by
// closing them; questions take their default answer. Subsystems above the
// shell add their own wiring in InstallAbove.

#include "ProgramSteps.h"
#include "ShellFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/print/printdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "shell/actions/dmActions.h"
#include "shell/browsers/browsers.h"
#include "shell/clipboard/pnClipboard.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/layout/layoutcommands.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/startup/documentsseam.h"
#include "shell/startup/foundationhooks.h"
#include "shell/startup/modules.h"
#include "shell/startup/startup.h"
#include "shell/wizards/wizardcommands.h"
#include "testing/FormLabels.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <iostream>

namespace shell {
void InstallDataModuleSteps();
}

namespace menuwalk {

using namespace shell;

// Commands the walk leaves out, with the reason. Everything else that is
// enabled runs.
inline const QHash<QString, QString> &skipped()
{
    static const QHash<QString, QString> table = {
        {"ActExit", "ends the program"},
        {"ActFileDelete", "moves the sample file to the trash"},
        {"ActExportSettings", "asks to close the program"},
        {"ActImportSettings", "asks to restart the program"},
    };
    return table;
}

// Commands that close documents by design: they run last, and the samples
// are opened again after each.
inline const QStringList &closers()
{
    static const QStringList list = {"ActClose", "ActCloseAllOther", "ActCloseAll"};
    return list;
}

class MenuWalk : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The program's own wiring, as at start-up ...
        program_steps::InstallSeams();
        // ... with the user's answers scripted: questions take their default,
        // text queries are cancelled, nothing leaves the machine.
        scriptAnswers();
        oldInput =
            foundation::SetInputHandler([this](const QString &, const QString &Prompt, QString &) {
                questions << Prompt;
                return false;
            });
        foundation::ShellServices().OpenUrl = [this](const QString &Url) {
            opened << Url;
            return true;
        };
        oldStarter = SetProgramStarter([this](const QString &Program, const QStringList &) {
            opened << Program;
            return true;
        });
        // The first-run wizard is a window of its own, tried elsewhere.
        MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;

        // The subsystems above the shell wire themselves in as at start-up.
        InstallAbove();
        window = std::make_unique<TMirovel>();
        CallHook(Hooks().Search.CreateFindDialogs);
        window->show();
        QApplication::processEvents();
        // Wider than the offscreen screen (800 pixels), which the place the window
        // restores at its first showing is fitted to.
        window->resize(1100, 750);
        QApplication::processEvents();

        page = writeFile("site/index.html",
                         "<!DOCTYPE html>\n<html>\n<head>\n<title>Walk</title>\n"
                         "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
                         "<h1 class=\"title\">Hello</h1>\n<p>Some <b>text</b> here.</p>\n"
                         "</body>\n</html>\n");
        sheet = writeFile("site/style.css", "body {\n  color: #333;\n  margin: 0;\n}\n"
                                            ".title {\n  font-size: 2em;\n}\n");
        active = page;
        openSamples();

        // Whatever dialog a command opens is closed at once; popup menus too.
        answerer.setInterval(20);
        QObject::connect(&answerer, &QTimer::timeout, [this] { closeModal(); });
        answerer.start();
    }

    void TearDown() override
    {
        answerer.stop();
        program_steps::EndProgram(window);
        foundation::SetInputHandler(oldInput);
        SetProgramStarter(oldStarter);
        ShellFixture::TearDown();
    }

    void closeModal()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget *modal = QApplication::activeModalWidget()) {
            noteForm(*modal);
            dialogs << current + " -> " +
                           (modal->windowTitle().isEmpty()
                                ? QString::fromLatin1(modal->metaObject()->className())
                                : modal->windowTitle());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

    documents::TChildForm *formOf(const QString &FileName)
    {
        TChildFormManager &m = ChildFormManager();
        for (int i = 0; i < m.FormCount(); ++i)
            if (auto *form = dynamic_cast<documents::TChildForm *>(m.Forms(i)))
                if (form->FName == FileName)
                    return form;
        return nullptr;
    }

    void openSamples()
    {
        for (const QString &file : {sheet, page}) {
            if (!formOf(file)) {
                ASSERT_TRUE(Hooks().Documents.OpenFile(file, false)) << file.toStdString();
            }
        }
        // The caret rests in the text of the document the pass works on, and
        // the commands are enabled for it as after a click there.
        if (documents::TChildForm *form = formOf(active)) {
            ChildFormManager().SetActiveChild(form);
            form->Editor->SetCurrentPosition(active == page ? QPoint(4, 8) : QPoint(4, 1));
            form->FormActivate();
        }
        QApplication::processEvents();
    }

    // Closes the top-level windows a command opened beside the main window
    // (the separate preview, floating forms ...), so that the next command
    // finds the main window as a user would.
    void closeNewWindows(const QSet<QWidget *> &Before)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && !Before.contains(w) &&
                !qobject_cast<QMenu *>(w)) {
                noteForm(*w);
                w->close();
            }
    }

    // Every form a command shows: labels that show their accelerator mark
    // as written ("&Path:") are noted with the form.
    void noteForm(const QWidget &Form)
    {
        const QString name = Form.objectName().isEmpty()
                                 ? QString::fromLatin1(Form.metaObject()->className())
                                 : Form.objectName();
        for (const QString &label : testing_support::UnlinkedMnemonics(Form))
            shownMnemonics.insert(name + QStringLiteral(": ") + label);
    }

    void run(QAction *Action, const QString &Path)
    {
        current = Path + " (" + Action->objectName() + ")";
        QSet<QWidget *> before;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.insert(w);
        Action->trigger();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        closeNewWindows(before);
        ran << Action->objectName();
        ASSERT_TRUE(window->isVisible()) << current.toStdString();
        if (!closers().contains(Action->objectName())) {
            EXPECT_TRUE(formOf(page)) << "the page is gone after " << current.toStdString();
            EXPECT_TRUE(formOf(sheet)) << "the style sheet is gone after " << current.toStdString();
        }
        openSamples();
    }

    void walk(QMenu *Menu, const QString &Path, QList<QPointer<QAction>> &Closing)
    {
        emit Menu->aboutToShow();
        QList<QPointer<QAction>> items;
        for (QAction *a : Menu->actions())
            items << a;
        for (const QPointer<QAction> &a : items) {
            if (!a || a->isSeparator() || !a->isVisible() || !a->isEnabled())
                continue;
            const QString path = Path + " > " + QString(a->text()).remove('&');
            if (QMenu *sub = a->menu()) {
                walk(sub, path, Closing);
                continue;
            }
            const QString name = a->objectName();
            if (skipped().contains(name)) {
                skippedSeen << name;
                continue;
            }
            if (closers().contains(name)) {
                Closing << a;
                continue;
            }
            if (seen.contains(a.data()))
                continue;
            seen.insert(a.data());
            run(a, path);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        emit Menu->aboutToHide();
    }

    virtual void InstallAbove() {}

    // Both passes over every menu, then the closing commands; returns the
    // commands that ran.
    void WalkEverything()
    {
        QList<QPointer<QAction>> closing;
        // One pass with the page active, one with the style sheet: each kind
        // enables its own commands.
        for (const QString &file : {page, sheet}) {
            active = file;
            seen.clear();
            openSamples();
            for (QAction *top : window->menuBar()->actions())
                if (QMenu *menu = top->menu(); menu && top->isVisible())
                    walk(menu, QString(top->text()).remove('&'), closing);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // The closing commands last: each closes what it should and no more.
        seen.clear();
        for (const QPointer<QAction> &a : closing) {
            if (!a || !a->isEnabled() || seen.contains(a.data()))
                continue;
            seen.insert(a.data());
            run(a, "closing");
        }
        // The text is still there and still the page's.
        documents::TChildForm *form = formOf(page);
        ASSERT_TRUE(form);
        EXPECT_TRUE(
            form->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbLF).contains("Hello"));
        if (qEnvironmentVariableIsSet("MENUWALK_LOG"))
            std::cerr << ran.join(" ").toStdString() << "\nDIALOGS "
                      << dialogs.join(" | ").toStdString() << "\nQUESTIONS "
                      << questions.join(" | ").toStdString() << "\nMESSAGES "
                      << messages.join(" | ").toStdString() << std::endl;
    }

    std::unique_ptr<TMirovel> window;
    QString page, sheet, active, current;
    QTimer answerer;
    foundation::InputHandler oldInput;
    TProgramStarter oldStarter;
    QStringList opened, dialogs, ran, skippedSeen;
    QSet<QAction *> seen;
    QSet<QString> shownMnemonics;
};

} // namespace menuwalk
