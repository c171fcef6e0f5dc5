/*
 * Checks the list of code templates and the popup that offers them. Templates go out through
 * SaveToText or SaveToFile and come back through the matching load, which replaces the list on
 * success and leaves it alone on failure. TemplateToStrings picks templates by the typed prefix,
 * returns the rich-text rows and puts the plain names in the attached popup's CodeStrings. The
 * popup keeps the full set of rows with their images and visibility, and FilterPopupItems fills a
 * list box with the matching ones, so the typed text can shrink again without loss.
 */
#include "editor/EasyTemplates.h"

#include "testing/TestSupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// Makes templates whose other fields derive from the name: "if" gets the description "about if"
// and the two code lines "if {" and "}". The expected row texts further down depend on this
// pattern.
TEasyCodeTemplates makeTemplates(std::initializer_list<const char *> names)
{
    TEasyCodeTemplates t;
    for (const char *n : names) {
        TEasyCodeTemplate &item = t.Add();
        item.Name = QString::fromLatin1(n);
        item.Desc = QStringLiteral("about ") + item.Name;
        item.Code = QStringList{item.Name + QStringLiteral(" {"), QStringLiteral("}")};
    }
    return t;
}

// Gathers the names so that one comparison checks count and order together.
QStringList names(const TEasyCodeTemplates &t)
{
    QStringList r;
    for (int i = 0; i < t.Count(); ++i)
        r << t.Items(i).Name;
    return r;
}

} // namespace

TEST(CodeTemplateFile, RoundTripKeepsAwkwardText)
{
    TEasyCodeTemplates t;
    TEasyCodeTemplate &a = t.Add();
    a.Name = QStringLiteral("it's");
    a.Desc = QStringLiteral("quote ' and caf\u00e9 \u20ac");
    // These lines cover a plain one, a tab followed by control character 1, an empty one that must
    // not vanish, and one of 155 characters that must come back as a single line.
    a.Code = QStringList{QStringLiteral("if (a) {"), QStringLiteral("\t") + QChar(1), QString(),
                         QStringLiteral("} // ") + QString(150, QLatin1Char('x'))};
    // An item without any values must still be written as an item, or the count after loading
    // would be 2 and the third template would move up.
    TEasyCodeTemplate &b = t.Add(); // nothing set at all
    (void)b;
    TEasyCodeTemplate &c = t.Add();
    c.Name = QStringLiteral("exact64");
    c.Code = QStringList{QString(64, QLatin1Char('y'))};

    const QByteArray text = t.SaveToText();
    // Lines end in CR LF, and a quote inside a string is written twice.
    EXPECT_TRUE(
        text.startsWith("object TEasyHolder\r\n  P = <\r\n    item\r\n      Name = 'it''s'"));
    EXPECT_TRUE(text.contains("#1"));
    // Characters outside ASCII are written as decimal codes: the euro sign is U+20AC, which is
    // 8364.
    EXPECT_TRUE(text.contains("#8364"));

    TEasyCodeTemplates back;
    back.LoadFromText(text);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Items(i).Name, t.Items(i).Name) << i;
        EXPECT_EQ(back.Items(i).Desc, t.Items(i).Desc) << i;
        EXPECT_EQ(back.Items(i).Code, t.Items(i).Code) << i;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("templates.dat"));
    t.SaveToFile(file);
    TEasyCodeTemplates fromFile;
    fromFile.LoadFromFile(file);
    EXPECT_EQ(names(fromFile), names(t));

    TEasyCodeTemplates empty;
    // The list starts with one template, so a count of 0 proves that loading replaces the contents
    // and that an empty collection is a valid file.
    TEasyCodeTemplates emptyBack = makeTemplates({"x"});
    emptyBack.LoadFromText(empty.SaveToText());
    EXPECT_EQ(emptyBack.Count(), 0);
}

