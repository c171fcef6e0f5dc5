/*
 * Checks how collections of objects are written to XML and read back, down to the exact bytes. The
 * sample classes register each property by name with a pointer to its field, and that one
 * registration serves writing, reading and the DTD. Collections pass their item class to the base,
 * so reading can create the items it meets, and nested collections or objects are handled as
 * properties of an item. Most tests write a value, compare the text, read it into a fresh object
 * and compare again. The later ones cover variants, arrays and objects that supply their own
 * element text.
 */
#include "foundation/XMLVariants.h"
#include "foundation/XMLWorks2.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// ---- the snippet library's classes, as the library keeps them ----

class TSnippetCollectionItem : public TXMLCollectionItem {
public:
    QString CallWord, Contents1, Contents1Ex, Contents2, Contents2Ex, Title;
    int ShCut = 0;
    QString ClassName() const override { return "TSnippetCollectionItem"; }
    // Binds each element name to a field of this very item. The order of the calls has no effect
    // on the file, so a new property can be added anywhere, but its name decides where it is
    // written.
    void DefineProperties(TXMLProperties &p) override
    {
        // Registered out of order: the file is written in name order.
        p.String("Title", &Title);
        p.Integer("ShCut", &ShCut);
        p.String("Contents2Ex", &Contents2Ex);
        p.String("Contents2", &Contents2);
        p.String("Contents1Ex", &Contents1Ex);
        p.String("Contents1", &Contents1);
        p.String("CallWord", &CallWord);
    }
};

// The item class given to the base decides what Add creates. The cast in AddSnippet relies on it
// and must name the same class.
class TSnippetCollection : public TXMLCollection {
public:
    TSnippetCollection() : TXMLCollection(XMLItemClass<TSnippetCollectionItem>()) {}
    QString ClassName() const override { return "TSnippetCollection"; }
    TSnippetCollectionItem *AddSnippet() { return static_cast<TSnippetCollectionItem *>(Add()); }
};

class TFolderCollection;

// A folder holds snippets and further folders, so its class and its collection's class need each
// other. That is why the collection is only declared above and held here by pointer.
class TFolderCollectionItem : public TXMLCollectionItem {
public:
    TFolderCollectionItem();
    ~TFolderCollectionItem() override;
    bool Expanded = false;
    TSnippetCollection Snippets;
    std::unique_ptr<TFolderCollection> SubFolders;
    QString Title;
    QString ClassName() const override { return "TFolderCollectionItem"; }
    void DefineProperties(TXMLProperties &p) override;
};

class TFolderCollection : public TXMLCollection {
public:
    TFolderCollection() : TXMLCollection(XMLItemClass<TFolderCollectionItem>()) {}
    QString ClassName() const override { return "TFolderCollection"; }
    TFolderCollectionItem *AddFolder() { return static_cast<TFolderCollectionItem *>(Add()); }
    TFolderCollectionItem *Folder(int i) const { return ItemAs<TFolderCollectionItem>(i); }
};

// The constructor and destructor stand here because creating and deleting SubFolders needs the
// complete collection class. A new folder gets an empty collection, so the nesting stops after one
// level until folders are added.
TFolderCollectionItem::TFolderCollectionItem() : SubFolders(new TFolderCollection) {}
TFolderCollectionItem::~TFolderCollectionItem() = default;
void TFolderCollectionItem::DefineProperties(TXMLProperties &p)
{
    p.String("Title", &Title);
    // Only lends the pointer: the collection stays owned by the folder, and reading fills the
    // object that is already there.
    p.Object("SubFolders", SubFolders.get());
    p.Object("Snippets", &Snippets);
    p.Boolean("Expanded", &Expanded);
}

// ---- the macro store's classes ----

const QStringList kOperations = {"oprNone", "oprInsert", "oprDelete", "oprNavigate"};

class TMacroOpCollectionItem : public TXMLCollectionItem {
public:
    // Plain numbers, also for the two properties registered as enumerations, whose names come from
    // kOperations.
    int prCode = 0, prOperation = 0;
    QString prDataAData, prDataAString;
    int prDataCode = 0, prDataCurPtX = 0, prDataCurPtY = 0, prDataCurSelType = 0, prDataLen = 0;
    int prDataPtX = 0, prDataPtY = 0, prDataSel = 0, prDataSelType = 0, prMultiCharUndo = 0;
    int prPPointX = 0, prPPointY = 0;
    bool prDataCurEndOfLine = false, prDataIsNil = false, prLock = false, prPPointIsNil = false;
    bool prSingleOp = false;
    QString ClassName() const override { return "TMacroOpCollectionItem"; }
    // Registered in reverse name order, which lets the macro test below prove that the writer
    // sorts the names itself.
    void DefineProperties(TXMLProperties &p) override
    {
        p.Boolean("prSingleOp", &prSingleOp);
        p.Integer("prPPointY", &prPPointY);
        p.Integer("prPPointX", &prPPointX);
        p.Boolean("prPPointIsNil", &prPPointIsNil);
        p.Enumeration("prOperation", &prOperation, kOperations);
        p.Integer("prMultiCharUndo", &prMultiCharUndo);
        p.Boolean("prLock", &prLock);
        p.Integer("prDataSelType", &prDataSelType);
        p.Integer("prDataSel", &prDataSel);
        p.Integer("prDataPtY", &prDataPtY);
        p.Integer("prDataPtX", &prDataPtX);
        p.Integer("prDataLen", &prDataLen);
        p.Boolean("prDataIsNil", &prDataIsNil);
        p.Integer("prDataCurSelType", &prDataCurSelType);
        p.Integer("prDataCurPtY", &prDataCurPtY);
        p.Integer("prDataCurPtX", &prDataCurPtX);
        p.Boolean("prDataCurEndOfLine", &prDataCurEndOfLine);
        p.Integer("prDataCode", &prDataCode);
        p.String("prDataAString", &prDataAString);
        p.String("prDataAData", &prDataAData);
        p.Enumeration("prCode", &prCode, kOperations);
    }
};

