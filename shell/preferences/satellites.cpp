/*
 * Lets the user edit a folder mapping, a pair of labelled texts, or the custom highlighter script
 * of a language. The first two work on copies: EditFolderMapping and InputQuery2 fill a dialog on
 * the stack, run it, and write the texts back to the caller's strings only after OK. The script
 * dialog has no such step: what the user changes in its path box goes at once into
 * foundation::ParserList, and Close keeps it. Its language list and FCopies share row numbers, so
 * the current row picks both the table entry and the rules to save.
 */
#include "shell/preferences/satellites.h"

#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"
#include "shell/preferences/colorscheme.h"
#include "shell/services.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

// Changes both strings in place. "C:/www" with an empty web path becomes "C:/www/" and "/";
// running it again on that result changes nothing.
void NormalizeFolderMapping(QString &LocalPath, QString &WebPath)
{
    if (LocalPath.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive)) {
        // The "|" has to go before the slash test below: "ftp::site|" turns into "ftp::site/",
        // where the test alone would give "ftp::site|/".
        if (LocalPath.endsWith(QLatin1Char('|')))
            LocalPath.chop(1), LocalPath += QLatin1Char('/');
        if (!LocalPath.endsWith(QLatin1Char('/')))
            LocalPath += QLatin1Char('/');
    } else if (!LocalPath.endsWith(QLatin1Char('/'))) {
        LocalPath += QLatin1Char('/');
    }
    if (!WebPath.endsWith(QLatin1Char('/')))
        WebPath += QLatin1Char('/');
}

namespace {

// Shared by the mapping and the two-field dialogs. The box is a child of Dialog, which deletes it,
// and its buttons end exec() with Accepted or Rejected, the result the callers test.
QDialogButtonBox *okCancel(QDialog *Dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return box;
}

} // namespace

TfmAddMapping::TfmAddMapping(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmAddMapping"));
    setWindowTitle(QStringLiteral("Add Folder Mapping"));
    edFileSystem = new QLineEdit(this);
    edFileSystem->setObjectName(QStringLiteral("edFileSystem"));
    edWebServer = new QLineEdit(this);
    edWebServer->setObjectName(QStringLiteral("edWebServer"));
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setToolTip(QStringLiteral("Local Folder"));
    btnFTP = new QPushButton(QStringLiteral("FTP"), this);
    btnFTP->setToolTip(QStringLiteral("FTP Folder"));
    // Checked once, when the dialog is built: a hook installed while it is open does not enable
    // the button.
    btnFTP->setEnabled(bool(Hooks().Publishing.BrowseFtpFolder));
    auto *row = new QHBoxLayout;
    row->addWidget(edFileSystem, 1);
    row->addWidget(btnBrowse);
    row->addWidget(btnFTP);
    auto *form = new QFormLayout;
    auto *path = new QLabel(QStringLiteral("&Local or FTP Path:"), this);
    path->setBuddy(edFileSystem);
    form->addRow(path, row);
    form->addRow(QStringLiteral("&Web Server Path:"), edWebServer);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
    resize(520, sizeHint().height());
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        // Cancel returns an empty string, so the path typed before stays.
        const QString folder = QFileDialog::getExistingDirectory(this, foundation::strSelectWWWRoot,
                                                                 edFileSystem->text());
        if (!folder.isEmpty())
            edFileSystem->setText(folder);
        edFileSystem->setFocus();
    });
    connect(btnFTP, &QPushButton::clicked, this, [this] {
        QString folder;
        // The hook starts with an empty folder, not with the text in the box, and its answer is
        // used only when it returns true. The test for an empty hook is repeated here because
        // calling an empty std::function throws.
        if (const auto &browse = Hooks().Publishing.BrowseFtpFolder; browse && browse(folder))
            edFileSystem->setText(folder);
        edFileSystem->setFocus();
    });
}

bool EditFolderMapping(QWidget *Owner, QString &LocalPath, QString &WebPath)
{
    TfmAddMapping dialog(Owner);
    dialog.edFileSystem->setText(LocalPath);
    dialog.edWebServer->setText(WebPath);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK, so the caller's strings are untouched on Cancel. Normalising comes
    // last and works on the caller's strings; the dialog never shows the added slashes.
    LocalPath = dialog.edFileSystem->text();
    WebPath = dialog.edWebServer->text();
    NormalizeFolderMapping(LocalPath, WebPath);
    return true;
}