TEST(CodeTemplateFile, ReadsHandWrittenFormsAndSkipsUnknownProperties)
{
    // This text differs from what SaveToText writes: bare LF line ends, an object name before the
    // class, a string joined with "+" over two lines, and properties the templates do not have,
    // one of them a string list.
    const QByteArray text = "object Holder: TEasyHolder\n"
                            "  Tag = 5\n"
                            "  P = <\n"
                            "    item\n"
                            "      Name = 'a' + \n"
                            "        'b'#9'c'\n"
                            "      Extra = (\n 'x'\n 'y')\n"
                            "      Code.Strings = (\n        'one'\n        '')\n"
                            "    end>\n"
                            "end\n";
    TEasyCodeTemplates t;
    t.LoadFromText(text);
    ASSERT_EQ(t.Count(), 1);
    // 'a' + 'b'#9'c' joins into one string, with #9 as the tab.
    EXPECT_EQ(t.Items(0).Name, QStringLiteral("ab\tc"));
    // The empty string at the end of the list counts as a line of code and is kept.
    EXPECT_EQ(t.Items(0).Code, (QStringList{QStringLiteral("one"), QString()}));

    // Bare values of properties this program does not keep, of every length, on the
    // holder and on an item.
    for (const char *value : {"15", "-120", "+7", "True", "1.5", "tkAbc_def"}) {
        for (const bool onItem : {false, true}) {
            SCOPED_TRACE(std::string(value) + (onItem ? " on an item" : " on the holder"));
            // The unknown property stands right before one that is needed, P on the holder or Name
            // on an item. If skipping took too little or too much of the value, the next property
            // would be misread and the checks below would fail.
            const QByteArray prop = QByteArray("Tag = ") + value + "\n";
            const QByteArray file = "object TEasyHolder\n" + (onItem ? QByteArray() : prop) +
                                    "  P = <\n    item\n" + (onItem ? prop : QByteArray()) +
                                    "      Name = 'n'\n      Code.Strings = (\n 'x')\n"
                                    "    end>\nend\n";
            TEasyCodeTemplates u;
            u.LoadFromText(file);
            ASSERT_EQ(u.Count(), 1);
            EXPECT_EQ(u.Items(0).Name, QStringLiteral("n"));
            EXPECT_EQ(u.Items(0).Code, QStringList{QStringLiteral("x")});
        }
    }
}

// A load either succeeds completely or changes nothing. The text has to be parsed in full before
// the live list is touched.
TEST(CodeTemplateFile, FailedLoadLeavesTemplatesWhole)
{
    // Among these are an empty text, a wrong class name, a string without its closing quote and a
    // character code above 65535, the limit of a QChar. The text cut short has a complete Name
    // before it ends, so a loader that filled the live list as it went would leave "a" behind.
    const char *bad[] = {
        "",
        "not a form",
        "object TOther\n  P = <>\nend\n",
        "object TEasyHolder\n  P = <\n    item\n      Name = 'open\n    end>\nend\n",
        "object TEasyHolder\n  P = <\n    item\n      Name = 'a'\n", // cut short
        "object TEasyHolder\n  P = <\n    item\n      Name = #99999\n    end>\nend\n",
    };
    for (const char *b : bad) {
        TEasyCodeTemplates t = makeTemplates({"keep", "these"});
        EXPECT_THROW(t.LoadFromText(QByteArray(b)), EEasyStreamError) << b;
        EXPECT_EQ(names(t), (QStringList{QStringLiteral("keep"), QStringLiteral("these")})) << b;
    }
    TEasyCodeTemplates t = makeTemplates({"keep"});
    // File errors arrive as the same exception type as format errors, so callers need one handler
    // for both.
    EXPECT_THROW(t.LoadFromFile(QStringLiteral("/nonexistent/templates.dat")), EEasyStreamError);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_THROW(t.SaveToFile(QStringLiteral("/nonexistent/templates.dat")), EEasyStreamError);
}

