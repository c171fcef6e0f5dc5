/*
 * Gives a plug-in's script its global functions in two layers. The script text in kGlobals defines
 * the functions a plug-in calls; they convert the arguments and pass them to one TScriptGlobals
 * object, whose methods do the work in C++. Where a function has several results, the C++ side
 * returns a map and the script side writes its parts back into the caller's variables. Calls that
 * wait for the user or another program hold a TScriptWaitGuard meanwhile. RegisterGlobalFunctions
 * installs both layers and has to run before the plug-in's script uses them.
 */
#include "extensibility/objectmodel/scriptglobals.h"

#include "extensibility/objectmodel/scriptgraphics.h"

#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/script/scriptwatchdog.h"

#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringprocs.h"
#include "foundation/sysprocs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJSEngine>
#include <QLocale>
#include <QProcess>
#include <QProgressDialog>
#include <QUrl>

#include <atomic>
#include <memory>

namespace extensibility {

namespace {

// In milliseconds, 60000 being 60 seconds. Atomic, so that setting and reading it from different
// threads is well defined.
std::atomic<long long> commandTimeLimitMs{60000};

// A program that ends within this time shows no progress window.
constexpr qint64 kProgressDelayMs = 400;

// The functions as the script sees them; each hands its arguments to the
// object above. Conversions that need nothing of the program are script.
const char kGlobals[] = R"JS(
function RegexReplace(s, RegEx, Replacement, IgnoreCase) { return __corvane_globals.RegexReplace(_t(s), _t(RegEx), _t(Replacement), !!IgnoreCase); }
function RegexMatchAll(s, RegEx, IgnoreCase, Matches, Positions) { var r = __corvane_globals.RegexMatchAll(_t(s), _t(RegEx), !!IgnoreCase); if (r.Matches.length === 0) return false; __corvane_back(Matches, r.Matches); __corvane_back(Positions, r.Positions); return true; }
function ExecuteFile(FileName, Parameters) { __corvane_globals.ExecuteFile(_t(FileName), _t(Parameters)); }
function ExecuteCommand(Command, OutputText) { var r = __corvane_globals.ExecuteCommand(_t(Command), true); __corvane_back(OutputText, r.OutputText); return r.Result; }
function ExecuteCommandAnsi(Command, OutputText) { var r = __corvane_globals.ExecuteCommand(_t(Command), false); __corvane_back(OutputText, r.OutputText); return r.Result; }
function BrowseForFolder(initialFolder, browseTitle, mayCreateNewFolder) { var start = (initialFolder !== null && typeof initialFolder === 'object') ? (Array.isArray(initialFolder) ? initialFolder[0] : initialFolder.Value) : initialFolder; var r = __corvane_globals.BrowseForFolder(_t(start), _t(browseTitle), !!mayCreateNewFolder); if (r.Result) __corvane_back(initialFolder, r.Folder); return r.Result; }
function LoadStringFromFileDetectEncoding(FName, Encoding) { var r = __corvane_globals.LoadStringFromFileDetectEncoding(_t(FName)); __corvane_back(Encoding, r.Encoding); return r.Text; }
function LoadFileToBitmap(InputFileName, BM) { return __corvane_globals.LoadFileToBitmap(_t(InputFileName), BM); }
function CustomSortStringList(SL, SortFunction) {
  var f = typeof SortFunction === 'function' ? SortFunction : this[_t(SortFunction)];
  if (typeof f !== 'function') throw new Error('CustomSortStringList: no function ' + _t(SortFunction));
  // A TStringList, or an array. A sorted list keeps its own order.
  var list = SL !== null && typeof SL === 'object' && typeof SL.Get === 'function' && typeof SL.Put === 'function';
  if (!list && !Array.isArray(SL)) throw new Error('CustomSortStringList: the list must be a TStringList');
  if (list && SL.Sorted) return;
  var count = list ? SL.Count : SL.length;
  // In place, so that the comparison can read the items at the indexes it is given.
  function swap(i, j) {
    if (i === j) return;
    if (list) { var a = SL.Get(i); SL.Put(i, SL.Get(j)); SL.Put(j, a); }
    else { var t = SL[i]; SL[i] = SL[j]; SL[j] = t; }
  }
  function sort(lo, hi) {
    while (lo < hi) {
      swap((lo + hi) >> 1, hi);
      var p = lo;
      for (var i = lo; i < hi; i++) if ((f(SL, i, hi) | 0) < 0) { swap(i, p); p++; }
      swap(p, hi);
      if (p - lo < hi - p) { sort(lo, p - 1); lo = p + 1; } else { sort(p + 1, hi); hi = p - 1; }
    }
  }
  sort(0, count - 1);
}
function RegexMatch(s, RegEx, IgnoreCase) { return __corvane_globals.RegexMatch(_t(s), _t(RegEx), !!IgnoreCase); }
function Replace(AText, AFromText, AToText) { return __corvane_globals.Replace(_t(AText), _t(AFromText), _t(AToText)); }
function Alert(s) { __corvane_globals.Alert(_t(s)); }
function Prompt(Question, DefaultValue) { return __corvane_globals.Prompt(_t(Question), _t(DefaultValue)); }
function Confirm(Message) { return __corvane_globals.Confirm(_t(Message)); }
function ExtractFileName(Path) { return __corvane_globals.ExtractFileName(_t(Path)); }
function ExtractFileExt(Path) { return __corvane_globals.ExtractFileExt(_t(Path)); }
function ExtractFilePath(Path) { return __corvane_globals.ExtractFilePath(_t(Path)); }
function FileExists(Path) { return __corvane_globals.FileExists(_t(Path)); }
function DirectoryExists(Path) { return __corvane_globals.DirectoryExists(_t(Path)); }
function DateSeparator() { return __corvane_globals.DateSeparator(); }
function TimeSeparator() { return __corvane_globals.TimeSeparator(); }
function ShortDateFormat() { return __corvane_globals.ShortDateFormat(); }
function LongTimeFormat() { return __corvane_globals.LongTimeFormat(); }
function SaveStringToFile(s, FName, Encoding) { return __corvane_globals.SaveStringToFile(_t(s), _t(FName), Encoding | 0); }
function LoadStringFromFile(FName, Encoding) { return __corvane_globals.LoadStringFromFile(_t(FName), Encoding | 0); }
function CheckIsPhpAvailable() { return false; }
function ExecutePhpScript(PhpParameters, ScriptName, ScriptParameters, OutputText) { __corvane_back(OutputText, ''); return false; }
function _t(v) { return (v === null || v === undefined || typeof v === 'object' || typeof v === 'function') ? '' : String(v); }
function _v(v, ind) { var r = v; for (var i = 0; i < ind.length; i++) r = r[ind[i] | 0]; return r; }
function IsNull(v) { return v === null || v === undefined; }
)JS";

// The separator in a locale format, the first character that is no letter.
QString separatorOf(const QString &Format, const QString &Fallback)
{
    // The format dd.MM.yyyy gives a dot and HH:mm:ss a colon; a format of letters and spaces alone
    // gives the fallback.
    for (const QChar c : Format)
        if (!c.isLetter() && !c.isSpace())
            return QString(c);
    return Fallback;
}

} // namespace

