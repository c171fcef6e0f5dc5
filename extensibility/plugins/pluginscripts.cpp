/*
 * Hosts one plug-in's script: it fills the engine with the objects scripts use, translates and
 * runs the entry script, and later calls its functions for menu commands, timers and other
 * handlers. RegisterScriptObjectModel has to come before RunEntryScript, because translation and
 * the script both rely on the names it sets. Calls into the script note the plug-in for crash
 * reports, and their failures go through report() to the Output panel; a script stopped for time
 * or memory is also passed to one handler shared by all plug-ins. Actions and timers are set up so
 * that they cannot reach a plug-in that is gone.
 */
#include "extensibility/plugins/pluginscripts.h"

#include "extensibility/manager/frmPlugins.h"

#include "extensibility/objectmodel/autocompletelibrary.h"
#include "extensibility/objectmodel/scriptablechromium.h"
#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/objectmodel/scriptableform.h"
#include "extensibility/objectmodel/scriptablejson.h"
#include "extensibility/objectmodel/scriptcontrols.h"
#include "extensibility/objectmodel/scriptdownloads.h"
#include "extensibility/objectmodel/scriptglobals.h"
#include "extensibility/objectmodel/scriptgraphics.h"
#include "extensibility/objectmodel/scripttree.h"
#include "extensibility/plugins/pluginsignals.h"
#include "extensibility/script/scriptwatchdog.h"
#include "extensibility/translate/scripttranslator.h"

#include "foundation/datafiles.h"
#include "foundation/services.h"
#include "foundation/stringprocs.h"
#include "foundation/stringsu.h"
#include "platform/CrashReporter.h"
#include "platform/Seams.h"
#include "search/output/pnOutput.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_scaling.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QJSEngine>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

namespace extensibility {

namespace {

// A static inside the function is made on first use, so it is ready even when another static
// initializer asks for it.
std::function<void(TPluginScript *)> &stoppedHandler()
{
    static std::function<void(TPluginScript *)> handler;
    return handler;
}

// The enumerations and set types scripts see, each value its ordinal.
struct TEnumDef {
    const char *Name;
    // The names in order, separated by commas; RegisterScriptObjectModel numbers them from 0.
    const char *Values;
};
// Position is value, so a new name may only go at the end of its list: one put in the middle would
// renumber all that follow. In TDocType dtPHP is 9, while in TCodeType ltPHP is 6.
const TEnumDef kEnums[] = {
    {"TDocType", "dtDefault, dtHTML, dtXML, dtCSS, dtJScript, dtVBScript, dtPerl, dtText, dtWML, "
                 "dtPHP, dtASP, dtSQL, dtRuby, dtERuby, dtASPX, dtCS, dtSmarty, dtPython, "
                 "dtApache, dtSass, dtLess, dtTwig, dtSVG"},
    {"TCodeType", "ltDefault, ltHTML, ltXML, ltCSS, ltJScript, ltWML, ltPHP, ltASP, ltRuby, "
                  "ltSmarty, ltTwig, ltCS"},
    {"TPhpItemType", "pitInclude, pitRequire, pitClass, pitFunction, pitVariable, pitProperty, "
                     "pitConstant, pitSourceTextItem"},
    {"TPhpItemScope",
     "pscUnknown, pscPrivate, pscPublic, pscProtected, pscAbstract, pscFinal, pscTrait"},
    {"TMyEncoding", "enAnsi, enUtf8, enUtf8NoBom, enUcs2"},
    {"TStyleElements", "seFont, seClient, seBorder"},
    {"TLMDPanelBtnKinds", "pbMenu, pbPin, pbMaximize, pbClose"},
    // Shared by every plug-in: how an image list's pictures align.
    {"TImageAlignment", "iaLeft, iaRight, iaTop, iaBottom, iaCenter"},
};

// The menu category plug-in commands share with "Manage Plugins...".
int pluginMenuCategory(shell::TDataActions &Actions)
{
    // Taking the category from the existing action keeps both in the same place; the fixed number
    // serves only when that action or its property is missing.
    if (QAction *a = Actions.Action(QStringLiteral("ActManagePlugins"))) {
        const QVariant v = a->property("MenuCategory");
        if (v.isValid())
            return v.toInt();
    }
    return 22;
}

// Makes a text fit for an identifier. Different texts can give the same result: "Sort lines" and
// "Sort-lines" both become "Sort_lines".
QString idPart(const QString &Text)
{
    return foundation::RegexReplace(Text, QStringLiteral("[^a-zA-Z0-9]"), QStringLiteral("_"),
                                    false);
}

} // namespace

// Decided by the ending after the last dot, in any case: "main.js" is JScript, "main.cpp"
// C++Script. Every other ending, or none, counts as PascalScript.
TScriptSyntax SyntaxOfEntry(const QString &Entry)
{
    const QString ext = QFileInfo(Entry).suffix().toUpper();
    if (ext == QLatin1String("JS"))
        return TScriptSyntax::JScript;
    if (ext == QLatin1String("CPP"))
        return TScriptSyntax::CppScript;
    return TScriptSyntax::PascalScript;
}

QString SyntaxName(TScriptSyntax Syntax)
{
    switch (Syntax) {
    case TScriptSyntax::JScript:
        return QStringLiteral("JScript");
    case TScriptSyntax::CppScript:
        return QStringLiteral("C++Script");
    case TScriptSyntax::PascalScript:
        return QStringLiteral("PascalScript");
    }
    return QString();
}

// There is one handler for all plug-ins, and a new one replaces the old. It must not delete the
// plug-in on the spot: it runs inside a call such as ExecuteAction, which goes on using the
// plug-in's members afterwards.
void SetScriptStoppedHandler(std::function<void(TPluginScript *)> Handler)
{
    stoppedHandler() = std::move(Handler);
}
CORVANE_SEAM(SetScriptStoppedHandler, [] { return bool(stoppedHandler()); });

// ---------------------------------------------------------------------------
// Timers

TScriptableTimer::TScriptableTimer(TPluginScript *Owner, int MilliSeconds, const QString &OnTimer)
    : QObject(Owner), FOwner(Owner), FOnComplete(OnTimer), FTimer(new QTimer(this))
{
    KeepProgramOwnership(this);
    // Fires once; a script that wants a repeat asks for a new timer. A negative time counts as 0,
    // which fires as soon as the event loop runs again.
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TScriptableTimer::fire);
    FTimer->start(std::max(0, MilliSeconds));
}

