/*
 * Turns option objects into text in the settings file and back, and runs the search that the
 * search options describe. An object names its properties in DefineProperties; a
 * TEasyPropertyFiler collects them into a stream, which is hex-encoded and kept as one name=value
 * line of a TEasyIniFile. Loading goes the other way through the same DefineProperties, so both
 * directions agree on the names. TEasySettings counts nested updates so that Apply runs when the
 * outermost one ends. Search keeps its place in the caller's point and in FirstSearch, which must
 * be set again before a search that is to start afresh.
 */
#include "editor/EasySettings.h"

#include "editor/EasyRegExpr.h"
#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtDebug>

namespace editor {

// The stream holds line breaks, which hex keeps out of the one-line settings value: a stream that
// starts with EPF1 is stored as 45504631 and so on.
QString BytesToHex(const QByteArray &Bytes)
{
    return QString::fromLatin1(Bytes.toHex().toUpper());
}

// Digits are not validated, so text that is not hex still gives bytes; the signature check in
// SetStream then decides whether they are a stream. Example: "4A" gives (4 << 4) + 10 = 74.
QByteArray HexToBytes(const QString &Text)
{
    auto digit = [](char16_t c) -> int {
        if (c >= '0' && c <= '9')
            return c - 48;
        if (c >= 'a' && c <= 'f')
            return c - 87;
        return c - 55;
    };
    QByteArray out;
    out.reserve(Text.size() / 2);
    for (qsizetype i = 0; i + 1 < Text.size(); i += 2)
        out.append(char((digit(Text[i].unicode()) << 4) + digit(Text[i + 1].unicode())));
    return out;
}

// ---------------------------------------------------------------------------

namespace {

// SetStream compares the whole first line with this, so changing it makes settings already stored
// unreadable, and their objects keep the values they have.
const QByteArray kSignature = "EPF1";

// SetStream splits the stream at line feeds, so a stored value must not contain one. The backslash
// is doubled so that a search pattern of a backslash and an n does not come back as a line feed.
// An equals sign needs no escape, because the first one on a line is the separator.
QString Escape(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (QChar c : S) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString Unescape(QStringView S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (S[i] == QLatin1Char('\\') && i + 1 < S.size()) {
            const QChar n = S[++i];
            out += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n;
        } else {
            out += S[i];
        }
    }
    return out;
}

} // namespace

// A name absent from the stream leaves Value untouched, so settings stored before a property was
// added still load. While writing, a name must be used once per object: a repeat would be listed
// twice, both lines with the last value.
void TEasyPropertyFiler::Prop(const char *Name, QString &Value)
{
    const QString name = QLatin1String(Name);
    if (FReading) {
        auto it = FValues.constFind(name);
        if (it != FValues.constEnd())
            Value = it.value();
    } else {
        FOrder << name;
        FValues.insert(name, Value);
    }
}

// Goes through the string overload with s preset to the current value, so an absent name reads
// back as that same value.
void TEasyPropertyFiler::Prop(const char *Name, bool &Value)
{
    QString s = Value ? QStringLiteral("True") : QStringLiteral("False");
    Prop(Name, s);
    // Stored text other than True, in whatever letter case, reads as false.
    if (FReading)
        Value = s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Text that does not parse as a whole, such as "12x", leaves Value unchanged.
void TEasyPropertyFiler::Prop(const char *Name, int &Value)
{
    QString s = QString::number(Value);
    Prop(Name, s);
    if (FReading) {
        bool ok = false;
        const int v = s.toInt(&ok);
        if (ok)
            Value = v;
    }
}

// Names must follow the order of the enumeration, since the position in the list is the value: 2
// with the Target list is written as stDirectories, and indexOf gives 2 again. A stored name that
// is not in the list leaves Value unchanged.
void TEasyPropertyFiler::PropEnumIndex(const char *Name, int &Value, const QStringList &Names)
{
    QString s = Names.value(Value);
    Prop(Name, s);
    if (FReading) {
        const qsizetype i = Names.indexOf(s);
        if (i >= 0)
            Value = int(i);
    }
}

QByteArray TEasyPropertyFiler::Stream() const
{
    QString text = QString::fromLatin1(kSignature) + QLatin1Char('\n');
    // FOrder keeps the order of the Prop calls, which FValues, sorted by name, does not. Names go
    // in unescaped, so they must not hold an equals sign or a line break.
    for (const QString &name : FOrder)
        text += name + QLatin1Char('=') + Escape(FValues.value(name)) + QLatin1Char('\n');
    return text.toUtf8();
}

bool TEasyPropertyFiler::SetStream(const QByteArray &Bytes)
{
    const QStringList lines = QString::fromUtf8(Bytes).split(QLatin1Char('\n'));
    // Checked before anything is cleared, so a refused stream leaves the filer's earlier values in
    // place.
    if (lines.isEmpty() || lines.first() != QLatin1String(kSignature))
        return false;
    FValues.clear();
    FOrder.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips the empty piece after the final line feed and lines without a name.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        FOrder << name;
        FValues.insert(name, Unescape(QStringView(line).mid(eq + 1)));
    }
    return true;
}

void SavePersistentToStream(QByteArray &Stream, TEasyPersistent &Instance)
{
    TEasyPropertyFiler filer(false);
    Instance.DefineProperties(filer);
    Stream = filer.Stream();
}

bool LoadPersistentFromStream(const QByteArray &Stream, TEasyPersistent &Instance)
{
    TEasyPropertyFiler filer(true);
    // Has to come before DefineProperties, which writes straight into the object's fields.
    if (!filer.SetStream(Stream))
        return false;
    Instance.DefineProperties(filer);
    return true;
}

// ---------------------------------------------------------------------------

TEasyIniFile::TEasyIniFile(const QString &FileName) : FFileName(FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        text = d(bytes.mid(2));
    } else {
        // Without a byte order mark the text is taken as Windows-1252. Qt may have been built
        // without that codec; Latin-1 then stands in, which differs in the bytes 80 to 9F hex.
        QStringDecoder cp1252("windows-1252");
        text = cp1252.isValid() ? cp1252(bytes) : QString::fromLatin1(bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    FStrings = text.split(QLatin1Char('\n'));
    // A file holding "a=1" and a line break splits into "a=1" and an empty piece. If that piece
    // stayed, each save would add a blank line, since Save ends every line with a break.
    if (!FStrings.isEmpty() && FStrings.last().isEmpty())
        FStrings.removeLast();
}

// When an explicit Save has failed, FDirty is still set, so the write is tried once more here and
// a warning is logged if that fails too.
TEasyIniFile::~TEasyIniFile()
{
    if (FDirty && !FFileName.isEmpty() && !Save())
        qWarning().noquote() << QStringLiteral("Settings file %1 could not be written")
                                    .arg(QDir::toNativeSeparators(FFileName));
}

// Section is the name before the equals sign. The first line with that name, ignoring case, is
// replaced whole; ReadString also stops at the first match, so the two agree when a name occurs
// twice. Lines without an equals sign are kept as they are.
void TEasyIniFile::WriteString(const QString &Section, const QString &Value)
{
    FDirty = true;
    const QString line = Section + QLatin1Char('=') + Value;
    for (QString &s : FStrings) {
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(s).left(eq).compare(Section, Qt::CaseInsensitive) == 0) {
            s = line;
            return;
        }
    }
    FStrings << line;
}

// A name with nothing after its equals sign gives an empty string, not DefaultValue.
QString TEasyIniFile::ReadString(const QString &Section, const QString &DefaultValue) const
{
    for (const QString &s : FStrings) {
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(s).left(eq).compare(Section, Qt::CaseInsensitive) == 0)
            return s.mid(eq + 1);
    }
    return DefaultValue;
}

