#pragma once

// Customising the editor's context menu, the document tab menu and the
// toolbars: which commands each holds, in which order and groups, and the
// own picture of a toolbar item. The result lives in the menus and
// toolbars themselves; the layout files keep it at exit.

#include "shell/layout/barlayout.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPushButton;
class QTreeWidget;

namespace shell {

class TfmCustomize : public QDialog {
    Q_OBJECT
public:
    // Opens on Initial (a popup menu or toolbar of Window).
    TfmCustomize(QMainWindow *Window, QWidget *Initial);
    ~TfmCustomize() override;

    // The dialog while it is open; "Change Icon..." works on it.
    static TfmCustomize *Current();

    // The containers on offer and the one being edited.
    QList<QWidget *> Containers() const { return FContainers; }
    QWidget *Container() const;
    void SelectContainer(QWidget *Container);
    // The edited links of the current container.
    const QList<TBarItemLink> &Links() const;

    // Editing the current container's links (Index as in Links()).
    void SelectLink(int Index);
    int SelectedLink() const;
    void AddCommand(const QString &Name);
    void RemoveSelected();
    void MoveSelected(int Step);
    void SetBeginGroup(bool On);
    // The selected toolbar item takes the picture of a BMP, PNG, GIF or
    // JPEG file; false (and nothing changed) for anything else.
    bool SetSelectedIcon(const QString &FileName);
    // Whether the selected link can take a picture: toolbar items only.
    bool CanChangeIcon() const;
    // Asks for the picture file and sets it.
    void ChangeIcon();

    // Puts every edited container's links into place.
    void accept() override;

    // The picture file choice; replaceable so that tests need no dialog.
    static std::function<QString(QWidget *Parent)> &ChoosePictureFile();

private:
    void fillCommands();
    void fillItems();
    void updateButtons();
    QList<TBarItemLink> &edited();

    QPointer<QMainWindow> FWindow;
    QList<QWidget *> FContainers;
    QHash<QWidget *, QList<TBarItemLink>> FEdited;
    QComboBox *cbxBar = nullptr;
    QLineEdit *edFilter = nullptr;
    QTreeWidget *tvCommands = nullptr;
    QListWidget *lbItems = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnUp = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnGroup = nullptr;
    QPushButton *btnIcon = nullptr;
};

// Customize Context Menu, Customize Tab Menu and Change Icon.
void InstallCustomizeCommands(class TDataActions &Actions);

} // namespace shell
