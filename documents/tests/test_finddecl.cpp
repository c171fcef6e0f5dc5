// Find Declaration from a document window over a small PHP project: the caret
// lands on the declaration, in the same document or in the file that holds
// it, which is opened or brought forward.

#include "DocFixture.h"

#include "documents/navigation/finddecl.h"
#include "testing/TestFolders.h"

#include <QDirIterator>

using namespace documents;

namespace {

class FindDeclarationTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        const QString from = testing_support::sourceDir() + "/language/tests/fixtures/phpproject";
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            write("shop/" + QDir(from).relativeFilePath(file), testing_support::readFile(file));
        }
    }

    QString project(const QString &Name) const { return path("shop/" + Name); }

    // Opens a project file with the caret after the first occurrence of Marker.
    TChildForm *openAt(const QString &Name, const QString &Marker)
    {
        EXPECT_TRUE(OpenFile(project(Name), false));
        TChildForm *f = FindDocumentByFileName(project(Name));
        EXPECT_NE(f, nullptr);
        if (!f)
            return nullptr;
        editor::TEasyEdit &e = *f->Editor;
        for (int y = 0; y < e.Lines()->Count(); ++y) {
            const qsizetype x = e.Lines()->LineView(y).indexOf(Marker);
            if (x >= 0) {
                // The caret's point counts tab columns.
                e.SetCurrentPosition(QPoint(e.GetRelativeChar(y, int(x + Marker.size())), y));
                const TEditorLangView view(e);
                EXPECT_EQ(view.text().mid(view.selStart() - Marker.size(), Marker.size()),
                          Marker);
                return f;
            }
        }
        ADD_FAILURE() << "no " << Marker.toStdString() << " in " << Name.toStdString();
        return f;
    }

    // The active document's caret line, as text.
    static QString caretLine()
    {
        TChildForm *f = GetActiveChild();
        if (!f)
            return QString();
        return f->Editor->Lines()->LineView(f->Editor->CurrentPosition().y()).toString();
    }
};

} // namespace

TEST_F(FindDeclarationTest, JumpsIntoTheIncludedFileThatDeclaresTheFunction)
{
    ASSERT_NE(openAt("index.php", "echo format_pr"), nullptr);
    ASSERT_TRUE(FindDeclarationCommand());
    EXPECT_EQ(GetActiveFileName(), project("lib/helpers.php"));
    EXPECT_EQ(caretLine(), "function format_price(int $cents): string");
    EXPECT_EQ(GetActiveChild()->Editor->CurrentPosition().x(), 0);

    // A method through the object's class, in the file its class comes from;
    // helpers.php stays open and is not opened twice.
    ASSERT_NE(openAt("index.php", "$shop->sa"), nullptr);
    ASSERT_TRUE(FindDeclarationCommand());
    EXPECT_EQ(GetActiveFileName(), project("src/Shop.php"));
    EXPECT_EQ(caretLine(), "    public function save(): bool");
    EXPECT_EQ(count(), 3);

    // Back to a file that is open: its window comes forward.
    ASSERT_NE(openAt("src/Shop.php", "class Shop extends Ba"), nullptr);
    ASSERT_TRUE(FindDeclarationCommand());
    EXPECT_EQ(GetActiveFileName(), project("src/Base.php"));
    EXPECT_EQ(caretLine(), "abstract class Base");
    ASSERT_NE(openAt("src/Base.php", "abstract class Base"), nullptr);
}

TEST_F(FindDeclarationTest, JumpsWithinTheDocumentAndFollowsNamespaceFolders)
{
    TChildForm *index = openAt("index.php", "echo $cop");
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(FindDeclarationCommand());
    EXPECT_EQ(GetActiveChild(), index);
    EXPECT_EQ(caretLine(), "$copy = $shop;");

    ASSERT_NE(openAt("app/Web/UserController.php", "$fresh->display"), nullptr);
    ASSERT_TRUE(FindDeclarationCommand());
    EXPECT_EQ(GetActiveFileName(), project("app/Support/HasName.php"));
    EXPECT_EQ(caretLine(), "    public function displayName(): string");
}

TEST_F(FindDeclarationTest, NothingHappensWhereNoDeclarationIsKnown)
{
    EXPECT_FALSE(FindDeclarationCommand()); // no document
    TChildForm *index = openAt("index.php", "echo late_hel");
    ASSERT_NE(index, nullptr);
    const QPoint caret = index->Editor->CurrentPosition();
    EXPECT_FALSE(FindDeclarationCommand());
    EXPECT_EQ(GetActiveChild(), index);
    EXPECT_EQ(index->Editor->CurrentPosition(), caret);
    EXPECT_EQ(count(), 1);
}
