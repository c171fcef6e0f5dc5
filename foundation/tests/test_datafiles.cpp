/*
 * Drives an ini-style store that keeps a whole file in memory: the tests fill it from temporary
 * files, string lists or writes, then check what the readers return and which bytes UpdateFile
 * puts on disk. Edits stay in memory until UpdateFile, so checks of file content come after that
 * call. Stores built on an empty path are used for memory-only tests and are not saved. Two rules
 * run through the expectations: section and key lookups ignore case, and among duplicates the
 * first match wins.
 */
#include "foundation/datafiles.h"
#include "foundation/myunicode.h"
#include "platform/Windows1252.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so each test gets its own folder,
// deleted with its contents when the fixture goes.
class DataFileTest : public ::testing::Test {
protected:
    QString file(const QString &name, const QByteArray &bytes)
    {
        return writeFile(dir.filePath(name), bytes);
    }
    QTemporaryDir dir;
};

// Loading drops the comment and the line before the first header, so the saved file starts at [A].
// The writer ends every section with one blank line: the one [A] already had is not doubled, and
// [a] gains one.
TEST_F(DataFileTest, MixedSectionsLoadAndWriteBack)
{
    const QString path = file("mixed.ini", "; a comment\r\n"
                                           "orphan=dropped\r\n"
                                           "[A]\r\n"
                                           "k=v\r\n"
                                           "\r\n"
                                           "[a]\r\n"
                                           "k=w\r\n");
    TMemDataFile data(path);
    QStringList sections;
    data.ReadSections(sections);
    // Listing keeps both spellings as separate sections, although a lookup treats "A" and "a" as
    // the same name.
    EXPECT_EQ(sections, QStringList({"A", "a"}));
    EXPECT_EQ(data.ReadString("a", "K", "def"), "v") << "first section and first line win";
    data.UpdateFile();
    EXPECT_EQ(readFile(path), QByteArray("[A]\r\nk=v\r\n\r\n[a]\r\nk=w\r\n\r\n"));
}

TEST_F(DataFileTest, LinesAreKeptVerbatimAndRoundTripExactly)
{
    // Blanks around "=", bare values, duplicate names, an empty section
    // name, LF and lone CR line ends, and a value holding "=".
    const QString path = file("verbatim.ini", "[ Spaced ]\n"
                                              " name = value \n"
                                              "bare value\r"
                                              "dup=1\r\n"
                                              "DUP=2\r\n"
                                              "url=a=b\r\n"
                                              "[]\r\n"
                                              "x=\r\n");
    TMemDataFile data(path);
    // The line splits at "=" and both halves keep their blanks, so the key is " name " and the
    // value " value ".
    EXPECT_EQ(data.ReadString(" Spaced ", " name ", "d"), " value ");
    EXPECT_EQ(data.ReadString(" Spaced ", "name", "d"), "d") << "names are not trimmed";
    EXPECT_EQ(data.ReadString(" spaced ", "dup", "d"), "1");
    // Only the first "=" separates; the rest belongs to the value.
    EXPECT_EQ(data.ReadString(" Spaced ", "url", "d"), "a=b");
    // An empty section name can be looked up like any other. The key x exists with an empty value,
    // so the default "d" is not used.
    EXPECT_EQ(data.ReadString("", "x", "d"), "");
    QStringList names;
    data.ReadSection(" Spaced ", names);
    // The bare line still takes a slot, as an empty name, and both spellings of the duplicate are
    // listed.
    EXPECT_EQ(names, QStringList({" name ", "", "dup", "DUP", "url"}));

    data.UpdateFile();
    // The first save turns LF and lone CR into CR LF, so it may differ from the source. Loading
    // and saving that result again must change nothing.
    const QByteArray once = readFile(path);
    EXPECT_EQ(once, QByteArray("[ Spaced ]\r\n name = value \r\nbare value\r\ndup=1\r\nDUP=2\r\n"
                               "url=a=b\r\n\r\n[]\r\nx=\r\n\r\n"));
    TMemDataFile again(path);
    again.UpdateFile();
    EXPECT_EQ(readFile(path), once);
}

