// Component settings persistence and the program-wide search settings.

#include "editor/EasyRegExpr.h"
#include "editor/EasySettings.h"
#include "testing/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Counts Apply calls. The override replaces the base behaviour, so a test can tell that a whole
// load or Assign led to one Apply and not one for each property set.
struct TApplyCounter : TEasySearchSettings {
    int Applied = 0;
    void Apply() override { ++Applied; }
};

void Fill(TEasyStrings &S, std::initializer_list<const char *> Lines)
{
    for (const char *l : Lines)
        S.Add(QString::fromUtf8(l));
}

// Builds settings that stand apart from a new object, for example PromptOnReplace false and Origin
// sgFromCursor, where the defaults are true and sgEntireScope. A property left at its default here
// could get lost in saving or copying without a test noticing. The search text holds "=", a
// backslash and a newline, which a file of Name=value lines could not hold raw.
TEasySearchSettings Changed()
{
    TEasySearchSettings s;
    s.TextToFind = "a=b\\c\nnext line";
    s.ReplaceWith = "ü€ replacement";
    s.PromptOnReplace = false;
    s.CaseSensitive = true;
    s.WholeWordsOnly = true;
    s.RegularExpr = true;
    s.Direction = srBackward;
    s.Scope = scSelectedText;
    s.Origin = sgFromCursor;
    s.ShowNotFound = false;
    s.ReplaceAll = true;
    s.InReplace = true;
    s.FirstSearch = true;
    s.GotoLineNumber = -42;
    s.PreserveCase = true;
    s.Target = stOpenedDocs;
    s.FileMask = "*.css;*.html";
    s.IncludeSubDirs = true;
    return s;
}

// Compares field by field with EXPECT, so one run reports all the properties that differ. A
// property added to the settings needs a line here and a non-default value in Changed(), or its
// loss goes unseen.
void ExpectSame(const TEasySearchSettings &a, const TEasySearchSettings &b)
{
    EXPECT_EQ(a.TextToFind, b.TextToFind);
    EXPECT_EQ(a.ReplaceWith, b.ReplaceWith);
    EXPECT_EQ(a.PromptOnReplace, b.PromptOnReplace);
    EXPECT_EQ(a.CaseSensitive, b.CaseSensitive);
    EXPECT_EQ(a.WholeWordsOnly, b.WholeWordsOnly);
    EXPECT_EQ(a.RegularExpr, b.RegularExpr);
    EXPECT_EQ(a.Direction, b.Direction);
    EXPECT_EQ(a.Scope, b.Scope);
    EXPECT_EQ(a.Origin, b.Origin);
    EXPECT_EQ(a.ShowNotFound, b.ShowNotFound);
    EXPECT_EQ(a.ReplaceAll, b.ReplaceAll);
    EXPECT_EQ(a.InReplace, b.InReplace);
    EXPECT_EQ(a.FirstSearch, b.FirstSearch);
    EXPECT_EQ(a.GotoLineNumber, b.GotoLineNumber);
    EXPECT_EQ(a.PreserveCase, b.PreserveCase);
    EXPECT_EQ(a.Target, b.Target);
    EXPECT_EQ(a.FileMask, b.FileMask);
    EXPECT_EQ(a.IncludeSubDirs, b.IncludeSubDirs);
}

} // namespace

TEST(EasySettingsHex, EncodesAndDecodesDigitPairs)
{
    // Decoding takes digits of either case, while the encoder below writes upper case ("FEFF").
    EXPECT_EQ(HexToBytes("0aFf"), QByteArray("\x0a\xff", 2));
    // An odd last digit has no partner and is dropped: "abc" gives the single byte 0xAB.
    EXPECT_EQ(HexToBytes("abc"), QByteArray("\xab", 1));
    EXPECT_EQ(HexToBytes(""), QByteArray());
    // All 256 byte values, so that zero bytes and those above 0x7F, negative where char is signed,
    // go through both directions.
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
        return b;
    }();
    const QString hex = BytesToHex(all);
    EXPECT_EQ(hex.left(6), "000102");
    EXPECT_EQ(hex.right(4), "FEFF");
    EXPECT_EQ(HexToBytes(hex), all);
}

TEST(EasySettingsFile, SearchSettingsRoundTripThroughTheSettingsFile)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("EasySettings.txt");
    // The file name is program-wide state. It is reset at the end because the temporary folder
    // disappears with the test.
    SetEasySettingsFileName(file);
    TEasySearchSettings saved = Changed();
    ASSERT_TRUE(saved.WriteSettings());

    // A second key in the same file leaves the first alone.
    ASSERT_TRUE(SaveSettingsToIni(saved, file, "PrintSettings"));
    // Two keys make two lines. The search text itself contains a newline, so a count of 2 also
    // shows that values are encoded before they are written.
    const QString text = QString::fromUtf8(testing_support::readFile(file));
    EXPECT_TRUE(text.startsWith("SearchSettings=")) << text.toStdString();
    EXPECT_EQ(text.count('\n'), 2);

    TApplyCounter loaded;
    EXPECT_TRUE(loaded.ReadSettings());
    ExpectSame(loaded, saved);
    // Eighteen properties were read, yet Apply ran once.
    EXPECT_EQ(loaded.Applied, 1);
    SetEasySettingsFileName(QString());
}

