// Paths, masks and text procedures.

#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// One row of the mask table. Masks is a list separated by ";", and StarDotStarAll decides whether
// "*.*" also matches a name without a dot.
struct MaskCase {
    const char *Name;
    const char *Masks;
    bool StarDotStarAll;
    bool Expected;
};

TEST(Masks, MatchesFileMaskTable)
{
    // Masks ignore letter case and blanks after ";", and an empty list matches nothing, even with
    // the flag set. "page.*" is compared with the last part of a path, also after backslashes. For
    // "*abc" against "abcabc" the star must give up the first "abc" and try again further on.
    const MaskCase Cases[] = {
        {"readme", "*.*", true, true},
        {"readme", "*.*", false, false},
        {"a.txt", "*.css;a.txt", false, true},
        {"A.CSS", "*.css", false, true},
        {"style.css", "*.html; *.css", false, true},
        {"style.css", "", true, false},
        {"x.js", "?.js", false, true},
        {"xy.js", "?.js", false, false},
        {"b.css", "[a-c].css", false, true},
        {"d.css", "[a-c].css", false, false},
        {"d.css", "[!a-c].css", false, true},
        {"/home/u/site/page.html", "*.htm*", false, true},
        {"C:\\web\\page.html", "page.*", false, true},
        {"abcabc", "*abc", false, true},
        {"main.min.js", "*.min.js", false, true},
        {"main.js", "*.min.js", false, false},
        {"[x].css", "[x].css", false, true}, // equal names match even when the mask reads as a set
    };
    for (const MaskCase &C : Cases)
        EXPECT_EQ(MatchesFileMask(C.Name, C.Masks, C.StarDotStarAll), C.Expected)
            << C.Name << " against " << C.Masks;
}

TEST(Masks, PathAndFolderMasks)
{
    // A mask ending in "\*.*" names a folder and must match its whole name, so "dist" does not
    // take "distribution". A plain file mask such as "*.tmp" never matches a folder here, even one
    // called x.tmp.
    EXPECT_TRUE(MatchesAnyFolderMask("c:\\p\\dist", {"dist\\*.*"}, "c:\\p"));
    EXPECT_FALSE(MatchesAnyFolderMask("c:\\p\\distribution", {"dist\\*.*"}, "c:\\p"));
    EXPECT_FALSE(MatchesAnyFolderMask("c:\\p\\x.tmp", {"*.tmp"}, "c:\\p"));
    // Any folder of that name below the base, in either separator style.
    EXPECT_TRUE(MatchesAnyFolderMask("/p/a/b/node_modules", {"node_modules\\*.*"}, "/p"));
    EXPECT_TRUE(MatchesAnyFolderMask("/p/Node_Modules", {"node_modules/*.*"}, "/p/"));
    // The folder has the right name but lies outside the base, so it does not count.
    EXPECT_FALSE(MatchesAnyFolderMask("/q/node_modules", {"node_modules/*.*"}, "/p"));

    // A mask with a folder also reaches files in the folders below it.
    EXPECT_TRUE(MatchesPathMask("/p/sub/deep/a.txt", "/p/sub/*.txt"));
    EXPECT_FALSE(MatchesPathMask("/p/other/a.txt", "/p/sub/*.txt"));
    EXPECT_TRUE(MatchesAnyPathMask("/p/x.min.js", {"*.map", "*.min.js"}, "/p"));

    QStringList Files = {"/p/a.css", "/p/cache/b.css", "/p/c.log", "/p/d.css"};
    // Filters the list in place and keeps the order of the rest: b.css goes because of its folder,
    // c.log because of its own name.
    RemoveExcludedFiles(Files, {"cache\\*.*", "*.log"}, "/p");
    EXPECT_EQ(Files, (QStringList{"/p/a.css", "/p/d.css"}));
}

