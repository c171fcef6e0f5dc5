// What an agent or the AI chat reads comes from inside the project, whatever
// the links do: a folder that becomes a link to a folder outside after a
// path was looked at (or all the time, swapped by another program) never
// brings an outside file's bytes to the model, to an agent, or into the
// editor from where an agent reads them.

#include "AgentFixture.h"
#include "LinkedFolders.h"

#include "agents/bridge/ideagentbridge.h"
#include "agents/bridge/idetools.h"
#include "agents/startup/aitoolhooks.h"
#include "agents/workers/ThreadedGlob.h"
#include "agents/workers/ThreadedSearch.h"
#include "agents/workers/toolworkers.h"
#include "agents/writes/documentwindows.h"

#include "ai/prompt/aiprompt.h"
#include "ai/tests/AIFakes.h"
#include "ai/tools/aitoolbackend.h"
#include "ai/tools/aitoolround.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "platform/ConfinedFile.h"

#include <QDateTime>
#include <stdexcept>

namespace {

using agents::json;

class ConfinedReads : public agenttest::LinkedFolderTest {
protected:
    void SetUp() override
    {
        LinkedFolderTest::SetUp();
        QDir().mkpath(project + "/d");
        savedTools = foundation::Options.Tools;
    }
    void TearDown() override
    {
        platform::setConfinedWalkOnly(false);
        agents::ShutdownToolWorkers();
        ai::AIToolBackend() = {};
        aitest::resetAIState();
        foundation::Options.Tools = savedTools;
        LinkedFolderTest::TearDown();
    }
    static void put(const QString &Path, const QByteArray &Bytes)
    {
        agenttest::putFile(Path, Bytes);
    }
    void turnIntoLink() { LinkedFolderTest::turnIntoLink("d"); }