class TMacroOpCollection : public TXMLCollection {
public:
    TMacroOpCollection() : TXMLCollection(XMLItemClass<TMacroOpCollectionItem>()) {}
    QString ClassName() const override { return "TMacroOpCollection"; }
};

class TMacrosCollectionItem : public TXMLCollectionItem {
public:
    // Held by value, unlike SubFolders above, because the class of the operations is complete at
    // this point and does not contain macros.
    TMacroOpCollection prMacrosList;
    bool prSaveAfterExec = false;
    int prShortCut = 0;
    QString prTitle;
    QString ClassName() const override { return "TMacrosCollectionItem"; }
    void DefineProperties(TXMLProperties &p) override
    {
        p.String("prTitle", &prTitle);
        p.Integer("prShortCut", &prShortCut);
        p.Boolean("prSaveAfterExec", &prSaveAfterExec);
        p.Object("prMacrosList", &prMacrosList);
    }
};

class TMacrosCollection : public TXMLCollection {
public:
    TMacrosCollection() : TXMLCollection(XMLItemClass<TMacrosCollectionItem>()) {}
    QString ClassName() const override { return "TMacrosCollection"; }
};

// ---- an item with every other kind of value ----

class TSampleCollectionItem : public TXMLCollectionItem {
public:
    // One field for each kind of property that the library and macro classes do not use.
    double Ratio = 0;
    QDateTime Stamp;
    QDate Day;
    QTime At;
    int Colour = 0;
    qint64 Big = 0;
    QChar Mark;
    QStringList Names;
    QVariant Extra;
    QString Raw;
    QString ClassName() const override { return "TSampleCollectionItem"; }
    // Each kind has its own written form. XMLString is the one that puts its text into the file as
    // markup without escaping, so Raw must itself be well-formed.
    void DefineProperties(TXMLProperties &p) override
    {
        p.Float("Ratio", &Ratio);
        p.DateTime("Stamp", &Stamp);
        p.Date("Day", &Day);
        p.Time("At", &At);
        p.RGBColor("Colour", &Colour);
        p.Int64("Big", &Big);
        p.Char("Mark", &Mark);
        p.StringList("Names", &Names);
        p.Variant("Extra", &Extra);
        p.XMLString("Raw", &Raw);
    }
};

class TSampleCollection : public TXMLCollection {
public:
    TSampleCollection() : TXMLCollection(XMLItemClass<TSampleCollectionItem>()) {}
    QString ClassName() const override { return "TSampleCollection"; }
};

// Compares two folder trees level by level and calls itself for the subfolders. The counts are
// asserted before the loops so that no item is fetched that one side lacks. A failed assertion
// leaves only the current call; the levels above go on comparing.
void expectSameFolders(const TFolderCollection &a, const TFolderCollection &b)
{
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const auto *x = a.Folder(i);
        const auto *y = b.Folder(i);
        EXPECT_EQ(x->Title, y->Title);
        EXPECT_EQ(x->Expanded, y->Expanded);
        ASSERT_EQ(x->Snippets.Count(), y->Snippets.Count());
        for (int k = 0; k < x->Snippets.Count(); ++k) {
            const auto *s = x->Snippets.ItemAs<TSnippetCollectionItem>(k);
            const auto *t = y->Snippets.ItemAs<TSnippetCollectionItem>(k);
            EXPECT_EQ(s->Title, t->Title);
            EXPECT_EQ(s->CallWord, t->CallWord);
            EXPECT_EQ(s->Contents1, t->Contents1);
            EXPECT_EQ(s->Contents1Ex, t->Contents1Ex);
            EXPECT_EQ(s->Contents2, t->Contents2);
            EXPECT_EQ(s->Contents2Ex, t->Contents2Ex);
            EXPECT_EQ(s->ShCut, t->ShCut);
        }
        expectSameFolders(*x->SubFolders, *y->SubFolders);
    }
}

} // namespace

TEST(XMLWorks2, TagNames)
{
    // The tag is the class name without its leading T and without the ending Collection or
    // CollectionItem; the collection's own tag adds "-list". A name with neither ending leaves
    // nothing, so TPlain gives an empty item tag.
    struct Case {
        const char *className, *collectionTag, *itemTag;
    } cases[] = {
        {"TFolderCollection", "Folder-list", "Folder"},
        {"TMacrosCollection", "Macros-list", "Macros"},
        {"TXMLCollection", "XML-list", "XML"},
        {"TSnippetCollectionItem", "Snippet-list", "Snippet"},
        {"TMacroOpCollectionItem", "MacroOp-list", "MacroOp"},
        {"TPlain", "-list", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CollectionTagName(c.className), c.collectionTag) << c.className;
        EXPECT_EQ(ItemTagName(c.className), c.itemTag) << c.className;
    }
}

