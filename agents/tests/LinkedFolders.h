#pragma once

// A project beside a folder outside it, for tests of what links inside the
// project may do: a folder that becomes a link to the folder outside, once
// or over and over (exchanged by another thread as fast as it can, so that
// what goes through the folder's name meanwhile meets either).

#include "agents/tools/AITools.h"
#include "agents/writes/documentwindows.h"
#include "shell/tests/DocumentsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace agenttest {

// Writes a file, making its folders.
inline void putFile(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Every status line the main window shows while it lives.
struct TStatusLines {
    QStringList Lines;
    std::function<void(const QString &, bool)> Saved;
    TStatusLines() : Saved(documents::ShellHooks().SetStatusMessage)
    {
        documents::ShellHooks().SetStatusMessage = [this](const QString &Text, bool Highlight) {
            Lines << Text;
            if (Saved)
                Saved(Text, Highlight);
        };
    }
    ~TStatusLines() { documents::ShellHooks().SetStatusMessage = Saved; }
    int Count(const QString &Part) const { return int(Lines.filter(Part).size()); }
};

// Moves Folder aside and puts a link to the folder outside in its place,
// written relative ("../outside"), as a program in the project could.
inline void swapForRelativeLink(const QString &Folder, const QString &Target)
{
    ASSERT_TRUE(QDir().rename(Folder, Folder + "-real"));
    ASSERT_EQ(::symlink(QFile::encodeName(Target).constData(),
                        QFile::encodeName(Folder).constData()),
              0);
}

// What a refusal of a folder whose name leads elsewhere by now says.
inline const QString kMoved = QStringLiteral("renamed, removed or replaced by a link");

// The project "site" (the tool root) and the folder "outside" beside it,
// with the program's document windows.
class LinkedFolderTest : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        base = QFileInfo(dir.path()).canonicalFilePath();
        project = base + "/site";
        outside = base + "/outside";
        QDir().mkpath(project);
        QDir().mkpath(outside);
        agents::SetToolRootFolderSource([this] { return project; });
        agents::SetAgentDocuments(agents::MakeDocumentWindows());
    }
    void TearDown() override
    {
        agents::SetFileReview(nullptr);
        agents::SetAgentDocuments(nullptr);
        agents::SetToolRootFolderSource({});
        WithDocuments::TearDown();
    }
    // The project's folder Name becomes a link to the folder outside (an
    // agent's own shell can do that); the real one is kept as Name-real.
    void turnIntoLink(const QString &Name)
    {
        ASSERT_TRUE(QDir().rename(project + u'/' + Name, project + u'/' + Name + "-real"));
        ASSERT_TRUE(QFile::link(outside, project + u'/' + Name));
    }

    QString base, project, outside;
};

// Swaps Folder (a real folder) and Link (a link to a folder outside) as fast
// as it can, with one atomic exchange each time, until it is stopped.
//
// On a loaded machine the swapping thread can hold a processor for whole
// rounds of a test on end, so that nothing ever meets the real folder; or get
// none, so that nothing meets the link. A test that counts what succeeded and
// what was refused therefore calls beginRound: most rounds race, one eighth
// of them find the real folder held in place, and one eighth the link.
class Swapper {
public:
    enum class Phase { Racing, Real, Link, Stopped };

    Swapper(const QString &Folder, const QString &Link)
        : folder(QFile::encodeName(Folder)), link(QFile::encodeName(Link))
    {
        thread = std::thread([this] { run(); });
    }
    ~Swapper() { finish(); }

    // Round I of Rounds begins: returns, once it holds, the phase the round falls in.
    Phase beginRound(int I, int Rounds)
    {
        const int block = int(qint64(I) * 8 / std::max(Rounds, 1)) % 8;
        const Phase p = block == 1 ? Phase::Real : block == 5 ? Phase::Link : Phase::Racing;
        enter(p);
        return p;
    }
    // Returns once the thread holds the folder or the link in place, or, for
    // Racing, has swapped them at least once since.
    void enter(Phase P)
    {
        wanted.store(P);
        wanted.notify_all();
        for (Phase now = current.load(); now != P; now = current.load())
            current.wait(now);
    }
    // Stops, leaving the real folder under its name.
    void finish()
    {
        if (!thread.joinable())
            return;
        wanted.store(Phase::Stopped);
        wanted.notify_all();
        thread.join();
        if (QFileInfo(QFile::decodeName(folder)).isSymLink())
            exchange();
    }
    std::atomic<int> swaps{0};

private:
    bool exchange()
    {
        if (::syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(),
                      RENAME_EXCHANGE) != 0)
            return false;
        swapped = !swapped;
        return true;
    }
    void run()
    {
        for (Phase p = wanted.load(); p != Phase::Stopped; p = wanted.load()) {
            if (p == Phase::Racing) {
                if (exchange()) {
                    swaps.fetch_add(1);
                    if (current.load() != Phase::Racing) {
                        current.store(Phase::Racing);
                        current.notify_all();
                    }
                }
                continue;
            }
            if (swapped != (p == Phase::Link))
                exchange();
            current.store(p);
            current.notify_all();
            wanted.wait(p);
        }
    }

    QByteArray folder, link;
    bool swapped = false; // the link is under the folder's name; the thread's own
    std::atomic<Phase> wanted{Phase::Racing};
    std::atomic<Phase> current{Phase::Real};
    std::thread thread;
};

} // namespace agenttest
