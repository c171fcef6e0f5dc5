// Keyboard shortcuts (the dialog and keyboard.ini) and the customisation of
// the popup menus and toolbars.

#include "MainWindowFixture.h"

#include "foundation/prompts.h"
#include "shell/commands/frmCustomize.h"
#include "shell/commands/frmShortcuts.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

using namespace shell;

// Each text must parse to at least one sequence, and the first one must be written back character
// for character. That fixes the spelling and the order of modifiers: Shift comes before Ctrl here,
// whereas Qt's own portable text would read "Ctrl+Shift+F".
TEST(ShortcutTexts, StoredTextsRoundTrip)
{
    for (const char *text :
         {"Shift+Ctrl+F", "Ctrl+grave accent", "F12", "Ctrl+PgDn", "Alt+Enter", "Ctrl+/",
          "Shift+Ctrl+Alt+Del", "Ctrl+backslash", "Shift+F3", "Ctrl+="}) {
        const QList<QKeySequence> keys = ShortCutFromText(text);
        ASSERT_FALSE(keys.isEmpty()) << text;
        EXPECT_EQ(ShortCutToText(keys.first()).toStdString(), text);
    }
    // An empty sequence gives an empty text, which is also what a command without a key shows in
    // its row.
    EXPECT_EQ(ShortCutToText(QKeySequence()), QString());
}

class Shortcuts : public WithMainWindow {
protected:
    void TearDown() override
    {
        // Both choosers are reached through static functions and so outlive a test, while the
        // lambdas the tests put there capture locals by reference. Left installed, they would
        // refer to variables that are gone.
        TfmShortcuts::AskCombination() = nullptr;
        TfmCustomize::ChoosePictureFile() = nullptr;
        WithMainWindow::TearDown();
    }
    // Finds a row by command name, so the tests don't depend on the order of the list; gives -1
    // when no row carries that command.
    int rowOf(TfmShortcuts &D, const QString &Action)
    {
        for (int i = 0; i < D.RowCount(); ++i)
            if (D.RowAction(i) == Action)
                return i;
        return -1;
    }
};

TEST_F(Shortcuts, FindSearchesCaptionsAndWrapsRound)
{
    TfmShortcuts d;
    // Without this bound an empty list would pass the loop below unchecked.
    ASSERT_GT(d.RowCount(), 100);
    for (int i = 0; i < d.RowCount(); ++i) {
        EXPECT_TRUE(d.RowAction(i).startsWith("Act"));
        EXPECT_FALSE(d.RowCaption(i).contains('&'));
    }
    EXPECT_EQ(d.RowShortcut(rowOf(d, "ActPreviewFull")), "F12");

    // The expected rows are worked out from the dialog's own captions, so adding or reordering
    // commands doesn't break the test.
    QList<int> matches;
    for (int i = 0; i < d.RowCount(); ++i)
        if (d.RowCaption(i).contains("bookmark", Qt::CaseInsensitive))
            matches << i;
    // Two matches are the least that let "next" and "wrap round" land on different rows.
    ASSERT_GE(matches.size(), 2);
    // Upper case on purpose: the search has to ignore case, as the loop above does.
    d.SetFindText("BOOKMARK");
    d.Find(false);
    EXPECT_EQ(d.SelectedRow(), matches.first());
    d.Find(true);
    EXPECT_EQ(d.SelectedRow(), matches.at(1));
    d.SelectRow(matches.last());
    d.Find(true);
    EXPECT_EQ(d.SelectedRow(), matches.first()); // from the top again
    d.SetFindText("no caption has this");
    d.Find(true);
    // A search without a match leaves the selection where it was.
    EXPECT_EQ(d.SelectedRow(), matches.first());
}

