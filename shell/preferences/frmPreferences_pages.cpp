// The pages of the preferences dialog and its navigator.

#include "editor/EasyParser.h"
#include "editor/EasyParserStyles.h"
#include "foundation/KvLinkLabel.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_listviews.h"
#include "shell/common/mz_swatches.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/preferences/associations.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/preferences/prefbindings.h"
#include "shell/preferences/prefwidgets.h"
#include "shell/preferences/satellites.h"
#include "shell/services.h"
#include "shell/spelling/frmSpellSetup.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

// A number box that refuses, as it is typed, a number below its range that
// no further digit can bring into it ("0" where the least value is 1),
// instead of showing it and silently raising it to the least value once the
// box is left.
class TRangeSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Qt calls this for each edit of the text. The base class judges first, and just one of its
    // answers is changed: Intermediate, "not valid yet, but may become so", can turn into Invalid,
    // and Qt then refuses the keystroke. Acceptable and Invalid pass through, so the range itself
    // is still checked by QSpinBox alone.
    QValidator::State validate(QString &Text, int &Pos) const override
    {
        const QValidator::State state = QSpinBox::validate(Text, Pos);
        // With a least value of 0 or below, zero is a number the user may want, and a minus sign
        // may start a valid number, so Qt's own answer stands. The stricter test suits positive
        // ranges only.
        if (state != QValidator::Intermediate || minimum() <= 0)
            return state;
        QString digits = Text;
        // Text arrives with the unit still attached. For a box with the suffix " px" it is "0 px",
        // which toInt would reject, and the test below would then let the zero through.
        if (!suffix().isEmpty() && digits.endsWith(suffix()))
            digits.chop(suffix().size());
        digits = digits.trimmed();
        bool number = false;
        const int value = digits.toInt(&number);
        // With a range of 10 to 99, "5" stays Intermediate, because a second digit can make it 50.
        // "0" and "05" become Invalid, since digits added after a leading zero are not a sensible
        // way into the range. An emptied box gives no number, so it stays Intermediate and the
        // user can clear it before typing a new value.
        return number && value < minimum() && (value <= 0 || digits.startsWith(u'0'))
                   ? QValidator::Invalid
                   : state;
    }
};


// Where hunspell dictionaries of many languages are kept (the LibreOffice project's).
constexpr char kDictionariesAddress[] = "https://github.com/LibreOffice/dictionaries";

} // namespace

// The filling is a free function because PreferencesPagesText runs the same code on a tree of its
// own, without a dialog.
void TfmPreferences::buildNavigator()
{
    FillPreferencesNavigator(Navigator);
}

// Each item shows a text for the user and carries its untranslated page name under Qt::UserRole.
// Code that looks for a page must use that role, because the visible text changes with the
// interface language. Items are appended and the tree is not cleared, so it has to be empty on
// entry or the pages appear twice.
void FillPreferencesNavigator(QTreeWidget *Navigator)
{
    for (const auto &[group, items] : prefui::navigatorTree()) {
        auto *top = new QTreeWidgetItem(Navigator, {prefui::translated(group)});
        // A group is a page name of its own, without a separator, so a click on the group line can
        // lead to a page just like a click on an item below it.
        top->setData(0, Qt::UserRole, group);
        for (const QString &item : items) {
            auto *child = new QTreeWidgetItem(top);
            // The whole key is translated, not the item alone, so "General" under "Text Editor"
            // and "General" under "Preview" can be worded differently. From the translation just
            // the part after the first separator is shown: "Text Editor - Colors" gives "Colors".
            // If a translation has lost its separator, the plain item name is shown instead.
            const QString t = prefui::translated(group + prefui::kSep + item);
            child->setText(0, t.contains(prefui::kSep) ? t.section(prefui::kSep, 1) : item);
            // This key has to equal, letter for letter, the name that buildPage compares with and
            // files in FPages. A page renamed in the tree must be renamed there too.
            child->setData(0, Qt::UserRole, group + prefui::kSep + item);
        }
        // Document types come from the program's list of file types, not from the fixed tree, so a
        // new type gets its line without a change here.
        if (group == QLatin1String("Document Types"))
            for (const foundation::TSupportedFileType &t :
                 std::as_const(foundation::SupportedFileTypes)) {
                auto *child = new QTreeWidgetItem(top, {t.Name});
                // All type lines carry the same page name as their group, so they share one page.
                // The type name in the next role is what tells them apart.
                child->setData(0, Qt::UserRole, group);
                child->setData(0, Qt::UserRole + 1, t.Name);
            }
    }
    Navigator->expandAll();
}