TEST(XMLWorks2, EscapingRules)
{
    // Markup characters and several other signs become hexadecimal references, while quotes,
    // accented letters and Japanese characters stay. An emoji is written as two references, one
    // for each UTF-16 half. Blanks at either end are escaped because reading trims literal ones;
    // line breaks and blanks inside the text stay as they are.
    struct Case {
        QString plain;
        const char *escaped;
    } cases[] = {
        {"a<b & c", "a&#x3C;b &#x26; c"},
        {QString::fromUtf8("5 \xE2\x82\xAC"), "5 &#x20AC;"},
        {"=+$|~`", "&#x3D;&#x2B;&#x24;&#x7C;&#x7E;&#x60;"},
        {"say \"it's\"", "say \"it's\""},
        {QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5"), "caf\xC3\xA9 \xE6\x97\xA5"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "&#xD83D;&#xDE00;"},
        {"  two\r\nlines\t ", "&#x20;&#x20;two\r\nlines&#x09;&#x20;"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(XMLEscapeUnicode(c.plain), QString::fromUtf8(c.escaped)) << c.escaped;
        // Whatever the written form, reading must give back the exact text, including the blanks
        // at its ends.
        EXPECT_EQ(XMLUnescape(XMLEscapeUnicode(c.plain)), c.plain) << c.escaped;
    }
    EXPECT_EQ(XMLEscape8Bit("True"), "True");
    EXPECT_EQ(XMLEscape8Bit("a&b c"), "a&#x26;b c");
    // Literal blanks around a value are trimmed; CDATA is taken as it is.
    EXPECT_EQ(XMLUnescape("  a&#x41; \r\n"), "aA");
    EXPECT_EQ(XMLUnescape("<![CDATA[ <x> ]]>"), " <x> ");
    EXPECT_EQ(XMLUnescape("&#x20AC;", false), "&#x20AC;"); // four digits: Unicode rule only
    // A reference needs enough digits: with one digit or none it is left in the text as it stands.
    EXPECT_EQ(XMLUnescape("&#x4;&#x;"), "&#x4;&#x;");
}

TEST(XMLWorks2, ElementScannerSkipsNestedElementsOfTheSameName)
{
    const QString text = "<a><b><a>1</a><a><a>2</a></a></b></a><a>3</a>";
    // Each call starts at pos and moves it behind the closing tag it used, so repeated calls walk
    // through the elements. When nothing more is found, pos becomes -1, which tells the end apart
    // from an element that is merely empty.
    qsizetype pos = 0;
    EXPECT_EQ(XMLElementText(text, pos, "a"), "<b><a>1</a><a><a>2</a></a></b>");
    EXPECT_EQ(XMLElementText(text, pos, "a"), "3");
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(XMLElementText(text, pos, "a"), "");
    EXPECT_EQ(pos, -1);
    pos = 0;
    // Two openings and one closing: the closing belongs to the inner element, so the outer one has
    // no end and counts as not found.
    EXPECT_EQ(XMLElementText("<a><a></a>", pos, "a"), ""); // no matching closing
    EXPECT_EQ(pos, -1);
    pos = 0;
    EXPECT_EQ(XMLTextBetween("x[1]y[2]", pos, "[", "]"), "1");
    // Just behind the closing bracket, ready for the next call.
    EXPECT_EQ(pos, 4);
}

TEST(XMLWorks2, LibraryFileForm)
{
    QTemporaryDir dir;
    TFolderCollection lib;
    // An empty collection still writes its declaration and root element, with no line break
    // between or after them.
    lib.SaveToFile(dir.filePath("library.xml"));
    EXPECT_EQ(readFile(dir.filePath("library.xml")),
              "<?xml version = \"1.0\"?><Folder-list></Folder-list>");

    auto *folder = lib.AddFolder();
    folder->Title = "Web";
    folder->Expanded = true;
    auto *s = folder->Snippets.AddSnippet();
    s->Title = "a<b & c";
    s->CallWord = "cw";
    s->Contents1 = QString::fromUtf8("\xE2\x82\xAC");
    s->ShCut = 16451;
    lib.SaveToFile(dir.filePath("library.xml"));
    // A CR LF follows every closing tag of a property or an item, but no opening tag, and neither
    // the declaration nor the root's closing tag. Empty strings and an empty SubFolders are
    // written as empty elements and not left out. The properties come in name order, from CallWord
    // to Title, although they were registered the other way round.
    const QByteArray expected = "<?xml version = \"1.0\"?><Folder-list><Folder>"
                                "<Expanded>True</Expanded>\r\n"
                                "<Snippets><Snippet><CallWord>cw</CallWord>\r\n"
                                "<Contents1>&#x20AC;</Contents1>\r\n"
                                "<Contents1Ex></Contents1Ex>\r\n"
                                "<Contents2></Contents2>\r\n"
                                "<Contents2Ex></Contents2Ex>\r\n"
                                "<ShCut>16451</ShCut>\r\n"
                                "<Title>a&#x3C;b &#x26; c</Title>\r\n"
                                "</Snippet>\r\n"
                                "</Snippets>\r\n"
                                "<SubFolders></SubFolders>\r\n"
                                "<Title>Web</Title>\r\n"
                                "</Folder>\r\n"
                                "</Folder-list>";
    EXPECT_EQ(readFile(dir.filePath("library.xml")), expected);
}

TEST(XMLWorks2, LibraryRoundTripKeepsNestingAndWhitespace)
{
    QTemporaryDir dir;
    TFolderCollection lib;
    // Each top folder gets a chain of two subfolders, with a snippet in each of the two. The
    // values are chosen to upset a reader that trims text or looks for tags without regard to
    // escaping.
    for (int f = 0; f < 2; ++f) {
        auto *top = lib.AddFolder();
        top->Title = QString("Top %1").arg(f);
        top->Expanded = f == 0;
        auto *mid = top->SubFolders->AddFolder();
        mid->Title = "  Folder  "; // blanks at both ends
        auto *deep = mid->SubFolders->AddFolder();
        deep->Title = "<Folder>"; // looks like a tag
        auto *s = deep->Snippets.AddSnippet();
        s->Title = "\tindented";
        // Begins and ends with line breaks. They survive only because the writer escapes blanks at
        // the ends, which reading would otherwise trim.
        s->Contents1 = "\r\n  <div>\r\n    ${cursor}\r\n  </div>\r\n\r\n";
        // Looks like a CDATA section but is ordinary text. Its opening bracket is escaped in the
        // file, so the reader must not unpack it.
        s->Contents1Ex = "<![CDATA[ not cdata ]]>";
        // Contains the text of a closing tag, which would end the snippet early if it were written
        // unescaped.
        s->Contents2 = QString::fromUtf8("\xF0\x9F\x98\x80 \xE2\x82\xAC & </Snippet>");
        s->Contents2Ex = " ";
        s->CallWord = "div";
        s->ShCut = -1;
        mid->Snippets.AddSnippet()->Title = "second";
    }
    const QString file = dir.filePath("library.xml");
    lib.SaveToFile(file);

    TFolderCollection back;
    back.LoadFromFile(file);
    expectSameFolders(lib, back);
    ASSERT_EQ(back.Count(), 2);
    // The title that looks like a tag has neither opened a folder of its own nor shifted the ones
    // around it.
    EXPECT_EQ(back.Folder(0)->SubFolders->Folder(0)->SubFolders->Folder(0)->Title, "<Folder>");
    EXPECT_EQ(back.Folder(1)->SubFolders->Folder(0)->Snippets.Count(), 1);

    // Writing what was read gives the same bytes.
    back.SaveToFile(dir.filePath("again.xml"));
    EXPECT_EQ(readFile(dir.filePath("again.xml")), readFile(file));
}

TEST(XMLWorks2, MacrosRoundTripInNameOrder)
{
    TMacrosCollection macros;
    auto *m = static_cast<TMacrosCollectionItem *>(macros.Add());
    m->prTitle = "Wrap & go";
    m->prShortCut = 24661;
    m->prSaveAfterExec = true;
    for (int i = 0; i < 3; ++i) {
        auto *op = static_cast<TMacroOpCollectionItem *>(m->prMacrosList.Add());
        // Gives the codes 1, 2, 3 and the operations 3, 2, 1, so that two enumeration fields mixed
        // up in reading would show in the first and last item.
        op->prCode = 1 + i % 3;
        op->prOperation = 3 - i;
        // The middle operation holds nothing but a line break, a value that would vanish if its
        // blanks were not escaped.
        op->prDataAString = i == 1 ? "\r\n" : QString("x%1").arg(i);
        op->prDataPtX = -i;
        op->prLock = i == 2;
        op->prSingleOp = true;
    }
    const QString xml = macros.XML();
    // XML returns the root element without the declaration; the enumeration value 1 appears by its
    // name.
    EXPECT_TRUE(xml.startsWith("<Macros-list><Macros><prMacrosList><MacroOp><prCode>oprInsert"))
        << xml.toStdString();
    // MacroOp properties in name order, prCode first and prSingleOp last.
    const QStringList order = {"prCode",          "prDataAData",        "prDataAString",
                               "prDataCode",      "prDataCurEndOfLine", "prDataCurPtX",
                               "prDataCurPtY",    "prDataCurSelType",   "prDataIsNil",
                               "prDataLen",       "prDataPtX",          "prDataPtY",
                               "prDataSel",       "prDataSelType",      "prLock",
                               "prMultiCharUndo", "prOperation",        "prPPointIsNil",
                               "prPPointX",       "prPPointY",          "prSingleOp"};
    qsizetype last = -1;
    for (const QString &name : order) {
        // Finds the first operation's element. The brackets belong to the search, as prDataSel
        // alone would also be found in prDataSelType.
        const qsizetype at = xml.indexOf("<" + name + ">");
        EXPECT_GT(at, last) << name.toStdString();
        last = at;
    }

    TMacrosCollection back;
    // The declaration is put in front by hand, as a file would have it; SetXML passes over it.
    back.SetXML("<?xml version = \"1.0\"?>" + xml);
    ASSERT_EQ(back.Count(), 1);
    const auto *b = back.ItemAs<TMacrosCollectionItem>(0);
    EXPECT_EQ(b->prTitle, "Wrap & go");
    EXPECT_EQ(b->prShortCut, 24661);
    EXPECT_TRUE(b->prSaveAfterExec);
    ASSERT_EQ(b->prMacrosList.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto *x = m->prMacrosList.ItemAs<TMacroOpCollectionItem>(i);
        const auto *y = b->prMacrosList.ItemAs<TMacroOpCollectionItem>(i);
        EXPECT_EQ(y->prCode, x->prCode);
        EXPECT_EQ(y->prOperation, x->prOperation);
        EXPECT_EQ(y->prDataAString, x->prDataAString);
        EXPECT_EQ(y->prDataPtX, x->prDataPtX);
        EXPECT_EQ(y->prLock, x->prLock);
        EXPECT_EQ(y->prSingleOp, x->prSingleOp);
    }
    EXPECT_EQ(back.XML(), xml);
}

TEST(XMLWorks2, ReadingTolerance)
{
    QTemporaryDir dir;
    TFolderCollection lib;
    lib.AddFolder();
    // A missing file is no error but reads as an empty collection. The folder added before shows
    // that the old items are dropped.
    lib.LoadFromFile(dir.filePath("missing.xml"));
    EXPECT_EQ(lib.Count(), 0);

    lib.AddFolder();
    // A root element that belongs to another class has the same effect: the old items go and none
    // are read.
    lib.SetXML("<?xml version = \"1.0\"?><Other-list><Folder></Folder></Other-list>");
    EXPECT_EQ(lib.Count(), 0);

    // A DOCTYPE is skipped, the root name compares in any case, an empty
    // value keeps the default and an unknown element is passed over.
    lib.SetXML("<?xml version = \"1.0\"?><!DOCTYPE x [<!ELEMENT a (#PCDATA)>]>"
               "<folder-LIST><Folder><Expanded>True</Expanded>\r\n<Title></Title>\r\n"
               "<Colour>1</Colour>\r\n</Folder>\r\n</folder-LIST>");
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_TRUE(lib.Folder(0)->Expanded);
    EXPECT_EQ(lib.Folder(0)->Title, "");

    // A value that does not convert stops the reading with the property
    // named; the items read before it stay.
    TMacrosCollection macros;
    try {
        macros.SetXML("<Macros-list><Macros><prTitle>ok</prTitle></Macros>"
                      "<Macros><prShortCut>12x</prShortCut></Macros></Macros-list>");
        FAIL() << "no exception";
    } catch (const EXMLException &e) {
        EXPECT_TRUE(e.Message().endsWith(")Error Processing XML - prShortCut"))
            << e.Message().toStdString();
    }
    // The count is 2 because the second macro was added before its number failed to convert. A
    // caller that catches the exception is left with this half-read item as well.
    EXPECT_EQ(macros.Count(), 2);
    EXPECT_EQ(macros.ItemAs<TMacrosCollectionItem>(0)->prTitle, "ok");
    try {
        macros.SetXML("<Macros-list><Macros><prMacrosList><MacroOp><prCode>oprBogus</prCode>"
                      "</MacroOp></prMacrosList></Macros></Macros-list>");
        FAIL() << "no exception";
    } catch (const EXMLException &e) {
        // A failure inside a nested list is reported under the name of the outer property, here
        // prMacrosList, and not under prCode, where the bad name stood.
        EXPECT_TRUE(e.Message().endsWith(")Error with property - prMacrosList"))
            << e.Message().toStdString();
    }
}

TEST(XMLWorks2, NumbersDatesAndVariantsAreWrittenInOneFixedForm)
{
    TSampleCollection samples;
    auto *s = static_cast<TSampleCollectionItem *>(samples.Add());
    s->Ratio = 1.5;
    s->Stamp = QDateTime(QDate(2024, 3, 1), QTime(13, 45, 7, 250));
    s->Day = QDate(2023, 12, 31);
    s->At = QTime(8, 5);
    s->Colour = 0x0080FF; // orange: red FF, green 80, blue 00
    s->Big = -9000000000LL;
    s->Mark = u' ';
    // An empty entry, a quote, a blank and a comma inside entries: values that joining and
    // splitting the list must keep apart.
    s->Names = {"one", "two words", "", "quote\"d", "a,b"};
    // Mixes the scalar kinds with a nested list and an empty variant, since each element has to
    // carry its own type.
    s->Extra = QVariantList{QVariant(42),
                            QVariant(0.25),
                            QVariant(QString("x < y")),
                            QVariant(true),
                            QVariantList{QVariant(qint64(7))},
                            QVariant()};
    s->Raw = "<b>bold</b>";

    QString xml;
    // Both directions run while the decimal sign is a comma, so a number formatted by the locale
    // would be written as 1,5 and fail. The text is kept outside for the checks after the call.
    bool haveLocale = testing_support::withCommaDecimalLocale([&] {
        xml = samples.XML();
        TSampleCollection back;
        back.SetXML(xml);
        // Leaves only the lambda when it fails; the checks on the written text below still run.
        ASSERT_EQ(back.Count(), 1);
        const auto *b = back.ItemAs<TSampleCollectionItem>(0);
        EXPECT_EQ(b->Ratio, 1.5);
        EXPECT_EQ(b->Stamp, s->Stamp);
        EXPECT_EQ(b->Day, s->Day);
        EXPECT_EQ(b->At, s->At);
        EXPECT_EQ(b->Colour, s->Colour);
        EXPECT_EQ(b->Big, s->Big);
        EXPECT_EQ(b->Mark, s->Mark);
        EXPECT_EQ(b->Names, s->Names);
        EXPECT_EQ(b->Extra, s->Extra);
        EXPECT_EQ(b->Raw, s->Raw);
        EXPECT_EQ(back.XML(), xml);
    });
    Q_UNUSED(haveLocale);
    // The colour is stored with blue in the high byte and written as red, green, blue, so 0x0080FF
    // becomes $FF8000. Times keep three digits of milliseconds even when they are zero. The last
    // part is the second entry of Extra, as the array elements are numbered from 0.
    for (const char *part :
         {"<Ratio>1.5</Ratio>", "<Stamp>2024-03-01T13:45:07.250</Stamp>", "<Day>2023-12-31</Day>",
          "<At>08:05:00.000</At>", "<Colour>$FF8000</Colour>", "<Big>-9000000000</Big>",
          "<Mark>&#x20;</Mark>", "<Raw><b>bold</b></Raw>",
          "<ArrayElement1><VariantType>5</VariantType>"
          "<VariantData>0.25</VariantData></ArrayElement1>"})
        EXPECT_TRUE(xml.contains(part)) << part << "\n" << xml.toStdString();
}

TEST(XMLWorks2, VariantScalars)
{
    // The type number is written before the data and decides how it is read: 3 for an integer, 5
    // for a floating-point number, 11 for a boolean, 258 for a string. An invalid variant is 0 and
    // differs from a null, which is 1.
    struct Case {
        QVariant value;
        const char *xml;
    } cases[] = {
        {QVariant(), "<VariantType>0</VariantType><VariantData></VariantData>"},
        {QVariant::fromValue(nullptr),
         "<VariantType>1</VariantType><VariantData>null</VariantData>"},
        {QVariant(-3), "<VariantType>3</VariantType><VariantData>-3</VariantData>"},
        {QVariant(2.5), "<VariantType>5</VariantType><VariantData>2.5</VariantData>"},
        {QVariant(false), "<VariantType>11</VariantType><VariantData>False</VariantData>"},
        {QVariant(QString("a&b")),
         "<VariantType>258</VariantType><VariantData>a&#x26;b</VariantData>"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VariantToXML(c.value), c.xml);
        // Starts with a value that no row uses, so a read that leaves the target alone is noticed,
        // also in the row for the empty variant.
        QVariant back = QVariant(99);
        XMLToVariant(c.xml, back);
        EXPECT_EQ(back, c.value) << c.xml;
    }
    QVariant v;
    // The data must fit the type named before it; text that is no number under the integer type
    // raises an exception instead of giving 0.
    EXPECT_THROW(XMLToVariant("<VariantType>3</VariantType><VariantData>x</VariantData>", v),
                 EXMLException);
}

TEST(XMLWorks2, FilesAreReplacedAtomically)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("macros.xml"), "old");
    const QString link = dir.filePath("macros-link.xml");
    // A second name for the same file on disk. If saving wrote into the old file, both names would
    // show the new text; since a new file takes over the first name, the link still reads "old".
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    TMacrosCollection macros;
    macros.SaveToFile(file);
    EXPECT_EQ(readFile(file), "<?xml version = \"1.0\"?><Macros-list></Macros-list>");
    EXPECT_EQ(readFile(link), "old");
    // Saving does not create missing folders. This failure and the null streams below raise the
    // input/output exception, unlike the missing file on reading, which gives an empty collection.
    EXPECT_THROW(macros.SaveToFile(dir.filePath("no/such/macros.xml")), EXMLIOException);
    EXPECT_THROW(macros.SaveToStream(nullptr), EXMLIOException);
    EXPECT_THROW(macros.LoadFromStream(nullptr), EXMLIOException);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    macros.Add();
    macros.SaveToStream(&buffer);
    EXPECT_TRUE(bytes.startsWith("<?xml version = \"1.0\"?><Macros-list><Macros>"));
}

