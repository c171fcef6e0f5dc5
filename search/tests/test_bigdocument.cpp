// A big style sheet in the whole program, wired as at start-up with the Code Explorer open:
// keys and caret moves read the text near the caret through the line store and never copy
// the whole text; the explorer reads the document's beginning aside, once the typing pauses.

#include "shell/tests/MenuWalkFixture.h"

#include "documents/codedata/codedata.h"
#include "documents/open/mz_documents.h"
#include "documents/state/frmSaveConfirm.h"
#include "foundation/mz_recovery.h"
#include "foundation/prompts.h"
#include "search/explorer/exploreritems.h"
#include "search/explorer/panExplorer.h"
#include "search/find/frmFind.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/startup/searchseam.h"
#include "testing/TestSupport.h"

#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class BigDocument : public menuwalk::MenuWalk {
protected:
    void InstallAbove() override { search::InstallSearch(); }
    void TearDown() override
    {
        search::FreeFindInFilesWindow();
        search::FreeFindWindow();
        MenuWalk::TearDown();
    }
    // Runs the loop until Done holds, for at most Ms.
    static bool waitFor(const std::function<bool()> &Done, int Ms = 20000)
    {
        return testing_support::waitUntil(Done, Ms);
    }
    // The item that says the tree is not the whole document.
    static bool saysThereIsMore(QTreeWidget *Tree)
    {
        for (int i = 0; i < Tree->topLevelItemCount(); ++i)
            if (Tree->topLevelItem(i)->text(0).startsWith(QLatin1String("(more")))
                return true;
        return false;
    }
};

TEST_F(BigDocument, KeysAndCaretMovesReadNearTheCaretAndTheExplorerReadsAside)
{
    QAction *explorerCommand = shell::TDataActions::Instance()->Action("ActCodeExplorer");
    ASSERT_TRUE(explorerCommand);
    if (!explorerCommand->isChecked())
        explorerCommand->trigger();
    QApplication::processEvents();
    search::TpnExplorer *explorer = search::pnExplorer();
    ASSERT_TRUE(explorer && explorer->isVisible());

    // Past the size whose recovery copies are written in slices too: an edited document
    // below it is copied whole by the recovery timer, which may fire during the pause.
    QByteArray sheet;
    for (int i = 0; i < 70000; ++i)
        sheet += ".rule-" + QByteArray::number(i) +
                 " > a:hover {\n  color: #a0b0c0;\n"
                 "  margin: 0 auto " +
                 QByteArray::number(i % 97) + "px;\n}\n";
    ASSERT_GT(sheet.size(), foundation::kSlicedRecoveryChars);
    const QString file = writeFile("site/big.css", sheet);
    ASSERT_TRUE(shell::Hooks().Documents.OpenFile(file, false));
    documents::TChildForm *form = formOf(file);
    ASSERT_TRUE(form);
    editor::TEasyEdit &edit = *form->Editor;
    edit.setFocus();
    const editor::TEasyStrings &lines = *edit.Lines();
    ASSERT_EQ(lines.Count(), 280001); // and the empty line after the last break

    // The explorer lists the beginning and says that there is more.
    ASSERT_TRUE(waitFor([&] { return saysThereIsMore(explorer->vstTree); }));
    EXPECT_LE(explorer->vstTree->topLevelItemCount(), search::kExplorerMaxItems + 1);
    const qint64 reads = lines.WholeTextReads();

    // Keys deep in the document, each with what the window does after it, and the caret
    // features that follow a pause in the moves.
    edit.SetCurrentPosition(QPoint(10, 4 * 30000 + 2));
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(&edit, Qt::Key(Qt::Key_A + i), Qt::NoModifier);
        QApplication::processEvents();
    }
    for (const Qt::Key key :
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Up}) {
        QTest::keyClick(&edit, key, Qt::NoModifier);
        QApplication::processEvents();
    }
    QTest::qWait(100);
    QString word;
    EXPECT_EQ(form->GetCodeData(word, false), documents::TLanguageType::ltCss);
    EXPECT_EQ(lines.WholeTextReads(), reads);
    EXPECT_EQ(lines.LineView(4 * 30000 + 2).left(22), QStringLiteral("  margin: abcdefghijkl"));

    // The pause after the typing rebuilds the explorer, from the beginning read aside.
    const int generationItems = explorer->vstTree->topLevelItemCount();
    QTest::qWait(600);
    ASSERT_TRUE(waitFor([&] { return saysThereIsMore(explorer->vstTree); }));
    EXPECT_EQ(explorer->vstTree->topLevelItemCount(), generationItems);
    EXPECT_EQ(lines.WholeTextReads(), reads);
}