bool TEasyIniFile::Save()
{
    if (FFileName.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString &s : FStrings)
        bytes += s.toUtf8() + "\r\n";
    if (!platform::writeFileChecked(FFileName, bytes))
        return false;
    FDirty = false;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// A function-local static is built at its first use, so it does not depend on the initialisation
// order of other globals.
QString &SettingsFileOverride()
{
    static QString name;
    return name;
}

} // namespace

QString EasySettingsFileName()
{
    // An override is returned as given; its folder is neither created nor checked here.
    if (!SettingsFileOverride().isEmpty())
        return SettingsFileOverride();
    const QString dir = platform::configFolder();
    // No settings file at all (so nothing is saved) rather than one in a
    // folder that another user controls.
    if (!platform::ensurePrivateFolder(dir))
        return QString();
    return dir + QLatin1String("/EasySettings.txt");
}

void SetEasySettingsFileName(const QString &FileName)
{
    SettingsFileOverride() = FileName;
}

bool SaveSettingsToIni(TEasyPersistent &Instance, const QString &FileName, const QString &Key)
{
    QByteArray stream;
    SavePersistentToStream(stream, Instance);
    // Loads the existing lines first, so that the settings under other keys survive when the whole
    // file is written back.
    TEasyIniFile ini(FileName);
    ini.WriteString(Key, BytesToHex(stream));
    return ini.Save();
}

