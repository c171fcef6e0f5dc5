#include "shell/preferences/frmPreferences.h"

#include "editor/EasyParser.h"
#include "editor/EasyParserStyles.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_listviews.h"
#include "shell/common/mz_swatches.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/preferences/associations.h"
#include "shell/preferences/prefbindings.h"
#include "shell/preferences/satellites.h"
#include "shell/services.h"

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

int TfmPreferences::MemLastPrefPage = 0;

namespace {

const QString kSep = QStringLiteral(" - ");

// The navigator: groups and their items in order; a group without items is
// a page of its own.
const QList<QPair<QString, QStringList>> &navigatorTree()
{
    static const QList<QPair<QString, QStringList>> tree = {
        {QStringLiteral("General"), {}},
        {QStringLiteral("Text Editor"),
         {QStringLiteral("General"), QStringLiteral("Margin and Gutter"),
          QStringLiteral("Highlighting"), QStringLiteral("Colors"),
          QStringLiteral("Auto Complete"), QStringLiteral("Auto Replace"),
          QStringLiteral("Special")}},
        {QStringLiteral("Files"),
         {QStringLiteral("General"), QStringLiteral("Backups"), QStringLiteral("Associations"),
          QStringLiteral("Open Dialog"), QStringLiteral("Save Dialog")}},
        {QStringLiteral("Document Types"), {}},
        {QStringLiteral("Language Options"), {QStringLiteral("HTML"), QStringLiteral("CSS")}},
        {QStringLiteral("Preview"),
         {QStringLiteral("General"), QStringLiteral("Browsers"), QStringLiteral("Mappings"),
          QStringLiteral("CSS Preview")}},
        {QStringLiteral("External Tools"),
         {QStringLiteral("External Programs"), QStringLiteral("Integration")}},
        {QStringLiteral("Search"), {}},
        {QStringLiteral("AI"), {}},
        {QStringLiteral("Spelling"), {}},
        {QStringLiteral("Account"), {}},
        {QStringLiteral("Other"), {}},
    };
    return tree;
}

QStringList standardBrowserNames()
{
    return {QStringLiteral("Edge"), QStringLiteral("Mozilla Firefox"), QStringLiteral("Opera"),
            QStringLiteral("Google Chrome")};
}

QString *standardBrowserPath(foundation::TToolsOptions &T, int Row)
{
    switch (Row) {
    case 0:
        return &T.Edge;
    case 1:
        return &T.FireFox;
    case 2:
        return &T.Opera;
    default:
        return &T.Chrome;
    }
}

QTreeWidget *makeListView(QWidget *Parent, const char *Name, const QStringList &Columns)
{
    auto *view = new QTreeWidget(Parent);
    view->setObjectName(QString::fromLatin1(Name));
    view->setRootIsDecorated(false);
    view->setHeaderLabels(Columns);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->header()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    return view;
}

QPushButton *button(QWidget *Parent, const QString &Caption, const char *Name = nullptr)
{
    auto *b = new QPushButton(Caption, Parent);
    if (Name)
        b->setObjectName(QString::fromLatin1(Name));
    return b;
}

// A list view with its buttons on the right; Delete and the move buttons
// work the same on every list.
struct TListPage {
    QTreeWidget *View;
    QVBoxLayout *Buttons;
};

TListPage listWithButtons(QWidget *Page, QVBoxLayout *Layout, QTreeWidget *View, bool Moves)
{
    auto *row = new QHBoxLayout;
    row->addWidget(View, 1);
    auto *buttons = new QVBoxLayout;
    row->addLayout(buttons);
    Layout->addLayout(row, 1);
    auto *del = button(Page, QStringLiteral("&Delete"));
    QObject::connect(del, &QPushButton::clicked, View, [View] { DeleteSelectedListItem(View); });
    QList<QPushButton *> needRow = {del};
    if (Moves) {
        auto *up = button(Page, QStringLiteral("Move &Up"));
        auto *down = button(Page, QStringLiteral("Move Do&wn"));
        QObject::connect(up, &QPushButton::clicked, View, [View] { MoveListItemUp(View); });
        QObject::connect(down, &QPushButton::clicked, View, [View] { MoveListItemDown(View); });
        needRow << up << down;
    }
    for (QPushButton *b : needRow)
        buttons->addWidget(b);
    buttons->addStretch(1);
    const auto enable = [View, needRow] {
        for (QPushButton *b : needRow)
            b->setEnabled(View->currentItem() != nullptr);
    };
    QObject::connect(View, &QTreeWidget::currentItemChanged, View, enable);
    enable();
    return {View, buttons};
}

// Three fields of an external tool; Name or Params may be fixed.
bool editTool(QWidget *Owner, QString &Name, QString &Path, QString &Params, bool NameFixed,
              bool ParamsFixed)
{
    QDialog dialog(Owner);
    dialog.setWindowTitle(QStringLiteral("Add Tool"));
    auto *name = new QLineEdit(Name, &dialog);
    auto *path = new QLineEdit(Path, &dialog);
    auto *params = new QLineEdit(Params, &dialog);
    name->setReadOnly(NameFixed);
    params->setReadOnly(ParamsFixed);
    auto *browse = button(&dialog, QStringLiteral("..."));
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, path] {
        const QString file = QFileDialog::getOpenFileName(&dialog, QString(), path->text());
        if (!file.isEmpty())
            path->setText(file);
    });
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), name);
    form->addRow(QStringLiteral("&Path:"), pathRow);
    form->addRow(QStringLiteral("P&arameters:"), params);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(box);
    dialog.resize(480, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Name = name->text().trimmed();
    Path = path->text().trimmed();
    Params = params->text().trimmed();
    return true;
}

QLabel *buddyLabel(QWidget *Parent, const QString &Text, QWidget *Buddy)
{
    auto *label = new QLabel(Text, Parent);
    label->setBuddy(Buddy);
    return label;
}

// A browse button beside the line edit of a bound row.
void attachBrowse(QLineEdit *Edit, QPushButton *Browse)
{
    if (auto *row = qobject_cast<QHBoxLayout *>(Edit->parentWidget()->layout()))
        row->addWidget(Browse);
}

const QString kFileParam = QStringLiteral("\"%file\"");

QString translated(const QString &English)
{
    if (TDataMain *data = TDataMain::Instance()) {
        const QString t = data->Language().Text(English);
        if (!t.isEmpty())
            return t;
    }
    return English;
}

TSwatchPanel *makeSwatch(QWidget *Parent, const char *Name)
{
    auto *panel = new TSwatchPanel(Parent);
    panel->setObjectName(QString::fromLatin1(Name));
    panel->setMinimumSize(64, 22);
    panel->setFrameShape(QFrame::Box);
    panel->setAlignment(Qt::AlignCenter);
    panel->setCursor(Qt::PointingHandCursor);
    QObject::connect(panel, &TSwatchPanel::clicked, panel, [panel] { PickSwatchColor(panel); });
    return panel;
}