TEST(XMLWorks2, SubsetsSearchAndDtd)
{
    TSnippetCollection snippets;
    for (const char *t : {"delta", "alpha", "charlie", "bravo"})
        snippets.AddSnippet()->Title = t;
    // Returns a negative, zero or positive number like a string comparison, which is what Sort
    // expects.
    auto byTitle = [](const TXMLCollectionItem *a, const TXMLCollectionItem *b) {
        return static_cast<const TSnippetCollectionItem *>(a)->Title.compare(
            static_cast<const TSnippetCollectionItem *>(b)->Title);
    };
    snippets.Sort(byTitle);
    EXPECT_EQ(snippets.ItemAs<TSnippetCollectionItem>(0)->Title, "alpha");
    EXPECT_EQ(snippets.ItemAs<TSnippetCollectionItem>(3)->Title, "delta");
    // Index follows the new order after sorting and does not keep the place where the item was
    // added.
    EXPECT_EQ(snippets.Items(2)->Index(), 2);
    // Compares the wanted text with the item by the same field, and in the same direction, as the
    // sort above.
    auto cmp = [](const QString &v, const TXMLCollectionItem *item) {
        return v.compare(static_cast<const TSnippetCollectionItem *>(item)->Title);
    };
    ASSERT_NE(snippets.FindStr("charlie", cmp), nullptr);
    EXPECT_EQ(snippets.FindStr("charlie", cmp)->Index(), 2);
    EXPECT_EQ(snippets.FindStr("echo", cmp), nullptr);

    // Takes a start index and a number of items: from alpha, bravo, charlie, delta it gives bravo
    // and charlie. The result is the items alone, without the list's root element.
    const QString subset = snippets.getSubsetElementText(1, 2);
    EXPECT_TRUE(subset.startsWith("<Snippet>"));
    EXPECT_EQ(subset.count("<Snippet>"), 2);
    EXPECT_TRUE(subset.contains("bravo"));
    // With four items the start may be 0 to 3, so 4 is already refused. Four items from index 1
    // would run past the end, and the message then names the count and not the start.
    struct Bad {
        int start, ct;
        const char *message;
    } bad[] = {{-1, 0, "Invalid Start (-1)"},
               {4, 0, "Invalid Start (4)"},
               {1, 4, "Invalid Ct (4)"},
               {0, -1, "Invalid Ct (-1)"}};
    for (const auto &b : bad) {
        try {
            snippets.getSubsetElementText(b.start, b.ct);
            // Records the failure without leaving the test, so the remaining rows are still tried.
            ADD_FAILURE() << b.message;
        } catch (const EXMLException &e) {
            EXPECT_EQ(e.Message(), b.message);
        }
    }

    // A collection is described as any number of its items, an item as its properties in the order
    // in which they are written.
    EXPECT_EQ(snippets.getDTDSequence(), "Snippet*");
    EXPECT_EQ(snippets.Items(0)->getDTDSequence(),
              "CallWord, Contents1, Contents1Ex, Contents2, Contents2Ex, ShCut, Title");
    TFolderCollectionItem folder;
    EXPECT_TRUE(folder.getDTDElements().contains("<!ELEMENT Snippets(Snippet*)>"));

    // Assigning an item copies its values.
    TSnippetCollectionItem other;
    other.Title = "copied";
    snippets.SetXMLCollectionItem(0, &other);
    EXPECT_EQ(snippets.ItemAs<TSnippetCollectionItem>(0)->Title, "copied");
}

