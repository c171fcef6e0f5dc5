// File, path, mask and text procedures.

#include "foundation/proclib.h"
#include "foundation/myunicode.h"
#include "foundation/sysprocs.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace foundation {

namespace {

inline bool isSep(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Index of the last "/" or "\" in S, -1 when there is none.
qsizetype lastSep(const QString &S)
{
    for (qsizetype i = S.size() - 1; i >= 0; --i)
        if (isSep(S[i]))
            return i;
    return -1;
}

// lastSep gives -1 for a path without separators, so mid(0) returns it whole; a path that ends in
// a separator gives an empty name.
QString fileNameOf(const QString &Path)
{
    return Path.mid(lastSep(Path) + 1);
}

QString withSlashes(QString S)
{
    return S.replace(u'\\', u'/');
}

// Removes one separator only, so "a//" becomes "a/" and the root "/" becomes empty.
QString stripOneTrailingSep(const QString &S)
{
    if (!S.isEmpty() && isSep(S.back()))
        return S.left(S.size() - 1);
    return S;
}

// An empty path stays empty; adding "/" would turn an unset folder into the root.
QString withTrailingSep(const QString &S)
{
    if (S.isEmpty() || isSep(S.back()))
        return S;
    return S + u'/';
}

// The full form of a path: "." and ".." resolved, relative paths taken from
// the current folder.
QString expandPath(const QString &Path)
{
    // Both calls work on the text of the path alone, so the file need not exist and symbolic links
    // are not resolved.
    return QDir::cleanPath(QDir::current().absoluteFilePath(Path));
}

const char16_t InvalidFileNameChars[] = u"/\\:*?\"<>|";

bool isInvalidFileNameChar(QChar c)
{
    for (const char16_t *p = InvalidFileNameChars; *p; ++p)
        if (c == QChar(*p))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

QString GetExeDir()
{
    return withTrailingSep(QCoreApplication::applicationDirPath());
}

QString GetTempFilePath(const QString &Name)
{
    return GetTempDir() + Name;
}

// An empty name is refused here, yet MakeValidFileName returns an empty name unchanged, so its
// result can still fail this test.
bool IsValidFileName(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    return std::none_of(Name.begin(), Name.end(), isInvalidFileNameChar);
}

// Each forbidden character becomes one "_", so the length is kept: "a:b?.txt" gives "a_b_.txt".
// Different names can end up the same.
QString MakeValidFileName(const QString &Name)
{
    QString R = Name;
    for (QChar &c : R)
        if (isInvalidFileNameChar(c))
            c = u'_';
    return R;
}

QString FormatFileSize(qint64 Size)
{
    if (Size < 1024)
        return QString::number(Size) + QStringLiteral(" bytes");
    // The user's locale supplies the decimal separator. Grouping is switched off because a size
    // just under 1048576 rounds to "1024.00 kb", which would otherwise show a thousands separator.
    QLocale L;
    L.setNumberOptions(QLocale::OmitGroupSeparator);
    if (Size < 1048576)
        return L.toString(double(Size) / 1024.0, 'f', 2) + QStringLiteral(" kb");
    return L.toString(double(Size) / 1048576.0, 'f', 2) + QStringLiteral(" mb");
}

// ---------------------------------------------------------------------------
// Remote paths

bool IsFtpFileName(const QString &Path)
{
    return Path.startsWith(QLatin1String("FTP::"), Qt::CaseInsensitive);
}

// Everything after the first "|" is the name, so "FTP::site\dir|page.html" gives "page.html".
// Without a bar the result is empty, which GetDisplayFileName takes as the sign to show the whole
// path.
QString ExtractRemoteFileName(const QString &Path)
{
    const qsizetype Bar = Path.indexOf(u'|');
    return Bar < 0 ? QString() : Path.mid(Bar + 1);
}

QString GetDisplayFileName(const QString &Path)
{
    if (IsFtpFileName(Path)) {
        const QString Name = ExtractRemoteFileName(Path);
        return Name.isEmpty() ? Path : QStringLiteral("FTP::") + Name;
    }
    return fileNameOf(Path);
}

QString GetRemoteOrLocalFileName(const QString &Path)
{
    return IsFtpFileName(Path) ? ExtractRemoteFileName(Path) : fileNameOf(Path);
}

QString ExcludeTrailingSlash(const QString &Path)
{
    return Path.endsWith(u'/') ? Path.left(Path.size() - 1) : Path;
}

// Unlike withTrailingSep, this turns an empty path into "/" and does not count "\" as a trailing
// separator.
QString IncludeTrailingSlash(const QString &Path)
{
    return Path.endsWith(u'/') ? Path : Path + u'/';
}

// ---------------------------------------------------------------------------
// Path and link conversions

QString BackslashToSlash(const QString &S)
{
    return QString(S).replace(u'\\', u'/');
}

QString SlashToBackslash(const QString &S)
{
    return QString(S).replace(u'/', u'\\');
}

// Only paths from the root are cleaned; a relative one is just trimmed and given "/" separators,
// so its ".." parts stay.
QString NormalizeLocalPath(const QString &Path)
{
    QString P = withSlashes(Path.trimmed());
    if (!P.startsWith(u'/'))
        return P;
    const bool Trailing = P.size() > 1 && P.endsWith(u'/');
    P = QDir::cleanPath(P);
    // cleanPath drops the final slash, which is put back here: "/a/b/../c/" becomes "/a/c" and
    // then "/a/c/". The second test keeps a path that cleans to the root "/" from getting two.
    if (Trailing && !P.endsWith(u'/'))
        P += u'/';
    return P;
}

bool SameFolder(const QString &A, const QString &B)
{
    // Paths compare as the file system does: with letter case.
    return withSlashes(stripOneTrailingSep(A)) == withSlashes(stripOneTrailingSep(B));
}

QString GetRelativeToFolder(const QString &Folder, const QString &Path)
{
    // The separator at the end of F makes the prefix test stop at a folder boundary, so "/a/bc" is
    // not taken to lie in "/a/b".
    const QString F = withSlashes(withTrailingSep(Folder));
    const QString P = withSlashes(Path);
    if (withTrailingSep(P) == F)
        return QString();
    // Changing "\" to "/" keeps every length, so F.size() is also the right offset in the
    // untouched Path, and the result keeps its own separators. An empty Folder returns Path whole.
    if (P.startsWith(F))
        return Path.mid(F.size());
    return Path;
}

QString GetRelativeUrl(const QString &BaseFile, const QString &Target)
{
    const QString Base = withSlashes(BaseFile);
    // The clamp to 0 matters: left(-1) returns the whole string, and a base file without a folder
    // would then pass for a folder itself.
    const QString Folder = Base.left(std::max<qsizetype>(Base.lastIndexOf(u'/'), 0));
    const QString T = withSlashes(Target);
    if (Folder.isEmpty() || !QDir::isAbsolutePath(T))
        return T;
    // For the base "/site/a/page.html" and the target "/site/img/x.png" this gives "../img/x.png".
    return QDir(Folder).relativeFilePath(T);
}

QString ExpandLinkPathLower(const QString &DocumentPath, const QString &Link)
{
    // A colon marks a link with a scheme or a drive, which comes back as it is, not lower-cased.
    if (Link.contains(u':'))
        return Link;
    QString L = Link.startsWith(u'/') ? Link.mid(1) : Link;
    const QString Doc = withSlashes(DocumentPath);
    // Without a "/" in the document path, lastIndexOf gives -1, Folder is empty and expandPath
    // works from the current folder.
    const QString Folder = Doc.left(Doc.lastIndexOf(u'/') + 1);
    // Only for comparing links; the result is never used to open a file.
    return expandPath(Folder + withSlashes(L)).toLower();
}

QString ResolveLinkPath(const QString &DocumentPath, const QString &Link)
{
    // The link's folders join the part before the bar and its file name follows a new bar:
    // "FTP::site\dir|index.html" with "css/main.css" gives "FTP::site\dir/css|main.css". A ".." in
    // the link is not resolved in this branch. A link without "/" has Slash -1, so mid(0) takes it
    // whole.
    if (IsFtpFileName(DocumentPath)) {
        const qsizetype Bar = DocumentPath.indexOf(u'|');
        QString R = Bar < 0 ? DocumentPath : DocumentPath.left(Bar);
        const qsizetype Slash = Link.lastIndexOf(u'/');
        if (Slash >= 0)
            R += u'/' + Link.left(Slash);
        return R + u'|' + Link.mid(Slash + 1);
    }
    const QString Doc = withSlashes(DocumentPath);
    const QString Folder = Doc.left(Doc.lastIndexOf(u'/') + 1);
    return expandPath(Folder + withSlashes(Link));
}

bool IsLocalFile(const QString &Path)
{
    if (Path.startsWith(QLatin1String("//")))
        return false;
    const QFileInfo Info(withSlashes(Path));
    return Info.exists() && !Info.isDir();
}

// Program first takes the whole trimmed line, which stays the answer when nothing splits it. After
// a split, Params keeps the blank that separated it from the program.
void SplitCommandLine(const QString &Line, QString &Program, QString &Params)
{
    const QString L = Line.trimmed();
    Program = L;
    const QString Lower = L.toLower();
    qsizetype ProgramEnd = -1;
    // Looking for the extension with a blank after it lets an unquoted path contain blanks: "C:\My
    // Apps\ed.exe /n" splits into "C:\My Apps\ed.exe" and " /n". In a quoted path the closing
    // quote stands between ".exe" and the blank, so such a line goes on to the quote branch.
    qsizetype P = Lower.indexOf(QLatin1String(".exe "));
    if (P < 0)
        P = Lower.indexOf(QLatin1String(".bat "));
    if (P >= 0) {
        ProgramEnd = P + 4;
    } else if (L.startsWith(u'"')) {
        P = L.indexOf(QLatin1String("\" "));
        // Both quotes stay part of Program.
        if (P >= 0)
            ProgramEnd = P + 1;
    } else {
        ProgramEnd = L.indexOf(u' ');
    }
    if (ProgramEnd < 0)
        return;
    Program = L.left(ProgramEnd);
    Params = L.mid(ProgramEnd);
}

// ---------------------------------------------------------------------------
// Masks

namespace {

// The ASCII branch avoids a Unicode table lookup for the usual characters; this runs for each
// character compared in a mask.
inline char16_t foldCase(char16_t c)
{
    if (c < 128)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

// Tests c against the set starting at Mask[M] == '['. Returns the index after
// the closing ']' in End, or -1 when the set is not closed (then '[' is a
// plain character).
bool matchSet(const QChar *Mask, qsizetype Len, qsizetype M, char16_t C, qsizetype &End)
{
    qsizetype I = M + 1;
    bool Negate = false;
    if (I < Len && (Mask[I] == u'!' || Mask[I] == u'^')) {
        Negate = true;
        ++I;
    }
    bool Hit = false;
    bool First = true;
    const char16_t FC = foldCase(C);
    // A "]" directly after "[" or after the negation sign is a member, not the end, so "[]a]"
    // matches "]" or "a".
    while (I < Len && (Mask[I] != u']' || First)) {
        First = false;
        char16_t Lo = foldCase(Mask[I].unicode());
        char16_t Hi = Lo;
        // A "-" just before the closing "]" is no range, so "[a-]" matches "a" or "-". Both ends
        // of a range are folded like the tested character, so "[A-Z]" accepts small letters too.
        if (I + 2 < Len && Mask[I + 1] == u'-' && Mask[I + 2] != u']') {
            Hi = foldCase(Mask[I + 2].unicode());
            I += 3;
        } else {
            ++I;
        }
        if (FC >= Lo && FC <= Hi)
            Hit = true;
    }
    if (I >= Len) {
        End = -1;
        return false;
    }
    End = I + 1;
    return Hit != Negate;
}

} // namespace

// Walks both strings once and remembers only the last "*". On a mismatch that star takes one more
// character and the rest of the mask is tried again. For "a.b.c" with "a*.c" the star first takes
// nothing, fails at "b", and ends up taking ".b". Earlier stars need no second try, as the last
// one can take in whatever they would have.
bool MatchesWildcard(const QString &Name, const QString &Mask)
{
    const QChar *N = Name.constData();
    const QChar *M = Mask.constData();
    const qsizetype NL = Name.size(), ML = Mask.size();
    // "*.ext", the common mask, is a test of the name's end: a folder of
    // 100,000 files meets it a million times while it is listed.
    if (ML > 1 && M[0] == u'*' &&
        std::none_of(M + 1, M + ML, [](QChar C) { return C == u'*' || C == u'?' || C == u'['; })) {
        const qsizetype Tail = ML - 1;
        if (NL < Tail)
            return false;
        for (qsizetype k = 0; k < Tail; ++k)
            if (foldCase(M[1 + k].unicode()) != foldCase(N[NL - Tail + k].unicode()))
                return false;
        return true;
    }
    qsizetype n = 0, m = 0, StarM = -1, StarN = 0;
    while (n < NL) {
        if (m < ML) {
            const QChar Ch = M[m];
            if (Ch == u'*') {
                StarM = ++m;
                StarN = n;
                continue;
            }
            if (Ch == u'?') {
                ++m;
                ++n;
                continue;
            }
            // Literal stays true for an ordinary character and for a "[" whose set is never
            // closed. A closed set that does not match clears it, so that "[" is not compared as
            // text and control falls to the star retry below.
            bool Literal = true;
            if (Ch == u'[') {
                qsizetype End;
                const bool Hit = matchSet(M, ML, m, N[n].unicode(), End);
                if (End >= 0) {
                    Literal = false;
                    if (Hit) {
                        m = End;
                        ++n;
                        continue;
                    }
                }
            }
            if (Literal && foldCase(Ch.unicode()) == foldCase(N[n].unicode())) {
                ++m;
                ++n;
                continue;
            }
        }
        // Reached on a mismatch, or when the mask is used up while the name goes on. Without a
        // star there is nothing left to try.
        if (StarM < 0)
            return false;
        m = StarM;
        n = ++StarN;
    }
    // Stars left at the end match nothing, so "abc*" accepts "abc".
    while (m < ML && M[m] == u'*')
        ++m;
    return m == ML;
}

// Only the name part of FileName is tested, and one fitting mask is enough; an empty mask list
// matches nothing.
bool MatchesFileMask(const QString &FileName, const QString &Masks, bool StarDotStarMatchesAll)
{
    const QString Name = fileNameOf(FileName);
    for (const QString &Raw : Masks.split(u';', Qt::SkipEmptyParts)) {
        const QString Mask = Raw.trimmed();
        if (Mask.isEmpty())
            continue;
        // The plain comparison lets a name with brackets match itself: as a wildcard, "a[1].txt"
        // would accept only "a1.txt". Without the flag, "*.*" is an ordinary mask and needs a dot
        // in the name.
        if (Mask == Name || (StarDotStarMatchesAll && Mask == QLatin1String("*.*")) ||
            MatchesWildcard(Name, Mask))
            return true;
    }
    return false;
}

bool MatchesPathMask(const QString &Path, const QString &PathMask)
{
    const QString P = withSlashes(Path).toLower();
    const QString M = withSlashes(PathMask).toLower();
    const qsizetype Slash = M.lastIndexOf(u'/');
    if (Slash >= 0 && !P.startsWith(M.left(Slash + 1)))
        return false;
    return MatchesFileMask(fileNameOf(P), M.mid(Slash + 1), true);
}

namespace {

QString baseWithSep(const QString &BaseDir)
{
    return BaseDir.isEmpty() ? BaseDir : withTrailingSep(BaseDir);
}

bool isFolderMask(const QString &Mask)
{
    return Mask.endsWith(QLatin1String("\\*.*")) || Mask.endsWith(QLatin1String("/*.*"));
}

} // namespace

bool MatchesAnyPathMask(const QString &Path, const TStringArray &Masks, const QString &BaseDir)
{
    const QString Base = baseWithSep(BaseDir);
    return std::any_of(Masks.begin(), Masks.end(),
                       [&](const QString &M) { return MatchesPathMask(Path, Base + M); });
}

bool MatchesAnyFolderMask(const QString &FolderPath, const TStringArray &Masks,
                          const QString &BaseDir)
{
    const QString Base = baseWithSep(BaseDir);
    for (const QString &M : Masks) {
        if (!isFolderMask(M))
            continue;
        const QString Folder = Base + M.left(M.size() - 4);
        if (MatchesPathMask(FolderPath, Folder))
            return true;
    }
    return false;
}

void RemoveExcludedFiles(QStringList &Files, const TStringArray &Masks, const QString &BaseDir)
{
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (qsizetype I = Files.size() - 1; I >= 0; --I)
        if (MatchesAnyPathMask(Files[I], Masks, BaseDir))
            Files.removeAt(I);
}

// ---------------------------------------------------------------------------

void ListFilesWithoutExt(QStringList &List, const QString &Folder, const QString &Mask)
{
    // Cleared before the folder is checked, so a missing folder yields an empty list and not the
    // caller's old entries.
    List.clear();
    const QString Dir = withSlashes(Folder);
    if (!QFileInfo(Dir).isDir())
        return;
    const QDir D(Dir, QString(), QDir::Unsorted, QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &Name : D.entryList()) {
        // The mask sees the name with its extension. Only the last extension is cut afterwards, so
        // "a.tar.gz" is listed as "a.tar". Subfolders are listed too.
        if (!MatchesWildcard(Name, Mask))
            continue;
        const qsizetype Dot = Name.lastIndexOf(u'.');
        List.append(Dot < 0 ? Name : Name.left(Dot));
    }
}

// Turns paths into an indented list in three steps: cut the base folder, order the entries, then
// write each folder's name once above its contents. The later steps split on "\" only, so the
// separators are unified first.
QString BuildFileTreeText(const QStringList &Paths, const QString &BaseFolder)
{
    const QString Base = QString(BaseFolder).replace(u'/', u'\\');
    QStringList Items;
    for (const QString &Raw : Paths) {
        QString P = QString(Raw).replace(u'/', u'\\');
        if (!Base.isEmpty()) {
            const qsizetype At = P.indexOf(Base, 0, Qt::CaseInsensitive);
            if (At >= 0)
                P.remove(At, Base.size());
        }
        if (P.startsWith(u'\\'))
            P.remove(0, 1);
        Items.append(P);
    }
    std::stable_sort(Items.begin(), Items.end(), [](const QString &A, const QString &B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    });

    // A folder's own files come before the contents of its subfolders.
    for (qsizetype I = 1; I < Items.size(); ++I) {
        // Moves an entry up past the deeper entries of its own folder. Sorted, "a\b\x.txt" stands
        // before "a\c.txt"; the second has depth 1 against 2 and shares the folder "a\", so it
        // goes first. A file at the top has an empty Folder, which every entry starts with, so it
        // passes all deeper ones.
        const QString Entry = Items[I];
        const QString Folder = Entry.left(Entry.lastIndexOf(u'\\') + 1);
        const qsizetype Depth = Entry.count(u'\\');
        qsizetype J = I;
        while (J > 0 && Items[J - 1].count(u'\\') > Depth && Items[J - 1].startsWith(Folder))
            --J;
        if (J < I) {
            Items.removeAt(I);
            Items.insert(J, Entry);
        }
    }

    QString Out;
    QSet<QString> Written;
    for (const QString &Entry : Items) {
        const qsizetype Last = Entry.lastIndexOf(u'\\');
        // An entry without a folder needs the empty list explicitly, since splitting would yield
        // its own name as a folder.
        const QStringList Names = Last < 0 ? QStringList() : Entry.left(Last).split(u'\\');
        QString Path;
        for (qsizetype K = 0; K < Names.size(); ++K) {
            Path = K == 0 ? Names[0] : Path + u'\\' + Names[K];
            // Written holds whole folder paths, not bare names, so folders of the same name under
            // different parents each get their line.
            if (Written.contains(Path))
                continue;
            Written.insert(Path);
            Out += QString(4 * K, u' ') + Names[K] + QLatin1String("\r\n");
        }
        Out += QString(4 * Names.size(), u' ') + Entry.mid(Last + 1) + QLatin1String("\r\n");
    }
    return Out;
}

// ---------------------------------------------------------------------------
// Text files

QString LoadTextFromFileWithEncoding(const QString &FileName, const TEncoding *&Encoding,
                                     bool AutoDetect)
{
    bool Detected = false;
    return LoadTextFromFileEx(FileName, Encoding, Detected, AutoDetect);
}

QString LoadTextFromFile(const QString &FileName, const TEncoding *Encoding)
{
    try {
        // Works on a copy of the pointer, since the loader takes it by reference. A null Encoding
        // also turns detection on.
        const TEncoding *E = Encoding;
        bool Detected = false;
        return LoadTextFromFileEx(FileName, E, Detected, Encoding == nullptr);
    } catch (...) {
        // The caller cannot tell an unreadable file from an empty one.
        return QString();
    }
}

void FixDoubledLineBreaks(const QString &FileName)
{
    const TEncoding *Encoding = nullptr;
    bool Detected = false;
    const QString Text = DecodeFileText(FileName, Encoding, Detected, true, 0);
    static const QString Doubled = QStringLiteral("\r\r\n");
    if (!Text.contains(Doubled))
        return;
    // With every CR CR LF taken out, any CR or LF left over proves mixed line ends:
    // "a\r\r\nb\r\r\n" leaves "ab" and is repaired, "a\r\r\nb\r\n" leaves a break and is not
    // touched.
    QString Rest = Text;
    Rest.remove(Doubled);
    if (Rest.contains(u'\r') || Rest.contains(u'\n'))
        return; // some lines end otherwise: not a doubled download
    QString Fixed = Text;
    Fixed.replace(Doubled, QStringLiteral("\r\n"));
    // Encoding was filled in by DecodeFileText, so the file is written back in the encoding it was
    // read in.
    if (!SaveTextToFile(Fixed, FileName, Encoding))
        throw EFileError("Cannot write file \"" + FileName.toStdString() + "\"");
}

// ---------------------------------------------------------------------------
// Text procedures

TStringArray SplitByChar(const QString &S, QChar Separator)
{
    TStringArray R = S.split(Separator, Qt::KeepEmptyParts);
    if (!R.isEmpty() && R.back().isEmpty())
        R.removeLast();
    return R;
}

TStringArray SplitByString(const QString &S, const QString &Separator)
{
    // Qt would split at every character for an empty separator; here the text stays one item.
    if (Separator.isEmpty())
        return S.isEmpty() ? TStringArray() : TStringArray{S};
    TStringArray R = S.split(Separator, Qt::KeepEmptyParts);
    if (!R.isEmpty() && R.back().isEmpty())
        R.removeLast();
    return R;
}

QString JoinStrings(const TStringArray &Items, const QString &Separator)
{
    return Items.join(Separator);
}

bool ArrayContainsString(const TStringArray &Items, const QString &S)
{
    return Items.contains(S, Qt::CaseSensitive);
}

namespace {

// Quicksort with the middle element as pivot, on lower-cased keys compared
// by code unit; the keys move together with the items.
void quickSortLower(QStringList &Items, QStringList &Keys, int Lo, int Hi)
{
    while (Lo < Hi) {
        int I = Lo, J = Hi;
        // The pivot is a copy because the swaps below move the keys about. Its value also stops
        // both scans inside the range. Items with equal keys may change their order.
        const QString Pivot = Keys[(Lo + Hi) / 2];
        do {
            while (QString::compare(Keys[I], Pivot, Qt::CaseSensitive) < 0)
                ++I;
            while (QString::compare(Keys[J], Pivot, Qt::CaseSensitive) > 0)
                --J;
            if (I <= J) {
                Items.swapItemsAt(I, J);
                Keys.swapItemsAt(I, J);
                ++I;
                --J;
            }
        } while (I <= J);
        // Recurse into the smaller half to bound the stack.
        if (J - Lo < Hi - I) {
            if (Lo < J)
                quickSortLower(Items, Keys, Lo, J);
            Lo = I;
        } else {
            if (I < Hi)
                quickSortLower(Items, Keys, I, Hi);
            Hi = J;
        }
    }
}

// Lo and Hi are both inclusive. A range that reaches outside the list is ignored as a whole, not
// clamped.
void sortRangeLower(QStringList &Items, int Lo, int Hi)
{
    if (Lo < 0 || Hi >= Items.size() || Lo >= Hi)
        return;
    // Lower-casing once per item saves doing it at each comparison. Keys covers the whole list,
    // not just the range, so that one index serves both lists.
    QStringList Keys;
    Keys.reserve(Items.size());
    for (const QString &S : Items)
        Keys.append(S.toLower());
    quickSortLower(Items, Keys, Lo, Hi);
}

} // namespace

void SortStringArray(TStringArray &Items, int Lo, int Hi)
{
    sortRangeLower(Items, Lo, Hi);
}

void SortStringListRange(QStringList &List, int Lo, int Hi)
{
    if (List.size() < 2)
        return;
    sortRangeLower(List, Lo, Hi);
}

int CountSubStr(const QString &SubStr, const QString &S)
{
    // An empty SubStr is found at every position and the search would never advance, so the loop
    // would not end. Matches do not overlap: "aa" counts twice in "aaaa".
    if (SubStr.isEmpty())
        return 0;
    int N = 0;
    for (qsizetype P = S.indexOf(SubStr); P >= 0; P = S.indexOf(SubStr, P + SubStr.size()))
        ++N;
    return N;
}

QString ReverseString(const QString &S)
{
    QString R;
    R.reserve(S.size());
    for (qsizetype I = S.size() - 1; I >= 0; --I) {
        // Keep a surrogate pair in its order so the character survives.
        if (I > 0 && S[I].isLowSurrogate() && S[I - 1].isHighSurrogate()) {
            R += S[I - 1];
            R += S[I];
            --I;
        } else {
            R += S[I];
        }
    }
    return R;
}

// Positions count from 1 and 0 means not found: "lo" in "hello" gives 4.
int LastPosOf(const QString &SubStr, const QString &S)
{
    if (SubStr.isEmpty() || SubStr.size() > S.size())
        return 0;
    return int(S.lastIndexOf(SubStr)) + 1;
}

QString GetLeadingWhitespace(const QString &Line)
{
    qsizetype I = 0;
    while (I < Line.size() && (Line[I] == u' ' || Line[I] == u'\t'))
        ++I;
    return Line.left(I);
}

QString RemoveTrailingLineBreak(const QString &S)
{
    return S.endsWith(QLatin1String("\r\n")) ? S.left(S.size() - 2) : S;
}

QString ReplaceLineBreaks(QStringView Text, QStringView Break, bool LoneBreaks)
{
    // QString::replace with a text of another length moves the rest of the string
    // once per batch of matches, which on a document of a million lines costs
    // seconds; this copies every character once.
    const char16_t *s = Text.utf16();
    const qsizetype n = Text.size();
    QString R;
    // Extra room is set aside only when Break is longer than the CR LF it may replace; it is an
    // estimate, and the string still grows if needed.
    R.reserve(n + (Break.size() > 2 ? n / 16 : 0));
    // run marks the start of the text not yet copied; it is copied in one piece when a break is
    // replaced, and after the loop for the tail.
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // CR LF counts as one break, so with LoneBreaks "a\r\r\nb" has two: the lone CR and the
        // pair.
        const bool pair = c == u'\r' && i + 1 < n && s[i + 1] == u'\n';
        if (!pair && !LoneBreaks)
            continue;
        R.append(QStringView(s + run, i - run));
        R.append(Break);
        // Steps over the LF of a pair, which the next round would otherwise take for a lone break.
        i += pair ? 1 : 0;
        run = i + 1;
    }
    R.append(QStringView(s + run, n - run));
    return R;
}

// One final CR LF is cut before the conversion, so it leaves no break behind. Lone CR and LF
// characters are kept, and any Style other than 1 or 2 acts like 0.
QString ApplyLineBreakStyle(const QString &Text, int Style)
{
    const qsizetype n = Text.endsWith(QLatin1String("\r\n")) ? Text.size() - 2 : Text.size();
    if (Style == 1)
        return ReplaceLineBreaks(QStringView(Text).left(n), u"\n", false);
    if (Style == 2)
        return ReplaceLineBreaks(QStringView(Text).left(n), u"\r", false);
    return n == Text.size() ? Text : Text.left(n);
}

std::bitset<256> BuildWordCharSet()
{
    // The byte values stand for the characters U+0000 to U+00FF. Folding
    // every UTF-16 unit onto its low byte would mark nearly all bytes, the
    // blank among them (U+0120 has a case), and whole-word search would then
    // find no word ends.
    static const std::bitset<256> Set = [] {
        std::bitset<256> S;
        for (int D = '0'; D <= '9'; ++D)
            S.set(D);
        for (int C = 0; C < 256; ++C) {
            const QChar Ch{char16_t(C)};
            // A character counts as a letter when its two cases differ, which takes in accented
            // letters but leaves out the underscore.
            if (Ch.toUpper() != Ch.toLower())
                S.set(C);
        }
        return S;
    }();
    return Set;
}

QString ScramblePassword(const QString &S)
{
    // Fixed by the file formats that carry such values; changing it would
    // make existing files unreadable.
    constexpr char16_t Key = 0x2A;
    QString R(S.size(), Qt::Uninitialized);
    // Reversing and XOR with one key undo themselves, so the same call scrambles and restores:
    // "AB" becomes "hk", and "hk" becomes "AB" again. A "*" turns into U+0000, so the result must
    // be handled by its length, not up to a terminator.
    for (qsizetype I = 0; I < S.size(); ++I)
        R[I] = QChar(char16_t(S[S.size() - 1 - I].unicode() ^ Key));
    return R;
}

// Finds the last break before Pos and cuts at the next one: in "ab\r\ncd\r\nef" position 5 gives
// "cd". A side where no break is found gets "...", so position 1 gives "...ab".
QString GetLineAtPos(const QString &Text, int Pos)
{
    const QString Head = Text.left(std::max(Pos, 0));
    const qsizetype C = std::max(Head.lastIndexOf(u'\n'), Head.lastIndexOf(u'\r'));
    QString R = C < 0 ? QStringLiteral("...") + Text : Text.mid(C + 1);
    qsizetype Cut = -1;
    for (qsizetype I = 0; I < R.size(); ++I)
        if (R[I] == u'\r' || R[I] == u'\n') {
            Cut = I;
            break;
        }
    if (Cut < 0)
        return R + QStringLiteral("...");
    return R.left(Cut);
}

// Mode 1 trims the start of the text and looks at Pos and NoPrefix; any other mode trims the end
// and looks only at NoSuffix. With Mode 1 and position 5, "ab\r\ncd" gives "cd". An empty text
// gets no dots.
QString TrimToResultLine(const QString &Text, int Pos, bool NoPrefix, int Mode, bool NoSuffix)
{
    QString R = Text;
    if (Mode == 1) {
        const qsizetype Lf = R.left(std::max(Pos, 0)).lastIndexOf(u'\n');
        if (Lf >= 0)
            R.remove(0, Lf + 1);
        else if (!R.isEmpty() && !NoPrefix)
            R.prepend(QStringLiteral("..."));
        return R;
    }
    const qsizetype Cr = R.indexOf(u'\r');
    if (Cr >= 0)
        R.truncate(Cr);
    else if (!R.isEmpty() && !NoSuffix)
        R += QStringLiteral("...");
    return R;
}

} // namespace foundation
