/*
 * Checks the record of which commands were used, kept as one bit per known command and handed out
 * as compressed Base64 text. The tests record commands by name, compare the raw bits with an
 * expected array of 41 bytes, and unpack the text to see that it carries the same bits. The record
 * is static and shared by the whole process, so each test starts and ends with a reset.
 */
#include "foundation/stat_actions.h"

#include <gtest/gtest.h>

#include <zlib.h>

using foundation::TActionUse;

namespace {

// Undoes GetUsageString. On failure it returns a readable text that cannot equal the 41 expected
// bytes, so the comparison fails and shows why.
QByteArray inflateUsage(const QString &text)
{
    const QByteArray packed = QByteArray::fromBase64(text.toLatin1());
    QByteArray out(1024, 0);
    // Holds the room available before the call and the unpacked length after it, which is then
    // used to cut the buffer.
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                   reinterpret_cast<const Bytef *>(packed.constData()),
                   uLong(packed.size())) != Z_OK)
        return QByteArray("inflate failed");
    out.truncate(qsizetype(size));
    return out;
}

class ActionUseTest : public ::testing::Test {
protected:
    void SetUp() override { TActionUse::Reset(); }
    void TearDown() override { TActionUse::Reset(); }
};

// Unknown names are ignored without an error. With no bit set the result is an empty text, not 41
// packed zero bytes.
TEST_F(ActionUseTest, NothingRecordedGivesAnEmptyText)
{
    TActionUse::IncUsage("ActNoSuchCommand");
    TActionUse::IncUsage("ActUserTool2"); // only the first user tool is known
    TActionUse::IncUsage("actfilenew");   // names compare exactly
    TActionUse::IncUsage(QString());      // reserved positions cannot be hit
    EXPECT_EQ(TActionUse::GetUsageString(), QString());
}

TEST_F(ActionUseTest, BitsLandAtTheCommandsPositions)
{
    struct Case {
        const char *name;
        int byte;
        int bit;
    };
    // A command at position p has bit p % 8 of byte p / 8, lowest bit first. ActProjectOpenFTP is
    // at 40 * 8 + 6 = 326, the last position; ActAbout at 67 and ActSaveFileList at 70 lie close
    // around the two reserved ones.
    const Case cases[] = {
        {"ActFileNew", 0, 0},         {"ActUserTool1", 10, 6}, {"ActTabRows2", 39, 6},
        {"ActProjectOpenFTP", 40, 6}, {"ActAbout", 8, 3},      {"ActSaveFileList", 8, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TActionUse::Reset();
        TActionUse::IncUsage(c.name);
        // The second call must leave the bit set: it is a flag, neither a counter nor a toggle.
        TActionUse::IncUsage(c.name);
        QByteArray expected(41, 0);
        expected[c.byte] = char(1 << c.bit);
        EXPECT_EQ(TActionUse::UsageBits(), expected);
        EXPECT_EQ(inflateUsage(TActionUse::GetUsageString()), expected);
    }
}

TEST_F(ActionUseTest, UsageTextIsDeflatedBase64OfTheBits)
{
    for (int i = 0; i < 3; ++i)
        TActionUse::IncUsage("ActFileNew");
    QByteArray expected(41, 0);
    expected[0] = 1;
    const QString text = TActionUse::GetUsageString();
    EXPECT_EQ(inflateUsage(text), expected);

    // Byte for byte what zlib makes of the bits at its default level.
    uLongf size = compressBound(41);
    QByteArray packed(qsizetype(size), 0);
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                        reinterpret_cast<const Bytef *>(expected.constData()), 41,
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    packed.truncate(qsizetype(size));
    EXPECT_EQ(text, QString::fromLatin1(packed.toBase64()));
    // The text must stay on one line, without the line breaks some Base64 encoders insert.
    EXPECT_FALSE(text.contains('\n'));
}

TEST_F(ActionUseTest, EveryKnownCommandRecordsItsOwnBit)
{
    const QStringList &known = TActionUse::KnownActions();
    ASSERT_EQ(known.size(), 327);
    EXPECT_TRUE(known.at(68).isEmpty());
    EXPECT_TRUE(known.at(69).isEmpty());
    // The loop also passes the two empty names, which must not set the reserved bits.
    for (const QString &name : known)
        TActionUse::IncUsage(name);
    QByteArray expected(41, char(0xFF));
    expected[8] = char(0xFF & ~(1 << 4) & ~(1 << 5)); // 68 and 69 stay clear
    expected[40] = char(0x7F);                        // 327 bits end in the last byte
    EXPECT_EQ(TActionUse::UsageBits(), expected);
    EXPECT_EQ(inflateUsage(TActionUse::GetUsageString()), expected);
}

} // namespace
