#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <clocale>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

struct Recorded {
    QString text;
    MessageKind kind;
};

// Collects the messages core code raises during one test.
class MessageRecorder {
public:
    MessageRecorder()
        : m_scope([this](const QString &t, MessageKind k, const QString &) {
              messages.push_back({t, k});
          })
    {
    }
    std::vector<Recorded> messages;

private:
    ScopedPromptHandlers m_scope;
};

// The UTF-8 test written out plainly, to check the vectorised one against.
bool referenceLooksLikeUtf8(const QByteArray &b)
{
    long good = 0, bad = 0;
    for (qsizetype i = 0; i + 1 < b.size(); ++i) {
        const auto x = static_cast<unsigned char>(b[i]);
        const auto y = static_cast<unsigned char>(b[i + 1]);
        if ((y & 0xC0) == 0x80) {
            if ((x & 0xC0) == 0xC0)
                ++good;
            else if (x < 0x80)
                ++bad;
        } else if ((x & 0xC0) == 0xC0) {
            ++bad;
        }
    }
    return good > 0 && bad <= good;
}

// An HTML file of exactly `size` bytes naming windows-1250 in its meta tag and
// holding byte B9, which is "ą" in code page 1250 and "¹" in 1252.
QByteArray metaCharsetFile(qsizetype size)
{
    QByteArray head = "<html><head><meta charset=\"windows-1250\"></head><body>\xB9";
    QByteArray tail = "</body></html>";
    return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
}

} // namespace

class MyUnicodeFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST(MyUnicode, LooksLikeUtf8Table)
{
    struct Case {
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {"", false},
        {"\xC3", false},                 // shorter than two bytes
        {"ab", false},                   // no good pair
        {"caf\xC3\xA9", true},           // é
        {"caf\xE9", false},              // Latin-1 é: lead byte before nothing
        {"a\xA9", false},                // continuation after ASCII
        {"ab\xC3", false},               // lead byte in the last position
        {"\xE2\x82\xAC", true},          // continuation after continuation counts nothing
        {"\xC3\xA9 \xC3 x", true},       // one good, one bad
        {"\xC3\xA9 \xC3x \xC3y", false}, // one good, two bad
        {"\xF0\x9F\x98\x80 \xF0\x9F\x98\x80", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LooksLikeUtf8(c.bytes), c.expected) << c.bytes.toHex().constData();
}

TEST(MyUnicode, LooksLikeUtf8AgreesWithThePlainTestOnLongData)
{
    // Blocks of sixteen pairs are counted at once; pairs that straddle a
    // block edge and tails shorter than a block must count the same.
    std::mt19937 rng(42);
    const char alphabet[] = {'a',        ' ',        '\n',       char(0xC3), char(0xA9), char(0xE2),
                             char(0x82), char(0xF0), char(0x9F), char(0x80), char(0xE9)};
    for (int round = 0; round < 400; ++round) {
        const int len = int(rng() % 90);
        QByteArray b(len, 'x');
        const int density = int(rng() % 4);
        for (int i = 0; i < len; ++i)
            if (density && rng() % (density * 3) == 0)
                b[i] = alphabet[rng() % sizeof(alphabet)];
        ASSERT_EQ(LooksLikeUtf8(b), referenceLooksLikeUtf8(b)) << b.toHex().constData();
    }
    for (int k = 0; k < 40; ++k) {
        const QByteArray pad(k, 'a');
        EXPECT_TRUE(LooksLikeUtf8(pad + "\xC3\xA9" + pad)) << k;
        EXPECT_FALSE(LooksLikeUtf8(pad + "\xE9" + pad)) << k;
    }
}

TEST(MyUnicode, DecodeByByteOrderMark)
{
    struct Case {
        QByteArray bytes;
        const TEncoding *encoding;
        QString text;
    } cases[] = {
        {QByteArray("\xFF\xFE"
                    "a\0",
                    4),
         TEncoding::Unicode(), "a"},
        {QByteArray("\xFF\xFE\0\0", 4), TEncoding::Unicode(), QString(QChar(0))},
        {QByteArray("\xFE\xFF\0b", 4), TEncoding::BigEndianUnicode(), "b"},
        {"\xEF\xBB\xBFz\xC3\xA9", MyUtf8Encoding(), QString::fromUtf8("z\xC3\xA9")},
        {"z\xC3\xA9", NoBOMUtf8Encoding(), QString::fromUtf8("z\xC3\xA9")},
    };
    for (const auto &c : cases) {
        const TEncoding *enc = nullptr;
        bool detected = false;
        EXPECT_EQ(DecodeTextBytes(c.bytes, enc, detected, true, 0), c.text);
        EXPECT_EQ(enc, c.encoding) << c.bytes.toHex().constData();
        EXPECT_TRUE(detected);
    }
}

TEST(MyUnicode, FallbackAndMetaCharset)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int codePage; // of the encoding chosen
        bool detected;
    } cases[] = {
        {"plain ascii", "body { color: red }", 1252, false},
        {"upper-case utf-8",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
         "CHARSET=UTF-8\">",
         65001, true},
        {"unquoted", "<meta charset=utf-8>", 1252, false},
        {"single quotes", "<meta charset='windows-1250'>", 1250, true},
        {"iso-8859-13", "<meta charset=\"iso-8859-13\">", 1257, true},
        {"iso-8859-1", "<meta charset=\"iso-8859-1\">", 1252, true},
        {"three digits", "<meta charset=\"windows-874\">", 874, true},
        {"other charset then a known one",
         "<meta charset=\"koi8-r\"><meta charset=\"windows-1251\">", 1251, true},
        {"unknown code page", "<meta charset=\"windows-9999\">", 1252, false},
        {"unknown code page then a known one",
         "<meta charset=\"windows-9999\"><meta charset=\"windows-1250\">", 1250, true},
        {"windows- without number", "<meta charset=\"windows-x\">", 1252, false},
        {"meta without closing bracket", "<meta charset=\"utf-8\"", 1252, false},
    };
    // The fallback for plain ASCII follows the system's charset: here one that
    // is no UTF-8, where it is the ANSI code page.
    const std::string locale = setlocale(LC_CTYPE, nullptr);
    ASSERT_TRUE(setlocale(LC_CTYPE, "C"));
    for (const auto &c : cases) {
        const TEncoding *enc = nullptr;
        bool detected = true;
        DecodeTextBytes(c.bytes, enc, detected, true, 0);
        ASSERT_NE(enc, nullptr) << c.name;
        EXPECT_EQ(enc->CodePage(), c.codePage) << c.name;
        EXPECT_EQ(detected, c.detected) << c.name;
    }
    setlocale(LC_CTYPE, locale.c_str());

    // Without sniffing the meta tag is not read; a given code page is the fallback.
    const TEncoding *enc = nullptr;
    bool detected = true;
    DecodeTextBytes("<meta charset=\"utf-8\">", enc, detected, false, 0);
    EXPECT_EQ(enc, PlainAsciiEncoding());
    EXPECT_FALSE(detected);
    EXPECT_EQ(DecodeTextBytes("\xE0", enc, detected, false, 1251), QString::fromUtf8("\xD0\xB0"));
    EXPECT_EQ(enc->CodePage(), 1251);
    EXPECT_THROW(DecodeTextBytes("x", enc, detected, false, 9999), EEncodingError);
}

TEST_F(MyUnicodeFiles, MetaCharsetIsSniffedOnlyBelow32000Bytes)
{
    struct Case {
        qsizetype size;
        int codePage;
        bool detected;
        QString letter;
    } cases[] = {
        {32000, 1252, false, QString(QChar(0x00B9))},
        {31999, 1250, true, QString(QChar(0x0105))},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = metaCharsetFile(c.size);
        ASSERT_EQ(bytes.size(), c.size);
        const QString file = writeFile(path("page.html"), bytes);
        const TEncoding *enc = nullptr;
        bool detected = !c.detected;
        const QString text = LoadTextFromFileEx(file, enc, detected, true);
        EXPECT_EQ(enc->CodePage(), c.codePage) << c.size;
        EXPECT_EQ(detected, c.detected) << c.size;
        EXPECT_TRUE(text.contains(c.letter)) << c.size;
    }
}