// The swatch panels of the margin, gutter and highlighting pages, with their
// scheme names and captions.
struct TSwatchDef {
    const char *Page;
    const char *Panel;
    const char *Setting;
    const char *Caption;
};
const QList<TSwatchDef> &swatchDefs()
{
    static const QList<TSwatchDef> defs = {
        {"Text Editor - Margin and Gutter", "pnlFmtMarkColor", "FmtMarkColor",
         "&Formatting Mark Color:"},
        {"Text Editor - Margin and Gutter", "pnlIndentLinesColor", "IndentLineColor",
         "Indent line color:"},
        {"Text Editor - Margin and Gutter", "pnlLineNumberColor", "LineNumberColor",
         "Line number color:"},
        {"Text Editor - Margin and Gutter", "pnlGutterColor", "GutterColor", "Gutter color:"},
        {"Text Editor - Margin and Gutter", "pnlMarginColor", "MarginColor", "Margin color:"},
        {"Text Editor - Highlighting", "pnlFocusedColor", "FocusedColor", "Focused line color:"},
        {"Text Editor - Highlighting", "pnlBookmarkedColor", "BookmarkedColor",
         "Bookmarked line color:"},
        {"Text Editor - Highlighting", "pnlErrorLineColor", "ErrorLineColor",
         "&Error line color:"},
        {"Text Editor - Highlighting", "pnlBracketMatchColor", "BracketMatchColor",
         "Matching bracket color:"},
        {"Text Editor - Highlighting", "pnlBlockMatchColor", "BlockMatchColor",
         "Matching tag color:"},
        {"Text Editor - Highlighting", "pnlBlockMatchErrorColor", "BlockMatchErrorColor",
         "Missing tag color:"},
        {"Text Editor - Highlighting", "pnlSelectedMatchColor", "SelectedMatchColor",
         "Selected word color:"},
    };
    return defs;
}

int foundation::TEditorColors::*swatchField(const char *Setting)
{
    for (const TSwatchField &f : SwatchFields())
        if (qstrcmp(f.Name, Setting) == 0)
            return f.Field;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfmPreferences::TfmPreferences(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    EditorFont = QFont(foundation::Options.Font.Name, foundation::Options.Font.Size);

    Navigator = new QTreeWidget(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setHeaderHidden(true);
    Navigator->setMinimumWidth(200);
    Notebook = new QStackedWidget(this);
    CaptionBar = new QLabel(this);
    CaptionBar->setObjectName(QStringLiteral("CaptionBar"));
    QFont bold = CaptionBar->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    CaptionBar->setFont(bold);
    CaptionBar->setMargin(6);

    for (const auto &[group, items] : navigatorTree()) {
        if (items.isEmpty())
            Notebook->addWidget(buildPage(group));
        for (const QString &item : items)
            Notebook->addWidget(buildPage(group + kSep + item));
    }
    buildNavigator();

    auto *right = new QVBoxLayout;
    right->addWidget(CaptionBar);
    right->addWidget(Notebook, 1);
    auto *rightWidget = new QWidget(this);
    rightWidget->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(this);
    split->addWidget(Navigator);
    split->addWidget(rightWidget);
    split->setStretchFactor(1, 1);

    auto *box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    btnApply = box->button(QDialogButtonBox::Apply);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(box);
    resize(920, 680);

    connect(Navigator, &QTreeWidget::currentItemChanged, this, [this] { navigatorChanged(); });
}

TfmPreferences::~TfmPreferences() = default;

void TfmPreferences::buildNavigator()
{
    for (const auto &[group, items] : navigatorTree()) {
        auto *top = new QTreeWidgetItem(Navigator, {translated(group)});
        top->setData(0, Qt::UserRole, group);
        for (const QString &item : items) {
            auto *child = new QTreeWidgetItem(top);
            const QString t = translated(group + kSep + item);
            child->setText(0, t.contains(kSep) ? t.section(kSep, 1) : item);
            child->setData(0, Qt::UserRole, group + kSep + item);
        }
        if (group == QLatin1String("Document Types"))
            for (const foundation::TSupportedFileType &t :
                 std::as_const(foundation::SupportedFileTypes)) {
                auto *child = new QTreeWidgetItem(top, {t.Name});
                child->setData(0, Qt::UserRole, group);
                child->setData(0, Qt::UserRole + 1, t.Name);
            }
    }
    Navigator->expandAll();
}

void TfmPreferences::addBoundControls(QWidget *Page, const QString &Name)
{
    auto *form = qobject_cast<QVBoxLayout *>(Page->layout());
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
            control = row = new QCheckBox(caption, Page);
            break;
        case TBindKind::Radio: {
            QGroupBox *&group = radioGroups[QString::fromLatin1(b.Setting)];
            if (!group) {
                group = new QGroupBox(Page);
                group->setLayout(new QVBoxLayout);
                row = group;
            }
            control = new QRadioButton(caption, group);
            group->layout()->addWidget(control);
            break;
        }
        default: {
            if (b.Kind == TBindKind::Spin) {
                auto *spin = new QSpinBox(Page);
                spin->setRange(b.Min, b.Max);
                control = spin;
            } else if (b.Kind == TBindKind::Edit) {
                control = new QLineEdit(Page);
            } else {
                auto *combo = new QComboBox(Page);
                combo->setEditable(b.Kind == TBindKind::ComboText);
                if (b.Items)
                    combo->addItems(QString::fromUtf8(b.Items).split(QLatin1Char('|')));
                control = combo;
            }
            row = new QWidget(Page);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *label = new QLabel(caption, row);
            label->setBuddy(control);
            label->setMinimumWidth(170);
            h->addWidget(label);
            control->setParent(row);
            h->addWidget(control, b.Kind == TBindKind::Spin ? 0 : 1);
            if (b.Kind == TBindKind::Spin)
                h->addStretch(1);
            break;
        }
        }
        control->setObjectName(QString::fromLatin1(b.Control));
        if (row)
            form->addWidget(row);
    }
}

