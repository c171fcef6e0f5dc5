// The preferences dialog: every bound control round-trips its option through
// the settings store, Apply and Cancel keep what was applied, the colour
// page works on copies and reads and writes scheme files, the small dialogs
// beside it, and file associations in a private XDG home.

#include "ShellFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/spelling/spelling.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserStyles.h"
#include "foundation/KvBitBtn.h"
#include "foundation/KvLinkLabel.h"
#include "foundation/datafiles.h"
#include "platform/AppPaths.h"
#include "shell/common/mz_listviews.h"
#include "shell/common/mz_swatches.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/preferences/associations.h"
#include "shell/preferences/colorscheme.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/preferences/prefbindings.h"
#include "shell/preferences/satellites.h"
#include "shell/spelling/frmSpellSetup.h"
#include "shell/themes/stylemanager.h"
#include "testing/FormLabels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace shell;
using foundation::Options;

namespace {

// A value of the option that differs from its default, as the control can
// show it.
void setNonDefault(const TBinding &B, void *Field, bool IsBool, QWidget *Control)
{
    // A bool is flipped whatever its Kind is. This has to come before the switch, because a check
    // box would land in the default branch there, which writes a QString into the field.
    if (IsBool) {
        *static_cast<bool *>(Field) = !*static_cast<bool *>(Field);
        return;
    }
    switch (B.Kind) {
    case TBindKind::Spin: {
        // The upper limit is a value the spin box can show, and the lower one serves when the
        // option is already at the top. With limits 1 and 5000, a 3 becomes 5000 and a 5000
        // becomes 1.
        int &v = *static_cast<int *>(Field);
        v = v == B.Max ? B.Min : B.Max;
        break;
    }
    case TBindKind::ComboIndex: {
        // 0 becomes 1 and 1 becomes 2, so a combo box whose option starts at 1 needs at least
        // three entries to show the new value.
        int &v = *static_cast<int *>(Field);
        v = v == 1 ? 2 : 1;
        break;
    }
    case TBindKind::Radio:
        *static_cast<int *>(Field) = 2; // every radio group has a third choice
        break;
    // The second entry is used if the box has one, since a box that can't be edited shows only its
    // own entries. The free text is for boxes with at most one entry, which must then accept text
    // that is not in their list.
    case TBindKind::ComboText:
        *static_cast<QString *>(Field) = static_cast<QComboBox *>(Control)->count() > 1
                                             ? static_cast<QComboBox *>(Control)->itemText(1)
                                             : QStringLiteral("Custom value");
        break;
    // The control's name is part of the text, so two controls get different values and an option
    // stored under another one's key is noticed. The space in the path has to survive the store
    // too.
    default:
        *static_cast<QString *>(Field) = QStringLiteral("/tmp/some folder/%1").arg(B.Control);
        break;
    }
}

// The casts are unchecked: both pointers must lead to the type the flags describe, and with
// neither flag set that type is QString. The flags come from PreferenceField, which fills them for
// the field it returns.
bool sameValue(void *A, void *B, bool IsBool, bool IsInt)
{
    if (IsBool)
        return *static_cast<bool *>(A) == *static_cast<bool *>(B);
    if (IsInt)
        return *static_cast<int *>(A) == *static_cast<int *>(B);
    return *static_cast<QString *>(A) == *static_cast<QString *>(B);
}

// Makes a failed comparison readable. It follows the same rule as sameValue: bool first, then int,
// otherwise QString.
QString valueText(void *F, bool IsBool, bool IsInt)
{
    if (IsBool)
        return *static_cast<bool *>(F) ? "true" : "false";
    if (IsInt)
        return QString::number(*static_cast<int *>(F));
    return *static_cast<QString *>(F);
}

// Builds a highlighter copy whose Tokens follow the order of its token styles. The fixed style
// added at the end has no token, so three styles give three token names and four entries in
// Styles. The fields of a style are name, description, background, font colour and font style.
THighlighterCopy copyOf(const QString &Name, const QList<TStyleCopy> &Styles,
                        const QStringList &ExtraTokens = {})
{
    THighlighterCopy c;
    c.Name = Name;
    c.ComponentName = Name + "Parser";
    for (const TStyleCopy &s : Styles)
        c.Tokens << s.Name;
    c.Tokens << ExtraTokens;
    c.Styles = Styles;
    // The fixed editor styles follow the token styles and are not in schemes.
    c.Styles << TStyleCopy{"Active Selection", "", 1, 2, 0};
    return c;
}

} // namespace

// Gives the tests the same start although the dialog works on globals. The environment, the look
// and the remembered page outlive a dialog, so they are set before a test rather than left as the
// previous one had them.
class Preferences : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Environment() = TWindowEnvironment{};
        DarkInterface = false;
        TfmPreferences::MemLastPrefPage = 0;
    }
    void TearDown() override
    {
        // Runs after tests that created no data module as well, and after tests that stopped half
        // way, so a module or a program folder set by one test does not reach the next.
        TDataMain::Free();
        platform::setProgramFolderOverride(QString());
        DarkInterface = false;
        ShellFixture::TearDown();
    }
};

// Every row of the binding table: a non-default option shows in its control,
// goes back through Apply into the settings store and is read again.
TEST_F(Preferences, EveryBoundOptionRoundTripsThroughControlAndStore)
{
    // The wanted values are built in this copy. Options itself stays untouched until the probe
    // dialog is gone, so the probe sees the defaults.
    foundation::TProgramOptions expected = Options;
    {
        TfmPreferences probe;
        // A radio group has one row in the table for each button, and those rows share a Setting.
        // The value is written at the first of them and the others are skipped; their place on the
        // page has been checked by then.
        QSet<QString> radioDone;
        for (const TBinding &b : PreferenceBindings()) {
            QWidget *control = probe.findChild<QWidget *>(b.Control);
            // A control that is missing stops the test here, before setNonDefault asks a combo box
            // for its entries. The same loop checks that the control lies on the page its row
            // names.
            ASSERT_TRUE(control) << b.Control << " is not on the page " << b.Page;
            ASSERT_TRUE(probe.Page(b.Page)) << b.Page;
            EXPECT_TRUE(probe.Page(b.Page)->isAncestorOf(control)) << b.Control;
            bool isBool = false, isInt = false;
            void *field = PreferenceField(expected, b.Section, b.Setting, &isBool, &isInt);
            ASSERT_TRUE(field) << b.Section << "/" << b.Setting;
            if (b.Kind == TBindKind::Radio) {
                if (radioDone.contains(b.Setting))
                    continue;
                radioDone.insert(b.Setting);
            }
            setNonDefault(b, field, isBool, control);
        }
    }
    Options = expected;
    {
        TfmPreferences dialog;
        dialog.FormShow();
        for (const TBinding &b : PreferenceBindings()) {
            QWidget *w = dialog.findChild<QWidget *>(b.Control);
            bool isBool = false, isInt = false;
            void *field = PreferenceField(expected, b.Section, b.Setting, &isBool, &isInt);
            if (b.Kind == TBindKind::Check) {
                EXPECT_EQ(static_cast<QCheckBox *>(w)->isChecked(), *static_cast<bool *>(field))
                    << b.Control;
            }
            if (b.Kind == TBindKind::Radio) {
                // In a radio row Min holds the value the button stands for: with the field at 2,
                // the button whose Min is 2 is checked and its neighbours are not.
                EXPECT_EQ(static_cast<QRadioButton *>(w)->isChecked(),
                          *static_cast<int *>(field) == b.Min)
                    << b.Control;
            }
        }
        // The options go back to their defaults while the dialog still shows the wanted values.
        // What Apply writes must therefore come from the controls, and a control that was not read
        // shows up as a default in the last loop.
        foundation::ResetOptions();
        dialog.Apply();
    }
    // Reset once more, so that the values compared below can come only from the settings store and
    // not from what Apply left in memory.
    foundation::ResetOptions();
    // As the program starts: the splash and language settings come first.
    foundation::LoadStartupSettings();
    foundation::LoadSettings();
    for (const TBinding &b : PreferenceBindings()) {
        bool isBool = false, isInt = false;
        void *want = PreferenceField(expected, b.Section, b.Setting, &isBool, &isInt);
        // The flags are asked for once, with the wanted field. The second lookup uses the same
        // section and setting in the same type of structure, so they hold for it too.
        void *got = PreferenceField(Options, b.Section, b.Setting);
        EXPECT_TRUE(sameValue(want, got, isBool, isInt))
            << b.Section << "/" << b.Setting << ": stored "
            << valueText(got, isBool, isInt).toStdString() << ", expected "
            << valueText(want, isBool, isInt).toStdString();
    }
}

