// The snippet library: library.xml and its backup, damaged files, prompt
// tokens, insertion into a document (mid-line, around a selection, over a
// column block), and the Library panel's filter, commands and drops.

#include "ReuseFixture.h"

#include "extensibility/snippets/frmLibEdit.h"
#include "extensibility/snippets/frmLibSnippet.h"
#include "extensibility/snippets/pnLibrary.h"

#include "editor/EasyEditSource.h"
#include "foundation/services.h"
#include "shell/common/mz_scaling.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

using namespace extensibility;

namespace {

// Exercises the snippet library from its file up to the panel and dialogs that edit it. Most tests
// fill a small tree of folders, act on it through the store, a tree widget or a dialog, and then
// look folders and snippets up again by path. To prove that something reached the disk, a test
// frees the shared library and creates it again from the same file, which invalidates every folder
// and snippet pointer taken before. Dialogs and prompts are answered from prepared lists or a
// replaced runner, and what the program said or asked is read back from recorded lists, which
// tests clear before counting.
class Snippets : public ReuseFixture {
protected:
    // Fetched anew on each call, because tests free and recreate the library midway; a reference
    // kept across that would dangle.
    TSnippetLibrary &lib() { return *SnippetLibrary(); }
    // HTML\Inline with "bold" (wraps) and "note" (prompts), HTML with a
    // subfolder first, CSS with "reset".
    void fill()
    {
        TFolderCollection &f = lib().Folders();
        f.AddFolder("HTML");
        f.AddFolder("CSS");
        // Folders are indexed in the order they were added, so 0 is HTML here and 1, used below,
        // is CSS.
        TFolderCollectionItem *html = f.Folder(0);
        html->SubFolders->AddFolder("Inline");
        TFolderCollectionItem *inl = html->SubFolders->Folder(0);
        // The arguments are title, text before, text after, call word and shortcut value, where 0
        // means no shortcut. Only "bold" and "reset" get a call word, which the template test
        // counts on.
        inl->Snippets.AddSnippet("bold", "<b>", "</b>", "bb", 0);
        inl->Snippets.AddSnippet("note", "<!-- %[Who]% -->", "", "", 0);
        html->Snippets.AddSnippet("para", "<p>", "</p>", "", 0);
        // The leading blanks and the CR LF at the end are there on purpose: the round trip test
        // checks that the file keeps them.
        f.Folder(1)->Snippets.AddSnippet("reset", "  * { margin: 0 }\r\n", "", "rs", 0);
    }
    // Gives nullptr when either the folder or the title is missing. The result points into the
    // library, so it is good only until the library is freed or the snippet is deleted.
    TSnippetCollectionItem *snippet(const QString &Folder, const QString &Title)
    {
        TFolderCollectionItem *f = FindFolderByPath(lib().Folders(), Folder);
        return f ? static_cast<TSnippetCollectionItem *>(
                       FindCollectionItemByTitle(f->Snippets, Title))
                 : nullptr;
    }
    // The titles of a folder's snippets, in order.
    QStringList titles(const QString &Folder)
    {
        QStringList out;
        TFolderCollectionItem *f = FindFolderByPath(lib().Folders(), Folder);
        // The test of f inside the condition turns a missing folder into an empty list, so a
        // caller can't tell it from a folder without snippets.
        for (int i = 0; f && i < f->Snippets.Count(); ++i)
            out << f->Snippets.Snippet(i)->Title;
        return out;
    }
    // Prints one line per node, indented two blanks per level, with "+" after an expanded one: "
    // Inline+" is an open folder one level down. It doesn't look at whether a node is hidden.
    static QStringList treeText(QTreeWidget *T)
    {
        QStringList out;
        // A std::function rather than auto, since the lambda has to name itself to recurse. The
        // depth of the tree is the depth of the calls, so keep this away from the deeply nested
        // libraries.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *N, int D) {
            out << QString(D * 2, ' ') + N->text(0) + (N->isExpanded() ? "+" : "");
            for (int i = 0; i < N->childCount(); ++i)
                walk(N->child(i), D + 1);
        };
        for (int i = 0; i < T->topLevelItemCount(); ++i)
            walk(T->topLevelItem(i), 0);
        return out;
    }
    static QTreeWidgetItem *find(QTreeWidget *T, const QString &Text)
    {
        // Matches the whole text at any depth and takes the first hit, which is unambiguous only
        // while the titles in a test's tree differ, as those from fill() do.
        const auto items = T->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
};

TEST_F(Snippets, TextsKeepTheirBlanksAndBreaksThroughTheFile)
{
    fill();
    ASSERT_TRUE(lib().SaveToFile());
    // Without freeing first, the checks below could be met by the objects still in memory instead
    // of by the file.
    FreeSnippetLibrary();
    CreateSnippetLibrary(libraryFile());
    TSnippetCollectionItem *s = snippet("CSS", "reset");
    ASSERT_TRUE(s);
    // An XML reader normally turns CR LF into a bare LF, and blanks at the edge of a text are
    // easily trimmed, so this value shows both being preserved.
    EXPECT_EQ(s->Contents1, "  * { margin: 0 }\r\n");
    EXPECT_EQ(s->CallWord, "rs");
    // A folder path is accepted with or without its trailing backslash.
    ASSERT_TRUE(snippet("HTML\\Inline\\", "bold"));
    EXPECT_EQ(snippet("HTML\\Inline", "bold")->Contents2, "</b>");
    EXPECT_FALSE(FindFolderByPath(lib().Folders(), "HTML\\Nope"));
    // The empty path finds nothing; it does not stand for the root.
    EXPECT_FALSE(FindFolderByPath(lib().Folders(), ""));
}

TEST_F(Snippets, TitlesAreUniquePerCollectionAndLoseTheirBackslashes)
{
    TFolderCollection &f = lib().Folders();
    // The title given is a\b. The backslash separates folders in a path, so it is dropped from the
    // title and "ab" is stored.
    EXPECT_TRUE(f.AddFolder("a\\b"));
    EXPECT_EQ(f.Folder(0)->Title, "ab");
    EXPECT_TRUE(f.AddFolder("ab2"));
    // A duplicate is refused by returning false; the title is not altered to make it fit.
    EXPECT_FALSE(f.AddFolder("ab2"));
    EXPECT_TRUE(f.Folder(0)->Snippets.AddSnippet("x", "1", "", "", 0));
    EXPECT_FALSE(f.Folder(0)->Snippets.AddSnippet("x", "2", "", "", 0));
    EXPECT_TRUE(f.Folder(1)->Snippets.AddSnippet("x", "3", "", "", 0)) << "another folder";
}

TEST_F(Snippets, EmptiedLibraryComesBackFromTheBackupAtTheNextStart)
{
    fill();
    ASSERT_TRUE(lib().SaveToFile());
    // The second save is what produces the backup: it finds a library file already there, while
    // the first had nothing to back up.
    ASSERT_TRUE(lib().SaveToFile());
    EXPECT_TRUE(QFile::exists(libraryFile() + ".bak"));
    lib().Folders().Clear();
    ASSERT_TRUE(lib().SaveToFile());
    QFile f(libraryFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The emptied library really was written, root element included. The restore below is
    // therefore triggered by a file without folders, not by a missing one.
    EXPECT_TRUE(f.readAll().contains("<Folder-list>"));
    f.close();
    FreeSnippetLibrary();
    CreateSnippetLibrary(libraryFile());
    // Both HTML and CSS are back, so saving the emptied library did not replace the good backup
    // with an empty one.
    EXPECT_EQ(lib().Folders().Count(), 2);
}

TEST_F(Snippets, DamagedLibraryIsKeptAsideReportedAndNeverOverwritten)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", "<?xml version = \"1.0\"?><Folder-list><Folder><Title>Mine</Title>"},
        {"not xml", "\x89PNG\r\n\x1a\n garbage"},
    };
    for (const auto &c : cases) {
        FreeSnippetLibrary();
        // Clears what the previous case left. Otherwise the file set aside there would still hold
        // the name library.xml.damaged, and the byte comparison below would read the wrong case.
        QDir(QFileInfo(libraryFile()).path()).removeRecursively();
        QDir().mkpath(QFileInfo(libraryFile()).path());
        {
            // The inner block closes the file, and so flushes it, before the library reads it.
            QFile f(libraryFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        messages.clear();
        CreateSnippetLibrary(libraryFile());
        EXPECT_EQ(lib().Folders().Count(), 0) << c.name;
        // Exactly one message per damaged file, and it has to name the file under which the user's
        // data was kept.
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].contains("library.xml.damaged")) << c.name;
        // The user adds something and it is saved: the damaged file stays.
        lib().Folders().AddFolder("New");
        ASSERT_TRUE(lib().SaveToFile());
        QFile aside(libraryFile() + ".damaged");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.name;
        // Compared byte for byte: the damaged file is set aside as it was, and the later save goes
        // to a new library.xml.
        EXPECT_EQ(aside.readAll(), c.bytes) << c.name;
    }
    // A second damaged file does not replace the first one kept aside.
    FreeSnippetLibrary();
    {
        // Opening for writing truncates the library saved in the last case, while that case's
        // library.xml.damaged is still in place. The new file therefore has to take the next free
        // name, library.xml.damaged-2.
        QFile f(libraryFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("broken");
    }
    CreateSnippetLibrary(libraryFile());
    EXPECT_TRUE(QFile::exists(libraryFile() + ".damaged"));
    EXPECT_TRUE(QFile::exists(libraryFile() + ".damaged-2"));
    EXPECT_EQ(lib().Folders().Count(), 0) << "nothing else to read: no backup was made yet";
}

