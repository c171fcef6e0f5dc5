#pragma once

// "Plugins": the installed plug-ins with install, shortcuts, options,
// enable or disable, remove and about; and "Plugin Properties", the options
// grid built from a plug-in's properties.ini.

#include <QDialog>

#include <functional>

class QLabel;
class QTreeWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace extensibility {

class TPluginCatalogPage;

class TfmPlugins : public QDialog {
    Q_OBJECT
public:
    explicit TfmPlugins(QWidget *Parent = nullptr);
    ~TfmPlugins() override;

    // One row per known plug-in, in the table's order; a column "Name".
    QTreeWidget *PluginList = nullptr;
    QPushButton *btnInstall = nullptr, *btnShortcuts = nullptr, *btnOptions = nullptr,
                *btnDisable = nullptr, *btnEnable = nullptr, *btnRemove = nullptr,
                *btnAbout = nullptr, *btnHelp = nullptr;
    TPluginCatalogPage *CatalogPage = nullptr;

    void FillList();
    void SelectPlugin(const QString &Name);
    void UpdateButtons();
    void InstallFromFile(const QString &ZipFile);
    void Install();
    void Shortcuts();
    // The command the shortcuts dialog opens at: the selected plug-in's first
    // command while it runs and has one, else "Manage Plugins...".
    QString ShortcutsActionToSelect() const;
    void Options();
    void Enable();
    // FromScript: no question first.
    void Disable(bool FromScript);
    void Remove();
    void About();

private:
    int selectedIndex() const;
};

// The open manager, null when none.
TfmPlugins *PluginManagerDialog();
// "Manage Plugins...".
void ManagePlugins();
// The scripts' PluginManager object.
void DisablePlugin(const QString &Name);
void EnablePlugin(const QString &Name);

// The scripts' `PluginManager` object. A plug-in may switch itself off from
// its own script, so the change runs on the main loop's next turn, after the
// calling script has returned, never under its feet.
class TScriptablePlugins : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void DisablePlugin(const QString &Name);
    Q_INVOKABLE void EnablePlugin(const QString &Name);
};

// The catalogue's address: Base + "?installed=" + the installed list
// ("Name[Version]" joined by ","); empty without a base address.
QString PluginCatalogAddress(const QString &Base);

class TfmPluginProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfmPluginProperties(QWidget *Parent = nullptr);
    QTableWidget *Inspector = nullptr;
    QLabel *lbInspectorHint = nullptr;
    // False (nothing shown) without the file; true when OK wrote the values.
    bool EditPluginProperties(const QString &PluginName, const QString &PropertiesIniFile);
    // The value of a row as text, as OK writes it.
    QString RowValue(int Row) const;
    void SetRowValue(int Row, const QString &Value);
    // Replaceable so that tests answer instead of the user.
    static std::function<bool(TfmPluginProperties &Dialog)> &Runner();

private:
    QStringList hints;
};

} // namespace extensibility
