// Documents are read in blocks, each decoded straight into the text and split into lines
// as it comes: whatever falls on a block's edge (a multi-byte character, a CR LF, the
// odd byte of UTF-16), the text, encoding and lines must be those of decoding the whole
// file at once.

#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace foundation;

namespace {

struct TLines : TTextLineSink {
    const QChar *Base = nullptr;
    QStringList Got;
    int Begins = 0;
    void Begin(const QChar *Text) override
    {
        Base = Text;
        Got.clear();
        ++Begins;
    }
    void Line(qsizetype Start, qsizetype Length) override { Got << QString(Base + Start, Length); }
};

// The lines of a text as the line store splits it: CR LF, CR or LF end a line, and a
// break at the very end adds none.
QStringList Split(QString Text)
{
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList l = Text.split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Bytes of about Size with Piece placed to straddle the 4 MiB block edge at Offset
// bytes before it.
QByteArray AcrossTheEdge(const QByteArray &Filler, const QByteArray &Piece, int Offset)
{
    const qsizetype edge = qsizetype(4) << 20;
    QByteArray b;
    while (b.size() < edge - Offset)
        b += Filler;
    b.truncate(edge - Offset);
    b += Piece;
    b += Filler;
    return b;
}

} // namespace

TEST(DocumentRead, BlockEdgesChangeNeitherTextNorEncodingNorLines)
{
    QTemporaryDir dir;
    const QByteArray css = "a { color: red; }\n.b > c { margin: 0 }\n";
    struct TCase {
        const char *Name;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {"three-byte character on the edge",
         AcrossTheEdge(css, "content: \"\xE2\x9C\x93\";\n", 11)},
        {"four-byte character on the edge", AcrossTheEdge(css, "/* \xF0\x9F\x98\x80 */\n", 4)},
        {"CR LF on the edge", AcrossTheEdge(css, "x\r\ny\r\n", 2)},
        {"lone CR on the edge", AcrossTheEdge(css, "x\ry\r", 2)},
        {"broken sequence on the edge", AcrossTheEdge(css, "\xE2\x9C \xC3\x28\xE9\n", 2)},
        {"legacy code page", AcrossTheEdge(css, "caf\xE9 na\xEFve\n", 3)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + AcrossTheEdge(css, "\xC3\xA9\n", 1)},
        {"UTF-16 LE, odd length", "\xFF\xFE" + QByteArray("a\0\n\0\xE9\0", 6) + "x"},
        {"UTF-16 BE", "\xFE\xFF" + QByteArray("\0a\0\r\0\n\0b", 8)},
        {"pure ASCII, no last break", AcrossTheEdge(css, "}", 0).chopped(css.size())},
        {"empty", QByteArray()},
    };
    int n = 0;
    for (const TCase &c : cases) {
        const QString file = dir.filePath(QString::number(n++) + ".css");
        testing_support::writeFile(file, c.Bytes);
        const TEncoding *wantEnc = nullptr;
        bool wantDetected = false;
        const QString want =
            DecodeTextBytes(c.Bytes, wantEnc, wantDetected, c.Bytes.size() < 32000, 0) + "\r\n";

        QString text;
        const TEncoding *enc = nullptr;
        bool detected = false;
        TLines lines;
        ASSERT_TRUE(LoadDocumentLines(file, text, enc, detected, &lines)) << c.Name;
        EXPECT_EQ(text, want) << c.Name;
        EXPECT_EQ(enc, wantEnc) << c.Name;
        EXPECT_EQ(detected, wantDetected) << c.Name;
        EXPECT_EQ(lines.Got, Split(want)) << c.Name;
        EXPECT_EQ(lines.Base, text.constData()) << c.Name << ": the lines are in the text";

        // The plain reader gives the same text, without the added break.
        const TEncoding *enc2 = nullptr;
        bool detected2 = false;
        EXPECT_EQ(LoadTextFromFileEx(file, enc2, detected2, true), want.chopped(2)) << c.Name;
        EXPECT_EQ(enc2, wantEnc) << c.Name;
    }
}

// A named pipe (or a device) given as a document is refused before anything
// waits on it: a blocking open of a pipe without a writer never returns.
TEST(DocumentRead, SpecialFilesAreRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.css");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList messages;
    ScopedPromptHandlers prompts(
        [&](const QString &Text, MessageKind, const QString &) { messages << Text; });
    for (const QString &name : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(name.toStdString());
        QString text;
        const TEncoding *encoding = nullptr;
        EXPECT_FALSE(LoadDocumentText(name, text, encoding));
        EXPECT_TRUE(text.isEmpty());
        EXPECT_THROW(DecodeFileTextQuiet(name), EFileError);
        EXPECT_TRUE(TryDecodeFileText(name).isEmpty());
    }
    EXPECT_EQ(messages.size(), 2);
}