TScriptableTimer::~TScriptableTimer() = default;

bool TScriptableTimer::Pending() const
{
    return FTimer->isActive();
}

// Only a timer still waiting can be killed, and its script function is then not called. On one
// that has fired this does nothing.
void TScriptableTimer::Kill()
{
    if (!FTimer->isActive())
        return;
    FTimer->stop();
    release();
}

void TScriptableTimer::fire()
{
    // The owner is taken first and the timer released before the script function runs, so from
    // then on the timer is no longer a child that the plug-in's destructor deletes.
    TPluginScript *owner = FOwner;
    release();
    if (owner && !FOnComplete.isEmpty()) {
        QVariantList none;
        owner->CallScript(FOnComplete, none);
    }
}

// Passes the timer from the plug-in to the engine's garbage collector. The parent has to go first,
// because the collector leaves objects with a parent alone. The missing parent also marks a timer
// already released, so a second call does nothing.
void TScriptableTimer::release()
{
    if (!parent())
        return;
    setParent(nullptr);
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
}

// ---------------------------------------------------------------------------
// The host

TPluginScript::TPluginScript(const QString &Name, const QString &Folder)
    : PluginName(Name), FPath(Folder), PluginIniFile(Folder + QStringLiteral("plugin.ini")),
      PropertiesIniFile(Folder + QStringLiteral("properties.ini")), Ed(new TScriptableEditor(this)),
      Dw(new TScriptableDocumentWindow(this)), Dws(new TScriptableDocumentWindows(this)),
      FActions(new TScriptableActions(this)), FS(std::make_unique<TScriptEngine>()),
      FSettings(new TEditorSettings(this)), FProjectSettings(new TProjectSettings(this)),
      FIdeOptions(new TIdeOptions(this))
{
    // The plug-in has no QObject parent, and newQObject would give such an object to the script
    // engine unless its ownership is settled before. The ini paths above are plain joins, so
    // Folder must end in a separator: "sort/" gives "sort/plugin.ini".
    KeepProgramOwnership(this);
}