// ---- the XML-object interface and arrays of several dimensions ----

namespace {

// A plain object that writes and reads its own element lines.
class TPen : public IXMLWorksObject {
public:
    QString Colour;
    QString getDTDElements() const override { return "<!ELEMENT Colour(#PCDATA)>\r\n"; }
    QString getDTDSequence() const override { return "Colour"; }
    // Gives only what stands between the tags. The element around it is written by whoever holds
    // the pen, under the property's name.
    QString getElementText() const override
    {
        return "<Colour>" + XMLEscapeUnicode(Colour) + "</Colour>\r\n";
    }
    // Mirrors the writing: finds the element, then undoes the escaping. If the element is missing,
    // the scanner returns an empty text and the colour becomes empty.
    void setElementText(const QString &Text) override
    {
        qsizetype pos = 0;
        Colour = XMLUnescape(XMLElementText(Text, pos, "Colour"));
    }
};

// A QObject offers the interface by declaring it.
class TBrushObject : public QObject, public IXMLWorksObject {
    Q_OBJECT
    Q_INTERFACES(foundation::IXMLWorksObject)
public:
    QString Style;
    QString getDTDElements() const override { return {}; }
    QString getDTDSequence() const override { return "Style"; }
    // Puts Style in as it is, without escaping, and the reader below takes it back the same way.
    // The two must stay alike, or a value would change on its way through a file.
    QString getElementText() const override { return "<Style>" + Style + "</Style>\r\n"; }
    void setElementText(const QString &Text) override
    {
        qsizetype pos = 0;
        Style = XMLElementText(Text, pos, "Style");
    }
};

// An item whose properties are objects reached in different ways: through an interface pointer,
// through a pointer to nothing, and as QObjects with and without the interface. The pointers lead
// to members of the same item, so the tests can look at the objects directly.
class TShapeCollectionItem : public TXMLCollectionItem {
public:
    TPen OwnPen;
    IXMLWorksObject *Pen = &OwnPen; // a property of the interface's type
    IXMLWorksObject *Missing = nullptr;
    TSnippetCollection OwnSnippets;
    IXMLWorksObject *Snippets = &OwnSnippets; // one of our own collections, by interface
    TBrushObject Brush;
    QObject Plain; // offers nothing
    QString Name;
    QString ClassName() const override { return "TShapeCollectionItem"; }
    void DefineProperties(TXMLProperties &p) override
    {
        // Takes the address of the pointer and not the object, so a property may also hold no
        // object, as Missing does.
        p.Interface("Pen", &Pen);
        p.Interface("Missing", &Missing);
        p.Interface("Snippets", &Snippets);
        // The cast hides the brush's class, so the interface has to be found by asking the
        // QObject. Q_INTERFACES in its class is what makes that work.
        p.Object("Brush", static_cast<QObject *>(&Brush));
        p.Object("Plain", &Plain);
        p.String("Name", &Name);
    }
};

class TShapeCollection : public TXMLCollection {
public:
    TShapeCollection() : TXMLCollection(XMLItemClass<TShapeCollectionItem>()) {}
    QString ClassName() const override { return "TShapeCollection"; }
};

} // namespace