QWidget *TfmPreferences::buildPage(const QString &Name)
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("page:") + Name);
    FPages.insert(Name, page);
    auto *layout = new QVBoxLayout(page);
    addBoundControls(page, Name);

    const auto swatchesOf = [&] {
        auto *grid = new QFormLayout;
        for (const TSwatchDef &d : swatchDefs()) {
            if (Name != QLatin1String(d.Page))
                continue;
            auto *row = new QHBoxLayout;
            row->addWidget(makeSwatch(page, d.Panel));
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
            grid->addRow(QString::fromUtf8(d.Caption), row);
        }
        layout->addLayout(grid);
    };

    if (Name == QLatin1String("General")) {
        auto *row = new QHBoxLayout;
        auto *languages = new QComboBox(page);
        languages->setObjectName(QStringLiteral("cbxLanguages"));
        row->addWidget(buddyLabel(page, QStringLiteral("Interface &language:"), languages));
        row->addWidget(languages, 1);
        layout->addLayout(row);
        auto *browse = button(page, QStringLiteral("Browse..."), "Browse1");
        attachBrowse(child<QLineEdit>("edTemplate"), browse);
        connect(browse, &QPushButton::clicked, this, [this] {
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
        auto *choose = button(page, QStringLiteral("Choose Editor &Font..."), "btnChooseFont");
        row->addWidget(panel, 1);
        row->addWidget(choose);
        layout->insertLayout(0, row);
        connect(choose, &QPushButton::clicked, this, [this] {
            bool ok = false;
            const QFont f = QFontDialog::getFont(&ok, EditorFont, this, QString(),
                                                 QFontDialog::MonospacedFonts);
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
        auto *fg = makeSwatch(page, "pnlForeground");
        auto *bg = makeSwatch(page, "pnlBackground");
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
        auto *open = button(page, QStringLiteral("Open Color Scheme..."), "btnSchemeOpen");
        auto *save = button(page, QStringLiteral("Save Color Scheme..."), "btnSchemeSave");
        auto *advanced = button(page, QStringLiteral("Advanced &Tools"), "btnAdvanced");
        side->addWidget(open);
        side->addWidget(save);
        side->addWidget(advanced);
        side->addStretch(1);
        auto *row = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->addWidget(buddyLabel(page, QStringLiteral("&Language:"), language));
        left->addWidget(language);
        left->addWidget(elements, 1);
        row->addLayout(left, 1);
        row->addLayout(side);
        layout->addLayout(row, 1);

        connect(language, &QComboBox::currentIndexChanged, this,
                [this](int i) { SelectLanguage(i); });
        connect(elements, &QListWidget::currentRowChanged, this,
                [this](int i) { SelectElement(i); });
        const auto pick = [this](TSwatchPanel *Panel, bool Text) {
            TStyleCopy *s = GetCurrentStyle();
            if (LockParser || !s)
                return;
            SetColorSwatch(Panel, Text ? s->FontColor : s->Color);
            PickSwatchColor(Panel);
            (Text ? s->FontColor : s->Color) = GetSwatchColor(Panel);
            SelectElement(child<QListWidget>("lbElement")->currentRow());
        };
        connect(fg, &TSwatchPanel::clicked, this, [pick, fg] { pick(fg, true); });
        connect(bg, &TSwatchPanel::clicked, this, [pick, bg] { pick(bg, false); });
        const QString filter = QStringLiteral("Color Scheme (*.xsc)");
        const auto folder = [] {
            const QString f = foundation::AppFolders.SettingsFolder + QStringLiteral("colors/");
            QDir().mkpath(f);
            return f;
        };
        connect(save, &QPushButton::clicked, this, [this, filter, folder] {
            QString name = QFileDialog::getSaveFileName(this, QString(), folder(), filter);
            if (name.isEmpty())
                return;
            if (!name.endsWith(QLatin1String(".xsc"), Qt::CaseInsensitive))
                name += QStringLiteral(".xsc");
            QString error;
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
        connect(advanced, &QPushButton::clicked, this,
                [menu, advanced] { menu->exec(advanced->mapToGlobal(QPoint(0, advanced->height()))); });
    } else if (Name == QLatin1String("Text Editor - Auto Replace")) {
        auto *view = makeListView(page, "lvAutoReplace", {QStringLiteral("Replace"),
                                                          QStringLiteral("With")});
        TListPage list = listWithButtons(page, layout, view, false);
        const auto edit = [this, view](bool Add) {
            QTreeWidgetItem *item = Add ? nullptr : view->currentItem();
            if (!Add && !item)
                return;
            QString what = item ? item->text(0) : QString();
            QString with = item ? item->text(1) : QString();
            if (!InputQuery2(this, QStringLiteral("Replace Rule"), QStringLiteral("&Replace:"), with,
                             what, QStringLiteral("&With:")) ||
                what.isEmpty())
                return;
            if (!item)
                item = AddListViewItem(view, what, with, false, -1);
            else
                SetListViewItem(item, what, with, false);
            view->setCurrentItem(item);
        };
        auto *add = button(page, QStringLiteral("&Add..."));
        auto *editB = button(page, QStringLiteral("&Edit..."));
        list.Buttons->insertWidget(0, add);
        list.Buttons->insertWidget(1, editB);
        connect(add, &QPushButton::clicked, this, [edit] { edit(true); });
        connect(editB, &QPushButton::clicked, this, [edit] { edit(false); });
        connect(view, &QTreeWidget::itemDoubleClicked, this, [edit] { edit(false); });
        auto *enable = child<QCheckBox>("cbAutoReplace");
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
        auto *browse = button(page, QStringLiteral("Browse..."));
        layout->insertWidget(1, same);
        layout->insertWidget(2, folder);
        attachBrowse(edit, browse);
        connect(same, &QRadioButton::toggled, this, [edit](bool On) {
            if (On)
                edit->clear();
            edit->setEnabled(!On);
        });
        connect(browse, &QPushButton::clicked, this, [this, folder, edit] {
            folder->setChecked(true);
            const QString d = QFileDialog::getExistingDirectory(
                this, QStringLiteral("Please select the folder where backup files will be stored."),
                edit->text());
            if (!d.isEmpty())
                edit->setText(d);
        });
    } else if (Name == QLatin1String("Files - Associations")) {
        auto *list = new QListWidget(page);
        list->setObjectName(QStringLiteral("lvAssoc"));
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("edFileAssoc"));
        auto *add = button(page, QStringLiteral("&Add"));
        auto *remove = button(page, QStringLiteral("&Remove"));
        auto *all = button(page, QStringLiteral("Select All"));
        auto *none = button(page, QStringLiteral("Deselect All"));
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
        connect(add, &QPushButton::clicked, this, [this, edit] {
            if (AddAssociation(edit->text()))
                edit->clear();
        });
        connect(remove, &QPushButton::clicked, this, [this, list] {
            delete list->currentItem();
            FlagNeedAssoc = true;
        });
        connect(all, &QPushButton::clicked, this, [this] { SetAllAssociations(true); });
        connect(none, &QPushButton::clicked, this, [this] { SetAllAssociations(false); });
        connect(list, &QListWidget::itemChanged, this, [this] { FlagNeedAssoc = true; });
    } else if (Name == QLatin1String("Files - Open Dialog") ||
               Name == QLatin1String("Files - Save Dialog")) {
        const bool open = Name.endsWith(QLatin1String("Open Dialog"));
        auto *view = makeListView(page, open ? "OFList" : "SFList",
                                  {QStringLiteral("Description"), QStringLiteral("Wild cards")});
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        TListPage list = listWithButtons(page, layout, view, true);
        auto *wild = new QLineEdit(page);
        wild->setObjectName(open ? QStringLiteral("edWCO") : QStringLiteral("edWCS"));
        layout->addWidget(new QLabel(QStringLiteral("Wild cards:"), page));
        layout->addWidget(wild);
        auto *add = button(page, QStringLiteral("&Add"));
        auto *edit = button(page, QStringLiteral("&Edit"));
        list.Buttons->insertWidget(0, add);
        list.Buttons->insertWidget(1, edit);
        connect(view, &QTreeWidget::currentItemChanged, this, [wild](QTreeWidgetItem *Item) {
            wild->setText(Item ? Item->text(1).trimmed() : QString());
        });
        const auto store = [view, wild] {
            if (QTreeWidgetItem *item = view->currentItem())
                item->setText(1, wild->text().trimmed());
        };
        connect(wild, &QLineEdit::editingFinished, this, store);
        connect(add, &QPushButton::clicked, this, [view] {
            QTreeWidgetItem *item =
                AddListViewItem(view, QStringLiteral("New File Type"), QString(), false, -1);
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
        auto *label = new QLabel(page);
        label->setObjectName(QStringLiteral("lbExtensionsLabel"));
        auto *list = new QListWidget(page);
        list->setObjectName(QStringLiteral("lbExtensions"));
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("edExtension"));
        auto *add = button(page, QStringLiteral("&Add"));
        auto *remove = button(page, QStringLiteral("&Remove"));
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
    } else if (Name == QLatin1String("Language Options - CSS")) {
        auto *single = child<QRadioButton>("rbCSSSingleLine");
        auto *empty = child<QCheckBox>("cbCSSMultiEmpty");
        connect(single, &QRadioButton::toggled, this, [empty](bool On) { empty->setEnabled(!On); });
    } else if (Name == QLatin1String("Preview - General")) {
        auto *row = new QHBoxLayout;
        auto *combo = new QComboBox(page);
        combo->setObjectName(QStringLiteral("cbxDefPreview"));
        row->addWidget(buddyLabel(page, QStringLiteral("&Default Browser:"), combo));
        row->addWidget(combo, 1);
        layout->addLayout(row);
        auto *browse = button(page, QStringLiteral("Browse..."), "Browse4");
        attachBrowse(child<QLineEdit>("edTempDir"), browse);
        connect(browse, &QPushButton::clicked, this, [this] {
            auto *edit = child<QLineEdit>("edTempDir");
            const QString d = QFileDialog::getExistingDirectory(
                this,
                QStringLiteral("Please select the folder where temporary files will be stored."),
                edit->text());
            if (!d.isEmpty())
                edit->setText(d);
        });
    } else if (Name == QLatin1String("Preview - Browsers")) {
        auto *standard = makeListView(page, "lvBrowsers", {QStringLiteral("Name"),
                                                           QStringLiteral("Path")});
        layout->addWidget(buddyLabel(page, QStringLiteral("&Standard:"), standard));
        auto *srow = new QHBoxLayout;
        srow->addWidget(standard, 1);
        auto *sbuttons = new QVBoxLayout;
        auto *sEdit = button(page, QStringLiteral("&Edit..."));
        auto *detect = button(page, QStringLiteral("A&uto Detect"));
        auto *reset = button(page, QStringLiteral("&Reset"));
        for (QPushButton *b : {sEdit, detect, reset})
            sbuttons->addWidget(b);
        sbuttons->addStretch(1);
        srow->addLayout(sbuttons);
        layout->addLayout(srow, 1);
        connect(sEdit, &QPushButton::clicked, this, [this, standard] {
            QTreeWidgetItem *item = standard->currentItem();
            if (!item)
                return;
            QString name = item->text(0), path = item->text(1), params = kFileParam;
            if (editTool(this, name, path, params, true, true))
                item->setText(1, path);
        });
        const auto detectPaths = [standard](bool Reset) {
            const foundation::TBrowserPaths p = foundation::DetectBrowserPaths(Reset);
            const QStringList found = {p.Edge, p.Firefox, p.Opera, p.Chrome};
            for (int i = 0; i < found.size() && i < standard->topLevelItemCount(); ++i)
                if (!found[i].isEmpty())
                    standard->topLevelItem(i)->setText(1, found[i]);
        };
        connect(detect, &QPushButton::clicked, this, [detectPaths] { detectPaths(false); });
        connect(reset, &QPushButton::clicked, this, [detectPaths] { detectPaths(true); });

        auto *extra = makeListView(page, "BrowserList", {QStringLiteral("Name"),
                                                         QStringLiteral("Path")});
        layout->addWidget(buddyLabel(page, QStringLiteral("Addi&tional:"), extra));
        TListPage list = listWithButtons(page, layout, extra, true);
        const auto edit = [this, extra](bool Add) {
            QTreeWidgetItem *item = Add ? nullptr : extra->currentItem();
            if (!Add && !item)
                return;
            QString name = item ? item->text(0) : QString();
            QString path = item ? item->text(1) : QString();
            QString params = kFileParam;
            if (!editTool(this, name, path, params, false, true) || name.isEmpty())
                return;
            if (!item)
                item = AddListViewItem(extra, name, path, false, -1);
            else
                SetListViewItem(item, name, path, false);
            extra->setCurrentItem(item);
            RefillDefaultBrowsers();
        };
        auto *add = button(page, QStringLiteral("&Add..."));
        auto *editB = button(page, QStringLiteral("Ed&it..."));
        list.Buttons->insertWidget(0, add);
        list.Buttons->insertWidget(1, editB);
        connect(add, &QPushButton::clicked, this, [edit] { edit(true); });
        connect(editB, &QPushButton::clicked, this, [edit] { edit(false); });
        extra->model()->connect(extra->model(), &QAbstractItemModel::rowsRemoved, this,
                                [this] { RefillDefaultBrowsers(); });
    } else if (Name == QLatin1String("Preview - Mappings")) {
        layout->addWidget(new QLabel(
            QStringLiteral("Mappings are used to pass HTML pages through a <B>Web server</B> so "
                           "that you can <B>preview server-side scripting</B> such as PHP, ASP "
                           "and CGI."),
            page));
        auto *view = makeListView(page, "lvFolderMappings", {QStringLiteral("Filesystem Path"),
                                                             QStringLiteral("Web Server Path")});
        TListPage list = listWithButtons(page, layout, view, false);
        const auto edit = [this, view](bool Add) {
            QTreeWidgetItem *item = Add ? nullptr : view->currentItem();
            if (!Add && !item)
                return;
            QString local = item ? item->text(0) : QString();
            QString web = item ? item->text(1) : QString();
            if (!EditFolderMapping(this, local, web))
                return;
            if (!item)
                item = AddListViewItem(view, local, web, false, -1);
            else
                SetListViewItem(item, local, web, false);
            view->setCurrentItem(item);
        };
        auto *add = button(page, QStringLiteral("&Add..."));
        auto *editB = button(page, QStringLiteral("&Edit..."));
        list.Buttons->insertWidget(0, add);
        list.Buttons->insertWidget(1, editB);
        connect(add, &QPushButton::clicked, this, [edit] { edit(true); });
        connect(editB, &QPushButton::clicked, this, [edit] { edit(false); });
        connect(view, &QTreeWidget::itemDoubleClicked, this, [edit] { edit(false); });
    } else if (Name == QLatin1String("Preview - CSS Preview")) {
        auto *list = new QListWidget(page);
        list->setObjectName(QStringLiteral("lbPreviewFiles"));
        layout->addWidget(buddyLabel(page, QStringLiteral("&Preview Files:"), list));
        auto *add = button(page, QStringLiteral("&Add..."));
        auto *remove = button(page, QStringLiteral("&Remove"));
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
            for (QListWidgetItem *i : list->findItems(f, Qt::MatchExactly))
                delete i;
            list->insertItem(0, f);
            list->setCurrentRow(0);
        });
        connect(remove, &QPushButton::clicked, this, [list] { delete list->currentItem(); });
    } else if (Name == QLatin1String("External Tools - External Programs")) {
        auto *view = makeListView(page, "TooList", {QStringLiteral("ID"), QStringLiteral("Name"),
                                                    QStringLiteral("Path"),
                                                    QStringLiteral("Params")});
        TListPage list = listWithButtons(page, layout, view, true);
        const auto edit = [this, view](bool Add) {
            QTreeWidgetItem *item = Add ? nullptr : view->currentItem();
            if (!Add && !item)
                return;
            QString name = item ? item->text(1) : QString();
            QString path = item ? item->text(2) : QString();
            QString params = item ? item->text(3) : QString();
            if (!editTool(this, name, path, params, false, false) || name.isEmpty())
                return;
            if (!item) {
                QStringList ids;
                for (int i = 0; i < view->topLevelItemCount(); ++i)
                    ids << view->topLevelItem(i)->text(0);
                item = new QTreeWidgetItem(view, {QString::number(NextToolId(ids))});
            }
            item->setText(1, name);
            item->setText(2, path);
            item->setText(3, params);
            view->setCurrentItem(item);
        };
        auto *add = button(page, QStringLiteral("&Add..."));
        auto *editB = button(page, QStringLiteral("&Edit..."));
        list.Buttons->insertWidget(0, add);
        list.Buttons->insertWidget(1, editB);
        connect(add, &QPushButton::clicked, this, [edit] { edit(true); });
        connect(editB, &QPushButton::clicked, this, [edit] { edit(false); });
    } else if (Name == QLatin1String("External Tools - Integration")) {
        auto *browse = button(page, QStringLiteral("Browse..."));
        attachBrowse(child<QLineEdit>("edDiffPath"), browse);
        layout->addWidget(
            new QLabel(QStringLiteral("%file1 - current file\n%file2 - second file"), page));
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString f = QFileDialog::getOpenFileName(this);
            if (!f.isEmpty())
                child<QLineEdit>("edDiffPath")
                    ->setText(f + QStringLiteral(" \"%file1\" \"%file2\""));
        });
    } else if (Name == QLatin1String("AI")) {
        auto *row = new QHBoxLayout;
        auto *engine = new QComboBox(page);
        engine->setObjectName(QStringLiteral("cbxAIEngine"));
        for (const QString &e : foundation::AIEngineList())
            if (!e.endsWith(QLatin1String(" thinking")))
                engine->addItem(e);
        engine->setCurrentIndex(0);
        row->addWidget(buddyLabel(page, QStringLiteral("AI &Engine:"), engine));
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
        auto *configure = button(page, QStringLiteral("&Configure Spell Checker..."));
        configure->setEnabled(false);
        configure->setToolTip(QStringLiteral("Not available yet: the spell checker's own setup "
                                             "is not built."));
        layout->addWidget(configure, 0, Qt::AlignLeft);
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
        for (const auto &[n, c] : QList<QPair<const char *, const char *>>{
                 {"btnLogin", "Login"},
                 {"btnRegister", "Register"},
                 {"btnLogout", "Logout"},
                 {"btnManageAccount", "Manage Account..."}}) {
            auto *b = button(group, QString::fromLatin1(c), n);
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        form->addRow(buttons);
        layout->addWidget(group);
        connect(child<QPushButton>("btnManageAccount"), &QPushButton::clicked, this, [] {
            if (foundation::ShellServices().OpenUrl)
                foundation::ShellServices().OpenUrl(foundation::ProductURLs.strURLGeneral +
                                                    QStringLiteral("account/"));
        });
    }
    layout->addStretch(0);
    return page;
}

// ---------------------------------------------------------------------------
// Showing

void TfmPreferences::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmPreferences::FormShow()
{
    if (FShown)
        return;
    FShown = true;
    foundation::TProgramOptions &o = foundation::Options;
    OptionsToControls(this, o);
    if (auto *same = child<QRadioButton>("rbBackupDef"))
        (o.Files.BackupDir.isEmpty() ? same : child<QRadioButton>("rbBackupToFolder"))
            ->setChecked(true);
    FShowTabClose = o.Settings.ShowTabClose;
    if (auto *html = child<QComboBox>("cbxHTMLSpec")) {
        html->clear();
        html->addItems(foundation::ShellServices().HtmlSpecNames);
        const int i = html->findText(o.HTML.HTMLSpec);
        if (i >= 0)
            html->setCurrentIndex(i);
        else
            html->setEditText(o.HTML.HTMLSpec);
    }
    if (auto *engine = child<QComboBox>("cbxAIEngine")) {
        QString stored = o.Tools.AIEngine;
        stored.remove(QStringLiteral(" thinking"));
        if (const int i = engine->findText(stored); i >= 0)
            engine->setCurrentIndex(i);
    }
    if (auto *context = child<QPlainTextEdit>("edAIUserContext"))
        context->setPlainText(o.Tools.AIUserContext);
    if (auto *credits = child<QLabel>("pnlAiCredits"))
        credits->setText(QString::number(o.Tools.AICreditsLeft));
    // The colours of the look in use.
    SetSwatchColors(DarkInterface ? o.ColorsDark : o.Colors);

    fillListPages();
    TempFileExts.clear();
    for (const foundation::TSupportedFileType &t : std::as_const(foundation::SupportedFileTypes))
        TempFileExts << t.Name + QLatin1Char('=') + t.Extensions;

    LockParser = false;
    RefreshFontPanel();
    if (FlagSelectIndex) {
        Navigator->setCurrentItem(Navigator->topLevelItem(0));
        if (MemLastPrefPage > 0) {
            QTreeWidgetItemIterator it(Navigator);
            for (int i = 0; *it; ++it, ++i)
                if (i == MemLastPrefPage) {
                    Navigator->setCurrentItem(*it);
                    break;
                }
        }
    }
    if (auto *languages = child<QComboBox>("cbxLanguages")) {
        languages->clear();
        if (TDataMain *data = TDataMain::Instance())
            languages->addItems(data->Language().Languages());
        if (languages->count() == 0)
            languages->addItem(QStringLiteral("English"));
        const int i = languages->findText(o.InterfaceLanguage);
        languages->setCurrentIndex(i >= 0 ? i : 0);
    }
    AccountToControls();
    if (InitialFocusControl)
        InitialFocusControl->setFocus();
    InitialFocusControl = nullptr;
}

void TfmPreferences::fillListPages()
{
    TWindowEnvironment &env = Environment();
    foundation::TShellServices &s = foundation::ShellServices();
    const auto fill = [this](const char *Name, const QStringList &List, bool Unescape) {
        if (auto *v = child<QTreeWidget>(Name)) {
            v->clear();
            FillListViewFromNameValues(v, List, -1, Unescape);
        }
    };
    fill("TooList", env.ToolsList, false);
    fill("BrowserList", env.BrowsersList, false);
    fill("OFList", s.OpenFilterList, false);
    fill("SFList", s.SaveFilterList, false);
    fill("lvFolderMappings", s.FolderMappingList, false);
    fill("lvAutoReplace", env.AutoReplaceList, true);
    if (auto *files = child<QListWidget>("lbPreviewFiles")) {
        files->clear();
        files->addItems(env.CssPreviewFiles);
    }
    if (auto *standard = child<QTreeWidget>("lvBrowsers")) {
        standard->clear();
        const QStringList names = standardBrowserNames();
        for (int i = 0; i < names.size(); ++i)
            new QTreeWidgetItem(standard,
                                {names[i], *standardBrowserPath(foundation::Options.Tools, i)});
    }
    if (auto *combo = child<QComboBox>("cbxDefPreview")) {
        combo->clear();
        RefillDefaultBrowsers();
        const int i = foundation::Options.Tools.Default;
        combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : 0);
    }
}

void TfmPreferences::RefillDefaultBrowsers()
{
    auto *combo = child<QComboBox>("cbxDefPreview");
    auto *extra = child<QTreeWidget>("BrowserList");
    if (!combo || !extra)
        return;
    const int keep = combo->currentIndex();
    QStringList items = {QStringLiteral("Associated")};
    // The standard rows are what the numbers mean: the names follow them.
    items << standardBrowserNames();
    for (int i = 0; i < extra->topLevelItemCount(); ++i)
        items << extra->topLevelItem(i)->text(0);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(keep >= 0 && keep < combo->count() ? keep : 0);
}

QString TfmPreferences::DefaultBrowserPath(int Index, const QStringList &Standard,
                                           const QStringList &Additional)
{
    if (Index <= 0)
        return QString();
    if (Index <= 4)
        return Standard.value(Index - 1);
    return Additional.value(Index - 5);
}

void TfmPreferences::RefreshFontPanel()
{
    if (auto *panel = child<QLabel>("pnlFont")) {
        panel->setText(EditorFont.family() + QLatin1Char(' ') +
                       QString::number(EditorFont.pointSize()) + QStringLiteral("pt"));
        panel->setFont(EditorFont);
    }
    if (auto *preview = child<QLabel>("PreviewBox"))
        preview->setFont(EditorFont);
}

void TfmPreferences::AccountToControls()
{
    const foundation::TToolsOptions &t = foundation::Options.Tools;
    auto *mail = child<QLineEdit>("edAccountEmail");
    if (!mail)
        return;
    auto *password = child<QLineEdit>("edAccountPassword");
    mail->setText(t.AccountUsername);
    password->setText(t.AccountPassword);
    const bool in = !t.AccountToken.isEmpty();
    child<QLabel>("lbAccountStatus")->setText(in ? QStringLiteral("Logged in")
                                                 : QStringLiteral("Not logged in"));
    mail->setEnabled(!in);
    password->setEnabled(!in);
    child<QPushButton>("btnLogout")->setVisible(in);
    child<QPushButton>("btnManageAccount")->setVisible(in);
    child<QPushButton>("btnLogin")->setVisible(!in);
    child<QPushButton>("btnRegister")->setVisible(!in);
    // Signing in needs the online account service, which comes with the AI
    // assistant.
    for (const char *n : {"btnLogin", "btnRegister", "btnLogout"}) {
        child<QPushButton>(n)->setEnabled(false);
        child<QPushButton>(n)->setToolTip(
            QStringLiteral("Not available yet: the online account service is not built."));
    }
}

// ---------------------------------------------------------------------------
// Navigation

QTreeWidgetItem *TfmPreferences::GetItemByName(const QString &Name) const
{
    QTreeWidgetItemIterator it(Navigator);
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        const QString full = item->parent()
                                 ? item->parent()->data(0, Qt::UserRole).toString() + kSep +
                                       (item->data(0, Qt::UserRole + 1).toString().isEmpty()
                                            ? item->data(0, Qt::UserRole).toString().section(kSep, 1)
                                            : item->data(0, Qt::UserRole + 1).toString())
                                 : item->data(0, Qt::UserRole).toString();
        if (full == Name)
            return item;
    }
    return nullptr;
}

