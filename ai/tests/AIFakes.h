#pragma once

// Stand-ins for the chat panel and the active document, so the request
// front end and the reply handling can be watched without the panel's page.

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aifrontend.h"
#include "ai/frontend/aiseams.h"
#include "ai/models/aitools.h"
#include "ai/reply/aireply.h"
#include "foundation/constants.h"
#include "testing/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace aitest {

struct TFakePanel : ai::TAIChatPanel {
    QStringList Log; // "kind: text", in order
    bool OpenRound = false;
    QStringList ToolCalls;
    void ClearAIChat() override { Log << "clear"; }
    void AddAIChatCode(const QString &Code) override { Log << "code: " + Code; }
    void AddAIChatQuestion(const QString &Text, bool Editable) override
    {
        Log << QStringLiteral("question%1: %2").arg(Editable ? "*" : "", Text);
    }
    void AddAIChatResponse(const QString &Text) override { Log << "response: " + Text; }
    void AddAIChatThought(const QString &Text) override { Log << "thought: " + Text; }
    void AddAIChatError(const QString &Text) override { Log << "error: " + Text; }
    void AddAIChatErrorWithCompressionButton(const QString &Text) override
    {
        Log << "error+compress: " + Text;
    }
    void ShowLongWarning(int UserMessages, bool TokenLimit) override
    {
        Log << QStringLiteral("long: %1 %2").arg(UserMessages).arg(TokenLimit);
    }
    void AddAISentFiles(const QString &Paths) override { Log << "files: " + Paths; }
    void ProcessToolsRequest(const QString &Calls) override { ToolCalls << Calls; }
    bool HasOpenRound() const override { return OpenRound; }
    void CancelRoundSilently(const QString &Reason) override
    {
        Log << "cancel round: " + Reason;
        OpenRound = false;
    }
    void ReplyInsteadOfRound(const QString &Prompt, const QString &, int, const QStringList &, bool,
                             bool DenyPending) override
    {
        Log << QStringLiteral("into round%1: %2").arg(DenyPending ? " (deny)" : "", Prompt);
    }
    QStringList errors() const { return Log.filter(QRegularExpression("^error")); }
};

// A document with a selection; Replaced records what the reply put in.
struct TFakeDocument {
    QString FileName = "/work/site/css/main.css";
    QString Selection;
    int Top = 0;
    int DocType = 3;
    int CodeData = 3;
    QStringList Replaced;
    QWidget *Editor = nullptr;
    void install()
    {
        ai::TAIDocumentAccess &d = ai::DocumentAccess();
        d.HasDocument = [] { return true; };
        d.ExtendSelectionToLineStart = [] {};
        d.SelectedText = [this] { return Selection; };
        d.SelectionTop = [this] { return Top; };
        d.ActiveFileName = [this] { return FileName; };
        d.ActiveDocType = [this] { return DocType; };
        d.ActiveCodeData = [this] { return CodeData; };
        d.OpenFileNames = [this] { return QStringList{FileName}; };
        d.ReplaceSelection = [this](const QString &Text) { Replaced << Text; };
        d.FocusEditor = [] {};
        d.EditorWidget = [this] { return Editor; };
    }
};

inline void noDocument()
{
    ai::TAIDocumentAccess &d = ai::DocumentAccess();
    d.HasDocument = [] { return false; };
}

// Puts every piece of state these tests touch back as a fresh program has it.
inline void resetAIState()
{
    ai::SetAIHistory({});
    ai::FilesSent().clear();
    ai::ChatHistory().Clear();
    ai::ChatHistory().StopRecording();
    ai::ClearAIRequestQueue();
    ai::SetRoundCancelled(false);
    ai::SetFileReviewActive(false);
    ai::SetAIChatPanelHooks({}, {});
    ai::SetAIProjectReader({});
    ai::SetToolPermissionsReader({});
    ai::SetCodePreviewHook({});
    ai::SetBuyCreditsHook({});
    ai::ResetDocumentAccess();
    noDocument();
}

inline void usePanel(TFakePanel &Panel)
{
    ai::SetAIChatPanelHooks([&Panel] { return &Panel; }, [](bool) {});
}

// The user data folder of a test: private, with the options and folders
// put back afterwards and the AI state fresh on both ends.
class AIUserDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testing_support::usePrivateUserFolders(env, dir.path());
        saved = foundation::Options;
        savedFolders = foundation::AppFolders;
        foundation::AppFolders.Base = dir.path() + "/data/";
        foundation::Options.Tools.AICurrentConversationFile.clear();
        resetAIState();
        folder = ai::ConversationFolder();
    }
    void TearDown() override
    {
        resetAIState();
        foundation::Options = saved;
        foundation::AppFolders = savedFolders;
    }

    QTemporaryDir dir;
    testing_support::ScopedEnvironment env;
    foundation::TProgramOptions saved;
    foundation::TAppFolders savedFolders;
    // The conversation folder, with a trailing "/".
    QString folder;
};

} // namespace aitest
