#pragma once

// A folder and a link to a folder elsewhere, exchanged by another thread as
// fast as it can: what goes through the folder's name meanwhile meets either.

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
