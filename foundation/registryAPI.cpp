/*
 * Presents settings as registry keys and typed values while storing them as text in the sections
 * of a platform::RegistryFile. The constructor picks the file from its argument and the
 * process-wide flags, OpenKey sets the current path, and the value methods work on the section
 * made of root name plus that path. Typed writes format to text and typed reads parse it back.
 * File mode and registry mode differ on purpose in which keys count as existing and in how a
 * failed read ends. Changes are flushed at the latest by the destructor, and the functions at the
 * end use the same class to mark, recognise and clean up an exported settings file.
 */
#include "foundation/registryAPI.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/prompts.h"
#include "platform/AppPaths.h"
#include "platform/RegistryFile.h"
#include "platform/Seams.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace foundation {

namespace {

struct StoreState {
    QString settingsFolder;
    bool forcedFileMode = false;
    bool forcedRegistry = false;
    TSettingsErrorHook writeErrorHook;
};

StoreState &state()
{
    // Built on first use, so it is ready even for calls made while other globals are being
    // initialised.
    static StoreState s;
    return s;
}

const QString kExportMark = QStringLiteral("EditorExportMode");

// An unknown key gives an empty name, which SetRootKey takes as a sign to keep the name it has.
QString rootKeyName(HKEY Key)
{
    switch (Key) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    case HKEY_PERFORMANCE_DATA:
        return QStringLiteral("HKEY_PERFORMANCE_DATA");
    case HKEY_CURRENT_CONFIG:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    case HKEY_DYN_DATA:
        return QStringLiteral("HKEY_DYN_DATA");
    default:
        return QString();
    }
}

QString stripTrailingSeparators(QString Path)
{
    while (Path.endsWith(QLatin1Char('\\')))
        Path.chop(1);
    return Path;
}

} // namespace

// The fallback is worked out on each call and not stored, so setting an empty folder brings it
// back.
QString SettingsFolder()
{
    QString f = state().settingsFolder;
    if (f.isEmpty())
        f = platform::programFolder() + QStringLiteral("/settings/");
    return f;
}

// Backslashes become slashes and one trailing slash is ensured, since SettingsFileName simply
// appends to the result: "C:\cfg" becomes "C:/cfg/".
void SetSettingsFolder(const QString &Folder)
{
    QString f = Folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    state().settingsFolder = f;
}

QString SettingsFileName()
{
    return SettingsFolder() + QStringLiteral("settings.dat");
}

bool ForcedFileMode()
{
    return state().forcedFileMode;
}
void SetForcedFileMode(bool On)
{
    state().forcedFileMode = On;
}
bool ForcedRegistry()
{
    return state().forcedRegistry;
}
void SetForcedRegistry(bool On)
{
    state().forcedRegistry = On;
}

TSettingsErrorHook SetSettingsWriteErrorHook(TSettingsErrorHook Hook)
{
    std::swap(state().writeErrorHook, Hook);
    return Hook;
}
CORVANE_SEAM(SetSettingsWriteErrorHook, [] { return bool(state().writeErrorHook); });

// ---------------------------------------------------------------------------

TRegistryAPI::TRegistryAPI(bool pUseFile)
{
    // The forced registry flag wins over both other inputs: with pUseFile and both flags set, the
    // store is the registry file.
    FUseFile = (pUseFile || ForcedFileMode()) && !ForcedRegistry();
    try {
        if (FUseFile)
            FStore = platform::RegistryFile::open(SettingsFileName(), /*privateFile=*/false);
        else {
            platform::ensurePrivateFolder(platform::configFolder());
            FStore = platform::RegistryFile::open(platform::registryFilePath());
        }
    } catch (const platform::RegistryFileError &e) {
        // Translated so that callers need to know only ERegistryException, whichever step of
        // opening failed.
        throw ERegistryException(e.what());
    }
    // Needed even though FRootKeyINI already has this value: it fills FRootKeyINIStr, without
    // which section names would lack their root.
    SetRootKey(HKEY_CURRENT_USER);
}

TRegistryAPI::~TRegistryAPI()
{
    // An exception leaving a destructor would end the program, so the failure goes to the hook or,
    // without one, to the user.
    try {
        Flush();
    } catch (const ERegistryException &e) {
        const QString message = QString::fromStdString(e.what());
        if (state().writeErrorHook)
            state().writeErrorHook(message);
        else
            ReportWriteFailure(kSettingsWriter,
                               QStringLiteral("Your settings could not be saved.\n\n%1\n\nThey "
                                              "are kept while the program runs and saved with "
                                              "the next change that can be written.")
                                   .arg(message));
    }
}

QString TRegistryAPI::FileName() const
{
    return FStore->path();
}

void TRegistryAPI::Flush()
{
    try {
        // Asked before the flush, because afterwards it would no longer tell whether anything had
        // to be written. A flush with nothing pending proves nothing about the file and must not
        // re-arm the failure warning.
        const bool pending = FStore->isDirty();
        FStore->flush();
        if (pending)
            WriteSucceeded(kSettingsWriter);
    } catch (const platform::RegistryFileError &e) {
        throw ERegistryException(e.what());
    }
}