TEST(EasySettingsFile, MissingFileOrKeyKeepsTheInitialValues)
{
    QTemporaryDir tmp;
    SetEasySettingsFileName(tmp.filePath("absent.txt"));
    TEasySearchSettings s;
    EXPECT_FALSE(s.ReadSettings());
    ExpectSame(s, TEasySearchSettings());
    // Comparing with another new object would pass whatever the defaults were, so a few of them
    // are checked by value.
    EXPECT_TRUE(s.PromptOnReplace);
    EXPECT_EQ(s.Origin, sgEntireScope);
    EXPECT_EQ(s.Target, stDirectories);

    // 5A5A is valid hex and decodes to two bytes, so the failure comes from reading the
    // properties, after the key was found. The settings must still come through unchanged.
    testing_support::writeFile(tmp.filePath("other.txt"), "Other=00\r\nSearchSettings=5A5A\r\n");
    SetEasySettingsFileName(tmp.filePath("other.txt"));
    EXPECT_FALSE(s.ReadSettings()) << "bytes that are no property stream";
    ExpectSame(s, TEasySearchSettings());
    SetEasySettingsFileName(QString());
}

TEST(EasySettingsFile, IniLinesAreReplacedByNameWithoutCase)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("x.txt");
    {
        // The inner scope ends the object's life, which is what puts the lines on disk for the
        // second object to read.
        TEasyIniFile ini(file);
        ini.WriteString("Alpha", "1");
        ini.WriteString("Beta", "x=y");
        ini.WriteString("ALPHA", "2");
    } // written when it goes
    TEasyIniFile ini(file);
    // ALPHA takes over the place of Alpha and brings its own spelling. A value may contain "=",
    // since the name ends at the first one.
    EXPECT_EQ(ini.Lines(), (QStringList{"ALPHA=2", "Beta=x=y"}));
    EXPECT_EQ(ini.ReadString("beta", "d"), "x=y");
    EXPECT_EQ(ini.ReadString("gamma", "d"), "d");
}

TEST(EasySettingsFile, DefaultFileLivesInAPrivateUserFolder)
{
    QTemporaryDir tmp;
    // qgetenv returns a null array for a variable that is not set. That is kept apart from an
    // empty value, so the variable can be unset again and not left defined as empty.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    // The call must come while the variable points at the temporary folder. It also creates the
    // program's folder, as the isDir check shows. The variable is put back before the checks, so a
    // failed ASSERT cannot leave it changed for later tests.
    const QString name = EasySettingsFileName();
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
    EXPECT_EQ(name, tmp.path() + "/Vendrel/EasySettings.txt");
    const QFileInfo dir(tmp.path() + "/Vendrel");
    ASSERT_TRUE(dir.isDir());
    // The mask keeps the group and other bits, and all six must be clear. The owner's bits are not
    // looked at.
    EXPECT_EQ(dir.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                   QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
}

TEST(EasySearchSettings, AssignCopiesEveryPropertyInOneUpdate)
{
    TApplyCounter target;
    target.Assign(Changed());
    ExpectSame(target, Changed());
    EXPECT_EQ(target.Applied, 1);
    // Both calls must return the same object, as the program shares one set of search settings.
    EXPECT_EQ(&EasySearchSettings(), &EasySearchSettings());
}

TEST(EasySearchSettings, PlainAndFirstSearches)
{
    TEasyStrings lines;
    Fill(lines, {"xab", "ab abc", "tail ab"});
    TEasySearchSettings s;
    s.TextToFind = "ab";
    // Columns count from 1 and lines from 0: "ab" in "xab" is found at (2, 0).
    QPoint pt(1, 0);
    int len = 0;
    EXPECT_TRUE(s.Search(lines, pt, len, DelimiterChars));
    EXPECT_EQ(pt, QPoint(2, 0));
    EXPECT_EQ(len, 2);

    // From the cursor: the given point holds and the flag is cleared.
    s.FirstSearch = true;
    s.Origin = sgFromCursor;
    // Column 3 of "ab abc" is past the first "ab", so the match is the one at column 4.
    pt = QPoint(3, 1);
    EXPECT_TRUE(s.Search(lines, pt, len, DelimiterChars));
    EXPECT_EQ(pt, QPoint(4, 1));
    EXPECT_FALSE(s.FirstSearch);

    // Entire scope backwards starts at the end of the text.
    s.FirstSearch = true;
    s.Origin = sgEntireScope;
    s.Direction = srBackward;
    // This point is ignored in an entire-scope first search. The result is the start of the match,
    // column 6 of "tail ab", also when searching backwards.
    pt = QPoint(1, 0);
    EXPECT_TRUE(s.Search(lines, pt, len, DelimiterChars));
    EXPECT_EQ(pt, QPoint(6, 2));

    TEasyStrings empty;
    EXPECT_FALSE(s.Search(empty, pt, len, DelimiterChars));
}

TEST(EasySearchSettings, PatternSearchesStepOverEmptyMatches)
{
    TEasyStrings lines;
    Fill(lines, {"one", "two", "three"});
    TEasySearchSettings s;
    s.RegularExpr = true;
    s.TextToFind = "^";
    QPoint pt(1, 0);
    // Starting at -1 shows that the search itself writes the 0 for an empty match.
    int len = -1;
    EXPECT_TRUE(s.Search(lines, pt, len, DelimiterChars));
    EXPECT_EQ(pt, QPoint(1, 1));
    EXPECT_EQ(len, 0);
    EXPECT_TRUE(s.Search(lines, pt, len, DelimiterChars));
    EXPECT_EQ(pt, QPoint(1, 2));

    s.TextToFind = "t[a-z]+";
    pt = QPoint(1, 0);
    EXPECT_TRUE(s.Search(lines, pt, len, DelimiterChars));
    EXPECT_EQ(pt, QPoint(1, 1));
    EXPECT_EQ(len, 3);

    s.TextToFind = "[";
    // A broken pattern throws, which keeps it distinct from the false of a search that found
    // nothing.
    EXPECT_THROW(s.Search(lines, pt, len, DelimiterChars), EEasyRegExprError);
}