TEST_F(DataFileTest, WritesReplaceTheFirstLineOrAppend)
{
    TMemDataFile data(QString{});
    data.WriteValue("S", "bare");
    data.WriteString("S", "k", "1");
    data.WriteValue("S", "another bare");
    data.WriteString("S", "new", "x"); // appended after the bare lines
    // The whole line is replaced, name included, so k=1 becomes K=2 and the key takes the new
    // spelling without moving.
    data.WriteString("S", "K", "2");   // replaces k=1 in place
    data.WriteString("T", "t", "1");   // a new section goes to the end
    data.WriteValue("S", "new");       // the line named "new" becomes bare "new"
    QStringList lines;
    data.ReadSectionValues("S", lines);
    EXPECT_EQ(lines, QStringList({"bare", "K=2", "another bare", "new"}));
    // A bare line has no key, so turning new=x into "new" makes the value disappear while the line
    // remains.
    EXPECT_FALSE(data.ValueExists("S", "new"));

    data.DeleteKey("s", "K");
    // Deleting from a section that does not exist is a silent no-op.
    data.DeleteKey("missing", "K");
    // The same list is passed again, so the call must replace its content: appending would give 4
    // + 3 = 7 lines.
    data.ReadSectionValues("S", lines);
    EXPECT_EQ(lines, QStringList({"bare", "another bare", "new"}));

    // Renaming changes the header only: the section keeps its place and its lines, as the read of
    // T shows.
    data.RenameSection("t", "Renamed");
    QStringList sections;
    data.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"S", "Renamed"}));
    EXPECT_EQ(data.ReadString("RENAMED", "T", ""), "1");
    data.EraseSection("s");
    data.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"Renamed"}));
}

TEST_F(DataFileTest, DuplicateSectionsStaySeparate)
{
    TMemDataFile data(file("dup.ini", "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=2\r\n"));
    // The search stops at the first section that matches, [S], and does not go on to [s], where b
    // is.
    EXPECT_EQ(data.ReadString("S", "b", "none"), "none");
    data.EraseSection("S"); // the first one only
    // With [S] gone, [s] is the first match for "S", so b becomes visible and a is gone.
    EXPECT_EQ(data.ReadString("S", "b", "none"), "2");
    EXPECT_FALSE(data.SectionExists("T")) << "an empty section counts as missing";
    EXPECT_TRUE(data.SectionExists("s"));
    EXPECT_TRUE(data.ValueExists("S", "B"));
    EXPECT_FALSE(data.ValueExists("S", "a"));
}

TEST(DataFileTyped, IntegersAndBooleans)
{
    struct Case {
        const char *text;
        int expected;
    };
    // The default -7 stands for "not accepted". The whole text must be a number, so 12abc fails.
    // Hexadecimal may fill all 32 bits, so 0xFFFFFFFF wraps to -1, while 0x100000000 needs 33
    // bits. Decimal must fit a signed int, and 2147483648 is one too many.
    const Case integers[] = {
        {"0x1F", 31},        {"$1F", 31},        {"0X1f", 31},
        {"12abc", -7},       {"0x", -7},         {"", -7},
        {"-42", -42},        {"0xFFFFFFFF", -1}, {"$1FFFFFFF", 0x1FFFFFFF},
        {"0x100000000", -7}, {"2147483648", -7}, {"true", -7},
    };
    TMemDataFile data(QString{});
    for (const Case &c : integers) {
        SCOPED_TRACE(c.text);
        data.WriteString("N", "v", QString::fromLatin1(c.text));
        EXPECT_EQ(data.ReadInteger("N", "v", -7), c.expected);
    }
    EXPECT_EQ(data.ReadInteger("N", "missing", 5), 5);

    struct BoolCase {
        const char *text;
        bool withFalseDefault;
        bool withTrueDefault;
    };
    // Each text is read with both defaults, since one alone cannot tell a parsed false from a
    // fallback to false. Numbers decide by being non-zero; the words "true" and "false" are not
    // numbers, so both give the default.
    const BoolCase bools[] = {{"2", true, true},     {"0", false, false},    {"1", true, true},
                              {"true", false, true}, {"false", false, true}, {"", false, true}};
    for (const BoolCase &c : bools) {
        SCOPED_TRACE(c.text);
        data.WriteString("B", "v", QString::fromLatin1(c.text));
        EXPECT_EQ(data.ReadBool("B", "v", false), c.withFalseDefault);
        EXPECT_EQ(data.ReadBool("B", "v", true), c.withTrueDefault);
    }
    data.WriteBool("B", "w", true);
    data.WriteInteger("B", "i", -3);
    EXPECT_EQ(data.ReadString("B", "w", ""), "1");
    EXPECT_EQ(data.ReadString("B", "i", ""), "-3");
}

