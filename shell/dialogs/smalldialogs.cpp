/*
 * Builds five small modal dialogs, each wired completely in its constructor from the strings or
 * lists passed in. Closing one only ends it; the outcome stays in its widgets, to be read through
 * Links(), Address() or the public fields. TfmFrameworks differs in that it writes its result to
 * the registry when accepted. It and TfmDiffCompare override accept(), so code that closes them
 * with success has to go through that virtual method, as the shared OK and Cancel row from
 * okCancel does.
 */
#include "shell/dialogs/smalldialogs.h"

#include "foundation/KvLinkLabel.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "shell/common/mz_listviews.h"
#include "shell/common/mz_scaling.h"
#include "shell/preferences/satellites.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

// The connections call accept and reject virtually, so an override runs when OK is pressed. Dialog
// owns the row; the caller only has to place it in a layout.
QDialogButtonBox *okCancel(QDialog *Dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return buttons;
}

constexpr int kLinkImage = 12;

} // namespace

// ---------------------------------------------------------------------------
// Web Link Manager

TfmManager::TfmManager(QWidget *Parent, const QStringList &Links) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmManager"));
    setWindowTitle(QStringLiteral("Web Link Manager"));
    auto *grid = new QGridLayout(this);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Address")});
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->header()->resizeSection(0, ScaleForDPI(180));
    // The list spans rows 0 to 5, beside the five buttons in rows 0 to 4. Row 5 holds no button
    // and takes the stretch, which keeps the buttons together at the top; OK and Cancel sit in row
    // 6.
    grid->addWidget(ListView, 0, 0, 6, 1);
    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnEdit = new QPushButton(QStringLiteral("&Edit"), this);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnUp = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
    btnUp->setToolTip(QStringLiteral("Move Up"));
    btnDown = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
    btnDown->setToolTip(QStringLiteral("Move Down"));
    int row = 0;
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnUp, btnDown})
        grid->addWidget(b, row++, 1);
    grid->setRowStretch(5, 1);
    auto *buttons = okCancel(this);
    OKbutt = buttons->button(QDialogButtonBox::Ok);
    Cancelbutt = buttons->button(QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 6, 0, 1, 2);

    AskLink = [this](QString &Title, QString &Address) {
        return InputQuery2(this, foundation::StrWebTitle, foundation::StrWebName, Address, Title,
                           foundation::StrWebValue);
    };
    connect(btnAdd, &QPushButton::clicked, this, &TfmManager::Add);
    connect(btnEdit, &QPushButton::clicked, this, &TfmManager::Edit);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(btnDelete, &QPushButton::clicked, this, &TfmManager::Delete);
    connect(btnUp, &QPushButton::clicked, this, [this] {
        MoveListItemUp(ListView);
        UpdateButtons();
    });
    connect(btnDown, &QPushButton::clicked, this, [this] {
        MoveListItemDown(ListView);
        UpdateButtons();
    });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TfmManager::UpdateButtons);

    FillListViewFromNameValues(ListView, Links, kLinkImage, false);
    // Run once by hand: a list without a selection sends no selection signal, and the buttons
    // would start enabled.
    UpdateButtons();
    resize(ScaleForDPI(560), ScaleForDPI(340));
}

void TfmManager::UpdateButtons()
{
    const bool selected = !ListView->selectedItems().isEmpty();
    for (QPushButton *b : {btnUp, btnDown, btnDelete, btnEdit})
        b->setEnabled(selected);
}

void TfmManager::Add()
{
    QString title, address;
    if (AskLink && AskLink(title, address)) {
        QTreeWidgetItem *item = AddListViewItem(ListView, title, address, false, kLinkImage);
        ListView->setCurrentItem(item);
    }
}

void TfmManager::Edit()
{
    QTreeWidgetItem *item = ListView->currentItem();
    if (!item)
        return;
    // The question works on copies, so an answer of false leaves the row unchanged even if the
    // strings were edited.
    QString title = item->text(0), address = item->text(1);
    if (AskLink && AskLink(title, address))
        SetListViewItem(item, title, address, false);
}

void TfmManager::Delete()
{
    DeleteSelectedListItem(ListView);
    UpdateButtons();
}

QStringList TfmManager::Links() const
{
    // Rows are read in their present order, so moves made with Up and Down carry over to the
    // result.
    QStringList links;
    ListViewToNameValues(ListView, links, false);
    return links;
}

