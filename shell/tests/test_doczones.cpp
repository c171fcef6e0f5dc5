// The document area split into rows and columns, and its arrangement saved
// to and read from the zone layout file.

#include "ShellFixture.h"

#include "foundation/sysprocs.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/doczones.h"

#include <QSplitter>
#include <QTest>

using namespace shell;

namespace {

// Names of documents by zone: "a b | c" for two columns, nested zones in ( ).
QString describeZone(QWidget *Zone)
{
    // A tab group is a leaf of the recursion: its file names stand in tab order, and the current
    // tab gets a "*", so a comparison of two texts also covers which document is in front.
    if (auto *group = qobject_cast<TDocumentTabGroup *>(Zone)) {
        QStringList names;
        for (int i = 0; i < group->count(); ++i) {
            const QString name = QFileInfo(DocumentZoneId(group->widget(i))).fileName();
            names << (i == group->currentIndex() ? "*" + name : name);
        }
        return names.join(' ');
    }
    // Zones are either tab groups or splitters, so whatever is no group is taken as a splitter
    // whose children are zones again.
    auto *split = qobject_cast<QSplitter *>(Zone);
    QStringList parts;
    for (int i = 0; i < split->count(); ++i) {
        const QString part = describeZone(split->widget(i));
        // Brackets go around nested splitters and not around the outermost one: a column a.css
        // beside the rows b.css and c.css gives "*a.css | (*b.css / *c.css)".
        parts << (qobject_cast<QSplitter *>(split->widget(i)) ? "(" + part + ")" : part);
    }
    return parts.join(split->orientation() == Qt::Horizontal ? " | " : " / ");
}

// GoogleTest prints a std::string as readable text when a comparison fails, hence the conversion.
std::string describe(QWidget *Zone)
{
    return describeZone(Zone).toStdString();
}

} // namespace

class DocZones : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The document area reaches a document through this hook. The cast gives null for a widget
        // that does not implement the interface.
        Hooks().Documents.Access = [](QWidget *W) {
            return dynamic_cast<foundation::TChildFormAccess *>(W);
        };
    }
    // Two calls with one Name make two widgets with the same path, which is how a test gets two
    // views of one file.
    FakeDocument *open(TMirovel &W, const QString &Name)
    {
        auto *doc = new FakeDocument(dir.filePath(Name), nullptr);
        W.DockSite->DockDocument(doc, Name, doc->FName, true);
        return doc;
    }
    QString docsFile() const { return dir.filePath("docs.xml"); }
};

