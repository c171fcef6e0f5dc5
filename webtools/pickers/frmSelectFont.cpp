/*
 * Builds a font-family stack in a modal dialog, with the text in edFonts as the working copy that
 * favourites, installed and generic fonts and the web-font catalogue all edit. The constructor
 * makes and connects the widgets and loads the catalogue; FormShow then loads the favourites and
 * puts FCode into edFonts, so FCode must be set first. Text changes run edFontsChange, which
 * brings the buttons and the code panel in line, while FFilling marks list changes the code makes
 * itself. On closing, done saves the favourites and, on OK, copies edFonts to FCode, which
 * WebFontCode reads.
 */
#include "webtools/pickers/frmSelectFont.h"

#include "shell/mainwindow/mz_themes.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace webtools {

namespace {

const QString kFontsSection = QStringLiteral("Fonts");

// Held inside a function so that the string is built on first use. While it is empty, the
// constructor takes the default path.
QString &catalogueFile()
{
    static QString file;
    return file;
}

// Samples the generic families are drawn in, where the machine has them.
QString genericSample(const QString &Generic)
{
    static const QHash<QString, QString> samples = {
        {"serif", "Times New Roman"}, {"sans-serif", "Arial"}, {"monospace", "Courier New"},
        {"cursive", "Comic Sans MS"}, {"fantasy", "Impact"},   {"system-ui", "DejaVu Sans"}};
    // A family outside the table gives an empty string, and the constructor then leaves that item
    // in the list's own font.
    return samples.value(Generic);
}

} // namespace

// The constructor reads the path, so a change counts for dialogs made afterwards and not for one
// already open.
void TfmCssSelectFont::SetCatalogueFile(const QString &FileName)
{
    catalogueFile() = FileName;
}

QString TfmCssSelectFont::FavouritesFile()
{
    // No separator is put between the two parts, so SettingsFolder has to end in one.
    return foundation::AppFolders.SettingsFolder + QStringLiteral("cssfonts.ini");
}