void TfmManager::keyPressEvent(QKeyEvent *Event)
{
    // The key counts only while the list has the focus, so Delete pressed in another control
    // removes no link. Everything else goes to QDialog, which handles Enter and Escape.
    if (Event->key() == Qt::Key_Delete && ListView->hasFocus()) {
        Delete();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// ---------------------------------------------------------------------------
// Frameworks

TfmFrameworks::TfmFrameworks(QWidget *Parent, const QStringList &Names) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmFrameworks"));
    setWindowTitle(QStringLiteral("Frameworks"));
    auto *box = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("Select programming frameworks to be loaded in Auto Complete popup "
                       "windows."),
        this);
    text->setWordWrap(true);
    box->addWidget(text);
    lvOptions = new QTreeWidget(this);
    lvOptions->setObjectName(QStringLiteral("lvOptions"));
    lvOptions->setRootIsDecorated(false);
    lvOptions->setHeaderLabels({QStringLiteral("Available Frameworks")});
    box->addWidget(lvOptions, 1);
    box->addWidget(okCancel(this));
    for (const QString &name : Names) {
        auto *item = new QTreeWidgetItem(lvOptions, {name});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, language::IsFrameworkEnabled(name) ? Qt::Checked : Qt::Unchecked);
    }
    // Connected after the loop, so the initial check states raise no call; FlagEnableWatch holds
    // back later changes until the dialog is first shown. A toggle unloads the framework at once,
    // though its value is not written before Save().
    connect(lvOptions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item) {
        if (FlagEnableWatch)
            language::UnloadExternalLibraryItems(Item->text(0));
    });
    resize(ScaleForDPI(380), ScaleForDPI(320));
}

void TfmFrameworks::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FlagEnableWatch = true;
}

// The order matters: values are written first and the unloading comes last, so items loaded again
// between a toggle and OK are dropped once more, after the new values are in place.
void TfmFrameworks::Save()
{
    foundation::TRegistryAPI reg(false);
    // Without the key Save returns early: nothing is written, removed or unloaded.
    if (!reg.OpenKey(QLatin1String(language::kFrameworksKey), true))
        return;
    QStringList listed;
    for (int i = 0; i < lvOptions->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvOptions->topLevelItem(i);
        listed << item->text(0);
        reg.WriteBool(item->text(0), item->checkState(0) == Qt::Checked);
    }
    QStringList values;
    // Read after the writes, so listed frameworks are among the names and the contains test keeps
    // them. With A, B and C stored and only A and B listed, C is deleted. With no framework
    // listed, every name returned here would be deleted.
    reg.GetValueNames(values);
    for (const QString &name : values)
        if (!listed.contains(name))
            reg.DeleteValue(name);
    // The completion lists read their items again.
    for (const QString &name : listed)
        language::UnloadExternalLibraryItems(name);
}

void TfmFrameworks::accept()
{
    // Only this path saves. Cancel ends in reject() and leaves the stored values as they were,
    // although toggled frameworks have been unloaded by then.
    Save();
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// Diff Compare

TfmDiffCompare::TfmDiffCompare(QWidget *Parent, const QString &CurrentFile,
                               const QStringList &OpenFiles)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmDiffCompare"));
    setWindowTitle(QStringLiteral("Diff Compare"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Current file:"), this), 0, 0, 1, 2);
    edCurrentFile = new QLineEdit(CurrentFile, this);
    edCurrentFile->setReadOnly(true);
    edCurrentFile->setEnabled(false);
    grid->addWidget(edCurrentFile, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Compare with:"), this), 2, 0, 1, 2);
    edOtherFile = new QLineEdit(this);
    btnBrowse = new QPushButton(foundation::strBrowse, this);
    grid->addWidget(edOtherFile, 3, 0);
    grid->addWidget(btnBrowse, 3, 1);
    lbFiles = new QListWidget(this);
    grid->addWidget(lbFiles, 4, 0, 1, 2);
    grid->addWidget(okCancel(this), 5, 0, 1, 2);

    for (const QString &f : OpenFiles)
        if (!f.startsWith(QLatin1Char('*')) && f != CurrentFile && !f.isEmpty())
            lbFiles->addItem(f);
    // Setting the row by code raises no itemClicked, so the edit field must be filled here as
    // well. Row has to exist, since the result of item(Row) is used untested; both calls below
    // pass a row under count().
    auto choose = [this](int Row) {
        lbFiles->setCurrentRow(Row);
        edOtherFile->setText(lbFiles->item(Row)->text());
    };
    if (lbFiles->count() > 0) {
        // The fallback comes first, so the field names a file even if the loop finds no match.
        // With "/a/index.php" current and "/b/style.css" and "/c/Index.php" listed, row 0 is
        // chosen first and then row 1, as case is ignored.
        choose(0);
        // A file of the same name elsewhere is the likeliest partner.
        const QString own = QFileInfo(CurrentFile).fileName();
        for (int i = 0; i < lbFiles->count(); ++i)
            if (QFileInfo(lbFiles->item(i)->text()).fileName().compare(own, Qt::CaseInsensitive) ==
                0) {
                choose(i);
                break;
            }
    }
    connect(lbFiles, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *Item) { edOtherFile->setText(Item->text()); });
    // The field is filled before accept(), which is the override below: with an empty field it
    // would beep instead of closing.
    connect(lbFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *Item) {
        edOtherFile->setText(Item->text());
        accept();
    });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), QFileInfo(edCurrentFile->text()).absolutePath());
        if (!file.isEmpty())
            AddBrowsedFile(file);
    });
    resize(ScaleForDPI(520), ScaleForDPI(360));
}

