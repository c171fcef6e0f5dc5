/*
 * Shows saved crash reports in a dialog, one at a time. The constructor builds the widgets,
 * connects the signals and then opens the last file of the list. ShowReport keeps the combo box,
 * the introduction and the text in step, and a choice made in the combo box comes back to it
 * through currentIndexChanged. Copying reads the text box and not the file, so the clipboard gets
 * what is on the screen.
 */
#include "shell/crash/frmCrashReport.h"

#include "foundation/KvBitBtn.h"
#include "foundation/KvImageList.h"
#include "foundation/proclib.h"
#include "platform/CrashReporter.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace shell {

namespace {

// The values are positions in FImages, so their order must match the order of the Add calls in the
// constructor.
enum TReportImage { riCopy, riFolder, riClose };

QPixmap themed(QWidget *w, const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon =
        QIcon::fromTheme(QString::fromLatin1(name), w->style()->standardIcon(fallback));
    return icon.pixmap(16, 16);
}

} // namespace

// Only the file name decides the wording; the folder is dropped first, and a name with no known
// prefix gets the general sentence.
QString CrashReportIntro(const QString &File)
{
    QString name = QFileInfo(File).fileName();
    // The prefix comes off first so that the kind behind it can be read: new-freeze-1.txt is
    // judged as freeze-1.txt.
    if (name.startsWith(QLatin1String("new-")))
        name = name.mid(4);
    if (name.startsWith(QLatin1String("freeze-")))
        return QStringLiteral("The program stopped answering and this report of what it was "
                              "doing was written.");
    if (name.startsWith(QLatin1String("exception-")))
        return QStringLiteral("An error the program did not expect was met and this report was "
                              "written.");
    return QStringLiteral("The program ended unexpectedly and this report was written.");
}

TfmCrashReport::TfmCrashReport(const QStringList &Files, QWidget *Parent)
    : QDialog(Parent), FFiles(Files)
{
    setObjectName(QStringLiteral("fmCrashReport"));
    setWindowTitle(QStringLiteral("Crash Report"));
    resize(760, 520);
    auto *layout = new QVBoxLayout(this);
    lbIntro = new QLabel(this);
    lbIntro->setWordWrap(true);
    layout->addWidget(lbIntro);
    cbReports = new QComboBox(this);
    // The box is filled before currentIndexChanged is connected, so the index that moves to 0 with
    // the first item loads no report.
    for (const QString &f : Files)
        cbReports->addItem(QFileInfo(f).fileName(), f);
    // With a single file the box is hidden but still holds the path, which Open Folder takes from
    // its current item.
    cbReports->setVisible(Files.size() > 1);
    layout->addWidget(cbReports);
    mmReport = new QPlainTextEdit(this);
    mmReport->setReadOnly(true);
    mmReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(mmReport, 1);

    FImages = new foundation::TCustomImageList(this);
    FImages->Add(themed(this, "edit-copy", QStyle::SP_FileIcon));
    FImages->Add(themed(this, "folder-open", QStyle::SP_DirOpenIcon));
    FImages->Add(themed(this, "window-close", QStyle::SP_DialogCloseButton));
    auto button = [this](const QString &caption, int image) {
        auto *b = new foundation::TKvBitBtn(this);
        b->setText(caption);
        b->SetImages(FImages);
        b->SetImageIndex(image);
        return b;
    };
    btnCopy = button(QStringLiteral("&Copy to Clipboard"), riCopy);
    btnFolder = button(QStringLiteral("&Open Folder"), riFolder);
    btnClose = button(QStringLiteral("Close"), riClose);
    btnClose->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Nothing was sent anywhere."), this), 1);
    row->addWidget(btnCopy);
    row->addWidget(btnFolder);
    row->addWidget(btnClose);
    layout->addLayout(row);

    connect(cbReports, &QComboBox::currentIndexChanged, this, [this](int i) { ShowReport(i); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    connect(btnFolder, &QPushButton::clicked, this, [this] {
        const QString file = cbReports->currentData().toString();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // An empty list gives -1 here, which ShowReport turns away, so the dialog then opens with no
    // text.
    ShowReport(Files.size() - 1); // the newest
}

void TfmCrashReport::ShowReport(int Index)
{
    if (Index < 0 || Index >= FFiles.size())
        return;
    // Moving the box emits currentIndexChanged, which enters ShowReport again with the same index;
    // that inner call finds the box in place, so the nesting stops there.
    if (cbReports->currentIndex() != Index)
        cbReports->setCurrentIndex(Index);
    const QString file = FFiles.at(Index);
    lbIntro->setText(CrashReportIntro(file) + QStringLiteral(" It is kept in ") +
                     QFileInfo(file).absolutePath() +
                     QStringLiteral(". Copy it to pass it on, with a word on what you were "
                                    "doing."));
    mmReport->setPlainText(platform::readCrashReport(file));
}

QString TfmCrashReport::ReportText() const
{
    return mmReport->toPlainText();
}

void TfmCrashReport::CopyToClipboard()
{
    foundation::SetClipboardText(ReportText());
}

} // namespace shell