TEST_F(MyUnicodeFiles, SaveAndLoadRoundTripForEveryIndex)
{
    struct Case {
        int index;
        QByteArray preamble;
        QString text;
        bool detected;
    } cases[] = {
        {enAnsi, "",
         QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                           "e \xE2\x82\xAC\r\n"),
         false},
        {enUtf8, "\xEF\xBB\xBF", QString::fromUtf8("\xE2\x9C\x93 \xF0\x9F\x98\x80\r\n"), true},
        {enUtf8NoBom, "", QString::fromUtf8("\xE2\x9C\x93 \xF0\x9F\x98\x80\r\n"), true},
        {enUcs2, "\xFF\xFE", QString::fromUtf8("\xE2\x9C\x93 \xF0\x9F\x98\x80\r\n"), true},
    };
    for (const auto &c : cases) {
        const QString file = path(QString("doc%1.txt").arg(c.index));
        ASSERT_TRUE(SaveTextToFile(c.text, file, GetTextEncoding(c.index)));
        const QByteArray bytes = readFile(file);
        EXPECT_TRUE(bytes.startsWith(c.preamble)) << c.index;
        if (c.preamble.isEmpty()) {
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE"));
        }

        QString text;
        const TEncoding *enc = nullptr;
        bool detected = !c.detected;
        ASSERT_TRUE(LoadDocumentTextEx(file, text, enc, detected));
        EXPECT_EQ(text, c.text + "\r\n") << c.index;
        EXPECT_EQ(GetMyEncoding(enc, -1), c.index);
        EXPECT_EQ(detected, c.detected) << c.index;
    }
    // A file read with a BOM and written back with index 2 loses the mark.
    QString text;
    const TEncoding *enc = nullptr;
    ASSERT_TRUE(LoadDocumentText(path("doc1.txt"), text, enc));
    EXPECT_EQ(enc, MyUtf8Encoding());
    ASSERT_TRUE(SaveTextToFile(text, path("doc1.txt"), GetTextEncoding(enUtf8NoBom)));
    EXPECT_FALSE(readFile(path("doc1.txt")).startsWith("\xEF\xBB\xBF"));
}