TEST_F(Shortcuts, TakingAnotherCommandsKeyAsksAndTheFileBecomesTheWholeAssignment)
{
    // Collects the key passed to the box at each opening; its size later tells how often the box
    // was shown.
    QList<QKeySequence> offered;
    TfmShortcuts::AskCombination() = [&](QWidget *, const QKeySequence &Current) {
        offered << Current;
        // The same taken key is given every time, so the conflict comes back until a question is
        // answered with Yes.
        return std::optional<QKeySequence>(QKeySequence(Qt::Key_F12));
    };
    QStringList asked;
    QList<foundation::PromptAnswer> answers = {foundation::PromptAnswer::No,
                                               foundation::PromptAnswer::Yes};
    foundation::ScopedPromptHandlers scripted(
        [](const QString &, foundation::MessageKind, const QString &) {},
        [&](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
            foundation::PromptAnswer, const QString &) {
            asked << Text;
            // Answers are used up in order, and takeFirst needs a non-empty list: exactly two
            // questions are provided for.
            return answers.takeFirst();
        });
    {
        TfmShortcuts d;
        const int wrap = rowOf(d, "ActWordWrap");
        d.SelectRow(wrap);
        d.AssignShortcut();
        // No: the key box opened again; Yes: the key moved.
        ASSERT_EQ(asked.size(), 2);
        // The question names the present holder of the key by its caption, not by its command
        // name.
        EXPECT_TRUE(asked[0].contains("\"Full Screen Preview...\""));
        EXPECT_EQ(offered.size(), 2);
        EXPECT_EQ(d.RowShortcut(wrap), "F12");
        EXPECT_EQ(d.RowShortcut(rowOf(d, "ActPreviewFull")), "");
        d.reject(); // closing writes the file
    }
    QFile file(KeyboardShortcutsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(ini.contains("ActWordWrap=F12"));
    // A command that lost its key gets no line at all, rather than one with an empty value.
    EXPECT_FALSE(ini.contains("ActPreviewFull="));

    // Applying the file: the moved key, and a command without a line loses
    // its built-in key.
    LoadKeyboardShortcuts();
    EXPECT_EQ(action("ActWordWrap")->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_TRUE(action("ActPreviewFull")->shortcut().isEmpty());
    // Since a command without a line loses its key, F2 survives only because the file also lists
    // the commands that were not touched.
    EXPECT_EQ(action("ActPreview")->shortcut(), QKeySequence(Qt::Key_F2));
}

// The key box takes what it is given, but plain Enter and Esc answer the
// small dialog; with a modifier Enter is a combination like any other.
TEST_F(Shortcuts, EnterAcceptsAndEscCancelsTheAssignDialog)
{
    struct TCase {
        const char *Name;
        QList<QPair<int, Qt::KeyboardModifiers>> Keys;
        const char *Expected; // null: the row keeps its key
    };
    const TCase cases[] = {
        {"Enter accepts", {{Qt::Key_F7, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}, "F7"},
        {"keypad Enter accepts",
         {{Qt::Key_F8, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}},
         "F8"},
        {"Esc cancels", {{Qt::Key_F9, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}}, nullptr},
        {"Alt+Enter is a combination",
         {{Qt::Key_Return, Qt::AltModifier}, {Qt::Key_Return, Qt::NoModifier}},
         "Alt+Enter"},
    };
    // A key another command holds asks whether to take it over: yes, or the
    // dialog would open again with nobody to type into it.
    foundation::ScopedPromptHandlers prompts(
        [](const QString &, foundation::MessageKind, const QString &) {},
        [](const QString &, foundation::MessageKind, foundation::PromptButtons,
           foundation::PromptAnswer, const QString &) { return foundation::PromptAnswer::Yes; });
    for (const TCase &c : cases) {
        TfmShortcuts d;
        const int wrap = rowOf(d, "ActWordWrap");
        ASSERT_GE(wrap, 0);
        d.SelectRow(wrap);
        // Read anew for each case, because an earlier case may have changed this row; the Esc case
        // is compared with this value.
        const QString before = d.RowShortcut(wrap);
        bool typed = false;
        // Must be queued before AssignShortcut, which blocks while its dialog is open; the timer
        // then fires inside that dialog's event loop.
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = modal ? modal->findChild<QKeySequenceEdit *>("HotKey") : nullptr;
            // Without the key box the dialog is closed and typed stays false, so the test fails
            // below instead of hanging.
            if (!box) {
                if (modal)
                    modal->close();
                return;
            }
            for (const auto &[key, modifiers] : c.Keys)
                QTest::keyClick(box, Qt::Key(key), modifiers);
            typed = true;
            // A dialog the keys left open must not hang the test.
            if (QApplication::activeModalWidget() == modal)
                modal->close();
        });
        d.AssignShortcut();
        EXPECT_TRUE(typed) << c.Name;
        EXPECT_EQ(d.RowShortcut(wrap), c.Expected ? QString(c.Expected) : before) << c.Name;
        d.reject();
    }
}

TEST_F(Shortcuts, CustomizingAPopupMenuAppliesOnlyOnOk)
{
    QMenu *popup = w->PopupMenu;
    const QList<TBarItemLink> before = ItemLinksOf(popup);
    // The steps below use positions 0 to 2 of the original menu.
    ASSERT_GE(before.size(), 3);
    {
        TfmCustomize d(w.get(), popup);
        d.SelectLink(0);
        d.AddCommand("ActWordWrap");
        d.reject();
    }
    // The rejected dialog had already added a command, so its edits must have been kept apart from
    // the menu.
    EXPECT_EQ(ItemLinksOf(popup), before);

    TfmCustomize d(w.get(), popup);
    EXPECT_EQ(d.Container(), popup);
    EXPECT_FALSE(d.CanChangeIcon()); // menu items keep their command's picture
    // With items A, B, C the steps give: add after A: A, W, B, C; move W up: W, A, B, C; remove
    // position 2, which is B: W, A, C; then A begins a group. One added and one removed leave the
    // count unchanged.
    d.SelectLink(0);
    d.AddCommand("ActWordWrap"); // after the first item
    EXPECT_EQ(d.SelectedLink(), 1);
    d.MoveSelected(-1);
    d.SetBeginGroup(false);
    d.SelectLink(2);
    d.RemoveSelected();
    d.SelectLink(1);
    d.SetBeginGroup(true);
    d.accept();
    const QList<TBarItemLink> after = ItemLinksOf(popup);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].ItemName, "ActWordWrap");
    EXPECT_EQ(after[1].ItemName, before[0].ItemName);
    EXPECT_TRUE(after[1].BeginGroup);
    EXPECT_EQ(after[2].ItemName, before[2].ItemName);
    // The menu holds the shared action of the command itself, so its state and shortcut stay
    // common to every place showing it.
    EXPECT_EQ(popup->actions().first(), action("ActWordWrap"));
}