TPluginScript::~TPluginScript()
{
    // Nothing the plug-in set up may call into the engine once it is gone.
    DisconnectSignals(this);
    documents::ChromiumDataPipe().UnsubscribeAll(this);
    // Menu entries stay, disabled and without their handlers; only ReleaseActions(true) takes them
    // away.
    ReleaseActions(false);
    Ed->EndEditing();
    // Panels are held by QPointer because one may have been deleted in the meantime.
    for (const QPointer<QDockWidget> &panel : FCreatedDockPanels)
        if (panel)
            panel->close();
    // Timers still pending die with their owner; fired ones belong to the
    // engine, which frees them now.
    qDeleteAll(findChildren<TScriptableTimer *>(Qt::FindDirectChildrenOnly));
    // The engine goes last of all that is done here, but before the child objects, which QObject
    // deletes after this body. Destructors of objects owned by the plug-in therefore must not use
    // the engine.
    FS.reset();
}

// Fills the global object. The helper objects made here are children of the plug-in, so they last
// as long as it does and not only while a script refers to them.
void TPluginScript::RegisterScriptObjectModel()
{
    QJSEngine &js = FS->JS();
    QJSValue global = js.globalObject();
    for (const TEnumDef &def : kEnums) {
        QJSValue type = js.newObject();
        const QStringList values =
            QString::fromLatin1(def.Values).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int i = 0; i < values.size(); ++i) {
            // Splitting at the commas leaves a blank before each name but the first, hence
            // trimmed().
            const QString name = values.at(i).trimmed();
            type.setProperty(name, i);
            // Each value is set twice, so a script can write dtPHP or TDocType.dtPHP and gets 9
            // for both.
            global.setProperty(name, i);
        }
        global.setProperty(QString::fromLatin1(def.Name), type);
    }
    global.setProperty(QStringLiteral("Script"), js.newQObject(this));
    global.setProperty(QStringLiteral("Editor"), js.newQObject(Ed));
    global.setProperty(QStringLiteral("Document"), js.newQObject(Dw));
    global.setProperty(QStringLiteral("Documents"), js.newQObject(Dws));
    global.setProperty(QStringLiteral("Actions"), js.newQObject(FActions));
    global.setProperty(QStringLiteral("AutoCompleteLibrary"),
                       js.newQObject(new TAutoCompleteLibrary(this)));
    global.setProperty(QStringLiteral("AutoComplete"),
                       js.newQObject(new TScriptableAutoComplete(this)));
    global.setProperty(QStringLiteral("PluginManager"),
                       js.newQObject(new TScriptablePlugins(this)));
    global.setProperty(QStringLiteral("Screen"), js.newQObject(new TScriptableScreen(this)));
    global.setProperty(QStringLiteral("TDockPanel"), js.newQObject(new TDockPanelClass(this)));
    global.setProperty(QStringLiteral("TBitmap"), js.newQObject(new TBitmapClass(this)));
    global.setProperty(QStringLiteral("TIcon"), js.newQObject(new TIconClass(this)));
    global.setProperty(QStringLiteral("TScriptTree"), js.newQObject(new TScriptTreeClass(this)));
    global.setProperty(QStringLiteral("TScriptableJSON"),
                       js.newQObject(new TScriptableJSONClass(this)));
    RegisterControlClasses(*this);
    RegisterMainWindowComponents(*this);
    RegisterGlobalFunctions(*this);
}

// Used for the Pascal and C++ syntaxes only, where a script may spell names in another case than
// the host does. The globals come from the engine, but the class of an object that a call returns
// cannot be seen there, so a new class of that kind has to be added to this list.
TScriptNames TPluginScript::ScriptNames()
{
    // Objects that calls return: their members are spelled as the host spells them.
    return CollectScriptNames(FS->JS(), {&TScriptableEditorSelection::staticMetaObject,
                                         &TScriptableEditor::staticMetaObject,
                                         &TScriptableDocumentWindow::staticMetaObject,
                                         &TScriptableStrings::staticMetaObject,
                                         &TScriptableTimer::staticMetaObject,
                                         &TDockPanel::staticMetaObject,
                                         &TScriptableJSON::staticMetaObject,
                                         &TScriptableChromium::staticMetaObject,
                                         &TScriptableJsExecuter::staticMetaObject,
                                         &TScriptableChromiumFrame::staticMetaObject,
                                         &TScriptableDownloadThr::staticMetaObject,
                                         &TScriptableBitmap::staticMetaObject,
                                         &TScriptableIcon::staticMetaObject,
                                         &TScriptableCanvas::staticMetaObject,
                                         &TScriptableBrush::staticMetaObject,
                                         &TScriptablePen::staticMetaObject,
                                         &TScriptableFont::staticMetaObject,
                                         &TScriptableComponent::staticMetaObject,
                                         &TScriptTree::staticMetaObject,
                                         &TScriptableEdit::staticMetaObject,
                                         &TTextAttributes::staticMetaObject,
                                         &TScriptableTreeView::staticMetaObject,
                                         &TScriptableStringList::staticMetaObject,
                                         &TScriptableOpenDialog::staticMetaObject,
                                         &TScriptableImageList::staticMetaObject});
}

