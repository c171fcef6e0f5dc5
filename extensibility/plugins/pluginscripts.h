#pragma once

// The host of one running plug-in. Every running plug-in has one
// TPluginScript: it owns the plug-in's script engine, the objects the script
// talks to (visible in the script as `Script`, `Editor`, `Document`,
// `Documents`, `Actions`), and whatever the plug-in registered or created:
// commands, signal handlers, its settings cache and its timers. Unloading the
// plug-in frees all of it, so nothing the plug-in left behind can call into a
// script engine that is gone.
//
// Entry scripts in all three syntaxes run on the program's JavaScript engine:
// C++Script (".cpp") and PascalScript (anything else but ".js") are
// translated to it line for line first (see translate/scripttranslator.h).

#include "extensibility/script/scriptengine.h"

#include "documents/preview/chromiumhandlers.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
#include <QDockWidget>
class QTimer;

namespace foundation {
class TMemDataFile;
}

namespace extensibility {

struct TScriptNames;
class TScriptableEditor;
class TScriptableDocumentWindow;
class TScriptableDocumentWindows;
class TScriptableActions;
class TEditorSettings;
class TProjectSettings;
class TIdeOptions;

// The script syntax an entry file's extension selects.
enum class TScriptSyntax { JScript, CppScript, PascalScript };
TScriptSyntax SyntaxOfEntry(const QString &Entry);
QString SyntaxName(TScriptSyntax Syntax);

// A one-shot timer a script started with `Script.TimeOut`; `Kill` stops it.
class TScriptableTimer : public QObject {
    Q_OBJECT
public:
    TScriptableTimer(class TPluginScript *Owner, int MilliSeconds, const QString &OnTimer);
    ~TScriptableTimer() override;
    Q_INVOKABLE void Kill();
    bool Pending() const;

private:
    void fire();
    // Once fired or killed the object no longer belongs to the plug-in:
    // the script may still hold it (a later Kill does nothing), and its
    // engine frees it with the last reference, or when the engine goes.
    void release();

    QPointer<TPluginScript> FOwner;
    QString FOnComplete;
    QTimer *FTimer;
};

class TPluginScript : public QObject, public documents::TBridgeScript {
    Q_OBJECT
    Q_PROPERTY(QObject *Settings READ Settings)
    Q_PROPERTY(QStringList RegisteredMenuActions READ RegisteredMenuActions)
    Q_PROPERTY(QString Status READ Status WRITE SetStatus)
    Q_PROPERTY(QString Path READ GetPath)
    Q_PROPERTY(QObject *ProjectSettings READ ProjectSettings)
    Q_PROPERTY(QObject *IdeOptions READ IdeOptions)
    Q_PROPERTY(double DpiScale READ DpiScale)
    Q_PROPERTY(bool IsDarkTheme READ IsDarkTheme)

public:
    // Folder ends with a slash.
    TPluginScript(const QString &Name, const QString &Folder);
    ~TPluginScript() override;

    // ---- The script's methods ----
    Q_INVOKABLE QString RegisterAction(const QString &Category, const QString &Caption,
                                       const QString &Shortcut, const QString &Method);
    Q_INVOKABLE QString RegisterDocumentAction(const QString &Category, const QString &Caption,
                                               const QString &Shortcut, const QString &Method);
    Q_INVOKABLE QString GetPath() const { return FPath; }
    Q_INVOKABLE void ConnectSignal(const QString &Signal, const QString &Method);
    Q_INVOKABLE QString ReadSetting(const QString &name, const QString &DefaultVal);
    Q_INVOKABLE void WriteSetting(const QString &name, const QString &Value);
    Q_INVOKABLE void Message(const QString &Msg);
    Q_INVOKABLE void ClearMessages();
    Q_INVOKABLE QObject *TimeOut(int MilliSeconds, const QString &OnTimer);
    // Browser objects and downloads belong to the plug-in and go with it.
    Q_INVOKABLE QObject *CreateScriptableWebkit(QObject *Parent, const QString &Url,
                                                const QString &OnCreated);
    Q_INVOKABLE QObject *CreateScriptableJsExecuter(const QString &DefaultUrl);
    Q_INVOKABLE QObject *HTTPGet(const QString &Url, const QString &OnComplete);

