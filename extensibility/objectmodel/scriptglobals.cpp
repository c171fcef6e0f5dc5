#include "extensibility/objectmodel/scriptglobals.h"

#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/script/scriptwatchdog.h"

#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringprocs.h"

#include <QFileInfo>
#include <QJSEngine>
#include <QLocale>

namespace extensibility {

namespace {

// The functions as the script sees them; each hands its arguments to the
// object above. Conversions that need nothing of the program are script.
const char kGlobals[] = R"JS(
function RegexReplace(s, RegEx, Replacement, IgnoreCase) { return __corvane_globals.RegexReplace(_t(s), _t(RegEx), _t(Replacement), !!IgnoreCase); }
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
function ExecutePhpScript(PhpParameters, ScriptName, ScriptParameters, OutputText) { OutputText = ''; return false; }
function _t(v) { return (v === null || v === undefined || typeof v === 'object' || typeof v === 'function') ? '' : String(v); }
function _v(v, ind) { var r = v; for (var i = 0; i < ind.length; i++) r = r[ind[i] | 0]; return r; }
function IsNull(v) { return v === null || v === undefined; }
)JS";

// The separator in a locale format, the first character that is no letter.
QString separatorOf(const QString &Format, const QString &Fallback)
{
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
    FOwner.Engine().JS().throwError(Message);
}

QString TScriptGlobals::RegexReplace(const QString &s, const QString &RegEx,
                                     const QString &Replacement, bool IgnoreCase)
{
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

QString TScriptGlobals::Replace(const QString &AText, const QString &AFromText,
                                const QString &AToText)
{
    if (AFromText.isEmpty())
        return AText;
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
    return dot > sep ? Path.mid(dot) : QString();
}

QString TScriptGlobals::ExtractFilePath(const QString &Path)
{
    const qsizetype sep =
        std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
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
        return QString();
    }
}

void RegisterGlobalFunctions(TPluginScript &Owner)
{
    QJSEngine &js = Owner.Engine().JS();
    js.globalObject().setProperty(QStringLiteral("__corvane_globals"),
                                  js.newQObject(new TScriptGlobals(Owner)));
    js.evaluate(QString::fromLatin1(kGlobals));
}

} // namespace extensibility