TScriptGlobals::TScriptGlobals(TPluginScript &Owner) : QObject(&Owner), FOwner(Owner)
{
    KeepProgramOwnership(this);
}

void TScriptGlobals::scriptError(const QString &Message)
{
    // throwError only marks the exception; the C++ method runs on and has to return by itself, and
    // the script sees the error once the call is back.
    FOwner.Engine().JS().throwError(Message);
}

QString TScriptGlobals::RegexReplace(const QString &s, const QString &RegEx,
                                     const QString &Replacement, bool IgnoreCase)
{
    // A C++ exception must not unwind through the script engine, so it is turned into a script
    // error here.
    try {
        return foundation::RegexReplace(s, RegEx, Replacement, IgnoreCase);
    } catch (const std::exception &e) {
        scriptError(QString::fromStdString(e.what()));
        return QString();
    }
}

QString TScriptGlobals::RegexMatch(const QString &s, const QString &RegEx, bool IgnoreCase)
{
    try {
        return foundation::RegexMatch(s, RegEx, IgnoreCase);
    } catch (const std::exception &e) {
        scriptError(QString::fromStdString(e.what()));
        return QString();
    }
}

QVariantMap TScriptGlobals::RegexMatchAll(const QString &s, const QString &RegEx, bool IgnoreCase)
{
    foundation::TArrayOfArrayOfString groups;
    foundation::TArrayOfArrayOfInteger positions;
    try {
        foundation::RegexMatchAll(s, RegEx, IgnoreCase, groups, positions);
    } catch (const std::exception &e) {
        scriptError(QString::fromStdString(e.what()));
        return {};
    }
    // Both arrays are as wide as the first match has groups.
    const qsizetype width = groups.isEmpty() ? 0 : groups.first().size();
    QVariantList matches, places;
    for (qsizetype m = 0; m < groups.size(); ++m) {
        QVariantList texts, at;
        // value(g) pads a shorter row: if the first match has 3 groups and a later one 2, the
        // later one's third entry becomes an empty text and position 0.
        for (qsizetype g = 0; g < width; ++g) {
            texts << groups.at(m).value(g);
            at << (m < positions.size() ? positions.at(m).value(g) : 0);
        }
        // Wrapped in QVariant because << with a bare list would append its elements one by one and
        // lose the grouping by match.
        matches << QVariant(texts);
        places << QVariant(at);
    }
    // With no match both lists are empty; the script function then returns false and leaves the
    // caller's variables as they were.
    return {{QStringLiteral("Matches"), matches}, {QStringLiteral("Positions"), places}};
}