// CSS rules: single line, or multi lines with the brace on the selector's
// line or the next; the brace choices wait while single line is chosen.
TEST_F(Preferences, RuleFormatIsSingleLineOrMultiLinesWithABraceChoice)
{
    const auto radio = [](TfmPreferences &D, const char *Name) {
        return D.findChild<QRadioButton *>(Name);
    };
    // 0 is single line, 1 and 2 are multi lines with the first or the second brace choice. The
    // multi lines button is therefore checked for both 1 and 2, while the controls below it are
    // enabled for any value but 0.
    for (int stored : {0, 1, 2}) {
        Options.CSS.RuleFormat = stored;
        TfmPreferences dialog;
        dialog.FormShow();
        EXPECT_EQ(radio(dialog, "rbCSSSingleLine")->isChecked(), stored == 0) << stored;
        EXPECT_EQ(radio(dialog, "rbCSSMultiLines")->isChecked(), stored != 0) << stored;
        EXPECT_EQ(radio(dialog, "rbCSSMulti2")->isChecked(), stored == 2) << stored;
        EXPECT_EQ(radio(dialog, "rbCSSMulti1")->isEnabled(), stored != 0) << stored;
        EXPECT_EQ(dialog.findChild<QCheckBox *>("cbCSSMultiEmpty")->isEnabled(), stored != 0);
    }
    const struct {
        int stored;
        const char *click;
        int applied;
    } cases[] = {{2, "rbCSSSingleLine", 0}, {0, "rbCSSMultiLines", 1}, {1, "rbCSSMulti2", 2}};
    // The three cases reach each of the values by a click. From single line, a click on multi
    // lines alone gives 1, as no second brace choice was stored.
    for (const auto &c : cases) {
        Options.CSS.RuleFormat = c.stored;
        TfmPreferences dialog;
        dialog.FormShow();
        radio(dialog, c.click)->click();
        dialog.Apply();
        EXPECT_EQ(Options.CSS.RuleFormat, c.applied) << c.click;
    }
    // Back to multi lines after single line: the brace choice made before.
    Options.CSS.RuleFormat = 2;
    TfmPreferences dialog;
    dialog.FormShow();
    // Choosing single line must not clear the brace choice, only disable it. Going back then gives
    // 2 again, where the case above that started from 0 gave 1.
    radio(dialog, "rbCSSSingleLine")->click();
    radio(dialog, "rbCSSMultiLines")->click();
    dialog.Apply();
    EXPECT_EQ(Options.CSS.RuleFormat, 2);
}

// The CSS profile box offers the profiles the program lists (data/cssdefs/css.dat)
// and writes the chosen one; a stored name the list lacks is kept while the
// dialog shows it, and is "CSS Actual" again when the settings are read.
TEST_F(Preferences, TheCssProfileBoxOffersTheListedProfiles)
{
    // The names are in ShellServices once the environment is loaded, so this call comes before any
    // dialog here fills its box. FreeEnvironment at the end is its counterpart.
    LoadEnvironment();
    const QStringList listed = foundation::ShellServices().CssSpecNames;
    ASSERT_EQ(listed, (QStringList{"CSS 1", "CSS 2.1", "CSS 3", "CSS Actual"}));
    Options.CSS.CSSSpec = "CSS 2.1";
    {
        TfmPreferences dialog;
        dialog.FormShow();
        auto *box = dialog.findChild<QComboBox *>("cbxCSSSpec");
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->isEditable());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, listed);
        EXPECT_EQ(box->currentText(), "CSS 2.1");
        // The entry is looked up by its text, so the test does not depend on its place in the
        // list. Apply then has to store the name and not the index, as CSSSpec is compared with
        // "CSS 1".
        box->setCurrentIndex(box->findText("CSS 1"));
        dialog.Apply();
    }
    EXPECT_EQ(Options.CSS.CSSSpec, "CSS 1");
    foundation::ResetOptions();
    foundation::LoadStartupSettings();
    foundation::LoadSettings();
    EXPECT_EQ(Options.CSS.CSSSpec, "CSS 1");

    Options.CSS.CSSSpec = "CSS 9";
    {
        TfmPreferences dialog;
        dialog.FormShow();
        // The box can't be edited, so it can show "CSS 9" only if the dialog has added that name
        // as an entry. Without that, opening and applying the dialog would replace the stored name
        // with another one.
        EXPECT_EQ(dialog.findChild<QComboBox *>("cbxCSSSpec")->currentText(), "CSS 9");
        dialog.Apply();
    }
    foundation::ResetOptions();
    foundation::LoadStartupSettings();
    foundation::LoadSettings();
    EXPECT_EQ(Options.CSS.CSSSpec, "CSS Actual");
    FreeEnvironment();
}

// Apply empties the inspector and then runs the caret features that fill the
// inspector, code explorer, markup and objects again under the new settings.
TEST_F(Preferences, ApplyRefreshesTheToolsThatFollowTheCaret)
{
    QStringList done;
    // Both hooks are global and their replacements write into the local list done, so the previous
    // ones are kept here and put back before the result is checked.
    const auto keptClear = documents::ShellHooks().ClearInspector;
    const auto keptInvoke = foundation::ChildFormServices().InvokeCodeFeatures;
    documents::ShellHooks().ClearInspector = [&] { done << "clear inspector"; };
    foundation::ChildFormServices().InvokeCodeFeatures = [&](unsigned Features) {
        done << QString("features %1").arg(Features);
    };
    TfmPreferences dialog;
    dialog.FormShow();
    dialog.Apply();
    documents::ShellHooks().ClearInspector = keptClear;
    foundation::ChildFormServices().InvokeCodeFeatures = keptInvoke;
    // Both hooks write into one list, so the comparison checks the order as well: clearing after
    // the features had run would empty an inspector that was just filled.
    EXPECT_EQ(done, (QStringList{"clear inspector", "features 15"}));
}