// Switching between two big sheets copies neither text, and each switch shows the
// explorer items of the document switched to: those read aside for it earlier, while its
// text has not changed since, or read again once it has.
TEST_F(BigDocument, SwitchingTabsReadsNoWholeTextAndShowsEachDocumentsItems)
{
    if (QAction *explorerCommand = shell::TDataActions::Instance()->Action("ActCodeExplorer");
        explorerCommand && !explorerCommand->isChecked())
        explorerCommand->trigger();
    QApplication::processEvents();
    search::TpnExplorer *explorer = search::pnExplorer();
    ASSERT_TRUE(explorer && explorer->isVisible());
    const auto sheetOf = [](const QByteArray &Name) {
        QByteArray sheet;
        for (int i = 0; i < 40000; ++i)
            sheet += "." + Name + "-" + QByteArray::number(i) + " a {\n  color: red;\n}\n";
        return sheet;
    };
    const QString first = writeFile("site/alpha.css", sheetOf("alpha"));
    const QString second = writeFile("site/beta.css", sheetOf("beta"));
    ASSERT_TRUE(shell::Hooks().Documents.OpenFile(first, false));
    ASSERT_TRUE(shell::Hooks().Documents.OpenFile(second, false));
    documents::TChildForm *alpha = formOf(first), *beta = formOf(second);
    ASSERT_TRUE(alpha && beta);
    ASSERT_GT(alpha->TextLength(), search::kExplorerSyncChars);
    ASSERT_GT(beta->TextLength(), search::kExplorerSyncChars);
    // The tree lists the active document's selectors.
    const auto shows = [explorer](const QString &Selector) {
        for (QTreeWidgetItemIterator it(explorer->vstTree); *it; ++it)
            if ((*it)->text(0) == Selector)
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral(".beta-0 a")); }));
    const qint64 alphaReads = alpha->Editor->Lines()->WholeTextReads();
    const qint64 betaReads = beta->Editor->Lines()->WholeTextReads();

    // The two are neighbours in the tab order, the second one active.
    QAction *next = shell::TDataActions::Instance()->Action("ActTabNext");
    QAction *previous = shell::TDataActions::Instance()->Action("ActTabPrevious");
    ASSERT_TRUE(next && previous);
    for (int i = 0; i < 4; ++i) {
        const bool onAlpha = i % 2 == 0;
        (onAlpha ? previous : next)->trigger();
        ASSERT_EQ(documents::GetActiveChild(), onAlpha ? alpha : beta);
        ASSERT_TRUE(waitFor([&] {
            return shows(onAlpha ? QStringLiteral(".alpha-0 a") : QStringLiteral(".beta-0 a"));
        })) << i;
        EXPECT_FALSE(shows(onAlpha ? QStringLiteral(".beta-0 a") : QStringLiteral(".alpha-0 a")));
    }
    EXPECT_EQ(alpha->Editor->Lines()->WholeTextReads(), alphaReads);
    EXPECT_EQ(beta->Editor->Lines()->WholeTextReads(), betaReads);

    // An edit of the document shown is read again on the next switch to it.
    ASSERT_EQ(documents::GetActiveChild(), beta);
    beta->Editor->SetCurrentPosition(QPoint(1, 0));
    QTest::keyClicks(beta->Editor, "z");
    previous->trigger();
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral(".alpha-0 a")); }));
    next->trigger();
    EXPECT_TRUE(waitFor([&] { return shows(QStringLiteral(".zbeta-0 a")); }));
}

} // namespace

namespace {

// A close request with an edited single-line sheet of some megabytes open (a minified
// framework sheet): the one question is answered, and nothing on the way out (the
// document's question, its stored state, the list of open files, the layouts, the
// explorer letting go) copies the whole text. What a big single line costs on the way
// out is what a 50 MB one costs many times over.
TEST_F(BigDocument, ClosingWithABigSingleLineSheetDoesNotReadItsText)
{
    if (QAction *explorerCommand = shell::TDataActions::Instance()->Action("ActCodeExplorer");
        explorerCommand && !explorerCommand->isChecked())
        explorerCommand->trigger();
    QByteArray sheet;
    for (int i = 0; sheet.size() < 3'000'000; ++i)
        sheet += ".c" + QByteArray::number(i) + "{color:#" + QByteArray::number(i % 4096, 16) +
                 ";margin:0 " + QByteArray::number(i % 97) + "px}";
    const QString file = writeFile("site/one-line.min.css", sheet);
    ASSERT_TRUE(shell::Hooks().Documents.OpenFile(file, false));
    documents::TChildForm *form = formOf(file);
    ASSERT_TRUE(form);
    editor::TEasyEdit &edit = *form->Editor;
    const editor::TEasyStrings &lines = *edit.Lines();
    ASSERT_EQ(lines.Count(), 1);
    edit.setFocus();
    edit.SetCurrentPosition(QPoint(lines.LineLength(0), 0));
    QTest::keyClick(&edit, Qt::Key_X, Qt::NoModifier);
    QApplication::processEvents();
    ASSERT_TRUE(form->IsModified());
    const qint64 reads = lines.WholeTextReads();

    // The user answers No to saving.
    const foundation::ScopedPromptHandlers answers(
        [this](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; },
        [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
               foundation::PromptAnswer, const QString &) {
            questions << Text;
            return foundation::PromptAnswer::No;
        });
    const auto confirm = documents::SetSaveConfirmHandler([this](const QString &Name) {
        questions << Name;
        return documents::kSaveConfirmNo;
    });
    QPointer<documents::TChildForm> alive(form);
    window->close();
    documents::SetSaveConfirmHandler(confirm);
    // The window let go of the document; its text is freed with the next turn of the loop.
    ASSERT_TRUE(alive);
    EXPECT_TRUE(form->FlagClosed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(lines.WholeTextReads(), reads);
    EXPECT_EQ(questions.size(), 1) << questions.join('|').toStdString();
    // The file on disk is the one the user left.
    QFile onDisk(file);
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
    EXPECT_EQ(onDisk.size(), sheet.size());
}

} // namespace