void TScriptGlobals::ExecuteFile(const QString &FileName, const QString &Parameters)
{
    TScriptWaitGuard waiting;
    // The program's own routine says in words why a file or program could not
    // be opened.
    if (const auto &open = foundation::ShellServices().ShellOpenFile) {
        open(FileName, Parameters);
        return;
    }
    // A program starts from an argument list; anything else opens in the
    // desktop's handler for its kind.
    const QFileInfo info(FileName);
    // Stays false when the name is no executable file and no OpenUrl service is set, which ends in
    // the message below. An existing file is passed on as a file URL; other names go through
    // unchanged, so a web address works.
    bool ok = false;
    if (info.isFile() && info.isExecutable())
        ok = QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(Parameters));
    else if (foundation::ShellServices().OpenUrl)
        ok = foundation::ShellServices().OpenUrl(
            info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()).toString() : FileName);
    if (!ok)
        foundation::ShowMessage(QStringLiteral("Cannot open ") + FileName,
                                foundation::MessageKind::Error, FOwner.PluginName);
}

QVariantMap TScriptGlobals::ExecuteCommand(const QString &Command, bool WholeOutput)
{
    // The program's time is not the script's: the user watches it instead.
    TScriptWaitGuard waiting;
    // Quoted parts stay together: tool "a b" c gives the program tool and the arguments a b and c.
    // A blank command gives an empty list, and the result is then false with empty output.
    QStringList args = QProcess::splitCommand(Command);
    QString output;
    bool ok = false;
    if (!args.isEmpty()) {
        const QString program = args.takeFirst();
        QElapsedTimer clock;
        clock.start();
        // Declared out here because Cancelled holds references to it and to clock, and both have
        // to live for as long as RunAndCaptureOutput runs.
        std::unique_ptr<QProgressDialog> progress;
        foundation::TCaptureOptions options;
        options.TimeoutMs = int(CommandTimeLimit().count());
        // More than a question: each call also handles waiting events for up to 20 ms and opens
        // the window once 400 ms have passed. A command that ends after 200 ms shows none, while
        // one of 5 seconds gets a Stop button that turns the answer true.
        options.Cancelled = [&] {
            if (!progress && clock.elapsed() >= kProgressDelayMs) {
                progress = std::make_unique<QProgressDialog>(
                    QStringLiteral("%1 is running %2...").arg(FOwner.PluginName, program),
                    QStringLiteral("Stop"), 0, 0, QApplication::activeWindow());
                progress->setWindowTitle(FOwner.PluginName);
                progress->setWindowModality(Qt::WindowModal);
                progress->setMinimumDuration(0);
                progress->show();
            }
            // The script is waiting in the middle of a call: until the progress
            // window holds the input, the user's clicks and keys wait too.
            QCoreApplication::processEvents(
                progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 20);
            return progress && progress->wasCanceled();
        };
        // Anything but crOk counts as failure, though the text captured so far is still handed
        // back.
        ok = foundation::RunAndCaptureOutput(program, args, output, false, WholeOutput, options) ==
             foundation::crOk;
    }
    return {{QStringLiteral("Result"), ok}, {QStringLiteral("OutputText"), output}};
}

