#pragma once

// "Environment Layouts": the saved layouts of the layouts folder, to
// activate or delete.

#include <QDialog>
#include <QString>

#include <functional>

class QListWidget;
class QPushButton;

namespace shell {

class TfmLayouts : public QDialog {
    Q_OBJECT
public:
    TfmLayouts(QWidget *Parent, const QString &Folder, const QStringList &Names);

    QListWidget *List;
    QPushButton *btnOK;
    QPushButton *btnRemove;
    QPushButton *btnClose;
    // The name selected when the dialog closed.
    QString SelItem;
    // Loads a layout (its menus and toolbars, then its dock layout).
    std::function<void(const QString &Name)> OnActivate;

    // Deletes the selected layout's files (".lay", ".lmd", ".png").
    void btnRemoveClick();
    // Loads the selected layout and closes with OK.
    void btnOKClick();

protected:
    void done(int Result) override;

private:
    QString FFolder;
};

} // namespace shell