// The signals are connected after the font lists are filled, so the filling does not run the
// handlers. Favourites are not read here but in FormShow.
TfmCssSelectFont::TfmCssSelectFont(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssSelectFont"));
    setWindowTitle(QStringLiteral("Select Font"));
    resize(560, 520);
    auto *main = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    edFonts = new QLineEdit(this);
    edFonts->setObjectName(QStringLiteral("edFonts"));
    top->addRow(QStringLiteral("&Selected Fonts:"), edFonts);
    main->addLayout(top);

    MainTabs = new QTabWidget(this);
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    main->addWidget(MainTabs, 1);

    // Favourites.
    auto *presets = new QWidget(MainTabs);
    auto *pl = new QGridLayout(presets);
    cbxPresets = new QListWidget(presets);
    cbxPresets->setObjectName(QStringLiteral("cbxPresets"));
    auto *presetsLabel = new QLabel(QStringLiteral("Select &Favorite:"), presets);
    presetsLabel->setBuddy(cbxPresets);
    pl->addWidget(presetsLabel, 0, 0);
    // The list spans rows 1 to 4 beside three buttons in rows 1 to 3. The stretch on the otherwise
    // empty row 4 takes the spare height, so the buttons stay together at the top.
    pl->addWidget(cbxPresets, 1, 0, 4, 1);
    pl->setRowStretch(4, 1);
    btnUp = new QPushButton(QStringLiteral("Up"), presets);
    btnDown = new QPushButton(QStringLiteral("Down"), presets);
    btnDelete = new QPushButton(QStringLiteral("Delete Favorite"), presets);
    pl->addWidget(btnUp, 1, 1);
    pl->addWidget(btnDown, 2, 1);
    pl->addWidget(btnDelete, 3, 1);
    MainTabs->addTab(presets, QStringLiteral("Favorites"));

    // Installed fonts and generic families.
    auto *custom = new QWidget(MainTabs);
    auto *cl = new QGridLayout(custom);
    cbxFonts = new QListWidget(custom);
    cbxFonts->setObjectName(QStringLiteral("cbxFonts"));
    cbxGeneric = new QListWidget(custom);
    cbxGeneric->setObjectName(QStringLiteral("cbxGeneric"));
    auto *fontsLabel = new QLabel(QStringLiteral("1. Pick from Installed &Fonts:"), custom);
    fontsLabel->setBuddy(cbxFonts);
    auto *genericLabel = new QLabel(QStringLiteral("2. Select &Generic Font:"), custom);
    genericLabel->setBuddy(cbxGeneric);
    cl->addWidget(fontsLabel, 0, 0);
    cl->addWidget(genericLabel, 0, 1);
    cl->setRowStretch(1, 1);
    cl->addWidget(cbxFonts, 1, 0);
    cl->addWidget(cbxGeneric, 1, 1);
    cl->setColumnStretch(0, 3);
    cl->setColumnStretch(1, 2);
    MainTabs->addTab(custom, QStringLiteral("Custom"));

    // The web-font catalogue.
    auto *web = new QWidget(MainTabs);
    auto *wl = new QVBoxLayout(web);
    pnlFilter = new QWidget(web);
    auto *fl = new QHBoxLayout(pnlFilter);
    fl->setContentsMargins(0, 0, 0, 0);
    cbxSubset = new QComboBox(pnlFilter);
    cbxSubset->addItems(
        {"latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "greek-ext", "vietnamese"});
    cbxSize = new QComboBox(pnlFilter);
    cbxSize->addItems({"12px", "13px", "14px", "16px", "18px", "24px", "28px", "36px"});
    cbxSize->setCurrentText(QStringLiteral("16px"));
    cbxCategory = new QComboBox(pnlFilter);
    cbxCategory->addItems({"All", "serif", "sans-serif", "display", "handwriting", "monospace"});
    cbOnlyFavorites = new QCheckBox(QStringLiteral("Show only favorites"), pnlFilter);
    edFilter = new QLineEdit(pnlFilter);
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    auto *search = new QPushButton(QStringLiteral("Search"), pnlFilter);
    for (QWidget *w : std::initializer_list<QWidget *>{cbxSubset, cbxSize, cbxCategory,
                                                       cbOnlyFavorites, edFilter, search})
        fl->addWidget(w);
    wl->addWidget(pnlFilter);
    // This panel and lstStyles are the second page of the tab and start hidden. PickWebFont swaps
    // them with pnlFilter and lstWebFonts, and the Back button swaps them back.
    pnlBack = new QWidget(web);
    auto *bl = new QHBoxLayout(pnlBack);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new QLabel(QStringLiteral("Choose the styles you want to use."), pnlBack), 1);
    btnBack = new QPushButton(QStringLiteral("Back"), pnlBack);
    bl->addWidget(btnBack);
    pnlBack->hide();
    wl->addWidget(pnlBack);
    lstWebFonts = new QListWidget(web);
    lstWebFonts->setObjectName(QStringLiteral("lstWebFonts"));
    lstStyles = new QListWidget(web);
    lstStyles->setObjectName(QStringLiteral("lstStyles"));
    lstStyles->hide();
    wl->addWidget(lstWebFonts, 1);
    wl->addWidget(lstStyles, 1);
    lbCatalogue = new QLabel(web);
    lbCatalogue->setWordWrap(true);
    wl->addWidget(lbCatalogue);
    pnlCode = new QWidget(web);
    auto *codeBox = new QGridLayout(pnlCode);
    codeBox->setContentsMargins(0, 0, 0, 0);
    codeBox->addWidget(new QLabel(QStringLiteral("For this font to work, you must <b>add the "
                                                 "following to your CSS code</b>:"),
                                  pnlCode),
                       0, 0, 1, 2);
    edGoogleCode = new QLineEdit(pnlCode);
    edGoogleCode->setObjectName(QStringLiteral("edGoogleCode"));
    btnCopy = new QPushButton(QStringLiteral("Copy"), pnlCode);
    cbAddGoogleCode = new QCheckBox(QStringLiteral("Add automatically"), pnlCode);
    cbAddGoogleCode->setChecked(true);
    codeBox->addWidget(edGoogleCode, 1, 0);
    codeBox->addWidget(btnCopy, 1, 1);
    codeBox->addWidget(cbAddGoogleCode, 2, 0);
    // Stays hidden until edFontsChange finds the chosen web font in the stack.
    pnlCode->hide();
    // Adding the panel to the main layout moves it from the web tab to the dialog itself, so it
    // shows below the tabs whichever one is open.
    main->addWidget(pnlCode);
    MainTabs->addTab(web, QStringLiteral("Google Fonts"));

    auto *bottom = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Add Favorite"), this);
    btnAdd->setEnabled(false);
    bottom->addWidget(btnAdd);
    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setDefault(true);
    bottom->addWidget(buttons, 1);
    main->addLayout(bottom);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("css/dlgfont.htm")); });

    // Installed fonts: one entry per family, sorted.
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    std::sort(families.begin(), families.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &f : families) {
        // Outline fonts only: a bitmap face has no size a page could ask for.
        if (QFontDatabase::isPrivateFamily(f) || !QFontDatabase::isScalable(f))
            continue;
        // Passing the list as parent appends the item at once and gives the list ownership of it.
        auto *item = new QListWidgetItem(f, cbxFonts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setFont(QFont(f));
    }
    for (const QString &g : GenericFontFamilies()) {
        auto *item = new QListWidgetItem(g, cbxGeneric);
        if (const QString sample = genericSample(g); !sample.isEmpty())
            item->setFont(QFont(sample));
    }

    connect(edFonts, &QLineEdit::textChanged, this, [this] { edFontsChange(); });
    // itemChanged fires for other changes than ticks, an item's colour included. Without the
    // FFilling test, ReadFonts would edit the very stack it is reading; without the blocker below,
    // markChecked would set off this handler again.
    connect(cbxFonts, &QListWidget::itemChanged, this, [this](QListWidgetItem *Item) {
        if (FFilling)
            return;
        {
            // This silences the list widget and not its model, so the row is still repainted in
            // its new colour.
            const QSignalBlocker block(cbxFonts);
            markChecked(Item);
        }
        if (Item->checkState() == Qt::Checked)
            AddFontToStack(Item->text());
        else
            RemoveFontFromStack(Item->text());
    });
    connect(cbxGeneric, &QListWidget::itemClicked, this, [this](QListWidgetItem *Item) {
        edFonts->setText(SetGenericFamily(edFonts->text(), Item->text()));
    });
    connect(cbxPresets, &QListWidget::itemClicked, this, [this](QListWidgetItem *Item) {
        edFonts->setText(Item->text());
        // The ticks among the installed fonts must follow the new stack; setText alone does not
        // touch them.
        ReadFonts();
        // setText sends no textChanged when the text stays the same, so the refresh is asked for
        // here as well.
        edFontsChange();
    });
    connect(cbxPresets, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        // accept ends in done, which takes the stack from edFonts, so the text has to be set
        // first.
        edFonts->setText(Item->text());
        accept();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        // Blank text and exact duplicates are not added. FormShow trims the lines it loads in the
        // same way, so like is compared with like.
        const QString stack = edFonts->text().trimmed();
        if (!stack.isEmpty() && cbxPresets->findItems(stack, Qt::MatchExactly).isEmpty()) {
            cbxPresets->addItem(stack);
            showInItsFont(cbxPresets->item(cbxPresets->count() - 1));
        }
        edFontsChange();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        // takeItem hands the item over to the caller, hence the delete. With no current row it is
        // asked for row -1 and returns null, which delete ignores.
        delete cbxPresets->takeItem(cbxPresets->currentRow());
        edFontsChange();
    });
    // Moves the current favourite by Step rows and does nothing past either end: with three items,
    // row 2 and step 1 give 3, which is no longer below count().
    auto move = [this](int Step) {
        const int row = cbxPresets->currentRow();
        const int to = row + Step;
        if (row < 0 || to < 0 || to >= cbxPresets->count())
            return;
        // Taking the item out first closes the gap, so inserting at the target row is right in
        // both directions. Moving B down in A, B, C leaves A, C, and inserting at row 2 gives A,
        // C, B.
        QListWidgetItem *item = cbxPresets->takeItem(row);
        cbxPresets->insertItem(to, item);
        cbxPresets->setCurrentRow(to);
    };
    connect(btnUp, &QPushButton::clicked, this, [move] { move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [move] { move(1); });
    connect(cbxPresets, &QListWidget::currentRowChanged, this, [this] { edFontsChange(); });

    // A change in one of these boxes rebuilds the list at once, while text typed into edFilter
    // waits for Search or Enter.
    for (QComboBox *c : {cbxSubset, cbxSize, cbxCategory})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { LoadWebFontList(); });
    connect(cbOnlyFavorites, &QCheckBox::toggled, this, [this] { LoadWebFontList(); });
    connect(search, &QPushButton::clicked, this, [this] { LoadWebFontList(); });
    connect(edFilter, &QLineEdit::returnPressed, this, [this] { LoadWebFontList(); });
    // The item's text carries the category as well, so the bare family name is taken from
    // UserRole.
    connect(lstWebFonts, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *Item) { PickWebFont(Item->data(Qt::UserRole).toString()); });
    connect(lstStyles, &QListWidget::itemChanged, this, [this] {
        if (FFilling)
            return;
        // The ticked styles are gathered afresh on each change, because PickWebFontStyles rebuilds
        // the whole line and adds nothing to an earlier one.
        QStringList styles;
        for (int i = 0; i < lstStyles->count(); ++i)
            if (lstStyles->item(i)->checkState() == Qt::Checked)
                styles << lstStyles->item(i)->text();
        PickWebFontStyles(styles);
    });
    // GoogleFont and the line in edGoogleCode are left alone, so going back does not undo the
    // pick.
    connect(btnBack, &QPushButton::clicked, this, [this] {
        pnlBack->hide();
        lstStyles->hide();
        pnlFilter->show();
        lstWebFonts->show();
        LoadWebFontList();
    });
    connect(btnCopy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(edGoogleCode->text()); });

    // The default path is joined without a separator too, so GetExeDir has to return one at its
    // end.
    const QString file = catalogueFile().isEmpty()
                             ? foundation::GetExeDir() + QStringLiteral("data/webfonts.json")
                             : catalogueFile();
    int skipped = 0;
    FCatalogue = LoadWebFontCatalogue(file, &skipped);
    // An empty catalogue is reported with the file's name; the count of skipped entries is shown
    // when at least one entry was loaded. With neither, the label stays blank.
    if (FCatalogue.isEmpty())
        lbCatalogue->setText(
            QStringLiteral("The web-font catalogue %1 could not be read.").arg(file));
    else if (skipped > 0)
        lbCatalogue->setText(
            QStringLiteral("%1 entries of the web-font catalogue could not be read.").arg(skipped));
}

