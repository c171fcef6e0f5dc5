#pragma once

// "New from Template": the templates on tabs, one tab per template folder,
// opened as new untitled documents.
//
// Templates come from two places: the ones shipped in the program's
// "data/templates" folder and the user's own in the templates folder of the
// user data folder. Both hold one sub-folder per tab; a user template with
// the same relative name as a shipped one takes its place, so a user can
// change a shipped template by saving a copy of it.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;
class QTabBar;

namespace shell {

struct TTemplateItem {
    QString Caption;  // file name without extension
    QString FileName; // relative to the tab's folder ("page.html", "sub/x.css")
    QString Path;     // the file that is read
    int Icon = 0;     // 0 other, 1 HTML, 2 CSS, 3 JavaScript, 4 PHP
};

// The shipped templates folder (with a trailing "/").
QString ProgramTemplatesFolder();
// The tabs: none without a shipped templates folder; else the tab names of
// newdoc.ini's "%tabs" section, then every other sub-folder of the user's
// templates folder, then every other shipped sub-folder, each once.
QStringList TemplateTabs(const QString &ProgramFolder, const QString &UserFolder,
                         const QStringList &IniTabs);
// The templates of a tab, sorted by relative name, nested folders included.
QList<TTemplateItem> TemplatesOfTab(const QString &ProgramFolder, const QString &UserFolder,
                                    const QString &Tab);
int TemplateIcon(const QString &FileName);
// Opens the template as a new untitled document "*.<ext>", not modified;
// one that cannot be read opens empty.
void OpenTemplate(const TTemplateItem &Item);

class TfmTemplates : public QDialog {
    Q_OBJECT
public:
    TfmTemplates(QWidget *Parent, const QString &ProgramFolder, const QString &UserFolder,
                 const QStringList &IniTabs);

    QTabBar *TabControl;
    QListWidget *TempList;
    QPushButton *OKButt;
    QPushButton *CancelButt;

    void GetTemplates();
    void AddTemplates(const QString &Tab);
    bool HasTabs() const;
    // The chosen template (the selected item, else the current one); false
    // when there is none.
    bool Selected(TTemplateItem &Item) const;
    // Opens the chosen template.
    void Exec();

private:
    QString FProgramFolder, FUserFolder;
    QStringList FIniTabs;
    QList<TTemplateItem> FItems;
};

// The command: the dialog, or the message that there are no templates.
void NewFromTemplateCommand(QWidget *Parent);

} // namespace shell