    foundation::TToolsOptions savedTools;
};

using Phase = agenttest::Swapper::Phase;

QString toolCall(const QString &Id, const QString &Name, const json &Args)
{
    return QString::fromStdString(
        json::array({{{"id", Id.toStdString()},
                      {"type", "function"},
                      {"function", {{"name", Name.toStdString()}, {"arguments", Args.dump()}}}}})
            .dump());
}

// The model reads a picture; by the time the results go back its folder is
// a link to a folder outside holding a picture of the same name. What goes
// to the service is the picture that was checked, and a later request that
// names it again does not read it through the link either.
TEST_F(ConfinedReads, APictureTheModelReadsIsSentAsItWasWhenTheToolRan)
{
    put(project + "/d/pic.png", "inside picture");
    put(outside + "/pic.png", "OUTSIDE picture");
    const QByteArray inside64 = QByteArray("inside picture").toBase64();
    const QByteArray outside64 = QByteArray("OUTSIDE picture").toBase64();
    aitest::resetAIState();
    agents::InstallAIToolHooks();
    foundation::Options.Tools.AIEnableTools = true;
    foundation::Options.Tools.AIToolsReadPermission = 2; // read at once

    ai::TToolRoundHost host;
    host.SendToPage = [](const QString &, const QString &, bool) {};
    host.FileReviewActive = [] { return false; };
    host.ProcessToolsRequest(toolCall("p1", "read_file", {{"filename", "d/pic.png"}}));
    ASSERT_TRUE(host.SubmitPending());
    turnIntoLink();
    host.SubmitResolvedRound();
    const ai::TAIRequestQueue queued = ai::QueuedAIRequests();
    ASSERT_EQ(queued.size(), 1);
    const QByteArray body = ai::AssembleAIRequest(queued).Body;
    EXPECT_TRUE(body.contains(inside64)) << body.left(2000).constData();
    EXPECT_FALSE(body.contains(outside64)) << "the picture outside went to the service";

    // The conversation names the picture again in a later request.
    const QString part = QStringLiteral(R"([{"type":"image","source":{"type":"base64",)"
                                        R"("media_type":"image/png","path":"%1"%2}}])")
                             .arg(project + "/d/pic.png");
    const QString stored = part.arg(QString());
    const QString sent = part.arg(QStringLiteral(R"(,"data":")") + inside64 + u'"');
    EXPECT_EQ(ai::RefreshMultimodalContent(stored)->size(), 0u) << "not read through the link";
    const std::optional<json> kept = ai::RefreshMultimodalContent(sent);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ((*kept)[0]["source"]["data"], inside64.toStdString()) << "keeps what it had";

    // Named while the folder is a link, the picture is refused at once.
    ai::ClearAIRequestQueue();
    host.ProcessToolsRequest(toolCall("p2", "read_file", {{"filename", "d/pic.png"}}));
    const ai::TToolRoundSlot &slot = host.Round()->Slots[0];
    EXPECT_EQ(slot.State, ai::TToolSlotState::tsError);
    EXPECT_TRUE(slot.ResultJson.contains("Access refused")) << slot.ResultJson.toStdString();
    EXPECT_TRUE(slot.AttachFiles.isEmpty());
    host.FreeRound();

    // Where the folder is real again, a later request reads the picture anew.
    QFile::remove(project + "/d");
    ASSERT_TRUE(QDir().rename(project + "/d-real", project + "/d"));
    const std::optional<json> fresh = ai::RefreshMultimodalContent(stored);
    ASSERT_EQ(fresh->size(), 1u);
    EXPECT_EQ((*fresh)[0]["source"]["data"], inside64.toStdString());
}

// search_content while another thread swaps a folder of the project with a
// link to a folder outside: the files through the link are never read, so
// the lines outside never reach the model. The hits dropped afterwards by
// their names let some through when the name was looked at after a swap back.
TEST_F(ConfinedReads, ContentSearchNeverReadsThroughAFolderSwappedForALink)
{
    for (int i = 0; i < 8; ++i) {
        put(project + QStringLiteral("/d/f%1.css").arg(i), "a { color: needle-inside; }\n");
        put(outside + QStringLiteral("/f%1.css").arg(i), "a { color: needle-OUTSIDE; }\n");
    }
    ASSERT_TRUE(QFile::link(outside, project + "/swap"));
    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "openat2");
        platform::setConfinedWalkOnly(walk);
        int foundInside = 0;
        agenttest::Swapper swapper(project + "/d", project + "/swap");
        constexpr int kRounds = 150;
        for (int i = 0; i < kRounds; ++i) {
            const Phase phase = swapper.beginRound(i, kRounds);
            QString text;
            bool done = false;
            agents::SearchContentAsync(QStringLiteral("needle"), false, true,
                                       QStringLiteral("s%1").arg(i), 1000, {}, 10, 300, 100, {}, {},
                                       [&](const QString &T, bool) {
                                           text = T;
                                           done = true;
                                       });
            ASSERT_TRUE(agenttest::waitFor([&] { return done; }));
            ASSERT_FALSE(text.contains("OUTSIDE")) << qPrintable(text);
            foundInside += text.contains("needle-inside") ? 1 : 0;
            // While the link is held under its name, the real folder is "swap".
            if (phase != Phase::Racing) {
                EXPECT_EQ(text.contains("d/f0.css"), phase == Phase::Real) << qPrintable(text);
            }
        }
        swapper.finish();
        EXPECT_GT(swapper.swaps.load(), 0);
        EXPECT_GT(foundInside, 0);
    }
}

// glob lists names only, but the names of a folder outside are not the
// model's to see either: a folder swapped for a link is not listed.
TEST_F(ConfinedReads, GlobNeverListsAFolderSwappedForALink)
{
    for (int i = 0; i < 8; ++i) {
        put(project + QStringLiteral("/d/inside%1.css").arg(i), "a{}\n");
        put(outside + QStringLiteral("/OUTSIDE%1.css").arg(i), "a{}\n");
    }
    ASSERT_TRUE(QFile::link(outside, project + "/swap"));
    int foundInside = 0;
    agenttest::Swapper swapper(project + "/d", project + "/swap");
    constexpr int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        const Phase phase = swapper.beginRound(i, kRounds);
        QString text;
        bool done = false;
        agents::GlobAsync(
            QStringLiteral("**/*.css"), QString(), {}, QStringLiteral("g%1").arg(i), 30,
            [&](const QString &T, bool) {
                text = T;
                done = true;
            },
            false, 100);
        ASSERT_TRUE(agenttest::waitFor([&] { return done; }));
        ASSERT_FALSE(text.contains("OUTSIDE")) << qPrintable(text);
        foundInside += text.contains("inside0.css") ? 1 : 0;
        // While the link is held under its name, the real folder is "swap".
        if (phase != Phase::Racing) {
            EXPECT_EQ(text.contains("[dir] " + project + "/d/"), phase == Phase::Real)
                << qPrintable(text);
        }
    }
    swapper.finish();
    EXPECT_GT(foundInside, 0);
}