bool LoadSettingsFromIni(TEasyPersistent &Instance, const QString &FileName, const QString &Key)
{
    const QString value = TEasyIniFile(FileName).ReadString(Key, QString());
    if (value.isEmpty())
        return false;
    return LoadPersistentFromStream(HexToBytes(value), Instance);
}

// ---------------------------------------------------------------------------

bool TEasySettings::ReadSettings()
{
    // Brackets the load so that Apply runs once after it, unless an outer update is still open,
    // and also when nothing could be loaded.
    BeginUpdate();
    bool ok = false;
    try {
        ok = LoadSettingsFromIni(*this, EasySettingsFileName(), GetKey());
    } catch (...) {
        // Without this an exception would leave the count one too high, and later EndUpdate calls
        // would not reach Apply.
        EndUpdate();
        throw;
    }
    EndUpdate();
    return ok;
}

bool TEasySettings::WriteSettings()
{
    return SaveSettingsToIni(*this, EasySettingsFileName(), GetKey());
}

// Two BeginUpdate calls need two EndUpdate calls: the first takes the count from 2 to 1, the
// second to 0 and runs Apply. A surplus call finds 0 and does nothing.
void TEasySettings::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Apply();
}

// ---------------------------------------------------------------------------

void TEasySearchSettings::Init()
{
    // Called again later, this resets just these four options; the texts and the other flags keep
    // their values.
    Origin = sgEntireScope;
    Target = stDirectories;
    ShowNotFound = true;
    PromptOnReplace = true;
}

// These names are the stored format: a renamed property is no longer found in older streams and
// keeps its current value.
void TEasySearchSettings::DefineProperties(TEasyPropertyFiler &F)
{
    F.Prop("TextToFind", TextToFind);
    F.Prop("ReplaceWith", ReplaceWith);
    F.Prop("PromptOnReplace", PromptOnReplace);
    F.Prop("CaseSensitive", CaseSensitive);
    F.Prop("WholeWordsOnly", WholeWordsOnly);
    F.Prop("RegularExpr", RegularExpr);
    F.PropEnum("Direction", Direction, {"srForward", "srBackward"});
    F.PropEnum("Scope", Scope, {"scGlobal", "scSelectedText"});
    F.PropEnum("Origin", Origin, {"sgFromCursor", "sgEntireScope"});
    F.Prop("ShowNotFound", ShowNotFound);
    F.Prop("ReplaceAll", ReplaceAll);
    F.Prop("InReplace", InReplace);
    F.Prop("FirstSearch", FirstSearch);
    F.Prop("GotoLineNumber", GotoLineNumber);
    F.Prop("PreserveCase", PreserveCase);
    F.PropEnum("Target", Target, {"stProjectDocs", "stOpenedDocs", "stDirectories"});
    F.Prop("FileMask", FileMask);
    F.Prop("IncludeSubDirs", IncludeSubDirs);
}