    QObject *Settings() const;
    QStringList RegisteredMenuActions() const { return FRegisteredMenuActions; }
    QString Status() const;
    void SetStatus(const QString &Value);
    QObject *ProjectSettings() const;
    QObject *IdeOptions() const;
    double DpiScale() const;
    bool IsDarkTheme() const;

    // ---- Host operations ----
    TScriptEngine &Engine() { return *FS; }
    // Registers the object model on the engine (enumerations, objects, global
    // functions).
    void RegisterScriptObjectModel();
    // Runs the entry script; errors are reported. True when it ran to its
    // end (false also when it did not compile).
    // C++Script and PascalScript are translated first; a text the translator
    // cannot read is reported with its line and column.
    bool RunEntryScript(const QString &Source, const QString &FileName, bool IsAppReady,
                        TScriptSyntax Syntax = TScriptSyntax::JScript);
    // The names the object model gives scripts, as the translators need them.
    TScriptNames ScriptNames();
    QString RegisterActionEx(const QString &Category, const QString &Caption,
                             const QString &Shortcut, const QString &Method, bool IsDocumentAction);
    void ResetSettingsCache();
    // Calls the script function Name; errors are reported under the plug-in's
    // name. Values the function handed back are in Args.
    TScriptStatus CallScript(const QString &Name, QVariantList &Args, QVariant *Result = nullptr,
                             bool IsAppReady = true);
    // Calls an event handler a script assigned to an object's event: a
    // function, or the name of one. Sender is the object, More the event's
    // further arguments; errors are
    // reported as CallScript reports them. Nothing runs once the plug-in is
    // stopped.
    void CallHandler(const QJSValue &Handler, QObject *Sender, const QVariantList &More = {});
    // documents::TBridgeScript: page messages to subscribers.
    QVariant CallFunction(const QString &Name, const QVariantList &Args) override;
    // Runs a registered command's script procedure.
    void ExecuteAction(const QString &Method, QAction *Sender);

    // The disabled state of every command the plug-in registered, their
    // handlers dropped; with RemoveMenus the commands and submenus go too.
    void ReleaseActions(bool RemoveMenus);
    // Stopped at the time limit, or unloaded: nothing of it runs any more.
    bool Stopped() const { return FStopping || FS->Stopped(); }
    void SetStopping() { FStopping = true; }
    bool Busy() const { return FCallDepth > 0; }

    QString PluginName;
    QString FPath;
    QString PluginIniFile;
    QString PropertiesIniFile;
    QStringList FRegisteredMenuActions;
    QStringList FRegisteredMenuCategories;

    TScriptableEditor *Ed;
    TScriptableDocumentWindow *Dw;
    TScriptableDocumentWindows *Dws;
    TScriptableActions *FActions;
    // Closed (not freed: the main window owns them) when the plug-in goes.
    QList<QPointer<QDockWidget>> FCreatedDockPanels;

private:
    void report(const TScriptError &Error, TScriptStatus Status, bool IsAppReady);
    // What a crash report shows when the crash happens inside this plug-in's call.
    void noteForCrashReports();
    foundation::TMemDataFile *settingsCache();

    std::unique_ptr<TScriptEngine> FS;
    TEditorSettings *FSettings;
    TProjectSettings *FProjectSettings;
    TIdeOptions *FIdeOptions;
    std::unique_ptr<foundation::TMemDataFile> FPropertiesIni;
    int FCallDepth = 0;
    bool FStopping = false;
};

// The Output panel's message list, titled Title; during start-up
// (IsAppReady false) the panel is made but shown only once start-up ends.
void OutputMessage(const QString &Title, const QString &Msg, bool IsAppReady);
// "Plugin "<name>": " + Err under "Script Errors and Warnings".
void OutputScriptError(const QString &PluginName, const QString &Err, bool IsAppReady);

// Where a plug-in that ran past the time limit goes: the loader unloads it
// for the rest of the run. Installed by the loader.
void SetScriptStoppedHandler(std::function<void(TPluginScript *)> Handler);

} // namespace extensibility
