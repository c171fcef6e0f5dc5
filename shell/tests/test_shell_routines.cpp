/*
 * Checks the shell's small interface routines on real widgets that are never shown: form bounds,
 * list views, trees, colour swatches, scaling, image lists, indentation and rulers. Tests build
 * widgets under a local owner, call one routine or a pair that undo each other, and read the
 * result from the widget or its painted pixels. Where size matters, DpiScope fixes the screen's
 * dots per inch, so results do not depend on the machine. Colour pickers are replaced through
 * Hooks, which lets a test play the user's choice.
 */
#include "ShellFixture.h"

#include "foundation/KvImageList.h"
#include "foundation/colorutils.h"
#include "platform/ColorPalette.h"
#include "shell/common/mz_forms.h"
#include "shell/common/mz_listviews.h"
#include "shell/common/mz_rulers.h"
#include "shell/common/mz_scaling.h"
#include "shell/common/mz_swatches.h"
#include "shell/datamodule/dmMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>

using namespace shell;

namespace {

// Fixes the dots per inch for a block. The destructor sets 0, not the value from before, so these
// scopes must follow one another and never nest.
struct DpiScope {
    explicit DpiScope(int Dpi) { SetPixelsPerInchOverride(Dpi); }
    ~DpiScope() { SetPixelsPerInchOverride(0); }
};

// The parent owns the view, so tests delete nothing themselves.
QTreeWidget *listView(QWidget *Parent, int Columns)
{
    auto *view = new QTreeWidget(Parent);
    view->setColumnCount(Columns);
    return view;
}

// First-column texts of the top-level items, in order: enough to check moves and deletions in one
// comparison.
QStringList captions(const QTreeWidget &View)
{
    QStringList names;
    for (int i = 0; i < View.topLevelItemCount(); ++i)
        names << View.topLevelItem(i)->text(0);
    return names;
}

} // namespace

using ShellRoutines = ShellFixture;

TEST_F(ShellRoutines, BoundsOffEveryMonitorAreCentredOnTheScreen)
{
    QWidget form;
    form.resize(300, 200);
    TFormBounds bounds;
    SaveFormBounds(&form, bounds);
    EXPECT_TRUE(bounds.Valid);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Left is 5000 past the right edge while Top 40 would still fit. Both are dropped and the form
    // is centred: on a screen 1920 wide starting at 0, its left is (1920 - 320) / 2 = 800.
    bounds = {screen.right() + 5000, 40, 320, 240, false, true};
    RestoreFormBounds(bounds, &form);
    EXPECT_EQ(form.size(), QSize(320, 240));
    EXPECT_EQ(form.pos(), QPoint(screen.left() + (screen.width() - 320) / 2,
                                 screen.top() + (screen.height() - 240) / 2));

    // On the screen the saved position holds; sizes too small to be a
    // window are neither saved nor restored.
    bounds = {10, 20, 30, 35, false, true};
    // The position is taken but 30 by 35 is not, so the size stays at the 320 by 240 restored
    // before.
    RestoreFormBounds(bounds, &form);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 320, 240));
    // 40 by 30 is again too small: the position is saved, and 0 stands for each size.
    form.setGeometry(15, 25, 40, 30);
    SaveFormBounds(&form, bounds);
    EXPECT_EQ(bounds.Left, 15);
    EXPECT_EQ(bounds.Width, 0);
    EXPECT_EQ(bounds.Height, 0);

    // Bounds never saved change nothing.
    form.setGeometry(1, 2, 200, 100);
    // Default bounds are not marked valid, so the zeros in them must not be applied.
    RestoreFormBounds(TFormBounds{}, &form);
    EXPECT_EQ(form.geometry(), QRect(1, 2, 200, 100));
}

