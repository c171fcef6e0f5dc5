// Picture sizes from file headers, and loading pictures by their signature.

#include "foundation/proclib.h"
#include "testing/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace foundation;
using testing_support::writeFile;

namespace {

// Highest byte first, as PNG stores numbers: 13 becomes 00 00 00 0D.
QByteArray be32(quint32 V)
{
    QByteArray R;
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        R += char(V >> Shift);
    return R;
}

// Lowest byte first, cut to the given width: 320 in two bytes is 40 01. Higher bytes are dropped
// silently.
QByteArray le(quint32 V, int Bytes)
{
    QByteArray R;
    for (int I = 0; I < Bytes; ++I)
        R += char(V >> (8 * I));
    return R;
}

// The signature and header chunk of a PNG file; enough for its size.
QByteArray pngHeader(quint32 W, quint32 H)
{
    // 13 is the length of the IHDR data: two 4-byte sizes and 5 bytes of format. Those 5 contain
    // zeros, so the length is passed explicitly, or the literal would end at the first one. The
    // checksum is just 0.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(W) + be32(H) +
           QByteArray("\x08\x02\x00\x00\x00", 5) + be32(0);
}

// The size field stays 0, so the tests rely on a reader that does not depend on it.
QByteArray riff(const QByteArray &Chunk)
{
    return "RIFF" + le(0, 4) + "WEBP" + Chunk;
}

class ImageSizeTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;

    QString put(const QString &Name, const QByteArray &Bytes)
    {
        return writeFile(Dir.filePath(Name), Bytes);
    }

    // Lets Qt write a complete file, where a hand-made header would be laborious or too little to
    // decode.
    QString saved(const QString &Name, int W, int H, const char *Format)
    {
        QImage Image(W, H, QImage::Format_RGB32);
        Image.fill(Qt::red);
        const QString Path = Dir.filePath(Name);
        EXPECT_TRUE(Image.save(Path, Format)) << Name.toStdString();
        return Path;
    }
};

TEST_F(ImageSizeTest, EachFormat)
{
    struct Case {
        QString Path;
        int W, H;
    };
    // After the chunk size come a 3-byte frame tag, the start code and then both sizes in 16 bits
    // each.
    QByteArray Lossy = "VP8 " + le(0, 4) + QByteArray(3, 0) + QByteArray("\x9d\x01\x2a", 3) +
                       le(320, 2) + le(240, 2);
    // VP8L: 14-bit width-1 and height-1 packed after the 0x2F signature byte.
    const quint32 W1 = 400 - 1, H1 = 300 - 1;
    // Width takes the low 14 bits and height the next 14: 399 + 299 * 16384 = 4899215.
    const quint32 Bits = W1 | (H1 << 14);
    QByteArray Lossless = "VP8L" + le(0, 4) + QByteArray("\x2f", 1) + le(Bits, 4);
    // The second 4-byte zero holds the flags; both sizes follow as 24-bit values less one, here
    // 999 and 499.
    QByteArray Extended = "VP8X" + le(0, 4) + le(0, 4) + le(1000 - 1, 3) + le(500 - 1, 3);
    const Case Cases[] = {
        {put("a.png", pngHeader(70000, 3)), 70000, 3}, // wider than 16 bits
        {put("b.gif", QByteArray("GIF89a") + le(37, 2) + le(11, 2) + QByteArray(10, 0)), 37, 11},
        {saved("c.bmp", 13, 7, "BMP"), 13, 7},
        {saved("d.jpg", 21, 9, "JPG"), 21, 9},
        {saved("e.JPEG", 5, 6, "JPG"), 5, 6},
        {put("f.webp", riff(Lossy)), 320, 240},
        {put("g.webp", riff(Lossless)), 400, 300},
        {put("h.webp", riff(Extended)), 1000, 500},
    };
    for (const Case &C : Cases) {
        int W = 0, H = 0;
        EXPECT_TRUE(GetImageSize(C.Path, W, H)) << C.Path.toStdString();
        EXPECT_EQ(W, C.W) << C.Path.toStdString();
        EXPECT_EQ(H, C.H) << C.Path.toStdString();
    }
}

TEST_F(ImageSizeTest, TopDownBitmapHasItsRealHeight)
{
    QByteArray Bmp = testing_support::readFile(saved("t.bmp", 4, 3, "BMP"));
    ASSERT_GE(Bmp.size(), 26);
    // The height stands at offset 22 and a negative one means rows stored from the top: -3 is
    // written as FD FF FF FF.
    Bmp.replace(22, 4, le(quint32(-3), 4));
    int W = 0, H = 0;
    EXPECT_TRUE(GetImageSize(put("top.bmp", Bmp), W, H));
    EXPECT_EQ(H, 3);
}

TEST_F(ImageSizeTest, Failures)
{
    int W = 0, H = 0;
    EXPECT_FALSE(GetImageSize(put("x.webp", riff("ABCD" + QByteArray(20, 0))), W, H));
    EXPECT_FALSE(GetImageSize(put("short.png", "\x89PNG"), W, H));
    EXPECT_EQ(W, -1);
    EXPECT_FALSE(GetImageSize(put("bad.jpg", "not a jpeg at all"), W, H));
    // A valid signature with a width and height of 0 still counts as a failure.
    EXPECT_FALSE(GetImageSize(put("zero.gif", QByteArray("GIF89a") + QByteArray(10, 0)), W, H));
    // The bytes are a PNG header, but here the extension decides, unlike in LoadFileToBitmap
    // below.
    EXPECT_FALSE(GetImageSize(put("a.tiff", pngHeader(4, 4)), W, H));
    EXPECT_EQ(W, -1);
    EXPECT_EQ(H, -1);
    EXPECT_FALSE(GetImageSize(Dir.filePath("missing.png"), W, H));
}

TEST_F(ImageSizeTest, LoadFileToBitmapPicksTheDecoderBySignature)
{
    QImage Bitmap;
    // The extension does not matter, the first bytes do.
    const QString Png = saved("pic.png", 6, 4, "PNG");
    QFile::rename(Png, Dir.filePath("pic.dat"));
    EXPECT_TRUE(LoadFileToBitmap(Dir.filePath("pic.dat"), Bitmap));
    EXPECT_EQ(Bitmap.size(), QSize(6, 4));
    EXPECT_TRUE(LoadFileToBitmap(saved("pic.jpg", 3, 2, "JPG"), Bitmap));
    EXPECT_EQ(Bitmap.size(), QSize(3, 2));

    QImage Untouched(1, 1, QImage::Format_RGB32);
    Bitmap = Untouched;
    EXPECT_FALSE(LoadFileToBitmap(put("text.png", "hello there"), Bitmap));
    // Passes the signature test but has no picture data. The failed decoding must leave the
    // caller's 1x1 bitmap as it was, whereas a missing file throws.
    EXPECT_FALSE(LoadFileToBitmap(put("broken.png", pngHeader(5, 5)), Bitmap));
    EXPECT_EQ(Bitmap.size(), QSize(1, 1));
    EXPECT_THROW(LoadFileToBitmap(Dir.filePath("none.png"), Bitmap), std::runtime_error);
}

} // namespace
