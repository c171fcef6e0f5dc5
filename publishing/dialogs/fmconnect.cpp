/*
 * Builds the form in which the data of an FTP connection is typed, and serves it in two ways: as
 * quick connect, prefilled from a memory that lasts for the run, and as the editor of a site's
 * settings. A caller fills the form with SetQuick or SetValues, runs it modally and, only after
 * OK, takes the result from Values. Both ways go through ConfirmAndAccept, which repairs the port
 * and the label before the dialog closes. While code rather than the user fills the fields,
 * Updating is set, so that a key file put in does not ask for its phrase.
 */
#include "publishing/dialogs/fmconnect.h"

#include "foundation/stringsu.h"
#include "publishing/dialogs/ftpdialogs.h"
#include "publishing/sftp/sshkeys.h"
#include "shell/datamodule/mz_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>

#include <algorithm>
#include <memory>

namespace publishing {

namespace {

// What quick connect remembers for the run; never the password.
struct TQuickMemory {
    // False until a first OK with a numeric port; SetQuick then leaves the form's own defaults
    // alone.
    bool Has = false;
    TFtpServerType ServerType = fstFTP;
    QString Host, User, KeyFile;
    // 0 means no port to restore: the default of the server type stays in the box.
    int Port = 0;
    bool Passive = true;
};

// Returned by reference to one object shared by all callers, so assigning through it changes what
// the next quick connect shows.
TQuickMemory &quickMemory()
{
    static TQuickMemory memory;
    return memory;
}

// Takes a combo index, which is used as a TFtpServerType throughout. Plain FTP and FTPES both fall
// to the default case, 21.
int defaultPort(int Type)
{
    switch (Type) {
    case fstSFTP:
        return 22;
    case fstFTPSImplicit:
        return 990;
    default:
        return 21;
    }
}

// The port box refuses typed characters other than digits, like a number-only
// edit box: a pasted text still gets in, and OK's own check answers for it.
class TTypedDigitsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key. "7" passes and "a" is dropped; Backspace passes because its
    // text is not printable, and Ctrl, Alt and Meta combinations pass so that shortcuts such as
    // paste keep working.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(Event);
            const QString text = key->text();
            const bool shortcut =
                key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (!shortcut && !text.isEmpty() && text.at(0).isPrint() &&
                !std::all_of(text.begin(), text.end(),
                             [](QChar c) { return c >= u'0' && c <= u'9'; }))
                return true;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

} // namespace

TfrmConnect::TfrmConnect(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Connect"));
    auto *form = new QFormLayout(this);
    edLabel = new QLineEdit(this);
    edHost = new QLineEdit(this);
    edPort = new QLineEdit(QStringLiteral("21"), this);
    edPort->setMaxLength(5);
    edPort->installEventFilter(new TTypedDigitsOnly(edPort));
    cbxServerType = new QComboBox(this);
    // The index of an item is cast to TFtpServerType and back, so the order here must follow that
    // enum.
    cbxServerType->addItems({QStringLiteral("FTP"), QStringLiteral("SFTP (SSH)"),
                             QStringLiteral("FTPS (TLS/SSL)"), QStringLiteral("FTPES (TLS/SSL)")});
    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    cbPassive = new QCheckBox(QStringLiteral("P&assive Mode"), this);
    cbPassive->setChecked(true);
    edInitialDir = new QLineEdit(this);
    edKeyFile = new QLineEdit(this);
    btnBrowse = new QPushButton(foundation::strBrowse, this);
    cbRememberDir = new QCheckBox(QStringLiteral("&Remember Last Directory"), this);
    cbRememberDir->setChecked(true);
    lbTip = new QLabel(QStringLiteral("Quick Connect does not save FTP site info. To avoid "
                                      "re-entering the data, add FTP site."),
                       this);
    lbTip->setWordWrap(true);
    lbTip->hide();
    // The caption is made by hand because SetQuick has to hide it together with its field; addRow
    // sets the buddy itself only when it is given a string.
    auto *labelCaption = new QLabel(QStringLiteral("&Label:"), this);
    labelCaption->setBuddy(edLabel);
    form->addRow(labelCaption, edLabel);
    FLabelRow[0] = labelCaption;
    FLabelRow[1] = edLabel;
    form->addRow(QStringLiteral("&Host:"), edHost);
    form->addRow(QStringLiteral("P&ort:"), edPort);
    form->addRow(QStringLiteral("&Server Type:"), cbxServerType);
    form->addRow(QStringLiteral("&Username:"), edUser);
    form->addRow(QStringLiteral("&Password:"), edPassword);
    form->addRow(QString(), cbPassive);
    form->addRow(QStringLiteral("&Initial Dir:"), edInitialDir);
    auto *key = new QHBoxLayout;
    key->addWidget(edKeyFile, 1);
    key->addWidget(btnBrowse);
    form->addRow(QStringLiteral("Key File:"), key);
    form->addRow(QString(), cbRememberDir);
    form->addRow(lbTip);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    btnOK->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // Goes to ConfirmAndAccept and not straight to accept, so the fields are repaired before a
    // caller reads them.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmConnect::ConfirmAndAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A port the user typed stays when the type changes (a server on 21922
    // picked as FTPES went to port 21); a type's default follows the type.
    auto shownType = std::make_shared<int>(cbxServerType->currentIndex());
    // shownType holds the type before the change, which the signal does not give. From FTP with 21
    // to SFTP: 21 is the default of the old type, so the box becomes 22. An empty box gets the new
    // default too.
    connect(cbxServerType, &QComboBox::currentIndexChanged, this, [this, shownType](int Index) {
        const QString port = edPort->text().trimmed();
        if (port.isEmpty() || port == QString::number(defaultPort(*shownType)))
            edPort->setText(QString::number(defaultPort(Index)));
        *shownType = Index;
        updateEnabling();
    });
    connect(edHost, &QLineEdit::textChanged, this, &TfrmConnect::updateEnabling);
    connect(edLabel, &QLineEdit::textChanged, this, &TfrmConnect::updateEnabling);
    connect(cbRememberDir, &QCheckBox::toggled, this, &TfrmConnect::updateEnabling);
    // A protected key asks for its phrase as soon as it is chosen.
    connect(edKeyFile, &QLineEdit::textChanged, this, [this](const QString &File) {
        if (!Updating && QFileInfo(File).isFile())
            KeyPassPhrase = CheckKeyFilePassPhrase(File, KeyPassPhrase);
    });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), edKeyFile->text(),
                                                          QStringLiteral("All files (*)"));
        if (!file.isEmpty())
            edKeyFile->setText(file);
    });
    updateEnabling();
}