TEST_F(Preferences, RemoveTrailingSpacesIsTheOppositeOfLeaveTrailSpaces)
{
    // The box shows the negated option: false gives a checked box, and unchecking it has to store
    // true. The reload at the end shows that the store holds the option's own sense and not that
    // of the box.
    Options.Settings.LeaveTrailSpaces = false;
    TfmPreferences dialog;
    dialog.FormShow();
    auto *box = dialog.findChild<QCheckBox *>("cbRemoveTrailing");
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    dialog.Apply();
    EXPECT_TRUE(Options.Settings.LeaveTrailSpaces);
    foundation::ResetOptions();
    foundation::LoadSettings();
    EXPECT_TRUE(Options.Settings.LeaveTrailSpaces);
}

// The preview's refresh timer takes 1 to 5000 seconds: a 0 typed into it is
// refused as it is typed, not shown and then taken as 1.
TEST_F(Preferences, TheRefreshTimerRefusesZero)
{
    Options.Settings.PreviewTimer = 3;
    TfmPreferences dialog;
    dialog.FormShow();
    auto *timer = dialog.findChild<QSpinBox *>("sePreviewTimer");
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->minimum(), 1);
    QLineEdit *field = timer->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    // Shown is the number part as the field displays it, empty when the typing was refused. Each
    // case starts from 3, so a refused "0" or "00" ends at 3 again, while "12" is taken as 12.
    const struct {
        const char *Typed;
        const char *Shown;
        int Value;
    } cases[] = {{"0", "", 3}, {"00", "", 3}, {"12", "12 sec", 12}, {"5000", "5000 sec", 5000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        timer->setValue(3);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(c.Typed));
        // The spin box's text includes its suffix. For an empty Shown just " sec" is left, which
        // is why the suffix is added here in that case and is already part of the other texts.
        EXPECT_EQ(timer->text().toStdString(), std::string(c.Shown) + (c.Shown[0] ? "" : " sec"));
        // Makes the spin box evaluate the typed text now, without waiting for it to lose the
        // focus. With no number in the field it goes back to its last value, 3.
        timer->interpretText();
        EXPECT_EQ(timer->value(), c.Value);
    }
}

// Cancel after Apply keeps what was applied and takes nothing changed since.
TEST_F(Preferences, CancelAfterApplyKeepsTheAppliedSettingsOnly)
{
    // Counts how often the editors are told to take new settings. Apply must do it once, and the
    // Cancel that follows must not do it again.
    int refreshes = 0;
    Hooks().Documents.RefreshAllEditors = [&] { ++refreshes; };
    TfmPreferences dialog;
    dialog.FormShow();
    dialog.findChild<QCheckBox *>("cbSmartHome")->setChecked(true);
    dialog.findChild<QSpinBox *>("seEditorTabSize")->setValue(7);
    dialog.Apply();
    EXPECT_EQ(refreshes, 1);
    // These two changes come after Apply and must be lost. The values checked below, true and 7,
    // are those of the first round, both in memory and after a reload from the store.
    dialog.findChild<QCheckBox *>("cbSmartHome")->setChecked(false);
    dialog.findChild<QSpinBox *>("seEditorTabSize")->setValue(2);
    dialog.reject();
    EXPECT_TRUE(Options.Settings.SmartHome);
    EXPECT_EQ(Options.Settings.TabSize, 7);
    EXPECT_EQ(refreshes, 1);
    foundation::ResetOptions();
    foundation::LoadSettings();
    EXPECT_TRUE(Options.Settings.SmartHome);
    EXPECT_EQ(Options.Settings.TabSize, 7);
}

TEST_F(Preferences, SwatchesGoIntoTheColourSetOfTheLookInUse)
{
    for (bool dark : {false, true}) {
        // The pass before has changed one of the colour sets, so both go back to the defaults
        // before the look is switched.
        foundation::ResetOptions();
        DarkInterface = dark;
        // A copy of the set that belongs to the other look. Apply must leave it as it is; if the
        // two sets were mixed up, the last check would fail.
        const foundation::TEditorColors other = dark ? Options.Colors : Options.ColorsDark;
        TfmPreferences dialog;
        dialog.FormShow();
        foundation::TEditorColors c = dialog.SwatchColors();
        EXPECT_EQ(c, dark ? Options.ColorsDark : Options.Colors);
        c.MarginColor = 0x123456;
        // "No colour" is a value of its own and has to pass through the swatch and Apply
        // unchanged, not turn into a real colour.
        c.GutterColor = foundation::kNoColor;
        dialog.SetSwatchColors(c);
        dialog.Apply();
        EXPECT_EQ(dark ? Options.ColorsDark : Options.Colors, c) << dark;
        EXPECT_EQ(dark ? Options.Colors : Options.ColorsDark, other) << dark;
    }
}

TEST_F(Preferences, NewToolTakesTheIdAboveTheHighestNumericOne)
{
    // The new id is the highest number plus one, whatever the order: 3 and 7 give 8, and the gap
    // between them is not filled. Ids that are no numbers are passed over, so "tool", "2" and ""
    // give 3, and "x" alone gives 1.
    const QList<QPair<QStringList, int>> cases = {
        {{}, 1}, {{"3", "7"}, 8}, {{"7", "3"}, 8}, {{"tool", "2", ""}, 3}, {{"x"}, 1}};
    for (const auto &[ids, next] : cases)
        EXPECT_EQ(NextToolId(ids), next) << ids.join(',').toStdString();
}

TEST_F(Preferences, DefaultBrowserIndexNamesItsPath)
{
    const QStringList standard = {"/usr/bin/edge", "/usr/bin/firefox", "/usr/bin/opera",
                                  "/usr/bin/chrome"};
    const QStringList extra = {"/opt/vivaldi", "/opt/brave"};
    // Index 0 stands for no browser, 1 to 4 for the standard ones, and the user's own follow: 5 is
    // extra[0] and 6 is extra[1]. An index past the end, here 7, gives an empty path instead of
    // reading beyond the list.
    const QList<QPair<int, QString>> cases = {{0, ""},
                                              {1, "/usr/bin/edge"},
                                              {4, "/usr/bin/chrome"},
                                              {5, "/opt/vivaldi"},
                                              {6, "/opt/brave"},
                                              {7, ""}};
    for (const auto &[index, path] : cases)
        EXPECT_EQ(TfmPreferences::DefaultBrowserPath(index, standard, extra), path) << index;

    Options.Tools.Edge = "/usr/bin/microsoft-edge";
    TfmPreferences dialog;
    dialog.FormShow();
    auto *combo = dialog.findChild<QComboBox *>("cbxDefPreview");
    // Five entries are the empty choice and the four standard browsers. After Apply both forms are
    // stored, the index in Tools.Default and the path it leads to in DefPreview, and they have to
    // agree.
    ASSERT_GE(combo->count(), 5);
    combo->setCurrentIndex(1);
    dialog.Apply();
    EXPECT_EQ(Options.Tools.Default, 1);
    EXPECT_EQ(Options.DefPreview, "/usr/bin/microsoft-edge");
}

