/*
 * Builds the permissions, bookmarks and options forms in code and supplies the dialogs that the
 * remote commands and the site library call. InstallFtpFormDialogs stores callbacks, and each
 * callback later makes its dialog on the stack and runs it modally. The options, permissions and
 * target-path callbacks write to the caller's variables after OK and leave them alone on Cancel,
 * while the overwrite question answers with a number. The bookmarks form is not installed here: it
 * edits its public WorkItems and refills its list from there after each change.
 */
#include "publishing/dialogs/ftpdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "publishing/remote/remotecmds.h"

namespace publishing {

namespace {

// The button box is a child of Dialog, which deletes it. Both signals go straight to the dialog's
// slots, so a form that must check its input before closing has to undo the accepted connection
// first, as TfrmChmod does.
QDialogButtonBox *okCancel(QDialog *Dialog)
{
    auto *b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
    QObject::connect(b, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return b;
}

} // namespace

// --- permissions ---------------------------------------------------------------------

TfrmChmod::TfrmChmod(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Permissions / CHMOD"));
    auto *layout = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    const char *names[] = {"Owner", "Group", "Public"};
    const char *bits[] = {"Read", "Write", "Execute"};
    for (int g = 0; g < 3; ++g) {
        auto *box = new QGroupBox(QString::fromLatin1(names[g]), this);
        auto *bl = new QVBoxLayout(box);
        for (int b = 0; b < 3; ++b) {
            // A box's index is its group times three plus its bit: group write is 1 * 3 + 1 = 4.
            // SetChmod and the weights in boxClicked depend on this order.
            Boxes[g * 3 + b] = new QCheckBox(QString::fromLatin1(bits[b]), box);
            bl->addWidget(Boxes[g * 3 + b]);
            // The clicked signal comes from the user and not from setChecked, so the boxes that
            // SetChmod ticks do not call boxClicked back.
            connect(Boxes[g * 3 + b], &QCheckBox::clicked, this, &TfrmChmod::boxClicked);
        }
        groups->addWidget(box);
    }
    layout->addLayout(groups);
    edChmod = new QLineEdit(QStringLiteral("777"), this);
    edChmod->setMaxLength(3);
    // Octal digits only.
    edChmod->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-7]{0,3}")), edChmod));
    layout->addWidget(edChmod);
    cbSetRecursively = new QCheckBox(QStringLiteral("Set permissions recursively"), this);
    cbSetRecursively->hide();
    layout->addWidget(cbSetRecursively);
    auto *buttons = okCancel(this);
    // With okCancel's own connection left in place, OK would close the form even when the field is
    // empty. The validator lets an empty field through, so the replacement checks for it, beeps
    // and keeps the form open.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (edChmod->text().isEmpty()) {
            QApplication::beep();
            edChmod->setFocus();
            return;
        }
        accept();
    });
    layout->addWidget(buttons);
    // Empty text is passed over so that the user can clear the field and type anew; converted, it
    // would give 0 and put that digit back into the field.
    connect(edChmod, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (!LockChmodUpdate && !Text.isEmpty())
            SetChmod(Text.toInt());
    });
    // The field already holds 777, but its text was set before the handler above was connected, so
    // this call is what ticks the nine boxes.
    SetChmod(777);
}

// Writing the number back drops leading zeros: a typed 07 becomes 7, and the missing owner and
// group digits count as 0.
void TfrmChmod::SetChmod(int Chmod)
{
    // Held while the text is set, or textChanged would call this method again from inside itself.
    LockChmodUpdate = true;
    if (edChmod->text() != QString::number(Chmod))
        edChmod->setText(QString::number(Chmod));
    int value = Chmod;
    // Ones are public, tens group, hundreds owner.
    for (int g = 2; g >= 0; --g) {
        const int digit = value % 10;
        value /= 10;
        // The bits are peeled off by arithmetic. For 6: even, so no execute; 6 % 4 is 2, so write;
        // 6 - 2 leaves 4, so read. For 5: odd, so execute; 4 % 4 is 0, so no write; 5 - 1 leaves
        // 4, so read.
        const bool execute = digit % 2 == 1;
        const bool write = (digit - (execute ? 1 : 0)) % 4 != 0;
        const bool read = digit - (execute ? 1 : 0) - (write ? 2 : 0) > 0;
        Boxes[g * 3]->setChecked(read);
        Boxes[g * 3 + 1]->setChecked(write);
        Boxes[g * 3 + 2]->setChecked(execute);
    }
    LockChmodUpdate = false;
}