QVariantMap TScriptGlobals::BrowseForFolder(const QString &InitialFolder, const QString &Title,
                                            bool MayCreateNewFolder)
{
    TScriptWaitGuard waiting;
    // Goes in as the folder to start from and comes back as the choice; the script function writes
    // it back only when Result is true.
    QString folder = InitialFolder;
    const bool ok = foundation::BrowseForFolder(folder, Title, MayCreateNewFolder);
    return {{QStringLiteral("Result"), ok}, {QStringLiteral("Folder"), folder}};
}

QVariantMap TScriptGlobals::LoadStringFromFileDetectEncoding(const QString &FName)
{
    QString text;
    // Also the number reported when loading throws; the script then sees empty text with encoding
    // 1, not an error.
    int number = 1;
    try {
        const foundation::TEncoding *encoding = nullptr;
        text = foundation::LoadTextFromFileWithEncoding(FName, encoding, true);
        number = foundation::GetMyEncoding(encoding, 1);
    } catch (const std::exception &) {
        text.clear();
    }
    return {{QStringLiteral("Text"), text}, {QStringLiteral("Encoding"), number}};
}

QString TScriptGlobals::Replace(const QString &AText, const QString &AFromText,
                                const QString &AToText)
{
    // Qt inserts the new text around every character when the searched text is empty:
    // Replace('ab', '', 'x') would give xaxbx instead of ab.
    if (AFromText.isEmpty())
        return AText;
    // Works on a copy, as replace() changes its object. Inserted text is not searched again: aaa
    // with aa replaced by a gives aa.
    return QString(AText).replace(AFromText, AToText, Qt::CaseSensitive);
}

void TScriptGlobals::Alert(const QString &s)
{
    TScriptWaitGuard waiting;
    foundation::ShowMessage(s, foundation::MessageKind::Information, FOwner.PluginName);
}

QString TScriptGlobals::Prompt(const QString &Question, const QString &DefaultValue)
{
    TScriptWaitGuard waiting;
    QString value = DefaultValue;
    // Cancelling gives an empty string, which the script cannot tell from an empty answer.
    return foundation::InputQuery(FOwner.PluginName, Question, value) ? value : QString();
}

bool TScriptGlobals::Confirm(const QString &Message)
{
    TScriptWaitGuard waiting;
    return foundation::AskQuestion(Message, foundation::PromptButtons::OkCancel,
                                   foundation::MessageKind::Question, foundation::PromptAnswer::Ok,
                                   FOwner.PluginName) == foundation::PromptAnswer::Ok;
}

QString TScriptGlobals::ExtractFileName(const QString &Path)
{
    return foundation::GetDisplayFileName(Path);
}

