#pragma once

// The main window with real document windows, the snippet library, the
// macro store and the commands installed as the program has them; the
// library and macro files live in the test's own settings folder.

#include "shell/tests/DocumentsFixture.h"

#include "extensibility/macros/macrocommands.h"
#include "extensibility/macros/macrostore.h"
#include "extensibility/shortcuts/kbshortcuts.h"
#include "extensibility/snippets/snippetlibrary.h"
#include "extensibility/startup/extensibilityseam.h"
#include "extensibility/startup/reuseseam.h"

#include "documents/editing/mz_editor.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/constants.h"
#include "shell/commands/frmShortcuts.h"
#include "shell/layout/toolpanels.h"

#include <QRegularExpression>
#include <QTest>

class ReuseFixture : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        extensibility::SetMacroStoreFile(QString());
        extensibility::MacroSettings() = {};
        extensibility::InstallExtensibility();
        extensibility::InstallReuseCommands(*TDataActions::Instance());
        extensibility::CreateSnippetLibrary(libraryFile());
        foundation::SetInputHandler([this](const QString &, const QString &Prompt, QString &Value) {
            inputs << Prompt + "=" + Value;
            if (answers.isEmpty())
                return false;
            const QString a = answers.takeFirst();
            if (a == "<cancel>")
                return false;
            Value = a;
            return true;
        });
        window->show();
        QApplication::processEvents();
        // Wider than the offscreen screen (800 pixels), which the place the window
        // restores at its first showing is fitted to.
        window->resize(1000, 700);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        foundation::SetInputHandler({});
        shell::TfmShortcuts::AskCombination() = nullptr;
        extensibility::FreeSnippetLibrary();
        extensibility::RemoveExtensibility();
        extensibility::SetMacroStoreFile(QString());
        shell::ResetToolPanels();
        WithDocuments::TearDown();
    }
    static QString libraryFile() { return foundation::AppFolders.SettingsFolder + "library.xml"; }
    static QString macrosFile() { return foundation::AppFolders.SettingsFolder + "macros.xml"; }

    editor::TCustomEasyEdit *editorOf(documents::TChildForm *Form) { return Form->Editor; }
    static QStringList lines(editor::TCustomEasyEdit *E)
    {
        QStringList l;
        editor::TEasyStrings *s = E->Lines();
        for (int i = 0; i < s->Count(); ++i)
            l << s->GetStr(i);
        return l;
    }
    static void type(editor::TCustomEasyEdit *E, const QString &Text) { QTest::keyClicks(E, Text); }
    static void key(editor::TCustomEasyEdit *E, Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        QTest::keyClick(E, K, M);
    }
    static QAction *action(const char *Name)
    {
        return TDataActions::Instance()->Action(QString::fromLatin1(Name));
    }

    // The names of the elements directly inside the first element named Tag.
    static QStringList childElements(const QString &Text, const QString &Tag)
    {
        const qsizetype from = Text.indexOf('<' + Tag + '>');
        if (from < 0)
            return {};
        QStringList names;
        int depth = 0;
        static const QRegularExpression tag("<(/?)([A-Za-z0-9_-]+)>");
        for (auto it = tag.globalMatch(Text, from + Tag.size() + 2); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == "/") {
                if (--depth < 0)
                    break;
            } else if (depth++ == 0) {
                names << m.captured(2);
            }
        }
        return names;
    }

    QStringList answers; // what the input boxes answer, in order
    QStringList inputs;  // what they asked ("prompt=proposal")
};
