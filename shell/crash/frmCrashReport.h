#pragma once

// The crash report window: the reports the last run left (or the one just
// written), one at a time, with Copy to Clipboard and Open Folder. The text is
// what the file holds, with function names made readable.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace foundation {
class TCustomImageList;
class TKvBitBtn;
} // namespace foundation

namespace shell {

class TfmCrashReport : public QDialog {
public:
    explicit TfmCrashReport(const QStringList &Files, QWidget *Parent = nullptr);

    // Shows the report at Index of the files given.
    void ShowReport(int Index);
    QString ReportText() const;
    // Puts the shown report on the clipboard.
    void CopyToClipboard();

    QComboBox *cbReports = nullptr;
    QLabel *lbIntro = nullptr;
    QPlainTextEdit *mmReport = nullptr;
    foundation::TKvBitBtn *btnCopy = nullptr;
    foundation::TKvBitBtn *btnFolder = nullptr;
    foundation::TKvBitBtn *btnClose = nullptr;

private:
    QStringList FFiles;
    foundation::TCustomImageList *FImages = nullptr;
};

// The introduction to a report, from the kind its file name gives.
QString CrashReportIntro(const QString &File);

} // namespace shell