// Gives true only when the script was translated, compiled and ran to its end. In all other cases
// the error has gone to the reporting functions already, so the caller need not show it again.
bool TPluginScript::RunEntryScript(const QString &Source, const QString &FileName, bool IsAppReady,
                                   TScriptSyntax Syntax)
{
    // Two blanks before "Compile": the message keeps its long-known form.
    // Every syntax names the place in its own text, the file and itself.
    const auto compileError = [&](int Line, int Column, const QString &Message) {
        OutputScriptError(PluginName,
                          QStringLiteral("Line %1:%2:  Compile error: %3 (%4, %5)")
                              .arg(Line)
                              .arg(Column)
                              .arg(Message, QFileInfo(FileName).fileName(), SyntaxName(Syntax)),
                          IsAppReady);
    };
    // The common routines (IntToStr, UpperCase ...) are there in every syntax.
    FS->JS().evaluate(QString::fromLatin1(TranslatedScriptRuntime()));
    // JScript runs as it is written; the other two syntaxes are first turned into text the engine
    // can run. The engine's switches are set before Run gets that text.
    QString text = Source;
    if (Syntax == TScriptSyntax::JScript) {
        FS->SetRewriteHostVarArguments(true);
    } else {
        FS->SetCaseInsensitiveNames(true);
        try {
            text = TranslateScript(
                Source, Syntax == TScriptSyntax::PascalScript ? TDialect::Pascal : TDialect::Cpp,
                ScriptNames());
        } catch (const ETranslateError &e) {
            // Nothing of the script has run at this point, as translation takes the whole text
            // before any of it is executed.
            compileError(e.Line, e.Column, e.Message);
            return false;
        }
    }
    TScriptError error;
    noteForCrashReports();
    ++FCallDepth;
    const TScriptStatus status = FS->Run(text, FileName, error);
    --FCallDepth;
    if (status == TScriptStatus::Ok)
        return true;
    // The engine finds compile errors of its own too, and these take the same form as the
    // translator's. Everything else is a run-time error for report().
    if (error.Compile) {
        compileError(error.Line, error.Column, error.Message);
        return false;
    }
    report(error, status, IsAppReady);
    return false;
}

// Expects a status other than Ok. Running out of time or memory ends the plug-in's work and is
// told to the stopped handler; any other error is only shown, and the plug-in stays on.
void TPluginScript::report(const TScriptError &Error, TScriptStatus Status, bool IsAppReady)
{
    if (Status == TScriptStatus::TimedOut || Status == TScriptStatus::OutOfMemory) {
        OutputScriptError(PluginName,
                          QStringLiteral("Line %1: %2 and was stopped; the plug-in is off "
                                         "until the program starts again.")
                              .arg(FS->LastSourcePos(), Error.Message),
                          IsAppReady);
        // Comes after the message, so the user can read the reason whatever the handler does.
        if (stoppedHandler())
            stoppedHandler()(this);
        return;
    }
    // An error without a text would show only a line number, so it is left out.
    if (Error.Message.isEmpty())
        return;
    OutputScriptError(PluginName,
                      QStringLiteral("Line %1: %2").arg(FS->LastSourcePos(), Error.Message),
                      IsAppReady);
}

// Called right before the script is entered, so the note names the plug-in that ran last.
void TPluginScript::noteForCrashReports()
{
    // A report whose stack runs through the host names the plug-in and the
    // line its script ran last, in the columns of a stack line.
    QString line = QStringLiteral("00000000 +000 PLUGIN").leftJustified(27, u' ');
    line += QDir(FPath).dirName().left(12);
    line = line.leftJustified(54, u' ') + FS->CurrentSourcePos();
    platform::setCrashStackNote(QStringLiteral("pluginscripts."), line);
}