TEST_F(Preferences, ListPagesWriteBackTheirRows)
{
    Environment().ToolsList = {"3=Lint,eslint,%file", "7=Serve,php,-S"};
    // The first "=" parts the two halves of a stored rule, so an "=" inside the text is written as
    // \e and a line break as \n. The rule a\eb=x\ny is therefore shown as "a=b" and as "x" and "y"
    // on two lines.
    Environment().AutoReplaceList = {"a\\eb=x\\ny"};
    foundation::ShellServices().FolderMappingList = {"/srv/site/=http://localhost/"};
    TfmPreferences dialog;
    dialog.FormShow();
    auto *tools = dialog.findChild<QTreeWidget *>("TooList");
    ASSERT_EQ(tools->topLevelItemCount(), 2);
    EXPECT_EQ(tools->topLevelItem(1)->text(2), "php");
    auto *rules = dialog.findChild<QTreeWidget *>("lvAutoReplace");
    ASSERT_EQ(rules->topLevelItemCount(), 1);
    EXPECT_EQ(rules->topLevelItem(0)->text(0), "a=b");
    EXPECT_EQ(rules->topLevelItem(0)->text(1), "x\r\ny");
    // Deletes the tool with id 3. The other one must keep its id 7 when the list is written back,
    // and not be numbered anew from its row.
    tools->setCurrentItem(tools->topLevelItem(0));
    DeleteSelectedListItem(tools);
    dialog.Apply();
    EXPECT_EQ(Environment().ToolsList, QStringList{"7=Serve,php,-S"});
    // Nobody touched these two lists, so writing them back must give the text that was read, with
    // the marks for "=" and the line break put in again.
    EXPECT_EQ(Environment().AutoReplaceList, QStringList{"a\\eb=x\\ny"});
    EXPECT_EQ(foundation::ShellServices().FolderMappingList,
              QStringList{"/srv/site/=http://localhost/"});
}

// The keys and buttons of the list pages: Delete in a list removes the
// selected row, an edit button needs a row, and Enter in the wild-card box
// stores the wild cards without closing the dialog.
TEST_F(Preferences, ListPagesTakeDeleteEditOnlyARowAndKeepEnterInTheWildCardBox)
{
    Environment().ToolsList = {"3=Lint,eslint,%file", "7=Serve,php,-S"};
    Environment().AutoReplaceList = {"teh=the", "adn=and"};
    foundation::ShellServices().OpenFilterList = {"Style Sheets=*.css", "Pages=*.htm;*.html"};
    TfmPreferences dialog;
    dialog.FormShow();
    dialog.show();
    // Finds the edit button by its caption among the buttons that share the list's parent widget.
    // It returns null when there is none, so the caller checks the result before using it.
    const auto editButtonOf = [](QTreeWidget *View, const QString &Caption) {
        for (QPushButton *b : View->parentWidget()->findChildren<QPushButton *>())
            if (b->text() == Caption)
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    for (const char *name : {"TooList", "lvAutoReplace", "OFList"}) {
        auto *view = dialog.findChild<QTreeWidget *>(name);
        ASSERT_TRUE(view) << name;
        // The open filter page's button is captioned without the dots. The QByteArray makes this a
        // comparison of the text; two plain char pointers would be compared by address.
        QPushButton *edit = editButtonOf(view, name == QByteArray("OFList") ? "&Edit" : "&Edit...");
        ASSERT_TRUE(edit) << name;
        view->setCurrentItem(nullptr);
        EXPECT_FALSE(edit->isEnabled()) << name << ": no row, nothing to edit";
        view->setCurrentItem(view->topLevelItem(0));
        EXPECT_TRUE(edit->isEnabled()) << name;
        QTest::keyClick(view, Qt::Key_Delete);
        ASSERT_EQ(view->topLevelItemCount(), 1) << name;
        // The row that moved up becomes the current one, so a second Delete works without a click.
        // Once the list is empty there is no current row, and the edit button has to go off again.
        EXPECT_EQ(view->currentItem(), view->topLevelItem(0))
            << name << ": the next row is selected";
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_EQ(view->topLevelItemCount(), 0) << name;
        EXPECT_FALSE(edit->isEnabled()) << name << ": the last row went";
    }

    dialog.SelectPage("Files - Open Dialog");
    auto *filters = dialog.findChild<QTreeWidget *>("OFList");
    // The loop above has emptied this list, so a row is added and selected for the wild-card box
    // to write into.
    AddListViewItem(filters, "Scripts", "*.js", false, -1);
    filters->setCurrentItem(filters->topLevelItem(0));
    auto *wild = dialog.findChild<QLineEdit *>("edWCO");
    wild->setFocus();
    wild->setText("*.js;*.mjs");
    QTest::keyClick(wild, Qt::Key_Return);
    // Return in a line edit normally presses a dialog's default button. The result alone would not
    // show that the dialog stayed open, as 0 is also the code of a rejected dialog, so its
    // visibility is checked too.
    EXPECT_TRUE(dialog.isVisible()) << "Enter stays in the box";
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(filters->topLevelItem(0)->text(1), "*.js;*.mjs");
}

TEST_F(Preferences, DocumentTypeExtensionsAddNoneOnceAndApplyToTheType)
{
    TfmPreferences dialog;
    dialog.FormShow();
    const QString type = foundation::SupportedFileTypes.first().Name;
    dialog.SelectPage("Document Types - " + type);
    EXPECT_EQ(dialog.CurrentPageName(), "Document Types");
    EXPECT_EQ(dialog.CurrentTypeName(), type);
    EXPECT_TRUE(dialog.AddExtension(""));
    EXPECT_FALSE(dialog.AddExtension("  "));
    EXPECT_TRUE(dialog.AddExtension("\"tpl\""));
    EXPECT_FALSE(dialog.AddExtension("TPL"));
    dialog.Apply();
    const QStringList exts = foundation::SupportedFileTypes.first().Extensions.split(',');
    EXPECT_TRUE(exts.contains("<none>"));
    EXPECT_TRUE(exts.contains("tpl"));
}

TEST_F(Preferences, OpensOnTheRememberedPageUnlessAPageIsAsked)
{
    {
        TfmPreferences dialog;
        dialog.FormShow();
        EXPECT_EQ(dialog.CurrentPageName(), "General");
        dialog.SelectPage("Search");
        // Leaving by Cancel remembers the page too; the next dialog opens on Search without being
        // asked.
        dialog.reject();
    }
    EXPECT_GT(TfmPreferences::MemLastPrefPage, 0);
    {
        TfmPreferences dialog;
        dialog.FormShow();
        EXPECT_EQ(dialog.CurrentPageName(), "Search");
    }
    {
        // As Configure Browsers opens it.
        TfmPreferences dialog;
        dialog.SelectPage("Preview - Browsers");
        // Selecting a page may itself change the remembered one. It is set back to 0, which opened
        // General in the first block, so that FormShow can find the Browsers page only through the
        // earlier SelectPage.
        TfmPreferences::MemLastPrefPage = 0;
        dialog.FormShow();
        EXPECT_EQ(dialog.CurrentPageName(), "Preview - Browsers");
        EXPECT_TRUE(dialog.CaptionBar->text().contains("Preview » Browsers"));
    }
    {
        // A group shows its first item's page.
        TfmPreferences dialog;
        dialog.FormShow();
        dialog.SelectPage("Text Editor");
        EXPECT_EQ(dialog.CurrentPageName(), "Text Editor - General");
    }
}

// A feature that needs an account opens the Account page with the focus in
// the e-mail box: what the user types is the address, not a jump in the list.
TEST_F(Preferences, TheAccountPageOpensWithTheFocusInTheEmailBox)
{
    // With no token and no user name the program counts as signed out, the state in which a
    // feature sends the user to this page.
    Options.Tools.AccountToken.clear();
    Options.Tools.AccountUsername.clear();
    QString page, typed;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *prefs = qobject_cast<TfmPreferences *>(QApplication::activeModalWidget());
        if (!prefs)
            return;
        seen = true;
        page = prefs->CurrentPageName();
        // The keys go to whatever widget has the focus, not to the box by name. The address
        // therefore appears in edAccountEmail only if the focus is really there.
        QTest::keyClicks(prefs->focusWidget(), "ann@example.com");
        typed = prefs->findChild<QLineEdit *>("edAccountEmail")->text();
        EXPECT_EQ(prefs->Navigator->currentItem()->text(0), "Account");
        prefs->reject();
    });
    ShowAccountPreferences(nullptr);
    // The lambda returns early when another window or none is active. Without this check a dialog
    // that did not open would be reported as a wrong page name.
    ASSERT_TRUE(seen) << "Preferences did not open";
    EXPECT_EQ(page, "Account");
    EXPECT_EQ(typed, "ann@example.com");
}