TEST_F(Snippets, PromptTokens)
{
    // Each row gives the text, the answers in the order they are used, the expanded text, whether
    // a prompt was cancelled, and the prompts expected, written as name=default. "%[Size]=[12px]%"
    // is thus asked as "Size=12px", and "%[URL]%" as "URL=". A token that occurs twice is asked
    // once and its answer used in both places. An equals sign inside the brackets belongs to the
    // name, so "%[a=b]%" is asked as "a=b=".
    const struct {
        const char *text;
        QStringList answers;
        const char *result;
        bool cancelled;
        QStringList asked;
    } cases[] = {
        {"<a href=\"%[URL]%\">%[URL]%</a>",
         {"x.html"},
         "<a href=\"x.html\">x.html</a>",
         false,
         {"URL="}},
        {"%[Size]=[12px]%", {"14px"}, "14px", false, {"Size=12px"}},
        {"%[a=b]% %[a=b]%", {"v"}, "v v", false, {"a=b="}},
        {"%[one]%%[two]%%[three]%", {"1", "<cancel>", "3"}, "13", true, {"one=", "two=", "three="}},
        {"100%[ no end", {}, "100%[ no end", false, {}},
        // An answer that looks like a token is taken as it is.
        {"%[x]%", {"%[x]%"}, "%[x]%", false, {"x="}},
    };
    for (const auto &c : cases) {
        answers = c.answers;
        // The list of prompts grows with each question, so it must start empty for every row.
        inputs.clear();
        bool cancelled = false;
        QString result;
        ExpandSnippetPrompts(c.text, cancelled, result);
        EXPECT_EQ(cancelled, c.cancelled) << c.text;
        // The expanded text counts only when nothing was cancelled. The prompts are compared in
        // either case: after a cancelled "two", "three" is still asked.
        if (!c.cancelled) {
            EXPECT_EQ(result, c.result) << c.text;
        }
        EXPECT_EQ(inputs, c.asked) << c.text;
    }
}