void TfmPreferences::SelectPage(const QString &Name)
{
    if (QTreeWidgetItem *item = GetItemByName(Name)) {
        Navigator->setCurrentItem(item);
        FlagSelectIndex = false;
    }
}

void TfmPreferences::navigatorChanged()
{
    QTreeWidgetItem *item = Navigator->currentItem();
    if (!item)
        return;
    QString page = item->data(0, Qt::UserRole).toString();
    if (!item->parent() && item->childCount() > 0 && !FPages.contains(page))
        page = item->child(0)->data(0, Qt::UserRole).toString();
    ShowPage(page, item->data(0, Qt::UserRole + 1).toString());
}

QString TfmPreferences::CurrentPageName() const
{
    return FPages.key(Notebook->currentWidget());
}

void TfmPreferences::ShowPage(const QString &PageName, const QString &TypeName)
{
    QWidget *page = FPages.value(PageName);
    if (!page)
        return;
    // Keep the extension list of the type left before another one shows.
    FTypeName = TypeName;
    if (PageName == QLatin1String("Text Editor - Colors") && !ColorsLoaded) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FillColors();
        QApplication::restoreOverrideCursor();
    }
    if (PageName == QLatin1String("Files - Associations"))
        fillAssociations();
    Notebook->setCurrentWidget(page);
    QString caption = QLatin1Char(' ') + translated(PageName);
    caption.replace(kSep, QStringLiteral(" » "));
    if (PageName == QLatin1String("Document Types") && !TypeName.isEmpty()) {
        caption += QStringLiteral(" » ") + TypeName;
        child<QLabel>("lbExtensionsLabel")
            ->setText(TypeName + QLatin1Char(' ') + translated(QStringLiteral("file extensions")));
        auto *list = child<QListWidget>("lbExtensions");
        list->clear();
        for (const QString &line : std::as_const(TempFileExts))
            if (line.section(QLatin1Char('='), 0, 0) == TypeName)
                for (const QString &e : line.section(QLatin1Char('='), 1).split(QLatin1Char(','),
                                                                                Qt::SkipEmptyParts))
                    list->addItem(e.trimmed());
    }
    CaptionBar->setText(caption);
}