// The reverse of SetChmod: the weights of the ticked boxes are added up and shown as text. Full
// owner rights with group read and execute give 400 + 200 + 100 + 40 + 10 = 750. A digit reaches 7
// at most, so nothing carries into the next one.
void TfrmChmod::boxClicked()
{
    if (LockChmodUpdate)
        return;
    static const int weights[] = {400, 200, 100, 40, 20, 10, 4, 2, 1};
    int value = 0;
    for (int i = 0; i < 9; ++i)
        value += Boxes[i]->isChecked() ? weights[i] : 0;
    // The boxes already show this value, so the text handler is held off instead of setting them a
    // second time.
    LockChmodUpdate = true;
    edChmod->setText(QString::number(value));
    LockChmodUpdate = false;
}

// --- bookmarks -----------------------------------------------------------------------

TfrmBookmarks::TfrmBookmarks(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Bookmarks"));
    auto *layout = new QHBoxLayout(this);
    List = new QListWidget(this);
    layout->addWidget(List, 1);
    auto *side = new QVBoxLayout;
    btnUp = new QPushButton(QStringLiteral("Up"), this);
    btnDown = new QPushButton(QStringLiteral("Down"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *b : {btnUp, btnDown, btnDelete})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(close);
    layout->addLayout(side);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmBookmarks::DeleteSelected);
    // Close goes through reject, so exec returns Rejected even after edits; what the user did is
    // in WorkItems.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(List, &QListWidget::currentRowChanged, this, &TfrmBookmarks::updateButtons);
}

// Rebuilding the list loses the current row, so MoveSelected and DeleteSelected set it again
// afterwards. The buttons are updated outright because no row-change signal comes when no row was
// current before.
void TfrmBookmarks::Fill()
{
    List->clear();
    List->addItems(WorkItems);
    updateButtons();
}

// With three entries, row 0 allows Down and Delete, row 2 allows Up and Delete, and row -1, which
// means no selection, allows nothing.
void TfrmBookmarks::updateButtons()
{
    const int row = List->currentRow();
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row < List->count() - 1);
    btnDelete->setEnabled(row >= 0);
}

// Delta is -1 for up and 1 for down; a move past either end, or with no row chosen, is ignored.
// The swap is made in WorkItems and the list rebuilt from it, then the selection follows the
// entry, so pressing the button again moves the same one further.
void TfrmBookmarks::MoveSelected(int Delta)
{
    const int row = List->currentRow();
    const int to = row + Delta;
    if (row < 0 || to < 0 || to >= WorkItems.size())
        return;
    WorkItems.swapItemsAt(row, to);
    Fill();
    List->setCurrentRow(to);
}

void TfrmBookmarks::DeleteSelected()
{
    const int row = List->currentRow();
    if (row < 0 || row >= WorkItems.size())
        return;
    WorkItems.removeAt(row);
    Fill();
    // The selection stays at the same position, which now holds the following entry, or steps back
    // at the end: deleting row 2 of three leaves two entries, and min(2, 1) selects row 1.
    if (!WorkItems.isEmpty())
        List->setCurrentRow(qMin(row, int(WorkItems.size()) - 1));
}

// --- options -------------------------------------------------------------------------

