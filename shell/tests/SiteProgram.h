#pragma once

// The program as a designer meets it: every seam installed in start-up order,
// the real main window shown, and a one-page site (a page, its style sheet in
// a folder, pictures) on disk. Keys go to the main window as the desktop
// delivers them, so whichever widget has the focus there takes them, exactly
// as when the user types. Subsystems above the shell add their own wiring in
// InstallAbove.

#include "ProgramSteps.h"
#include "ShellFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "shell/actions/dmActions.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

class SiteProgram : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        writeSite();
        start();
    }
    void TearDown() override
    {
        stop();
        ShellFixture::TearDown();
    }

    virtual void InstallAbove() {}

    void start()
    {
        program_steps::InstallSeams();
        scriptAnswers();
        shell::MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        InstallAbove();
        // Documents left modified go without asking when the window closes.
        keptConfirm = documents::SetSaveConfirmHandler(
            [](const QString &) { return documents::kSaveConfirmNo; });
        window = std::make_unique<shell::TMirovel>();
        window->show();
        QApplication::processEvents();
        // Wider than the offscreen screen (800 pixels), which the place the window
        // restores at its first showing is fitted to.
        window->resize(1200, 800);
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        // A dialog a key opens by mistake (a value chooser the list offers)
        // would wait for a user: it is closed and counted as a fault.
        QObject::connect(&strayDialogs, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                dialogsClosed << modal->windowTitle();
                modal->close();
            }
        });
        strayDialogs.start(100);
    }
    void stop()
    {
        strayDialogs.stop();
        if (window)
            program_steps::EndProgram(window);
        documents::SetSaveConfirmHandler(keptConfirm);
    }

    // The folder the site is written into.
    virtual QString siteRoot() const { return dir.path(); }
    QString writeSiteFile(const QString &Name, const QByteArray &Bytes)
    {
        return testing_support::writeFile(siteRoot() + QLatin1Char('/') + Name, Bytes);
    }
    void writeSite()
    {
        page = writeSiteFile("site/index.html",
                             "<!DOCTYPE html>\n<html>\n<head>\n<title>Landing</title>\n"
                             "<link rel=\"stylesheet\" href=\"css/styles.css\">\n</head>\n<body>\n"
                             "<header class=\"hero\"><a href=\"about.html\"><img "
                             "src=\"assets/img/logo.svg\" alt=\"logo\"></a></header>\n"
                             "<p class=\"lead\">Welcome</p>\n</body>\n</html>\n");
        sheet = writeSiteFile("site/css/styles.css",
                              ".hero {\n  background: url(../assets/img/bg.svg);\n}\n"
                              ".lead {\n  color: #0f0;\n}\n");
        writeSiteFile("site/about.html", "<!DOCTYPE html>\n<html><body>About</body></html>\n");
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                               "height=\"40\"><rect width=\"40\" height=\"40\" "
                               "fill=\"#c00\"/></svg>\n";
        logo = writeSiteFile("site/assets/img/logo.svg", svg);
        writeSiteFile("site/assets/img/bg.svg", svg);
    }

    // Opens a file as the user does and leaves its editor focused.
    documents::TChildForm *open(const QString &Path)
    {
        EXPECT_TRUE(shell::Hooks().Documents.OpenFile(Path, false)) << Path.toStdString();
        documents::TChildForm *f = activeForm();
        if (f) {
            f->Editor->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
        }
        return f;
    }
    static documents::TChildForm *activeForm()
    {
        return dynamic_cast<documents::TChildForm *>(shell::ChildFormManager().ActiveChild());
    }
    static void caretAt(documents::TChildForm *F, int Column, int Line)
    {
        F->Editor->SetCurrentPosition(QPoint(Column, Line));
    }
    static QString lineOf(documents::TChildForm *F, int Line)
    {
        return F->Editor->Lines()->GetStr(Line);
    }
    static QString textOf(documents::TChildForm *F)
    {
        return F->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbLF);
    }

    // Input through the window system: the window's focus widget gets it.
    void press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QWindow *w = targetWindow();
        ASSERT_TRUE(w);
        QTest::keyClick(w, Key, Modifiers);
    }
    // Characters one by one, Delay ms apart (a typist does 150-250 ms).
    void type(const QString &Text, int Delay = 0)
    {
        for (QChar c : Text) {
            QWindow *w = targetWindow();
            ASSERT_TRUE(w);
            const Qt::Key key = c == u'\n' ? Qt::Key_Return : Qt::Key(c.toUpper().unicode());
            const QString text = c == u'\n' ? QStringLiteral("\r") : QString(c);
            QTest::sendKeyEvent(QTest::Press, w, key, text, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, key, text, Qt::NoModifier);
            if (Delay > 0)
                QTest::qWait(Delay);
        }
    }
    // The window that has the keyboard: the active one (a dialog, the
    // separate preview) or else the main window.
    QWindow *targetWindow() const
    {
        if (QWidget *active = QApplication::activeWindow())
            if (QWindow *handle = active->windowHandle())
                return handle;
        return window ? window->windowHandle() : nullptr;
    }
    static bool waitFor(const std::function<bool()> &Done, int Ms = 5000)
    {
        return QTest::qWaitFor(Done, Ms);
    }

    std::unique_ptr<shell::TMirovel> window;
    QString page, sheet, logo;
    QTimer strayDialogs;
    documents::TSaveConfirmHandler keptConfirm;
    QStringList dialogsClosed;
};