TEST(RemotePaths, DisplayNamesAndLinks)
{
    // In a remote name the part after "|" is the file name. When it is empty, the display name
    // falls back to the whole text, while GetRemoteOrLocalFileName gives an empty one.
    EXPECT_EQ(GetDisplayFileName("ftp::Site\\/www|index.html"), "FTP::index.html");
    EXPECT_EQ(GetDisplayFileName("FTP::Site\\/www|"), "FTP::Site\\/www|");
    EXPECT_EQ(GetDisplayFileName("C:\\web\\a.css"), "a.css");
    EXPECT_EQ(GetDisplayFileName("/home/u/web/a.css"), "a.css");
    EXPECT_EQ(GetRemoteOrLocalFileName("FTP::Site\\/www|"), "");
    EXPECT_EQ(ExtractRemoteFileName("no bar"), "");

    // The folders of the link move to the left of the bar and only the last part stays on the
    // right: "img/logo.png" seen from /www becomes /www/img and logo.png.
    EXPECT_EQ(ResolveLinkPath("FTP::Site\\/www|index.html", "img/logo.png"),
              "FTP::Site\\/www/img|logo.png");
    EXPECT_EQ(ResolveLinkPath("FTP::Site\\/www|index.html", "logo.png"),
              "FTP::Site\\/www|logo.png");
    EXPECT_EQ(ResolveLinkPath("/web/site/index.html", "../css/a.css"), "/web/css/a.css");
    EXPECT_EQ(ResolveLinkPath("\\web\\site\\index.html", "..\\css\\a.css"), "/web/css/a.css");
    // The leading slash does not lead to the root here: the link is resolved below the page's
    // folder, /Web, and the result is lowered. A link with a scheme comes back untouched, its case
    // included.
    EXPECT_EQ(ExpandLinkPathLower("/Web/Index.html", "/Img/A.PNG"), "/web/img/a.png");
    EXPECT_EQ(ExpandLinkPathLower("/web/index.html", "http://x/A"), "http://x/A");

    EXPECT_EQ(IncludeTrailingSlash(""), "/");
    EXPECT_EQ(ExcludeTrailingSlash("/www/"), "/www");
}

TEST(Paths, FoldersAndRelativePaths)
{
    EXPECT_TRUE(SameFolder("/a/b/", "/a/b"));
    EXPECT_TRUE(SameFolder("\\a\\b\\", "/a/b"));
    EXPECT_FALSE(SameFolder("/a/B", "/a/b")); // the file system tells these apart

    EXPECT_EQ(GetRelativeToFolder("/p", "/p/css/Site.css"), "css/Site.css");
    // The base folder itself gives an empty text, and a path outside the base comes back whole, so
    // a caller can't take every result for a relative path.
    EXPECT_EQ(GetRelativeToFolder("/p/", "/p"), "");
    EXPECT_EQ(GetRelativeToFolder("/p", "/q/x"), "/q/x");

    // The page lies in /p/pages, so the link climbs one level to the common folder /p before it
    // goes down to img.
    EXPECT_EQ(GetRelativeUrl("/p/pages/index.html", "/p/img/a.png"), "../img/a.png");
    EXPECT_EQ(GetRelativeUrl("/p/index.html", "/p/img/a.png"), "img/a.png");

    // Outer blanks go, "." is dropped and ".." takes "b" away with it, which leaves /a/c. A
    // relative path stays relative.
    EXPECT_EQ(NormalizeLocalPath("  /a/./b/../c  "), "/a/c");
    EXPECT_EQ(NormalizeLocalPath("rel\\x"), "rel/x");

    QTemporaryDir Dir;
    testing_support::writeFile(Dir.filePath("f.txt"), "x");
    EXPECT_TRUE(IsLocalFile(Dir.filePath("f.txt")));
    // An existing folder is not a file, and a network share is not local.
    EXPECT_FALSE(IsLocalFile(Dir.path()));
    EXPECT_FALSE(IsLocalFile("//server/share/f.txt"));
}

