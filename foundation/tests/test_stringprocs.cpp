#include "foundation/myunicode.h"
#include "foundation/stringprocs.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace foundation;

TEST(StringProcs, LastPos)
{
    struct Case {
        const char *sub, *s;
        int pos;
    } cases[] = {{"ab", "abab", 3},  {"b", "a", 0}, {"", "abc", 0},
                 {"abcd", "abc", 0}, {"a", "a", 1}, {"aa", "aaa", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(LastPos(QString::fromUtf8(c.sub), QString::fromUtf8(c.s)), c.pos)
            << c.sub << " in " << c.s;
    EXPECT_EQ(LastPosFrom("ab", "abab", 2), 1);
}

TEST(StringProcs, ExtractBetween)
{
    struct Case {
        const char *from, *to, *s, *expected;
    } cases[] = {
        {"charset=\"", "\"", "<meta charset=\"utf-8\">", "utf-8"},
        {"charset=", "\"", "<meta charset=utf-8>", ""}, // no closing quote
        {"", ";", "a;b", "a"},
        {"=", "", "k=v;w", "v;w"},
        {"x", "y", "abc", ""},
        {"a", "a", "abca", "bc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractBetween(c.from, c.to, c.s), QString(c.expected)) << c.s;
}

TEST(StringProcs, CountAndExplode)
{
    EXPECT_EQ(CountOccurrences(u"aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences(u"abc", ""), 0);
    EXPECT_EQ(CountOccurrences(QStringView(u"ab\0ab", 5), "ab"), 1); // stops at the terminator

    EXPECT_EQ(Explode(",", "a,,b,"), QStringList({"a", "", "b", ""}));
    EXPECT_EQ(Explode(",", ""), QStringList({""}));
    EXPECT_EQ(Explode("", "a,b"), QStringList({"a,b"}));
    EXPECT_EQ(Explode("::", "a::b"), QStringList({"a", "b"}));

    EXPECT_EQ(ExplodeMulti({";", ","}, "a;b,,c"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(ExplodeMulti({";", ""}, "a;b;"), QStringList({"a", "b"}));
    EXPECT_EQ(ExplodeMulti({"a", "ab"}, "xaby"), QStringList({"x", "by"})); // earlier one wins
    EXPECT_TRUE(ExplodeMulti({","}, "").isEmpty());

    EXPECT_TRUE(IsStringInArray("b", {"a", "b"}));
    EXPECT_FALSE(IsStringInArray("B", {"a", "b"}));
}

TEST(StringProcs, RegexMatchAllPositionsAreUtf16AfterAnEmoji)
{
    TArrayOfArrayOfString groups;
    TArrayOfArrayOfInteger positions;
    const QString subject = QString::fromUtf8("\xF0\x9F\x98\x80 ab \xF0\x9F\x98\x80"
                                              "ab");
    RegexMatchAll(subject, "(a)(x)?(b)", false, groups, positions);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0], QStringList({"ab", "a", "", "b"}));
    EXPECT_EQ(positions[0], QList<int>({4, 4, 0, 5}));
    EXPECT_EQ(positions[1], QList<int>({9, 9, 0, 10}));
    // The positions index the QString exactly.
    EXPECT_EQ(subject.mid(positions[1][0] - 1, 2), "ab");

    // Trailing groups that took no part are not reported.
    RegexMatchAll("ab", "(a)b(x)?", false, groups, positions);
    EXPECT_EQ(groups[0], QStringList({"ab", "a"}));

    RegexMatchAll("abc", "z", false, groups, positions);
    EXPECT_TRUE(groups.isEmpty());
    EXPECT_TRUE(positions.isEmpty());
}

TEST(StringProcs, RegexReplaceAndMatch)
{
    struct Case {
        const char *subject, *pattern, *replacement;
        bool ignoreCase;
        const char *expected;
    } cases[] = {
        {"a1 b22", "([a-z])(\\d+)", "$2$1", false, "1a 22b"},
        {"a1 b22", "([a-z])(\\d+)", "\\2-\\1", false, "1-a 22-b"},
        {"key=val", "(?<k>\\w+)=(?<v>\\w+)", "${v}:${k}", false, "val:key"},
        {"abc", "b", "[$&]", false, "a[b]c"},
        {"abc", "B", "x", true, "axc"},
        {"abc", "B", "x", false, "abc"},
        {"cost", "o", "$$", false, "c$st"},
        {"abc", "x*", "-", false, "-a-b-c-"},
        {"a\xF0\x9F\x98\x80"
         "b",
         "x*", "-", false, "-a-\xF0\x9F\x98\x80-b-"},
        {"one\r\ntwo", "^(\\w)", "<$1>", false, "<o>ne\r\n<t>wo"},
        {"one\r\ntwo", "o$", "O", false, "one\r\ntwO"},
        {"a\nb", "a.b", "x", false, "x"}, // dot matches line breaks
    };
    for (const auto &c : cases)
        EXPECT_EQ(RegexReplace(QString::fromUtf8(c.subject), c.pattern,
                               QString::fromUtf8(c.replacement), c.ignoreCase),
                  QString::fromUtf8(c.expected))
            << c.subject << " / " << c.pattern;

    EXPECT_EQ(RegexMatch("x = 42;", "\\d+", false), "42");
    EXPECT_EQ(RegexMatch("x", "\\d+", false), "");
    EXPECT_THROW(RegexMatch("x", "(", false), ERegexError);
}

// Line-end anchors never split a CR LF pair: trimming trailing blanks with a
// pattern whose class takes in CR keeps every line break whole, in CR LF
// texts, LF texts, and in texts with no break before the first match.
TEST(StringProcs, LineEndAnchorsKeepCrLfPairsWhole)
{
    struct Case {
        const char *subject, *pattern, *replacement, *expected;
    } cases[] = {
        {"a  \r\nb \t\r\nc", "\\s+$", "", "a\r\nb\r\nc"},
        {"a  \r\nb \t\r\nc", "\\s*$", "", "a\r\nb\r\nc"},
        {"a;\r\nb;\r\nc", "\\s*$", "|", "a;|\r\nb;|\r\nc|"},
        {"a  \nb \t\nc", "\\s+$", "", "a\nb\nc"},
        {"x {\r\n  color: red;   \r\n}\r\n", "[ \\t\\r]+$", "", "x {\r\n  color: red;\r\n}\r\n"},
        {"one\r\ntwo", "^\\s*t", "T", "one\r\nTwo"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RegexReplace(QString::fromUtf8(c.subject), c.pattern,
                               QString::fromUtf8(c.replacement), false),
                  QString::fromUtf8(c.expected))
            << c.subject << " / " << c.pattern;
    // The same pattern object serves texts of both kinds, one after the other.
    const TPcreRegex re("\\s+$", false);
    TPcreRegex::Match m;
    const QString crlf = "a \r\nb", lf = "a \nb";
    ASSERT_TRUE(re.FindAt(crlf, 0, m));
    EXPECT_EQ(m.length(), 1);
    ASSERT_TRUE(re.FindAt(lf, 0, m));
    EXPECT_EQ(m.length(), 1);
    // Texts of one length made one after the other often share an address;
    // each is still searched by its own kind of break.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RegexReplace(QStringLiteral("a \r\nb"), "\\s+$", "", false), "a\r\nb");
        EXPECT_EQ(RegexReplace(QStringLiteral("a  \nb"), "\\s+$", "", false), "a\nb");
    }
}

TEST(StringProcs, RegexEscapeAndUtf8CharCount)
{
    EXPECT_EQ(RegexEscape("a.b*c"), "a\\.b\\*c");
    EXPECT_EQ(RegexEscape("\\["), "\\\\\\[");
    EXPECT_EQ(RegexEscape("[x]"), "\\[x]"); // closing bracket stays
    const QString all = "[-{}()*+?.^$|#";
    // Every escaped metacharacter matches itself literally.
    EXPECT_EQ(RegexMatch("q" + all + "q", RegexEscape(all), false), all);

    const QByteArray text = QString::fromUtf8("a\xC3\xA9\xF0\x9F\x98\x80z").toUtf8();
    struct Case {
        int bytes, count;
    } cases[] = {{0, 0}, {-1, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 3}, {8, 4}, {9, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(Utf8CharCount(text, c.bytes), c.count) << c.bytes;
}

TEST(StringProcs, FuzzyMatch)
{
    struct Case {
        const char *pattern, *candidate;
        bool match;
    } cases[] = {{"a c", "abc", true},  {"ca", "abc", false},    {"", "abc", false},
                 {"a", "", false},      {"ABC", "xaxbxc", true}, {"s/a", "src\\app", true},
                 {"abcd", "abc", false}};
    for (const auto &c : cases)
        EXPECT_EQ(FuzzyMatch(c.pattern, c.candidate), c.match) << c.pattern << " " << c.candidate;
}

TEST(StringProcs, OffsetToLineColAlwaysAssignsBothResults)
{
    const QStringList lines = {"abc", "", "de"};
    struct Case {
        int offset, line, column;
    } cases[] = {
        {0, 0, 0},  {3, 0, 3}, {4, 0, 4},   {5, 1, 0},
        {7, 2, 0},  {8, 2, 1}, {100, 2, 2}, // past the end: end of the last line
        {-3, 0, 0},
    };
    for (const auto &c : cases) {
        int line = -7, column = -7;
        OffsetToLineCol(lines, c.offset, line, column);
        EXPECT_EQ(line, c.line) << c.offset;
        EXPECT_EQ(column, c.column) << c.offset;
    }
    int line = -7, column = -7;
    OffsetToLineCol({}, 5, line, column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
}

TEST(StringProcs, CompareVersionStringsIsNumeric)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"1.10", "1.9", 1},     {"2.0", "2.0.1", -1},
        {"1.0", "1", 1},        {"7.0.3", "7.0.3", 0},
        {"1.2a", "1.2b", -1},   {"1.02", "1.2", 0},
        {"10", "9.9", 1},       {"", "0", -1},
        {"1.2.10", "1.2.9", 1}, {"99999999999999999999.1", "1.1", 1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto &c : cases) {
        EXPECT_EQ(sign(CompareVersionStrings(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(CompareVersionStrings(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(StringProcs, CapitalizeWordsAndXor)
{
    EXPECT_EQ(CapitalizeWords("  hello-world (new)"), "Hello-World (New)");
    EXPECT_EQ(CapitalizeWords("ONE two\tthree"), "One Two\tthree");
    EXPECT_EQ(CapitalizeWords("a@b?c"), "A@B?C");
    EXPECT_EQ(CapitalizeWords("x"), "X");
    EXPECT_EQ(CapitalizeWords(" \r\n"), "");

    EXPECT_EQ(XorEncode("AB", "k"), QString::fromLatin1("*)"));
    EXPECT_EQ(XorEncode(XorEncode("secret text", "key"), "key"), "secret text");
    EXPECT_EQ(XorEncodeBase64("AB", "k"), "Kik=");
    EXPECT_EQ(XorEncodeBase64("", "k"), "");
}

TEST(StringProcs, VariantToText)
{
    EXPECT_EQ(VariantToText(QVariant()), "");
    EXPECT_EQ(VariantToText(QVariant(QString("s"))), "s");
    EXPECT_EQ(VariantToText(QVariant(qint64(-9000000000LL))), "-9000000000");
    EXPECT_EQ(VariantToText(QVariant(true)), "-1");
    EXPECT_EQ(VariantToText(QVariant(false)), "0");
    EXPECT_EQ(VariantToText(QVariant(1.5)), "1.5");
    EXPECT_EQ(VariantToText(QVariant(1e20)), "1E20");
    EXPECT_EQ(VariantToText(QVariant(0.1 + 0.2)), "0.3");
    EXPECT_EQ(VariantToText(QVariant(QVariantList{1, 2})), "");
    testing_support::withCommaDecimalLocale([] { EXPECT_EQ(VariantToText(QVariant(1.5)), "1,5"); });
}

TEST(StringProcs, RegexOverLongSubjectsNeedsNoSpecialCare)
{
    // Backtracking groups over a long text use much matcher stack.
    const QString subject = QString("ab").repeated(100000) + "x";
    EXPECT_EQ(RegexMatch(subject, "(a|b)*x", false).size(), subject.size());
    TArrayOfArrayOfString groups;
    TArrayOfArrayOfInteger positions;
    RegexMatchAll(subject, "((?:a|b)+)", false, groups, positions);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(positions[0][0], 1);
}

namespace {

using TSpans = std::vector<std::pair<qsizetype, qsizetype>>;

// The non-empty matches of a text, one search after another, as a search
// over files lists them.
TSpans textMatches(const TPcreRegex &Re, const QString &Text)
{
    TSpans out;
    TPcreRegex::Match m;
    qsizetype from = 0;
    while (from <= Text.size() && Re.FindAt(Text, from, m, false, true)) {
        out.emplace_back(m.start(), m.end());
        from = m.end();
    }
    return out;
}

} // namespace

// Expressions run on a file's bytes (UTF-8, or a single-byte code page with
// the code page's character classes) find what they find in the decoded
// text, or say they cannot and leave the text to be searched.
TEST(StringProcs, RegexOnBytesFindsWhatItFindsInTheirText)
{
    using Scan = TPcreRegex::TByteScan;
    const char *patterns[] = {
        "\\w+",         "\\b\\w", "\\W+",      "\\d",     "\\s+",         "(?i)[a-z]+",
        "(?i)(\\w)\\1", "[^ x]+", "x.y",       "^\\S+$",  "(?i)x\\b",     "[\\w-]{2,}",
        "\\bq\\B",      "\\D\\d", "(?i)K|S",   "\\p{Lu}", "[[:alpha:]]+", "\\x{E9}",
        "\\h",          "\\X",    "(*UCP)\\w", "\\R",     "(?<=\\w)y",    "[^\\s\\w]",
        "\\Cq",         "[^a]x",  "(?m)^x",
    };
    // UTF-8: every pattern but "\C" runs on the bytes.
    const QByteArray utf8 = "caf\xC3\xA9 \xE2\x84\xAA\xC5\xBF x\xC3\xA9y \xF0\x9F\x98\x80q7 "
                            "\xCC\x81" "Ab  9\xD9\xA3 q\xC3\x9F\r\nx\xE2\x82\xACy ss";
    const QString utf8Text = QString::fromUtf8(utf8);
    for (const char *p : patterns) {
        SCOPED_TRACE(p);
        for (bool caseless : {false, true}) {
            const TPcreRegex re(QString::fromLatin1(p), caseless);
            TSpans got;
            const Scan scan =
                re.ForEachMatchInUtf8(utf8.constData(), utf8.size(), [&](qsizetype S, qsizetype E) {
                    got.emplace_back(QString::fromUtf8(utf8.left(S)).size(),
                                     QString::fromUtf8(utf8.left(E)).size());
                    return true;
                });
            if (QByteArray(p).contains("\\C")) {
                EXPECT_EQ(scan, Scan::Unsupported);
                continue;
            }
            ASSERT_EQ(scan, Scan::Done);
            EXPECT_EQ(got, textMatches(re, utf8Text));
        }
    }

    // Code pages: every byte between letters. 1253 (Greek) holds three
    // characters that match one another without regard to case (the micro
    // sign, small and capital mu): its bytes cannot stand for them.
    // CR LF pairs: a match starts after a pair, not at its LF.
    QByteArray bytes;
    for (int c = 0; c < 256; ++c)
        bytes += "x" + QByteArray(1, char(c)) + "y" + (c % 7 ? " " : "\r\n");
    bytes += "KkSs 09 q";
    for (int codePage : {1252, 1251, 1253}) {
        SCOPED_TRACE(codePage);
        const TEncoding *e = TEncoding::GetEncoding(codePage);
        char16_t units[256];
        for (int c = 0; c < 256; ++c) {
            const char b = char(c);
            units[c] = e->GetString(&b, 1).at(0).unicode();
        }
        const TCodePageClasses classes(units);
        EXPECT_EQ(classes.Usable(), codePage != 1253);
        const QString text = e->GetString(bytes);
        int ran = 0;
        for (const char *p : patterns)
            for (bool caseless : {false, true}) {
                SCOPED_TRACE(testing::Message() << p << " caseless " << caseless);
                const TPcreRegex re(QString::fromLatin1(p), caseless);
                TSpans got;
                const Scan scan = re.ForEachMatchInCodePage(bytes.constData(), bytes.size(),
                                                            classes, [&](qsizetype S, qsizetype E) {
                                                                got.emplace_back(S, E);
                                                                return true;
                                                            });
                if (scan == Scan::Unsupported)
                    continue;
                ASSERT_EQ(scan, Scan::Done);
                EXPECT_EQ(got, textMatches(re, text));
                ++ran;
            }
        // The patterns of ASCII that leave their classes to the tables ran;
        // Unicode properties, POSIX classes, numbered code points, \h \v \R,
        // \X, \C and option verbs did not.
        EXPECT_EQ(ran, codePage == 1253 ? 0 : 2 * 19);
    }
}

TEST(PageWarmer, FaultsInPagesWithoutChangingWhatIsWritten)
{
    // A large fresh buffer: the writer fills it in steps while the warmer runs ahead over
    // the same pages; everything written reads back unchanged.
    constexpr size_t Bytes = size_t(40) << 20;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[Bytes]);
    auto pattern = [](size_t i) { return static_cast<unsigned char>((i * 131) >> 7 | 1); };
    const size_t written = Bytes / 2;
    {
        TPageWarmer warm(buf.get(), Bytes, size_t(4) << 20);
        for (size_t from = 0; from < written; from += size_t(1) << 20) {
            for (size_t i = from; i < from + (size_t(1) << 20); ++i)
                buf[i] = pattern(i);
            warm.Written(from + (size_t(1) << 20));
        }
    }
    size_t wrong = 0;
    for (size_t i = 0; i < written; ++i)
        wrong += buf[i] != pattern(i);
    EXPECT_EQ(wrong, 0u);

    // Small buffers and a null one are left alone.
    unsigned char small[64] = {7};
    {
        TPageWarmer warm(small, sizeof small);
    }
    EXPECT_EQ(small[0], 7);
    {
        TPageWarmer warm(nullptr, Bytes);
    }
}

TEST(LargeBuffer, RangesGivenBackTogetherFreeTheirSharedPagesAndNothingBetween)
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    TLargeBuffer buf(16 * page, false);
    const auto fill = [&] { std::memset(buf.Data(), 0x5a, buf.Size()); };
    // Which pages read as zeros.
    const auto zeroPages = [&] {
        std::vector<size_t> zero;
        for (size_t p = 0; p < 16; ++p)
            if (buf.Data()[p * page] == 0 && buf.Data()[p * page + page - 1] == 0)
                zero.push_back(p);
        return zero;
    };
    struct Case {
        const char *What;
        std::vector<std::pair<size_t, size_t>> Ranges;
        std::vector<size_t> Zero;
    };
    const std::vector<Case> cases = {
        // Apart, the page both ranges share would stay: each alone covers only part of it.
        {"touching ranges, given out of order", {{page + 100, 3 * page}, {0, page + 100}}, {0, 1, 2}},
        {"overlapping ranges", {{2 * page, 5 * page}, {4 * page, 6 * page}}, {2, 3, 4, 5}},
        // A page between two ranges holds what is still read: it stays.
        {"a gap of a page", {{0, 2 * page}, {3 * page, 4 * page}}, {0, 1, 3}},
        {"part pages at both ends stay", {{page + 1, 4 * page - 1}}, {2}},
        {"the end of the buffer, and empty ranges", {{15 * page + 1, 16 * page}, {5, 5}}, {}},
        {"none", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        fill();
        buf.Release(c.Ranges);
        EXPECT_EQ(zeroPages(), c.Zero);
    }
}