TEST_F(Snippets, InsertionMidLineAroundASelectionAndOverAColumnBlock)
{
    fill();
    TpnLibrary panel;
    documents::TChildForm *form = open("page.html", "abcd\nefgh\nijkl\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    // The panel inserts the snippet of its current node, so this choice holds for the three
    // insertions that follow.
    panel.Tree->setCurrentItem(find(panel.Tree, "bold"));
    ASSERT_TRUE(IsSnippetNode(panel.Tree->currentItem()));

    // In the middle of a line: the caret lands between the two parts.
    e->SetCurrentPosition(QPoint(2, 0));
    panel.TreeDblClick();
    EXPECT_EQ(lines(e).at(0), "ab<b></b>cd");
    // Positions are column first, then line. The caret was at column 2 and "<b>" is three
    // characters long, which gives 2 + 3 = 5, just before "</b>".
    EXPECT_EQ(e->CurrentPosition(), QPoint(5, 0));

    // Around a selection, which stays selected between them.
    e->SetCurrentPosition(QPoint(3, 1));
    // The rectangle is left, top, right, bottom with the right column excluded: columns 1 and 2 of
    // "efgh" are "fg".
    e->SetSelection(editor::TRect{1, 1, 3, 1}, editor::TEasySelType::slStream);
    panel.TreeDblClick();
    EXPECT_EQ(lines(e).at(1), "e<b>fg</b>h");
    EXPECT_EQ(e->GetSelText(), "fg");

    // Over a column block: the block's text is wrapped where the block was.
    e->SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
    e->SetCurrentPosition(QPoint(1, 2));
    e->SetSelection(editor::TRect{1, 2, 3, 3}, editor::TEasySelType::slBlock);
    const QString block = e->GetSelText();
    panel.TreeDblClick();
    const QString all = lines(e).join("\n");
    EXPECT_TRUE(all.contains("<b>")) << all.toStdString();
    EXPECT_TRUE(all.contains("</b>")) << all.toStdString();
    // One pair from each of the three insertions so far. Three, and not more, shows that the block
    // was wrapped once as a whole and not line by line.
    EXPECT_EQ(all.count("<b>"), 3) << all.toStdString();
    EXPECT_EQ(all.count("</b>"), 3) << all.toStdString();
    EXPECT_TRUE(lines(e).at(2).startsWith("i<b>jk")) << all.toStdString();
    (void)block;

    // A prompt is asked first; cancelling it inserts nothing.
    panel.Tree->setCurrentItem(find(panel.Tree, "note"));
    const QString before = lines(e).join("\n");
    // The answer "<cancel>" makes the prompt report that the user cancelled.
    answers = {"<cancel>"};
    panel.TreeDblClick();
    EXPECT_EQ(lines(e).join("\n"), before);
    answers = {"Ann"};
    // With no selection left, the comment goes in at the very start of the text, where the check
    // below looks for it.
    e->SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
    e->SetCurrentPosition(QPoint(0, 0));
    panel.TreeDblClick();
    EXPECT_TRUE(lines(e).at(0).startsWith("<!-- Ann -->")) << lines(e).at(0).toStdString();
}

TEST_F(Snippets, FilterShowsMatchingTitlesAndCallWordsWithTheirFolders)
{
    fill();
    TpnLibrary panel;
    // The panel must be shown, as a child of a hidden window never counts as visible and the
    // isVisible checks would say nothing.
    panel.show();
    // Case is ignored: "B" finds "bold". The folders above a hit are shown as well, and expanded,
    // although their own titles don't match.
    panel.edFilter->setText("B");
    EXPECT_FALSE(panel.Tree->isVisible());
    EXPECT_TRUE(panel.FilteredTreeView->isVisible());
    EXPECT_EQ(treeText(panel.FilteredTreeView), (QStringList{"HTML+", "  Inline+", "    bold"}));
    // The title "reset" has no "rs" in it, so this hit can come only from the call word.
    panel.edFilter->setText("RS");
    EXPECT_EQ(treeText(panel.FilteredTreeView), (QStringList{"CSS+", "  reset"}));
    // Selecting a filtered node selects its original.
    panel.FilteredTreeView->setCurrentItem(find(panel.FilteredTreeView, "reset"));
    // The commands work on the full tree's current node, so a choice in the filtered tree has to
    // be carried over before editing can be enabled.
    EXPECT_EQ(panel.Tree->currentItem()->text(0), "reset");
    EXPECT_TRUE(panel.ActEditSnippet->isEnabled());
    panel.edFilter->clear();
    EXPECT_TRUE(panel.Tree->isVisible());
    EXPECT_FALSE(panel.FilteredTreeView->isVisible());
    // Filtering opens folders in the second tree only; HTML was closed in the full tree and is
    // still closed.
    EXPECT_FALSE(find(panel.Tree, "HTML")->isExpanded()) << "the full tree keeps its expansion";
}

TEST_F(Snippets, NewSnippetStartsWithTheSelectionAndIsSavedWithItsShortcut)
{
    fill();
    TpnLibrary panel;
    documents::TChildForm *form = open("page.html", "hello world\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->SetSelection(editor::TRect{0, 0, 5, 0}, editor::TEasySelType::slStream);
    panel.Tree->setCurrentItem(find(panel.Tree, "reset")); // a snippet: its folder gets it
    QString seen;
    // The runner takes the place of showing the dialog modally and plays the user. It goes through
    // accept(), so that the dialog's own checks run and may refuse, and then reports what the
    // dialog decided.
    SnippetEditorRunner() = [&](TfmLibSnippet &D) {
        seen = D.edBefore->toPlainText();
        D.edName->setText("gr\\eet");
        D.edHotKey->setKeySequence(QKeySequence("Ctrl+Alt+G"));
        D.accept();
        return D.result() == QDialog::Accepted;
    };
    panel.NewSnippet();
    // Put back before the test ends, as the lambda holds a reference to the local variable seen.
    SnippetEditorRunner() = nullptr;
    EXPECT_EQ(seen, "hello");
    // The name was entered as gr\eet; the backslash is removed as in every title.
    TSnippetCollectionItem *s = snippet("CSS", "greet");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Contents1, "hello");
    EXPECT_TRUE(find(panel.Tree, "greet"));
    // Saved at once, and the key is in the table.
    FreeSnippetLibrary();
    // The test never saves by itself, so the snippet can be found after this only if NewSnippet()
    // wrote the file.
    CreateSnippetLibrary(libraryFile());
    ASSERT_TRUE(snippet("CSS", "greet"));
    // Fills the shortcut table from the library just read, which shows that the key went through
    // the file as well.
    BuildKBShortcuts();
    TKBShortcutData d;
    ASSERT_TRUE(FindKBShortcut(ShortcutValue(QKeySequence("Ctrl+Alt+G")), d));
    EXPECT_EQ(d.AssignedType, TKBShortcutType::kbsLibrary);
    EXPECT_EQ(d.Description, "greet");
}

TEST_F(Snippets, SnippetEditorTakesModifiedSpaceAndKeepsItsOwnKey)
{
    fill();
    TSnippetCollectionItem *bold = snippet("HTML\\Inline", "bold");
    // Setting the field directly does not touch the shortcut table, hence the rebuild on the next
    // line; without it the conflict check would not know this key.
    bold->ShCut = ShortcutValue(QKeySequence("Ctrl+Space"));
    BuildKBShortcuts();
    TfmLibSnippet dialog;
    dialog.SetShortcutValue(0);
    dialog.show();
    dialog.edHotKey->setFocus();
    // Sent as a real key press, because the point is whether the key field itself accepts a
    // modified Space.
    QTest::keyClick(dialog.edHotKey, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(dialog.ShortcutValue(), bold->ShCut);
    // Reopening the snippet with its own key is no conflict.
    messages.clear();
    SnippetEditorRunner() = [](TfmLibSnippet &D) {
        D.accept();
        return D.result() == QDialog::Accepted;
    };
    // The table already lists this key for "bold". The check for conflicts has to leave out the
    // snippet being edited, or no snippet with a key could be saved again.
    EXPECT_TRUE(ShowSnippetEditor(nullptr, *bold));
    EXPECT_TRUE(messages.isEmpty());
    // Another snippet may not take it.
    TSnippetCollectionItem *para = snippet("HTML", "para");
    SnippetEditorRunner() = [](TfmLibSnippet &D) {
        D.edHotKey->setKeySequence(QKeySequence("Ctrl+Space"));
        D.accept();
        return D.result() == QDialog::Accepted;
    };
    // On a conflict accept() leaves the dialog unaccepted, so the runner returns false and the
    // editor reports that nothing was changed.
    EXPECT_FALSE(ShowSnippetEditor(nullptr, *para));
    SnippetEditorRunner() = nullptr;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("already assigned to the snippet \"bold\""));
}

TEST_F(Snippets, DeletingAsksForFoldersWithContentAndSnippetsOnly)
{
    fill();
    lib().Folders().AddFolder("Empty");
    // Created after "Empty" was added, so that its tree has a node for it.
    TpnLibrary panel;
    questions.clear();
    panel.Tree->setCurrentItem(find(panel.Tree, "Empty"));
    panel.DeleteNode();
    // An empty folder goes without a question, as nothing is lost with it.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(lib().Folders().FolderExists("Empty"));
    // Default answer No keeps the snippet.
    panel.Tree->setCurrentItem(find(panel.Tree, "para"));
    panel.DeleteNode();
    // The question was put, and the default answer No left the snippet where it was.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(snippet("HTML", "para"));
}

TEST_F(Snippets, ADeeplyNestedLibraryIsReadWhole)
{
    // Each folder holds the next: 20,000 folders deep, a snippet at the bottom.
    constexpr int depth = 20000;
    // The file is written by hand so that reading is tested apart from saving.
    QString text = "<?xml version = \"1.0\"?><Folder-list>";
    QString path;
    for (int i = 0; i < depth; ++i) {
        text += QString("<Folder><Title>f%1</Title><SubFolders>").arg(i);
        path += QString("f%1\\").arg(i);
    }
    // Closes the innermost folder, which alone holds a snippet. The loop below starts at 1 because
    // depth - 1 folders are then still open.
    text += "</SubFolders><Snippets><Snippet><Title>deep</Title><Contents1>x</Contents1>"
            "<CallWord>dp</CallWord></Snippet></Snippets></Folder>";
    for (int i = 1; i < depth; ++i)
        text += "</SubFolders><Snippets></Snippets><Expanded>True</Expanded></Folder>";
    text += "</Folder-list>";
    FreeSnippetLibrary();
    testing_support::writeFile(libraryFile(), text.toUtf8());
    CreateSnippetLibrary(libraryFile());
    TFolderCollectionItem *bottom = FindFolderByPath(lib().Folders(), path);
    ASSERT_NE(bottom, nullptr);
    ASSERT_EQ(bottom->Snippets.Count(), 1);
    EXPECT_EQ(bottom->Snippets.Snippet(0)->CallWord, "dp");
    // The Expanded element of f1 comes after all the folders nested in it, so finding it set shows
    // that the reader returned to the right folder on its way out.
    EXPECT_TRUE(FindFolderByPath(lib().Folders(), "f0\\f1")->Expanded);
}

namespace {

// Every folder and snippet of two libraries, field by field, walked with a
// stack (the libraries under test nest too deep for recursion); the first
// difference, or nothing.
QString firstDifference(const TFolderCollection &A, const TFolderCollection &B)
{
    // Holds pairs of collections still to be compared. They are plain pointers into both
    // libraries, which must stay alive and unchanged during the walk.
    std::vector<std::pair<const TFolderCollection *, const TFolderCollection *>> todo{{&A, &B}};
    while (!todo.empty()) {
        // The pair is copied, not referenced, since pop_back() destroys the element it came from.
        const auto [a, b] = todo.back();
        todo.pop_back();
        if (a->Count() != b->Count())
            return QString("folder counts %1 and %2").arg(a->Count()).arg(b->Count());
        for (int i = 0; i < a->Count(); ++i) {
            const TFolderCollectionItem *f = a->Folder(i), *g = b->Folder(i);
            // The snippet counts are compared here, before the loop below uses one index for both
            // sides; the folder counts above serve the same purpose for this loop.
            if (f->Title != g->Title || f->Expanded != g->Expanded ||
                f->Snippets.Count() != g->Snippets.Count())
                return "folder " + f->Title;
            for (int k = 0; k < f->Snippets.Count(); ++k) {
                const TSnippetCollectionItem *s = f->Snippets.Snippet(k),
                                             *t = g->Snippets.Snippet(k);
                if (s->Title != t->Title || s->Contents1 != t->Contents1 ||
                    s->Contents2 != t->Contents2 || s->ShCut != t->ShCut ||
                    s->CallWord != t->CallWord)
                    return "snippet " + s->Title + " in " + f->Title;
            }
            todo.emplace_back(f->SubFolders.get(), g->SubFolders.get());
        }
    }
    return QString();
}

// Runs Work on a thread whose stack holds a few hundred calls: a walk that
// recursed once per folder level would overflow it.
void onSmallStack(const std::function<void()> &Work)
{
    QThread *thread = QThread::create(Work);
    // Takes effect only if set before start(). 256 KB over 20,000 levels leaves about 13 bytes a
    // level, far less than any call needs, so recursion per folder can't pass unnoticed.
    thread->setStackSize(256 * 1024);
    thread->start();
    // Waiting is what allows Work to use the caller's locals by reference, and a QThread must not
    // be deleted while it is still running.
    thread->wait();
    delete thread;
}

} // namespace

TEST_F(Snippets, ADeeplyNestedLibraryIsSavedAndReadBackEqualWithoutRecursion)
{
    // 20,000 folders, each holding the next and a snippet with a shortcut
    // and a call word; every third one expanded.
    constexpr int depth = 20000;
    const QString file = libraryFile();
    // The shared library is released first, since this test opens libraries of its own on the same
    // file.
    FreeSnippetLibrary();
    // Starts as a text that fails the check below, so a comparison that never ran can't pass for
    // equality.
    QString difference = "not compared";
    bool saved = false;
    int templates = 0;
    onSmallStack([&] {
        TSnippetLibrary library(file);
        TFolderCollection *level = &library.Folders();
        for (int i = 0; i < depth; ++i) {
            level->AddFolder(QString("f%1").arg(i));
            // Each level has just one folder, so index 0 is the one added on the line before.
            TFolderCollectionItem *f = level->Folder(0);
            f->Expanded = i % 3 == 0;
            // The blank and the CR LF make each text one that careless reading would change. The
            // shortcut values run from 0x4041 at i = 0 to 0x405A at i = 25 and then repeat, so the
            // store keeps equal shortcuts without complaint.
            f->Snippets.AddSnippet(QString("s%1").arg(i), QString(" <b%1>\r\n").arg(i), "</b>",
                                   QString("cw%1").arg(i), 0x4000 + 0x41 + i % 26);
            level = f->SubFolders.get();
        }
        saved = library.SaveToFile();
        TSnippetLibrary back(file);
        difference = firstDifference(library.Folders(), back.Folders());
        TSnippetArray t;
        // Every snippet has a call word, so the walk for templates must return one per level,
        // again without recursing.
        back.GetTemplateSnippets(t);
        templates = int(t.size());
        // Both libraries are freed here, on the small stack too.
    });
    // Checked out here because an ASSERT inside the lambda would leave only the lambda, not the
    // test.
    ASSERT_TRUE(saved);
    EXPECT_EQ(difference, QString());
    EXPECT_EQ(templates, depth);
}

TEST_F(Snippets, TheLibraryEditorOpensAndClosesOnADeeplyNestedLibrary)
{
    // As the user met it: a library 20,000 folders deep, a folder added in
    // the Library Editor, the editor closed (which saves).
    constexpr int depth = 20000;
    TFolderCollection *level = &lib().Folders();
    for (int i = 0; i < depth; ++i) {
        level->AddFolder(QString("f%1").arg(i));
        level->Folder(0)->Expanded = true;
        level = level->Folder(0)->SubFolders.get();
    }
    // After the loop, level is the empty subfolder list of the deepest folder, so "bottom" lies
    // one level below f19999.
    level->AddFolder("bottom");
    {
        // The block destroys the editor before the library it shows is freed further down.
        TfmLibEdit editor(window.get());
        ASSERT_EQ(editor.Tree->topLevelItemCount(), 1);
        editor.Tree->setCurrentItem(editor.Tree->topLevelItem(0));
        // Answers the prompt for the new folder's name.
        answers << "Added";
        // With a top-level folder current, this adds the new one beside it and not inside: the
        // library has two top-level folders afterwards.
        editor.NewFolder(false);
        // Closes the editor without running its event loop; the reload below depends on the save
        // that comes with closing.
        editor.done(QDialog::Accepted);
    }
    ASSERT_EQ(lib().Folders().Count(), 2);
    EXPECT_EQ(lib().Folders().Folder(1)->Title, "Added");
    FreeSnippetLibrary();
    CreateSnippetLibrary(libraryFile());
    ASSERT_EQ(lib().Folders().Count(), 2);
    QString path;
    for (int i = 0; i < depth; ++i)
        path += QString("f%1\\").arg(i);
    ASSERT_NE(FindFolderByPath(lib().Folders(), path + "bottom"), nullptr);
    EXPECT_TRUE(FindFolderByPath(lib().Folders(), path)->Expanded);
}

TEST_F(Snippets, TheFileHoldsEachElementInItsOrderAndReadsShortEmptyElements)
{
    fill();
    ASSERT_TRUE(lib().SaveToFile());
    QFile f(libraryFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(
        text.startsWith("<?xml version = \"1.0\"?><Folder-list><Folder><Title>HTML</Title>"))
        << text.left(80).toStdString();
    // The order matters as well as the names, so the list is compared as a sequence.
    EXPECT_EQ(childElements(text, "Folder"),
              QStringList({"Title", "SubFolders", "Snippets", "Expanded"}));
    EXPECT_EQ(childElements(text, "Snippet"),
              QStringList({"Title", "Contents1", "Contents2", "ShCut", "CallWord", "Contents1Ex",
                           "Contents2Ex"}));

    // Empty elements written short, as other programs write them.
    const struct {
        const char *Name;
        const char *Text;
        int Folders;
        int Snippets; // in the first folder
    } files[] = {
        {"an empty library", "<?xml version=\"1.0\"?><Folder-list/>", 0, 0},
        {"empty sub-folders",
         "<?xml version=\"1.0\"?><Folder-list><Folder><Title>A</Title><SubFolders/>"
         "<Snippets><Snippet><Title>x</Title><Contents1>1</Contents1></Snippet></Snippets>"
         "<Expanded>True</Expanded></Folder></Folder-list>",
         1, 1},
        {"with a blank",
         "<Folder-list><Folder><Title>A</Title><SubFolders /><Snippets><Snippet><Title>x"
         "</Title><Contents2/><CallWord>c</CallWord></Snippet></Snippets></Folder></Folder-list>",
         1, 1},
    };
    for (const auto &c : files) {
        SCOPED_TRACE(c.Name);
        FreeSnippetLibrary();
        // An empty library is filled from its backup at start, as tested above. With the backup
        // from fill() in place, the first case would not give 0 folders.
        QFile::remove(libraryFile() + ".bak");
        testing_support::writeFile(libraryFile(), c.Text);
        messages.clear();
        CreateSnippetLibrary(libraryFile());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_EQ(lib().Folders().Count(), c.Folders);
        if (c.Folders) {
            EXPECT_EQ(lib().Folders().Folder(0)->Snippets.Count(), c.Snippets);
            EXPECT_EQ(lib().Folders().Folder(0)->Snippets.Snippet(0)->Title, "x");
        }
    }
    // The library is now the one from the last row, which has neither an XML declaration nor a
    // Contents1. The call word after the short Contents2 must still be read.
    EXPECT_TRUE(snippet("A", "x"));
    EXPECT_EQ(snippet("A", "x")->CallWord, "c");
}

TEST_F(Snippets, DroppingInThePanelRearrangesTheLibrary)
{
    fill();
    TFolderCollectionItem *css = FindFolderByPath(lib().Folders(), "CSS");
    css->Snippets.AddSnippet("one", "1", "", "", 0);
    css->Snippets.AddSnippet("two", "2", "", "", 0);
    TpnLibrary panel;
    // A press on empty space selects nothing.
    panel.resize(300, 400);
    panel.show();
    // Lets the layout settle, so that the viewport has its real height for the click below the
    // last row.
    QApplication::processEvents();
    panel.Tree->setCurrentItem(find(panel.Tree, "CSS"));
    QTest::mouseClick(panel.Tree->viewport(), Qt::LeftButton, {},
                      QPoint(10, panel.Tree->viewport()->height() - 5));
    EXPECT_EQ(panel.Tree->currentItem(), nullptr);
    // Commands that need a node must go off along with the selection.
    EXPECT_FALSE(panel.ActDelete->isEnabled());
    // A snippet dropped on the third snippet of another folder goes right before it.
    panel.Tree->setCurrentItem(find(panel.Tree, "bold"));
    // DropOnto() moves the current node. CSS holds reset, one, two at this point, so "bold" takes
    // the place of "two" and pushes it to the fourth.
    ASSERT_TRUE(panel.Tree->DropOnto(find(panel.Tree, "two")));
    EXPECT_EQ(titles("CSS"), (QStringList{"reset", "one", "bold", "two"}));
    EXPECT_EQ(titles("HTML\\Inline"), (QStringList{"note"}));
    // A folder dropped onto its own subfolder stays.
    panel.Tree->setCurrentItem(find(panel.Tree, "HTML"));
    // Allowing this would hang the folder below itself and cut both off from the library.
    EXPECT_FALSE(panel.Tree->DropOnto(find(panel.Tree, "Inline")));
    // A folder dropped on another folder moves under it.
    panel.Tree->setCurrentItem(find(panel.Tree, "Inline"));
    ASSERT_TRUE(panel.Tree->DropOnto(find(panel.Tree, "CSS")));
    EXPECT_TRUE(FindFolderByPath(lib().Folders(), "CSS\\Inline"));
    EXPECT_FALSE(FindFolderByPath(lib().Folders(), "HTML\\Inline"));
    EXPECT_EQ(titles("CSS\\Inline"), (QStringList{"note"}));
    // The moves are on disk.
    FreeSnippetLibrary();
    // No save is called in this test, so the new order can come only from the drops having saved
    // it. The pointer css is dead from here on; titles() looks the folder up again.
    CreateSnippetLibrary(libraryFile());
    EXPECT_EQ(titles("CSS"), (QStringList{"reset", "one", "bold", "two"}));
}

TEST_F(Snippets, DraggingInTheLibraryEditorMovesIntoFoldersAndFoldersToTheTopLevel)
{
    fill();
    TfmLibEdit editor(window.get());
    TLibraryTree *tree = editor.Tree;
    // Row height is 20 units at normal scale, multiplied by the screen's scale and rounded: 30 at
    // a scale of 1.5.
    EXPECT_EQ(tree->sizeHintForRow(0), qRound(20 * shell::ScreenScale()));
    // A snippet goes onto folders only, to the end of their snippets.
    tree->setCurrentItem(find(tree, "bold"));
    // Unlike in the panel, a snippet is no target here. Empty space is refused too, because a
    // snippet has to live in a folder.
    EXPECT_FALSE(tree->CanDropOn(find(tree, "reset")));
    EXPECT_FALSE(tree->CanDropOn(nullptr));
    EXPECT_FALSE(tree->DropOnto(find(tree, "reset")));
    ASSERT_TRUE(tree->DropOnto(find(tree, "CSS")));
    EXPECT_EQ(titles("CSS"), (QStringList{"reset", "bold"}));
    EXPECT_EQ(titles("HTML\\Inline"), (QStringList{"note"}));
    // A folder never into itself or below it; on empty space it goes to the top level.
    tree->setCurrentItem(find(tree, "HTML"));
    EXPECT_FALSE(tree->CanDropOn(find(tree, "Inline")));
    tree->setCurrentItem(find(tree, "Inline"));
    // A null target stands for empty space, which for a folder means the top level.
    EXPECT_TRUE(tree->CanDropOn(nullptr));
    ASSERT_TRUE(tree->DropOnto(nullptr));
    ASSERT_EQ(lib().Folders().Count(), 3);
    // It is added at the end, after HTML and CSS.
    EXPECT_EQ(lib().Folders().Folder(2)->Title, "Inline");
    EXPECT_FALSE(FindFolderByPath(lib().Folders(), "HTML\\Inline"));
    EXPECT_EQ(tree->currentItem()->text(0), "Inline") << "the moved node stays selected";
    // The snippet's key follows it to its new folder.
    snippet("CSS", "bold")->ShCut = ShortcutValue(QKeySequence("Ctrl+Alt+B"));
    BuildKBShortcuts();
    tree->setCurrentItem(find(tree, "bold"));
    ASSERT_TRUE(tree->DropOnto(find(tree, "Inline")));
    TKBShortcutData owner;
    ASSERT_TRUE(FindKBShortcut(ShortcutValue(QKeySequence("Ctrl+Alt+B")), owner));
    // The table was last built while "bold" was in CSS, and the test doesn't rebuild it after the
    // drop. The move itself has to bring the owner's folder up to date.
    EXPECT_EQ(owner.LinkFolder, "Inline\\");
}

TEST_F(Snippets, TheSnippetEditorOpensItsHelpPages)
{
    QStringList opened;
    // Kept so that the real service can be put back; the replacement refers to the local list
    // opened and must not outlive the test.
    const auto keep = foundation::ShellServices().OpenUrl;
    foundation::ShellServices().OpenUrl = [&](const QString &Url) {
        opened << Url;
        return true;
    };
    TfmLibSnippet dialog;
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Help)->click();
    emit dialog.findChild<QLabel *>("lbTokens")->linkActivated("tokens");
    // Restored before the checks, since a failing ASSERT returns at once.
    foundation::ShellServices().OpenUrl = keep;
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith("reuse/library/libadd.htm")) << opened[0].toStdString();
    EXPECT_TRUE(opened[1].endsWith("reuse/library/tokens.htm")) << opened[1].toStdString();
}