TEST(Paths, FileNamesAndSizes)
{
    EXPECT_FALSE(IsValidFileName(""));
    EXPECT_FALSE(IsValidFileName("a:b"));
    EXPECT_TRUE(IsValidFileName("a b.css"));
    // Nine forbidden characters turn into nine underscores, one for one, so the length stays the
    // same.
    EXPECT_EQ(MakeValidFileName("a/b\\c:d*e?f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");

    EXPECT_EQ(FormatFileSize(1023), "1023 bytes");
    EXPECT_EQ(FormatFileSize(1536), "1.50 kb");
    // One byte short of 1024 * 1024 still counts as kb, and 1023.999 rounds up to 1024.00. The
    // unit is chosen before rounding.
    EXPECT_EQ(FormatFileSize(1048575), "1024.00 kb");
    EXPECT_EQ(FormatFileSize(5LL * 1024 * 1024 * 1024), "5120.00 mb"); // beyond 32 bits
    // The decimal separator follows the locale, so this text is for display and not for parsing.
    testing_support::withCommaDecimalLocale([] { EXPECT_EQ(FormatFileSize(1536), "1,50 kb"); });
}

TEST(Paths, SplitCommandLine)
{
    // The program keeps its quotes and the parameters their leading space, so the two parts joined
    // give the line again.
    struct Case {
        const char *Line, *Program, *Params;
    } Cases[] = {
        {"C:\\Tools\\tidy.exe -q x.html", "C:\\Tools\\tidy.exe", " -q x.html"},
        {"\"C:\\My Tools\\tidy.exe\" -q", "\"C:\\My Tools\\tidy.exe\"", " -q"},
        {"run.bat a", "run.bat", " a"},
        {"/usr/bin/tidy -q", "/usr/bin/tidy", " -q"},
    };
    for (const Case &C : Cases) {
        QString Program, Params;
        SplitCommandLine(C.Line, Program, Params);
        EXPECT_EQ(Program, C.Program);
        EXPECT_EQ(Params, C.Params);
    }
    // With no parameters the second output is not written at all: a caller must set it beforehand.
    QString Program, Params = "untouched";
    SplitCommandLine("  tidy  ", Program, Params);
    EXPECT_EQ(Program, "tidy");
    EXPECT_EQ(Params, "untouched");
}

TEST(Text, SplitJoinAndSearch)
{
    // An empty piece in the middle is kept, but the one after a final separator is dropped:
    // "a;;b;" gives three pieces, not four. SplitByString follows the same rule.
    EXPECT_EQ(SplitByChar("a;;b;", u';'), (TStringArray{"a", "", "b"}));
    EXPECT_TRUE(SplitByChar("", u';').isEmpty());
    EXPECT_EQ(SplitByString("a<>b<><>", "<>"), (TStringArray{"a", "b", ""}));
    EXPECT_EQ(JoinStrings({"a", "b"}, ", "), "a, b");
    EXPECT_TRUE(ArrayContainsString({"A", "b"}, "b"));
    EXPECT_FALSE(ArrayContainsString({"A", "b"}, "a"));

    // Matches don't overlap: "aa" is found at 1 and 3 in "aaaaa", and the single "a" left over is
    // not enough.
    EXPECT_EQ(CountSubStr("aa", "aaaaa"), 2);
    EXPECT_EQ(CountSubStr("", "abc"), 0);
    // These searches count positions from 1, and 0 means not found. LastPosBefore wants a match
    // that starts before the given position, so the one at 3 is passed over. PosFrom treats a
    // start below 1 as 1.
    EXPECT_EQ(LastPosOf("ab", "abab"), 3);
    EXPECT_EQ(LastPosOf("x", "abab"), 0);
    EXPECT_EQ(LastPosBefore("abab", "ab", 3), 1);
    EXPECT_EQ(PosFrom("abab", "ab", 2), 3);
    EXPECT_EQ(PosFrom("abab", "ab", -5), 1);
    EXPECT_EQ(PosFrom("abab", "ab", 4), 0);

    // The emoji takes two UTF-16 units; turning the units round one by one would break the pair.
    EXPECT_EQ(ReverseString(QString::fromUtf8("a😀b")), QString::fromUtf8("b😀a"));
    EXPECT_EQ(GetLeadingWhitespace(" \t x "), " \t ");
}

TEST(Text, SortStringArrayIgnoresCase)
{
    TStringArray Items = {"delta", "Alpha", "charlie", "Bravo", "echo"};
    // Both bounds are inclusive, so the last index is the size less one, and an empty array is
    // sorted from 0 to -1.
    SortStringArray(Items, 0, int(Items.size()) - 1);
    EXPECT_EQ(Items, (TStringArray{"Alpha", "Bravo", "charlie", "delta", "echo"}));

    TStringArray Part = {"z", "c", "b", "a"};
    // Sorts only indexes 1 to 3; "z" at index 0 stays in front.
    SortStringListRange(Part, 1, 3);
    EXPECT_EQ(Part, (TStringArray{"z", "a", "b", "c"}));

    TStringArray Empty;
    SortStringArray(Empty, 0, -1);
    EXPECT_TRUE(Empty.isEmpty());
}

TEST(Text, LineBreaksAndResultLines)
{
    EXPECT_EQ(RemoveTrailingLineBreak("a\r\nb\r\n"), "a\r\nb");
    // Style 0 keeps CR LF, 1 writes LF and 2 writes CR. Each of them first drops one line break at
    // the end.
    EXPECT_EQ(ApplyLineBreakStyle("a\r\nb\r\n", 0), "a\r\nb");
    EXPECT_EQ(ApplyLineBreakStyle("a\r\nb\r\n", 1), "a\nb");
    EXPECT_EQ(ApplyLineBreakStyle("a\r\nb\r\n", 2), "a\rb");
    // Lone breaks stay as they are; a CR before the final CR LF too.
    EXPECT_EQ(ApplyLineBreakStyle("a\rb\nc\r\r\n", 1), "a\rb\nc\r");
    EXPECT_EQ(ApplyLineBreakStyle("", 1), "");

    // Lone says whether a single CR or LF counts as a break too. CR LF is one break, but LF CR is
    // two. A replacement that itself holds CR LF is not searched again.
    struct {
        const char *Text, *Break;
        bool Lone;
        const char *Expected;
    } breaks[] = {
        {"a\r\nb\rc\nd", "\n", true, "a\nb\nc\nd"},
        {"a\r\nb\rc\nd", "\n", false, "a\nb\rc\nd"},
        {"\r\n\r\n", "<br>\r\n", false, "<br>\r\n<br>\r\n"},
        {"\n\r", "|", true, "||"},
        {"no breaks", "\n", true, "no breaks"},
    };
    for (const auto &b : breaks)
        EXPECT_EQ(
            ReplaceLineBreaks(QString::fromLatin1(b.Text), QString::fromLatin1(b.Break), b.Lone),
            QString::fromLatin1(b.Expected))
            << b.Text;
    // As many breaks as a big document holds.
    const QString many = QString(QStringLiteral("x\r\n")).repeated(1000000);
    // Each of the million lines shrinks from three characters to two.
    EXPECT_EQ(ReplaceLineBreaks(many, u"\n", false).size(), 2000000);

    // Dots mark the side on which no line break was found: in front of the first line, behind the
    // last one, and none around a line in the middle.
    EXPECT_EQ(GetLineAtPos("one\r\ntwo\r\nthree", 7), "two");
    EXPECT_EQ(GetLineAtPos("one\r\ntwo", 2), "...one");
    EXPECT_EQ(GetLineAtPos("one\ntwo", 6), "two...");

    // With a fourth argument of 1 the text is cut in front of the position, with 0 behind it.
    // Where no break is found dots are added, unless the third argument is true.
    EXPECT_EQ(TrimToResultLine("ab\ncd", 4, false, 1, false), "cd");
    EXPECT_EQ(TrimToResultLine("abcd", 2, false, 1, false), "...abcd");
    EXPECT_EQ(TrimToResultLine("abcd", 2, true, 1, false), "abcd");
    EXPECT_EQ(TrimToResultLine("ab\rcd", 0, false, 0, false), "ab");
    EXPECT_EQ(TrimToResultLine("abcd", 0, false, 0, false), "abcd...");
    EXPECT_EQ(TrimToResultLine("", 0, false, 0, false), "");
}

TEST(Text, WordCharSetAndScrambling)
{
    const std::bitset<256> Set = BuildWordCharSet();
    EXPECT_TRUE(Set.test('a') && Set.test('Z') && Set.test('5'));
    // The underscore is not a word character here, unlike in most regular expressions.
    EXPECT_FALSE(Set.test(' ') || Set.test('.') || Set.test('_') || Set.test(0xA0));
    EXPECT_TRUE(Set.test(0xE9)); // é

    // Scrambling twice gives the text back, so one function serves both ways, and the length never
    // changes.
    for (const QString &S : {QString(), QString("p"), QString::fromUtf8("pässwörd €")}) {
        const QString Once = ScramblePassword(S);
        EXPECT_EQ(Once.size(), S.size());
        EXPECT_EQ(ScramblePassword(Once), S);
    }
    EXPECT_NE(ScramblePassword("secret"), "secret");
}

TEST(FileTree, FolderFilesComeBeforeSubfolders)
{
    // The input has the subfolder's file between the two others, but all files of a folder are
    // written first. Each level indents by four spaces, so w.txt, three folders down, gets twelve.
    const QString Tree =
        BuildFileTreeText({"C:\\p\\b.txt", "C:\\p\\a\\x.txt", "C:\\p\\c.txt"}, "C:\\p");
    EXPECT_EQ(Tree, "b.txt\r\nc.txt\r\na\r\n    x.txt\r\n");

    const QString Deep =
        BuildFileTreeText({"/p/a/b/y.txt", "/p/a/x.txt", "/p/z.txt", "/p/a/b/c/w.txt"}, "/p");
    EXPECT_EQ(Deep, "z.txt\r\na\r\n    x.txt\r\n    b\r\n        y.txt\r\n        c\r\n"
                    "            w.txt\r\n");
}

TEST(FileTree, ListFilesWithoutExt)
{
    QTemporaryDir Dir;
    testing_support::writeFile(Dir.filePath("Default.lay"), "");
    testing_support::writeFile(Dir.filePath("Mine.lay"), "");
    testing_support::writeFile(Dir.filePath("other.txt"), "");
    // The old entry shows that the list is replaced and not added to. A missing folder leaves it
    // empty and raises no error.
    QStringList List = {"stale"};
    ListFilesWithoutExt(List, Dir.path() + "/", "*.lay");
    List.sort();
    EXPECT_EQ(List, (QStringList{"Default", "Mine"}));
    ListFilesWithoutExt(List, Dir.filePath("missing/"), "*.lay");
    EXPECT_TRUE(List.isEmpty());
}

TEST(TextFiles, LoadAndRepairDoubledLineBreaks)
{
    QTemporaryDir Dir;
    // The literal is split after \xBF because a hex escape takes in all hex digits that follow,
    // and the "a" is one. The byte order mark must survive the repair.
    const QString Doubled =
        testing_support::writeFile(Dir.filePath("d.html"), "\xEF\xBB\xBF"
                                                           "a\r\r\nb\xC3\xA9\r\r\n");
    FixDoubledLineBreaks(Doubled);
    EXPECT_EQ(testing_support::readFile(Doubled), "\xEF\xBB\xBF"
                                                  "a\r\nb\xC3\xA9\r\n");

    // A file with any other line end is not a doubled download.
    const QByteArray Mixed = "a\r\r\nb\r\nc";
    const QString Other = testing_support::writeFile(Dir.filePath("m.html"), Mixed);
    FixDoubledLineBreaks(Other);
    EXPECT_EQ(testing_support::readFile(Other), Mixed);
    // A missing file throws here, while LoadTextFromFile gives an empty text for one.
    EXPECT_THROW(FixDoubledLineBreaks(Dir.filePath("missing.html")), std::exception);

    // A lone E9 byte is not valid UTF-8. Without a given encoding the loader still reads it as
    // "é"; with UTF-8 asked for it becomes the replacement character.
    const QString Latin = testing_support::writeFile(Dir.filePath("l.txt"), "caf\xE9");
    EXPECT_EQ(LoadTextFromFile(Latin), QString::fromUtf8("café"));
    EXPECT_EQ(LoadTextFromFile(Latin, NoBOMUtf8Encoding()), QString::fromUtf8("caf\uFFFD"));
    EXPECT_EQ(LoadTextFromFile(Dir.filePath("missing.txt")), "");

    const TEncoding *Encoding = nullptr;
    // The byte order mark is not part of the text, but it shows in the encoding handed back
    // through the reference.
    EXPECT_EQ(LoadTextFromFileWithEncoding(Doubled, Encoding, true),
              QString::fromUtf8("a\r\nbé\r\n"));
    EXPECT_EQ(Encoding, MyUtf8Encoding());
    EXPECT_THROW(LoadTextFromFileWithEncoding(Dir.filePath("missing.txt"), Encoding, true),
                 std::exception);
}

} // namespace
