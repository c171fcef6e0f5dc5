#pragma once

// General procedures shared by every subsystem: paths, masks, file search,
// image sizes, small text helpers, the clipboard, version numbers, window
// placement, installed browsers, and the tag/number/caret helpers of the tag
// dialogs. Plain functions without state unless a comment says otherwise.
//
// Paths: on disk we use native "/" paths; every procedure that takes a path
// also accepts "\" as a separator, since many stored values and remote forms
// were written with it.

#include "foundation/textpos.h"

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <memory>

class QWidget;

namespace foundation {

class TEncoding;

using TStringArray = QStringList;

// ---------------------------------------------------------------------------
// Program and temporary paths

// The folder of the program file, with a trailing "/".
QString GetExeDir();
// The program's private temporary folder (see GetTempDir) followed by Name;
// throws like GetTempDir.
QString GetTempFilePath(const QString &Name);

// ---------------------------------------------------------------------------
// File names

bool IsValidFileName(const QString &Name);
QString MakeValidFileName(const QString &Name);
// "1023 bytes", "1.50 kb", "2.00 mb", with the user's decimal separator.
QString FormatFileSize(qint64 Size);

// ---------------------------------------------------------------------------
// Remote paths: "FTP::" site "\" folder "|" file

bool IsFtpFileName(const QString &Path);
QString ExtractRemoteFileName(const QString &Path);
QString GetDisplayFileName(const QString &Path);
QString GetRemoteOrLocalFileName(const QString &Path);
QString ExcludeTrailingSlash(const QString &Path);
QString IncludeTrailingSlash(const QString &Path);

// ---------------------------------------------------------------------------
// Path and link conversions

QString BackslashToSlash(const QString &S);
QString SlashToBackslash(const QString &S);
QString NormalizeLocalPath(const QString &Path);
bool SameFolder(const QString &A, const QString &B);
QString GetRelativeToFolder(const QString &Folder, const QString &Path);
QString GetRelativeUrl(const QString &BaseFile, const QString &Target);
// For comparing links only. The program resolves linked sheets with
// ResolveLinkPath, which keeps the case: paths here are case-sensitive, so a
// lower-cased path is never opened.
QString ExpandLinkPathLower(const QString &DocumentPath, const QString &Link);
QString ResolveLinkPath(const QString &DocumentPath, const QString &Link);
bool IsLocalFile(const QString &Path);
// Params is left alone when the line has no split point.
void SplitCommandLine(const QString &Line, QString &Program, QString &Params);

// ---------------------------------------------------------------------------
// Masks. "*", "?" and "[a-z]" / "[!a-z]" sets; letters without regard to case.

// Wildcard test of one name against one mask.
bool MatchesWildcard(const QString &Name, const QString &Mask);
bool MatchesFileMask(const QString &FileName, const QString &Masks, bool StarDotStarMatchesAll);
bool MatchesPathMask(const QString &Path, const QString &PathMask);
bool MatchesAnyPathMask(const QString &Path, const TStringArray &Masks, const QString &BaseDir);
bool MatchesAnyFolderMask(const QString &FolderPath, const TStringArray &Masks,
                          const QString &BaseDir);
void RemoveExcludedFiles(QStringList &Files, const TStringArray &Masks, const QString &BaseDir);

// ---------------------------------------------------------------------------
// File enumeration

// Called every 100 entries; set Cancel to stop the search. It runs on the
// thread doing the search, so a caller on another thread reads its own
// (atomic) abort flag here.
using TFindProgress = std::function<void(bool &Cancel)>;
// Called with each file as the walk finds it (on the searching thread), so a
// search can start on the first files while the rest are listed. The walk
// gives them in the final sorted order but where sibling folders differ in
// the case of their names alone.
using TFoundFile = std::function<void(const QString &Path)>;
// Called with the files of a folder listed ahead of the walk, on the thread
// that listed it (several such threads run at once), before the walk reaches
// them: a search can start on them while the walk waits for a big folder.
// The walk still gives each of them to TFoundFile in its turn, unless it
// stops first.
using TFoundAhead = std::function<void(QStringList &&Paths)>;

// The name of a page or copy the preview generates beside a document:
// "prev" or "tmp", a number, "-", eight random letters or digits and "~",
// then any extension ("prev3-k2x9q0ab~.html"). Such files are the program's
// own and transient: file lists, searches and the symbol index leave them out.
QString GeneratedPreviewName(const QString &Prefix, int Number, const QString &Random,
                             const QString &Extension);
bool IsGeneratedPreviewName(QStringView FileName);

// Replaces Files with the sorted full paths of the files under Folder whose
// names match Masks (";"-separated, "*" when empty). Folders whose names
// begin with "." are not descended into (they are the hidden folders here);
// a folder reached twice (symbolic links) is walked once; the preview's
// generated files are not listed (IsGeneratedPreviewName). ExcludeMasks are
// project exclusions relative to Folder (as MatchesAnyPathMask and
// MatchesAnyFolderMask read them): excluded folders are not entered at all,
// excluded files are dropped without counting as rejected.
void FindFiles(const QString &Folder, const QString &Masks, bool Recursive, bool &Cancel,
               QStringList &Files, bool SkipBinary, int &Rejected, const QDateTime &MinDate = {},
               const TFindProgress &OnProgress = {}, const TStringArray &ExcludeMasks = {},
               const TFoundFile &OnFound = {}, const TFoundAhead &OnAhead = {});

// Names (extension removed) of the entries of Folder matching Mask, in the
// order the file system returns them.
void ListFilesWithoutExt(QStringList &List, const QString &Folder, const QString &Mask);
QString BuildFileTreeText(const QStringList &Paths, const QString &BaseFolder);

// ---------------------------------------------------------------------------
// Images

bool GetImageSize(const QString &FileName, int &Width, int &Height);
// Throws std::runtime_error when the file cannot be opened.
bool LoadFileToBitmap(const QString &FileName, QImage &Bitmap);

// ---------------------------------------------------------------------------
// Text files

// LoadTextFromFileEx without its found-by-content result; file errors
// propagate.
QString LoadTextFromFileWithEncoding(const QString &FileName, const TEncoding *&Encoding,
                                     bool AutoDetect);
// The text in Encoding, detected when Encoding is null; empty on any error.
QString LoadTextFromFile(const QString &FileName, const TEncoding *Encoding = nullptr);
// Repairs a downloaded file whose every line ends in CR CR LF; any other file
// is left alone. File errors propagate.
void FixDoubledLineBreaks(const QString &FileName);

// ---------------------------------------------------------------------------
// Text procedures

TStringArray SplitByChar(const QString &S, QChar Separator);
TStringArray SplitByString(const QString &S, const QString &Separator);
QString JoinStrings(const TStringArray &Items, const QString &Separator);
bool ArrayContainsString(const TStringArray &Items, const QString &S);
void SortStringArray(TStringArray &Items, int Lo, int Hi);
void SortStringListRange(QStringList &List, int Lo, int Hi);
int CountSubStr(const QString &SubStr, const QString &S);
QString ReverseString(const QString &S);
int LastPosOf(const QString &SubStr, const QString &S);
QString GetLeadingWhitespace(const QString &Line);
QString RemoveTrailingLineBreak(const QString &S);
// Every CR LF (with LoneBreaks, every lone CR and LF as well) replaced by Break, in
// one pass over the text.
QString ReplaceLineBreaks(QStringView Text, QStringView Break, bool LoneBreaks);
// The text without a final CR LF, its CR LF breaks turned into the style's: 0 CR LF,
// 1 LF, 2 CR.
QString ApplyLineBreakStyle(const QString &Text, int Style);
std::bitset<256> BuildWordCharSet();
// Reversible scrambling some older settings and site files carry. Only for
// reading and writing those formats; secrets themselves live in the
// platform's SecretStore.
QString ScramblePassword(const QString &S);
QString GetLineAtPos(const QString &Text, int Pos);
QString TrimToResultLine(const QString &Text, int Pos, bool NoPrefix, int Mode, bool NoSuffix);

// ---------------------------------------------------------------------------
// Actions and clipboard

// Runs Proc; a std::exception makes it wait DelayMs and try again, up to
// Attempts runs in all. Other exception types pass at once.
void RunWithRetries(const std::function<void()> &Proc, int Attempts, int DelayMs, bool RaiseLast);
void SetClipboardText(const QString &Text);
QString GetClipboardText();

// ---------------------------------------------------------------------------
// Panels and windows

// The mouse-move handler of list and tree panels: the third move with the
// left button down over something draggable starts a drag. Returns true when
// it did.
bool StartDragOnMouseMove(QWidget *Control, Qt::MouseButtons Buttons, int X, int Y);
// What "start a drag" means; tests and special panels replace it.
using TDragStarter = std::function<void(QWidget *Control)>;
void SetDragStarter(TDragStarter Starter);

void SetWindowTranslucent(QWidget *Window, bool Translucent);

// Where window placements are kept: the registry of the settings store
// unless another store is installed (tests). Keys are registry-style paths
// relative to the current user's root.
class TWindowPlacementStore {
public:
    virtual ~TWindowPlacementStore() = default;
    virtual bool OpenKey(const QString &Key, bool CanCreate) = 0;
    virtual bool ValueExists(const QString &Name) = 0;
    virtual int ReadInteger(const QString &Name) = 0;
    virtual bool ReadBool(const QString &Name) = 0;
    virtual void WriteInteger(const QString &Name, int Value) = 0;
    virtual void WriteBool(const QString &Name, bool Value) = 0;
};
using TWindowPlacementStoreFactory = std::function<std::unique_ptr<TWindowPlacementStore>()>;
// An empty factory puts the registry store back.
void SetWindowPlacementStoreFactory(TWindowPlacementStoreFactory Factory);

void SaveWindowPlacement(QWidget *Form, const QString &Key);
bool LoadWindowPlacement(QWidget *Form, const QString &Key);
// The stored placement of a window that does not exist this run, read before
// Between (which switches the settings store) and written again after it.
void CarryWindowPlacement(const QString &Key, const std::function<void()> &Between);
// Asks for the maximised state, and asks again when the window's native
// handle is made anew before the desktop granted it: an embedded browser
// remakes its window's handle on its first page, and the new handle is
// mapped without the state.
void MaximizeWindow(QWidget *Form);
int GetHScrollBarHeight();
int GetVScrollBarWidth();

// ---------------------------------------------------------------------------
// Version: the program's "major.minor.release.build" (the application version
// set at start-up).

void GetFileVersionNumbers(int &Major, int &Minor, int &Release, int &Build);
QString GetFullVersionText();
QString GetVersionText();
QString GetMajorVersionText();
int GetMajorVersion();
int GetFileBuildNumber();

// ---------------------------------------------------------------------------
// Keyboard. Key codes are the Windows virtual-key codes stored in files.

bool IsShiftDown();
QString VirtualKeyToText(quint16 Key);
quint8 CharToVirtualKey(QChar Ch, bool &Shift, bool &Ctrl, bool &Alt);
// The modifier part of a key-scan result (high byte: bit 0 Shift, 1 Ctrl,
// 2 Alt); returns the key (low byte).
quint8 SplitKeyScan(quint16 Scan, bool &Shift, bool &Ctrl, bool &Alt);

// ---------------------------------------------------------------------------
// Browsers

// Adds "name=command" for each installed web browser that the program does
// not already know by name; the command is the entry's Exec line with its
// field codes (%u, %U ...).
void GetOtherInstalledBrowsers(QStringList &List);

// ---------------------------------------------------------------------------
// Tag text

void AddAttr(QString &Tag, const QString &Name, const QString &Value);
void AddAttrIfSet(QString &Tag, const QString &Name, const QString &Value);
void AddAttrOrPlaceholder(QString &Tag, QString &Other, bool Flag, const QString &Value,
                          const QString &Name);
void CloseTagText(QString &Tag, bool XHTML);
void ReadAttributeLine(QString &List, QString &Name, QString &Value);

QString LowerCaseTagKeepValues(const QString &TagText);
QString UpperCaseTagKeepValues(const QString &TagText);
QString UpperCaseTagName(const QString &TagText);
QString LowerCaseTagName(const QString &TagText);
QString ChangeTagsCase(const QString &Text, bool Upper, bool NamesOnly);

// ---------------------------------------------------------------------------
// Numbers and units of the dialogs' number fields

void FilterDigitKey(QChar &Key);
QString ExtractDigits(const QString &S);
QString ExtractUnit(const QString &S);
bool IsIntegerText(const QString &S);

// ---------------------------------------------------------------------------
// Colours (00BBGGRR), filters and help

quint32 HtmlColorToColor(const QString &S);
int GetFilterIndexForExt(const QString &Ext, const QString &Filter);
QString HtmlElementHelpUrl(const QString &Element);
void ShowHtmlElementHelp(const QString &Element);

// ---------------------------------------------------------------------------
// Caret positions: X column, Y line, both 0-based; negative means not set.

QPoint MinCaretPos(const QPoint &A, const QPoint &B);
QPoint MaxCaretPos(const QPoint &A, const QPoint &B);
bool SamePoint(const QPoint &A, const QPoint &B);
bool PointAfter(const QPoint &A, const QPoint &B);
bool PointIsSet(const QPoint &P);

} // namespace foundation