// ---------------------------------------------------------------------------
// Document types and associations

bool TfmPreferences::AddExtension(const QString &Text)
{
    if (FTypeName.isEmpty())
        return false;
    QString ext = Text;
    ext.remove(QLatin1Char('"'));
    ext = ext.trimmed();
    if (ext.isEmpty())
        ext = QStringLiteral("<none>");
    auto *list = child<QListWidget>("lbExtensions");
    if (!list->findItems(ext, Qt::MatchFixedString).isEmpty()) {
        QApplication::beep();
        return false;
    }
    list->addItem(ext);
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    for (QString &line : TempFileExts)
        if (line.section(QLatin1Char('='), 0, 0) == FTypeName)
            line = FTypeName + QLatin1Char('=') + all.join(QLatin1Char(','));
    return true;
}

void TfmPreferences::RemoveExtension()
{
    auto *list = child<QListWidget>("lbExtensions");
    if (!list->currentItem()) {
        QApplication::beep();
        return;
    }
    delete list->currentItem();
    if (list->count() > 0)
        list->setCurrentRow(0);
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    for (QString &line : TempFileExts)
        if (line.section(QLatin1Char('='), 0, 0) == FTypeName)
            line = FTypeName + QLatin1Char('=') + all.join(QLatin1Char(','));
}

