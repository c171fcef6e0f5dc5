#pragma once

// The preferences dialog: a navigator of pages on the left, the page on the
// right. It never touches the settings store itself: showing copies the
// program options into the controls, OK and Apply copy them back, apply what
// follows from them and save everything.

#include "foundation/constants.h"
#include "shell/preferences/colorscheme.h"

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class TSwatchPanel;

class TfmPreferences : public QDialog {
    Q_OBJECT
public:
    explicit TfmPreferences(QWidget *Owner = nullptr);
    ~TfmPreferences() override;

    // The navigator item selected when the dialog last closed (absolute
    // index, for this run of the program).
    static int MemLastPrefPage;

    // "Group - Item" or a top-level name; selects the matching item.
    void SelectPage(const QString &Name);
    QTreeWidgetItem *GetItemByName(const QString &Name) const;
    void ShowPage(const QString &PageName, const QString &TypeName = QString());
    // The page shown, and the document type it shows ("" for none).
    QString CurrentPageName() const;
    QString CurrentTypeName() const { return FTypeName; }
    QWidget *Page(const QString &Name) const { return FPages.value(Name); }

    // Controls from the options; run once when the dialog is first shown.
    void FormShow();
    // OK and Apply: options from the controls, their side effects, saving.
    // False when the settings could not be saved (the user has been told).
    bool Apply();
    void AccountToControls();
    void RefreshFontPanel();

    // ---- Colors page ----
    // Takes copies of the program's highlighters (once per dialog).
    void FillColors();
    void SelectLanguage(int Index);
    void SelectElement(int Index);
    TStyleCopy *GetCurrentStyle();
    bool SaveScheme(const QString &FileName, QString *Error) const;
    // Takes a scheme into the swatches and the copies; an unreadable file
    // changes nothing, and the user is told why.
    bool LoadScheme(const QString &FileName);
    void ApplyBackgroundToAllElements();
    void ApplyStyleToAllLanguages(bool AllStyles);

    // The swatches' colours as the controls hold them, and back.
    foundation::TEditorColors SwatchColors() const;
    void SetSwatchColors(const foundation::TEditorColors &Colors);

    // ---- Document types ----
    bool AddExtension(const QString &Text); // false (and a beep) for a duplicate
    void RemoveExtension();
    // ---- Associations ----
    bool AddAssociation(const QString &Text);
    void SetAllAssociations(bool Checked);
    // ---- Default browser: the stored index and the path it means ----
    void RefillDefaultBrowsers();
    static QString DefaultBrowserPath(int Index, const QStringList &Standard,
                                      const QStringList &Additional);

    QList<THighlighterCopy> ParserArray;
    int CurHighlighter = -1;
    bool FlagNeedAssoc = false;
    bool FlagSelectIndex = true;
    bool ColorsLoaded = false;
    bool LockParser = true;
    bool AssocLoaded = false;
    bool AlreadyUpdatedRemainingCredits = false;
    QStringList TempFileExts; // type name=comma list of extensions
    QWidget *InitialFocusControl = nullptr;
    QFont EditorFont;

    QTreeWidget *Navigator = nullptr;
    QStackedWidget *Notebook = nullptr;
    QLabel *CaptionBar = nullptr;
    QPushButton *btnApply = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    QWidget *buildPage(const QString &Name);
    void addBoundControls(QWidget *Page, const QString &Name);
    void buildNavigator();
    void navigatorChanged();
    void fillAssociations();
    void fillListPages();
    void writeListPages();
    // The account page's Login (false) and Register (true) buttons.
    void startAccountRequest(bool Register);
    void setAccountBusy(const QString &Status);
    template <typename T> T *child(const char *Name) const
    {
        return findChild<T *>(QString::fromLatin1(Name));
    }

    QHash<QString, QWidget *> FPages;
    QString FTypeName;
    bool FShown = false;
    bool FShowTabClose = true;
};

// The dialog's page tree, as its navigator shows it: one page per line, four
// blanks per level.
void FillPreferencesNavigator(QTreeWidget *Navigator);
QString PreferencesPagesText();

// Opens the dialog modally, on Page when given (the remembered page is then
// forgotten), else on the page it was last closed on; FocusControl (an object
// name) then takes the focus.
void ShowPreferences(QWidget *Owner, const QString &Page = QString(),
                     const QString &FocusControl = QString());
// The Account page with the focus in the e-mail box, for a feature that needs
// an account: what the user types goes there, not to the page list.
void ShowAccountPreferences(QWidget *Owner);

} // namespace shell
