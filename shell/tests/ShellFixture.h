#pragma once

#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/mz_recovery.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "testing/TestSupport.h"

#include <QCloseEvent>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

// Private XDG folders for everything the program writes, default options,
// empty hooks and an empty window list.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<testing_support::ScopedEnvironment>();
        testing_support::usePrivateUserFolders(*env, dir.path());
        ResetProgramState();
        scriptAnswers();
    }
    // What a new process starts from: default options, empty hooks and no
    // windows, on the folders and settings at hand.
    static void ResetProgramState()
    {
        foundation::PortableMode = false;
        foundation::SettingsImportRun = false;
        // A settings export on close turns the file store on for the rest of the
        // process: a later test would write settings its child program never reads.
        foundation::SetForcedFileMode(false);
        foundation::SetForcedRegistry(false);
        foundation::ResetOptions();
        foundation::ResetServices();
        foundation::ResetChildFormServices();
        foundation::InitAppFolders();
        foundation::InitSupportedFileTypes();
        shell::ResetHooks();
        shell::MirovelSteps() = {};
        shell::ChildFormManager().Clear();
    }
    // Questions take their default answer and are collected, as messages
    // are; also after the program's own handlers were installed.
    void scriptAnswers()
    {
        prompts.reset();
        prompts = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind, const QString &Caption) {
                messages << Text;
                messageCaptions << Caption;
            },
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                   foundation::PromptAnswer Default, const QString &) {
                questions << Text;
                return Default;
            });
    }
    void TearDown() override
    {
        prompts.reset();
        shell::ChildFormManager().Clear();
        shell::ResetHooks();
        shell::MirovelSteps() = {};
        foundation::ResetOptions();
        foundation::ResetServices();
        foundation::ResetChildFormServices();
        foundation::SetSettingsFolder(QString());
        env.reset();
    }

    QString writeFile(const QString &Name, const QByteArray &Bytes = "x")
    {
        const QString path = dir.filePath(Name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<testing_support::ScopedEnvironment> env;
    QStringList messages;
    // The caption each message asked for (empty: the application title).
    QStringList messageCaptions;
    QStringList questions;
    std::unique_ptr<foundation::ScopedPromptHandlers> prompts;
};

// A document window as the shell sees one: a file name, a modified flag,
// and a close that may be refused. Every close attempt is logged.
class FakeDocument : public QWidget, public foundation::TChildFormAccess {
public:
    FakeDocument(const QString &Name, QStringList *Log, bool Modified = false)
        : FName(Name), FModified(Modified), FLog(Log)
    {
        shell::ChildFormManager().AddForm(this);
    }
    ~FakeDocument() override { shell::ChildFormManager().CloseForm(this); }

    QString FileName() const override { return FName; }
    QString Caption() const override { return QFileInfo(FName).fileName(); }
    int TextEncoding() const override { return 2; }
    bool HasEditSource() const override { return true; }
    bool Modified() const override { return FModified; }
    QString EditorText() const override { return QString(); }
    bool RecoveryDirty() const override { return false; }
    void SetRecoveryDirty(bool) override {}
    void SaveFileState(bool) override {}

    QString FName;
    bool FModified;
    bool RefuseClose = false;

protected:
    void closeEvent(QCloseEvent *Event) override
    {
        if (FLog)
            *FLog << FName;
        if (RefuseClose)
            Event->ignore();
        else
            Event->accept();
    }

private:
    QStringList *FLog;
};