// Builds the controls of one page that need no special code, in the order of the bindings table.
// The page must already have a QVBoxLayout, since the rows are added to it unchecked. No value is
// loaded here: the controls get their object names, ranges and choices, and are found by those
// names later.
void TfmPreferences::addBoundControls(QWidget *Page, const QString &Name)
{
    auto *form = qobject_cast<QVBoxLayout *>(Page->layout());
    // Radio buttons of one setting are separate rows in the table but belong in one box. The map
    // remembers the box for each setting during this call, so the rows need not follow one
    // another.
    QHash<QString, QGroupBox *> radioGroups;
    for (const TBinding &b : PreferenceBindings()) {
        if (Name != QLatin1String(b.Page))
            continue;
        const QString caption = QString::fromUtf8(b.Caption);
        QWidget *control = nullptr;
        QWidget *row = nullptr;
        switch (b.Kind) {
        case TBindKind::Check:
        case TBindKind::CheckInverted:
            // A plain and an inverted check box look alike to the user. The difference lies in the
            // binding's Kind, so nothing about it is recorded on the control.
            control = row = new QCheckBox(caption, Page);
            break;
        case TBindKind::Radio: {
            // The reference points into the map, and a setting seen for the first time yields a
            // null pointer that is filled in below. For three buttons of one setting, the first
            // makes the box and sets row, and the other two just join the box and leave row null.
            QGroupBox *&group = radioGroups[QString::fromLatin1(b.Setting)];
            if (!group) {
                group = new QGroupBox(Page);
                group->setLayout(new QVBoxLayout);
                row = group;
            }
            // The box as parent matters: Qt makes radio buttons with the same parent exclude one
            // another, so each setting forms its own set of choices.
            control = new QRadioButton(caption, group);
            group->layout()->addWidget(control);
            break;
        }
        default: {
            if (b.Kind == TBindKind::Spin) {
                auto *spin = new TRangeSpinBox(Page);
                spin->setRange(b.Min, b.Max);
                // Items has two meanings, depending on the kind: the unit after the number for a
                // spin box, and the choices split at "|" for a combo box, where "a|b|c" gives
                // three entries.
                if (b.Items)
                    spin->setSuffix(QLatin1Char(' ') + QString::fromUtf8(b.Items));
                // The suffix already starts with a blank, so the third place follows the second
                // directly: a range of 1 to 20 with the unit "px" reads "1 to 20 px". The suffix
                // has to be set before this line.
                spin->setToolTip(QStringLiteral("%1 to %2%3")
                                     .arg(b.Min)
                                     .arg(b.Max)
                                     .arg(spin->suffix()));
                control = spin;
            } else if (b.Kind == TBindKind::Edit) {
                control = new QLineEdit(Page);
            } else {
                auto *combo = new QComboBox(Page);
                // Both combo kinds share this code. ComboText also accepts text that is not among
                // the choices, so its value can't be treated as an index into the list.
                combo->setEditable(b.Kind == TBindKind::ComboText);
                if (b.Items)
                    combo->addItems(QString::fromUtf8(b.Items).split(QLatin1Char('|')));
                control = combo;
            }
            row = new QWidget(Page);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *label = new QLabel(caption, row);
            // The buddy makes an ampersand in the caption work as a shortcut key that moves the
            // focus to the control.
            label->setBuddy(control);
            label->setMinimumWidth(170);
            h->addWidget(label);
            control->setParent(row);
            // A number box keeps its natural width and the stretch after it takes the rest of the
            // row, while edits and combo boxes grow with the dialog. The least label width above
            // lines the controls up in a column.
            h->addWidget(control, b.Kind == TBindKind::Spin ? 0 : 1);
            if (b.Kind == TBindKind::Spin)
                h->addStretch(1);
            break;
        }
        }
        // The object name is the one link between a control and the code that uses it: child()
        // looks it up as text at run time. A name changed in the table but not in buildPage gives
        // a null pointer there, not a compile error.
        control->setObjectName(QString::fromLatin1(b.Control));
        // Row is null for the second and later radio buttons of a setting, whose box is already on
        // the page.
        if (row)
            form->addWidget(row);
    }
}

