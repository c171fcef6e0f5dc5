#pragma once

// The program as it runs, web tools included: every seam installed in the
// order the program's main() and start-up install them, the real main window
// shown offscreen, the definition files and tool scripts the program ships.

#include "InspectorPrint.h"
#include "search/tests/ProgramFixture.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "webtools/codetools/codetoolsseam.h"
#include "webtools/csscommands/csscommands.h"
#include "webtools/inspector/inspectorseam.h"
#include "webtools/inspector/pnInspector.h"
#include "webtools/pickers/pickersseam.h"
#include "webtools/tagdialogs/tagcommands.h"

#include <QFile>
#include <QTest>

class WebToolsProgram : public RunningProgram {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // As main() does before the shell starts.
        webtools::InstallInspector();
        webtools::InstallCodeTools();
        webtools::InstallPickers();
        webtools::InstallTagDialogs();
        webtools::InstallCssCommands();
        start();
    }

    // View > Inspector, in the main window made active as the user's clicks
    // make it (focus goes where the user clicks only in the active window).
    webtools::TpnInspector *showInspector()
    {
        action("ActInspector")->trigger();
        QApplication::processEvents();
        webtools::TpnInspector *panel = webtools::pnInspector();
        EXPECT_TRUE(panel && panel->isVisible());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return panel;
    }
    // Opens a file holding Text.
    documents::TChildForm *open(const QString &Name, const QByteArray &Text)
    {
        const QString file = writeFile(Name, Text);
        EXPECT_TRUE(documents::OpenFile(file, false)) << file.toStdString();
        return activeDocument();
    }
    // Opens a file holding Text with the caret where "|" stands (the "|" is
    // not written).
    documents::TChildForm *openAt(const QString &Name, QByteArray Text)
    {
        const qsizetype at = Text.indexOf('|');
        Text.remove(at, 1);
        documents::TChildForm *f = open(Name, Text);
        if (f) {
            f->Editor->SetSelStart(int(QString::fromUtf8(Text.left(at)).size()));
            f->Editor->SetSelLength(0);
        }
        return f;
    }
    // The document's text as a save writes it, with LF breaks.
    static QString textOf(documents::TChildForm *F)
    {
        QString t = F->TextWithBreaks();
        if (t.endsWith(QLatin1String("\r\n")))
            t.chop(2);
        return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    // File > Save on the active document, and what it wrote (UTF-8).
    QString saved(documents::TChildForm *F)
    {
        EXPECT_EQ(activeDocument(), F);
        action("ActFileSave")->trigger();
        EXPECT_FALSE(F->IsModified()) << F->FName.toStdString();
        QFile f(F->FName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};