void TfmPreferences::fillAssociations()
{
    if (AssocLoaded)
        return;
    AssocLoaded = true;
    auto *list = child<QListWidget>("lvAssoc");
    const QSignalBlocker quiet(list);
    list->clear();
    for (const QString &e :
         foundation::Options.Files.Associations.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        auto *item = new QListWidgetItem(e.trimmed().toUpper(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(IsAssociated(e.trimmed()) ? Qt::Checked : Qt::Unchecked);
    }
}

bool TfmPreferences::AddAssociation(const QString &Text)
{
    fillAssociations();
    const QString ext = Text.trimmed();
    if (!IsValidAssocExtension(ext)) {
        QApplication::beep();
        return false;
    }
    auto *item = new QListWidgetItem(ext.toUpper());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    child<QListWidget>("lvAssoc")->addItem(item);
    FlagNeedAssoc = true;
    return true;
}

void TfmPreferences::SetAllAssociations(bool Checked)
{
    fillAssociations();
    auto *list = child<QListWidget>("lvAssoc");
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    FlagNeedAssoc = true;
}

// ---------------------------------------------------------------------------
// Colors

foundation::TEditorColors TfmPreferences::SwatchColors() const
{
    foundation::TEditorColors c;
    for (const TSwatchDef &d : swatchDefs())
        if (auto *p = child<TSwatchPanel>(d.Panel))
            c.*swatchField(d.Setting) = GetSwatchColor(p);
    return c;
}

void TfmPreferences::SetSwatchColors(const foundation::TEditorColors &Colors)
{
    for (const TSwatchDef &d : swatchDefs())
        if (auto *p = child<TSwatchPanel>(d.Panel))
            SetColorSwatch(p, Colors.*swatchField(d.Setting));
}

void TfmPreferences::FillColors()
{
    if (ColorsLoaded)
        return;
    ColorsLoaded = true;
    ParserArray.clear();
    auto *language = child<QComboBox>("cbLanguage");
    const QSignalBlocker quiet(language);
    language->clear();
    if (TDataMain *data = TDataMain::Instance())
        for (editor::TEasyEditorParser *p : data->Parsers()) {
            data->InitParserScript(*p);
            ParserArray << CopyHighlighter(*p);
            language->addItem(ParserArray.last().Name);
        }
    language->setCurrentIndex(ParserArray.isEmpty() ? -1 : 0);
    SelectLanguage(ParserArray.isEmpty() ? -1 : 0);
}

void TfmPreferences::SelectLanguage(int Index)
{
    CurHighlighter = Index;
    auto *elements = child<QListWidget>("lbElement");
    const QSignalBlocker quiet(elements);
    elements->clear();
    if (Index < 0 || Index >= ParserArray.size())
        return;
    THighlighterCopy &h = ParserArray[Index];
    for (const QString &token : std::as_const(h.Tokens)) {
        const TStyleCopy *s = h.Style(token);
        elements->addItem(s && !s->Description.isEmpty() ? s->Description : token);
    }
    elements->setCurrentRow(0);
    SelectElement(0);
}

TStyleCopy *TfmPreferences::GetCurrentStyle()
{
    if (CurHighlighter < 0 || CurHighlighter >= ParserArray.size())
        return nullptr;
    THighlighterCopy &h = ParserArray[CurHighlighter];
    const int row = child<QListWidget>("lbElement")->currentRow();
    return row >= 0 && row < h.Tokens.size() ? h.Style(h.Tokens[row]) : nullptr;
}

void TfmPreferences::SelectElement(int)
{
    const TStyleCopy *s = GetCurrentStyle();
    if (!s)
        return;
    const bool wasLocked = LockParser;
    LockParser = true;
    SetColorSwatch(child<TSwatchPanel>("pnlForeground"), s->FontColor);
    SetColorSwatch(child<TSwatchPanel>("pnlBackground"), s->Color);
    child<QCheckBox>("cbBold")->setChecked(s->FontStyle & foundation::kFontBold);
    child<QCheckBox>("cbItalic")->setChecked(s->FontStyle & foundation::kFontItalic);
    child<QCheckBox>("cbUnderline")->setChecked(s->FontStyle & foundation::kFontUnderline);
    child<QCheckBox>("cbStrikeOut")->setChecked(s->FontStyle & foundation::kFontStrikeOut);
    auto *preview = child<QLabel>("PreviewBox");
    QFont f = EditorFont;
    f.setBold(s->FontStyle & foundation::kFontBold);
    f.setItalic(s->FontStyle & foundation::kFontItalic);
    f.setUnderline(s->FontStyle & foundation::kFontUnderline);
    f.setStrikeOut(s->FontStyle & foundation::kFontStrikeOut);
    preview->setFont(f);
    const auto css = [](int Color) {
        return foundation::ColorToHexResolved(Color);
    };
    preview->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }")
                               .arg(css(s->FontColor), css(s->Color)));
    LockParser = wasLocked;
}

