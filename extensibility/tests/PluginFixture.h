#pragma once

// The main window with real document windows, the Output panel and the
// plug-in host installed as the program has them; plug-in folders are made
// in the private plugins folder of the test.

#include "shell/tests/DocumentsFixture.h"

#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/plugins/pluginsignals.h"
#include "extensibility/plugins/pluginstore.h"
#include "extensibility/script/scriptwatchdog.h"
#include "extensibility/startup/extensibilityseam.h"

#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "search/output/pnOutput.h"
#include "search/startup/searchseam.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_status.h"
#include "testing/TestFolders.h"

#include <QDirIterator>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJSEngine>
#include <QMenu>
#include <QTreeWidget>

#include <chrono>
#include <functional>

class PluginFixture : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        search::InstallSearch();
        extensibility::InstallExtensibility();
        // Short, so that the cases of runaway scripts end soon; a sanitizer build on a
        // busy machine runs a plain script ten times slower (a gutter's drawing ran past
        // 400 ms under the thread sanitizer and the plug-in was stopped).
#if defined(CORVANE_SCRIPT_ALLOCATIONS_UNWATCHED)
        extensibility::SetScriptTimeLimit(std::chrono::milliseconds(4000));
#else
        extensibility::SetScriptTimeLimit(std::chrono::milliseconds(400));
#endif
        window->show();
        QApplication::processEvents();
        // Wider than the offscreen screen (800 pixels), which the place the window
        // restores at its first showing is fitted to.
        window->resize(1000, 700);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        extensibility::FreeAllPlugins();
        extensibility::RemoveExtensibility();
        extensibility::SetScriptTimeLimit(std::chrono::seconds(10));
        shell::ResetToolPanels();
        WithDocuments::TearDown();
    }

    static QString pluginsFolder() { return foundation::AppFolders.PluginsFolder; }

    // A plug-in folder under the plugins folder with its plugin.ini (the
    // section is added) and entry script; returns the folder with a slash.
    QString plugin(const QString &Folder, const QString &Ini, const QString &Script,
                   const QString &Entry = "init.js")
    {
        const QString folder = pluginsFolder() + Folder + "/";
        testing_support::writeFile(folder + "plugin.ini",
                                   ("[Astravo Mirovel Plugin]\n" + Ini).toUtf8());
        if (!Script.isNull())
            testing_support::writeFile(folder + Entry, Script.toUtf8());
        return folder;
    }
    // An enabled plug-in of that name running Script.
    extensibility::TPluginScript *start(const QString &Name, const QString &Script)
    {
        const QString folder = plugin(Name, "name=" + Name + "\nenabled=1\n", Script);
        EXPECT_TRUE(extensibility::LoadPluginFolder(folder, false, true));
        return running(Name);
    }
    static extensibility::TPluginScript *running(const QString &Name)
    {
        const int i = extensibility::IndexOfPlugin(Name);
        return i < 0 ? nullptr : extensibility::PluginInfos().at(i).PS;
    }
    // A copy of a plug-in kept with the tests.
    QString copyTestPlugin(const QString &Name, const QString &Folder)
    {
        const QString from = testing_support::testDir() + "/plugins/" + Name;
        const QString to = pluginsFolder() + Folder + "/";
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            testing_support::writeFile(to + QDir(from).relativeFilePath(path),
                                       testing_support::readFile(path));
        }
        return to;
    }

    // The Output panel's message list: its title and lines.
    static QString outputTitle()
    {
        search::TpnOutput *p = search::pnOutput();
        return p && p->lvOutput->columnCount() == 1 ? p->lvOutput->headerItem()->text(0)
                                                    : QString();
    }
    static QStringList outputLines()
    {
        QStringList lines;
        if (search::TpnOutput *p = search::pnOutput())
            for (int i = 0; i < p->lvOutput->topLevelItemCount(); ++i)
                lines << p->lvOutput->topLevelItem(i)->text(0);
        return lines;
    }
    static bool outputShown()
    {
        QDockWidget *dock = shell::ToolPanelDock(shell::TToolPanel::Output);
        return dock && !dock->isHidden() && search::pnOutput() &&
               search::pnOutput()->isVisibleTo(dock);
    }

    static QAction *command(const QString &Name) { return TDataActions::Instance()->Action(Name); }
    static QString iniValue(const QString &Folder, const QString &Key)
    {
        foundation::TMemDataFile ini(Folder + "plugin.ini");
        return ini.ReadString("Astravo Mirovel Plugin", Key, "<none>");
    }
    // The value of a script expression run in Ps as text; a thrown error
    // reads "error: " + its message.
    static QString evalIn(extensibility::TPluginScript *Ps, const QString &Code)
    {
        return Ps->Engine()
            .JS()
            .evaluate("(function () { try { return String((function () {" + Code +
                      "})()); } catch (e) { return 'error: ' + e.message; } })()")
            .toString();
    }
    // Runs the event loop until Done, at most Ms milliseconds.
    static bool waitFor(const std::function<bool()> &Done, int Ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!Done() && t.elapsed() < Ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return Done();
    }
    // Lets deferred work (an unload after a time-out) happen.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