// The list widget is where the favourites live while the dialog is open, so the order made with Up
// and Down is the order writeFavourites saves.
QStringList TfmCssSelectFont::favourites() const
{
    QStringList out;
    for (int i = 0; i < cbxPresets->count(); ++i)
        out << cbxPresets->item(i)->text();
    return out;
}

// Call this once per dialog and before it closes. The lines are appended without clearing
// cbxPresets, so a second call would double them; and done writes back what the list holds, which
// without this call would leave the stored favourites out.
void TfmCssSelectFont::FormShow()
{
    const foundation::TMemDataFile ini(FavouritesFile());
    // The sections are walked by index so that the name matches in any letter case; each section
    // of that name adds its lines.
    for (int i = 0; i < ini.SectionCount(); ++i)
        if (ini.SectionName(i).compare(kFontsSection, Qt::CaseInsensitive) == 0)
            for (const QString &line : ini.SectionLines(i))
                if (!line.trimmed().isEmpty())
                    cbxPresets->addItem(line.trimmed());
    for (int i = 0; i < cbxPresets->count(); ++i)
        showInItsFont(cbxPresets->item(i));
    edFonts->setText(FCode);
    // PickWebFont writes over selected text, so the stack is left with nothing selected here.
    edFonts->deselect();
    ReadFonts();
    LoadWebFontList();
    edFontsChange();
}