TfrmOptions::TfrmOptions(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Options"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    auto *general = new QWidget(tabs);
    auto *gl = new QFormLayout(general);
    edListFilter = new QComboBox(general);
    edListFilter->setEditable(true);
    edListFilter->addItems({QStringLiteral("-al"), QStringLiteral("-a")});
    gl->addRow(QStringLiteral("&LIST Filter:"), edListFilter);
    cbOverwritePrompt = new QCheckBox(QStringLiteral("&Display Overwrite prompt"), general);
    cbSafeOverwrite = new QCheckBox(QStringLiteral("&Use safe overwrite"), general);
    gl->addRow(cbOverwritePrompt);
    gl->addRow(cbSafeOverwrite);
    tabs->addTab(general, QStringLiteral("General"));

    auto *transfer = new QGroupBox(QStringLiteral("ASCII Extensions"), tabs);
    auto *tl = new QGridLayout(transfer);
    // The list is kept for the settings it was stored in, but every file
    // travels byte for byte: in ASCII mode servers that store what they
    // receive changed the files' line ends.
    auto *note = new QLabel(QStringLiteral("Every file is transferred in binary mode, exactly as "
                                           "it is on disk, so published files match what a save "
                                           "writes. The extensions below are kept for older "
                                           "settings only and change nothing."),
                            transfer);
    note->setWordWrap(true);
    tl->addWidget(note, 0, 0, 1, 2);
    edExtension = new QLineEdit(transfer);
    lbExtensions = new QListWidget(transfer);
    lbExtensions->setSortingEnabled(true);
    auto *add = new QPushButton(QStringLiteral("Add"), transfer);
    auto *remove = new QPushButton(QStringLiteral("Remove"), transfer);
    tl->addWidget(edExtension, 1, 0);
    tl->addWidget(add, 1, 1);
    tl->addWidget(lbExtensions, 2, 0);
    tl->addWidget(remove, 2, 1, Qt::AlignTop);
    // These controls stay disabled, but SetValues and Values still carry the list, so stored
    // extensions survive a change to the other options.
    for (QWidget *w : std::initializer_list<QWidget *>{edExtension, lbExtensions, add, remove})
        w->setEnabled(false);
    connect(add, &QPushButton::clicked, this, &TfrmOptions::AddExtension);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Deleting a list item also takes it out of the list; without a current item this deletes
        // a null pointer, which does nothing.
        delete lbExtensions->currentItem();
        lbExtensions->setFocus();
    });
    tabs->addTab(transfer, QStringLiteral("Transfer Mode"));

    auto *proxy = new QWidget(tabs);
    auto *pl = new QVBoxLayout(proxy);
    rbNoProxy = new QRadioButton(QStringLiteral("Direct Connection"), proxy);
    rbFtpProxy = new QRadioButton(QStringLiteral("Use FTP Proxy"), proxy);
    rbSocksProxy = new QRadioButton(QStringLiteral("Use SOCKS Proxy"), proxy);
    // Checked before the toggled signals are connected, because ApplyProxyRule uses the two panels
    // and the SOCKS buttons, which do not exist yet at this point.
    rbNoProxy->setChecked(true);
    for (QRadioButton *r : {rbNoProxy, rbFtpProxy, rbSocksProxy}) {
        pl->addWidget(r);
        connect(r, &QRadioButton::toggled, this, &TfrmOptions::ApplyProxyRule);
    }
    pnProxy = new QWidget(proxy);
    auto *fp = new QFormLayout(pnProxy);
    edProxyHost = new QLineEdit(pnProxy);
    edProxyPort = new QLineEdit(QStringLiteral("8000"), pnProxy);
    // Five characters are enough for the highest port, 65535.
    edProxyPort->setMaxLength(5);
    edProxyUser = new QLineEdit(pnProxy);
    edProxyPassword = new QLineEdit(pnProxy);
    edProxyPassword->setEchoMode(QLineEdit::Password);
    cbxProxyType = new QComboBox(pnProxy);
    cbxProxyType->addItems({QStringLiteral("USER user@site"), QStringLiteral("SITE site"),
                            QStringLiteral("OPEN site"), QStringLiteral("USER user@proxyuser@site"),
                            QStringLiteral("Transparent")});
    fp->addRow(QStringLiteral("&Host:"), edProxyHost);
    fp->addRow(QStringLiteral("P&ort:"), edProxyPort);
    fp->addRow(QStringLiteral("U&sername:"), edProxyUser);
    fp->addRow(QStringLiteral("&Password:"), edProxyPassword);
    fp->addRow(QStringLiteral("&Auth Type:"), cbxProxyType);
    pl->addWidget(pnProxy);
    pnSocks = new QWidget(proxy);
    auto *fs = new QFormLayout(pnSocks);
    edSocksHost = new QLineEdit(pnSocks);
    edSocksPort = new QLineEdit(QStringLiteral("1080"), pnSocks);
    edSocksPort->setMaxLength(5);
    edSocksUser = new QLineEdit(pnSocks);
    edSocksPassword = new QLineEdit(pnSocks);
    edSocksPassword->setEchoMode(QLineEdit::Password);
    cbSocksAuth = new QCheckBox(QStringLiteral("Use &Authentication"), pnSocks);
    // Radio buttons with the same parent exclude one another. This pair belongs to pnSocks and the
    // three proxy choices to the page around it, so picking a SOCKS version does not disturb the
    // proxy choice.
    rbSocks4 = new QRadioButton(QStringLiteral("SOCKS &4"), pnSocks);
    rbSocks5 = new QRadioButton(QStringLiteral("SOCKS &5"), pnSocks);
    rbSocks4->setChecked(true);
    fs->addRow(QStringLiteral("&Host:"), edSocksHost);
    fs->addRow(QStringLiteral("P&ort:"), edSocksPort);
    fs->addRow(QStringLiteral("U&sername:"), edSocksUser);
    fs->addRow(QStringLiteral("&Password:"), edSocksPassword);
    fs->addRow(cbSocksAuth);
    auto *versions = new QHBoxLayout;
    versions->addWidget(rbSocks4);
    versions->addWidget(rbSocks5);
    fs->addRow(QStringLiteral("Socks Version:"), versions);
    connect(rbSocks4, &QRadioButton::toggled, this, &TfrmOptions::ApplyProxyRule);
    pl->addWidget(pnSocks);
    pl->addStretch(1);
    tabs->addTab(proxy, QStringLiteral("Proxy"));
    layout->addWidget(okCancel(this));
    ApplyProxyRule();
}