bool TfmPreferences::SaveScheme(const QString &FileName, QString *Error) const
{
    return SaveColorScheme(FileName, SwatchColors(), ParserArray, Error);
}

bool TfmPreferences::LoadScheme(const QString &FileName)
{
    FillColors();
    foundation::TEditorColors swatches = SwatchColors();
    QString error;
    if (!LoadColorScheme(FileName, swatches, ParserArray, &error)) {
        foundation::ShowMessage(
            QStringLiteral("The colour scheme %1 was not loaded: %2. The colours stay as they "
                           "were.")
                .arg(QDir::toNativeSeparators(FileName), error),
            foundation::MessageKind::Warning);
        return false;
    }
    SetSwatchColors(swatches);
    SelectElement(0);
    return true;
}

void TfmPreferences::ApplyBackgroundToAllElements()
{
    if (CurHighlighter < 0 || CurHighlighter >= ParserArray.size())
        return;
    const int color = GetSwatchColor(child<TSwatchPanel>("pnlBackground"));
    THighlighterCopy &h = ParserArray[CurHighlighter];
    for (int i = 0; i < h.TokenStyleCount(); ++i)
        h.Styles[i].Color = color;
    SelectElement(0);
}

void TfmPreferences::ApplyStyleToAllLanguages(bool AllStyles)
{
    if (CurHighlighter < 0 || CurHighlighter >= ParserArray.size())
        return;
    const THighlighterCopy source = ParserArray[CurHighlighter];
    const bool html = source.IsHtmlFamily();
    if (AllStyles) {
        for (int i = 0; i < source.TokenStyleCount(); ++i)
            ApplyStyleToAllOther(ParserArray, source.Styles[i], source.Tokens[i], html);
    } else if (const TStyleCopy *s = GetCurrentStyle()) {
        const int row = child<QListWidget>("lbElement")->currentRow();
        ApplyStyleToAllOther(ParserArray, *s, source.Tokens[row], html);
    }
}

