#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {
class RegistryFile;
}

namespace foundation {

// Root keys, by the values the settings have always used for them.
using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// A settings read or write that cannot be done (a missing value read as a
// number in registry mode, a file that cannot be written).
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- Process-wide state, set by the shell --------------------------------

// The folder of settings.dat, with a trailing "/". Until the shell sets it,
// the "settings" folder beside the program.
QString SettingsFolder();
void SetSettingsFolder(const QString &Folder);
QString SettingsFileName(); // SettingsFolder() + "settings.dat"

// Every store made while set works on the settings file (a settings export
// is under way). Set by MarkSettingsExport.
bool ForcedFileMode();
void SetForcedFileMode(bool On);

// Every store made while set works on the registry, even when file mode was
// asked for; settings.dat is deleted at the end (FinishSettingsStore). Set by
// the shell at shutdown when the program ran on imported settings.
bool ForcedRegistry();
void SetForcedRegistry(bool On);

// Called with a message when a store cannot write its file as it is freed
// (a destructor cannot throw). Without a hook the failure is reported to the
// user once (ReportWriteFailure of kSettingsWriter) until a later write of
// the settings succeeds. Returns the hook installed before.
using TSettingsErrorHook = std::function<void(const QString &Message)>;
TSettingsErrorHook SetSettingsWriteErrorHook(TSettingsErrorHook Hook);
inline constexpr char kSettingsWriter[] = "settings";

// --- The settings facade ----------------------------------------------------

// Settings kept under registry key paths ("\Software\Vendrel\Corvane\7.0\General").
// Registry mode keeps them in the per-user registry file of the platform
// layer; file mode (portable, or during a settings export or import) keeps
// them in settings.dat of the settings folder. Both files have one section
// per key, named by the root key's name followed by the key path.
//
// Objects naming the same file share one store, so two objects alive at once
// never lose each other's writes; the file is written, atomically, when an
// object that changed something is freed (or on Flush).
class TRegistryAPI {
public:
    explicit TRegistryAPI(bool pUseFile = false);
    ~TRegistryAPI();
    TRegistryAPI(const TRegistryAPI &) = delete;
    TRegistryAPI &operator=(const TRegistryAPI &) = delete;

    bool UseFile() const { return FUseFile; }
    QString FileName() const;

    HKEY RootKey() const { return FRootKeyINI; }
    void SetRootKey(HKEY Value);
    QString RootKeyName() const { return FRootKeyINIStr; }

    // A key without a leading "\" is taken below the current key.
    bool OpenKey(const QString &Key, bool CanCreate);
    bool OpenKeyReadOnly(const QString &Key) { return OpenKey(Key, false); }
    void CloseKey();
    QString CurrentPath() const { return FPathINIStr; }
    bool KeyExists(const QString &Key) const;
    bool DeleteKey(const QString &Key);

    bool DeleteValue(const QString &Name);
    bool ValueExists(const QString &Name) const;

    QString ReadString(const QString &Name) const;
    int ReadInteger(const QString &Name) const;
    bool ReadBool(const QString &Name) const;
    QDateTime ReadDate(const QString &Name) const;
    double ReadFloat(const QString &Name) const;
    void WriteString(const QString &Name, const QString &Value);
    void WriteInteger(const QString &Name, int Value);
    void WriteBool(const QString &Name, bool Value);
    void WriteDate(const QString &Name, const QDateTime &Value);
    void WriteFloat(const QString &Name, double Value);

    void GetValueNames(QStringList &Strings) const;
    void GetKeyNames(QStringList &Strings) const;
    TRegDataType GetDataType(const QString &ValueName) const;

    // Writes pending changes now; throws ERegistryException when it cannot.
    void Flush();

private:
    QString ResolveKey(const QString &Key) const;
    QString SectionOf(const QString &Path) const { return FRootKeyINIStr + Path; }
    QString CurrentSection() const { return SectionOf(FPathINIStr); }
    bool IsDirectSubkey(const QString &Section, const QString &Parent) const;
    bool IsDescendant(const QString &Section, const QString &Parent) const;
    [[noreturn]] void RaiseReadError(const QString &Name, bool Missing) const;

    bool FUseFile = false;
    std::shared_ptr<platform::RegistryFile> FStore;
    HKEY FRootKeyINI = HKEY_CURRENT_USER;
    QString FRootKeyINIStr;
    QString FPathINIStr;
};

// Sets the forced file mode and marks settings.dat as an export
// (\Software\Vendrel\Common, EditorExportMode = true).
void MarkSettingsExport();

// Reads and removes the export mark of settings.dat; true when it was set.
bool TakeSettingsExportMark();

// At the end of the program: with the forced registry flag set, deletes
// settings.dat of the settings folder, unless the settings could not be
// saved to the registry (SettingsSaved false): the file then keeps them.
void FinishSettingsStore(bool SettingsSaved = true);

} // namespace foundation
