#pragma once

// Building blocks of the preferences pages: the navigator's tree, list views
// with their common buttons, the swatches and the small tool editor.

#include "foundation/constants.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

namespace shell {

class TSwatchPanel;

namespace prefui {

extern const QString kSep;       // between a group and its item in a page name
extern const QString kFileParam; // the fixed parameters of a browser

// Groups and their items in order; a group without items is a page itself.
const QList<QPair<QString, QStringList>> &navigatorTree();

// The four standard browser rows, and the option each row's path lives in.
QStringList standardBrowserNames();
QString *standardBrowserPath(foundation::TToolsOptions &T, int Row);

QTreeWidget *makeListView(QWidget *Parent, const char *Name, const QStringList &Columns);
QPushButton *button(QWidget *Parent, const QString &Caption, const char *Name = nullptr);

// A list view with Delete (and Move Up, Move Down) on its right, enabled
// only while a row is focused; callers put their own buttons first.
struct TListPage {
    QTreeWidget *View;
    QVBoxLayout *Buttons;
};
// The Delete key in the list removes the selected row as the button does.
TListPage listWithButtons(QWidget *Page, QVBoxLayout *Layout, QTreeWidget *View, bool Moves);
// The Delete key in View (not in an editor inside it) runs Remove.
void onDeleteKey(QWidget *View, std::function<void()> Remove);
// Button is enabled only while View has a focused row.
void enableWithRow(QTreeWidget *View, QPushButton *Button);
// Enter in Box runs OnEnter and goes no further: it does not close the dialog.
void keepEnter(QLineEdit *Box, std::function<void()> OnEnter);
// "&Add..." and an edit button (and a double-click when asked) on a
// two-column list: Ask edits caption and value, empty for a new row; a row
// is added or changed only when it answers true. Then After runs.
void addEditButtons(const TListPage &List, const QString &EditCaption, bool DoubleClick,
                    std::function<bool(QString &Caption, QString &Value)> Ask,
                    std::function<void()> After = {});

// Name, path and parameters of an external tool; Name or Params may be fixed.
// The web tools install their definition dialog here; until then a plain
// form stands in.
using TEditToolDialog = std::function<bool(QWidget *Owner, QString &Name, QString &Path,
                                           QString &Params, bool NameFixed, bool ParamsFixed)>;
TEditToolDialog &EditToolDialog();

// Text settings that higher subsystems keep themselves (a library path, a
// service address), shown on a page of the dialog and written back on OK.
struct TExtraPrefField {
    QString Page;       // the page's name, e.g. "External Tools - Integration"
    QString ObjectName; // of the line edit
    QString Label;
    QString Placeholder;
    bool BrowseFile = false;
    std::function<QString()> Read;
    std::function<void(const QString &)> Write;
};
QList<TExtraPrefField> &ExtraPrefFields();
bool editTool(QWidget *Owner, QString &Name, QString &Path, QString &Params, bool NameFixed,
              bool ParamsFixed);

QLabel *buddyLabel(QWidget *Parent, const QString &Text, QWidget *Buddy);
// A browse button beside the line edit of a bound row.
void attachBrowse(QLineEdit *Edit, QPushButton *Browse);
// The interface language's text for an English name, else the name.
QString translated(const QString &English);

TSwatchPanel *makeSwatch(QWidget *Parent, const char *Name);
struct TSwatchDef {
    const char *Page;
    const char *Panel;
    const char *Setting;
    const char *Caption;
};
// The twelve swatches of the margin, gutter and highlighting pages.
const QList<TSwatchDef> &swatchDefs();
int foundation::TEditorColors::*swatchField(const char *Setting);

} // namespace prefui
} // namespace shell