// The Spelling page opens the spell checker's own set-up; its OK changes the
// dictionary, the options and the added words, for the checker and the store.
TEST_F(Preferences, TheSpellingPageSetsUpTheSpellChecker)
{
    const QString other = dir.filePath("dict");
    QDir().mkpath(other);
    // A minimal Hunspell dictionary: the .aff file names the encoding, and the first line of the
    // .dic file gives the number of words. It knows just "hello" and "world".
    writeFile("dict/qq_TEST.aff", "SET UTF-8\n");
    writeFile("dict/qq_TEST.dic", "2\nhello\nworld\n");
    documents::TSpellChecker &checker = documents::SpellChecker();
    // The checker is shared by the whole program, so its settings are kept here and put back at
    // the end, in the checker and in the store. The words added by the test go into a file in its
    // own folder.
    const documents::TSpellSettings before = checker.Settings();
    checker.SetCustomDictionaryFile(dir.filePath("custom.dic"));

    TfmPreferences prefs;
    prefs.FormShow();
    prefs.SelectPage("Spelling");
    auto *configure = prefs.findChild<QPushButton *>("btnSpellConfigure");
    ASSERT_TRUE(configure);
    ASSERT_TRUE(configure->isEnabled());
    auto *link = prefs.findChild<foundation::TKvLinkLabel *>("lbDictionaries");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->Address().startsWith("https://"));

    bool seen = false;
    // The click on the configure button returns only when the set-up has closed, so the work in
    // the set-up is queued before it.
    QTimer::singleShot(0, [&] {
        auto *setup = qobject_cast<TfmSpellSetup *>(QApplication::activeModalWidget());
        if (!setup)
            return;
        seen = true;
        // A dictionary of the user's own, added and chosen.
        ASSERT_TRUE(setup->AddDictionary(other + "/qq_TEST.dic"));
        EXPECT_EQ(setup->cbDictionary->currentData().toString(), "qq_TEST");
        setup->cbIgnoreUpperCase->setChecked(true);
        setup->cbIgnoreShortWords->setChecked(false);
        setup->lbWords->addItem("corvane");
        // The bitmap buttons carry their pictures.
        EXPECT_FALSE(setup->btnOK->CurrentPicture().pixmap.isNull());
        setup->btnOK->click();
    });
    configure->click();
    ASSERT_TRUE(seen) << "the set-up did not open";

    EXPECT_EQ(checker.Language(), "qq_TEST");
    EXPECT_TRUE(checker.Settings().IgnoreUpperCase);
    EXPECT_EQ(documents::TSpellSettings::Load(), checker.Settings()) << "stored";
    // None of the three words is in the dictionary. "WRLD" passes because capitals are ignored,
    // "wo" fails because short words are no longer spared, and "corvane" passes because it was
    // added in the set-up.
    EXPECT_TRUE(documents::EditorWordAcceptable("WRLD")) << "capitals are left alone";
    EXPECT_FALSE(documents::EditorWordAcceptable("wo")) << "short words are checked";
    EXPECT_TRUE(documents::EditorWordAcceptable("corvane")) << "the added word";
    QFile custom(dir.filePath("custom.dic"));
    ASSERT_TRUE(custom.open(QIODevice::ReadOnly));
    EXPECT_TRUE(custom.readAll().contains("corvane"));

    checker.SetCustomDictionaryFile(QString());
    checker.ApplySettings(before);
    before.Save();
}

// ---------------------------------------------------------------------------
// Colour schemes

class ColorSchemes : public Preferences {
protected:
    // Both languages have a "tcomment" with different colours, 0x808080 in CSS and 0x707070 in
    // HTML, so a test can tell which one a style came from. The CSS number's 0x0000FF serves the
    // same end for the colour token.
    QList<THighlighterCopy> sample() const
    {
        return {copyOf("CSS", {{"tcomment", "Comment", 0xFFFFFF, 0x808080, 2},
                               {"tcssinteger", "Number", 0xFFFFFF, 0x0000FF, 0},
                               {"tcsscolor", "Color", 0xF0F0F0, 0x00AA00, 1}}),
                copyOf("HTML", {{"tcomment", "Comment", 0xFFFFFF, 0x707070, 0},
                                {"thtmlstyle", "HTML Style", 0xFFFFFF, 0x112233, 0}})};
    }
    QString file(const QString &Name) const { return dir.filePath(Name); }
};

TEST_F(ColorSchemes, SavingAndLoadingChangesNothing)
{
    const QList<THighlighterCopy> original = sample();
    foundation::TEditorColors swatches = foundation::LightEditorColors();
    swatches.GutterColor = foundation::kNoColor;
    ASSERT_TRUE(SaveColorScheme(file("a.xsc"), swatches, original, nullptr));
    QList<THighlighterCopy> copies = original;
    for (THighlighterCopy &c : copies)
        for (TStyleCopy &s : c.Styles.first(c.TokenStyleCount()))
            s = {s.Name, s.Description, 0, 0, 15};
    // Starts from the dark colours, so equality with the saved light ones can only come from
    // loading. The gutter's "no colour" has to survive the file as well.
    foundation::TEditorColors loaded = foundation::DarkEditorColors();
    QString error;
    ASSERT_TRUE(LoadColorScheme(file("a.xsc"), loaded, copies, &error)) << error.toStdString();
    EXPECT_EQ(copies, original);
    EXPECT_EQ(loaded, swatches);
}

