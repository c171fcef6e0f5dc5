/*
 * Drives the CSS HTML Validator library through entry points looked up at run time.
 * LoadCseValidator must return 0 before the library is called; it fills the shared state with the
 * function pointers that the other functions use. RunCseValidator opens a dialog whose list comes
 * from CseJobTypes; Validate sends the active document's lines through RunCseJob and shows the
 * collected messages with ListCseMessages. The library works with integer handles, which are given
 * back in a fixed order. The chosen job is kept in the shared state, so the next dialog starts
 * with it.
 */
#include "webtools/validators/csevalidator.h"

#include "webtools/codetools/externalexec.h"
#include "webtools/codetools/toolmessages.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "editor/EasyEditor.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "search/output/pnOutput.h"
#include "shell/mainwindow/pernolyu.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace webtools {

namespace {

const char kKey[] = "\\Software\\Vendrel\\Corvane\\7.0\\Tools\\CSE Validator";

// Every name the library must offer, though only some are called.
const char *const kEntryPoints[] = {"CSEFreeHandle",
                                    "CSEHandle",
                                    "CSEDisplayHelpW",
                                    "CSEDisplayMessage",
                                    "CSEDisplayHelp",
                                    "CSEGetFlag",
                                    "CSEGetFlag2",
                                    "CSEGetInteger4W",
                                    "CSEGetInteger4EZW",
                                    "CSEGetInteger5W",
                                    "CSEGetInteger5EZW",
                                    "CSEGetInteger",
                                    "CSEGetIntegerEZ",
                                    "CSEGetInteger2",
                                    "CSEGetInteger2EZ",
                                    "CSEGetInteger3",
                                    "CSEGetInteger3EZ",
                                    "CSEGetInteger4",
                                    "CSEGetInteger4EZ",
                                    "CSEGetInteger5",
                                    "CSEGetInteger5EZ",
                                    "CSEGetInteger6",
                                    "CSEGetInteger6EZ",
                                    "CSEGetNewHandle",
                                    "CSEGetNumberOfHandles",
                                    "CSEGetStringW",
                                    "CSEGetString2W",
                                    "CSEGetString3W",
                                    "CSEGetString4W",
                                    "CSEGetString5W",
                                    "CSEGetString6W",
                                    "CSEGetString2",
                                    "CSEGetString3",
                                    "CSEGetString4",
                                    "CSEGetString5",
                                    "CSEGetString6",
                                    "CSEHTMLConfiguration",
                                    "CSEOpenConfigurationEditor",
                                    "CSEOpenValidatorOptions",
                                    "CSEReadFromRegistry",
                                    "CSERunJob",
                                    "CSESetFlag",
                                    "CSESetFlag2",
                                    "CSESetInteger",
                                    "CSESetInteger2",
                                    "CSESetInteger3",
                                    "CSESetInteger6",
                                    "CSESetPointer",
                                    "CSESetStringW",
                                    "CSESetString3W",
                                    "CSESetString7W",
                                    "CSESetString3",
                                    "CSESetString7",
                                    "CSESpellCheck",
                                    "CSESpellCheck2",
                                    "CSEWriteToRegistry"};

// The calls the program makes; strings are UTF-16, handles integers.
struct TCseApi {
    // The pointers stay null until LoadCseValidator has succeeded. Their types are the only
    // description of the calls: the binding casts without any check, so a wrong parameter list
    // here fails at run time, not when compiling.
    int (*GetNewHandle)(int Kind) = nullptr;
    int (*HTMLConfiguration)(int, int Configuration, int) = nullptr;
    int (*GetIntegerEZ)(int Handle, int Id) = nullptr;
    const char16_t *(*GetString2W)(int Handle, int Id, int Index) = nullptr;
    int (*SetInteger)(int Handle, int Id, int Value) = nullptr;
    int (*SetStringW)(int Handle, int Id, const char16_t *Value) = nullptr;
    int (*RunJob)(int, int Configuration, int Job, int) = nullptr;
    int (*GetInteger)(int Handle, int Id, int *Value) = nullptr;
    int (*GetInteger2)(int Handle, int Id, int Index, int *Value) = nullptr;
    int (*GetInteger2EZ)(int Handle, int Id, int Index) = nullptr;
    int (*OpenValidatorOptions)(void *Window, int Configuration, int) = nullptr;
    int (*FreeHandle)(int Handle, int) = nullptr;
};

// What is remembered between calls: the outcome of the last binding, the path it was made for, and
// the job selected last. Replacing the whole object resets all of them together.
struct TCseState {
    std::unique_ptr<QLibrary> Library;
    QString Path; // what was bound
    bool Tried = false;
    int Result = 0;
    TCseApi Api;
    // Follows the list row of the dialog; -1 means no job has been chosen.
    int JobIndex = -1;
};

TCseState &state()
{
    static TCseState s;
    return s;
}

// A configuration handle, freed with what it opened when it goes.
class TCseConfiguration {
public:
    // Calls the library at once, so LoadCseValidator must have returned 0 before. The library must
    // also not be bound afresh while an object lives, as the destructor uses the same shared
    // pointers.
    TCseConfiguration()
    {
        const TCseApi &api = state().Api;
        Handle = api.GetNewHandle(9);
        Result = api.HTMLConfiguration(0, Handle, 1);
    }
    // Frees the result first, then the configuration. A copy of the object would free the same
    // handles again, so use it as a local that is not copied.
    ~TCseConfiguration()
    {
        freeResult();
        if (Handle)
            state().Api.FreeHandle(Handle, 0);
    }
    // The validator frees a run's handles in the order they hang together:
    // the configuration's result before the job, the configuration last.
    void freeResult()
    {
        // Zeroing the handle makes a second call harmless: RunCseJob frees the result early, and
        // the destructor then finds nothing left to free.
        if (Result)
            state().Api.FreeHandle(Result, 0);
        Result = 0;
    }
    int Handle = 0, Result = 0;
};

// A null pointer from the library becomes an empty string.
QString fromWide(const char16_t *S)
{
    return S ? QString::fromUtf16(S) : QString();
}

} // namespace