void TEasySearchSettings::Assign(const TEasySearchSettings &Source)
{
    if (&Source == this)
        return;
    // FUpdateCount is not copied, as it counts the open updates of this object. A new option needs
    // a line here as well as in DefineProperties.
    BeginUpdate();
    TextToFind = Source.TextToFind;
    ReplaceWith = Source.ReplaceWith;
    PromptOnReplace = Source.PromptOnReplace;
    CaseSensitive = Source.CaseSensitive;
    WholeWordsOnly = Source.WholeWordsOnly;
    RegularExpr = Source.RegularExpr;
    Direction = Source.Direction;
    Scope = Source.Scope;
    Origin = Source.Origin;
    ShowNotFound = Source.ShowNotFound;
    ReplaceAll = Source.ReplaceAll;
    InReplace = Source.InReplace;
    FirstSearch = Source.FirstSearch;
    GotoLineNumber = Source.GotoLineNumber;
    PreserveCase = Source.PreserveCase;
    Target = Source.Target;
    FileMask = Source.FileMask;
    IncludeSubDirs = Source.IncludeSubDirs;
    EndUpdate();
}

bool TEasySearchSettings::Search(const TEasyStrings &Strings, QPoint &Pt, int &Len,
                                 const TCharSet &DelimSet)
{
    if (Strings.Count() == 0)
        return false;
    const bool forward = Direction == srForward;
    if (FirstSearch) {
        if (Origin == sgEntireScope) {
            if (forward) {
                Pt = QPoint(1, 0);
            } else {
                const int last = Strings.Count() - 1;
                // With ten lines, the last being "abc", a backward search starts at (3, 9).
                Pt = QPoint(int(Strings.Get(last).size()), last);
            }
        }
        // Cleared even when nothing is found later, so that the next call goes on from Pt instead
        // of jumping back to the start or end of the text.
        FirstSearch = false;
    }
    uint8_t options = 0;
    if (CaseSensitive)
        options |= soCaseSensitive;
    if (WholeWordsOnly)
        options |= soWholeWord;
    if (forward)
        options |= soForward;

    if (!RegularExpr)
        return SearchLines(TextToFind, Strings, options, nullptr, Len, Pt, DelimSet);

    TEasyRegExpr re(TextToFind, CaseSensitive);
    if (re.EmptyLine())
        Pt.rx() += forward ? 1 : -1;
    // Taken after the shift above, because the check after the search compares the match with the
    // place where the search really began.
    const QPoint start = Pt;
    // Adapts FindString, which works on a plain column, to the point that SearchLines passes; the
    // line number in P is left alone. It holds re by reference, so it must not outlive this call.
    const TEasyMatchFunc match = [&re](const QString &Line, QPoint &P, bool Forward, int &L) {
        int at = P.x();
        int len = 0;
        const bool ok = re.FindString(Line, at, len, Forward);
        P.setX(at);
        L = len;
        return ok;
    };
    const bool found = SearchLines(TextToFind, Strings, options, match, Len, Pt, DelimSet);
    // On a line of 3 characters, an empty match at X 3 moves Pt to X 4, and one at X 4 moves it to
    // X 0 of the next line; past the end of the last line Pt stays. After such a match Pt is where
    // to go on from, not the match start.
    if (found && forward && Pt == start && Len == 0) {
        // An empty match where the search began would be found again at once.
        if (Pt.x() <= int(Strings.Get(Pt.y()).size()))
            Pt.rx() += 1;
        else if (Pt.y() + 1 < Strings.Count())
            Pt = QPoint(0, Pt.y() + 1);
    }
    return found;
}

// Built with the defaults on the first call; stored values arrive when a caller runs ReadSettings.
TEasySearchSettings &EasySearchSettings()
{
    static TEasySearchSettings settings;
    return settings;
}

} // namespace editor
