// Retries, clipboard, drag start, window placement, version numbers, keyboard
// and installed browsers.

#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "platform/KeyCodes.h"
#include "platform/Seams.h"


#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QTextStream>
#include <QThread>
#include <QTreeView>
#include <QWidget>

#include <exception>
#include <optional>
#include <vector>

namespace foundation {

// ---------------------------------------------------------------------------
// Actions and clipboard

void RunWithRetries(const std::function<void()> &Proc, int Attempts, int DelayMs, bool RaiseLast)
{
    // Attempts counts the calls, not the repeats: 3 means up to three calls with two pauses
    // between them, and 0 means Proc is not called at all. The pause blocks the calling thread.
    for (int Attempt = 1; Attempt <= Attempts; ++Attempt) {
        try {
            Proc();
            // Only exceptions derived from std::exception are retried; others leave at once.
            return;
        } catch (const std::exception &) {
            if (Attempt >= Attempts) {
                // The bare throw passes on the caught exception with its own type. With RaiseLast
                // off, the caller gets no sign that the last attempt failed.
                if (RaiseLast)
                    throw;
                return;
            }
        }
        QThread::msleep(DelayMs);
    }
}

namespace {

// Waits before the second and the third attempt at the clipboard.
const int ClipboardWaits[] = {0, 200, 300};

} // namespace

void SetClipboardText(const QString &Text)
{
    QClipboard *Clip = QGuiApplication::clipboard();
    if (!Clip)
        return;
    auto *Data = new QMimeData;
    // Data of other kinds stays; only the text forms are replaced, so that a
    // paste never brings back an older text in another text form.
    if (const QMimeData *Old = Clip->mimeData()) {
        // The old data belongs to the clipboard and is replaced by setMimeData below, so the
        // formats to keep must be copied first. The Windows prefix is skipped because native
        // formats may hold text as well.
        for (const QString &Format : Old->formats())
            if (!Format.startsWith(QLatin1String("text/")) &&
                !Format.startsWith(QLatin1String("application/x-qt-windows-mime")))
                Data->setData(Format, Old->data(Format));
    }
    Data->setText(Text);
    // The clipboard takes ownership of Data, so it must not be deleted or used here afterwards.
    Clip->setMimeData(Data);
}

// Tries three times, since another program may hold the clipboard for a moment. A clipboard
// without text costs the full 500 ms before the empty result, and the calling thread is blocked
// meanwhile.
QString GetClipboardText()
{
    QClipboard *Clip = QGuiApplication::clipboard();
    if (!Clip)
        return QString();
    for (int Wait : ClipboardWaits) {
        if (Wait)
            QThread::msleep(Wait);
        const QMimeData *Data = Clip->mimeData();
        if (Data && Data->hasText())
            return Data->text();
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Drag start

namespace {

// Shared by all controls: the count of mouse moves since the last attempt at a drag, capped at 3,
// and whether a drag is running now.
int DragCounter = 0;
bool Dragging = false;

void defaultDragStarter(QWidget *Control)
{
    auto *View = qobject_cast<QAbstractItemView *>(Control);
    if (!View || !View->model() || !View->selectionModel())
        return;
    QMimeData *Data = View->model()->mimeData(View->selectionModel()->selectedIndexes());
    // A model returns no data when nothing can be dragged, for instance with an empty selection.
    if (!Data)
        return;
    auto *Drag = new QDrag(View);
    Drag->setMimeData(Data);
    // exec returns only when the drag has ended. Copy is the default action when the target allows
    // both.
    Drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

TDragStarter &dragStarter()
{
    // Created at first use, so it is ready even for code that runs during static initialization.
    static TDragStarter Starter = defaultDragStarter;
    return Starter;
}

bool hasSomethingToDrag(QWidget *Control, int X, int Y)
{
    // The tree test must come first, because a QTreeView is also a QAbstractItemView. A tree needs
    // an item under the mouse; other views ignore the position and need only a current item or a
    // selection.
    if (auto *Tree = qobject_cast<QTreeView *>(Control))
        return Tree->indexAt(QPoint(X, Y)).isValid();
    if (auto *View = qobject_cast<QAbstractItemView *>(Control))
        return View->currentIndex().isValid() ||
               (View->selectionModel() && View->selectionModel()->hasSelection());
    return false;
}

} // namespace

void SetDragStarter(TDragStarter Starter)
{
    // An empty function brings the default back, so the stored starter can be called without a
    // test.
    dragStarter() = Starter ? std::move(Starter) : TDragStarter(defaultDragStarter);
}
CORVANE_SEAM(SetDragStarter, [] { return bool(dragStarter()); });

// Meant to be called for every mouse move. The first two calls after an attempt are refused, so a
// slight movement during a click starts nothing. True means that the starter was run, not that
// something was dropped.
bool StartDragOnMouseMove(QWidget *Control, Qt::MouseButtons Buttons, int X, int Y)
{
    if (DragCounter < 3)
        ++DragCounter;
    if (!Control || Dragging || !(Buttons & Qt::LeftButton) || DragCounter < 3)
        return false;
    // Reset before the check for an item, so a failed attempt also waits for the third next move.
    DragCounter = 0;
    if (!hasSomethingToDrag(Control, X, Y))
        return false;
    // A running drag can process events and bring further mouse moves here; the flag refuses them.
    // The local object clears it on return and also when the starter throws, as otherwise no later
    // drag could start.
    Dragging = true;
    struct Reset {
        ~Reset() { Dragging = false; }
    } R;
    dragStarter()(Control);
    return true;
}

void SetWindowTranslucent(QWidget *Window, bool Translucent)
{
    // 165 on a scale up to 255 is about 65 percent opacity.
    if (Window)
        Window->setWindowOpacity(Translucent ? 165.0 / 255.0 : 1.0);
}

// ---------------------------------------------------------------------------
// Window placement

namespace {

// Placements live in the registry, also in portable mode: they describe
// this machine's screens, not the user's portable settings.
class RegistryPlacementStore : public TWindowPlacementStore {
public:
    bool OpenKey(const QString &Key, bool CanCreate) override
    {
        return Registry.OpenKey(Key, CanCreate);
    }
    bool ValueExists(const QString &Name) override { return Registry.ValueExists(Name); }
    int ReadInteger(const QString &Name) override { return Registry.ReadInteger(Name); }
    bool ReadBool(const QString &Name) override { return Registry.ReadBool(Name); }
    void WriteInteger(const QString &Name, int Value) override
    {
        Registry.WriteInteger(Name, Value);
    }
    void WriteBool(const QString &Name, bool Value) override { Registry.WriteBool(Name, Value); }

private:
    TRegistryAPI Registry{false};
};

std::unique_ptr<TWindowPlacementStore> registryPlacementStore()
{
    return std::make_unique<RegistryPlacementStore>();
}

TWindowPlacementStoreFactory &placementFactory()
{
    static TWindowPlacementStoreFactory Factory = registryPlacementStore;
    return Factory;
}

} // namespace

void SetWindowPlacementStoreFactory(TWindowPlacementStoreFactory Factory)
{
    // An empty factory restores the registry store.
    placementFactory() =
        Factory ? std::move(Factory) : TWindowPlacementStoreFactory(registryPlacementStore);
}

void SaveWindowPlacement(QWidget *Form, const QString &Key)
{
    if (!Form || !placementFactory())
        return;
    // A placement is not worth an error to the user, so a failing store is ignored. Values written
    // before the failure stay.
    try {
        std::unique_ptr<TWindowPlacementStore> Store = placementFactory()();
        if (!Store || !Store->OpenKey(Key, true))
            return;
        // A maximized window is stored with the size it returns to. The size
        // stored is the size restored, so windows do not grow per session.
        const QRect R = Form->isMaximized() ? Form->normalGeometry() : Form->geometry();
        Store->WriteInteger(QStringLiteral("Top"), R.y());
        Store->WriteInteger(QStringLiteral("Left"), R.x());
        Store->WriteInteger(QStringLiteral("Width"), R.width());
        Store->WriteInteger(QStringLiteral("Height"), R.height());
        Store->WriteBool(QStringLiteral("Maximized"), Form->isMaximized());
    } catch (...) {
    }
}

// Reads the placement under Key, runs Between and writes the same values back, so they survive
// whatever Between does to that key. Values that were missing at first are not created.
void CarryWindowPlacement(const QString &Key, const std::function<void()> &Between)
{
    static const char *const names[] = {"Top", "Left", "Width", "Height"};
    // Both live outside the try block, so what was read before a failure is still written back.
    // The optional keeps a missing "Maximized" apart from a stored false.
    std::vector<std::pair<QString, int>> values;
    std::optional<bool> maximized;
    try {
        std::unique_ptr<TWindowPlacementStore> Store =
            placementFactory() ? placementFactory()() : nullptr;
        if (Store && Store->OpenKey(Key, false)) {
            for (const char *name : names)
                if (Store->ValueExists(QLatin1String(name)))
                    values.emplace_back(QLatin1String(name),
                                        Store->ReadInteger(QLatin1String(name)));
            if (Store->ValueExists(QStringLiteral("Maximized")))
                maximized = Store->ReadBool(QStringLiteral("Maximized"));
        }
    } catch (...) {
    }
    // Runs even if reading failed, and after the first store has been destroyed. It stands outside
    // the try blocks, so its exceptions reach the caller and then nothing is written back.
    if (Between)
        Between();
    // Without this test, opening with permission to create could leave an empty key behind.
    if (values.empty() && !maximized)
        return;
    try {
        std::unique_ptr<TWindowPlacementStore> Store =
            placementFactory() ? placementFactory()() : nullptr;
        if (!Store || !Store->OpenKey(Key, true))
            return;
        for (const auto &[name, value] : values)
            Store->WriteInteger(name, value);
        if (maximized)
            Store->WriteBool(QStringLiteral("Maximized"), *maximized);
    } catch (...) {
    }
}

namespace {

// Lives on a window until the desktop reports it maximised (or once it has
// asked again after a new handle).
class TMaximizeGuard : public QObject {
public:
    // The window is also the parent, so the guard dies with it and FForm cannot dangle while
    // events arrive.
    explicit TMaximizeGuard(QWidget *Form) : QObject(Form), FForm(Form)
    {
        setObjectName(QStringLiteral("MaximizeGuard"));
        Form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched != FForm)
            return false;
        // Only a spontaneous event comes from the window system. The change that setWindowState
        // reports itself is not spontaneous and proves nothing about the desktop.
        if (Event->type() == QEvent::WindowStateChange && Event->spontaneous() &&
            FForm->isMaximized()) {
            // Deletion is deferred because the guard is still inside its own event filter.
            deleteLater();
        } else if (Event->type() == QEvent::WinIdChange && FForm->isVisible() && !FAskedAgain) {
            // Set before the call is queued, so several handle changes in a row lead to one
            // repeated request only. The call is queued so that it runs after the handle change
            // has been dealt with.
            FAskedAgain = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The window may have been restored while the call was waiting; then it is
                    // left alone.
                    if (!(FForm->windowState() & Qt::WindowMaximized))
                        return;
                    // The widget still believes it is maximised: only a change
                    // reaches the new handle.
                    FForm->setWindowState(FForm->windowState() & ~Qt::WindowMaximized);
                    FForm->setWindowState(FForm->windowState() | Qt::WindowMaximized);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        // The guard only watches; the window still gets each event.
        return false;
    }

private:
    QWidget *FForm;
    bool FAskedAgain = false;
};

} // namespace

void MaximizeWindow(QWidget *Form)
{
    if (!Form)
        return;
    // Adding the flag keeps other states, such as full screen, as they are.
    Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
    // One guard per window is enough. It is found by its object name, which must match the one set
    // in the constructor, as the class has no meta object of its own.
    if (!Form->findChild<TMaximizeGuard *>(QStringLiteral("MaximizeGuard"),
                                           Qt::FindDirectChildrenOnly))
        new TMaximizeGuard(Form);
}

bool LoadWindowPlacement(QWidget *Form, const QString &Key)
{
    if (!Form || !placementFactory())
        return false;
    try {
        std::unique_ptr<TWindowPlacementStore> Store = placementFactory()();
        if (!Store || !Store->OpenKey(Key, false))
            return false;
        // Starting from the current geometry means that each missing value keeps what the window
        // already has. The move calls keep the size, and the size calls keep the top left corner.
        QRect R = Form->geometry();
        auto Apply = [&](const char *Name, auto Set) {
            const QString N = QLatin1String(Name);
            if (Store->ValueExists(N))
                Set(Store->ReadInteger(N));
        };
        Apply("Top", [&](int V) { R.moveTop(V); });
        Apply("Left", [&](int V) { R.moveLeft(V); });
        Apply("Width", [&](int V) { R.setWidth(V); });
        Apply("Height", [&](int V) { R.setHeight(V); });
        // The desktop spans all monitors; a window beyond it is brought back.
        QRect Desktop(0, 0, 1920, 1080);
        if (QScreen *Screen = QGuiApplication::primaryScreen())
            Desktop = Screen->virtualGeometry();
        // With a desktop 1080 high, a top of 1075 or more becomes 20.
        if (R.top() >= Desktop.height() - 5)
            R.moveTop(20);
        if (R.left() >= Desktop.width() - 5)
            R.moveLeft(20);
        // The normal geometry must be set before maximizing, as it is the size the window returns
        // to later.
        Form->setGeometry(R);
        if (Store->ValueExists(QStringLiteral("Maximized")) &&
            Store->ReadBool(QStringLiteral("Maximized")))
            MaximizeWindow(Form);
        // Tells that the key was found, even if it held none of the values.
        return true;
    } catch (...) {
        return false;
    }
}

int GetHScrollBarHeight()
{
    return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                 : 16;
}

int GetVScrollBarWidth()
{
    // One style metric serves both: the height of a horizontal bar and the width of a vertical
    // one.
    return GetHScrollBarHeight();
}

// ---------------------------------------------------------------------------
// Version

void GetFileVersionNumbers(int &Major, int &Minor, int &Release, int &Build)
{
    // The numbers come from the version set on the application object, so that must be set first.
    // Missing fields and fields that are not plain numbers give 0: "4.1" yields 4, 1, 0, 0. The
    // mask keeps 16 bits per field.
    const QStringList Fields = QCoreApplication::applicationVersion().split(u'.');
    auto Field = [&](int I) { return I < Fields.size() ? Fields[I].toInt() & 0xFFFF : 0; };
    Major = Field(0);
    Minor = Field(1);
    Release = Field(2);
    Build = Field(3);
}

QString GetFullVersionText()
{
    int Ma, Mi, Re, Bu;
    GetFileVersionNumbers(Ma, Mi, Re, Bu);
    return QStringLiteral("%1.%2.%3.%4").arg(Ma).arg(Mi).arg(Re).arg(Bu);
}

QString GetVersionText()
{
    int Ma, Mi, Re, Bu;
    GetFileVersionNumbers(Ma, Mi, Re, Bu);
    QString S = QStringLiteral("%1.%2").arg(Ma).arg(Mi);
    if (Re != 0)
        S += QString::number(Re);
    return S;
}

QString GetMajorVersionText()
{
    // The minor number is not used: version 4.7 gives "4.0".
    return QString::number(GetMajorVersion()) + QLatin1String(".0");
}

int GetMajorVersion()
{
    int Ma, Mi, Re, Bu;
    GetFileVersionNumbers(Ma, Mi, Re, Bu);
    return Ma;
}

int GetFileBuildNumber()
{
    int Ma, Mi, Re, Bu;
    GetFileVersionNumbers(Ma, Mi, Re, Bu);
    return Bu;
}

// ---------------------------------------------------------------------------
// Keyboard: the keys and what they type follow the keyboard layout in use
// (platform/KeyboardLayout.h); key codes are the Windows virtual-key codes that
// stored shortcuts carry.

bool IsShiftDown()
{
    // Asks for the state of the keys at this moment, not the state at the last event handled.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QString VirtualKeyToText(quint16 Key)
{
    return platform::VirtualKeyText(Key, IsShiftDown());
}

// The low byte is the key code, the high byte the modifiers: 1 for Shift, 2 for Ctrl, 4 for Alt.
// 0x0141 gives key 0x41 with Shift, and a high byte of 6 gives Ctrl and Alt. Above 7 the modifiers
// are not valid, so 0xFFFF returns 0xFF with all three off.
quint8 SplitKeyScan(quint16 Scan, bool &Shift, bool &Ctrl, bool &Alt)
{
    const int High = Scan >> 8;
    const bool Valid = High >= 1 && High <= 7;
    Shift = Valid && (High & 1);
    Ctrl = Valid && (High & 2);
    Alt = Valid && (High & 4);
    return quint8(Scan & 0xFF);
}

quint8 CharToVirtualKey(QChar Ch, bool &Shift, bool &Ctrl, bool &Alt)
{
    return SplitKeyScan(platform::VkKeyScan(Ch), Shift, Ctrl, Alt);
}

// ---------------------------------------------------------------------------
// Browsers, from the freedesktop application entries

namespace {

// Names left out of the list of other browsers. The comparison is exact, including letter case.
const char *const KnownBrowsers[] = {"Default Host Application", "Google Chrome",
                                     "Internet Explorer",        "Microsoft Edge",
                                     "Mozilla Firefox",          "Opera"};

bool isKnownBrowser(const QString &Name)
{
    for (const char *K : KnownBrowsers)
        if (Name == QLatin1String(K))
            return true;
    return false;
}

// The "[Desktop Entry]" group of an application entry.
QHash<QString, QString> readDesktopEntry(const QString &Path)
{
    QHash<QString, QString> Values;
    QFile F(Path);
    // An unreadable file gives an empty table, which the caller then drops because it has no
    // "Type".
    if (!F.open(QIODevice::ReadOnly | QIODevice::Text))
        return Values;
    QTextStream In(&F);
    bool InGroup = false;
    while (!In.atEnd()) {
        const QString Line = In.readLine().trimmed();
        if (Line.startsWith(u'[')) {
            // Later groups, such as those for extra actions, have their own "Name" and "Exec"
            // keys. Leaving the group here keeps them from replacing the main ones.
            InGroup = Line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!InGroup || Line.startsWith(u'#'))
            continue;
        const qsizetype Eq = Line.indexOf(u'=');
        if (Eq > 0)
            Values.insert(Line.left(Eq).trimmed(), Line.mid(Eq + 1).trimmed());
    }
    return Values;
}

// The command line of an entry, its field codes kept: the browser starter
// expands them into arguments of their own (%U may stand for several).
QString commandOf(const QString &Exec)
{
    return Exec.simplified();
}

QStringList applicationFolders()
{
    QStringList Dirs;
    QString Home = qEnvironmentVariable("XDG_DATA_HOME");
    if (Home.isEmpty())
        Home = QDir::homePath() + QStringLiteral("/.local/share");
    // The user's folder must stay first, since the first entry found with an id wins.
    Dirs.append(Home);
    QString System = qEnvironmentVariable("XDG_DATA_DIRS");
    if (System.isEmpty())
        System = QStringLiteral("/usr/local/share:/usr/share");
    Dirs.append(System.split(u':', Qt::SkipEmptyParts));
    for (QString &D : Dirs)
        D += QStringLiteral("/applications");
    return Dirs;
}

} // namespace

// Adds lines of the form Name=Command to List and keeps those already there, which also take part
// in the search for duplicates.
void GetOtherInstalledBrowsers(QStringList &List)
{
    const QString Lang = QLocale::system().name(); // such as de_DE
    QSet<QString> SeenIds;
    for (const QString &Folder : applicationFolders()) {
        QDir D(Folder);
        const QStringList Files =
            D.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &FileName : Files) {
            // A user's entry hides the system's entry with the same id.
            if (SeenIds.contains(FileName))
                continue;
            // Noted before the entry is examined, so a user's entry marked as hidden also
            // suppresses the system's entry of that name.
            SeenIds.insert(FileName);
            const QHash<QString, QString> E = readDesktopEntry(D.filePath(FileName));
            if (E.value(QStringLiteral("Type")) != QLatin1String("Application") ||
                E.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            const bool IsBrowser = E.value(QStringLiteral("Categories"))
                                       .split(u';')
                                       .contains(QStringLiteral("WebBrowser")) ||
                                   E.value(QStringLiteral("MimeType"))
                                       .split(u';')
                                       .contains(QStringLiteral("x-scheme-handler/http"));
            if (!IsBrowser)
                continue;
            QString Name = E.value(QStringLiteral("Name"));
            // Tested on the plain name before the translated one replaces it, so a known browser
            // is recognised under either name.
            bool Known = isKnownBrowser(Name);
            QString Localized = E.value(QStringLiteral("Name[%1]").arg(Lang));
            // Falls back from the full locale to the language alone, from Name[de_DE] to Name[de],
            // and then to the plain name.
            if (Localized.isEmpty())
                Localized = E.value(QStringLiteral("Name[%1]").arg(Lang.section(u'_', 0, 0)));
            if (!Localized.isEmpty()) {
                Name = Localized;
                Known = Known || isKnownBrowser(Name);
            }
            const QString Command = commandOf(E.value(QStringLiteral("Exec")));
            if (Known || Name.isEmpty() || Command.isEmpty())
                continue;
            bool Duplicate = false;
            for (const QString &Line : List) {
                // The same name or the same command is enough to count as a duplicate, so one
                // browser with two entries appears once.
                if (Line.section(u'=', 0, 0) == Name ||
                    Line.endsWith(QStringLiteral("=") + Command)) {
                    Duplicate = true;
                    break;
                }
            }
            if (!Duplicate)
                List.append(Name + u'=' + Command);
        }
    }
}

} // namespace foundation