TEST_F(ShellRoutines, ListViewsRoundTripNameValuesInBothColumnLayouts)
{
    QWidget owner;
    // Two columns: the value is the one sub-item, line breaks and all.
    QTreeWidget *two = listView(&owner, 2);
    // In the text "\e" stands for an equals sign within the name, as a plain one ends it, and "\n"
    // for a line break in the value. The 3 is the image index, read back below.
    FillListViewFromNameValues(two, {"a\\eb=x\\ny", "c=d"}, 3, true);
    EXPECT_EQ(captions(*two), (QStringList{"a=b", "c"}));
    EXPECT_EQ(two->topLevelItem(0)->text(1), "x\r\ny");
    EXPECT_EQ(two->topLevelItem(0)->data(0, kImageIndexRole).toInt(), 3);
    QStringList back;
    // Writing out must escape again what filling unescaped, so the two lists are equal.
    ListViewToNameValues(two, back, true);
    EXPECT_EQ(back, (QStringList{"a\\eb=x\\ny", "c=d"}));

    // More columns: the value is comma text over the sub-items.
    QTreeWidget *three = listView(&owner, 3);
    FillListViewFromNameValues(three, {"1=\"Command Prompt\",xterm,\"-e sh\""}, 0, false);
    EXPECT_EQ(three->topLevelItem(0)->text(1), "Command Prompt");
    // The quotes are gone and the space kept. Index 3 lies past the view's three columns, but an
    // item can hold more texts than its view shows.
    EXPECT_EQ(three->topLevelItem(0)->text(3), "-e sh");
    // Two parts replace three. Were the old third part not cleared, "-e sh" would come back in the
    // list below.
    SetListViewItem(three->topLevelItem(0), "1", "Short,prog", true);
    ListViewToNameValues(three, back, false);
    EXPECT_EQ(back, QStringList{"1=Short,prog"}) << "no column of the longer value is left";
}