QString TScriptGlobals::ExtractFileExt(const QString &Path)
{
    const qsizetype sep =
        std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    // The dot has to follow the last separator: docs.old/readme has its dot at 4 and its slash at
    // 8, so it has no extension, while a/file.tar.gz gives .gz. With neither character both are -1
    // and the result is empty.
    return dot > sep ? Path.mid(dot) : QString();
}

QString TScriptGlobals::ExtractFilePath(const QString &Path)
{
    const qsizetype sep =
        std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    // Keeps the trailing separator: for C:\dir\f.txt the last one is at 6, so the first 7
    // characters, C:\dir\, are returned. Without a separator sep is -1 and the result is empty.
    return Path.left(sep + 1);
}

bool TScriptGlobals::FileExists(const QString &Path)
{
    return QFileInfo(Path).isFile();
}

bool TScriptGlobals::DirectoryExists(const QString &Path)
{
    return QFileInfo(Path).isDir();
}

QString TScriptGlobals::DateSeparator()
{
    return separatorOf(QLocale::system().dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
}

QString TScriptGlobals::TimeSeparator()
{
    return separatorOf(QLocale::system().timeFormat(QLocale::LongFormat), QStringLiteral(":"));
}

QString TScriptGlobals::ShortDateFormat()
{
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

QString TScriptGlobals::LongTimeFormat()
{
    return QLocale::system().timeFormat(QLocale::LongFormat);
}

bool TScriptGlobals::SaveStringToFile(const QString &s, const QString &FName, int Encoding)
{
    // Numbers outside 0 to 3 fall back to 0, so 7 is saved like 0. A script that leaves the
    // encoding out also arrives here with 0.
    if (Encoding < 0 || Encoding > 3)
        Encoding = 0;
    return foundation::SaveTextToFile(s, FName, foundation::GetTextEncoding(Encoding));
}

QString TScriptGlobals::LoadStringFromFile(const QString &FName, int Encoding)
{
    if (Encoding < 0 || Encoding > 3)
        Encoding = 0;
    try {
        return foundation::LoadTextFromFile(FName, foundation::GetTextEncoding(Encoding));
    } catch (const std::exception &) {
        // A failed load looks like an empty file to the script; FileExists() can tell a missing
        // one apart.
        return QString();
    }
}

void SetCommandTimeLimit(std::chrono::milliseconds Limit)
{
    // Counts from the next ExecuteCommand(), since a running one has already copied its limit.
    commandTimeLimitMs = Limit.count();
}

std::chrono::milliseconds CommandTimeLimit()
{
    return std::chrono::milliseconds(commandTimeLimitMs.load());
}

bool TScriptGlobals::LoadFileToBitmap(const QString &InputFileName, QObject *BM)
{
    TScriptableBitmap *bitmap = BitmapOf(BM);
    if (!bitmap) {
        scriptError(QStringLiteral("LoadFileToBitmap needs a TBitmap to load into"));
        return false;
    }
    return bitmap->LoadFromFile(InputFileName);
}

void RegisterGlobalFunctions(TPluginScript &Owner)
{
    QJSEngine &js = Owner.Engine().JS();
    // kGlobals refers to the object by this name, so the two have to change together.
    js.globalObject().setProperty(QStringLiteral("__corvane_globals"),
                                  js.newQObject(new TScriptGlobals(Owner)));
    // Read as Latin-1, so kGlobals has to stay within that set. Its functions hand results back
    // through __corvane_back, which must exist in the engine by the time one is called.
    // CustomSortStringList is a quicksort in place that recurses into the smaller part only, which
    // keeps the stack shallow: for 3, 1, 2 the middle item 1 goes to the end as pivot, giving 3,
    // 2, 1, and is then swapped to the front, giving 1, 2, 3.
    js.evaluate(QString::fromLatin1(kGlobals));
}

} // namespace extensibility