// MatchFixedString ignores letter case, so "TXT" is not added beside "txt". The field is cleared
// even when nothing was added.
void TfrmOptions::AddExtension()
{
    const QString ext = edExtension->text().trimmed();
    if (!ext.isEmpty() && lbExtensions->findItems(ext, Qt::MatchFixedString).isEmpty())
        lbExtensions->addItem(ext);
    edExtension->clear();
    edExtension->setFocus();
}

// Switching radio buttons signals both the one going off and the one going on, so this can run
// twice for one change; it works from the current states alone, and a repeat alters nothing. SOCKS
// 4 also unticks the authentication box, so Values cannot return it as set.
void TfrmOptions::ApplyProxyRule()
{
    pnProxy->setVisible(rbFtpProxy->isChecked());
    pnSocks->setVisible(rbSocksProxy->isChecked());
    if (rbSocks4->isChecked())
        cbSocksAuth->setChecked(false);
    cbSocksAuth->setEnabled(!rbSocks4->isChecked());
}

// ProxyRadio 1 picks the FTP proxy, 2 the SOCKS proxy, and another number the direct connection.
void TfrmOptions::SetValues(const TFtpOptionsFormValues &V)
{
    lbExtensions->clear();
    lbExtensions->addItems(V.Extensions);
    cbOverwritePrompt->setChecked(V.OverwritePrompt);
    cbSafeOverwrite->setChecked(V.SafeOverwrite);
    edListFilter->setEditText(V.ListFilter);
    (V.ProxyRadio == 1   ? rbFtpProxy
     : V.ProxyRadio == 2 ? rbSocksProxy
                         : rbNoProxy)
        ->setChecked(true);
    edProxyHost->setText(V.ProxyHost);
    edProxyPort->setText(V.ProxyPort);
    edProxyUser->setText(V.ProxyUser);
    edProxyPassword->setText(V.ProxyPassword);
    // Held to the five entries of the list: -1 selects the first and 9 the last.
    cbxProxyType->setCurrentIndex(qBound(0, V.ProxyTypeIndex, 4));
    edSocksHost->setText(V.SocksHost);
    edSocksPort->setText(V.SocksPort);
    edSocksUser->setText(V.SocksUser);
    edSocksPassword->setText(V.SocksPassword);
    (V.Socks4 ? rbSocks4 : rbSocks5)->setChecked(true);
    cbSocksAuth->setChecked(V.SocksAuth);
    // Called outright, since a radio button that was already in the right state sends no signal.
    // It comes after the authentication box is set, so a stored tick is cleared again under SOCKS
    // 4.
    ApplyProxyRule();
}