TEST(MyUnicode, EncodingIndexConversion)
{
    struct Case {
        const TEncoding *encoding;
        int defaultIndex, expected;
    } cases[] = {
        {nullptr, 2, 2},
        {TEncoding::BigEndianUnicode(), 2, 2},
        {TEncoding::Default(), 2, 0},
        {TEncoding::GetEncoding(1250), 2, 0},
        {TEncoding::UTF8(), 0, 1},
        {MyUtf8Encoding(), 0, 1},
        {NoBOMUtf8Encoding(), 0, 2},
        {NoBOMUnicodeEncoding(), 0, 3},
        {TEncoding::Unicode(), 0, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetMyEncoding(c.encoding, c.defaultIndex), c.expected);
    EXPECT_EQ(GetTextEncoding(7), TEncoding::Default());
    EXPECT_EQ(GetTextEncoding(enUcs2)->GetPreamble(), QByteArray("\xFF\xFE"));
    EXPECT_TRUE(NoBOMUnicodeEncoding()->GetPreamble().isEmpty());
    // Each code page is one object, so it can be recognised by identity.
    EXPECT_EQ(TEncoding::GetEncoding(1250), TEncoding::GetEncoding(1250));
}

TEST(MyUnicode, AnsiCodePageIsConfigurable)
{
    const int old = AnsiCodePage();
    SetAnsiCodePage(1251);
    const TEncoding *enc = nullptr;
    bool detected = true;
    EXPECT_EQ(DecodeTextBytes("\xE0", enc, detected, true, 0), QString::fromUtf8("\xD0\xB0"));
    EXPECT_EQ(enc->CodePage(), 1251);
    SetAnsiCodePage(old);
    EXPECT_THROW(SetAnsiCodePage(9999), EEncodingError);
    EXPECT_EQ(AnsiCodePage(), old);
    // Characters the code page lacks are written as "?".
    EXPECT_EQ(TEncoding::GetEncoding(1252)->GetBytes(QString::fromUtf8("\xE2\x82\xAC\xE2\x9C\x93")),
              QByteArray("\x80?"));
}

// A single-byte code page writes every character it decodes back as its byte (the lowest
// byte, where two decode alike), and a character it lacks as "?" (once for a surrogate pair):
// below 256 and above, in code pages whose upper half is and is not Latin-1.
TEST(MyUnicode, CodePagesWriteBackEveryCharacterTheyRead)
{
    for (const int codePage : {1252, 1250, 1251}) {
        SCOPED_TRACE(codePage);
        const TEncoding *enc = TEncoding::GetEncoding(codePage);
        ASSERT_NE(enc, nullptr);
        ASSERT_TRUE(enc->IsSingleByte());
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = enc->GetString(all);
        ASSERT_EQ(text.size(), 256);
        const QByteArray back = enc->GetBytes(text);
        ASSERT_EQ(back.size(), 256);
        for (int b = 0; b < 256; ++b) {
            const char16_t u = text.at(b).unicode();
            const int first = int(text.indexOf(QChar(u)));
            EXPECT_EQ(uchar(back[b]), uchar(first)) << "byte " << b;
        }
        // Characters no single-byte code page here holds, below 256 and above.
        QString lacking;
        for (const char16_t u : {char16_t(0xE9), char16_t(0x20AC), char16_t(0x2713)})
            if (!text.contains(QChar(u)))
                lacking += QChar(u);
        lacking += QString::fromUtf8("\xF0\x9F\x98\x80");
        EXPECT_EQ(enc->GetBytes(QStringLiteral("a") + lacking + QStringLiteral("z")),
                  "a" + QByteArray(lacking.size() - 1, '?') + "z");
    }
}

TEST_F(MyUnicodeFiles, EmptyFileAndFixedEncoding)
{
    const QString empty = writeFile(path("empty.css"), "");
    QString text = "junk";
    const TEncoding *enc = nullptr;
    bool detected = true;
    ASSERT_TRUE(LoadDocumentTextEx(empty, text, enc, detected));
    EXPECT_EQ(text, "\r\n");
    EXPECT_EQ(enc, PlainAsciiEncoding());
    EXPECT_FALSE(detected);

    // Without detection the given encoding is used and its preamble skipped.
    const QString bom = writeFile(path("bom.txt"), "\xEF\xBB\xBF\xC3\xA9");
    enc = MyUtf8Encoding();
    detected = true;
    EXPECT_EQ(LoadTextFromFileEx(bom, enc, detected, false), QString::fromUtf8("\xC3\xA9"));
    EXPECT_TRUE(detected); // left as it was
    enc = nullptr;
    EXPECT_EQ(LoadTextFromFileEx(bom, enc, detected, false).size(), 5);
    EXPECT_EQ(enc, TEncoding::Default());
}

TEST_F(MyUnicodeFiles, SaveReplacesTheFileAtomically)
{
    const QString file = writeFile(path("a.css"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    // A second name for the old file: an in-place write would change it too.
    const QString link = path("a-link.css");
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);

    ASSERT_TRUE(SaveTextToFile("new", file, NoBOMUtf8Encoding()));
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(readFile(link), "old");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary left

    // A file reached through a symbolic link is saved in place of its target;
    // the link stays a link.
    const QString alias = path("alias.css");
    ASSERT_TRUE(QFile::link(file, alias));
    ASSERT_TRUE(SaveTextToFile("newer", alias, NoBOMUtf8Encoding()));
    EXPECT_TRUE(QFileInfo(alias).isSymLink());
    EXPECT_EQ(readFile(file), "newer");
}

// A text given in pieces is written as it comes: bytes already in UTF-8 go as they are and
// only where the file is UTF-8; a producer that stops leaves the file as it was.
TEST_F(MyUnicodeFiles, PiecesAreWrittenInOrderOrNotAtAll)
{
    const QString file = writeFile(path("a.css"), "old");
    const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80");
    const auto produce = [&](bool Stop) {
        return [&, Stop](const TTextPut &Put, const TUtf8Put &PutUtf8) {
            if (!Put(QStringLiteral("a") + astral))
                return false;
            if (PutUtf8 && !PutUtf8("\xC3\xA9"))
                return false;
            if (!PutUtf8 && !Put(QString::fromUtf8("\xC3\xA9")))
                return false;
            return !Stop && Put(QStringLiteral("z"));
        };
    };
    for (int index : {enUtf8, enUtf8NoBom, enUcs2, enAnsi}) {
        const TEncoding *encoding = GetTextEncoding(index);
        QString why;
        ASSERT_TRUE(SaveTextPiecesToFile(produce(false), file, encoding, &why)) << index;
        const QString text =
            QStringLiteral("a") + astral + QString::fromUtf8("\xC3\xA9") + QStringLiteral("z");
        EXPECT_EQ(readFile(file), encoding->GetPreamble() + encoding->GetBytes(text)) << index;
        const QByteArray before = readFile(file);
        EXPECT_FALSE(SaveTextPiecesToFile(produce(true), file, encoding, &why)) << index;
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(readFile(file), before) << index;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left
}

TEST_F(MyUnicodeFiles, FailuresReportWithoutThrowing)
{
    MessageRecorder recorder;
    EXPECT_FALSE(SaveTextToFile("x", path("missing/folder/a.css"), NoBOMUtf8Encoding()));
    EXPECT_FALSE(QFile::exists(path("missing")));
    // Saving over a folder fails and leaves it alone.
    QDir(dir.path()).mkdir("sub");
    EXPECT_FALSE(SaveTextToFile("x", path("sub"), NoBOMUtf8Encoding()));
    EXPECT_TRUE(recorder.messages.empty());

    QString text = "junk";
    const TEncoding *enc = nullptr;
    bool detected = false;
    EXPECT_FALSE(LoadDocumentTextEx(path("none.css"), text, enc, detected));
    EXPECT_FALSE(LoadDocumentTextEx("ftp::Site\\/www|index.html", text, enc, detected));
    EXPECT_FALSE(LoadDocumentTextEx(dir.path(), text, enc, detected)); // a folder
    ASSERT_EQ(recorder.messages.size(), 3u);
    EXPECT_EQ(recorder.messages[0].text, "File none.css could not be opened.");
    EXPECT_EQ(recorder.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(recorder.messages[1].text, "File FTP::index.html could not be opened.");

    EXPECT_THROW(DecodeFileTextQuiet(path("none.css")), EFileError);
    EXPECT_EQ(TryDecodeFileText(path("none.css")), "");
}

TEST_F(MyUnicodeFiles, AnsiDocumentsBecomeUtf8WhenTheOptionIsOn)
{
    const QString file = writeFile(path("latin.txt"), "caf\xE9");
    SetAnsiUtf8OptionReader([] { return true; });
    QString text;
    const TEncoding *enc = nullptr;
    bool detected = true;
    ASSERT_TRUE(LoadDocumentTextEx(file, text, enc, detected));
    SetAnsiUtf8OptionReader({});
    EXPECT_EQ(enc, NoBOMUtf8Encoding());
    EXPECT_EQ(text, QString::fromUtf8("caf\xC3\xA9\r\n"));
}

TEST(MyUnicode, DecodeStreamReadsFromTheStart)
{
    QByteArray data = "\xEF\xBB\xBFhi";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(3);
    const TEncoding *enc = nullptr;
    bool detected = false;
    EXPECT_EQ(DecodeStreamText(buffer, enc, detected, true, 0), "hi");
    EXPECT_EQ(enc, MyUtf8Encoding());
}

TEST(MyUnicode, Utf8DecodingIsExactAndLenient)
{
    // Well-formed text of every sequence length, across the 16-byte blocks of
    // the ASCII fast path, decodes exactly.
    std::mt19937 rng(7);
    const char32_t samples[] = {U'a',   U' ',   U'\n',  0xE9,    0x7FF,   0x800,
                                0x20AC, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (int round = 0; round < 200; ++round) {
        QString expected;
        const int n = int(rng() % 70);
        for (int i = 0; i < n; ++i) {
            const char32_t c = rng() % 3 ? U'x' : samples[rng() % std::size(samples)];
            expected += QString::fromUcs4(&c, 1);
        }
        ASSERT_EQ(TEncoding::UTF8()->GetString(expected.toUtf8()), expected);
    }
    struct Case {
        QByteArray bytes;
        const char16_t *text;
    } malformed[] = {
        {"\xC3", u"\uFFFD"},
        {"a\xC3(", u"a\uFFFD("},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"0123456789abcdef\xFF", u"0123456789abcdef\uFFFD"},
    };
    for (const auto &c : malformed)
        EXPECT_EQ(NoBOMUtf8Encoding()->GetString(c.bytes), QString::fromUtf16(c.text))
            << c.bytes.toHex().constData();
}