// Edit Library... opens the editor on the folders the shown panel has open,
// and the panel keeps them open after its reload.
TEST_F(Snippets, TheLibraryEditorOpensTheFoldersOpenInThePanel)
{
    fill();
    TpnLibrary panel;
    // Switched on only around EditLibrary() and off again below, so that the state of this shared
    // action doesn't reach other tests.
    action("ActLibrary")->setChecked(true);
    for (const char *folder : {"HTML", "Inline"})
        find(panel.Tree, folder)->setExpanded(true);
    find(panel.Tree, "CSS")->setExpanded(false);
    QStringList editorTree;
    // EditLibrary() does not return until the editor is closed, so the look at its tree is queued
    // beforehand and runs in the editor's own event loop. If no editor appears, editorTree stays
    // empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto *editor = qobject_cast<TfmLibEdit *>(QApplication::activeModalWidget())) {
            editorTree = treeText(editor->Tree);
            editor->reject();
        }
    });
    EditLibrary();
    action("ActLibrary")->setChecked(false);
    // Subfolders come before a folder's snippets, which is why "para" follows the whole of Inline.
    // CSS was closed and has no "+".
    const QStringList open = {"HTML+",  "  Inline+", "    bold", "    note",
                              "  para", "CSS",       "  reset"};
    EXPECT_EQ(editorTree, open);
    EXPECT_EQ(treeText(panel.Tree), open);
}