TEST(XMLWorks2, InterfacePropertiesAndObjectsOfferingTheInterface)
{
    TShapeCollection shapes;
    auto *s = static_cast<TShapeCollectionItem *>(shapes.Add());
    s->OwnPen.Colour = "red & <blue>";
    s->Brush.Style = "solid";
    s->Name = "box";
    s->OwnSnippets.AddSnippet()->Title = "first";
    s->OwnSnippets.AddSnippet()->Title = "second";
    const QString xml = shapes.XML();
    // The pen supplies the inner element with its escaping; the property adds the Pen tags around
    // it and nothing inside.
    EXPECT_TRUE(xml.contains("<Pen><Colour>red &#x26; &#x3C;blue&#x3E;</Colour>\r\n</Pen>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<Missing></Missing>")) << "no object: empty";
    EXPECT_TRUE(xml.contains("<Brush><Style>solid</Style>\r\n</Brush>"));
    EXPECT_TRUE(xml.contains("<Plain></Plain>")) << "an object without the interface";

    TShapeCollection back;
    back.SetXML(xml);
    ASSERT_EQ(back.Count(), 1);
    const auto *b = back.ItemAs<TShapeCollectionItem>(0);
    EXPECT_EQ(b->OwnPen.Colour, "red & <blue>");
    EXPECT_EQ(b->Brush.Style, "solid");
    // Reading the empty element creates no object: the pointer stays null.
    EXPECT_EQ(b->Missing, nullptr);
    ASSERT_EQ(b->OwnSnippets.Count(), 2) << "a collection behind the interface gets its items";
    EXPECT_EQ(b->OwnSnippets.ItemAs<TSnippetCollectionItem>(1)->Title, "second");
    EXPECT_EQ(back.XML(), xml);
    // The description of an item includes the elements of the object behind the interface, so the
    // pen's own line appears as well.
    EXPECT_TRUE(s->getDTDElements().contains("<!ELEMENT Pen(Colour)>"));
    EXPECT_TRUE(s->getDTDElements().contains("<!ELEMENT Colour(#PCDATA)>"));

    // The collection classes offer the interface too: a nested collection is written
    // and read through it.
    TSnippetCollection snippets;
    snippets.AddSnippet()->Title = "t";
    IXMLWorksObject &asInterface = snippets;
    TSnippetCollection copy;
    // The element text of a collection is its items without the root tag, the same text that
    // stands inside a property's element when collections are nested.
    static_cast<IXMLWorksObject &>(copy).setElementText(asInterface.getElementText());
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.ItemAs<TSnippetCollectionItem>(0)->Title, "t");
}

