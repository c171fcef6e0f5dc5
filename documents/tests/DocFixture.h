/*
 * Gives each test a reset application whose dialogs are answered from queues. SetUp saves the XDG
 * variables, points them into the fixture's temporary directory, resets the process-wide state and
 * installs handlers that capture the fixture. While a test drives document windows, those handlers
 * append to its lists and take replies from answers and confirmAnswers, which the test fills
 * beforehand. TearDown closes the windows first, then removes the handlers and restores the
 * environment, so a derived fixture that overrides either method has to call the one here.
 */
#pragma once

// Private XDG folders, default options and hooks, the shipped highlighters, and
// recorders for the questions, messages and status panes the document windows
// produce. Every window left open is closed without questions afterwards.

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/state/memoryini.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "platform/AppPaths.h"
#include "testing/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

struct TQuestion {
    QString Text;
    foundation::PromptButtons Buttons;
};

class DocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives an empty array both for an unset and for an empty variable, so whether it
        // was set is kept separately.
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            saved.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
        // The variables change before InitAppFolders runs, so that folders taken from the
        // environment fall inside the temporary directory.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
        foundation::PortableMode = false;
        foundation::ResetOptions();
        foundation::ResetServices();
        foundation::InitSupportedFileTypes();
        foundation::InitAppFolders();
        editor::SetParserScriptsDir(testing_support::dataDir() + "/parsers");
        documents::ResetDocumentHooks();
        documents::SetFormManager(nullptr);
        documents::ResetUntitledCounter();
        documents::ResetFileStates();
        documents::InstallDocumentServices();
        documents::SetSaveConfirmHandler([this](const QString &Name) {
            confirms.append(Name);
            // An empty queue means cancel, so a test that wants a changed document saved or
            // dropped queues that answer first.
            if (confirmAnswers.empty())
                return documents::kSaveConfirmCancel;
            const int a = confirmAnswers.front();
            confirmAnswers.pop_front();
            return a;
        });
        auto &h = documents::ShellHooks();
        h.SetStatusMessage = [this](const QString &Text, bool) { statusMessages.append(Text); };
        h.SetStatusSize = [this](qint64 Size) { lastSize = Size; };
        h.SetStatusModified = [this](bool M) { lastModified = M; };
        documents::PluginHooks().FireDocumentSignal = [this](const QString &Name,
                                                             documents::TChildForm *F) {
            signals_.append(Name + ':' + documents::ShortName(F->FCaption));
        };
        prompts = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind, const QString &) {
                messages.append(Text);
            },
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons B,
                   foundation::PromptAnswer Default, const QString &) {
                questions.append({Text, B});
                // Unlike the save question, a prompt without a queued answer gets the default its
                // caller passed.
                if (answers.empty())
                    return Default;
                const foundation::PromptAnswer a = answers.front();
                answers.pop_front();
                return a;
            });
    }

    void TearDown() override
    {
        // Closing can still fire hooks and prompts, so it comes before they are taken down.
        closeAll();
        prompts.reset();
        documents::SetSaveConfirmHandler({});
        documents::ResetDocumentHooks();
        documents::ResetFileStates();
        foundation::ResetServices();
        foundation::ResetOptions();
        foundation::AppFolders = foundation::TAppFolders{};
        foundation::SetSettingsFolder(QString());
        // A variable that was not set before is removed again, since an empty value is not the
        // same as none.
        for (const auto &s : saved) {
            if (s.had)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    // Closes every window without asking and frees them.
    static void closeAll()
    {
        documents::TChildFormList &m = documents::FormManager();
        // The count is read again each round; the loop ends only because FormClose takes the
        // window off the list.
        while (m.GetFormCount() > 0) {
            documents::TChildForm *f = m.GetChild(m.GetFormCount() - 1);
            // With the flag cleared there is no change to save, and so no question whose cancel
            // could keep the window open.
            f->SetModified(false);
            f->FormClose();
        }
        flushDeletes();
    }
    static void flushDeletes()
    {
        // Deferred deletions are sent explicitly, because processEvents alone does not carry out
        // deleteLater when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QString path(const QString &Name) const { return dir.filePath(Name); }
    QString write(const QString &Name, const QByteArray &Bytes) const
    {
        return testing_support::writeFile(dir.filePath(Name), Bytes);
    }
    // Opens a file written with Text and shows its window, the active one.
    documents::TChildForm *openShown(const QString &Name, const QByteArray &Text)
    {
        const QString file = write(Name, Text);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
        // failure the result may be null.
        EXPECT_TRUE(documents::OpenFile(file, false));
        documents::TChildForm *f = documents::FindDocumentByFileName(file);
        if (f)
            f->Show();
        return f;
    }
    static int count() { return documents::FormManager().GetFormCount(); }
    static documents::TChildForm *form(int i) { return documents::FormManager().GetChild(i); }
    // Types text at the end of a window's document, as the user would.
    static void type(documents::TChildForm *F, const QString &Text)
    {
        editor::TEasyEdit &e = *F->Editor;
        e.SetCurrentPosition(QPoint(0, 0));
        // One call per UTF-16 unit sends the text through key handling instead of inserting it
        // whole.
        for (QChar c : Text)
            e.KeyPressChar(c);
    }

    struct SavedVar {
        const char *name;
        QByteArray value;
        bool had;
    };
    QList<SavedVar> saved;
    QTemporaryDir dir;
    std::unique_ptr<foundation::ScopedPromptHandlers> prompts;
    QList<TQuestion> questions;
    std::deque<foundation::PromptAnswer> answers;
    QStringList messages;
    QStringList confirms;
    std::deque<int> confirmAnswers;
    QStringList statusMessages;
    QStringList signals_;
    qint64 lastSize = -1;
    bool lastModified = false;
};