TEST(CodeTemplateList, PrefixSelectsTemplates)
{
    TEasyCodeTemplates t = makeTemplates({"for", "fore", "if"});
    TEasyPopupWindow popup;
    // The popup has to be attached first, because TemplateToStrings delivers the plain names
    // through it.
    t.PopupWindow = &popup;
    // The result is the row of an exact match, or -1. The objects give the template index behind
    // each row. For "fore" the row is 0 but the template is 1, so the two must not be mixed up.
    struct {
        const char *typed;
        int result;
        QStringList codes;
        std::vector<int> objects;
    } cases[] = {
        {"fo", -1, {"for", "fore"}, {0, 1}},
        {"FOR", 0, {"for"}, {0}},
        {"fore", 0, {"fore"}, {1}},
        {"x", -1, {"for", "fore", "if"}, {0, 1, 2}},
        {"", -1, {"for", "fore", "if"}, {0, 1, 2}},
    };
    // "fo" is a prefix of two names and equals neither, so both are listed with -1. "FOR" equals
    // "for" without regard to case, and then "fore" is left out although it has the same prefix.
    // "x" fits nothing, and the full list is offered instead of an empty one.
    for (const auto &c : cases) {
        QStringList strings;
        std::vector<int> objects;
        EXPECT_EQ(t.TemplateToStrings(strings, objects, QString::fromLatin1(c.typed)), c.result)
            << c.typed;
        EXPECT_EQ(popup.CodeStrings(), c.codes) << c.typed;
        EXPECT_EQ(objects, c.objects) << c.typed;
        ASSERT_EQ(strings.size(), c.codes.size());
    }
    QStringList strings;
    std::vector<int> objects;
    t.TemplateToStrings(strings, objects, QStringLiteral("if"));
    // A row is the description, a bar that starts the next column, and the name in a bold group.
    EXPECT_EQ(strings.first(), QStringLiteral("about if|     {\\b if}"));
}

TEST(CodeTemplateList, ItemTextShowsNameInItsOwnBoldColumn)
{
    TEasyCodeTemplates t = makeTemplates({"div"});
    TEasyRtfPainter p;
    TEasyRtfInfo *h = p.AddRtfString(TEasyCodeTemplates::TemplateToString(t.Items(0)));
    EXPECT_EQ(p.ReadCodeString(0, 2), QStringLiteral("about div"));
    EXPECT_EQ(p.ReadCodeString(0, 3), QStringLiteral("|"));
    EXPECT_EQ(p.ReadCodeString(0, 5), QStringLiteral("div"));
    const TEasyRtfInfo *last = h;
    // The painter splits a row into a linked chain of pieces. The name is the last piece, so the
    // walk to the end reaches the one that must be bold.
    while (last->Next)
        last = last->Next.get();
    EXPECT_TRUE(last->HasStyle(TEasyRtfInfo::Bold));
}

TEST(CodeTemplateList, CustomSortIsStableAndIgnoresCase)
{
    TEasyCodeTemplates t = makeTemplates({"b", "A", "a", "B"});
    t.CustomSort();
    // "A" and "a" compare equal and keep the order they were added in, as do "b" and "B". A
    // case-sensitive sort would give A, B, a, b.
    EXPECT_EQ(names(t), (QStringList{"A", "a", "b", "B"}));
}

TEST(PopupWindowContents, ImageIndexesAndVisibilityGrow)
{
    TEasyPopupWindow w;
    w.SetStrings({"a", "b", "c"});
    // Until the first SetImageIndex there are no indexes, and -1 stands for no image. After that,
    // rows without one of their own read 0.
    EXPECT_EQ(w.GetImageIndex(0), -1);
    w.SetImageIndex(1, 4);
    EXPECT_EQ(w.GetImageIndex(0), 0); // grown with zeros
    EXPECT_EQ(w.GetImageIndex(2), 0); // grown to the item count
    EXPECT_EQ(w.GetImageIndex(3), -1);
    // Setting an index beyond the three strings is allowed and grows the list to reach it, filling
    // the gap at 4 with zero.
    w.SetImageIndex(5, 9);
    EXPECT_EQ(w.GetImageIndex(5), 9);
    EXPECT_EQ(w.GetImageIndex(4), 0);

    // Reading the visibility of a row that was never set gives false and does not fail.
    EXPECT_FALSE(w.GetItemVisible(7));
    w.SetItemVisible(2, true);
    EXPECT_TRUE(w.GetItemVisible(2));
    EXPECT_FALSE(w.GetItemVisible(0));

    TEasyPopupWindow copy;
    w.Width = 123;
    w.SizeAble = false;
    w.DropDownCount = 3;
    copy.Assign(w);
    EXPECT_EQ(copy.Width, 123);
    EXPECT_FALSE(copy.SizeAble);
    EXPECT_EQ(copy.DropDownCount, 3);
    // Assign takes over the settings but not the rows: w still has three strings here.
    EXPECT_TRUE(copy.Strings().isEmpty());
}