// Calls a script function by name. A stopped plug-in is refused at once and Result is left
// untouched; otherwise Result is written even when the call failed. A missing function is not
// reported here, because only the caller knows whether that matters.
TScriptStatus TPluginScript::CallScript(const QString &Name, QVariantList &Args, QVariant *Result,
                                        bool IsAppReady)
{
    if (Stopped())
        return TScriptStatus::Refused;
    noteForCrashReports();
    QVariant result;
    TScriptError error;
    // Counts calls that are still open, as a script can cause another call before it returns: a
    // command that sets off a handler brings it to 2. Each increment needs its decrement before
    // any return.
    ++FCallDepth;
    const TScriptStatus status = FS->Call(Name, Args, result, error);
    --FCallDepth;
    if (Result)
        *Result = result;
    if (status != TScriptStatus::Ok && status != TScriptStatus::NoFunction)
        report(error, status, IsAppReady);
    return status;
}

// A handler can be a function's name or the function itself. The sender always comes first, so
// More holding 5 calls the handler with (Sender, 5). An empty name or a value that cannot be
// called means no handler and is passed over quietly.
void TPluginScript::CallHandler(const QJSValue &Handler, QObject *Sender, const QVariantList &More)
{
    if (Stopped())
        return;
    QVariantList args{QVariant::fromValue(Sender)};
    args += More;
    if (Handler.isString()) {
        if (!Handler.toString().isEmpty())
            CallScript(Handler.toString(), args);
        return;
    }
    if (!Handler.isCallable())
        return;
    noteForCrashReports();
    QVariant result;
    TScriptError error;
    ++FCallDepth;
    const TScriptStatus status = FS->CallValue(Handler, args, result, error);
    --FCallDepth;
    if (status != TScriptStatus::Ok && status != TScriptStatus::NoFunction)
        report(error, status, true);
}

// Copies the arguments because CallScript takes a list it may change. A refused call gives an
// invalid QVariant, and errors are reported by CallScript, so the caller sees only the value.
QVariant TPluginScript::CallFunction(const QString &Name, const QVariantList &Args)
{
    QVariantList args = Args;
    QVariant result;
    CallScript(Name, args, &result);
    return result;
}

void TPluginScript::ExecuteAction(const QString &Method, QAction *Sender)
{
    QVariantList args{QVariant::fromValue<QObject *>(Sender)};
    const TScriptStatus status = CallScript(Method, args);
    // Here a missing function is reported, unlike in CallScript: the user chose a command, and
    // without a message it would seem to do nothing.
    if (status == TScriptStatus::NoFunction)
        OutputScriptError(PluginName,
                          QStringLiteral("Line %1: the script has no function %2")
                              .arg(FS->LastSourcePos(), Method),
                          true);
    // An undo group is never left open by a command.
    if (Ed->IsEditing())
        Ed->EndEditing();
}

// Adds a menu command that calls Method and returns the action's name, or an empty text when the
// caption or the method is missing or there is no action list to add to.
QString TPluginScript::RegisterActionEx(const QString &Category, const QString &Caption,
                                        const QString &Shortcut, const QString &Method,
                                        bool IsDocumentAction)
{
    if (Caption.isEmpty() || Method.isEmpty())
        return QString();
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return QString();
    const int menuCategory = pluginMenuCategory(*actions);
    shell::TMirovel *window = shell::Mirovel();
    // Without a main window the menu is null, and the action is still registered.
    QMenu *pluginsMenu =
        window ? window->findChild<QMenu *>(QStringLiteral("PluginsMenu")) : nullptr;
    QMenu *parent = pluginsMenu;
    if (!Category.isEmpty()) {
        // "Text tools" gives "PluginCategory__Text_tools". The plug-in's name is not part of it,
        // so plug-ins that use the same category get the same id.
        const QString id =
            QStringLiteral("Plugin") + idPart(QStringLiteral("Category__") + Category);
        parent = actions->AddUserCategory(pluginsMenu, id, Category, menuCategory);
        if (!FRegisteredMenuCategories.contains(id))
            FRegisteredMenuCategories.append(id);
    }
    // Plug-in "Sort", category "Text" and caption "By name" give "ActPluginSort__Text__By_name".
    // The name depends only on these three, so it is the same each time the program starts.
    QString s =
        idPart(PluginName + QStringLiteral("__") + Category + QStringLiteral("__") + Caption);
    // A digit in front is replaced, not moved behind an underscore: "7bit" becomes "_bit".
    if (!s.isEmpty() && s.at(0).isDigit())
        s[0] = QLatin1Char('_');
    const QString name = QStringLiteral("ActPlugin") + s;
    // Registering the same category and caption again replaces the earlier command, with its
    // shortcut and method.
    if (actions->Action(name))
        actions->RemoveUserAction(name);
    // The action can outlive the plug-in, since unloading may leave the menu entry in place, so
    // the callback checks a guarded pointer and not a bare this.
    QPointer<TPluginScript> self(this);
    actions->AddUserAction(
        parent,
        [self, Method](QAction *Sender) {
            if (self)
                self->ExecuteAction(Method, Sender);
        },
        name, Caption, IsDocumentAction, Shortcut, QString(), menuCategory);
    // Removing the name first keeps it in the list once, however often the command is registered.
    FRegisteredMenuActions.removeAll(name);
    FRegisteredMenuActions.append(name);
    return name;
}

