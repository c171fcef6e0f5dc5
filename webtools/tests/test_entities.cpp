// Characters and entities: the entity file read into the map and the table,
// conversion both ways limited to text content and attribute values, the
// document's code page deciding what must become a reference, and the
// Special Characters window.

#include "webtools/charmap/entities.h"
#include "webtools/charmap/frmChar.h"

#include "foundation/myunicode.h"
#include "testing/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace webtools;

namespace {

const TEntityTable &programTable()
{
    static const TEntityTable table = [] {
        TEntityTable t;
        EXPECT_TRUE(t.Load(testing_support::dataDir() + QStringLiteral("/entities.ini")));
        return t;
    }();
    return table;
}

QString convert(const QString &Text, bool ToChars, const foundation::TEncoding *Encoding = nullptr)
{
    return ConvertEntitiesInMarkup(Text, 0, int(Text.size()), ToChars, programTable(), Encoding)
        .Text;
}

const foundation::TEncoding *cp1252()
{
    return foundation::TEncoding::GetEncoding(1252);
}

} // namespace

TEST(EntityConversion, OnlyTextAndAttributeValuesChange)
{
    struct Case {
        const char *Text;
        const char *Entities;
    } cases[] = {
        {"<p title=\"café\">café & crème</p>",
         "<p title=\"caf&eacute;\">caf&eacute; &amp; cr&egrave;me</p>"},
        // Code keeps its characters: scripts, styles, comments, CDATA,
        // processing instructions, tag and attribute names.
        {"<script>if (a < b && c) s = 'é';</script>é",
         "<script>if (a < b && c) s = 'é';</script>&eacute;"},
        {"<STYLE>a::after { content: \"©\" }</STYLE>",
         "<STYLE>a::after { content: \"©\" }</STYLE>"},
        {"<!-- © é -->©", "<!-- © é -->&copy;"},
        {"<![CDATA[ é ]]>é", "<![CDATA[ é ]]>&eacute;"},
        {"<?php echo \"é\"; ?>", "<?php echo \"é\"; ?>"},
        {"<x-é data-é='é'>", "<x-é data-é='&eacute;'>"},
        // Existing references stay as they are; bare ones are escaped once.
        {"&amp; &copy; &#169; AT&T", "&amp; &copy; &#169; AT&amp;T"},
        {"a < b > c", "a &lt; b &gt; c"},
        {"<a href=x?a=1&b=2>", "<a href=x?a=1&amp;b=2>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(QString::fromUtf8(c.Text), false).toStdString(), c.Entities) << c.Text;
}

TEST(EntityConversion, ToCharactersKeepsWhatMarkupNeeds)
{
    struct Case {
        const char *Text;
        const char *Chars;
    } cases[] = {
        {"caf&eacute; &#233; &#xE9; &#XE9;", "café é é é"},
        // These would turn text into markup or end an attribute value.
        {"&lt;b&gt; &amp;amp; &quot;&#39;&#60;", "&lt;b&gt; &amp;amp; &quot;&#39;&#60;"},
        {"<a title=\"&quot;&eacute;&quot;\">", "<a title=\"&quot;é&quot;\">"},
        {"<script>x = '&eacute;'</script>&euro;", "<script>x = '&eacute;'</script>€"},
        {"&#128512; &#0; &#xD800; &nosuch; &eacute", "😀 &#0; &#xD800; &nosuch; &eacute"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(QString::fromUtf8(c.Text), true).toStdString(), c.Chars) << c.Text;
}

// A range converts with the state of the text before it: a selection that
// starts inside a script or a tag changes nothing there.
TEST(EntityConversion, RangeKnowsWhereItStarts)
{
    const QString text = QStringLiteral("<script>var s = 'é';</script><p>é</p>");
    const int from = int(text.indexOf(u'v'));
    const TEntityConversion c =
        ConvertEntitiesInMarkup(text, from, int(text.size()), false, programTable(), nullptr);
    EXPECT_EQ(c.Text, QStringLiteral("var s = 'é';</script><p>&eacute;</p>"));
    EXPECT_EQ(c.Changed, 1);
    // A range ending inside a reference leaves it whole.
    const QString ref = QStringLiteral("x &amp; y");
    EXPECT_EQ(ConvertEntitiesInMarkup(ref, 0, 4, false, programTable(), nullptr).Text,
              QStringLiteral("x &a"));
}

TEST(EntityConversion, CodePageDecides)
{
    // Into entities: what the code page cannot hold becomes a numeric
    // reference when no named one exists.
    EXPECT_EQ(convert(QStringLiteral("é Ж 😀"), false, cp1252()),
              QStringLiteral("&eacute; &#1046; &#128512;"));
    EXPECT_EQ(convert(QStringLiteral("Ж 😀"), false, foundation::TEncoding::UTF8()),
              QStringLiteral("Ж 😀"));
    // Into characters: refused as a whole when one does not fit.
    const QString text = QStringLiteral("&eacute; &alpha; &euro;");
    const TEntityConversion c =
        ConvertEntitiesInMarkup(text, 0, int(text.size()), true, programTable(), cp1252());
    EXPECT_EQ(c.Unencodable, QStringLiteral("&alpha;"));
    EXPECT_EQ(c.Text, text);
    EXPECT_EQ(c.Changed, 0);
    EXPECT_EQ(convert(text, true, foundation::TEncoding::UTF8()), QStringLiteral("é α €"));
}

TEST(EntityConversion, WholeTableRoundTrips)
{
    const TEntityTable &table = programTable();
    ASSERT_GE(table.Pairs().size(), 250);
    int protectedCount = 0;
    for (const auto &[code, entity] : table.Pairs()) {
        const QString ch = QString(QChar(code));
        const QString chars = convert(entity, true);
        const bool markup = QStringLiteral("&<>\"'").contains(ch);
        if (markup) {
            ++protectedCount;
            EXPECT_EQ(chars, entity);
        } else {
            EXPECT_EQ(chars, ch) << entity.toStdString();
        }
        EXPECT_EQ(convert(chars, false), entity) << entity.toStdString();
        EXPECT_EQ(convert(QStringLiteral("<p title=\"") + chars + QStringLiteral("\">"), false),
                  QStringLiteral("<p title=\"") + entity + QStringLiteral("\">"));
    }
    EXPECT_EQ(protectedCount, 4);
}

TEST(EntityTable, FileFormatAndMissingFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("entities.ini"));
    testing_support::writeFile(file, "[General]\r\n169=&copy;|Copyright\r\nabc=plain\r\n"
                                     "[Replacement]\r\n233=&eacute;\r\n233=&#233;\r\nx=&y;\r\n");
    const QList<TCharMapItem> items = LoadCharMapSection(file, QStringLiteral("General"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Char, QStringLiteral("©"));
    EXPECT_EQ(items[0].Entity, QStringLiteral("&copy;"));
    EXPECT_EQ(items[1].Char, QString(QChar(0)));
    EXPECT_TRUE(items[1].Entity.isEmpty());
    EXPECT_EQ(items[1].Description, QStringLiteral("plain"));
    TEntityTable table;
    EXPECT_TRUE(table.Load(file));
    // The first pair of a character converts; later ones still read back.
    EXPECT_EQ(table.EntityOf(233), QStringLiteral("&eacute;"));
    EXPECT_EQ(
        ConvertEntitiesInMarkup(QStringLiteral("&#233;&eacute;"), 0, 14, true, table, nullptr).Text,
        QStringLiteral("éé"));
    EXPECT_FALSE(table.Load(dir.filePath(QStringLiteral("none.ini"))));
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(
        LoadCharMapSection(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("General"))
            .isEmpty());
}

TEST(CharMapWindow, GridRowsFollowTheItems)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("entities.ini"));
    QByteArray text = "[General]\r\n";
    for (int i = 0; i < 30; ++i)
        text += QByteArray::number(0x3B1 + i) + "=&#" + QByteArray::number(0x3B1 + i) + ";|Item " +
                QByteArray::number(i) + "\r\n";
    testing_support::writeFile(file, text);
    TfmChar window;
    const int cols = window.CharMap->columnCount();
    window.LoadCategory(QStringLiteral("General"), file);
    EXPECT_EQ(window.ItemCount(), 30);
    EXPECT_EQ(window.CharMap->rowCount(), (30 + cols - 1) / cols);
    EXPECT_EQ(window.lvCharMap->topLevelItemCount(), 30);
    EXPECT_TRUE(window.SelectCell(29 % cols, 29 / cols));
    EXPECT_EQ(window.lbDescription->text(), QStringLiteral("Item 29"));
    EXPECT_EQ(window.lvCharMap->currentItem()->text(1), QStringLiteral("&#974;"));
    EXPECT_FALSE(window.SelectCell(30 % cols, 30 / cols));
    EXPECT_EQ(window.lbDescription->text(), QStringLiteral("Item 29"));
}
