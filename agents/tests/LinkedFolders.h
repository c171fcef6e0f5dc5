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
class Swapper {
public:
    Swapper(const QString &Folder, const QString &Link)
        : folder(QFile::encodeName(Folder)), link(QFile::encodeName(Link))
    {
        thread = std::thread([this] {
            while (!stop.load()) {
                if (::syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD,
                              link.constData(), RENAME_EXCHANGE) == 0)
                    swaps.fetch_add(1);
            }
        });
    }
    ~Swapper() { finish(); }
    // Stops, leaving the real folder under its name.
    void finish()
    {
        if (!thread.joinable())
            return;
        stop = true;
        thread.join();
        if (QFileInfo(QFile::decodeName(folder)).isSymLink())
            ::syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(),
                      RENAME_EXCHANGE);
    }
    std::atomic<int> swaps{0};

private:
    QByteArray folder, link;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace agenttest