// The labels stay empty here; InputQuery2 sets them and the title before it shows the dialog.
TfmInputQuery2::TfmInputQuery2(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmInputQuery2"));
    setWindowTitle(QStringLiteral("Input"));
    lbField1 = new QLabel(this);
    edField1 = new QLineEdit(this);
    edField1->setObjectName(QStringLiteral("edField1"));
    lbField2 = new QLabel(this);
    edField2 = new QLineEdit(this);
    edField2->setObjectName(QStringLiteral("edField2"));
    lbField1->setBuddy(edField1);
    lbField2->setBuddy(edField2);
    auto *layout = new QVBoxLayout(this);
    // The casts give the braced list a single element type; a mix of QLabel and QLineEdit pointers
    // would not compile.
    for (QWidget *w : {static_cast<QWidget *>(lbField1), static_cast<QWidget *>(edField1),
                       static_cast<QWidget *>(lbField2), static_cast<QWidget *>(edField2)})
        layout->addWidget(w);
    layout->addWidget(okCancel(this));
    resize(420, sizeHint().height());
}

// Mind the parameter order: Value2 comes before Value1, yet Value1 belongs to the first field
// under Label1 and Value2 to the second under Label2. Both are QString references, so swapped
// arguments compile without a word.
bool InputQuery2(QWidget *Owner, const QString &Caption, const QString &Label1, QString &Value2,
                 QString &Value1, const QString &Label2)
{
    TfmInputQuery2 dialog(Owner);
    dialog.setWindowTitle(Caption);
    dialog.lbField1->setText(Label1);
    dialog.lbField2->setText(Label2);
    dialog.edField1->setText(Value1);
    dialog.edField2->setText(Value2);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value1 = dialog.edField1->text();
    Value2 = dialog.edField2->text();
    return true;
}

// ---------------------------------------------------------------------------

QString TfmCustomScript::CustomScript(const QString &Language)
{
    for (const foundation::TParserData &p : std::as_const(foundation::ParserList))
        if (p.ParserName == Language)
            return p.CustomParser;
    // No entry of that name gives the same empty result as an entry without a custom script.
    return QString();
}

// Writes to every entry with this exact, case-sensitive name, while CustomScript reads the first
// one. An unknown name changes nothing, and an empty Path clears the custom script.
void TfmCustomScript::SetCustomScript(const QString &Language, const QString &Path)
{
    for (foundation::TParserData &p : foundation::ParserList)
        if (p.ParserName == Language)
            p.CustomParser = Path;
}