TEST(DataFileTyped, FloatsAndDatesUseTheFixedFormAndReadTheLocaleForm)
{
    TMemDataFile data(QString{});
    const QDate date(2026, 12, 13);
    const QTime time(8, 5, 9, 250);
    // The writes run while the C locale uses a decimal comma, and the stored text is checked after
    // the call. A writer that followed the locale would leave 1,5 instead of 1.5.
    const bool haveLocale = testing_support::withCommaDecimalLocale([&] {
        data.WriteFloat("F", "f", 1.5);
        // A fixed count of decimals would store this as zero, so the written form must be able to
        // carry an exponent.
        data.WriteFloat("F", "tiny", 1e-300);
        data.WriteDate("F", "d", date);
        data.WriteTime("F", "t", time);
        data.WriteDateTime("F", "dt", QDateTime(date, time));
        // Values a locale-bound writer left behind still read here.
        data.WriteString("F", "localeFloat", "2,25");
        data.WriteString("F", "localeDate", "13.12.2026");
        // The two-digit year must land in 2026, not 1926.
        data.WriteString("F", "localeShortYear", "13.12.26");
        EXPECT_EQ(data.ReadFloat("F", "localeFloat", 0), 2.25);
        EXPECT_EQ(data.ReadDate("F", "localeDate", QDate()), date);
        EXPECT_EQ(data.ReadDate("F", "localeShortYear", QDate()), date);
        EXPECT_EQ(data.ReadFloat("F", "f", 0), 1.5);
    });
    EXPECT_TRUE(haveLocale) << "a comma-decimal C locale is expected (tools/setup.sh)";

    EXPECT_EQ(data.ReadString("F", "f", ""), "1.5");
    EXPECT_EQ(data.ReadString("F", "d", ""), "2026-12-13");
    EXPECT_EQ(data.ReadString("F", "t", ""), "08:05:09.250");
    EXPECT_EQ(data.ReadString("F", "dt", ""), "2026-12-13 08:05:09.250");
    EXPECT_EQ(data.ReadFloat("F", "f", 0), 1.5);
    EXPECT_EQ(data.ReadFloat("F", "tiny", 0), 1e-300);
    EXPECT_EQ(data.ReadDate("F", "d", QDate()), date);
    EXPECT_EQ(data.ReadTime("F", "t", QTime()), time);
    EXPECT_EQ(data.ReadDateTime("F", "dt", QDateTime()), QDateTime(date, time));
    // Text holding a date alone reads as midnight of that day.
    EXPECT_EQ(data.ReadDateTime("F", "d", QDateTime()), QDateTime(date, QTime(0, 0)));

    data.WriteString("F", "junk", "soon");
    EXPECT_EQ(data.ReadFloat("F", "junk", -1), -1);
    EXPECT_EQ(data.ReadDate("F", "junk", QDate(2000, 1, 1)), QDate(2000, 1, 1));
    EXPECT_EQ(data.ReadTime("F", "missing", QTime(1, 2)), QTime(1, 2));
}