TEST(XMLWorks2, VariantsHoldingObjectsReadIntoTheObjectThere)
{
    TPen pen;
    pen.Colour = "green";
    const QString xml = VariantToXML(QVariant::fromValue<IXMLWorksObject *>(&pen));
    EXPECT_EQ(xml, "<VariantType>13</VariantType><VariantData><Colour>green</Colour>\r\n"
                   "</VariantData>");
    TPen other;
    // The variant holds a pointer, so reading fills the object it leads to and other can be
    // checked directly afterwards.
    QVariant target = QVariant::fromValue<IXMLWorksObject *>(&other);
    XMLToVariant(xml, target);
    EXPECT_EQ(other.Colour, "green");
    // Without an object to read into, nothing is made up.
    QVariant empty;
    XMLToVariant(xml, empty);
    EXPECT_FALSE(empty.isValid());

    TBrushObject brush;
    brush.Style = "<hatched>";
    // An object handed over as a QObject gets type 9, while one handed over by interface gets 13.
    // The type number thus records how the variant held it.
    const QString dispatch = VariantToXML(QVariant::fromValue<QObject *>(&brush));
    EXPECT_TRUE(dispatch.startsWith("<VariantType>9</VariantType>")) << dispatch.toStdString();
    TBrushObject into;
    QVariant v = QVariant::fromValue<QObject *>(&into);
    XMLToVariant(dispatch, v);
    EXPECT_EQ(into.Style, "<hatched>") << "the object's own text is not unescaped on the way";
}