TEST_F(DocZones, ColumnsAndRowsComeBackAsTheyWereSaved)
{
    TMirovel w;
    auto *a = open(w, "a.css");
    open(w, "b.css");
    auto *c = open(w, "c.html");
    auto *d = open(w, "d.js");
    // All four documents share one group until here. The text goes from "a b c d" to "a b d | c",
    // and the next step takes d.js out of the first group as well.
    w.DockSite->DockAsNewZone(c, Qt::Horizontal);
    // d goes under c: the second column becomes two rows.
    w.DockSite->DockBeside(d, w.DockSite->GroupOf(c), Qt::BottomEdge);
    // Makes a.css current although b.css was opened after it, so the star in the saved arrangement
    // is not just on the last tab.
    w.DockSite->ShowDocument(a);
    const std::string before = describe(w.DockSite->RootZone());
    EXPECT_EQ(before, "*a.css b.css | (*c.html / *d.js)");

    ASSERT_TRUE(SaveZoneLayout(w.DockSite, docsFile()));
    QFile file(docsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    // The direction of the outermost split is stored on the root element, and documents are
    // identified by full path, not by the bare file name that describeZone shows.
    EXPECT_TRUE(xml.contains("<zonelist kind=\"horz\""));
    EXPECT_TRUE(xml.contains("kind=\"panel\" id=\"" + dir.filePath("c.html").toUtf8() + "\""));

    // With everything back in one group, the load has to build the zones anew and cannot pass by
    // finding them still in place.
    w.DockSite->Unsplit();
    EXPECT_FALSE(w.DockSite->IsSplit());
    ASSERT_TRUE(LoadZoneLayout(w.DockSite, docsFile()));
    EXPECT_EQ(describe(w.DockSite->RootZone()), before);
    // The list of documents follows the tabs again.
    EXPECT_EQ(ChildFormManager().Forms(2), c);
}

TEST_F(DocZones, ThreeColumnsComeBackAsTwoWhenOneOfTheirDocumentsIsGone)
{
    TMirovel w;
    auto *a = open(w, "a.css");
    auto *b = open(w, "b.css");
    auto *c = open(w, "c.css");
    w.DockSite->DockAsNewZone(b, Qt::Horizontal);
    w.DockSite->DockAsNewZone(c, Qt::Horizontal);
    ASSERT_EQ(describe(w.DockSite->RootZone()), "*a.css | *b.css | *c.css");
    ASSERT_TRUE(SaveZoneLayout(w.DockSite, docsFile()));

    // Next time b is not open but d is: c takes its column, d joins the second.
    delete b;
    w.DockSite->Unsplit();
    open(w, "d.css");
    w.DockSite->ShowDocument(a);
    ASSERT_TRUE(LoadZoneLayout(w.DockSite, docsFile()));
    // The zone that held b.css is left out instead of coming back empty. The file does not know
    // d.css, so it goes behind c.css in the last zone, and c.css stays current.
    EXPECT_EQ(describe(w.DockSite->RootZone()), "*a.css | *c.css d.css");
}

TEST_F(DocZones, AnAreaThatIsNotSplitDeletesTheFile)
{
    TMirovel w;
    auto *a = open(w, "a.css");
    open(w, "b.css");
    w.DockSite->DockAsNewZone(a, Qt::Vertical);
    // The file has to exist first, or its absence at the end would prove nothing.
    ASSERT_TRUE(SaveZoneLayout(w.DockSite, docsFile()));
    ASSERT_TRUE(QFileInfo::exists(docsFile()));
    w.DockSite->Unsplit();
    // Saving an unsplit area succeeds by removing the file; a file left behind would split the
    // area again at the next load.
    EXPECT_TRUE(SaveZoneLayout(w.DockSite, docsFile()));
    EXPECT_FALSE(QFileInfo::exists(docsFile()));
}

TEST_F(DocZones, AFileThatIsNoZoneListLeavesTheArrangementAlone)
{
    TMirovel w;
    open(w, "a.css");
    auto *b = open(w, "b.css");
    w.DockSite->DockAsNewZone(b, Qt::Horizontal);
    const std::string arrangement = describe(w.DockSite->RootZone());
    // The cases are text that is no XML, well-formed XML with another root, and a proper zone list
    // that breaks off. The last one starts correctly, so it shows that no zone may be changed
    // before the whole file has been read.
    for (const QByteArray &bytes :
         {QByteArray("not xml at all"), QByteArray("<?xml version=\"1.0\"?><layout/>"),
          QByteArray("<zonelist kind=\"horz\"><zone kind=\"tabs\"><zone")}) {
        writeFile("docs.xml", bytes);
        EXPECT_FALSE(LoadZoneLayout(w.DockSite, docsFile())) << bytes.constData();
        EXPECT_EQ(describe(w.DockSite->RootZone()), arrangement);
    }
    // No file at all is no failure.
    QFile::remove(docsFile());
    // The return value tells a missing file, which is the normal state of an unsplit area, from
    // one that cannot be understood.
    EXPECT_TRUE(LoadZoneLayout(w.DockSite, docsFile()));
    EXPECT_EQ(describe(w.DockSite->RootZone()), arrangement);
}

TEST_F(DocZones, TwoViewsOfOneFileEachFindTheirPlace)
{
    TMirovel w;
    open(w, "a.css");
    // Both views have the same id, so the file names that id twice and the load must give each
    // entry a different widget.
    auto *second = open(w, "a.css");
    open(w, "b.css");
    w.DockSite->DockAsNewZone(second, Qt::Horizontal);
    const std::string arrangement = describe(w.DockSite->RootZone());
    ASSERT_EQ(arrangement, "a.css *b.css | *a.css");
    ASSERT_TRUE(SaveZoneLayout(w.DockSite, docsFile()));
    w.DockSite->Unsplit();
    ASSERT_TRUE(LoadZoneLayout(w.DockSite, docsFile()));
    EXPECT_EQ(describe(w.DockSite->RootZone()), arrangement);
    // The description reads the same if the two views change places, so the widget itself is
    // looked up in the last group.
    EXPECT_EQ(w.DockSite->GroupOf(second), w.DockSite->TabGroups().last());
}

TEST_F(DocZones, TheRecoveryCopyIsReadAtOnceAndArrangesTheDocumentsLater)
{
    // Declared before the window and therefore destroyed after it.
    foundation::TDelayQueue queue;
    TMirovel w;
    open(w, "a.css");
    auto *b = open(w, "b.css");
    w.DockSite->DockAsNewZone(b, Qt::Vertical);
    const QString recovery = dir.filePath("layout.dat");
    ASSERT_TRUE(SaveZoneLayout(w.DockSite, recovery));
    w.DockSite->Unsplit();

    LoadRecoveryLayoutDelayed(recovery);
    // The recovery folder goes right after the restore; the copy was read.
    QFile::remove(recovery);
    // Nothing has moved when the call returns. The arranging waits for the event loop, which
    // QTRY_VERIFY keeps running until the split appears.
    EXPECT_FALSE(w.DockSite->IsSplit());
    QTRY_VERIFY(w.DockSite->IsSplit());
    EXPECT_EQ(describe(w.DockSite->RootZone()), "*a.css / *b.css");
}

class DocArea : public DocZones {};

TEST_F(DocArea, AnEmptiedZoneGoesAndItsNeighbourTakesTheSpace)
{
    TMirovel w;
    auto *a = open(w, "a.css");
    auto *b = open(w, "b.css");
    auto *c = open(w, "c.css");
    w.DockSite->DockAsNewZone(b, Qt::Horizontal);
    w.DockSite->DockBeside(c, w.DockSite->GroupOf(b), Qt::BottomEdge);
    ASSERT_EQ(describe(w.DockSite->RootZone()), "*a.css | (*b.css / *c.css)");
    // Closing a group's last document removes the group and its split.
    delete c;
    // The check waits with events running, so the emptied group may disappear some time after the
    // delete. The column that held two rows is then a plain group again, with no splitter around
    // it.
    QTRY_COMPARE(describeZone(w.DockSite->RootZone()), QString("*a.css | *b.css"));
    // Moving the last document out of a group empties it too, but here the result is checked
    // without waiting: the group must be gone when MoveDocument returns. The moved document
    // becomes the current tab.
    w.DockSite->MoveDocument(b, w.DockSite->GroupOf(a));
    EXPECT_EQ(describe(w.DockSite->RootZone()), "a.css *b.css");
    EXPECT_FALSE(w.DockSite->IsSplit());
    EXPECT_EQ(w.DockSite->TabGroups().size(), 1);
}

TEST_F(DocArea, ColumnsAddedToRowsMakeTheRowsOneColumn)
{
    TMirovel w;
    open(w, "a.css");
    auto *b = open(w, "b.css");
    auto *c = open(w, "c.css");
    w.DockSite->DockAsNewZone(b, Qt::Vertical);
    // The root runs vertically by now, so a column cannot simply be added to it: "a c / b" has to
    // become "(a / b) | c", with the old root nested in a new horizontal one.
    w.DockSite->DockAsNewZone(c, Qt::Horizontal);
    EXPECT_EQ(describe(w.DockSite->RootZone()), "(*a.css / *b.css) | *c.css");
    w.DockSite->Unsplit();
    // The groups are merged in zone order, and the current tab of the first one stays current.
    EXPECT_EQ(describe(w.DockSite->RootZone()), "*a.css b.css c.css");
}