// Works in two steps. Handlers are always removed and the actions disabled; with RemoveMenus the
// entries and their categories go as well. The lists are cleared only in the second case, so a
// call with true still works after one with false.
void TPluginScript::ReleaseActions(bool RemoveMenus)
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    for (qsizetype i = FRegisteredMenuActions.size() - 1; i >= 0; --i) {
        const QString &name = FRegisteredMenuActions.at(i);
        actions->RemoveHandler(name);
        if (QAction *a = actions->Action(name))
            a->setEnabled(false);
    }
    if (!RemoveMenus)
        return;
    // Commands are removed before the categories that contain them.
    for (const QString &name : std::as_const(FRegisteredMenuActions))
        actions->RemoveUserAction(name);
    for (const QString &id : std::as_const(FRegisteredMenuCategories))
        actions->RemoveUserCategory(id);
    FRegisteredMenuActions.clear();
    FRegisteredMenuCategories.clear();
}

QString TPluginScript::RegisterAction(const QString &Category, const QString &Caption,
                                      const QString &Shortcut, const QString &Method)
{
    return RegisterActionEx(Category, Caption, Shortcut, Method, false);
}

QString TPluginScript::RegisterDocumentAction(const QString &Category, const QString &Caption,
                                              const QString &Shortcut, const QString &Method)
{
    return RegisterActionEx(Category, Caption, Shortcut, Method, true);
}

void TPluginScript::ConnectSignal(const QString &Signal, const QString &Method)
{
    // The qualified name is needed: the method hides the free function of the same name, so a bare
    // call would look only at the method and not fit its parameters.
    extensibility::ConnectSignal(this, Signal, Method);
}

// Loads the settings file on first use and keeps it. While the file does not exist the result is
// null and nothing is remembered, so a file that appears later is found by the next call.
foundation::TMemDataFile *TPluginScript::settingsCache()
{
    if (!FPropertiesIni && !PropertiesIniFile.isEmpty() && QFileInfo(PropertiesIniFile).isFile())
        FPropertiesIni = std::make_unique<foundation::TMemDataFile>(PropertiesIniFile);
    return FPropertiesIni.get();
}

// The default is returned when there is no settings file, and is also handed to ReadString for a
// name the file lacks.
QString TPluginScript::ReadSetting(const QString &name, const QString &DefaultVal)
{
    foundation::TMemDataFile *ini = settingsCache();
    return ini ? ini->ReadString(QStringLiteral("Values"), name, DefaultVal) : DefaultVal;
}

// Each write goes to disk at once. A plug-in without a settings file has nowhere to store a value,
// so nothing is written and no error is raised.
void TPluginScript::WriteSetting(const QString &name, const QString &Value)
{
    foundation::TMemDataFile *ini = settingsCache();
    if (!ini)
        return;
    ini->WriteString(QStringLiteral("Values"), name, Value);
    try {
        ini->UpdateFile();
    } catch (const foundation::EDataFileError &e) {
        // Turned into a script error because a C++ exception must not pass through the script
        // engine that made this call.
        FS->JS().throwError(QString::fromStdString(e.what()));
    }
}

// The next read loads the file again, which picks up changes made to it from elsewhere.
void TPluginScript::ResetSettingsCache()
{
    FPropertiesIni.reset();
}

void TPluginScript::Message(const QString &Msg)
{
    OutputMessage(QStringLiteral("Messages"), Msg, true);
}