TEST(XMLWorks2, ArraysOfSeveralDimensionsKeepShapeAndOrder)
{
    // [1..2, 0..2] of integers: the first index varies fastest.
    TVarArray grid = TVarArray::Create({{1, 2}, {0, 2}}, varInteger);
    ASSERT_EQ(grid.Elements.size(), 6);
    for (int j = 0; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i)
            grid.Set({i, j}, 10 * i + j);
    // The place is (i - 1) + 2 * j, here 1 + 2 = 3, and the value stored there is 10 * 2 + 1.
    EXPECT_EQ(grid.Elements.at(3).toInt(), 21) << "(2,1) is the fourth element";
    EXPECT_FALSE(grid.At({3, 0}).isValid()) << "outside the bounds";

    // The type 8195 is 8192, the mark of an array, plus 3 for integers. The bounds are written as
    // low:high for each dimension, and the elements follow as one flat list numbered from 0 in
    // storage order.
    const QString xml = VariantToXML(QVariant::fromValue(grid));
    for (const char *part :
         {"<VariantType>8195</VariantType><VariantData><VariantType>8195</VariantType>",
          "<DimCount>2</DimCount><DimBound1>1:2</DimBound1><DimBound2>0:2</DimBound2>",
          "<ArrayElement0>10</ArrayElement0><ArrayElement1>20</ArrayElement1>",
          "<ArrayElement5>22</ArrayElement5></VariantArrayElements>"})
        EXPECT_TRUE(xml.contains(part)) << part << "\n" << xml.toStdString();
    QVariant back;
    XMLToVariant(xml, back);
    // An array with its own bounds comes back as a TVarArray and not as a plain list, which could
    // not hold the shape.
    ASSERT_EQ(back.metaType(), QMetaType::fromType<TVarArray>());
    EXPECT_EQ(back.value<TVarArray>(), grid);

    // Element kinds: booleans as the 16-bit value, strings escaped, nested variants.
    struct Case {
        TVarArray array;
        const char *part;
    };
    TVarArray flags = TVarArray::Create({{0, 1}}, varBoolean);
    flags.Elements = {true, false};
    TVarArray texts = TVarArray::Create({{0, 0}, {0, 1}}, varUString);
    texts.Elements = {QString("a<b"), QString(" lead")};
    // Created without an element type, so each element is a variant with its own. The dimensions
    // hold 2, 1 and 1 entries, which matches the two elements assigned next; one of the lower
    // bounds is negative.
    TVarArray mixed = TVarArray::Create({{-1, 0}, {0, 0}, {5, 5}});
    mixed.Elements = {QVariant(1.5), QVariant(QString("x"))};
    const Case cases[] = {
        {flags, "<ArrayElement0>65535</ArrayElement0><ArrayElement1>0</ArrayElement1>"},
        {texts, "<ArrayElement0>a&#x3C;b</ArrayElement0>"},
        {mixed, "<DimBound1>-1:0</DimBound1>"},
    };
    for (const Case &c : cases) {
        const QString text = VariantToXML(QVariant::fromValue(c.array));
        EXPECT_TRUE(text.contains(c.part)) << text.toStdString();
        QVariant v;
        XMLToVariant(text, v);
        EXPECT_EQ(v.value<TVarArray>(), c.array) << c.part;
    }

    // One dimension of variants stays the list it always was.
    QVariant list;
    XMLToVariant(VariantToXML(QVariantList{1, "two"}), list);
    EXPECT_EQ(list, QVariant(QVariantList{1, "two"}));
}

TEST(XMLWorks2, ArraysAreReadIntoAnArrayOfTheSameShape)
{
    TPen a, b;
    a.Colour = "one";
    b.Colour = "two";
    TVarArray pens = TVarArray::Create({{0, 1}}, varUnknown);
    pens.Elements = {QVariant::fromValue<IXMLWorksObject *>(&a),
                     QVariant::fromValue<IXMLWorksObject *>(&b)};
    const QString xml = VariantToXML(QVariant::fromValue(pens));

    TPen c, d;
    TVarArray same = TVarArray::Create({{0, 1}}, varUnknown);
    same.Elements = {QVariant::fromValue<IXMLWorksObject *>(&c),
                     QVariant::fromValue<IXMLWorksObject *>(&d)};
    // The variant takes a copy of the array, but the copied elements still point to c and d. Since
    // the shape matches the text, reading fills those two pens in place.
    QVariant target = QVariant::fromValue(same);
    XMLToVariant(xml, target);
    EXPECT_EQ(c.Colour, "one");
    EXPECT_EQ(d.Colour, "two");

    // Another shape: a new array is made with the bounds read, its objects left empty.
    TVarArray longer = TVarArray::Create({{0, 2}}, varUnknown);
    // Three places against the two in the text, so the array in the variant is replaced and takes
    // the bounds 0 to 1 from the text.
    QVariant other = QVariant::fromValue(longer);
    XMLToVariant(xml, other);
    EXPECT_EQ(other.value<TVarArray>().Bounds, (QList<QPair<int, int>>{{0, 1}}));

    // A file claiming an enormous array yields an empty one rather than filling memory.
    QVariant huge;
    // Two dimensions of 100000 entries each would make 10,000,000,000 elements from a text of a
    // few lines. The size has to be judged from the bounds before any element is made.
    XMLToVariant("<VariantType>8195</VariantType><VariantData><VariantType>8195</VariantType>"
                 "<DimCount>2</DimCount><DimBound1>0:99999</DimBound1><DimBound2>0:99999"
                 "</DimBound2><VariantArrayElements></VariantArrayElements></VariantData>",
                 huge);
    EXPECT_TRUE(huge.value<TVarArray>().Elements.isEmpty());
}

#include "test_XMLWorks2.moc"
