/*
 * Puts test doubles behind the agents' process-wide hooks before each test and takes them out
 * afterwards, so code that asks for the tool root, a review or the documents reaches the fixture.
 * A test writes files below the root, sets the scripted answer, runs a tool, then checks the files
 * and what the review recorded. As the hooks and the write permission outlive a test, a derived
 * fixture that overrides SetUp or TearDown must call the base one too.
 */
#pragma once

// A project folder in a temporary directory as the tool root, a scripted
// review in place of the dialog and plain files in place of the document
// windows.

#include "agents/tools/AITools.h"
#include "agents/writes/filewrites.h"

#include "ai/frontend/aifrontend.h"
#include "foundation/constants.h"
#include "testing/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace agenttest {

// Answers every review as told and remembers what it was shown.
class ScriptedReview : public agents::TFileReview {
public:
    agents::TReviewResult Answer{agents::TReviewOutcome::Accepted, {}, {}};
    bool EchoProposal = true; // accept exactly what was proposed
    int Calls = 0;
    QString LastBefore, LastProposed, LastFullPath, LastDisplayName;
    bool LastIsNew = false;
    bool LastHidesDenyMessage = false;
    // Sampled inside Review, since the state may differ once the call has returned.
    bool BusyDuringReview = false;

    agents::TReviewResult Review(const agents::TReviewRequest &Request) override
    {
        ++Calls;
        BusyDuringReview = ai::FileReviewActive();
        LastBefore = Request.Before;
        LastProposed = Request.Proposed;
        LastFullPath = Request.FullPath;
        LastDisplayName = Request.DisplayName;
        LastIsNew = Request.IsNewFile;
        LastHidesDenyMessage = Request.HideDenyWithMessage;
        // Works on a copy, so an echoed proposal does not stay in Answer for the next call.
        agents::TReviewResult r = Answer;
        if (r.Outcome == agents::TReviewOutcome::Accepted && EchoProposal)
            r.Text = Request.Proposed;
        return r;
    }
};

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Resolved while the folder exists, as canonicalFilePath gives an empty string for a
        // missing path.
        root = QFileInfo(tmp.path()).canonicalFilePath() + QStringLiteral("/project");
        ASSERT_TRUE(QDir().mkpath(root));
        // The lambda reads root through this, so TearDown must clear it before the fixture is
        // destroyed.
        agents::SetToolRootFolderSource([this] { return root; });
        review = std::make_shared<ScriptedReview>();
        agents::SetFileReview(review);
        agents::SetAgentDocuments(agents::MakeDiskDocuments());
        savedPermission = foundation::Options.Tools.AIToolsWritePermission;
        foundation::Options.Tools.AIToolsWritePermission = 1;
    }
    void TearDown() override
    {
        agents::SetToolRootFolderSource({});
        agents::SetFileReview(nullptr);
        agents::SetAgentDocuments(nullptr);
        foundation::Options.Tools.AIToolsWritePermission = savedPermission;
    }

    QString put(const QString &Rel, const QByteArray &Bytes)
    {
        const QString path = root + u'/' + Rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT, because ASSERT needs a function returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    }
    QByteArray read(const QString &Rel) const
    {
        QFile f(root + u'/' + Rel);
        // A missing file and an empty one both read as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    QString root;
    std::shared_ptr<ScriptedReview> review;
    int savedPermission = 1;
};

// Processes events until Done holds or the time is up.
template <typename F> bool waitFor(F Done, int Ms = 10000)
{
    return testing_support::waitUntil(Done, Ms);
}

} // namespace agenttest