// An empty result has a meaning of its own: LoadCseValidator then looks the library up by name.
// Missing key, missing value and a thrown error all end there.
QString CseLibraryPath()
{
    try {
        foundation::TRegistryAPI reg;
        if (reg.OpenKeyReadOnly(QLatin1String(kKey)) && reg.ValueExists(QStringLiteral("Library")))
            return reg.ReadString(QStringLiteral("Library")).trimmed();
    } catch (...) {
        // An unreadable setting counts as no library.
    }
    return QString();
}

// Nothing is loaded here. The next LoadCseValidator sees that the path differs from the bound one
// and binds again.
void SetCseLibraryPath(const QString &Path)
{
    foundation::TRegistryAPI reg;
    if (reg.OpenKey(QLatin1String(kKey), true))
        reg.WriteString(QStringLiteral("Library"), Path);
}

// Returns 0 when the library is ready, 1 when it could not be loaded and 2 when it lacks an entry
// point. The setting is read at each call, so a changed path takes effect without a restart.
int LoadCseValidator()
{
    TCseState &s = state();
    const QString path = CseLibraryPath();
    // Another library named in the settings is bound afresh.
    if (s.Tried && s.Path == path)
        return s.Result;
    // Starts from nothing, so no pointer of a previous library survives a failed attempt. The
    // remembered job goes too, since its index belonged to the other library's list.
    s = TCseState{};
    // Without a library named in the settings, the system's library search
    // finds it by its own name.
    auto library =
        std::make_unique<QLibrary>(path.isEmpty() ? QStringLiteral("csevalidator") : path);
    // Tried is still false on this return, so a library that is not found is looked for again at
    // the next call.
    if (!library->load())
        return s.Result = 1;
    // Set before the entry points are checked, so a library that lacks one is remembered as result
    // 2 and not examined again until the path changes.
    s.Tried = true;
    s.Path = path;
    for (const char *name : kEntryPoints)
        if (!library->resolve(name))
            return s.Result = 2;
    TCseApi &a = s.Api;
    // Takes the pointer type from the slot itself, so each signature is written just once, in
    // TCseApi. The names bound below all occur in kEntryPoints, so the loop above has already
    // shown that they resolve.
    const auto bind = [&](auto &Slot, const char *Name) {
        Slot = reinterpret_cast<std::remove_reference_t<decltype(Slot)>>(library->resolve(Name));
    };
    bind(a.GetNewHandle, "CSEGetNewHandle");
    bind(a.HTMLConfiguration, "CSEHTMLConfiguration");
    bind(a.GetIntegerEZ, "CSEGetIntegerEZ");
    bind(a.GetString2W, "CSEGetString2W");
    bind(a.SetInteger, "CSESetInteger");
    bind(a.SetStringW, "CSESetStringW");
    bind(a.RunJob, "CSERunJob");
    bind(a.GetInteger, "CSEGetInteger");
    bind(a.GetInteger2, "CSEGetInteger2");
    bind(a.GetInteger2EZ, "CSEGetInteger2EZ");
    bind(a.OpenValidatorOptions, "CSEOpenValidatorOptions");
    bind(a.FreeHandle, "CSEFreeHandle");
    // Stored only after everything is bound; a library that fails the check is never kept in the
    // state.
    s.Library = std::move(library);
    return s.Result = 0;
}