TEST_F(Snippets, ADraggedSnippetCarriesItsFormatAndItsText)
{
    fill();
    TpnLibrary panel;
    // mimeData() hands the object over to its caller, so it is owned here.
    std::unique_ptr<QMimeData> data(panel.Tree->mimeData({find(panel.Tree, "bold")}));
    EXPECT_TRUE(data->hasFormat(kSnippetMime));
    // The plain text, for targets that don't know the snippet format, is both parts joined with
    // nothing between them.
    EXPECT_EQ(data->text(), "<b></b>");
    std::unique_ptr<QMimeData> folder(panel.Tree->mimeData({find(panel.Tree, "HTML")}));
    EXPECT_FALSE(folder->hasFormat(kSnippetMime));
}

TEST_F(Snippets, TemplatesComeDepthFirstFromTheLibrary)
{
    fill();
    TSnippetArray t;
    lib().GetTemplateSnippets(t);
    // Of the four snippets, "note" and "para" have no call word and are left out. HTML\Inline is
    // walked before CSS, so "bold" comes first.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]->Title, "bold");
    EXPECT_EQ(t[1]->Title, "reset");
    // The document side gets its templates through this hook, which must give the same two in the
    // same order.
    const std::vector<documents::TSnippet> hooked = documents::PluginHooks().GetTemplateSnippets();
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked[1].Callword, "rs");
}

} // namespace