// The current path is kept, so after a change of root the same path refers to a section under the
// new root.
void TRegistryAPI::SetRootKey(HKEY Value)
{
    const QString name = rootKeyName(Value);
    FRootKeyINI = Value;
    if (!name.isEmpty())
        FRootKeyINIStr = name;
}

// With "\A" current, "B\" gives "\A\B", "\C\" gives "\C" and an empty key gives "\A" itself. With
// no key open, "B" gives "\B", so a nonempty path starts with a backslash and can be appended
// directly to the root name.
QString TRegistryAPI::ResolveKey(const QString &Key) const
{
    if (Key.startsWith(QLatin1Char('\\')))
        return stripTrailingSeparators(Key);
    if (Key.isEmpty())
        return FPathINIStr;
    return stripTrailingSeparators(FPathINIStr + QLatin1Char('\\') + Key);
}

bool TRegistryAPI::IsDirectSubkey(const QString &Section, const QString &Parent) const
{
    // The length test comes first: it keeps at() in range and demands at least one character after
    // the separator. For parent "R\A", "R\A\B" passes, "R\ABC" fails on the character after the
    // parent, and "R\A\B\C" fails on the second separator below.
    if (Section.size() <= Parent.size() + 1 || !Section.startsWith(Parent, Qt::CaseInsensitive) ||
        Section.at(Parent.size()) != QLatin1Char('\\'))
        return false;
    return Section.indexOf(QLatin1Char('\\'), Parent.size() + 1) < 0;
}

bool TRegistryAPI::IsDescendant(const QString &Section, const QString &Parent) const
{
    return Section.size() > Parent.size() + 1 && Section.startsWith(Parent, Qt::CaseInsensitive) &&
           Section.at(Parent.size()) == QLatin1Char('\\');
}

// On failure the current path stays as it was, so a caller that ignores the result goes on working
// in the previous key.
bool TRegistryAPI::OpenKey(const QString &Key, bool CanCreate)
{
    const QString path = ResolveKey(Key);
    const QString section = SectionOf(path);
    bool ok = false;
    if (CanCreate) {
        // The registry makes the key at once; the settings file only gets a
        // section when a value is written into it.
        if (!FUseFile)
            FStore->ensureSection(section);
        ok = true;
    } else if (FStore->sectionExists(section)) {
        ok = true;
    } else {
        // A key without a section of its own can still be opened through its subkeys. If only
        // "\A\B\C" is stored, "\A" opens in registry mode, where any depth counts, but not in file
        // mode, which accepts direct subkeys only.
        for (const QString &s : FStore->sectionNames()) {
            if (FUseFile ? IsDirectSubkey(s, section) : IsDescendant(s, section)) {
                ok = true;
                break;
            }
        }
    }
    if (ok)
        FPathINIStr = path;
    return ok;
}

// With the path empty, value methods work on the section named by the root alone.
void TRegistryAPI::CloseKey()
{
    FPathINIStr.clear();
}

bool TRegistryAPI::KeyExists(const QString &Key) const
{
    const QString section = SectionOf(ResolveKey(Key));
    if (FStore->sectionExists(section))
        return true;
    // Stricter than OpenKey: in file mode a key known only through a direct subkey can be opened,
    // yet is reported here as not existing.
    if (FUseFile)
        return false;
    for (const QString &s : FStore->sectionNames())
        if (IsDescendant(s, section))
            return true;
    return false;
}

// File mode answers true even when there was no such section; registry mode passes on the result
// of erasing the key with its subkeys.
bool TRegistryAPI::DeleteKey(const QString &Key)
{
    const QString section = SectionOf(ResolveKey(Key));
    if (FUseFile) {
        // Subkeys keep their own sections in the file.
        FStore->eraseSection(section);
        return true;
    }
    return FStore->eraseTree(section);
}

bool TRegistryAPI::DeleteValue(const QString &Name)
{
    const bool existed = FStore->deleteValue(CurrentSection(), Name);
    return FUseFile || existed;
}

bool TRegistryAPI::ValueExists(const QString &Name) const
{
    return FStore->value(CurrentSection(), Name).has_value();
}

void TRegistryAPI::RaiseReadError(const QString &Name, bool Missing) const
{
    const QString text = Missing ? QStringLiteral("Failed to get data for '%1'")
                                 : QStringLiteral("Invalid data type for '%1'");
    throw ERegistryException(text.arg(Name).toStdString());
}

QString TRegistryAPI::ReadString(const QString &Name) const
{
    return FStore->value(CurrentSection(), Name).value_or(QString());
}

// A missing or unreadable number is 0 in file mode and an exception in registry mode, with
// different texts for the two cases. ReadDate and ReadFloat follow the same pattern, with an
// invalid date and 0 as their file mode results.
int TRegistryAPI::ReadInteger(const QString &Name) const
{
    const auto text = FStore->value(CurrentSection(), Name);
    int v = 0;
    if (text && ParseIntegerText(*text, v))
        return v;
    if (FUseFile)
        return 0;
    RaiseReadError(Name, !text.has_value());
}