// Goes from the text to the ticks, the reverse of the itemChanged handler of cbxFonts.
void TfmCssSelectFont::ReadFonts()
{
    // While this is set that handler returns early, so the colouring it would do is done in the
    // loop instead.
    FFilling = true;
    for (int i = 0; i < cbxFonts->count(); ++i) {
        cbxFonts->item(i)->setCheckState(
            StackHasFont(edFonts->text(), cbxFonts->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        markChecked(cbxFonts->item(i));
    }
    FFilling = false;
}

QColor TfmCssSelectFont::CheckedFontColor()
{
    // Pure blue reads badly on the dark look: a lighter blue there.
    return shell::DarkInterface ? QColor(0x66, 0xAC, 0xE9) : QColor(0, 0, 255);
}

// An empty QVariant takes the item's own colour away, so the row falls back to the list's palette.
// Both branches change the item and can make the list send itemChanged, which callers must block
// or ignore.
void TfmCssSelectFont::markChecked(QListWidgetItem *Item)
{
    if (Item->checkState() == Qt::Checked)
        Item->setForeground(CheckedFontColor());
    else
        Item->setData(Qt::ForegroundRole, QVariant());
}

void TfmCssSelectFont::showInItsFont(QListWidgetItem *Item)
{
    // A favourite is drawn in the first of its fonts the machine has.
    for (const QString &f : FontStackEntries(Item->text()))
        if (QFontDatabase::hasFamily(f)) {
            Item->setFont(QFont(f));
            return;
        }
    // None of the fonts is installed, so the item gets the dialog's own font.
    Item->setFont(font());
}

// setText sends textChanged when the stack really changes, so edFontsChange follows without a call
// here. The same holds for RemoveFontFromStack.
void TfmCssSelectFont::AddFontToStack(const QString &Font)
{
    edFonts->setText(AddFont(edFonts->text(), Font));
}

void TfmCssSelectFont::RemoveFontFromStack(const QString &Font)
{
    edFonts->setText(RemoveFont(edFonts->text(), Font));
}

// Rebuilds the list from the catalogue in memory; the file is not read again. A family is listed
// when no test below turns it away.
void TfmCssSelectFont::LoadWebFontList()
{
    lstWebFonts->clear();
    const QString filter = edFilter->text().trimmed().toLower();
    QStringList favouriteFonts;
    if (cbOnlyFavorites->isChecked())
        favouriteFonts = FavouriteFontsList(favourites()).toLower().split(u',', Qt::SkipEmptyParts);
    const QString subset = cbxSubset->currentText();
    // Index 0 is "All"; it becomes an empty string, which switches the category test off.
    const QString category =
        cbxCategory->currentIndex() > 0 ? cbxCategory->currentText() : QString();
    QFont sample = font();
    // Cuts off the unit, so "16px" gives 16. Entries of cbxSize therefore have to end in "px".
    sample.setPixelSize(cbxSize->currentText().chopped(2).toInt());
    for (const TWebFont &f : FCatalogue) {
        if (!filter.isEmpty() && !f.Family.toLower().contains(filter))
            continue;
        if (!favouriteFonts.isEmpty() && !favouriteFonts.contains(f.Family.toLower()))
            continue;
        // A family that names no subsets passes whichever subset is chosen.
        if (!f.Subsets.isEmpty() && !f.Subsets.contains(subset))
            continue;
        if (!category.isEmpty() && f.Category != category)
            continue;
        auto *item = new QListWidgetItem(
            f.Family + QStringLiteral("  (") + f.Category + QStringLiteral(")"), lstWebFonts);
        item->setData(Qt::UserRole, f.Family);
        // The chosen size applies to each row, but the typeface only where the family is
        // installed; other rows keep the dialog's font, as nothing is fetched for the preview.
        QFont itemFont = sample;
        if (QFontDatabase::hasFamily(f.Family))
            itemFont.setFamily(f.Family);
        item->setFont(itemFont);
    }
}

// Puts the family into the stack and opens its styles. Selected text gives way to the new name;
// otherwise the name goes to the front. The name is left selected in both cases, so the next pick
// replaces it while that selection stands.
void TfmCssSelectFont::PickWebFont(const QString &Family)
{
    const QString family = Family.trimmed();
    if (family.isEmpty())
        return;
    GoogleFont = family;
    // PickWebFontStyles passes the same empty style list once the last tick is cleared, so the
    // line then returns to this form.
    edGoogleCode->setText(WebFontImport(WebFontAddress(family, {}, cbxSubset->currentText())));
    const QString name = QuoteFontName(family);
    if (edFonts->hasSelectedText()) {
        // The position is read before setText, which drops the selection. With "Arial" selected in
        // "Arial, serif", start is 0 and 5 characters are replaced, leaving ", serif" after the
        // new name.
        const int start = edFonts->selectionStart();
        QString text = edFonts->text();
        text.replace(start, edFonts->selectedText().size(), name);
        edFonts->setText(text);
        edFonts->setSelection(start, int(name.size()));
    } else {
        // Taking the family out first keeps it from standing in the stack twice.
        const QString rest = RemoveFont(edFonts->text(), family);
        edFonts->setText(rest.isEmpty() ? name : name + QStringLiteral(", ") + rest);
        edFonts->setSelection(0, int(name.size()));
    }
    // The family's styles to choose from.
    FFilling = true;
    // With FFilling set, the changes made to the new items do not reach PickWebFontStyles.
    lstStyles->clear();
    // Names are compared exactly, letter case included; a family not in the catalogue leaves the
    // style list empty.
    for (const TWebFont &f : FCatalogue)
        if (f.Family == family)
            for (const QString &s : f.Styles) {
                auto *item = new QListWidgetItem(s, lstStyles);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
    FFilling = false;
    pnlFilter->hide();
    lstWebFonts->hide();
    pnlBack->show();
    lstStyles->show();
    // Needed when the stack came out unchanged: textChanged is then silent although GoogleFont may
    // be new.
    edFontsChange();
}

// Replaces the whole line, including anything typed into edGoogleCode by hand. Does nothing until
// PickWebFont has set GoogleFont.
void TfmCssSelectFont::PickWebFontStyles(const QStringList &Styles)
{
    if (GoogleFont.isEmpty())
        return;
    edGoogleCode->setText(
        WebFontImport(WebFontAddress(GoogleFont, Styles, cbxSubset->currentText())));
}

// Derives these states afresh from the text and the current row and changes neither, so handlers
// can call it repeatedly.
void TfmCssSelectFont::edFontsChange()
{
    btnAdd->setEnabled(!edFonts->text().trimmed().isEmpty());
    const bool selected = cbxPresets->currentRow() >= 0;
    btnDelete->setEnabled(selected);
    btnUp->setEnabled(selected);
    btnDown->setEnabled(selected);
    pnlCode->setVisible(!GoogleFont.isEmpty() && StackHasFont(edFonts->text(), GoogleFont));
}

// For use after OK: it tests FCode, which done fills, and not the text being edited. The line
// comes back as it stands in edGoogleCode, with the user's own edits.
QString TfmCssSelectFont::WebFontCode() const
{
    // A web font no longer in the stack needs no loading.
    if (!cbAddGoogleCode->isChecked() || GoogleFont.isEmpty() || !StackHasFont(FCode, GoogleFont))
        return QString();
    return edGoogleCode->text().trimmed();
}

void TfmCssSelectFont::writeFavourites()
{
    foundation::TMemDataFile ini(FavouritesFile());
    // The section is emptied before the list is written, or a deleted favourite would stay in the
    // file.
    ini.EraseSection(kFontsSection);
    for (const QString &stack : favourites())
        ini.WriteValue(kFontsSection, stack);
    // Catching the failure here lets done go on and close the dialog.
    try {
        ini.UpdateFile();
    } catch (const std::exception &e) {
        // The old file stays whole; the user hears why the list was not kept.
        foundation::ShowMessage(QStringLiteral("The favourite fonts could not be saved:\n%1")
                                    .arg(QString::fromLocal8Bit(e.what())),
                                foundation::MessageKind::Error);
    }
}

// In Qt both accept and reject end here, so OK, Cancel and a double click on a favourite take the
// same path.
void TfmCssSelectFont::done(int Result)
{
    // Favourites are kept as edited, also on Cancel.
    writeFavourites();
    // On Cancel FCode keeps the stack it came in with.
    if (Result == QDialog::Accepted)
        FCode = edFonts->text().trimmed();
    QDialog::done(Result);
}

// Both strings are written on OK alone; on Cancel the caller's values stay as they were.
bool SelectCssFont(QWidget *Owner, QString &FontCode, QString &WebFontCode)
{
    TfmCssSelectFont form(Owner);
    form.FCode = FontCode;
    form.FormShow();
    if (form.exec() != QDialog::Accepted)
        return false;
    FontCode = form.FCode;
    WebFontCode = form.WebFontCode();
    return true;
}

// Drops the line that loads a web font, so the caller gets just the stack even when a web font was
// picked.
bool SelectFontFamily(QWidget *Owner, QString &FontCode)
{
    QString unused;
    return SelectCssFont(Owner, FontCode, unused);
}

} // namespace webtools