TEST(PopupWindowContents, FindItemIgnoresCaseAndBoldOpener)
{
    // The first item carries rich-text codes before its visible text, and "col" must match "Color"
    // behind them. The first match wins: "b" finds "background" before "BORDER", and an empty word
    // finds row 0.
    const QStringList items{"{\\rtf\\b Color}", "background", "BORDER"};
    struct {
        const char *word;
        int index;
    } cases[] = {{"col", 0}, {"b", 1}, {"bor", 2}, {"", 0}, {"z", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(FindPopupItemIn(items, QString::fromLatin1(c.word)), c.index) << c.word;
}

TEST(PopupWindowContents, FilterNarrowsAndWidensKeepingImages)
{
    TEasyPopupWindow popup;
    const QStringList codes{"color", "column-count", "background", "colour", "border"};
    QStringList items;
    for (const QString &c : codes)
        items << QStringLiteral("{\\b ") + c + QStringLiteral("}|prop");
    popup.SetStrings(items);
    popup.CodeStrings() = codes;
    // Images 10 to 14 tell which original row an entry came from after filtering has renumbered
    // the list.
    for (int i = 0; i < codes.size(); ++i)
        popup.SetImageIndex(i, 10 + i);

    TEasyListBox list;
    auto shown = [&list] {
        QStringList r;
        for (int i = 0; i < list.Items().size(); ++i)
            r << list.Painter().ReadCodeString(i, 2);
        return r;
    };
    auto images = [&list] {
        std::vector<int> r;
        for (int i = 0; i < list.Items().size(); ++i)
            r.push_back(list.GetImageIndex(i));
        return r;
    };

    FilterPopupItems(popup, list, QString());
    EXPECT_EQ(shown(), codes);
    EXPECT_EQ(list.RootNodeCount(), 5);

    FilterPopupItems(popup, list, QStringLiteral("CO"));
    EXPECT_EQ(shown(), (QStringList{"color", "column-count", "colour"}));
    // "colour" is now row 2 of the list box but keeps image 13 from popup row 3. Images have to be
    // carried over by popup row, not by list row.
    EXPECT_EQ(images(), (std::vector<int>{10, 11, 13}));

    FilterPopupItems(popup, list, QStringLiteral("colo"));
    EXPECT_EQ(shown(), (QStringList{"color", "colour"}));
    EXPECT_EQ(list.RootNodeCount(), 2);
    // Visibility is kept by popup row, where 1 is "column-count".
    EXPECT_FALSE(popup.GetItemVisible(1));

    // "b" does not extend "colo", so the filter must start again from all the popup's rows.
    // Searching just those still shown would find nothing.
    FilterPopupItems(popup, list, QStringLiteral("b"));
    EXPECT_EQ(shown(), (QStringList{"background", "border"}));

    // Deleting the typed characters brings everything back in order.
    FilterPopupItems(popup, list, QString());
    EXPECT_EQ(shown(), codes);
    EXPECT_EQ(images(), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_TRUE(popup.FChanged);

    // With no match the list box is left empty, unlike TemplateToStrings, which then offers all
    // templates.
    FilterPopupItems(popup, list, QStringLiteral("nothing"));
    EXPECT_EQ(list.RootNodeCount(), 0);
    EXPECT_TRUE(list.Items().isEmpty());
}