// Makes one page in two steps: first the controls from the bindings table, then the extras that
// the branch for this name adds around them. A name without a branch yields a page with bound
// controls alone. The page is a child of the dialog and is filed in FPages, so a second call for
// the same name would replace the entry and leave two sets of equally named controls.
QWidget *TfmPreferences::buildPage(const QString &Name)
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("page:") + Name);
    FPages.insert(Name, page);
    auto *layout = new QVBoxLayout(page);
    // This has to come before the branches. They fetch bound controls such as edTemplate or
    // edTempDir with child() and connect to them or move them, and the lookup gives null until the
    // controls exist.
    addBoundControls(page, Name);

    // Shared by the two pages that have swatches; the table's page name decides which swatches
    // each one gets. It captures local variables by reference, so it may only be called inside
    // this function and must not be handed to a connection.
    const auto swatchesOf = [&] {
        auto *grid = new QFormLayout;
        for (const prefui::TSwatchDef &d : prefui::swatchDefs()) {
            if (Name != QLatin1String(d.Page))
                continue;
            auto *row = new QHBoxLayout;
            TSwatchPanel *swatch = prefui::makeSwatch(page, d.Panel);
            row->addWidget(swatch);
            // The gutter colour alone gets a button that sets kNoColor, a state the user could not
            // reach by picking a colour.
            if (qstrcmp(d.Panel, "pnlGutterColor") == 0) {
                auto *def = new QToolButton(page);
                def->setObjectName(QStringLiteral("btnDefGutterColor"));
                def->setText(QStringLiteral("Default"));
                connect(def, &QToolButton::clicked, this, [this] {
                    SetColorSwatch(child<TSwatchPanel>("pnlGutterColor"), foundation::kNoColor);
                });
                row->addWidget(def);
            }
            row->addStretch(1);
            grid->addRow(prefui::buddyLabel(page, QString::fromUtf8(d.Caption), swatch), row);
        }
        layout->addLayout(grid);
    };

    if (Name == QLatin1String("General")) {
        auto *row = new QHBoxLayout;
        auto *languages = new QComboBox(page);
        languages->setObjectName(QStringLiteral("cbxLanguages"));
        row->addWidget(prefui::buddyLabel(page, QStringLiteral("Interface &language:"), languages));
        row->addWidget(languages, 1);
        layout->addLayout(row);
        auto *browse = prefui::button(page, foundation::strBrowse, "Browse1");
        prefui::attachBrowse(child<QLineEdit>("edTemplate"), browse);
        connect(browse, &QPushButton::clicked, this, [this] {
            // An empty answer means the user cancelled, and the old path then stays. The other
            // browse buttons below follow the same rule.
            const QString f = QFileDialog::getOpenFileName(this, QString(),
                                                           child<QLineEdit>("edTemplate")->text());
            if (!f.isEmpty())
                child<QLineEdit>("edTemplate")->setText(f);
        });
    } else if (Name == QLatin1String("Text Editor - General")) {
        auto *row = new QHBoxLayout;
        auto *panel = new QLabel(page);
        panel->setObjectName(QStringLiteral("pnlFont"));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setMinimumHeight(32);
        auto *choose =
            prefui::button(page, QStringLiteral("Choose Editor &Font..."), "btnChooseFont");
        row->addWidget(panel, 1);
        row->addWidget(choose);
        // Position 0 puts the font above the bound controls, which are already in the layout.
        // Adding it at the end would put it below them.
        layout->insertLayout(0, row);
        connect(choose, &QPushButton::clicked, this, [this] {
            bool ok = false;
            const QFont f = QFontDialog::getFont(&ok, EditorFont, this, QString(),
                                                 QFontDialog::MonospacedFonts);
            // EditorFont changes only after OK. It belongs to the dialog, so at this point just
            // the sample panel follows it, not the editor.
            if (ok) {
                EditorFont = f;
                RefreshFontPanel();
            }
        });
    } else if (Name == QLatin1String("Text Editor - Margin and Gutter") ||
               Name == QLatin1String("Text Editor - Highlighting")) {
        swatchesOf();
    } else if (Name == QLatin1String("Text Editor - Colors")) {
        auto *language = new QComboBox(page);
        language->setObjectName(QStringLiteral("cbLanguage"));
        auto *elements = new QListWidget(page);
        elements->setObjectName(QStringLiteral("lbElement"));
        auto *fg = prefui::makeSwatch(page, "pnlForeground");
        auto *bg = prefui::makeSwatch(page, "pnlBackground");
        // Drops whatever handlers the swatch came with. These two swatches show the colours of the
        // selected element, so a click must go through pick below, which also writes the result
        // into the style. With an earlier handler still connected, one click would run both.
        fg->disconnect(fg, &TSwatchPanel::clicked, nullptr, nullptr);
        bg->disconnect(bg, &TSwatchPanel::clicked, nullptr, nullptr);
        auto *attrs = new QGroupBox(QStringLiteral("Text Attributes"), page);
        attrs->setObjectName(QStringLiteral("TextAttributesBox"));
        auto *attrLayout = new QVBoxLayout(attrs);
        const QList<QPair<const char *, const char *>> boxes = {{"cbBold", "&Bold"},
                                                                {"cbItalic", "&Italic"},
                                                                {"cbUnderline", "&Underline"},
                                                                {"cbStrikeOut", "&Strike Out"}};
        for (const auto &[n, c] : boxes) {
            auto *box = new QCheckBox(QString::fromLatin1(c), attrs);
            box->setObjectName(QString::fromLatin1(n));
            attrLayout->addWidget(box);
            // The whole mask is rebuilt from the four boxes instead of flipping one bit, so one
            // handler serves them all: bold and underline checked give kFontBold | kFontUnderline.
            // While LockParser is set, or with no current style, the style stays untouched;
            // without that guard, setting the boxes from code would write half-loaded states back.
            connect(box, &QCheckBox::toggled, this, [this] {
                TStyleCopy *s = GetCurrentStyle();
                if (LockParser || !s)
                    return;
                int style = 0;
                if (child<QCheckBox>("cbBold")->isChecked())
                    style |= foundation::kFontBold;
                if (child<QCheckBox>("cbItalic")->isChecked())
                    style |= foundation::kFontItalic;
                if (child<QCheckBox>("cbUnderline")->isChecked())
                    style |= foundation::kFontUnderline;
                if (child<QCheckBox>("cbStrikeOut")->isChecked())
                    style |= foundation::kFontStrikeOut;
                s->FontStyle = style;
                // The row has not changed, so the list sends no currentRowChanged. SelectElement
                // is therefore called by hand to show the element again with its new style.
                SelectElement(child<QListWidget>("lbElement")->currentRow());
            });
        }
        auto *preview = new QLabel(QStringLiteral("AaBbYyZz"), page);
        preview->setObjectName(QStringLiteral("PreviewBox"));
        preview->setAlignment(Qt::AlignCenter);
        preview->setMinimumHeight(48);
        preview->setFrameShape(QFrame::StyledPanel);
        preview->setAutoFillBackground(true);
        auto *colours = new QFormLayout;
        colours->addRow(QStringLiteral("Text color:"), fg);
        colours->addRow(QStringLiteral("Background:"), bg);
        auto *side = new QVBoxLayout;
        side->addLayout(colours);
        side->addWidget(attrs);
        side->addWidget(preview);
        auto *open = prefui::button(page, QStringLiteral("Open Color Scheme..."), "btnSchemeOpen");
        auto *save = prefui::button(page, QStringLiteral("Save Color Scheme..."), "btnSchemeSave");
        auto *advanced = prefui::button(page, QStringLiteral("Advanced &Tools"), "btnAdvanced");
        side->addWidget(open);
        side->addWidget(save);
        side->addWidget(advanced);
        side->addStretch(1);
        auto *row = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->addWidget(prefui::buddyLabel(page, QStringLiteral("&Language:"), language));
        left->addWidget(language);
        left->addWidget(elements, 1);
        row->addLayout(left, 1);
        row->addLayout(side);
        layout->addLayout(row, 1);

        // Both signals also arrive with -1, when the combo box or the list is emptied, so
        // SelectLanguage and SelectElement must cope with an index that names no entry.
        connect(language, &QComboBox::currentIndexChanged, this,
                [this](int i) { SelectLanguage(i); });
        connect(elements, &QListWidget::currentRowChanged, this,
                [this](int i) { SelectElement(i); });
        const auto pick = [this](TSwatchPanel *Panel, bool Text) {
            TStyleCopy *s = GetCurrentStyle();
            if (LockParser || !s)
                return;
            // The swatch carries the colour in both directions. It is first set to the style's
            // colour, so that picking starts from the real value, then the picker works on the
            // swatch, and the result is read back into the same field. Text chooses FontColor or
            // Color both times.
            SetColorSwatch(Panel, Text ? s->FontColor : s->Color);
            PickSwatchColor(Panel);
            (Text ? s->FontColor : s->Color) = GetSwatchColor(Panel);
            SelectElement(child<QListWidget>("lbElement")->currentRow());
        };
        // The connections outlive this function, so pick and the swatch pointers are captured by
        // value. A reference would dangle as soon as buildPage returns.
        connect(fg, &TSwatchPanel::clicked, this, [pick, fg] { pick(fg, true); });
        connect(bg, &TSwatchPanel::clicked, this, [pick, bg] { pick(bg, false); });
        const QString filter = QStringLiteral("Color Scheme (*.xsc)");
        // The folder is created when a file dialog is about to open, not when the page is built,
        // so it appears only for users who open or save schemes. "colors/" is appended directly,
        // so SettingsFolder has to end with a slash.
        const auto folder = [] {
            const QString f = foundation::AppFolders.SettingsFolder + QStringLiteral("colors/");
            QDir().mkpath(f);
            return f;
        };
        connect(save, &QPushButton::clicked, this, [this, filter, folder] {
            QString name = QFileDialog::getSaveFileName(this, QString(), folder(), filter);
            if (name.isEmpty())
                return;
            // The check ignores case: "dark" becomes "dark.xsc", while "dark.XSC" is kept as
            // typed.
            if (!name.endsWith(QLatin1String(".xsc"), Qt::CaseInsensitive))
                name += QStringLiteral(".xsc");
            QString error;
            // SaveScheme only returns the reason for a failure, so the message is shown here.
            // LoadScheme below tells the user itself, which is why its result is not looked at.
            if (!SaveScheme(name, &error))
                foundation::ShowMessage(QStringLiteral("The colour scheme could not be saved to "
                                                       "%1: %2")
                                            .arg(QDir::toNativeSeparators(name), error),
                                        foundation::MessageKind::Error);
        });
        connect(open, &QPushButton::clicked, this, [this, filter, folder] {
            const QString name = QFileDialog::getOpenFileName(this, QString(), folder(), filter);
            if (!name.isEmpty())
                LoadScheme(name);
        });
        auto *menu = new QMenu(advanced);
        menu->addAction(QStringLiteral("Apply Background To All Elements"), this,
                        [this] { ApplyBackgroundToAllElements(); });
        menu->addAction(QStringLiteral("Apply Style To All Languages"), this,
                        [this] { ApplyStyleToAllLanguages(false); });
        menu->addAction(QStringLiteral("Apply All Styles To All Languages"), this,
                        [this] { ApplyStyleToAllLanguages(true); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Custom Highlighter Scripts..."), this, [this] {
            TfmCustomScript dialog(this, ParserArray, CurHighlighter);
            dialog.exec();
        });
        connect(advanced, &QPushButton::clicked, this, [menu, advanced] {
            // The point is the lower left corner of the button, turned into screen coordinates, so
            // the menu drops down from it like one attached to the button.
            menu->exec(advanced->mapToGlobal(QPoint(0, advanced->height())));
        });
    } else if (Name == QLatin1String("Text Editor - Auto Replace")) {
        auto *view = prefui::makeListView(page, "lvAutoReplace",
                                          {QStringLiteral("Replace"), QStringLiteral("With")});
        prefui::TListPage list = prefui::listWithButtons(page, layout, view, false);
        // The callback answers false both when the input box is cancelled and when the text to
        // replace is empty, because a rule with nothing to look for makes no sense. An empty
        // replacement is allowed.
        prefui::addEditButtons(
            list, QStringLiteral("&Edit..."), true, [this](QString &What, QString &With) {
                return InputQuery2(this, foundation::StrReplaceRule, foundation::StrLbReplace, With,
                                   What, foundation::StrLbWith) &&
                       !What.isEmpty();
            });
        auto *enable = child<QCheckBox>("cbAutoReplace");
        // The search goes through all levels below the page, so the list and its buttons follow
        // the check box. The box itself is left out, or switching the feature off would also
        // disable the way to switch it on again. Child windows are left out because they are not
        // part of the page. The signal comes only on a change of state.
        connect(enable, &QCheckBox::toggled, page, [page, enable](bool On) {
            for (QWidget *w : page->findChildren<QWidget *>())
                if (w != enable && !w->isWindow())
                    w->setEnabled(On);
        });
    } else if (Name == QLatin1String("Files - Backups")) {
        auto *same = new QRadioButton(QStringLiteral("&Save backups in the same folder"), page);
        same->setObjectName(QStringLiteral("rbBackupDef"));
        auto *folder = new QRadioButton(QStringLiteral("Save &backups in this folder:"), page);
        folder->setObjectName(QStringLiteral("rbBackupToFolder"));
        auto *edit = child<QLineEdit>("edFileBackupDir");
        auto *browse = prefui::button(page, foundation::strBrowse);
        // Positions 1 and 2 place the two choices right after the first bound row and before the
        // rest, among them the folder edit they govern.
        layout->insertWidget(1, same);
        layout->insertWidget(2, folder);
        prefui::attachBrowse(edit, browse);
        // Choosing the same folder empties and locks the edit; leaving that choice unlocks it. The
        // cleared folder is not remembered, so going back to the other choice starts with an empty
        // edit.
        connect(same, &QRadioButton::toggled, this, [edit](bool On) {
            if (On)
                edit->clear();
            edit->setEnabled(!On);
        });
        connect(browse, &QPushButton::clicked, this, [this, folder, edit] {
            // The choice is switched before the file dialog opens. If "same folder" was on, it
            // goes off, and its handler unlocks the edit. A cancelled dialog leaves the folder
            // choice selected and the text as it was.
            folder->setChecked(true);
            const QString d = QFileDialog::getExistingDirectory(
                this, foundation::strSelectBackupDir, edit->text());
            if (!d.isEmpty())
                edit->setText(d);
        });
    } else if (Name == QLatin1String("Files - Associations")) {
        auto *list = new QListWidget(page);
        list->setObjectName(QStringLiteral("lvAssoc"));
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("edFileAssoc"));
        auto *add = prefui::button(page, QStringLiteral("&Add"));
        auto *remove = prefui::button(page, QStringLiteral("&Remove"));
        auto *all = prefui::button(page, QStringLiteral("Select All"));
        auto *none = prefui::button(page, QStringLiteral("Deselect All"));
        layout->addWidget(new QLabel(
            QStringLiteral("Checked file types open in this program from your file manager."),
            page));
        auto *row = new QHBoxLayout;
        row->addWidget(list, 1);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(edit);
        for (QPushButton *b : {add, remove, all, none})
            buttons->addWidget(b);
        buttons->addStretch(1);
        row->addLayout(buttons);
        layout->addLayout(row, 1);
        // The box is cleared only when the entry was taken, so a refused text stays there to be
        // corrected.
        connect(add, &QPushButton::clicked, this, [this, edit] {
            if (AddAssociation(edit->text()))
                edit->clear();
        });
        connect(remove, &QPushButton::clicked, this, [this, list] {
            // Deleting an item also takes it out of its list, and with no current item this
            // deletes null, which does nothing. The flag is set by hand, because the list sends
            // itemChanged for altered items but not for removed ones.
            delete list->currentItem();
            FlagNeedAssoc = true;
        });
        // The key presses the button instead of repeating the code, so both ways of removing stay
        // the same, and the key does nothing while the button is disabled.
        prefui::onDeleteKey(list, [remove] { remove->click(); });
        connect(all, &QPushButton::clicked, this, [this] { SetAllAssociations(true); });
        connect(none, &QPushButton::clicked, this, [this] { SetAllAssociations(false); });
        // Qt sends this for check marks set by code as well as by the user. Code that fills or
        // marks items already in the list therefore raises the flag too.
        connect(list, &QListWidget::itemChanged, this, [this] { FlagNeedAssoc = true; });
    } else if (Name == QLatin1String("Files - Open Dialog") ||
               Name == QLatin1String("Files - Save Dialog")) {
        // One branch builds both pages. They differ only in the object names, OFList and edWCO or
        // SFList and edWCS, by which the rest of the dialog tells them apart.
        const bool open = Name.endsWith(QLatin1String("Open Dialog"));
        auto *view =
            prefui::makeListView(page, open ? "OFList" : "SFList",
                                 {QStringLiteral("Description"), QStringLiteral("Wild cards")});
        // A double click or a key does not start editing; only the editItem calls below do. The
        // wild cards in the second column are edited in the box under the list instead.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        prefui::TListPage list = prefui::listWithButtons(page, layout, view, true);
        auto *wild = new QLineEdit(page);
        wild->setObjectName(open ? QStringLiteral("edWCO") : QStringLiteral("edWCS"));
        layout->addWidget(new QLabel(QStringLiteral("Wild cards:"), page));
        layout->addWidget(wild);
        auto *add = prefui::button(page, QStringLiteral("&Add"));
        auto *edit = prefui::button(page, QStringLiteral("&Edit"));
        list.Buttons->insertWidget(0, add);
        list.Buttons->insertWidget(1, edit);
        connect(view, &QTreeWidget::currentItemChanged, this, [wild](QTreeWidgetItem *Item) {
            wild->setText(Item ? Item->text(1).trimmed() : QString());
        });
        // Writes the box back to the current row. Clicking another row first takes the focus from
        // the box, which sends editingFinished while the old row is still current, so the text
        // lands on the row it was typed for.
        const auto store = [view, wild] {
            if (QTreeWidgetItem *item = view->currentItem())
                item->setText(1, wild->text().trimmed());
        };
        connect(wild, &QLineEdit::editingFinished, this, store);
        prefui::keepEnter(wild, store);
        prefui::enableWithRow(view, edit);
        connect(add, &QPushButton::clicked, this, [view] {
            QTreeWidgetItem *item =
                AddListViewItem(view, QStringLiteral("New File Type"), QString(), false, -1);
            // The order matters: editItem refuses an item without the editable flag, and making
            // the row current first loads its empty wild cards into the box, so those of the row
            // before are not carried over.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            view->setCurrentItem(item);
            view->editItem(item, 0);
        });
        connect(edit, &QPushButton::clicked, this, [view] {
            if (QTreeWidgetItem *item = view->currentItem()) {
                item->setFlags(item->flags() | Qt::ItemIsEditable);
                view->editItem(item, 0);
            }
        });
    } else if (Name == QLatin1String("Document Types")) {
        // The label gets no text here because this one page serves all document types. The same
        // holds for the list, which is empty until a type is shown.
        auto *label = new QLabel(page);
        label->setObjectName(QStringLiteral("lbExtensionsLabel"));
        auto *list = new QListWidget(page);
        list->setObjectName(QStringLiteral("lbExtensions"));
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("edExtension"));
        auto *add = prefui::button(page, QStringLiteral("&Add"));
        auto *remove = prefui::button(page, QStringLiteral("&Remove"));
        layout->addWidget(label);
        auto *row = new QHBoxLayout;
        row->addWidget(list, 1);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(edit);
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        row->addLayout(buttons);
        layout->addLayout(row, 1);
        connect(add, &QPushButton::clicked, this, [this, edit] {
            if (AddExtension(edit->text()))
                edit->clear();
        });
        connect(remove, &QPushButton::clicked, this, [this] { RemoveExtension(); });
        prefui::onDeleteKey(list, [remove] { remove->click(); });
    } else if (Name == QLatin1String("Language Options - CSS")) {
        // Single line or multi lines; the brace choices belong to multi lines,
        // one of them always chosen.
        auto *single = child<QRadioButton>("rbCSSSingleLine");
        auto *same = child<QRadioButton>("rbCSSMulti1");
        auto *next = child<QRadioButton>("rbCSSMulti2");
        auto *empty = child<QCheckBox>("cbCSSMultiEmpty");
        // This is the box addBoundControls made for the setting, reached through the button
        // because the map of boxes exists only during that call.
        auto *group = qobject_cast<QGroupBox *>(single->parentWidget());
        // Multi lines is no value of the bindings table. It exists only on this page, as the
        // counterpart of single line, and is worked out from the brace buttons by the handlers
        // below.
        auto *multi = new QRadioButton(QStringLiteral("&Multi lines, Opening brace:"), group);
        multi->setObjectName(QStringLiteral("rbCSSMultiLines"));
        // Radio buttons exclude one another only under the same parent. Moving the two brace
        // choices into a widget of their own splits one set into two: single or multi lines, and
        // same or next line. Left in the box, the brace choice would go off as soon as multi lines
        // was chosen.
        auto *braces = new QWidget(group);
        auto *bracesLayout = new QVBoxLayout(braces);
        bracesLayout->setContentsMargins(20, 0, 0, 0);
        for (QRadioButton *r : {same, next}) {
            r->setParent(braces);
            bracesLayout->addWidget(r);
        }
        auto *groupLayout = group->layout();
        // Single line is taken out and added again, so that the order is single, multi, then the
        // indented brace choices.
        groupLayout->removeWidget(single);
        for (QWidget *w : {static_cast<QWidget *>(single), static_cast<QWidget *>(multi), braces})
            groupLayout->addWidget(w);
        // The two tests differ when neither button is checked: the brace choices are then
        // disabled, but the check box is enabled.
        const auto follow = [single, multi, braces, empty] {
            braces->setEnabled(multi->isChecked());
            empty->setEnabled(!single->isChecked());
        };
        // On a click on multi lines with no brace choice made, "same" is checked as the default,
        // and an earlier choice is kept. Checking "same" calls the handler below, which checks
        // multi again; as it is already on, no further signal follows and the loop ends there.
        connect(multi, &QRadioButton::toggled, this, [same, next, follow](bool On) {
            if (On && !same->isChecked() && !next->isChecked())
                same->setChecked(true);
            follow();
        });
        // This is how a stored value reaches the outer pair: when loading checks one of the brace
        // buttons, multi lines goes on, and single line goes off by exclusion.
        for (QRadioButton *r : {same, next})
            connect(r, &QRadioButton::toggled, this, [multi](bool On) {
                if (On)
                    multi->setChecked(true);
            });
        connect(single, &QRadioButton::toggled, this, follow);
        // No signal has come yet, so the enabled states are set once by hand.
        follow();
        // The profile the validator, completion, inspector and highlighter
        // read: only the profiles the program lists, since any other name
        // would be an empty profile that supports no property.
        auto *row = new QHBoxLayout;
        auto *profile = new QComboBox(page);
        profile->setObjectName(QStringLiteral("cbxCSSSpec"));
        row->addWidget(prefui::buddyLabel(page, QStringLiteral("CSS &profile:"), profile));
        row->addWidget(profile, 1);
        layout->insertLayout(0, row);
    } else if (Name == QLatin1String("Preview - General")) {
        auto *row = new QHBoxLayout;
        auto *combo = new QComboBox(page);
        combo->setObjectName(QStringLiteral("cbxDefPreview"));
        row->addWidget(prefui::buddyLabel(page, QStringLiteral("&Default Browser:"), combo));
        row->addWidget(combo, 1);
        layout->addLayout(row);
        auto *browse = prefui::button(page, foundation::strBrowse, "Browse4");
        prefui::attachBrowse(child<QLineEdit>("edTempDir"), browse);
        connect(browse, &QPushButton::clicked, this, [this] {
            auto *edit = child<QLineEdit>("edTempDir");
            const QString d =
                QFileDialog::getExistingDirectory(this, foundation::strSelectTempDir, edit->text());
            if (!d.isEmpty())
                edit->setText(d);
        });
    } else if (Name == QLatin1String("Preview - Browsers")) {
        auto *standard = prefui::makeListView(page, "lvBrowsers",
                                              {QStringLiteral("Name"), QStringLiteral("Path")});
        layout->addWidget(prefui::buddyLabel(page, QStringLiteral("&Standard:"), standard));
        auto *srow = new QHBoxLayout;
        srow->addWidget(standard, 1);
        auto *sbuttons = new QVBoxLayout;
        auto *sEdit = prefui::button(page, QStringLiteral("&Edit..."));
        auto *detect = prefui::button(page, QStringLiteral("A&uto Detect"));
        auto *reset = prefui::button(page, QStringLiteral("&Reset"));
        for (QPushButton *b : {sEdit, detect, reset})
            sbuttons->addWidget(b);
        sbuttons->addStretch(1);
        srow->addLayout(sbuttons);
        layout->addLayout(srow, 1);
        prefui::enableWithRow(standard, sEdit);
        connect(sEdit, &QPushButton::clicked, this, [this, standard] {
            QTreeWidgetItem *item = standard->currentItem();
            if (!item)
                return;
            // The editing box wants parameters, but this list has no column for them, so it gets
            // the usual one and the answer is dropped. The name is passed along too, and only the
            // path is written back.
            QString name = item->text(0), path = item->text(1), params = prefui::kFileParam;
            if (prefui::editTool(this, name, path, params, true, true))
                item->setText(1, path);
        });
        // Paths are matched to rows by position, so this order has to be the order of the rows:
        // Edge, Firefox, Opera, Chrome. A browser that was not found leaves its row alone: with
        // only Firefox found, row 1 changes and the others keep their paths. The loop stops at the
        // shorter of the two lists.
        const auto detectPaths = [standard](bool Reset) {
            const foundation::TBrowserPaths p = foundation::DetectBrowserPaths(Reset);
            const QStringList found = {p.Edge, p.Firefox, p.Opera, p.Chrome};
            for (int i = 0; i < found.size() && i < standard->topLevelItemCount(); ++i)
                if (!found[i].isEmpty())
                    standard->topLevelItem(i)->setText(1, found[i]);
        };
        connect(detect, &QPushButton::clicked, this, [detectPaths] { detectPaths(false); });
        connect(reset, &QPushButton::clicked, this, [detectPaths] { detectPaths(true); });

        auto *extra = prefui::makeListView(page, "BrowserList",
                                           {QStringLiteral("Name"), QStringLiteral("Path")});
        layout->addWidget(prefui::buddyLabel(page, QStringLiteral("Addi&tional:"), extra));
        prefui::TListPage list = prefui::listWithButtons(page, layout, extra, true);
        // The default browser combo box on the other page covers these entries as well, so it is
        // refilled after an entry is added or edited here.
        prefui::addEditButtons(
            list, QStringLiteral("Ed&it..."), false,
            [this](QString &Name, QString &Path) {
                QString params = prefui::kFileParam;
                return prefui::editTool(this, Name, Path, params, false, true) && !Name.isEmpty();
            },
            [this] { RefillDefaultBrowsers(); });
        // Removals are caught at the model, whichever button, key or code caused them. The signal
        // comes after the row is gone, so the refill sees the shortened list.
        extra->model()->connect(extra->model(), &QAbstractItemModel::rowsRemoved, this,
                                [this] { RefillDefaultBrowsers(); });
    } else if (Name == QLatin1String("Preview - Mappings")) {
        // QLabel notices the bold tags and switches to rich text by itself, so any other markup
        // character put in this sentence would be read as markup too.
        layout->addWidget(new QLabel(
            QStringLiteral("Mappings are used to pass HTML pages through a <B>Web server</B> so "
                           "that you can <B>preview server-side scripting</B> such as PHP, ASP "
                           "and CGI."),
            page));
        auto *view = prefui::makeListView(
            page, "lvFolderMappings",
            {QStringLiteral("Filesystem Path"), QStringLiteral("Web Server Path")});
        prefui::TListPage list = prefui::listWithButtons(page, layout, view, false);
        prefui::addEditButtons(
            list, QStringLiteral("&Edit..."), true,
            [this](QString &Local, QString &Web) { return EditFolderMapping(this, Local, Web); });
    } else if (Name == QLatin1String("Preview - CSS Preview")) {
        auto *list = new QListWidget(page);
        list->setObjectName(QStringLiteral("lbPreviewFiles"));
        layout->addWidget(prefui::buddyLabel(page, QStringLiteral("&Preview Files:"), list));
        auto *add = prefui::button(page, QStringLiteral("&Add..."));
        auto *remove = prefui::button(page, QStringLiteral("&Remove"));
        auto *row = new QHBoxLayout;
        row->addWidget(list, 1);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        row->addLayout(buttons);
        layout->addLayout(row, 1);
        connect(add, &QPushButton::clicked, this, [this, list] {
            const QString f = QFileDialog::getOpenFileName(
                this, QString(), QString(),
                QStringLiteral("HTML Documents (*.htm *.html);;All Files (*)"));
            if (f.isEmpty())
                return;
            // A file that is already listed moves to the top instead of appearing twice: adding b
            // to the list a, b gives b, a. The match respects case, so names that differ in case
            // are two files. The search returns its own list, so deleting items inside the loop is
            // fine.
            for (QListWidgetItem *i : list->findItems(f, Qt::MatchExactly))
                delete i;
            list->insertItem(0, f);
            list->setCurrentRow(0);
        });
        connect(remove, &QPushButton::clicked, this, [list] { delete list->currentItem(); });
        prefui::onDeleteKey(list, [remove] { remove->click(); });
    } else if (Name == QLatin1String("External Tools - External Programs")) {
        auto *view = prefui::makeListView(page, "TooList",
                                          {QStringLiteral("ID"), QStringLiteral("Name"),
                                           QStringLiteral("Path"), QStringLiteral("Params")});
        prefui::TListPage list = prefui::listWithButtons(page, layout, view, true);
        const auto edit = [this, view](bool Add) {
            // A null item stands for adding. Cancelling or leaving the name empty returns before
            // anything is created, so the list never gets a half-filled row.
            QTreeWidgetItem *item = Add ? nullptr : view->currentItem();
            if (!Add && !item)
                return;
            QString name = item ? item->text(1) : QString();
            QString path = item ? item->text(2) : QString();
            QString params = item ? item->text(3) : QString();
            if (!prefui::editTool(this, name, path, params, false, false) || name.isEmpty())
                return;
            if (!item) {
                QStringList ids;
                for (int i = 0; i < view->topLevelItemCount(); ++i)
                    ids << view->topLevelItem(i)->text(0);
                // The number comes from the ids of all rows now in the list. Later edits change
                // the columns after the first only, so a tool keeps its id when it is renamed or
                // given another path.
                item = new QTreeWidgetItem(view, {QString::number(NextToolId(ids))});
            }
            item->setText(1, name);
            item->setText(2, path);
            item->setText(3, params);
            view->setCurrentItem(item);
        };
        auto *add = prefui::button(page, QStringLiteral("&Add..."));
        auto *editB = prefui::button(page, QStringLiteral("&Edit..."));
        list.Buttons->insertWidget(0, add);
        list.Buttons->insertWidget(1, editB);
        connect(add, &QPushButton::clicked, this, [edit] { edit(true); });
        connect(editB, &QPushButton::clicked, this, [edit] { edit(false); });
        prefui::enableWithRow(view, editB);
    } else if (Name == QLatin1String("External Tools - Integration")) {
        auto *browse = prefui::button(page, foundation::strBrowse);
        prefui::attachBrowse(child<QLineEdit>("edDiffPath"), browse);
        layout->addWidget(
            new QLabel(QStringLiteral("%file1 - current file\n%file2 - second file"), page));
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString f = QFileDialog::getOpenFileName(this);
            // Picking a program replaces the whole command, including parameters typed before:
            // /opt/differ becomes /opt/differ "%file1" "%file2". The place holders are stored
            // literally here, not filled in.
            if (!f.isEmpty())
                child<QLineEdit>("edDiffPath")
                    ->setText(f + QStringLiteral(" \"%file1\" \"%file2\""));
        });
        // These fields come from a list other code supplies, not from the bindings table, so their
        // value is read as soon as the page is built. Read may be unset, and the edit then starts
        // empty.
        for (const prefui::TExtraPrefField &field : std::as_const(prefui::ExtraPrefFields())) {
            if (field.Page != Name)
                continue;
            auto *edit = new QLineEdit(page);
            edit->setObjectName(field.ObjectName);
            edit->setPlaceholderText(field.Placeholder);
            if (field.Read)
                edit->setText(field.Read());
            auto *row = new QHBoxLayout;
            row->addWidget(edit, 1);
            if (field.BrowseFile) {
                auto *pick = prefui::button(page, foundation::strBrowse);
                row->addWidget(pick);
                connect(pick, &QPushButton::clicked, this, [this, edit] {
                    const QString f = QFileDialog::getOpenFileName(this, QString(), edit->text());
                    if (!f.isEmpty())
                        edit->setText(f);
                });
            }
            layout->addWidget(prefui::buddyLabel(page, field.Label, edit));
            layout->addLayout(row);
        }
    } else if (Name == QLatin1String("AI")) {
        auto *row = new QHBoxLayout;
        auto *engine = new QComboBox(page);
        engine->setObjectName(QStringLiteral("cbxAIEngine"));
        // Without the hook, the built-in list is used and names ending in " thinking" are left
        // out: of "X" and "X thinking" only "X" is offered. The hook's list is taken as it comes,
        // since it is expected to be filtered already.
        if (Hooks().AI.ModelListWithoutThinking)
            engine->addItems(Hooks().AI.ModelListWithoutThinking());
        else
            for (const QString &e : foundation::AIEngineList())
                if (!e.endsWith(QLatin1String(" thinking")))
                    engine->addItem(e);
        engine->setCurrentIndex(0);
        row->addWidget(prefui::buddyLabel(page, QStringLiteral("AI &Engine:"), engine));
        row->addWidget(engine, 1);
        layout->insertLayout(0, row);
        layout->addWidget(new QLabel(QStringLiteral("Global instructions:"), page));
        auto *context = new QPlainTextEdit(page);
        context->setObjectName(QStringLiteral("edAIUserContext"));
        context->setPlaceholderText(
            QStringLiteral("For example: I write plain CSS without frameworks. Prefer CSS "
                           "custom properties and keep class names in kebab-case."));
        layout->addWidget(context, 1);
        auto *credits = new QLabel(page);
        credits->setObjectName(QStringLiteral("pnlAiCredits"));
        auto *crow = new QHBoxLayout;
        crow->addWidget(new QLabel(QStringLiteral("Available AI Credits:"), page));
        crow->addWidget(credits, 1);
        layout->addLayout(crow);
    } else if (Name == QLatin1String("Spelling")) {
        auto *configure = prefui::button(page, QStringLiteral("&Configure Spell Checker..."),
                                         "btnSpellConfigure");
        connect(configure, &QPushButton::clicked, this, [this] { ConfigureSpellChecker(this); });
        // The alignment keeps the button at its own width; without it the layout would stretch it
        // across the page.
        layout->addWidget(configure, 0, Qt::AlignLeft);
        // Dictionaries of other languages: the distribution's hunspell packages, or the
        // files of a dictionary added through the set-up.
        auto *dictionaries = new foundation::TKvLinkLabel(page);
        dictionaries->setObjectName(QStringLiteral("lbDictionaries"));
        dictionaries->setText(QStringLiteral("Dictionaries of other languages"));
        dictionaries->SetAddress(QString::fromLatin1(kDictionariesAddress));
        dictionaries->setToolTip(QStringLiteral(
            "Install your distribution's hunspell package for the language (such as "
            "hunspell-de-de), or add a dictionary's .dic and .aff files in the set-up"));
        layout->addWidget(dictionaries, 0, Qt::AlignLeft);
    } else if (Name == QLatin1String("Account")) {
        auto *group = new QGroupBox(QStringLiteral("Astravo Software User Account"), page);
        auto *form = new QFormLayout(group);
        form->addRow(new QLabel(QStringLiteral("Optional online account is used to access "
                                               "online services, such as AI."),
                                group));
        auto *mail = new QLineEdit(group);
        mail->setObjectName(QStringLiteral("edAccountEmail"));
        auto *password = new QLineEdit(group);
        password->setObjectName(QStringLiteral("edAccountPassword"));
        password->setEchoMode(QLineEdit::Password);
        auto *status = new QLabel(group);
        status->setObjectName(QStringLiteral("lbAccountStatus"));
        form->addRow(QStringLiteral("E-mail:"), mail);
        form->addRow(QStringLiteral("Password:"), password);
        form->addRow(QStringLiteral("Status:"), status);
        auto *buttons = new QHBoxLayout;
        // The buttons are found again by these names just below, which works because the group is
        // already a child of the page and the page a child of the dialog.
        for (const auto &[n, c] :
             QList<QPair<const char *, const char *>>{{"btnLogin", "Login"},
                                                      {"btnRegister", "Register"},
                                                      {"btnLogout", "Logout"},
                                                      {"btnManageAccount", "Manage Account..."}}) {
            auto *b = prefui::button(group, QString::fromLatin1(c), n);
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        form->addRow(buttons);
        layout->addWidget(group);
        connect(child<QPushButton>("btnLogin"), &QPushButton::clicked, this,
                [this] { startAccountRequest(false); });
        connect(child<QPushButton>("btnRegister"), &QPushButton::clicked, this,
                [this] { startAccountRequest(true); });
        connect(child<QPushButton>("btnLogout"), &QPushButton::clicked, this, [this] {
            // This test comes before the status changes, or the page would show a logout under way
            // that nothing will ever finish.
            if (!Hooks().AI.LogoutRequest)
                return;
            // The busy state is set before the request, so that an answer arriving during the call
            // is not overwritten by it.
            setAccountBusy(foundation::strAccountLoggingOut);
            Hooks().AI.LogoutRequest();
        });
        connect(child<QPushButton>("btnManageAccount"), &QPushButton::clicked, this, [] {
            // The address is joined without a separator, so strURLGeneral has to end with a slash.
            // If the program offers no way to open addresses, the click does nothing.
            if (foundation::ShellServices().OpenUrl)
                foundation::ShellServices().OpenUrl(foundation::ProductURLs.strURLGeneral +
                                                    QStringLiteral("account/"));
        });
    }
    // Takes up the spare height on pages where nothing else stretches, so that their controls stay
    // at the top. Where a branch added a row with stretch 1, that row gets the height instead.
    layout->addStretch(0);
    return page;
}

// The tree is a local widget that is never shown and frees its items on return. It still needs a
// running QApplication, as every Qt widget does. The text follows the current interface language,
// because it is made from what the items display.
QString PreferencesPagesText()
{
    // The navigator alone: building every page to list their names would
    // cost what opening the dialog costs.
    QTreeWidget tree;
    FillPreferencesNavigator(&tree);
    QString text;
    TreeViewToText(&tree, text);
    return text;
}

} // namespace shell