TEST_F(DataFileTest, EncodingsAreDetectedAndKept)
{
    // Both é and € exist in Windows-1252, so all five encodings can hold this text. It ends with
    // the blank line the writer adds after a section, which lets a save reproduce the input
    // exactly.
    const QString text = QString::fromUtf8("[S]\r\nk=caf\xC3\xA9 \xE2\x82\xAC\r\n\r\n");
    QByteArray le("\xFF\xFE", 2);
    // utf16() gives code units in the machine's byte order, so this is little-endian only on a
    // little-endian host. Each unit takes two bytes, hence the doubled size.
    le += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray be("\xFE\xFF", 2);
    for (QChar c : text) {
        // High byte first: € is U+20AC and becomes 20 AC.
        be.append(char(c.unicode() >> 8));
        be.append(char(c.unicode() & 0xFF));
    }
    struct Case {
        const char *label;
        QByteArray bytes;
        DataFileEncoding detected;
    };
    const Case cases[] = {
        {"ansi", platform::encodeWindows1252(text), DataFileEncoding::Ansi},
        {"utf8 mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), DataFileEncoding::Utf8},
        {"utf8 plain", text.toUtf8(), DataFileEncoding::Utf8NoBom},
        {"utf16le", le, DataFileEncoding::Utf16LE},
        {"utf16be", be, DataFileEncoding::Utf16BE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = file(QString::fromLatin1(c.label) + ".ini", c.bytes);
        TMemDataFile data(path);
        EXPECT_EQ(data.Encoding(), c.detected);
        EXPECT_EQ(data.ReadString("S", "k", ""), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
        data.UpdateFile();
        EXPECT_EQ(readFile(path), c.bytes) << "written back byte for byte";
    }

    // A file read with a given encoding skips that encoding's mark.
    TMemDataFile given(file("given.ini", QByteArray("\xEF\xBB\xBF[S]\r\nk=1\r\n")),
                       DataFileEncoding::Utf8NoBom);
    // A mark left in the text would stand before the bracket of the first header, and the section
    // would not be found.
    EXPECT_EQ(given.ReadString("S", "k", ""), "1");
}

TEST_F(DataFileTest, TheProgramsTextEncodingsReadAndWrite)
{
    const QString text = QString::fromUtf8("[S]\r\nk=\xD0\xB6\xC3\xA9\r\n\r\n");
    const QByteArray utf16 =
        TEncoding::Unicode()->GetPreamble() + TEncoding::Unicode()->GetBytes(text);
    const QString path = file("utf16.ini", utf16);
    TMemDataFile data(path, TEncoding::Unicode());
    EXPECT_EQ(data.ReadString("S", "k", ""), QString::fromUtf8("\xD0\xB6\xC3\xA9"));
    data.UpdateFile();
    EXPECT_EQ(readFile(path), utf16);

    // The cast selects the constructor taking a TEncoding; null there leaves the encoding to be
    // detected from the file.
    TMemDataFile detected(path, static_cast<const TEncoding *>(nullptr));
    EXPECT_EQ(detected.Encoding(), DataFileEncoding::Utf16LE);
}

TEST_F(DataFileTest, NewFilesAreAnsiUnlessTheTextNeedsMore)
{
    const QString plain = dir.filePath("plain.ini");
    TMemDataFile a(plain);
    a.WriteString("S", "k", QString::fromUtf8("caf\xC3\xA9"));
    a.UpdateFile();
    // é fits Windows-1252, so it is stored as the single byte E9 and no mark is written.
    EXPECT_EQ(readFile(plain), QByteArray("[S]\r\nk=caf\xE9\r\n\r\n"));

    const QString wide = dir.filePath("wide.ini");
    TMemDataFile b(wide);
    b.WriteString("S", "k", QString::fromUtf8("\xD0\xB6"));
    b.UpdateFile();
    // This Cyrillic letter is outside Windows-1252, so the new file becomes UTF-8 with a mark,
    // which the next load detects.
    EXPECT_EQ(readFile(wide), QByteArray("\xEF\xBB\xBF[S]\r\nk=\xD0\xB6\r\n\r\n"));
    EXPECT_EQ(TMemDataFile(wide).ReadString("S", "k", ""), QString::fromUtf8("\xD0\xB6"));

    const QString forced = dir.filePath("forced.ini");
    TMemDataFile c(forced, DataFileEncoding::Ansi);
    c.WriteString("S", "k", QString::fromUtf8("\xD0\xB6"));
    c.UpdateFile();
    // An encoding given by the caller is not widened to suit the text: the letter is lost and
    // becomes a question mark.
    EXPECT_EQ(readFile(forced), QByteArray("[S]\r\nk=?\r\n\r\n")) << "the caller asked for ANSI";
}

TEST_F(DataFileTest, FileErrorsRaise)
{
    EXPECT_THROW(TMemDataFile{dir.path()}, EDataFileError) << "a folder is not a readable file";
    // A path in a folder that does not exist is accepted when the store is built; only saving
    // fails, because UpdateFile does not create folders.
    TMemDataFile missingFolder(dir.filePath("no/such/folder/x.ini"));
    missingFolder.WriteString("S", "k", "v");
    EXPECT_THROW(missingFolder.UpdateFile(), EDataFileError);

    TMemDataFile missing(dir.filePath("missing.ini"));
    QStringList sections;
    // A file that does not exist loads as an empty store without an error.
    missing.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
}

TEST_F(DataFileTest, RenameReloadsAndSectionTextReads)
{
    const QString first = file("first.ini", "[S]\r\na=1\r\n");
    const QString second = file("second.ini", "[S]\r\nb=2\r\nbare\r\n");
    TMemDataFile data(first);
    // With false, only the path changes and the content read from the first file stays in memory.
    data.Rename(second, false);
    EXPECT_EQ(data.ReadString("S", "a", ""), "1") << "without reload the content stays";
    data.Rename(second, true);
    EXPECT_EQ(data.ReadString("S", "a", "none"), "none");
    EXPECT_EQ(data.ReadString("S", "b", ""), "2");
    // Reloading from a file that does not exist empties the store rather than keeping the old
    // sections.
    data.Rename(dir.filePath("gone.ini"), true);
    QStringList sections;
    data.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());

    QStringList lines;
    // This helper takes a path, not a store. It ignores case in the section name, ends each line
    // with CR LF and can also hand the lines back as a list. An absent section gives empty text.
    EXPECT_EQ(ReadDataFileSectionText(second, "s", &lines), "b=2\r\nbare\r\n");
    EXPECT_EQ(lines, QStringList({"b=2", "bare"}));
    EXPECT_EQ(ReadDataFileSectionText(second, "none"), "");
}

TEST(DataFileStrings, GetAndSetStringsUseTheFileForm)
{
    TMemDataFile data(QString{});
    data.SetStrings({"junk", "[A]", "; note", "x=1", "", "[B]"});
    QStringList form;
    data.GetStrings(form);
    // The list is parsed as file lines would be: text before the first header and the comment go.
    // Each section comes back with a closing blank entry, so [B] gains one.
    EXPECT_EQ(form, QStringList({"[A]", "x=1", "", "[B]", ""}));
}

TEST(DataFileStrings, LargeSectionsStayConsistentAfterEdits)
{
    // The per-section name index must follow deletions and renames.
    TMemDataFile data(QString{});
    for (int i = 0; i < 2000; ++i)
        data.WriteString("Big", QString("n%1").arg(i), QString::number(i));
    // Removing n10 moves each later line up by one. An index left as it was would find n12's line
    // when asked for n11.
    data.DeleteKey("Big", "n10");
    data.WriteString("Big", "n10", "again");
    EXPECT_EQ(data.ReadString("Big", "n11", ""), "11");
    EXPECT_EQ(data.ReadString("Big", "N10", ""), "again");
    data.WriteString("Big", "n1999", "last");
    QStringList lines;
    data.ReadSectionValues("Big", lines);
    EXPECT_EQ(lines.size(), 2000);
    EXPECT_EQ(lines.last(), "n10=again");
    // n1999 moved from position 1999 to 1998 and was replaced there, while the rewritten n10 was
    // appended last. The count is 2000 again: one line deleted, one added.
    EXPECT_EQ(lines.at(1998), "n1999=last");
}

} // namespace
