#pragma once

// The "Select Font" dialog: a font-family stack built from favourite
// stacks, the installed fonts with a generic family, and the web-font
// catalogue shipped with the program (no network is needed to choose one).

#include "webtools/pickers/fontstack.h"

#include <QColor>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QWidget;

namespace webtools {

class TfmCssSelectFont : public QDialog {
    Q_OBJECT
public:
    explicit TfmCssSelectFont(QWidget *Owner);

    QString FCode; // the stack in and out
    // The web font last chosen, and the line that loads it.
    QString GoogleFont;
    QString WebFontCode() const;

    // Fills the dialog from FCode (the form's showing).
    void FormShow();

    // The catalogue file (data/webfonts.json beside the program by default).
    static void SetCatalogueFile(const QString &FileName);
    // The favourites file (cssfonts.ini in the settings folder by default).
    static QString FavouritesFile();

    // What the web-font list reports: a family picked, then its styles.
    void PickWebFont(const QString &Family);
    void PickWebFontStyles(const QStringList &Styles);
    void AddFontToStack(const QString &Font);
    void RemoveFontFromStack(const QString &Font);
    void ReadFonts();
    // The colour checked installed fonts are listed in.
    static QColor CheckedFontColor();
    void LoadWebFontList();

    QLineEdit *edFonts;
    QTabWidget *MainTabs;
    QListWidget *cbxPresets, *cbxFonts, *cbxGeneric, *lstWebFonts, *lstStyles;
    QPushButton *btnUp, *btnDown, *btnDelete, *btnAdd, *btnBack, *btnCopy, *btnOK;
    QComboBox *cbxSubset, *cbxSize, *cbxCategory;
    QCheckBox *cbOnlyFavorites, *cbAddGoogleCode;
    QLineEdit *edFilter, *edGoogleCode;
    QWidget *pnlFilter, *pnlBack, *pnlCode;
    QLabel *lbCatalogue;

protected:
    void done(int Result) override;

private:
    void markChecked(QListWidgetItem *Item);
    void showInItsFont(QListWidgetItem *Item);
    void edFontsChange();
    void writeFavourites();
    QStringList favourites() const;
    QList<TWebFont> FCatalogue;
    bool FFilling = false;
};

// The entry points: the stack in FontCode and, on OK, the new one; the
// web-font line in WebFontCode (empty without one).
bool SelectCssFont(QWidget *Owner, QString &FontCode, QString &WebFontCode);
bool SelectFontFamily(QWidget *Owner, QString &FontCode);

} // namespace webtools