// A Codex session opens files in the editor and reads them back while its
// folder is swapped with a link: the editor only ever holds the file inside,
// or refuses, so readDocument never hands out the file outside.
TEST_F(ConfinedReads, AFileAnAgentOpensInTheEditorIsNeverLoadedThroughALink)
{
    constexpr int kFiles = 60;
    for (int i = 0; i < kFiles; ++i) {
        put(project + QStringLiteral("/d/f%1.txt").arg(i), "inside\n");
        put(outside + QStringLiteral("/f%1.txt").arg(i), "OUTSIDE\n");
    }
    ASSERT_TRUE(QFile::link(outside, project + "/swap"));
    agents::TIDEAgentBridge codex(project);
    int opened = 0, refused = 0;
    {
        agenttest::Swapper swapper(project + "/d", project + "/swap");
        for (int i = 0; i < kFiles; ++i) {
            const Phase phase = swapper.beginRound(i, kFiles);
            const QString name = QStringLiteral("d/f%1.txt").arg(i);
            const int openedBefore = opened;
            try {
                const std::optional<json> r = codex.Call(
                    QString::number(i), "openFile", {{"filePath", name.toStdString()}}, QString());
                if (r && !r->value("isError", false))
                    ++opened;
                else
                    ++refused;
            } catch (const std::runtime_error &) {
                ++refused; // the look already met the link
            }
            if (documents::TChildForm *f =
                    documents::FindDocumentByFileName(project + u'/' + name)) {
                ASSERT_EQ(agents::DocumentFileText(*f), "inside\n")
                    << "the editor holds the file outside";
            }
            if (phase != Phase::Racing) {
                EXPECT_EQ(opened > openedBefore, phase == Phase::Real) << qPrintable(name);
            }
        }
        swapper.finish();
    }
    EXPECT_GT(opened, 0);
    EXPECT_EQ(opened + refused, kFiles);
}

// An agent rewrites an open document, then makes its folder a link to a
// folder outside: the file watcher does not reload the outside file into the
// document, from where an agent could read it.
TEST_F(ConfinedReads, TheFileWatcherDoesNotReloadAFileThroughALink)
{
    const QString name = project + "/d/w.txt";
    put(name, "inside\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(name, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(name);
    ASSERT_TRUE(f);
    put(outside + "/w.txt", "OUTSIDE\n");
    QFile out(outside + "/w.txt");
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    ASSERT_TRUE(out.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                QFileDevice::FileModificationTime));
    out.close();
    turnIntoLink();
    agents::TIdeTools tools;
    tools.FWorkspaceOverride = project;
    tools.ScanDocuments();
    EXPECT_EQ(agents::DocumentFileText(*f), "inside\n");

    // With the folder real again and the file changed in it, it is reloaded.
    QFile::remove(project + "/d");
    ASSERT_TRUE(QDir().rename(project + "/d-real", project + "/d"));
    put(name, "changed inside\n");
    QFile in(name);
    ASSERT_TRUE(in.open(QIODevice::ReadWrite));
    ASSERT_TRUE(in.setFileTime(QDateTime::currentDateTime().addSecs(7200),
                               QFileDevice::FileModificationTime));
    in.close();
    tools.ScanDocuments();
    EXPECT_EQ(agents::DocumentFileText(*f), "changed inside\n");
}

// search_php_symbols shows the lines around a declaration from the file on
// disk: once the document's folder is a link to a folder outside, the file
// outside is not read for them, and the tool fails with the reason rather
// than answering as if the file held no lines.
TEST_F(ConfinedReads, SymbolLinesAreNotReadThroughALink)
{
    const QString name = project + "/d/a.php";
    put(name, "<?php\n// inside\nfunction needle() {}\n");
    put(outside + "/a.php", "<?php\n// OUTSIDE\nfunction needle() {}\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(name, false));
    const QString before = agents::SearchPhpSymbols("needle");
    EXPECT_TRUE(before.contains("// inside")) << qPrintable(before);
    turnIntoLink();
    try {
        const QString after = agents::SearchPhpSymbols("needle");
        ADD_FAILURE() << "answered " << qPrintable(after);
    } catch (const std::runtime_error &e) {
        const QString why = QString::fromUtf8(e.what());
        EXPECT_TRUE(why.startsWith(name)) << qPrintable(why);
        EXPECT_FALSE(why.contains("OUTSIDE")) << qPrintable(why);
    }
}

} // namespace