void TfmDiffCompare::AddBrowsedFile(const QString &FileName)
{
    // As in the constructor, selecting by code sends no click, so the field is set explicitly. The
    // field, not the list, is what accept() tests.
    lbFiles->insertItem(0, FileName);
    lbFiles->setCurrentRow(0);
    edOtherFile->setText(FileName);
}

void TfmDiffCompare::accept()
{
    // Blanks alone count as empty. Nothing else is tested here: the text stays untrimmed, and a
    // name typed by hand may refer to a file that does not exist.
    if (edOtherFile->text().trimmed().isEmpty()) {
        QApplication::beep();
        edOtherFile->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// About

TfmAbout::TfmAbout(QWidget *Parent, const QString &AppTitle) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto *grid = new QGridLayout(this);
    imgIcon = new QLabel(this);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        imgIcon->setPixmap(icon.pixmap(ScaleForDPI(48)));
    grid->addWidget(imgIcon, 0, 0, 2, 1, Qt::AlignTop);
    lbTitle = new QLabel(this);
    // A plain text: "&" shows as itself.
    lbTitle->setTextFormat(Qt::PlainText);
    QString title = AppTitle;
    lbTitle->setText(title);
    QFont big = lbTitle->font();
    // Scaled from the inherited size, so the title follows the font in use: 10 points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lbTitle->setFont(big);
    grid->addWidget(lbTitle, 0, 1);
    lbVersion = new QLabel(this);
    lbVersion->setTextFormat(Qt::PlainText);
    // The whole text is built before setText runs, so an exception from either version call leaves
    // the label empty and the box still opens.
    try {
        lbVersion->setText(QStringLiteral("Version ") + foundation::GetVersionText() +
                           QStringLiteral(" (") + foundation::GetFullVersionText() +
                           QStringLiteral(")"));
    } catch (...) {
    }
    grid->addWidget(lbVersion, 1, 1);
    auto link = [this](const QString &Caption, const QString &Address) {
        auto *l = new foundation::TKvLinkLabel(this);
        l->setText(Caption);
        l->SetAddress(Address);
        l->setToolTip(Address);
        return l;
    };
    lbHomepage = link(QStringLiteral("Website Home"), foundation::ProductURLs.strURLGeneral);
    lbSupport = link(QStringLiteral("Customer Support"), foundation::ProductURLs.strURLSupport);
    lbForum = link(QStringLiteral("Customer Community Forum"), foundation::ProductURLs.strURLForum);
    grid->addWidget(lbHomepage, 2, 1);
    grid->addWidget(lbSupport, 3, 1);
    grid->addWidget(lbForum, 4, 1);
    Acknowledgements = new QPlainTextEdit(this);
    Acknowledgements->setReadOnly(true);
    // qVersion() names the Qt library loaded at run time, which can differ from the one compiled
    // against.
    Acknowledgements->setPlainText(
        QStringLiteral("Built with Qt %1 (LGPL), PCRE2, zlib, SQLite, ICU, hunspell, cmark and "
                       "nlohmann/json.\nTLS connections use OpenSSL "
                       "(https://www.openssl.org/).\nIcons from the desktop's icon theme.")
            .arg(QString::fromLatin1(qVersion())));
    grid->addWidget(Acknowledgements, 5, 0, 1, 2);
    auto *ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(ok, 6, 0, 1, 2);
    resize(ScaleForDPI(440), ScaleForDPI(320));
}

// ---------------------------------------------------------------------------
// Open URL

TfmURL::TfmURL(QWidget *Parent, const QStringList &History) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmURL"));
    setWindowTitle(QStringLiteral("Open URL"));
    // The object must outlive its closing, because Address() reads the combo box afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *box = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Enter address"), this);
    auto *gl = new QVBoxLayout(group);
    cbxURL = new QComboBox(group);
    cbxURL->setEditable(true);
    cbxURL->addItems(History);
    // Adding items to an empty combo box makes the first one current. Clearing the text lets the
    // dialog open with an empty field rather than an old address.
    cbxURL->setCurrentText(QString());
    // Pressing Enter does not add the typed text to the list, so the entries stay those of
    // History.
    cbxURL->setInsertPolicy(QComboBox::NoInsert);
    // Suggestions from the history by prefix, as the user types.
    auto *completer = new QCompleter(History, cbxURL);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    cbxURL->setCompleter(completer);
    gl->addWidget(cbxURL);
    box->addWidget(group);
    auto *buttons = okCancel(this);
    OKButt = buttons->button(QDialogButtonBox::Ok);
    CancelButt = buttons->button(QDialogButtonBox::Cancel);
    box->addWidget(buttons);
    resize(ScaleForDPI(460), sizeHint().height());
}

QString TfmURL::Address() const
{
    // Blanks around a pasted address are dropped. The result can be empty, as OK is not tied to
    // the text, and the form of the address is not checked here.
    return cbxURL->currentText().trimmed();
}

} // namespace shell
