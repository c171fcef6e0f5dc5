// Every routine of the editor component that writes a file, on a full disk
// and over another user's file.
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyExport.h"
#include "editor/EasySettings.h"
#include "editor/EasyTemplates.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace editor;
using testing_support::readFile;
using testing_support::WriterCase;

namespace {

// Builds n characters with a line break at every 64th: n = 130 gives breaks at 63 and 127, so
// lines of 63, 63 and 2 letters. The result depends on n alone, which lets a check rebuild the
// expected text without keeping it.
QString lines(qsizetype n)
{
    QString s;
    s.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        s.append(i % 64 == 63 ? QChar(u'\n') : QChar(u'a' + char16_t(i % 26)));
    return s;
}

// Search settings whose settings-file line is about Size bytes long: the
// stream is written as hexadecimal, so its size is measured, not guessed.
TEasySearchSettings settingsOfSize(qsizetype size)
{
    // Two hexadecimal digits stand for each byte of the stream, hence the doubling.
    auto streamSize = [](qsizetype chars) {
        TEasySearchSettings s;
        s.TextToFind = QString(chars, 'f');
        QByteArray stream;
        SavePersistentToStream(stream, s);
        return qsizetype(stream.size()) * 2;
    };
    const qsizetype base = streamSize(0);
    const qsizetype perChar = streamSize(100) - base;
    TEasySearchSettings s;
    // perChar is the growth for 100 characters, which keeps the division from rounding a single
    // character's share. If 100 characters added 400 digits, a size 4000 above base would give
    // 1000 characters. A size below base gives an empty text.
    s.TextToFind = QString(std::max<qsizetype>(0, (size - base) * 100 / perChar), 'f');
    return s;
}

// The bytes the RTF file should hold, made by the same exporter in memory. Comparing with them
// shows whether the file is complete, not whether the format is right.
QByteArray rtfOf(const QString &text)
{
    TEasyEdit edit;
    edit.EditSource()->SetText(text);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EasySaveToRtfStream(edit, out, false);
    return out.data();
}

// Goes through SaveToStream instead of encoding the text here, so the comparison follows whatever
// line breaks and encoding the source writes.
QByteArray storedText(const QString &text)
{
    TEasyEditSource source;
    source.SetText(text);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    source.SaveToStream(&out);
    return out.data();
}

// Each case names a writer, its file and that file's old contents, then gives two functions: one
// saves n characters' worth of data and returns whether the writer reported success, the other
// reads the file back and compares it with data rebuilt from the same n. Both tests below share
// the list, so a new writer is added here once.
std::vector<WriterCase> editorWriters()
{
    std::vector<WriterCase> cases;
    cases.push_back({"SaveSettingsToIni", "EasySettings.txt", "PrintSettings=0011\r\n", nullptr,
                     [](const QString &path, qsizetype n) {
                         TEasySearchSettings s = settingsOfSize(n);
                         return SaveSettingsToIni(s, path, "SearchSettings");
                     },
                     [](const QString &path, qsizetype n) {
                         TEasySearchSettings s;
                         // The settings file is shared between sections of settings, so the new
                         // value must be there and the old PrintSettings entry must have survived
                         // the save.
                         return LoadSettingsFromIni(s, path, "SearchSettings") &&
                                s.TextToFind == settingsOfSize(n).TextToFind &&
                                TEasyIniFile(path).ReadString("PrintSettings", "") == "0011";
                     }});
    cases.push_back({"TEasyCodeTemplates::SaveToFile", "templates.txt", "old", nullptr,
                     [](const QString &path, qsizetype n) {
                         TEasyCodeTemplates templates;
                         TEasyCodeTemplate &t = templates.Add();
                         t.Name = "big";
                         t.Code = lines(n).split('\n');
                         // This writer reports failure by throwing, which is turned into the bool
                         // a case returns. Any other exception type passes through.
                         try {
                             templates.SaveToFile(path);
                             return true;
                         } catch (const EEasyStreamError &) {
                             return false;
                         }
                     },
                     [](const QString &path, qsizetype n) {
                         TEasyCodeTemplates templates;
                         templates.LoadFromFile(path);
                         // Exactly one template: the old contents must be replaced, not added to.
                         return templates.Count() == 1 &&
                                templates.Items(0).Code == lines(n).split('\n');
                     }});
    cases.push_back(
        {"EasySaveToRtfFile", "export.rtf", "{\\rtf1 old}", nullptr,
         [](const QString &path, qsizetype n) {
             TEasyEdit edit;
             edit.EditSource()->SetText(lines(n));
             try {
                 EasySaveToRtfFile(edit, path);
                 return true;
             } catch (const std::runtime_error &) {
                 return false;
             }
         },
         [](const QString &path, qsizetype n) { return readFile(path) == rtfOf(lines(n)); }});
    cases.push_back(
        {"TCustomEasyEditSource::SaveToFile", "page.css", "old", nullptr,
         [](const QString &path, qsizetype n) {
             TEasyEditSource source;
             source.SetText(lines(n));
             // SaveToFile reports failure by its return value, so it is handed on as it is.
             return source.SaveToFile(path);
         },
         [](const QString &path, qsizetype n) { return readFile(path) == storedText(lines(n)); }});
    cases.push_back(
        {"TCustomEasyEditSource::SafeSaveToFile", "copy.css", "old", nullptr,
         [](const QString &path, qsizetype n) {
             TEasyEditSource source;
             source.SetText(lines(n));
             return source.SafeSaveToFile(path);
         },
         [](const QString &path, qsizetype n) { return readFile(path) == storedText(lines(n)); }});
    return cases;
}

TEST(HonestSaves, EveryWriterIsHonestOnAFullDisk)
{
    // An empty string means the checks ran. Otherwise it holds the reason they could not, and the
    // test counts as skipped, not passed.
    const QString skip = testing_support::checkSavesOnFullDisk(editorWriters());
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(HonestSaves, SavesOverAnotherUsersFileKeepOwnerGroupAndMode)
{
    const QString skip = testing_support::checkSavesKeepOwner(editorWriters());
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(HonestSaves, AFailedSaveKeepsTheUndoHistory)
{
    QString whyNot;
    auto disk = testing_support::FullDisk::make(16 * 1024, &whyNot);
    if (!disk)
        GTEST_SKIP() << whyNot.toStdString();
    ASSERT_TRUE(disk->fill());
    const QString path = disk->folder() + "/page.css";
    auto kept = disk->run([&] {
        TEasyEditSource source;
        source.SetText(lines(64 * 1024));
        // An edit after SetText gives the source an undo step and a modified state that the failed
        // save could lose.
        source.InsertString("b");
        // The disk fills up halfway through the text: nothing was saved, so
        // the edits stay undoable and the document stays modified.
        const bool saved = source.SaveToFile(path);
        // The text is four times the size given to make, so a save that claims success fails the
        // test as surely as a lost undo step.
        return !saved && source.UndoAvailable() && source.Modified();
    });
    // An empty optional means the function gave no result. It must stop the test here, because
    // reading it on the next line would be undefined.
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(*kept);
}

} // namespace