TEST_F(ColorSchemes, MissingStylesFallBackAsTheFileAllows)
{
    // Saved with CSS only, and without its colour token.
    QList<THighlighterCopy> cssOnly = {sample().first()};
    // The token and its style are removed together, index 2 being "tcsscolor" in sample(), so that
    // the names and the styles stay in step and the file has no entry for it.
    cssOnly[0].Tokens.removeAll("tcsscolor");
    cssOnly[0].Styles.removeAt(2);
    foundation::TEditorColors swatches = foundation::LightEditorColors();
    ASSERT_TRUE(SaveColorScheme(file("b.xsc"), swatches, cssOnly, nullptr));
    {
        // A scheme without IndentLineColor takes the formatting mark colour.
        foundation::TMemDataFile f(file("b.xsc"));
        f.DeleteKey("General", "IndentLineColor");
        f.UpdateFile();
    }
    QList<THighlighterCopy> copies = sample();
    // LESS is not in the file at all. Its values are 1 and 5, which occur nowhere else here, so a
    // style that was left alone can be told from one that was set.
    copies << copyOf("LESS", {{"tcomment", "Comment", 1, 1, 0}, {"tunknown", "Odd", 5, 5, 4}});
    foundation::TEditorColors loaded = foundation::DarkEditorColors();
    ASSERT_TRUE(LoadColorScheme(file("b.xsc"), loaded, copies, nullptr));
    EXPECT_EQ(loaded.IndentLineColor, swatches.FmtMarkColor);
    const TStyleCopy *cssComment = copies[0].Style("tcomment");
    // The other languages take the style of the first language that has it.
    EXPECT_EQ(*copies[1].Style("tcomment"),
              (TStyleCopy{"tcomment", "Comment", cssComment->Color, cssComment->FontColor,
                          cssComment->FontStyle}));
    // LESS had font colour 1 and now has that of CSS, the first language in the file with a
    // "tcomment". HTML's own 0x707070 gave way to the same value.
    EXPECT_EQ(copies[2].Style("tcomment")->FontColor, 0x808080);
    // A colour token never saved looks like a number.
    EXPECT_EQ(copies[0].Style("tcsscolor")->FontColor, 0x0000FF);
    // A style found nowhere is black on white.
    EXPECT_EQ(*copies[2].Style("tunknown"), (TStyleCopy{"tunknown", "Odd", 0xFFFFFF, 0, 0}));
    // The fixed styles are not in schemes and stay.
    EXPECT_EQ(copies[0].Styles.last(), sample()[0].Styles.last());
}