// FCopies is a reference, so the caller's list must outlive the dialog and keep its order and size
// while it is open.
TfmCustomScript::TfmCustomScript(QWidget *Owner, const QList<THighlighterCopy> &Copies,
                                 int Selected)
    : QDialog(Owner), FCopies(Copies)
{
    setObjectName(QStringLiteral("fmCustomScript"));
    setWindowTitle(QStringLiteral("Custom Highlighter Scripts"));
    lbLanguages = new QListWidget(this);
    lbLanguages->setObjectName(QStringLiteral("lbLanguages"));
    // Added in list order: row n of the list is FCopies[n], which the handlers below rely on.
    for (const THighlighterCopy &c : Copies)
        lbLanguages->addItem(c.Name);
    const QString help = foundation::ProductURLs.strURLHelp +
                         QStringLiteral("customizing/parsers/parsers_intro.htm");
    auto *warning = new QLabel(
        QStringLiteral("<b>Warning!</b> This feature is for advanced users only. Errors in "
                       "highlighter script can make program unstable or unusable. More info is "
                       "provided in the <a href=\"%1\">help file</a>.")
            .arg(help),
        this);
    warning->setWordWrap(true);
    // A QLabel does not open links itself by default; it only emits this signal, and the shell's
    // OpenUrl service, when set, does the opening.
    connect(warning, &QLabel::linkActivated, this, [](const QString &Url) {
        if (foundation::ShellServices().OpenUrl)
            foundation::ShellServices().OpenUrl(Url);
    });
    auto *step1 = new QGroupBox(QStringLiteral("Step 1 - Save Original Script"), this);
    lbInfo = new QLabel(step1);
    btnSave = new QPushButton(QStringLiteral("Save Original Script..."), step1);
    auto *s1 = new QVBoxLayout(step1);
    s1->addWidget(lbInfo);
    s1->addWidget(btnSave, 0, Qt::AlignLeft);
    auto *step2 = new QGroupBox(QStringLiteral("Step 2 - Select Custom Script"), this);
    edCustomFile = new QLineEdit(step2);
    edCustomFile->setObjectName(QStringLiteral("edCustomFile"));
    btnBrowse = new QPushButton(QStringLiteral("..."), step2);
    auto *s2 = new QVBoxLayout(step2);
    auto *fileLabel = new QLabel(QStringLiteral("&Highlighter Script File:"), step2);
    fileLabel->setBuddy(edCustomFile);
    s2->addWidget(fileLabel);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edCustomFile, 1);
    fileRow->addWidget(btnBrowse);
    s2->addLayout(fileRow);
    s2->addWidget(
        new QLabel(QStringLiteral("Restart the program for settings to take effect."), step2));
    auto *right = new QVBoxLayout;
    right->addWidget(warning);
    right->addWidget(step1);
    right->addWidget(step2);
    right->addStretch(1);
    // Close has the reject role, so the dialog always ends through reject(). That undoes nothing,
    // as the paths are already stored.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Help | QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [help] {
        if (foundation::ShellServices().OpenUrl)
            foundation::ShellServices().OpenUrl(help);
    });
    auto *top = new QHBoxLayout;
    top->addWidget(lbLanguages);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    resize(640, 400);

    connect(lbLanguages, &QListWidget::currentRowChanged, this, [this] { languageChanged(); });
    // Stores the path on each keystroke, without outer blanks. FFilling keeps out the setText of
    // languageChanged, which would otherwise write a path back merely because a row was selected.
    connect(edCustomFile, &QLineEdit::textChanged, this, [this](const QString &Text) {
        if (!FFilling && lbLanguages->currentRow() >= 0)
            SetCustomScript(FCopies[lbLanguages->currentRow()].Name, Text.trimmed());
    });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (lbLanguages->currentRow() < 0)
            return;
        const QString name = QFileDialog::getSaveFileName(
            this, QString(), QString(), QStringLiteral("Highlighter Script (*.xs)"));
        if (name.isEmpty())
            return;
        QString error;
        // The ending is added only when missing in any case: "my" is saved as "my.xs", while
        // "MY.XS" stays as it is.
        if (!SaveOriginalScript(name.endsWith(QLatin1String(".xs"), Qt::CaseInsensitive)
                                    ? name
                                    : name + QStringLiteral(".xs"),
                                &error))
            foundation::ShowMessage(
                QStringLiteral("The script could not be saved to %1: %2").arg(name, error),
                foundation::MessageKind::Error);
    });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(
            this, QString(), platform::programFolder() + QStringLiteral("/data/hscripts/"),
            QStringLiteral("Highlighter Script (*.xs)"));
        // setText fires textChanged, and that handler stores the path; nothing else has to be
        // saved here.
        if (!name.isEmpty())
            edCustomFile->setText(name);
    });
    // A Selected outside the list falls back to the first row. The signals are connected by now,
    // so a change of row already fills the controls; the direct call after it covers the case
    // where the row does not change, and filling twice does no harm.
    lbLanguages->setCurrentRow(Selected >= 0 && Selected < Copies.size() ? Selected : 0);
    languageChanged();
}

void TfmCustomScript::languageChanged()
{
    const int row = lbLanguages->currentRow();
    // An empty list has current row -1, so the controls stay as they were built.
    if (row < 0 || row >= FCopies.size())
        return;
    const THighlighterCopy &c = FCopies[row];
    FFilling = true;
    edCustomFile->setText(CustomScript(c.Name));
    FFilling = false;
    // Decided by the tag of the copy, not by the path box: typing or clearing a path here does not
    // switch the button.
    const bool custom = c.Tag == 1;
    btnSave->setEnabled(!custom);
    lbInfo->setText(custom ? QStringLiteral("Remove custom script and restart program first.")
                           : QStringLiteral("Create custom script by editing the original."));
}

// Without a valid row it returns false before touching the file and leaves Error as it was.
bool TfmCustomScript::SaveOriginalScript(const QString &FileName, QString *Error) const
{
    const int row = lbLanguages->currentRow();
    if (row < 0 || row >= FCopies.size())
        return false;
    // Lines are joined by CR LF with none after the last: the rules "a" and "b" give four bytes.
    const QByteArray bytes = FCopies[row].Rules.join(QStringLiteral("\r\n")).toUtf8();
    return platform::writeFileChecked(FileName, bytes, Error);
}

} // namespace shell
