/*
 * Walks a new user through a few setup pages and applies the choices at the end. The constructor
 * builds the pages in a stack, the first show loads the current settings into them, and Next and
 * Back move by page index. Nothing chosen is written before Finish, so skipping or closing the
 * wizard discards it. Page order, captions and page constants share one numbering, and the style
 * buttons share another with kWizardStyles; each set must be changed together. RunWelcomeWizard is
 * the entry point and clears the startup option first.
 */
#include "shell/wizards/frmWelcome.h"

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "platform/CheckedFile.h"
#include "shell/common/mz_scaling.h"
#include "shell/preferences/associations.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

const char kProduct[] = "Corvane";

// A missing, unreadable or empty file gives the same empty result, which CopyLayoutAsDefault
// treats as an incomplete layout.
QByteArray readAll(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QLabel *htmlText(const QString &Html, QWidget *Parent)
{
    auto *label = new QLabel(Html, Parent);
    label->setWordWrap(true);
    // Set explicitly because some texts hold entities such as "&gt;" but no tags, and automatic
    // detection could show those literally.
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

} // namespace

// Entry 0 is always "Default", meaning the present layout is kept; layoutChanged and Finish both
// test for an index above 0. Other layouts need a picture and a ".lay" file of the same name.
QStringList WizardLayoutChoices(const QString &LayoutsFolder)
{
    QStringList names{QStringLiteral("Default")};
    const QDir dir(LayoutsFolder);
    for (const QFileInfo &png :
         dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QString name = png.completeBaseName();
        // "Default" already heads the list, so a default.png in any letter case must not add it
        // again.
        if (name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
            continue;
        if (QFileInfo(dir.filePath(name + QStringLiteral(".lay"))).isFile())
            names << name;
    }
    return names;
}

// Both source files are read before anything is written, so an incomplete layout leaves the
// current default pair as it was. Error may be null.
bool CopyLayoutAsDefault(const QString &LayoutsFolder, const QString &Name, int Dpi, QString *Error)
{
    const QDir dir(LayoutsFolder);
    QByteArray lay = readAll(dir.filePath(Name + QStringLiteral(".lay")));
    const QByteArray lmd = readAll(dir.filePath(Name + QStringLiteral(".lmd")));
    if (lay.isEmpty() || lmd.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("The layout \"%1\" is incomplete.").arg(Name);
        return false;
    }
    // Large toolbar icons on a screen that scales already would be huge.
    if (Dpi > 120) {
        // The line breaks on both sides keep the match to a whole line, once for CR LF files and
        // once for LF files. At 144 dpi the setting becomes 0; at 96 or exactly 120 it stays.
        lay.replace("\r\nLargeIcons=1\r\n", "\r\nLargeIcons=0\r\n");
        lay.replace("\nLargeIcons=1\n", "\nLargeIcons=0\n");
        // A setting on the very first line has no line break before it, so the replacements above
        // miss it. The text replaced is 12 characters long.
        if (lay.startsWith("LargeIcons=1"))
            lay.replace(0, 12, "LargeIcons=0");
    }
    // The dock layout goes first: a bar layout without its docks is worse
    // than the old pair.
    return platform::writeFileChecked(dir.filePath(QStringLiteral("Default.lmd")), lmd, Error) &&
           platform::writeFileChecked(dir.filePath(QStringLiteral("Default.lay")), lay, Error);
}

// ---------------------------------------------------------------------------

TfmWelcome::TfmWelcome(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmWelcome"));
    setWindowTitle(QStringLiteral("Configuration Wizard"));
    // The member hides the free function of the same name, hence the explicit shell:: qualifier.
    // It is first used when FormShow fills the list, not during construction.
    IsAssociated = [](const QString &Extension) { return shell::IsAssociated(Extension); };

    auto *outer = new QVBoxLayout(this);
    lbTitle = new QLabel(this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont big = lbTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lbTitle->setFont(big);
    outer->addWidget(lbTitle);
    Notebook = new QStackedWidget(this);
    outer->addWidget(Notebook, 1);

    // Welcome.
    auto *welcome = new QWidget;
    auto *wl = new QVBoxLayout(welcome);
    Image = new QLabel(welcome);
    Image->setAlignment(Qt::AlignCenter);
    const QString logo = foundation::GetExeDir() + QStringLiteral("data/resources/logo.png");
    if (QFileInfo(logo).isFile())
        Image->setPixmap(QPixmap(logo));
    wl->addWidget(Image);
    auto *intro = htmlText(
        QStringLiteral("<h2>Welcome to %1!</h2><p>This wizard sets up the editor for the way you "
                       "work: the kind of document you create most, the file types it opens "
                       "from your desktop, the workspace layout and the interface style.</p>"
                       "<p>Click <a href=\"next\">next</a> to begin, or <a href=\"cancel\">skip "
                       "the wizard</a> and keep the defaults. Everything can be changed later in "
                       "Options &gt; Preferences.</p>")
            .arg(QLatin1String(kProduct)),
        welcome);
    // The link targets are command words, not addresses; the label only reports them and this
    // handler acts on them.
    connect(intro, &QLabel::linkActivated, this, [this](const QString &Link) {
        if (Link == QLatin1String("next"))
            Next();
        else if (Link == QLatin1String("cancel"))
            reject();
    });
    wl->addWidget(intro, 1);
    Notebook->addWidget(welcome);

    // File type.
    auto *fileType = new QWidget;
    auto *fl = new QVBoxLayout(fileType);
    fl->addWidget(htmlText(QStringLiteral("Which type of document do you create most often? New "
                                          "documents (File &gt; New) will be of this type."),
                           fileType));
    cbxDocType = new QComboBox(fileType);
    cbxDocType->setObjectName(QStringLiteral("cbxDocType"));
    // Editable, so that a stored type missing from the list can be shown and another one typed.
    cbxDocType->setEditable(true);
    cbxDocType->addItems({"HTM", "HTML", "CSS", "ASP", "PHP", "PL", "JS", "VBS", "XML", "WML"});
    fl->addWidget(cbxDocType);
    fl->addStretch(1);
    Notebook->addWidget(fileType);

    // Associations.
    auto *assoc = new QWidget;
    auto *al = new QGridLayout(assoc);
    auto *assocText = htmlText(
        QStringLiteral("Checked file types open in %s when you open them from your desktop. To "
                       "list another extension, type it below and <a href=\"add\">add</a> it.")
            .replace(QStringLiteral("%s"), QLatin1String(kProduct)),
        assoc);
    connect(assocText, &QLabel::linkActivated, this, [this](const QString &Link) {
        if (Link == QLatin1String("add"))
            AddAssociation();
    });
    al->addWidget(assocText, 0, 0, 1, 3);
    lvAssoc = new QListWidget(assoc);
    lvAssoc->setObjectName(QStringLiteral("lvAssoc"));
    lvAssoc->setSortingEnabled(true);
    // The list takes rows 1 to 4 of the first two columns. That leaves the third column for the
    // select buttons and row 5 for the entry field.
    al->addWidget(lvAssoc, 1, 0, 4, 2);
    btnAssocSelect = new QPushButton(QStringLiteral("Select All"), assoc);
    btnAssocDeselect = new QPushButton(QStringLiteral("Deselect All"), assoc);
    al->addWidget(btnAssocSelect, 1, 2);
    al->addWidget(btnAssocDeselect, 2, 2);
    edFileAssoc = new QLineEdit(assoc);
    btnFileAssocAdd = new QPushButton(QStringLiteral("Add"), assoc);
    al->addWidget(edFileAssoc, 5, 0);
    al->addWidget(btnFileAssocAdd, 5, 1);
    connect(btnFileAssocAdd, &QPushButton::clicked, this, [this] { AddAssociation(); });
    connect(edFileAssoc, &QLineEdit::returnPressed, this, [this] { AddAssociation(); });
    connect(btnAssocSelect, &QPushButton::clicked, this, [this] { SetAllAssociations(true); });
    connect(btnAssocDeselect, &QPushButton::clicked, this, [this] { SetAllAssociations(false); });
    // Ticking a box by hand and the select buttons both arrive here. Filling the list can do so
    // too, which is why FormShow resets the flag afterwards.
    connect(lvAssoc, &QListWidget::itemChanged, this, [this] { FlagNeedAssoc = true; });
    Notebook->addWidget(assoc);

    // Layout.
    auto *layoutPage = new QWidget;
    auto *ll = new QVBoxLayout(layoutPage);
    ll->addWidget(htmlText(QStringLiteral("Choose how the panels and toolbars are arranged. "
                                          "You can save your own layouts later (View &gt; Save "
                                          "Layout)."),
                           layoutPage));
    cbxLayouts = new QComboBox(layoutPage);
    cbxLayouts->setObjectName(QStringLiteral("cbxLayouts"));
    ll->addWidget(cbxLayouts);
    imgPreview = new QLabel(layoutPage);
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setMinimumHeight(ScaleForDPI(160));
    ll->addWidget(imgPreview, 1);
    Notebook->addWidget(layoutPage);
    const QStringList layouts = WizardLayoutChoices(foundation::AppFolders.LayoutsFolder);
    cbxLayouts->addItems(layouts);
    // "Normal" is preselected when present, so clicking straight through the wizard copies it over
    // the default layout. When it is absent, indexOf gives -1 and the choice falls back to entry
    // 0.
    const int normal = int(layouts.indexOf(QStringLiteral("Normal")));
    cbxLayouts->setCurrentIndex(normal > 0 ? normal : 0);
    cbxLayouts->setEnabled(cbxLayouts->count() > 1);
    // Connected after the box is filled, so filling it does not refresh the preview; the direct
    // call below draws the first one.
    connect(cbxLayouts, &QComboBox::currentIndexChanged, this, [this] { layoutChanged(); });
    layoutChanged();

    // Interface style.
    auto *stylePage = new QWidget;
    auto *sl = new QVBoxLayout(stylePage);
    sl->addWidget(htmlText(QStringLiteral("Choose the look of the program."), stylePage));
    // The order must match kWizardStyles, because FormShow and Finish use a button's position as
    // the index into that array.
    const char *names[] = {"rbIfFlatBlue", "rbIfFlatDark",        "rbIfModernBlue",
                           "rbIfClassic",  "rbIfClassicColorful", "rbIfClassicFlat"};
    const char *captions[] = {"Flat Blue", "Flat Dark",        "Modern Blue",
                              "Classic",   "Classic Colorful", "Classic Flat"};
    for (int i = 0; i < 6; ++i) {
        // The buttons share a parent, which makes them one exclusive group without a button group
        // object.
        auto *rb = new QRadioButton(QString::fromLatin1(captions[i]), stylePage);
        rb->setObjectName(QString::fromLatin1(names[i]));
        StyleButtons << rb;
        sl->addWidget(rb);
    }
    sl->addStretch(1);
    Notebook->addWidget(stylePage);

    // Finish.
    auto *finish = new QWidget;
    auto *fil = new QVBoxLayout(finish);
    fil->addWidget(htmlText(QStringLiteral("<h2>Thank you for choosing <B>%s</B>!</h2><p>Click "
                                           "Finish to apply your choices.</p>")
                                .replace(QStringLiteral("%s"), QLatin1String(kProduct)),
                            finish),
                   1);
    Notebook->addWidget(finish);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnBack = new QPushButton(foundation::strBtnBack, this);
    btnNext = new QPushButton(foundation::strBtnNext, this);
    btnSkip = new QPushButton(QStringLiteral("Skip"), this);
    btnNext->setDefault(true);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnSkip);
    outer->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, &TfmWelcome::Back);
    connect(btnNext, &QPushButton::clicked, this, &TfmWelcome::Next);
    connect(btnSkip, &QPushButton::clicked, this, &QDialog::reject);

    // ShowPage takes its titles from FCaptions, so the captions are set before the first page is
    // shown.
    UpdateStrings();
    ShowPage(pgWelcome);
    resize(ScaleForDPI(600), ScaleForDPI(440));
}

// One caption for each page, in the order the pages were added to Notebook. The step numbers equal
// the page indexes because the welcome page is 0.
void TfmWelcome::UpdateStrings()
{
    FCaptions = {QStringLiteral("Welcome"),
                 QStringLiteral("Step %1: Choose primary file type").arg(1),
                 QStringLiteral("Step %1: Set file associations").arg(2),
                 QStringLiteral("Step %1: Choose workspace layout").arg(3),
                 QStringLiteral("Step %1: Choose interface style").arg(4),
                 foundation::captFinish};
}

// Entry 0 and layouts whose picture cannot be loaded clear the preview. Others are fitted into 360
// by 200 scaled units: at a scale of 1, a 720 by 600 picture becomes 240 by 200.
void TfmWelcome::layoutChanged()
{
    const QString png = QDir(foundation::AppFolders.LayoutsFolder)
                            .filePath(cbxLayouts->currentText() + QStringLiteral(".png"));
    QPixmap picture;
    if (cbxLayouts->currentIndex() > 0 && QFileInfo(png).isFile())
        picture.load(png);
    imgPreview->setPixmap(picture.isNull()
                              ? QPixmap()
                              : picture.scaled(ScaleForDPI(360), ScaleForDPI(200),
                                               Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A dialog can receive several show events, for instance after being hidden. Only the first loads
// the settings, so later ones do not overwrite what the user has chosen.
void TfmWelcome::showEvent(QShowEvent *Event)
{
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    QDialog::showEvent(Event);
}

void TfmWelcome::FormShow()
{
    lbTitle->clear();
    cbxDocType->setCurrentText(foundation::Options.Settings.DocType);
    FillAssociationList(lvAssoc, IsAssociated);
    // Must follow the filling of the list. Otherwise Finish could register associations the user
    // never touched.
    FlagNeedAssoc = false;
    const int style = foundation::Options.Settings.UIStyle2;
    for (int i = 0; i < StyleButtons.size(); ++i) {
        // Styles without a button leave every button unchecked.
        StyleButtons[i]->setAutoExclusive(false);
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is off
        // while the state is set. It is back on afterwards for the user's clicks.
        StyleButtons[i]->setChecked(kWizardStyles[i] == style);
        StyleButtons[i]->setAutoExclusive(true);
    }
    ShowPage(pgWelcome);
}

int TfmWelcome::Page() const
{
    return Notebook->currentIndex();
}

// Page is an index into Notebook. The title stays empty on the welcome page, which carries its own
// heading, and the Next button doubles as Finish on the last page.
void TfmWelcome::ShowPage(int Page)
{
    Notebook->setCurrentIndex(Page);
    lbTitle->setText(Page == pgWelcome ? QString() : FCaptions.value(Page));
    btnBack->setEnabled(Page != pgWelcome);
    btnNext->setText(Page == pgFinish ? foundation::strBtnFinish : foundation::strBtnNext);
}

// The last page applies the choices instead of advancing, so the index never runs past the stack.
void TfmWelcome::Next()
{
    if (Page() == pgFinish) {
        Finish();
        return;
    }
    ShowPage(Page() + 1);
}

void TfmWelcome::Back()
{
    if (Page() > pgWelcome)
        ShowPage(Page() - 1);
}

// Focus returns to the field whether or not the extension is accepted. A refused text stays there
// for correction, and an accepted one is cleared for the next entry.
bool TfmWelcome::AddAssociation()
{
    edFileAssoc->setFocus();
    if (!AddAssociationItem(lvAssoc, edFileAssoc->text()))
        return false;
    edFileAssoc->clear();
    // Set directly because Qt raises itemChanged for altered items, not for inserted rows.
    FlagNeedAssoc = true;
    return true;
}

// FlagNeedAssoc is not set here: each item whose state really changes raises itemChanged, and that
// handler sets it.
void TfmWelcome::SetAllAssociations(bool Checked)
{
    for (int i = 0; i < lvAssoc->count(); ++i)
        lvAssoc->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

// Reached only from the last page.
void TfmWelcome::Finish()
{
    foundation::TProgramOptions &o = foundation::Options;
    // An untouched list is not registered, so existing associations stay as they are.
    if (FlagNeedAssoc)
        RegisterListedAssociations(lvAssoc);
    o.Settings.DocType = cbxDocType->currentText().trimmed();
    // Entry 0 is the layout already in use, so there is nothing to copy.
    if (cbxLayouts->currentIndex() > 0)
        CopyLayoutAsDefault(foundation::AppFolders.LayoutsFolder, cbxLayouts->currentText(),
                            PixelsPerInch());
    // If no button is checked, UIStyle2 keeps its value. A style the wizard does not offer
    // therefore survives unless the user picks another.
    for (int i = 0; i < StyleButtons.size(); ++i)
        if (StyleButtons[i]->isChecked())
            o.Settings.UIStyle2 = kWizardStyles[i];
    accept();
}

void RunWelcomeWizard(QWidget *Parent)
{
    // Shown once, whatever happens while it is open: the option is stored
    // as cleared before the wizard appears.
    try {
        // A failure to store the option is swallowed so that the wizard still opens.
        foundation::TRegistryAPI reg(foundation::PortableMode);
        if (reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey) + QStringLiteral("General"),
                        true))
            reg.WriteBool(QStringLiteral("ShowWelcome"), false);
    } catch (...) {
    }
    TfmWelcome wizard(Parent);
    wizard.exec();
}

} // namespace shell
