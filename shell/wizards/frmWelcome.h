#pragma once

// The Configuration Wizard of the first start: the default type of new
// documents, the file types the program opens from the desktop, a workspace
// layout and an interface style, page by page with Back and Next.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace shell {

// The layouts the wizard offers: "Default" first, then every name of the
// layouts folder that has both a ".png" preview and a ".lay" file, other
// than "default" in any case.
QStringList WizardLayoutChoices(const QString &LayoutsFolder);
// Makes the named layout the default one: its ".lay" and ".lmd" become
// "Default.lay" and "Default.lmd". A layout whose ".lay" or ".lmd" is missing
// or empty is not copied at all. Above 120 dots per inch the toolbars are
// switched to small icons. False when nothing was copied.
bool CopyLayoutAsDefault(const QString &LayoutsFolder, const QString &Name, int Dpi,
                         QString *Error = nullptr);

// The interface style number of each radio button, in page order.
inline constexpr int kWizardStyles[] = {0, 2, 4, 5, 6, 7};

class TfmWelcome : public QDialog {
    Q_OBJECT
public:
    // Pages, in the order they show.
    enum { pgWelcome, pgFileType, pgAssoc, pgLayout, pgStyle, pgFinish, pgCount };

    explicit TfmWelcome(QWidget *Parent = nullptr);

    QStackedWidget *Notebook;
    QLabel *lbTitle;
    QPushButton *btnBack, *btnNext, *btnSkip;
    QLabel *Image;
    QComboBox *cbxDocType;
    QListWidget *lvAssoc;
    QLineEdit *edFileAssoc;
    QPushButton *btnFileAssocAdd, *btnAssocSelect, *btnAssocDeselect;
    QComboBox *cbxLayouts;
    QLabel *imgPreview;
    QList<QRadioButton *> StyleButtons; // rbIfFlatBlue ... rbIfClassicFlat
    bool FlagNeedAssoc = false;

    // Whether the program handles an extension now; the desktop is asked
    // unless a test answers.
    std::function<bool(const QString &Extension)> IsAssociated;

    // What showing does: the fields from the options.
    void FormShow();
    void UpdateStrings();
    void ShowPage(int Page);
    int Page() const;
    void Next();
    void Back();
    // Adds the extension typed in the edit; false (with a beep) when it is
    // not a valid extension.
    bool AddAssociation();
    void SetAllAssociations(bool Checked);
    // The last page's Next: writes the choices.
    void Finish();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void layoutChanged();
    QStringList FCaptions;
    bool FShown = false;
};

// The main window's first-run step.
void RunWelcomeWizard(QWidget *Parent);

} // namespace shell