TEST_F(ShellRoutines, ListViewItemsMoveAndDeleteKeepingASelection)
{
    QWidget owner;
    QTreeWidget *view = listView(&owner, 2);
    for (const char *name : {"a", "b", "c"})
        AddListViewItem(view, name, "", false, 0);
    // Making an item current also selects it, which gives the move routines their item.
    view->setCurrentItem(view->topLevelItem(0));
    MoveListItemUp(view); // already first
    EXPECT_EQ(captions(*view), (QStringList{"a", "b", "c"}));
    MoveListItemDown(view);
    MoveListItemDown(view);
    MoveListItemDown(view); // already last
    EXPECT_EQ(captions(*view), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(view->currentItem()->text(0), "a");
    // An item taken out of a tree loses its selection, so a move has to select it again or the
    // next move would have nothing to work on.
    EXPECT_TRUE(view->currentItem()->isSelected());

    DeleteSelectedListItem(view); // the last: the new last is selected
    EXPECT_EQ(captions(*view), (QStringList{"b", "c"}));
    EXPECT_EQ(view->selectedItems().value(0)->text(0), "c");
    // The other branch of deletion: "b" goes from the front, "c" slides into index 0 and is
    // selected.
    view->clearSelection();
    view->topLevelItem(0)->setSelected(true);
    DeleteSelectedListItem(view); // the one now at its place is selected
    EXPECT_EQ(view->selectedItems().value(0)->text(0), "c");
}

TEST_F(ShellRoutines, TreeOutlineIndentsFourSpacesPerLevel)
{
    // Items made with a parent belong to it, so the tree frees them all.
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, {"root"});
    auto *child = new QTreeWidgetItem(root, {"child"});
    new QTreeWidgetItem(child, {"grandchild"});
    new QTreeWidgetItem(&tree, {"second"});
    QString text;
    TreeViewToText(&tree, text);
    // Depth times four spaces: grandchild is two levels down and gets eight. Each line, the last
    // too, ends in CR LF.
    EXPECT_EQ(text, "root\r\n    child\r\n        grandchild\r\nsecond\r\n");
    // The text still holds the outline here, so this also shows that a null tree clears it.
    TreeViewToText(nullptr, text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ShellRoutines, SwatchesShowDefaultOrTheirColourAndAlpha)
{
    QWidget form;
    auto *panel = new TSwatchPanel(&form);
    // The button is found by name: "pnl" gives way to "btnDef" and the rest, "BgColor", has to
    // match.
    panel->setObjectName("pnlBgColor");
    panel->resize(40, 20);
    auto *reset = new QToolButton(&form);
    reset->setObjectName("btnDefBgColor");
    EXPECT_EQ(FindSwatchDefaultButton(panel), reset);

    // Red is in the low byte, so 0x0000FF reads as #FF0000 and not as blue.
    SetColorSwatch(panel, 0x0000FF);
    EXPECT_EQ(GetSwatchColor(panel), 0x0000FF);
    // isHidden is asked because isVisible would be false in any case: the form itself is never
    // shown.
    EXPECT_FALSE(reset->isHidden());
    QString text;
    GetSwatchColorText(panel, text);
    EXPECT_EQ(text, "#FF0000");

    // No colour is a state of its own: a caption, Tag 1, the button colour as background, empty
    // text, and no reset button, as there is nothing to reset.
    SetColorSwatch(panel, foundation::kNoColor);
    EXPECT_EQ(panel->text(), "Default");
    EXPECT_EQ(panel->Tag, 1);
    EXPECT_EQ(panel->palette().color(QPalette::Window),
              QApplication::palette(panel).color(QPalette::Button));
    EXPECT_EQ(GetSwatchColor(panel), foundation::kNoColor);
    EXPECT_TRUE(reset->isHidden());
    GetSwatchColorText(panel, text);
    EXPECT_TRUE(text.isEmpty());

    // With an alpha image the swatch carries the CSS text and its alpha.
    AttachAlphaColorImage(panel);
    TAlphaColorImage *image = GetSwatchAlphaImage(panel);
    ASSERT_TRUE(image);
    // The alpha comes from the CSS text, not from the colour value: 0.5 * 255 = 127.5, rounded to
    // 128.
    SetColorSwatch(panel, foundation::HexToColor("#336699"), "rgba(51, 102, 153, 0.5)");
    EXPECT_EQ(image->SelectedAlpha, 128);
    GetSwatchColorText(panel, text);
    EXPECT_EQ(text, "rgba(51, 102, 153, 0.5)");
    const QImage grid = image->DrawGrid(QSize(12, 12));
    // Half the blue over white and over the grey squares.
    EXPECT_NE(grid.pixelColor(0, 0), grid.pixelColor(6, 0));
    // Alpha 128 over a white square: 153 * 128 / 255 is about 76.8, plus 127 from the white, so
    // about 203.8. The margin of 1 allows for rounding.
    EXPECT_NEAR(grid.pixelColor(6, 0).blue(), 153 * 128 / 255.0 + 255 * 127 / 255.0, 1.0);
    // Clearing must also drop the CSS text and return to full opacity, or the next plain colour
    // would inherit them.
    SetColorSwatch(panel, foundation::kNoColor);
    EXPECT_TRUE(image->SelectedColorString.isEmpty());
    EXPECT_EQ(image->SelectedAlpha, 255);

    // Only a tool button is the companion.
    auto *other = new TSwatchPanel(&form);
    other->setObjectName("pnlText");
    (new QPushButton(&form))->setObjectName("btnDefText");
    EXPECT_EQ(FindSwatchDefaultButton(other), nullptr);
}

TEST(SwatchAlpha, TheAlphaPartReadsAsAFractionOf255)
{
    // Empty text means opaque, numbers are clamped to 0 to 1 before scaling, and text that is no
    // number counts as 0.
    const QList<QPair<QString, int>> cases = {{"", 255},   {"1", 255},   {"0.5", 128}, {"0", 0},
                                              {"-0.3", 0}, {"1.7", 255}, {"half", 0}};
    for (const auto &[alpha, expected] : cases)
        EXPECT_EQ(AlphaFromText(alpha), expected) << alpha.toStdString();
}

TEST_F(ShellRoutines, PickingASwatchTakesWhatThePickerChose)
{
    QWidget form;
    auto *panel = new TSwatchPanel(&form);
    // A swatch without an alpha image uses this hook, which deals in plain colour values; once an
    // image is attached, the text hook PickColor is used.
    Hooks().WebTools.PickColorValue = [](QWidget *, int &Color) {
        Color = 0x00FF00;
        return true;
    };
    PickSwatchColor(panel);
    EXPECT_EQ(GetSwatchColor(panel), 0x00FF00);

    AttachAlphaColorImage(panel);
    QString offered;
    Hooks().WebTools.PickColor = [&](QWidget *, QString &Colour, const QString &, const QString &) {
        offered = Colour;
        Colour = "hsla(0, 100%, 50%, 0.25)";
        return true;
    };
    PickSwatchColor(panel);
    // The chosen hsla text is pure red, low byte 0xFF; its alpha 0.25 * 255 = 63.75 becomes 64.
    EXPECT_EQ(GetSwatchColor(panel), 0x0000FF);
    EXPECT_EQ(GetSwatchAlphaImage(panel)->SelectedAlpha, 64);
    Hooks().WebTools.PickColor = [](QWidget *, QString &, const QString &, const QString &) {
        return false;
    };
    PickSwatchColor(panel); // cancelled: unchanged
    EXPECT_EQ(GetSwatchColor(panel), 0x0000FF);
}

TEST_F(ShellRoutines, ScalingFollowsTheScreensDotsPerInch)
{
    {
        DpiScope dpi(144);
        // 144 / 96 = 1.5, and 15 * 1.5 = 22.5.
        EXPECT_EQ(ScaleForDPI(15), 23); // 22.5 rounds up
        EXPECT_TRUE(IsHighDPI());
        EXPECT_DOUBLE_EQ(ScreenScale(), 1.5);
    }
    DpiScope dpi(96);
    EXPECT_EQ(ScaleForDPI(15), 15);
    EXPECT_FALSE(IsHighDPI());
}

TEST_F(ShellRoutines, ImageListsAreSwappedForTheScreensScale)
{
    QObject owner;
    auto make = [&](const char *Name) {
        auto *list = new foundation::TCustomImageList(&owner);
        list->setObjectName(Name);
        return list;
    };
    foundation::TCustomImageList *small = make("DialogImages16");
    foundation::TCustomImageList *large = make("DialogImages32");
    foundation::TCustomImageList *odd = make("Images20");
    make("DialogImages24");
    make("DialogImages64");
    // Only an image list counts as the variant.
    (new QObject(&owner))->setObjectName("DialogImages48");
    // A variant is found by its object name, the size being the number at its end. At 168 the size
    // wanted is half as much again, 16 to 24 and 32 to 48; at 192 it is double; at 120 the list
    // stays.
    struct Case {
        int Dpi;
        foundation::TCustomImageList *List;
        const char *Expected;
    };
    const Case cases[] = {
        {168, small, "DialogImages24"}, // 175 %
        {192, small, "DialogImages32"}, // 200 %
        {192, large, "DialogImages64"},
        {168, large, "DialogImages32"}, // no "48" image list: the list itself
        {120, small, "DialogImages16"}, // 125 %
        {192, odd, "Images20"},
    };
    for (const Case &c : cases) {
        DpiScope dpi(c.Dpi);
        EXPECT_EQ(GetDPIImageList(c.List)->objectName(), c.Expected) << c.Dpi;
    }
}

TEST_F(ShellRoutines, IndentationFollowsTheEditorOptions)
{
    foundation::TSettingsOptions &s = foundation::Options.Settings;
    s.TabsToSpaces = true;
    s.BlockIndent = 2;
    EXPECT_EQ(GetIndentText(), "  ");
    s.TabsToSpaces = false;
    EXPECT_EQ(GetIndentText(), "\t");
    // The foundation's hook reaches the same routine once it is installed.
    s.TabSize = 8;
    // Each tab counts as a full TabSize, not as the way to the next tab stop: 8 + 1 + 8 = 17,
    // where stops would give 16.
    EXPECT_EQ(ExpandedTextLength("\ta\t"), 17);
}

TEST_F(ShellRoutines, RulersTickEveryFiveUnitsAndNumberEveryFifty)
{
    DpiScope dpi(96);
    // The rulers paint on the widget itself, which Qt allows only during its paint event, hence
    // this small class.
    struct Box : QWidget {
        bool Vertical = false;
        void paintEvent(QPaintEvent *) override
        {
            Vertical ? PaintVerticalRuler(this) : PaintHorizontalRuler(this);
        }
    };
    Box horizontal;
    horizontal.resize(140, 20);
    // grab runs the paint event into a picture without showing the widget.
    const QImage h = horizontal.grab().toImage();
    const QColor ink = horizontal.palette().color(QPalette::Text);
    // The corner square is as wide as the ruler is high; the start tick and
    // the one 50 further are 10 long, the one at 25 is 5, others 3.
    EXPECT_EQ(h.pixelColor(20, 10), ink);
    EXPECT_EQ(h.pixelColor(70, 10), ink);
    // Ticks grow up from the bottom edge at 20: one 5 long covers rows 15 to 19, so row 14 is bare
    // and row 15 inked. A tick 3 long starts at row 17.
    EXPECT_NE(h.pixelColor(45, 14), ink);
    EXPECT_EQ(h.pixelColor(45, 15), ink);
    EXPECT_EQ(h.pixelColor(25, 17), ink);
    EXPECT_NE(h.pixelColor(25, 16), ink);
    EXPECT_NE(h.pixelColor(15, 19), ink) << "no tick inside the corner square";

    Box vertical;
    vertical.Vertical = true;
    vertical.resize(20, 120);
    const QImage v = vertical.grab().toImage();
    // The vertical ruler has no corner square: it counts from 0, so the long tick is at row 50
    // itself, and ticks grow leftwards from the right edge.
    EXPECT_EQ(v.pixelColor(10, 50), ink);
    EXPECT_EQ(v.pixelColor(17, 5), ink);
    EXPECT_NE(v.pixelColor(16, 5), ink);
}