// The list keeps the validator's own order and drops no entry, even one without text, because the
// row number is later passed back as the job index. It is empty when the library is not available.
QStringList CseJobTypes()
{
    QStringList out;
    if (LoadCseValidator() != 0)
        return out;
    TCseConfiguration config;
    const TCseApi &api = state().Api;
    const int count = api.GetIntegerEZ(config.Handle, 4005);
    for (int i = 0; i < count; ++i)
        out << fromWide(api.GetString2W(config.Handle, 11000, i));
    return out;
}

// Builds a job, feeds it the text, runs it and copies the results out before their handles are
// freed. False means that the library is missing or the run gave a negative result; Messages is
// then empty.
bool RunCseJob(int JobIndex, bool JavaScript, const QStringList &Lines,
               QList<TCseMessage> &Messages)
{
    Messages.clear();
    if (LoadCseValidator() != 0)
        return false;
    const TCseApi &api = state().Api;
    TCseConfiguration config;
    const int job = api.GetNewHandle(2);
    // A negative index means that nothing was chosen, and the validator then keeps its own
    // setting.
    if (JobIndex >= 0)
        api.SetInteger(job, 5004, JobIndex);
    api.SetInteger(job, 5001, JavaScript ? 14 : 6);
    api.SetInteger(job, 5000, 2);
    api.SetInteger(job, 5003, 0);
    // The text goes in one line per call, in document order.
    for (const QString &line : Lines)
        api.SetStringW(job, 8002, reinterpret_cast<const char16_t *>(line.utf16()));
    const int result = api.RunJob(0, config.Handle, job, 0);
    // A result of 0 or more is itself a handle that holds the messages and has to be freed; a
    // negative one holds nothing to read or free.
    if (result >= 0) {
        int count = 0;
        api.GetInteger(result, 6003, &count);
        // Messages count from 1 up to and including count, unlike the job types, which count from
        // 0.
        for (int i = 1; i <= count; ++i) {
            TCseMessage m;
            api.GetInteger2(result, 15000, i, &m.Kind);
            m.Text = fromWide(api.GetString2W(result, 12001, i));
            m.Line = api.GetInteger2EZ(result, 15001, i);
            m.Column = api.GetInteger2EZ(result, 15002, i);
            Messages << m;
        }
        api.FreeHandle(result, 0);
    }
    // Must come after the run's result is freed and before the job is. The configuration handle
    // itself follows last, when config leaves scope.
    config.freeResult();
    api.FreeHandle(job, 0);
    return result >= 0;
}

// Turns the shared output panel into a three-column list. The columns are set after
// PrepareMessageList, which supplies the panel.
void ListCseMessages(const QList<TCseMessage> &Messages)
{
    search::TpnOutput *panel = PrepareMessageList(QStringLiteral("Type"));
    if (!panel)
        return;
    QTreeWidget *list = panel->lvOutput;
    list->setColumnCount(3);
    list->setHeaderLabels(
        {QStringLiteral("Type"), QStringLiteral("Position"), QStringLiteral("Message")});
    list->setColumnWidth(0, 80);
    list->setColumnWidth(1, 55);
    // The message column takes what the other two leave, less 20 pixels: a viewport of 600 gives
    // 445. A narrow one of 200 would give 45 and is raised to 80.
    list->setColumnWidth(2, std::max(80, list->viewport()->width() - 80 - 55 - 20));
    panel->ValidationSource = 2;
    // Indexed by the message kind, so the order matters. Kind 2 reads "Warning", kind 5 has an
    // empty label, and kinds outside 1 to 5 become "Other" without touching the table.
    static const char *const kinds[] = {"", "Error", "Warning", "Comment", "Message", ""};
    list->setUpdatesEnabled(false);
    for (const TCseMessage &m : Messages) {
        if (m.Text.contains(QLatin1String("[73]")))
            continue;
        const QString kind =
            m.Kind >= 1 && m.Kind <= 5 ? QLatin1String(kinds[m.Kind]) : QStringLiteral("Other");
        const QString position =
            m.Line >= 1 ? QStringLiteral("%1 : %2").arg(m.Line).arg(m.Column) : QString();
        // Kinds and images are numbered differently: kind 1, an error, takes image 2, and kind 2,
        // a warning, takes image 1. Other kinds take image 0.
        panel->AddMessage(kind, m.Kind == 1 ? 2 : m.Kind == 2 ? 1 : 0, {position, m.Text});
    }
    list->setUpdatesEnabled(true);
}