TEST_F(ColorSchemes, AnUnreadableSchemeLeavesTheColoursAndSaysWhy)
{
    QFile junk(file("junk.xsc"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a scheme\n[Other]\nx=1\n");
    junk.close();
    // One file exists but lacks the scheme's sections, the other does not exist; the reasons must
    // differ. In both cases the colours and the styles passed in must come back unchanged, so a
    // failed load can't leave half a scheme.
    const QList<QPair<QString, QString>> cases = {{file("junk.xsc"), "no colour scheme"},
                                                  {file("missing.xsc"), "does not exist"}};
    for (const auto &[name, why] : cases) {
        QList<THighlighterCopy> copies = sample();
        foundation::TEditorColors swatches = foundation::LightEditorColors();
        QString error;
        EXPECT_FALSE(LoadColorScheme(name, swatches, copies, &error));
        EXPECT_TRUE(error.contains(why)) << error.toStdString();
        EXPECT_EQ(copies, sample());
        EXPECT_EQ(swatches, foundation::LightEditorColors());
    }
}

TEST_F(ColorSchemes, ASchemeThatCannotBeWrittenIsReported)
{
    QString error;
    // The folders in this path don't exist and saving does not create them, so it fails with false
    // and a text for the user.
    EXPECT_FALSE(SaveColorScheme(file("no/such/folder/x.xsc"), foundation::LightEditorColors(),
                                 sample(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ColorSchemes, StyleToAllLanguagesSparesHtmlPartsUnlessTheSourceIsHtml)
{
    const auto make = [] {
        // The font colours 1 to 5 serve as marks: a style that still has its own number afterwards
        // was not touched.
        return QList<THighlighterCopy>{
            copyOf("CSS", {{"tcomment", "Comment", 0xFFFFFF, 0x00FF00, 2}}),
            copyOf("PHP", {{"tcomment", "Comment", 0, 1, 0},
                           {"thtmlcomment", "HTML Comment", 0, 2, 0},
                           {"tphpcomment", "Comment", 0, 3, 0}}),
            copyOf("HTML",
                   {{"tcomment", "HTML Comment", 0, 4, 0}, {"thtmlstyle", "HTML Style", 0, 5, 0}})};
    };
    QList<THighlighterCopy> copies = make();
    // The last argument tells whether the source belongs to the HTML family; for CSS it is false.
    // A style is then taken over when its token name or its description matches, and the parts
    // described as HTML keep their 2 and 4.
    ApplyStyleToAllOther(copies, copies[0].Styles[0], "tcomment", copies[0].IsHtmlFamily());
    EXPECT_EQ(copies[1].Style("tcomment")->FontColor, 0x00FF00);    // same name
    EXPECT_EQ(copies[1].Style("tphpcomment")->FontColor, 0x00FF00); // same description
    EXPECT_EQ(copies[1].Style("thtmlcomment")->FontColor, 2);       // an HTML part
    EXPECT_EQ(copies[2].Style("tcomment")->FontColor, 4);           // an HTML part
    EXPECT_EQ(copies[1].Style("tcomment")->FontStyle, 2);

    copies = make();
    ASSERT_TRUE(copies[2].IsHtmlFamily());
    // With HTML as the source its parts are no longer spared. The style is described as "HTML
    // Comment" and named "tcomment", so PHP's "thtmlcomment" matches by description and the plain
    // comments by name. "tphpcomment" matches neither and keeps its 3.
    ApplyStyleToAllOther(copies, copies[2].Styles[0], "tcomment", true);
    EXPECT_EQ(copies[1].Style("thtmlcomment")->FontColor, 4); // described the same
    // Same token name in a language's own (non-HTML) style: taken as well.
    EXPECT_EQ(copies[1].Style("tcomment")->FontColor, 4);
    EXPECT_EQ(copies[0].Style("tcomment")->FontColor, 4);
    EXPECT_EQ(copies[1].Style("tphpcomment")->FontColor, 3);
    EXPECT_EQ(copies[2].Style("thtmlstyle")->FontColor, 5);
}

// The colour page on the program's own highlighters: nothing reaches them
// before Apply, and a loaded scheme is dropped by Cancel.
TEST_F(ColorSchemes, TheColourPageChangesTheHighlightersOnlyOnApply)
{
    // The parent of the test data folder acts as the program folder, and this must be set before
    // the data module is created. TearDown clears it again.
    platform::setProgramFolderOverride(QFileInfo(testing_support::dataDir()).path());
    TDataMain *data = TDataMain::Create();
    editor::TEasyEditorParser *css = data->CSSParser;
    // Prepares this highlighter's script before its style is looked up by name. The index found is
    // used again after each dialog to read the live highlighter and not the dialog's copy.
    data->InitParserScript(*css);
    const int comment = css->Styles().IndexOfName("tcsscomment");
    ASSERT_GE(comment, 0);
    const int before = css->Styles().Items(comment)->FontColor();

    QList<THighlighterCopy> changed;
    {
        TfmPreferences dialog;
        dialog.FormShow();
        dialog.SelectPage("Text Editor - Colors");
        ASSERT_TRUE(dialog.ColorsLoaded);
        // The page holds one copy for each of the program's highlighters, and the edits below go
        // into a second copy of that list, so the dialog itself changes only when the scheme is
        // loaded.
        ASSERT_EQ(dialog.ParserArray.size(), data->Parsers().size());
        changed = dialog.ParserArray;
        for (THighlighterCopy &c : changed)
            for (const char *name : {"tcomment", "tcsscomment"})
                if (TStyleCopy *s = c.Style(name))
                    s->FontColor = 0x0A0B0C;
        ASSERT_TRUE(SaveColorScheme(file("c.xsc"), dialog.SwatchColors(), changed, nullptr));
        ASSERT_TRUE(dialog.LoadScheme(file("c.xsc")));
        EXPECT_EQ(dialog.ParserArray[1].Style("tcsscomment")->FontColor, 0x0A0B0C);
        dialog.reject();
    }
    EXPECT_EQ(css->Styles().Items(comment)->FontColor(), before);
    {
        TfmPreferences dialog;
        dialog.FormShow();
        dialog.SelectPage("Text Editor - Colors");
        ASSERT_TRUE(dialog.LoadScheme(file("c.xsc")));
        // The second round differs from the first in this call alone. Cancel afterwards must not
        // take the colours back from the highlighters.
        dialog.Apply();
        dialog.reject();
    }
    EXPECT_EQ(css->Styles().Items(comment)->FontColor(), 0x0A0B0C);
}

// ---------------------------------------------------------------------------
// The small dialogs

TEST_F(Preferences, FolderMappingsAreNormalised)
{
    // Both sides end with one slash, which is not doubled if it is there already, and an empty
    // side becomes "/". In an FTP path the closing "|" gives way to the slash: "FTP::host|"
    // becomes "FTP::host/". The function changes its arguments, so copies are passed.
    const QList<std::array<QString, 4>> cases = {
        {"/srv/site", "", "/srv/site/", "/"},
        {"/srv/site/", "/app", "/srv/site/", "/app/"},
        {"", "http://localhost/", "/", "http://localhost/"},
        {"FTP::host|", "/", "FTP::host/", "/"},
        {"ftp://example.com/www", "/x/", "ftp://example.com/www/", "/x/"},
        {"ftp::host/www/", "", "ftp::host/www/", "/"},
    };
    for (const auto &[local, web, wantLocal, wantWeb] : cases) {
        QString l = local, w = web;
        NormalizeFolderMapping(l, w);
        EXPECT_EQ(l, wantLocal) << local.toStdString();
        EXPECT_EQ(w, wantWeb) << web.toStdString();
    }
}

// The mapping editor's FTP button picks a remote folder in the FTP window;
// without FTP publishing in the program it stays off.
TEST_F(Preferences, TheMappingEditorPicksAnFtpFolder)
{
    // The button's state follows from whether this hook is set when the dialog is made, so the
    // hook is changed before each of the two dialogs.
    Hooks().Publishing.BrowseFtpFolder = nullptr;
    {
        TfmAddMapping dialog(nullptr);
        EXPECT_FALSE(dialog.btnFTP->isEnabled());
    }
    Hooks().Publishing.BrowseFtpFolder = [](QString &Folder) {
        Folder = "FTP::loop\\/www|";
        return true;
    };
    TfmAddMapping dialog(nullptr);
    ASSERT_TRUE(dialog.btnFTP->isEnabled());
    dialog.btnFTP->click();
    // The picked folder is shown as the hook gave it, with the "|" at its end; the path is not
    // normalised at this point.
    EXPECT_EQ(dialog.edFileSystem->text(), "FTP::loop\\/www|");
    Hooks().Publishing.BrowseFtpFolder = nullptr;
}

// A label's marked letter leads to its field, so Alt with it reaches the
// field and the "&" is not shown as written; the colour swatches take the
// focus, and Space opens the colour picker on them.
TEST_F(Preferences, MarkedLettersOfTheLabelsLeadToTheirFields)
{
    TfmPreferences dialog;
    TfmAddMapping mapping(nullptr);
    TfmInputQuery2 twoFields(nullptr);
    // The casts give the three different dialogs one type, which the braced list needs. The helper
    // returns the labels it objects to, and joining them puts their texts into the failure
    // message.
    for (QWidget *form : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(&mapping),
                          static_cast<QWidget *>(&twoFields)})
        EXPECT_EQ(testing_support::UnlinkedMnemonics(*form).join(u'|').toStdString(), "")
            << form->objectName().toStdString();
    const struct {
        const char *Label, *Field;
        QWidget *Form;
    } cases[] = {
        {"&Error line color:", "pnlErrorLineColor", &dialog},
        {"&Formatting Mark Color:", "pnlFmtMarkColor", &dialog},
        {"&Local or FTP Path:", "edFileSystem", &mapping},
    };
    for (const auto &c : cases) {
        QLabel *label = nullptr;
        for (QLabel *l : c.Form->findChildren<QLabel *>())
            if (l->text() == QLatin1String(c.Label))
                label = l;
        ASSERT_TRUE(label) << c.Label;
        ASSERT_TRUE(label->buddy()) << c.Label;
        EXPECT_EQ(label->buddy()->objectName().toStdString(), c.Field);
        EXPECT_NE(label->buddy()->focusPolicy() & Qt::TabFocus, 0) << c.Label;
    }
    // Space on a swatch with the focus opens the picker, as a click does.
    auto *swatch = dialog.findChild<TSwatchPanel *>(QStringLiteral("pnlErrorLineColor"));
    ASSERT_TRUE(swatch);
    int clicks = 0;
    // Takes away the dialog's own handler first. Otherwise Space would open the modal colour
    // picker and the test would wait in it; now the key just raises the count.
    QObject::disconnect(swatch, &TSwatchPanel::clicked, nullptr, nullptr);
    QObject::connect(swatch, &TSwatchPanel::clicked, [&] { ++clicks; });
    QTest::keyClick(swatch, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Preferences, ClearingACustomScriptTakesTheShippedRulesBack)
{
    foundation::ParserList = {{"CSS", "/home/me/css.xs", nullptr}, {"HTML", "", nullptr}};
    QList<THighlighterCopy> copies = {copyOf("CSS", {}), copyOf("HTML", {})};
    // In this test Tag 1 goes with a highlighter that runs on a custom script: its Rules are not
    // the shipped ones, which is why saving them is switched off for CSS and possible for HTML.
    copies[0].Tag = 1;
    copies[0].Rules = {"rule one", "rule two"};
    copies[1].Rules = {"html rules"};
    TfmCustomScript dialog(nullptr, copies, 0);
    EXPECT_EQ(dialog.edCustomFile->text(), "/home/me/css.xs");
    // A highlighter running on a custom script has no original to save here.
    EXPECT_FALSE(dialog.btnSave->isEnabled());
    // A change in the field reaches ParserList at once, without an OK, and for the language
    // selected in the list. Clearing it here affects CSS; the text set after the row has changed
    // goes to HTML.
    dialog.edCustomFile->clear();
    EXPECT_EQ(TfmCustomScript::CustomScript("CSS"), "");
    dialog.lbLanguages->setCurrentRow(1);
    EXPECT_TRUE(dialog.btnSave->isEnabled());
    QString error;
    ASSERT_TRUE(dialog.SaveOriginalScript(dir.filePath("html.xs"), &error));
    QFile saved(dir.filePath("html.xs"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "html rules");
    dialog.edCustomFile->setText("/home/me/html.xs");
    EXPECT_EQ(TfmCustomScript::CustomScript("HTML"), "/home/me/html.xs");
}

// ---------------------------------------------------------------------------
// File associations, in the private XDG home the fixture made

TEST_F(Preferences, AssociationPairsNameTheTypeOrZero)
{
    // With one type set to its own association, the three outcomes show side by side: the first
    // type's extension gets that type's name, "md" gets the common "Document", and the unchecked
    // "xml" gets 0, which means take it back.
    for (foundation::TSupportedFileType &t : foundation::SupportedFileTypes)
        t.SeparateAssoc = false;
    foundation::SupportedFileTypes[0].SeparateAssoc = true;
    const QString ext = foundation::SupportedFileTypes[0].Extensions.section(',', 0, 0);
    EXPECT_EQ(
        AssociationPairs({{ext, true}, {"md", true}, {"xml", false}}),
        (QStringList{ext + "=" + foundation::SupportedFileTypes[0].Name, "md=Document", "xml=0"}));
    // Refused are an empty name and names with a slash, a bar or a colon. A dot inside is allowed,
    // so "ok.ext" passes.
    const QList<QPair<QString, bool>> names = {{"css", true},  {"", false},   {"a/b", false},
                                               {"x|y", false}, {"c:", false}, {"ok.ext", true}};
    for (const auto &[name, valid] : names)
        EXPECT_EQ(IsValidAssocExtension(name), valid) << name.toStdString();
}

TEST_F(Preferences, AssociationsAreSetAndTakenBackForThisUserOnly)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed (tools/setup.sh installs xdg-utils)";
    // xdg-mime chooses its way of working by the desktop it finds in these variables. Without them
    // it takes the generic one, which works on the mimeapps.list checked below.
    env->unset("XDG_CURRENT_DESKTOP");
    env->unset("DESKTOP_SESSION");
    env->unset("KDE_FULL_SESSION");
    env->unset("GNOME_DESKTOP_SESSION_ID");
    const QString config = dir.filePath("config");
    // Stops the test before it writes anything if the configuration folder is not the private one,
    // so the associations of the person running it are not changed.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), config);
    ASSERT_FALSE(MimeTypeForExtension("css").isEmpty());

    // Someone else already handles XML; we must not take it back from them.
    QDir().mkpath(config);
    {
        QFile list(config + "/mimeapps.list");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\n" + MimeTypeForExtension("xml").toUtf8() +
                   "=other.desktop;\n");
    }
    QString error;
    // The unchecked "xml" asks for our association to be removed, but the entry belongs to another
    // program. It has to stay, which the last check confirms after both calls.
    ASSERT_TRUE(RegisterAssociations({{"css", true}, {"xml", false}}, &error))
        << error.toStdString();
    EXPECT_TRUE(IsAssociated("css"));
    EXPECT_FALSE(IsAssociated("xml"));
    QFile desktop(dir.filePath("data/applications/corvane.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    EXPECT_TRUE(entry.contains("MimeType=" + MimeTypeForExtension("css") + ";"));
    // %F is the desktop entry code for a list of files; without it the file manager would start
    // the program but not pass on the files.
    EXPECT_TRUE(entry.contains(" %F"));

    ASSERT_TRUE(RegisterAssociations({{"css", false}, {"xml", false}}, &error))
        << error.toStdString();
    EXPECT_FALSE(IsAssociated("css"));
    QFile list(config + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(list.readAll());
    EXPECT_FALSE(text.contains("corvane.desktop"));
    EXPECT_TRUE(text.contains("other.desktop"));
}

// Select All alone counts as a change: the associations are registered.
TEST_F(Preferences, SelectAllMarksTheAssociationsChanged)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";
    env->unset("XDG_CURRENT_DESKTOP");
    Options.Files.Associations = "css,md";
    TfmPreferences dialog;
    dialog.FormShow();
    dialog.SelectPage("Files - Associations");
    // Opening the page must not count as a change by itself; the flag goes up with
    // SetAllAssociations. A refused name such as "a/b" is not added, so it is missing from the
    // list compared after Apply.
    EXPECT_FALSE(dialog.FlagNeedAssoc);
    dialog.SetAllAssociations(true);
    EXPECT_TRUE(dialog.FlagNeedAssoc);
    EXPECT_FALSE(dialog.AddAssociation("a/b"));
    dialog.Apply();
    // The list as it shows it.
    EXPECT_EQ(Options.Files.Associations, "CSS,MD");
    EXPECT_TRUE(IsAssociated("css"));
    QFile desktop(dir.filePath("data/applications/corvane.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    // The file manager shows the program's icon beside the types it opens.
    const QString entry = QString::fromUtf8(desktop.readAll());
    // The search starts with the line break, so it finds a key that begins a line. The break and
    // "Icon=" are 6 characters, hence icon + 6, and the value runs to the next line break. It must
    // be the path of an existing file, not just an icon name.
    const qsizetype icon = entry.indexOf("\nIcon=");
    ASSERT_GE(icon, 0) << entry.toStdString();
    EXPECT_TRUE(QFileInfo::exists(entry.mid(icon + 6).section('\n', 0, 0)));
}

// Pictures of three pages in the light and the dark look, for a person to
// check that they read well: runs only when CORVANE_SHOT_DIR names a folder
// (under a real display, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(Preferences, PicturesOfThreePagesInBothLooks)
{
    const QString out = qEnvironmentVariable("CORVANE_SHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set CORVANE_SHOT_DIR to take the pictures";
    platform::setProgramFolderOverride(QFileInfo(testing_support::dataDir()).path());
    TDataMain::Create();
    Environment().ToolsList = {"1=Terminal,x-terminal-emulator,", "2=Lint,eslint,\"%file\""};
    Environment().BrowsersList = {"Vivaldi=/usr/bin/vivaldi"};
    Options.Tools.FireFox = "/usr/bin/firefox";
    Options.Tools.Chrome = "/usr/bin/google-chrome";
    for (int style : {0, kDarkInterfaceStyle}) {
        InterfaceStyleListClick(style, false);
        for (const char *page :
             {"Text Editor - General", "Text Editor - Colors", "Preview - Browsers"}) {
            TfmPreferences dialog;
            dialog.SelectPage(page);
            dialog.show();
            // Several rounds of events let the layout and the painting settle, as one round can
            // queue further events, before the picture is taken.
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            // The order matters: " - " is shortened first, then the other blanks are replaced.
            // "Text Editor - General" becomes "Text_Editor-General", where the reverse order would
            // give "Text_Editor_-_General".
            QString name = QString(page).replace(" - ", "-").replace(' ', '_');
            ASSERT_TRUE(dialog.grab().save(
                QStringLiteral("%1/prefs-%2-%3.png").arg(out, style ? "dark" : "light", name)));
        }
    }
    // The last pass leaves the dark style on the application; it is taken off here so that the
    // tests after this one don't run in it.
    TMirovelStyleManager::Reset();
}

TEST_F(Preferences, TheFontPanelNamesTheFontTheEditorReallyUses)
{
    Options.Font.Name = QStringLiteral("No Such Font Corvane");
    Options.Font.Size = 11;
    TfmPreferences dialog;
    dialog.FormShow();
    auto *panel = dialog.findChild<QLabel *>("pnlFont");
    ASSERT_TRUE(panel);
    // Qt puts another family in place of one that is not installed, and QFontInfo names the one
    // really used. The ASSERT makes sure that this has happened, as otherwise the panel could pass
    // by showing the stored name.
    const QString used = QFontInfo(QFont(Options.Font.Name, 11)).family();
    ASSERT_NE(used, Options.Font.Name);
    EXPECT_EQ(panel->text(), used + " 11pt");
}