// ---------------------------------------------------------------------------
// Apply

void TfmPreferences::writeListPages()
{
    TWindowEnvironment &env = Environment();
    foundation::TShellServices &s = foundation::ShellServices();
    const auto back = [this](const char *Name, QStringList &List, bool Escape) {
        if (auto *v = child<QTreeWidget>(Name))
            ListViewToNameValues(v, List, Escape);
    };
    back("TooList", env.ToolsList, false);
    back("BrowserList", env.BrowsersList, false);
    back("OFList", s.OpenFilterList, false);
    back("SFList", s.SaveFilterList, false);
    back("lvFolderMappings", s.FolderMappingList, false);
    back("lvAutoReplace", env.AutoReplaceList, true);
    if (auto *files = child<QListWidget>("lbPreviewFiles")) {
        env.CssPreviewFiles.clear();
        for (int i = 0; i < files->count(); ++i)
            env.CssPreviewFiles << files->item(i)->text();
    }
}

void TfmPreferences::Apply()
{
    FormShow();
    foundation::TProgramOptions &o = foundation::Options;
    // 1. Options from the controls.
    ControlsToOptions(this, o);
    if (auto *engine = child<QComboBox>("cbxAIEngine"))
        o.Tools.AIEngine = foundation::NormalizeAIEngine(engine->currentText());
    if (auto *context = child<QPlainTextEdit>("edAIUserContext"))
        o.Tools.AIUserContext = context->toPlainText().trimmed();
    o.Font.Name = EditorFont.family();
    o.Font.Size = EditorFont.pointSize() > 0 ? EditorFont.pointSize() : o.Font.Size;
    if (auto *mail = child<QLineEdit>("edAccountEmail"); mail && mail->isEnabled())
        o.Tools.AccountUsername = mail->text().trimmed();
    for (const QString &line : std::as_const(TempFileExts))
        for (foundation::TSupportedFileType &t : foundation::SupportedFileTypes)
            if (t.Name == line.section(QLatin1Char('='), 0, 0))
                t.Extensions = line.section(QLatin1Char('='), 1);

    // 2-3. The lists, and the menus and filters built from them.
    writeListPages();
    TWindowEnvironment &env = Environment();
    foundation::TShellServices &s = foundation::ShellServices();
    if (TDataActions *actions = TDataActions::Instance())
        actions->LoadToolsMenu(env.ToolsList);
    if (s.NameValuesToFilter) {
        env.OpenDialogFilter = s.NameValuesToFilter(s.OpenFilterList);
        env.SaveDialogFilter = s.NameValuesToFilter(s.SaveFilterList);
        if (s.SetOpenDialogFilter)
            s.SetOpenDialogFilter(env.OpenDialogFilter);
        if (s.SetSaveDialogFilter)
            s.SetSaveDialogFilter(env.SaveDialogFilter);
    }

    // 4. Browsers.
    if (auto *standard = child<QTreeWidget>("lvBrowsers")) {
        QStringList paths, extra;
        for (int i = 0; i < standard->topLevelItemCount(); ++i) {
            paths << standard->topLevelItem(i)->text(1);
            *standardBrowserPath(o.Tools, i) = paths.last();
        }
        auto *list = child<QTreeWidget>("BrowserList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            extra << list->topLevelItem(i)->text(1);
        o.Tools.Default = qMax(0, child<QComboBox>("cbxDefPreview")->currentIndex());
        o.DefPreview = DefaultBrowserPath(o.Tools.Default, paths, extra);
    }

    // 5. The swatches belong to the look in use.
    (DarkInterface ? o.ColorsDark : o.Colors) = SwatchColors();
    if (s.SetGeneralColorsDarkOrLight)
        s.SetGeneralColorsDarkOrLight();

    // 6. Tab close buttons.
    if (o.Settings.ShowTabClose != FShowTabClose) {
        FShowTabClose = o.Settings.ShowTabClose;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *area = qobject_cast<TDocumentArea *>(w))
                area->SetTabsClosable(FShowTabClose);
    }

    // 7. Highlighter colours.
    if (ColorsLoaded)
        if (TDataMain *data = TDataMain::Instance())
            for (const THighlighterCopy &c : std::as_const(ParserArray))
                if (editor::TEasyEditorParser *p = data->ParserByName(c.ComponentName))
                    CopyBackHighlighter(c, *p);

    // 8. Spell checking.
    if (TDataActions *actions = TDataActions::Instance())
        if (QAction *a = actions->Action(QStringLiteral("ActAutoSpellCheck")))
            a->setChecked(o.Tools.SpellAutoCheck);

    // 9. Editors, associations, caret features, language.
    CallHook(Hooks().Documents.RefreshAllEditors);
    if (FlagNeedAssoc) {
        QList<TAssocEntry> entries;
        QStringList names;
        auto *list = child<QListWidget>("lvAssoc");
        for (int i = 0; i < list->count(); ++i) {
            entries << TAssocEntry{list->item(i)->text().toLower(),
                                   list->item(i)->checkState() == Qt::Checked};
            names << list->item(i)->text().toLower();
        }
        o.Files.Associations = names.join(QLatin1Char(','));
        QString error;
        if (!RegisterAssociations(entries, &error))
            foundation::ShowMessage(
                QStringLiteral("The file associations were not all registered: %1.").arg(error),
                foundation::MessageKind::Warning);
        FlagNeedAssoc = false;
    }
    if (const auto &invoke = foundation::ChildFormServices().InvokeCodeFeatures)
        invoke(1 | 2 | 4 | 8);
    if (auto *languages = child<QComboBox>("cbxLanguages")) {
        o.InterfaceLanguage = languages->currentText();
        if (TDataMain *data = TDataMain::Instance())
            if (data->Language().Languages().contains(o.InterfaceLanguage))
                data->Language().SetLanguage(o.InterfaceLanguage);
    }

    // 10. Save.
    try {
        SaveEnvironment();
    } catch (const std::exception &e) {
        foundation::ShowMessage(
            QStringLiteral("The preferences could not be saved: %1").arg(QString::fromUtf8(e.what())),
            foundation::MessageKind::Error);
    }
}

void TfmPreferences::done(int Result)
{
    QTreeWidgetItemIterator it(Navigator);
    for (int i = 0; *it; ++it, ++i)
        if (*it == Navigator->currentItem())
            MemLastPrefPage = i;
    QDialog::done(Result);
}

void ShowPreferences(QWidget *Owner, const QString &Page)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmPreferences dialog(Owner);
    if (!Page.isEmpty()) {
        dialog.SelectPage(Page);
        TfmPreferences::MemLastPrefPage = 0;
    }
    QApplication::restoreOverrideCursor();
    dialog.exec();
}

} // namespace shell