void TPluginScript::ClearMessages()
{
    search::TpnOutput *p = search::pnOutput();
    if (!p)
        return;
    p->lvOutput->clear();
    // With no columns left, OutputMessage sees a count other than 1 and sets the list up again for
    // the next message.
    p->lvOutput->setColumnCount(0);
}

// The script may keep the returned timer to kill it. While it is pending the plug-in owns it, so
// it fires even if the script keeps no reference.
QObject *TPluginScript::TimeOut(int MilliSeconds, const QString &OnTimer)
{
    return new TScriptableTimer(this, MilliSeconds, OnTimer);
}

QObject *TPluginScript::CreateScriptableWebkit(QObject *Parent, const QString &Url,
                                               const QString &OnCreated)
{
    // The page fills a window of the script's: a dock panel it made, or any
    // widget it was handed.
    QWidget *host = nullptr;
    // A dock panel object is not a widget itself, so the widget inside it is used. A panel that is
    // gone or has no widget gives null and ends in the same error as a parent of the wrong kind.
    if (auto *panel = qobject_cast<TDockPanel *>(Parent))
        host = panel->Panel() ? panel->Panel()->widget() : nullptr;
    else
        host = qobject_cast<QWidget *>(Parent);
    if (!host) {
        FS->JS().throwError(
            QStringLiteral("Script.CreateScriptableWebkit: the parent is not a window"));
        return nullptr;
    }
    return new TScriptableChromium(this, host, Url, OnCreated);
}

QObject *TPluginScript::CreateScriptableJsExecuter(const QString &DefaultUrl)
{
    return new TScriptableJsExecuter(this, DefaultUrl);
}

QObject *TPluginScript::HTTPGet(const QString &Url, const QString &OnComplete)
{
    return new TScriptableDownloadThr(this, Url, OnComplete);
}

QObject *TPluginScript::Settings() const
{
    return FSettings;
}

QString TPluginScript::Status() const
{
    return shell::GetStatusMessage();
}

void TPluginScript::SetStatus(const QString &Value)
{
    shell::SetStatusMessage(Value, false);
}

QObject *TPluginScript::ProjectSettings() const
{
    return FProjectSettings;
}

QObject *TPluginScript::IdeOptions() const
{
    return FIdeOptions;
}

double TPluginScript::DpiScale() const
{
    return shell::ScreenScale();
}

bool TPluginScript::IsDarkTheme() const
{
    return foundation::ShellServices().DarkThemeFlag;
}

// ---------------------------------------------------------------------------
// The Output panel

void OutputMessage(const QString &Title, const QString &Msg, bool IsAppReady)
{
    shell::TMirovel *window = shell::Mirovel();
    if (!window || !shell::HasToolPanelContent(shell::TToolPanel::Output)) {
        // No panel to show it in (a run without the main window): the
        // message still reaches the log.
        qWarning().noquote() << Title + QStringLiteral(": ") + Msg;
        return;
    }
    search::TpnOutput *panel = search::pnOutput();
    // During start-up the panel is shown here only if it exists already; otherwise it is made
    // below and kept hidden.
    if (IsAppReady || panel)
        shell::ShowOutputPanel(true);
    if (!search::pnOutput()) {
        // During start-up the panel is made but shown only when start-up ends.
        panel = search::CreateOutputPanel(window);
        panel->hide();
    }
    // Fetched again because the calls above may have made the panel since it was first looked up.
    panel = search::pnOutput();
    if (!panel)
        return;
    QTreeWidget *list = panel->lvOutput;
    // The list is shared with other output. Messages with the same title are added to those
    // already there, but another title, another number of columns or a hidden list starts it
    // afresh: a script error after "Messages" clears those messages.
    if (list->columnCount() != 1 || list->headerItem()->text(0) != Title || list->isHidden()) {
        panel->Initialize();
        list->clear();
        list->setColumnCount(1);
        list->setHeaderLabels({Title});
        list->setHeaderHidden(false);
    }
    QTreeWidgetItem *item = panel->AddMessage(Msg, -1);
    list->scrollToItem(item);
    // Leaves word for the window to bring the panel up once start-up has ended.
    if (!IsAppReady)
        window->MustShowOutputWindowAfterInitialization = true;
}

void OutputScriptError(const QString &PluginName, const QString &Err, bool IsAppReady)
{
    OutputMessage(foundation::ScriptError,
                  QStringLiteral("Plugin \"") + PluginName + QStringLiteral("\": ") + Err,
                  IsAppReady);
}

} // namespace extensibility