// Only builds the window; the job list stays empty until TryLoadCse fills it.
TfmCseValidator::TfmCseValidator(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(tr("CSS HTML Validator"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("&Select job type:"));
    ListBox = new QListWidget;
    ListBox->setStyleSheet(QStringLiteral("QListWidget::item { height: 18px; }"));
    label->setBuddy(ListBox);
    layout->addWidget(label);
    layout->addWidget(ListBox);
    auto *buttons = new QDialogButtonBox;
    QPushButton *run = buttons->addButton(tr("Validate"), QDialogButtonBox::AcceptRole);
    run->setDefault(true);
    QPushButton *opts = buttons->addButton(tr("Options..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // The box's accepted signal is not connected, so the button closes the dialog only through
    // Validate, which calls accept itself.
    connect(run, &QPushButton::clicked, this, [this] { Validate(); });
    connect(opts, &QPushButton::clicked, this, [this] { options(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each change of row goes straight to the shared state, which is where Validate reads the job
    // from.
    connect(ListBox, &QListWidget::currentRowChanged, this,
            [](int Row) { state().JobIndex = Row; });
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { Validate(); });
}

// Call it once per dialog and before showing it, since the job types are appended to the list. On
// failure it asks whether to open the validator's web site and returns false.
bool TfmCseValidator::TryLoadCse()
{
    const int result = LoadCseValidator();
    if (result == 0) {
        const QStringList jobs = CseJobTypes();
        ListBox->addItems(jobs);
        // Read after CseJobTypes has made sure of the library, and checked against the current
        // list: a remembered 5 does not fit a list of four jobs.
        int index = state().JobIndex;
        if (index < 0 || index >= jobs.size()) {
            const int errorsOnly = int(jobs.indexOf(QStringLiteral("Errors and warnings only")));
            // Found at row 2, the preferred job gives 2. Not found gives -1 and falls back to the
            // first row, and an empty list leaves -1.
            index = errorsOnly > 0 ? errorsOnly : (jobs.isEmpty() ? -1 : 0);
        }
        ListBox->setCurrentRow(index);
        // The row signal normally stores this already, but an empty list changes no row and sends
        // none.
        state().JobIndex = index;
        return true;
    }
    const QString text = result == 1 ? foundation::strCseNotFound : foundation::strCseNotLoaded;
    if (foundation::AskQuestion(text, foundation::PromptButtons::YesNo) ==
        foundation::PromptAnswer::Yes)
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.htmlvalidator.com/")));
    return false;
}

// Without an active editor the dialog stays open. Otherwise it closes after the run, and the panel
// is filled only when the run succeeded.
void TfmCseValidator::Validate()
{
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!ed)
        return;
    QList<TCseMessage> messages;
    if (RunCseJob(state().JobIndex, documents::GetActiveDocType() == documents::dtJavaScript,
                  EditorText(*ed).split(QLatin1Char('\n')), messages))
        ListCseMessages(messages);
    accept();
}

// The configuration lives until the options call returns, and its handles are freed right after.
// The dialog's native window handle is passed along as the owner window.
void TfmCseValidator::options()
{
    if (LoadCseValidator() != 0)
        return;
    TCseConfiguration config;
    state().Api.OpenValidatorOptions(reinterpret_cast<void *>(winId()), config.Handle, 1);
}

// The dialog is shown only when the library is ready, so its Validate button never appears over a
// list that could not be loaded.
void RunCseValidator()
{
    TfmCseValidator dialog(shell::Mirovel());
    if (dialog.TryLoadCse())
        dialog.exec();
}

} // namespace webtools