// Uses the same numbers as SetValues, so the result can be fed back to it. The extensions come out
// in the list's sorted order, which may differ from the order they were given in.
TFtpOptionsFormValues TfrmOptions::Values() const
{
    TFtpOptionsFormValues v;
    for (int i = 0; i < lbExtensions->count(); ++i)
        v.Extensions << lbExtensions->item(i)->text();
    v.OverwritePrompt = cbOverwritePrompt->isChecked();
    v.SafeOverwrite = cbSafeOverwrite->isChecked();
    v.ListFilter = edListFilter->currentText();
    v.ProxyRadio = rbFtpProxy->isChecked() ? 1 : rbSocksProxy->isChecked() ? 2 : 0;
    v.ProxyHost = edProxyHost->text();
    v.ProxyPort = edProxyPort->text();
    v.ProxyUser = edProxyUser->text();
    v.ProxyPassword = edProxyPassword->text();
    v.ProxyTypeIndex = cbxProxyType->currentIndex();
    v.SocksHost = edSocksHost->text();
    v.SocksPort = edSocksPort->text();
    v.SocksUser = edSocksUser->text();
    v.SocksPassword = edSocksPassword->text();
    v.SocksAuth = cbSocksAuth->isChecked();
    v.Socks4 = rbSocks4->isChecked();
    return v;
}

// --- installation --------------------------------------------------------------------

void InstallFtpFormDialogs()
{
    SetFtpOptionsDialog([](QWidget *Owner, TFtpOptionsFormValues &Values) {
        TfrmOptions form(Owner);
        form.SetValues(Values);
        if (form.exec() != QDialog::Accepted)
            return false;
        Values = form.Values();
        return true;
    });
    // This is a reference to the shared set of callbacks, so the assignments below change what
    // other callers of RemoteCommandDialogs get.
    TRemoteCommandDialogs &d = RemoteCommandDialogs();
    d.Chmod = [](QString &Value, bool ShowRecursive, bool &Recursive) {
        TfrmChmod form(QApplication::activeWindow());
        form.cbSetRecursively->setVisible(ShowRecursive);
        // An empty Value leaves the 777 that the constructor put in.
        if (!Value.isEmpty())
            form.SetChmod(Value.toInt());
        if (form.exec() != QDialog::Accepted)
            return false;
        Value = form.edChmod->text();
        // When the box was not offered, the answer is false whatever the caller passed in.
        Recursive = ShowRecursive && form.cbSetRecursively->isChecked();
        return true;
    };
    d.Move = [](const QString &Caption, const QString &Label, const QStringList &History,
                QString &Text) {
        QDialog form(QApplication::activeWindow());
        form.setWindowTitle(Caption);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(new QLabel(Label, &form));
        auto *edMoveTo = new QComboBox(&form);
        edMoveTo->setEditable(true);
        edMoveTo->addItems(History);
        // Filling an empty editable combo box puts its first entry into the edit line, so the
        // proposed text has to be set after the history.
        edMoveTo->setEditText(Text);
        edMoveTo->setMinimumWidth(320);
        layout->addWidget(edMoveTo);
        layout->addWidget(okCancel(&form));
        if (form.exec() != QDialog::Accepted)
            return false;
        Text = edMoveTo->currentText();
        return true;
    };
    // Answers 1 for overwrite, 2 for skip, 3 for overwrite all, 4 for skip all, and 0 when none of
    // these buttons closed the box. Escape counts as Skip.
    d.Confirm = [](QWidget *Owner, const QString &Text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), Text,
                        QMessageBox::NoButton, Owner);
        QAbstractButton *overwrite =
            box.addButton(QStringLiteral("&Overwrite"), QMessageBox::YesRole);
        QAbstractButton *all =
            box.addButton(QStringLiteral("Overwrite &All"), QMessageBox::YesRole);
        QAbstractButton *skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::NoRole);
        QAbstractButton *skipAll = box.addButton(QStringLiteral("S&kip All"), QMessageBox::NoRole);
        auto *noConfirm = new QCheckBox(QStringLiteral("Do not show this confirmation"), &box);
        box.setCheckBox(noConfirm);
        // Takes effect at the click, whichever button closes the box afterwards, and a second
        // click turns the prompt on again. The setting changes in memory; nothing is saved here.
        QObject::connect(noConfirm, &QCheckBox::clicked,
                         [](bool On) { FtpSettings.OverwritePrompt = !On; });
        box.setDefaultButton(qobject_cast<QPushButton *>(overwrite));
        box.setEscapeButton(skip);
        box.exec();
        const QAbstractButton *pressed = box.clickedButton();
        return pressed == overwrite ? 1
               : pressed == skip    ? 2
               : pressed == all     ? 3
               : pressed == skipAll ? 4
                                    : 0;
    };
}

} // namespace publishing