TEST_F(Shortcuts, ChangeIconTakesPicturesOnlyForToolbarItems)
{
    QToolBar *bar = w->barStandard;
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction *changeIcon = action("ActCustomizeToolbarIcon");
    // The icon command is disabled until a customisation with a suitable item selected is open.
    EXPECT_FALSE(changeIcon->isEnabled());

    const QString png = dir.filePath("icon.png");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png, "PNG"));
    // Plain text under a picture-like name, to show that the content has to load as an image.
    const QString notPicture = writeFile("icon.png.txt", "GIF? no, text");

    TfmCustomize d(w.get(), bar);
    d.SelectLink(0);
    ASSERT_TRUE(d.CanChangeIcon());
    EXPECT_TRUE(changeIcon->isEnabled());
    EXPECT_FALSE(d.SetSelectedIcon(notPicture));
    EXPECT_FALSE(d.SetSelectedIcon(dir.filePath("missing.png")));
    // Neither failed attempt may leave the item marked as having its own picture.
    EXPECT_FALSE(d.Links().at(0).UserDefine & udGlyph);
    // The command runs the picture choice of the open customisation.
    TfmCustomize::ChoosePictureFile() = [&](QWidget *) { return png; };
    changeIcon->trigger();
    ASSERT_TRUE(d.Links().at(0).UserDefine & udGlyph);
    d.accept();
    QAction *shown = bar->actions().first();
    // The middle pixel of the solid red picture shows that accepting put the chosen image on the
    // toolbar, not merely the flag.
    EXPECT_EQ(shown->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(ItemLinksOf(bar).at(0).UserDefine & udGlyph);
}

} // namespace