void TfrmConnect::updateEnabling()
{
    const bool sftp = cbxServerType->currentIndex() == fstSFTP;
    cbPassive->setEnabled(!sftp);
    edKeyFile->setEnabled(sftp);
    btnBrowse->setEnabled(sftp);
    // A remembered directory takes the place of a typed one. Where the box is hidden the field
    // stays usable; isHidden tells this even before the dialog is shown, when isVisible is false
    // for every widget in it.
    edInitialDir->setEnabled(!cbRememberDir->isChecked() || cbRememberDir->isHidden());
    btnOK->setEnabled(!edHost->text().trimmed().isEmpty());
}

void TfrmConnect::SetQuick()
{
    setWindowTitle(shell::strFtpQuickConnect);
    btnOK->setText(shell::strFtpConnect);
    cbRememberDir->setChecked(false);
    for (QWidget *w : FLabelRow)
        w->hide();
    cbRememberDir->hide();
    lbTip->show();
    const TQuickMemory &m = quickMemory();
    const QScopedValueRollback<bool> filling(Updating, true);
    if (m.Has) {
        // Set before the port, since the type's change handler may write a default port into the
        // box.
        cbxServerType->setCurrentIndex(m.ServerType);
        edHost->setText(m.Host);
        if (m.Port != 0)
            edPort->setText(QString::number(m.Port));
        edUser->setText(m.User);
        edKeyFile->setText(m.KeyFile);
        cbPassive->setChecked(m.Passive);
    }
    updateEnabling();
}

