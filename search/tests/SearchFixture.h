/*
 * Gives a test real document windows with the program's Find window over them, its outside effects
 * turned into data the test can read. SetUp builds the window and redirects its hooks: beeps are
 * counted, notices collected, and name questions answered from a queue the test fills beforehand.
 * A test then opens texts with doc(), sets the controls through options() and reads carets and the
 * active document back.
 */
#pragma once

// Real document windows (through the document subsystem's own fixture), the
// program's Find window over them, and recorders for beeps, status texts and
// message boxes.

#include "documents/tests/DocFixture.h"

#include "search/find/findengine.h"
#include "search/find/frmFind.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

class SearchFixture : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        QDir().mkpath(foundation::AppFolders.SettingsFolder);
        find = search::CreateFindWindow(nullptr);
        find->Engine.Hooks.Beep = [this] { ++beeps; };
        find->Engine.Hooks.Notify = [this](const QString &Text) { notes.append(Text); };
        // Each question takes the next queued name. With the queue empty the answer is false and
        // Name stays as it was, so a test that expects a name must queue it first.
        find->AskName = [this](QString &Name) {
            if (names.empty())
                return false;
            Name = names.front();
            names.pop_front();
            return true;
        };
    }
    void TearDown() override
    {
        // Freed before the base fixture ends, because the hooks hold this fixture and its
        // counters. The find pointer is not owned here and must not be used after this call.
        search::FreeFindWindow();
        DocFixture::TearDown();
    }

    documents::TChildForm *doc(const QString &Name, const QString &Text)
    {
        documents::TChildForm *f =
            documents::CreateDocumentWindow(path(Name), "", Text, false, false, nullptr);
        f->Show();
        return f;
    }
    static editor::TEasyEdit &ed(documents::TChildForm *F) { return *F->Editor; }
    static void caret(documents::TChildForm *F, int Offset) { F->Editor->SetSelStart(Offset); }
    static int sel(documents::TChildForm *F) { return F->Editor->GetSelStart(); }
    static int active() { return search::OpenDocuments().ActiveIndex(); }

    // Sets the window's controls as the user would.
    void options(const QString &Find, bool Wrap, bool FromCursor,
                 search::TFindScope Scope = search::TFindScope::Global, bool Backward = false)
    {
        // The layout is chosen before the controls are filled in. Any scope other than AllOpen and
        // SelectedText ends up on rbGlobal.
        find->AlignControls(search::TSearchDialogLayout::sdlSingleReplace);
        find->edFind->setText(Find);
        find->cbWrap->setChecked(Wrap);
        (FromCursor ? find->rbFromCursor : find->rbEntireScope)->setChecked(true);
        find->rbBackward->setChecked(Backward);
        (Scope == search::TFindScope::AllOpen        ? find->rbAllOpen
         : Scope == search::TFindScope::SelectedText ? find->rbSelectedText
                                                     : find->rbGlobal)
            ->setChecked(true);
    }

    search::TfmFind *find = nullptr;
    int beeps = 0;
    QStringList notes;
    std::deque<QString> names;
};
