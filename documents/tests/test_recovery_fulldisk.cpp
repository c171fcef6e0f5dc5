// The crash-recovery step of real document windows on a disk that fills up while the
// user works: a failure of the list of open documents must not use up the warning that
// a document's edits are not protected.

#include "DocFixture.h"

#include "foundation/mz_recovery.h"
#include "testing/FullDisk.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Takes every byte the file system of Folder still has; the file goes with Release.
struct TLastBytes {
    QString File;
    explicit TLastBytes(const QString &Folder) : File(Folder + "/last-bytes.bin")
    {
        const int fd = ::open(QFile::encodeName(File).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'z');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const char one = 'z';
        while (::write(fd, &one, 1) > 0) {
        }
        ::close(fd);
    }
    void Release() { QFile::remove(File); }
};

class RecoveryOnAFullDisk : public DocFixture {
protected:
    void TearDown() override
    {
        closeAll();
        foundation::ResetChildFormServices();
        DocFixture::TearDown();
    }
    QStringList toldAbout(const QString &Part) const
    {
        QStringList found;
        for (const QString &m : messages)
            if (m.contains(Part))
                found << m;
        return found;
    }
};

} // namespace

TEST_F(RecoveryOnAFullDisk, ADocumentEditedAfterTheListFailedIsStillToldUnprotected)
{
    QString whyNot;
    // Room enough, once freed, for the copy of the pasted megabyte.
    auto disk = testing_support::FullDisk::make(512 * 1024, &whyNot);
    ASSERT_TRUE(disk) << whyNot.toStdString();
    ASSERT_TRUE(disk->mounted()) << "needs a small file system of its own: run as root (as CI "
                                    "does) so that the test can mount a tmpfs";
    foundation::AppFolders.TempFolder = disk->folder() + "/cache/";
    foundation::AppFolders.RecoveryFolder = foundation::AppFolders.TempFolder + "MZRecovery/";
    const QString tabs = foundation::AppFolders.RecoveryFolder + "tabs.dat";

    // The first document is edited and protected while there is room.
    documents::TChildForm *page = openShown("site/index.html", "<p>Hi</p>\n");
    ASSERT_TRUE(page);
    type(page, "x");
    foundation::SaveRecoveryState();
    ASSERT_TRUE(QFileInfo(tabs).isFile());
    const QString pageCopy = foundation::GetRecoveryFileName(page->FName, page->FCaption);
    ASSERT_TRUE(QFileInfo(pageCopy).isFile());
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The disk fills up; a second document is opened, so the list must be written anew,
    // and fails. The page stays protected by the list and the copy written before.
    ASSERT_TRUE(disk->fill());
    TLastBytes full(disk->folder());
    documents::TChildForm *sheet = openShown("site/big.css", ".a { color: red; }\n");
    ASSERT_TRUE(sheet);
    foundation::SaveRecoveryState();

    // Then a few megabytes are pasted into it: its copy, written a slice at a time,
    // cannot be written, and the user must learn of it.
    QString pasted;
    while (pasted.size() <= foundation::kSlicedRecoveryChars)
        pasted += QStringLiteral(".rule { margin: 0 auto; padding: 4px; }\n");
    sheet->Editor->SetCurrentPosition(QPoint(0, 0));
    sheet->Editor->SetSelText(pasted);
    ASSERT_TRUE(sheet->FlagIsDirty);
    foundation::SaveRecoveryState();
    testing_support::waitUntil([&] { return !toldAbout("big.css").isEmpty(); }, 20000);
    const QStringList told = toldAbout("big.css");
    ASSERT_EQ(told.size(), 1) << messages.join("\n---\n").toStdString();
    EXPECT_TRUE(told[0].contains("could not be kept for crash recovery")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("No space left on device")) << told[0].toStdString();
    EXPECT_TRUE(toldAbout("index.html").isEmpty())
        << "the page was protected all along: " << messages.join("\n---\n").toStdString();
    foundation::SaveRecoveryState();
    testing_support::waitUntil([] { return false; }, 300);
    EXPECT_EQ(toldAbout("crash recovery").size(), 1) << "told once while it lasts";

    // Room again: the next steps write the list with both documents and the copy.
    full.Release();
    ASSERT_TRUE(disk->release());
    foundation::SaveRecoveryState();
    testing_support::waitUntil([&] { return !sheet->FlagIsDirty; }, 20000);
    foundation::SaveRecoveryState();
    EXPECT_FALSE(sheet->FlagIsDirty);
    EXPECT_EQ(documents::ReadFileList(tabs), (QStringList{page->FName, sheet->FName}));
    EXPECT_TRUE(QFileInfo(foundation::GetRecoveryFileName(sheet->FName, sheet->FCaption)).size() >
                foundation::kSlicedRecoveryChars);
    closeAll();
    foundation::SaveRecoveryState();
}