void TfrmConnect::SetValues(const TFtpSiteFormValues &V)
{
    // Keeps the stored key file from asking for a phrase while it is filled in; the stored phrase
    // is set below.
    const QScopedValueRollback<bool> filling(Updating, true);
    edLabel->setText(V.Label);
    edHost->setText(V.Host);
    // An out-of-range type is clamped to the four items. The port must come after it: a stored
    // port 21 for SFTP, put in first, would be taken for FTP's default and turned into 22.
    cbxServerType->setCurrentIndex(qBound(0, int(V.ServerType), 3));
    edPort->setText(QString::number(V.Port));
    edUser->setText(V.User);
    edPassword->setText(V.Password);
    cbPassive->setChecked(V.Passive);
    edInitialDir->setText(V.InitialDir);
    cbRememberDir->setChecked(V.RememberDir);
    edKeyFile->setText(V.KeyFile);
    KeyPassPhrase = V.KeyPassPhrase;
    updateEnabling();
}

// Host is trimmed, while the user name and password are taken exactly as typed. The key phrase has
// no field of its own and comes from the member.
TFtpSiteFormValues TfrmConnect::Values() const
{
    TFtpSiteFormValues v;
    v.Label = edLabel->text();
    v.Host = edHost->text().trimmed();
    v.Port = edPort->text().toInt();
    v.ServerType = TFtpServerType(cbxServerType->currentIndex());
    v.User = edUser->text();
    v.Password = edPassword->text();
    v.Passive = cbPassive->isChecked();
    v.InitialDir = edInitialDir->text();
    v.RememberDir = cbRememberDir->isChecked();
    v.KeyFile = edKeyFile->text();
    v.KeyPassPhrase = KeyPassPhrase;
    return v;
}

void TfrmConnect::ConfirmAndAccept()
{
    // Judged before the box is corrected: an empty port, or one such as "21x" that was pasted in,
    // becomes 21 and the dialog still closes, but the quick connect memory keeps its former
    // content.
    const QString port = edPort->text();
    bool digits = !port.isEmpty();
    for (QChar c : port)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits)
        edPort->setText(QStringLiteral("21"));
    // An empty label takes the host's text, also in quick connect, where the label is hidden.
    if (edLabel->text().isEmpty())
        edLabel->setText(edHost->text());
    if (digits) {
        TQuickMemory &m = quickMemory();
        m.Has = true;
        m.ServerType = TFtpServerType(cbxServerType->currentIndex());
        m.Host = edHost->text();
        m.Port = edPort->text().toInt();
        m.User = edUser->text();
        m.KeyFile = edKeyFile->text();
        m.Passive = cbPassive->isChecked();
    }
    accept();
}

// Puts back the initial state, with Has false, so the next quick connect opens with empty host and
// user fields.
void ForgetQuickConnect()
{
    quickMemory() = TQuickMemory();
}

// Connection may prefill the form as "host:port"; without a usable port it is ignored. Values is
// written only on OK and is left untouched on Cancel.
bool ShowQuickConnect(QWidget *Owner, TFtpSiteFormValues &Values, const QString &Connection)
{
    TfrmConnect form(Owner);
    form.SetQuick();
    // The last colon splits the text: in "ftp.test:2121" it is at 8, giving host "ftp.test" and
    // port 2121. A colon at the start, a port that is not a number, or one of 0 or less leaves the
    // form as remembered.
    const int colon = Connection.lastIndexOf(QLatin1Char(':'));
    bool isPort = false;
    const int port = colon > 0 ? Connection.mid(colon + 1).toInt(&isPort) : 0;
    if (isPort && port > 0) {
        const QString host = Connection.left(colon);
        // When host and port both match the remembered ones, the remembered user name stays.
        if (form.edHost->text().trimmed() != host || form.edPort->text().toInt() != port) {
            // The run's memory is of another server: its user name is not this one's.
            const QScopedValueRollback<bool> filling(form.Updating, true);
            form.edHost->setText(host);
            form.edPort->setText(QString::number(port));
            form.edUser->clear();
        }
    }
    if (form.exec() != QDialog::Accepted)
        return false;
    Values = form.Values();
    return true;
}

void InstallFtpDialogs()
{
    InstallFtpFormDialogs();
    // The handler makes a new form for each call and skips SetQuick, so the label and the remember
    // box stay shown. Values goes in as the start content and is replaced only on OK.
    SetFtpSiteDialog([](QWidget *Owner, TFtpSiteFormValues &Values, bool) {
        TfrmConnect form(Owner);
        form.setWindowTitle(shell::strFtpConnSettings);
        form.btnOK->setText(shell::strFtpSave);
        form.SetValues(Values);
        if (form.exec() != QDialog::Accepted)
            return false;
        Values = form.Values();
        return true;
    });
}

} // namespace publishing
