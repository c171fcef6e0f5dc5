/*
 * Asks for the title, program path and parameter line of one tool entry and hands them back when
 * they are complete. EditExternalTool fills the public fields, runs the dialog and copies the
 * texts back only after OK. OK passes through accept, which lets CheckAndFinish decide whether the
 * dialog may close.
 */
#include "webtools/externaltools/frmAddTool.h"

#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace webtools {

TfmAddTool::TfmAddTool(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Add Tool"));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edParams = new QLineEdit(this);
    edParams->setObjectName(QStringLiteral("edParams"));
    btnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setToolTip(QStringLiteral("Browse"));
    // Push buttons in a dialog are auto-default; without this, Enter in a field could open the
    // file browser instead of confirming.
    btnBrowse->setAutoDefault(false);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { browse(); });

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btnBrowse);
    auto *form = new QFormLayout;
    // Makes the "&" letter of a label move the focus to its field. The path row needs this, since
    // a form layout sets no buddy for a row that is itself a layout.
    const auto label = [this](const QString &Text, QWidget *Buddy) {
        auto *l = new QLabel(Text, this);
        l->setBuddy(Buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("&Title:"), edName), edName);
    form->addRow(label(QStringLiteral("&Path:"), edPath), pathRow);
    form->addRow(label(QStringLiteral("P&arameters:"), edParams), edParams);
    auto *macros = new QLabel(QStringLiteral("Available Parameters:\n"
                                             "%file - current file\n"
                                             "%dir - folder of current file"),
                              this);
    auto *box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(box, &QDialogButtonBox::accepted, this, &TfmAddTool::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(box, &QDialogButtonBox::helpRequested, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("customizing/tools/command.htm")); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(macros);
    layout->addWidget(box);
    resize(500, sizeHint().height());
}

void TfmAddTool::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    edName->setFocus(Qt::OtherFocusReason);
}

void TfmAddTool::browse()
{
    // Browsing starts in the folder of the path already typed: "/usr/bin/php" opens "/usr/bin". An
    // empty field leaves the choice to the file dialog.
    const QString start = edPath->text().trimmed();
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Browse"), start.isEmpty() ? QString() : QFileInfo(start).path(),
        QStringLiteral("Programs (*)"));
    // Cancelling returns an empty name, which leaves the field as it was.
    if (!file.isEmpty() && QFileInfo::exists(file))
        edPath->setText(QFileInfo(file).absoluteFilePath());
}

bool TfmAddTool::CheckAndFinish()
{
    // Fields holding only blanks count as empty, matching the trimming in EditExternalTool.
    if (edName->text().trimmed().isEmpty() || edPath->text().trimmed().isEmpty()) {
        QApplication::beep();
        foundation::ShowMessage(foundation::NoToolData, foundation::MessageKind::Information);
        edName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Only this exact text is changed; "-f %file" or "%FILE" stays as typed.
    if (edParams->text() == QLatin1String("%file"))
        edParams->setText(QStringLiteral("\"%file\""));
    return true;
}

void TfmAddTool::accept()
{
    if (CheckAndFinish())
        QDialog::accept();
}

// Name, Path and Params are both input and output, and keep their values on Cancel. NameFixed
// leaves the title readable but locked, while ParamsFixed disables the parameter field.
bool EditExternalTool(QWidget *Owner, QString &Name, QString &Path, QString &Params, bool NameFixed,
                      bool ParamsFixed)
{
    TfmAddTool dialog(Owner);
    dialog.edName->setText(Name);
    dialog.edPath->setText(Path);
    dialog.edParams->setText(Params);
    dialog.edName->setReadOnly(NameFixed);
    dialog.edParams->setEnabled(!ParamsFixed);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Name = dialog.edName->text().trimmed();
    Path = dialog.edPath->text().trimmed();
    Params = dialog.edParams->text().trimmed();
    return true;
}

} // namespace webtools
