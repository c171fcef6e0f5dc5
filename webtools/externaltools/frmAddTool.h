#pragma once

// The "Add Tool" dialog: one external program entry, its title, program path
// and parameter line with the %file and %dir macros. It only collects and
// checks the three texts; the caller stores them and the runner expands the
// macros.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace webtools {

class TfmAddTool : public QDialog {
public:
    explicit TfmAddTool(QWidget *Owner);

    // OK's checks: title and path both needed (otherwise the message, the
    // focus in the title, and false); a bare %file becomes "%file" in double
    // quotes so a path with blanks stays one argument.
    bool CheckAndFinish();

    QLineEdit *edName, *edPath, *edParams;
    QPushButton *btnBrowse;
    // The entry being edited; kept for the caller.
    QString ToolID;

    void accept() override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void browse();
};

// The dialog for the Preferences' program lists; true on OK with the fields
// read back.
bool EditExternalTool(QWidget *Owner, QString &Name, QString &Path, QString &Params, bool NameFixed,
                      bool ParamsFixed);

} // namespace webtools
