#pragma once

// The main window with real documents and the HTML tag commands installed:
// pages opened from text, the caret put after a piece of text, dialogs
// answered by a script, and commands run as the menus run them.

#include "shell/tests/DocumentsFixture.h"

#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "webtools/tagdialogs/tagcommands.h"
#include "webtools/tagdialogs/tagform.h"

#include <gtest/gtest.h>

class TagDialogCommands : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        webtools::InstallTagDialogCommands();
    }
    void TearDown() override
    {
        webtools::SetTagDialogRunner({});
        WithDocuments::TearDown();
    }
    documents::TChildForm *page(const QByteArray &Text, const char *Name = "page.html")
    {
        documents::TChildForm *f = open(QString::fromLatin1(Name), Text);
        EXPECT_NE(f, nullptr);
        return f;
    }
    static QString text(documents::TChildForm *F)
    {
        return F->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
    }
    static void caretAt(documents::TChildForm *F, const QString &Before)
    {
        const int at = int(text(F).indexOf(Before));
        ASSERT_GE(at, 0) << Before.toStdString();
        F->Editor->SetCurrentPosition(F->Editor->PosToTextPoint(at + int(Before.size())));
    }
    template <typename Form> void script(const std::function<void(Form &)> &Edit)
    {
        webtools::SetTagDialogRunner([Edit](webtools::TTagForm &F) {
            auto *form = dynamic_cast<Form *>(&F);
            EXPECT_NE(form, nullptr);
            if (form)
                Edit(*form);
            return form != nullptr;
        });
    }
    void run(const char *Command)
    {
        QAction *a = TDataActions::Instance()->Action(QString::fromLatin1(Command));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(TDataActions::Instance()->Available(a)) << Command;
        // The caret moves of a test do not refresh the command states.
        TDataActions::Instance()->SetRuleEnabled(a, true);
        a->trigger();
    }
};
