/*
 * Runs the program's file writers on a full disk and over files of another owner, and checks what
 * they report against what is on disk. foundationWriters describes each writer as a WriterCase: a
 * label, the file it replaces, that file's old content, an optional preparation, a write step that
 * returns success, and a check that reads the result back. The shared checks from testing_support
 * take that list. The recovery case works on the fixture's own DirtyDocument by reference, so the
 * document must outlive the cases. The last test blocks the private cache folder and expects clear
 * refusals.
 */
#include "OptionsFixture.h"
#include "foundation/XMLWorks2.h"
#include "foundation/datafiles.h"
#include "foundation/global.h"
#include "foundation/myunicode.h"
#include "foundation/mz_recovery.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/sysprocs.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QFileInfo>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;
using testing_support::WriterCase;

namespace {

// The smallest item that can be stored: one string, so that its length alone sets the size of the
// saved file.
class TNoteCollectionItem : public TXMLCollectionItem {
public:
    QString Text;
    QString ClassName() const override { return "TNoteCollectionItem"; }
    // Hands over the field's address, so one definition can serve both writing and reading; the
    // round trip in the library.xml case relies on it.
    void DefineProperties(TXMLProperties &p) override { p.String("Text", &Text); }
};

// The item class given here decides what Add creates, which is what makes the casts to
// TNoteCollectionItem in the writer case valid.
class TNoteCollection : public TXMLCollection {
public:
    TNoteCollection() : TXMLCollection(XMLItemClass<TNoteCollectionItem>()) {}
    QString ClassName() const override { return "TNoteCollection"; }
};

// A modified document as the recovery step sees it.
class DirtyDocument : public TChildFormAccess {
public:
    QString text;
    // Separate from Modified, which stays true: this flag says that the recovery copy is out of
    // date, and SaveRecoveryState clears it once a copy was made.
    bool dirty = true;
    // Fixes where the recovery copy goes: "/site/a.css" is mirrored as "site/a.css" below the
    // recovery folder.
    QString FileName() const override { return "/site/a.css"; }
    QString Caption() const override { return "a.css"; }
    int TextEncoding() const override { return 2; }
    bool HasEditSource() const override { return true; }
    bool Modified() const override { return true; }
    QString EditorText() const override { return text; }
    bool RecoveryDirty() const override { return dirty; }
    void SetRecoveryDirty(bool v) override { dirty = v; }
    void SaveFileState(bool) override {}
};

// Makes n characters in lines of 63 letters and a line feed. They are plain ASCII, so the UTF-8
// form is n bytes long as well and a case's size on disk follows from n.
QString text(qsizetype n)
{
    QString s;
    s.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        s.append(QChar(i % 64 == 63 ? u'\n' : u'a' + char16_t(i % 26)));
    return s;
}

// The lambdas of the recovery case keep a reference to document, so the returned list must not be
// used after it is gone.
std::vector<WriterCase> foundationWriters(DirtyDocument &document)
{
    std::vector<WriterCase> cases;
    cases.push_back({"SaveTextToFile", "page.css", "old", nullptr,
                     [](const QString &path, qsizetype n) {
                         return SaveTextToFile(text(n), path, GetTextEncoding(1));
                     },
                     [](const QString &path, qsizetype n) {
                         // Encoding 1 puts the three-byte UTF-8 mark in front, so the file is n +
                         // 3 bytes long, with line feeds left as they are.
                         return readFile(path) == "\xEF\xBB\xBF" + text(n).toUtf8();
                     }});
    // Rewrites the file it read, so the original is the big one here.
    cases.push_back({"FixDoubledLineBreaks", "download.html", "",
                     [](const QString &folder, qsizetype n) {
                         // Each line takes 7 bytes before the repair and 6 after it: n = 600 gives
                         // 100 lines, 700 bytes that shrink to 600.
                         writeFile(folder + "/download.html",
                                   QByteArray(n / 6, 'x').replace("x", "line\r\r\n"));
                     },
                     [](const QString &path, qsizetype) {
                         try {
                             // Reports failure by throwing. Only EFileError is turned into a false
                             // result; another exception type would escape and fail the test.
                             FixDoubledLineBreaks(path);
                             return true;
                         } catch (const EFileError &) {
                             return false;
                         }
                     },
                     [](const QString &path, qsizetype n) {
                         return readFile(path) == QByteArray(n / 6, 'x').replace("x", "line\r\n");
                     }});
    // The old file holds a section of its own and the check asks for both values, so a save that
    // kept only the new one would not pass.
    cases.push_back({"TMemDataFile::UpdateFile", "list.dat", "[Old]\r\nkey=old value\r\n", nullptr,
                     [](const QString &path, qsizetype n) {
                         TMemDataFile file(path);
                         file.WriteString("S", "v", QString(n, 'v'));
                         try {
                             file.UpdateFile();
                             return true;
                         } catch (const EDataFileError &) {
                             return false;
                         }
                     },
                     [](const QString &path, qsizetype n) {
                         TMemDataFile file(path);
                         return file.ReadString("S", "v", "") == QString(n, 'v') &&
                                file.ReadString("Old", "key", "") == "old value";
                     }});
    cases.push_back({"TRegistryAPI (settings.dat)", "settings.dat",
                     "[HKEY_CURRENT_USER\\Software\\Old]\r\nkey=old\r\n\r\n",
                     [](const QString &folder, qsizetype) {
                         SetSettingsFolder(folder);
                         // The failure is asserted through Flush; the destructor's
                         // second try must not reach a message box.
                         SetSettingsWriteErrorHook([](const QString &) {});
                     },
                     [](const QString &, qsizetype n) {
                         TRegistryAPI reg(true);
                         reg.OpenKey("\\Software\\Test", true);
                         reg.WriteString("v", QString(n, 'r'));
                         try {
                             reg.Flush();
                             return true;
                         } catch (const ERegistryException &) {
                             return false;
                         }
                     },
                     [](const QString &, qsizetype n) {
                         TRegistryAPI reg(true);
                         // A key that cannot be opened fails the check before ReadString is
                         // reached.
                         return reg.OpenKey("\\Software\\Test", false) &&
                                reg.ReadString("v") == QString(n, 'r');
                     }});
    cases.push_back(
        {"TXMLCollection::SaveToFile", "library.xml", "<?xml version = \"1.0\"?>", nullptr,
         [](const QString &path, qsizetype n) {
             TNoteCollection notes;
             static_cast<TNoteCollectionItem *>(notes.Add())->Text = QString(n, 'n');
             try {
                 notes.SaveToFile(path);
                 return true;
             } catch (const EXMLException &) {
                 return false;
             }
         },
         [](const QString &path, qsizetype n) {
             TNoteCollection notes;
             notes.LoadFromFile(path);
             // The count is tested first, so item 0 is not asked for when the file held no note.
             return notes.Count() == 1 &&
                    static_cast<TNoteCollectionItem *>(notes.GetXMLCollectionItem(0))->Text ==
                        QString(n, 'n');
         }});
    // The backup is the file replaced; the document it copies is made first.
    cases.push_back(
        {"BackupBeforeSave", "page.html.bak", "old backup",
         [](const QString &folder, qsizetype n) {
             Options.Files.Backups = true;
             // Without a backup folder the copy goes beside the document as "page.html.bak", the
             // very file this case watches.
             Options.Files.BackupDir.clear();
             writeFile(folder + "/page.html", text(n).toUtf8());
         },
         [](const QString &path, qsizetype) {
             QString error;
             // Cuts ".bak" off again to name the document. The error slot keeps a failure from
             // being shown as a message.
             return BackupBeforeSave(path.chopped(4), &error);
         },
         [](const QString &path, qsizetype n) { return readFile(path) == text(n).toUtf8(); }});
    cases.push_back(
        {"SaveRecoveryState (document copy)", "cache/MZRecovery/site/a.css", "old copy",
         [&document](const QString &folder, qsizetype n) {
             // Both folders end in a slash because names are appended directly; together with the
             // document's name this yields the path given above.
             AppFolders.TempFolder = folder + "/cache/";
             AppFolders.RecoveryFolder = AppFolders.TempFolder + "MZRecovery/";
             document.text = text(n);
             // Must be set again for each run: a flag left clear by an earlier success would read
             // as a successful save below.
             document.dirty = true;
             ChildFormServices().GetFormCount = [] { return 1; };
             ChildFormServices().GetChild = [&document](int) { return &document; };
         },
         [&document](const QString &, qsizetype) {
             // Returns no result, so the outcome is read from the document's flag.
             SaveRecoveryState();
             return !document.dirty; // a failed copy is tried again
         },
         [](const QString &path, qsizetype n) { return readFile(path) == text(n).toUtf8(); }});
    return cases;
}

class HonestSaves : public OptionsFixture {
protected:
    void TearDown() override
    {
        // The services may still hold lambdas pointing at document. They are dropped here, before
        // the member is destroyed with the fixture.
        ResetChildFormServices();
        SetSettingsWriteErrorHook(nullptr);
        OptionsFixture::TearDown();
    }
    DirtyDocument document;
};

TEST_F(HonestSaves, EveryWriterIsHonestOnAFullDisk)
{
    // A non-empty answer is the reason why the check could not run on this machine, and becomes a
    // skip instead of a failure.
    const QString skip = testing_support::checkSavesOnFullDisk(foundationWriters(document));
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST_F(HonestSaves, SavesOverAnotherUsersFileKeepOwnerGroupAndMode)
{
    const QString skip = testing_support::checkSavesKeepOwner(foundationWriters(document));
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

// Temporary files and recovery copies go to a folder private to the user, or
// nowhere: never to a shared folder instead.
TEST_F(HonestSaves, UnusablePrivateFolderFailsClearly)
{
    // A file where the cache folder should be: it cannot be made. (A folder
    // of another user is refused the same way; see the platform tests.)
    writeFile(dir.filePath("cache/Vendrel"), "x");
    QString error;
    EXPECT_FALSE(InitAppFolders(&error));
    // The message names the folder that was wanted, not the file in its way.
    EXPECT_TRUE(error.contains(dir.filePath("cache/Vendrel/Corvane"))) << error.toStdString();
    EXPECT_THROW(GetTempDir(), platform::PrivateFolderError);
    EXPECT_THROW(GetTempFilePath("x.tmp"), platform::PrivateFolderError);

    // An empty name is how a caller learns that there is no place for a recovery copy.
    EXPECT_TRUE(GetRecoveryFileName("/site/a.css", "a.css").isEmpty());
    document.text = "unsaved";
    ChildFormServices().GetFormCount = [] { return 1; };
    ChildFormServices().GetChild = [this](int) { return &document; };
    SaveRecoveryState();
    EXPECT_TRUE(document.dirty) << "no copy was made, so it is tried again later";

    // Loading the options still works; the temporary folder stays unset.
    LoadSettings();
    EXPECT_TRUE(Options.TempDir.isEmpty());
}

} // namespace