// Any nonzero number counts as true, and missing or unreadable values behave as in ReadInteger.
bool TRegistryAPI::ReadBool(const QString &Name) const
{
    return ReadInteger(Name) != 0;
}

QDateTime TRegistryAPI::ReadDate(const QString &Name) const
{
    const auto text = FStore->value(CurrentSection(), Name);
    QDateTime v;
    if (text && ParseDateTimeText(*text, v))
        return v;
    if (FUseFile)
        return QDateTime();
    RaiseReadError(Name, !text.has_value());
}

double TRegistryAPI::ReadFloat(const QString &Name) const
{
    const auto text = FStore->value(CurrentSection(), Name);
    double v = 0;
    if (text && ParseFloatText(*text, v))
        return v;
    if (FUseFile)
        return 0;
    RaiseReadError(Name, !text.has_value());
}

void TRegistryAPI::WriteString(const QString &Name, const QString &Value)
{
    FStore->setValue(CurrentSection(), Name, Value);
}

void TRegistryAPI::WriteInteger(const QString &Name, int Value)
{
    WriteString(Name, QString::number(Value));
}

// Written as digits because ReadBool reads the value back through ReadInteger.
void TRegistryAPI::WriteBool(const QString &Name, bool Value)
{
    WriteString(Name, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRegistryAPI::WriteDate(const QString &Name, const QDateTime &Value)
{
    // A date without a time of day is written as a date alone.
    WriteString(Name, Value.isValid() && Value.time() == QTime(0, 0) ? FormatFixedDate(Value.date())
                                                                     : FormatFixedDateTime(Value));
}

void TRegistryAPI::WriteFloat(const QString &Name, double Value)
{
    WriteString(Name, FormatFixedFloat(Value));
}

void TRegistryAPI::GetValueNames(QStringList &Strings) const
{
    Strings = FStore->valueNames(CurrentSection());
}

void TRegistryAPI::GetKeyNames(QStringList &Strings) const
{
    Strings.clear();
    const QString parent = CurrentSection();
    for (const QString &s : FStore->sectionNames()) {
        QString name;
        if (FUseFile) {
            if (!IsDirectSubkey(s, parent))
                continue;
            name = s.mid(s.lastIndexOf(QLatin1Char('\\')) + 1);
        } else {
            // The registry also has the keys that only hold deeper keys.
            if (!IsDescendant(s, parent))
                continue;
            // For parent "R\A", section "R\A\B\C" leaves "B\C" and so yields "B". A section
            // "R\A\B" yields "B" as well, hence the check for names already listed, which ignores
            // case as the section comparison does.
            const QString rest = s.mid(parent.size() + 1);
            name = rest.left(rest.indexOf(QLatin1Char('\\'))); // whole rest when no "\"
            if (Strings.contains(name, Qt::CaseInsensitive))
                continue;
        }
        Strings.append(name);
    }
}

// The store holds only text, so registry mode infers the type from the content: "42" is an integer
// even if WriteString wrote it, while "3000000000" exceeds an int and counts as a string. File
// mode answers rdString without looking, even for a missing value.
TRegDataType TRegistryAPI::GetDataType(const QString &ValueName) const
{
    if (FUseFile)
        return TRegDataType::rdString;
    const auto text = FStore->value(CurrentSection(), ValueName);
    if (!text)
        return TRegDataType::rdUnknown;
    bool isInt = false;
    text->toInt(&isInt, 10);
    return isInt ? TRegDataType::rdInteger : TRegDataType::rdString;
}

// ---------------------------------------------------------------------------

void MarkSettingsExport()
{
    // The flag stays on after the return, so stores made later also go to the settings file.
    SetForcedFileMode(true);
    TRegistryAPI reg(true);
    if (reg.OpenKey(QString::fromLatin1(kCommonKey), true))
        reg.WriteBool(kExportMark, true);
    // Flushed here so that a write failure reaches the caller as an exception; the destructor
    // could only report it.
    reg.Flush();
}

bool TakeSettingsExportMark()
{
    // Asking for file mode reaches settings.dat only while ForcedRegistry is off. The key is
    // opened without creating it, and the removal of the mark is written when reg is freed, so a
    // second call then finds no mark.
    TRegistryAPI reg(true);
    bool mark = false;
    if (reg.OpenKey(QString::fromLatin1(kCommonKey), false) && reg.ValueExists(kExportMark)) {
        mark = reg.ReadBool(kExportMark);
        reg.DeleteValue(kExportMark);
    }
    return mark;
}

// The name is resolved at this moment, so the settings folder must still be the one the program
// ran on.
void FinishSettingsStore(bool SettingsSaved)
{
    // Settings that did not reach the registry are still in the file.
    if (SettingsSaved && ForcedRegistry() && QFile::exists(SettingsFileName()))
        QFile::remove(SettingsFileName());
}

} // namespace foundation
