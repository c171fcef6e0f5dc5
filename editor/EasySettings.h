#pragma once

// Option objects of the editor component that live outside any one editor:
// their persistence in the component settings file, and the program-wide
// search settings with the search they drive.

#include "editor/EasyStrings.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace editor {

// Two upper-case hexadecimal digits per byte.
QString BytesToHex(const QByteArray &Bytes);
// Pairs of digits from the first character; a digit is code-48 for "0"-"9",
// code-87 for "a"-"f" and code-55 otherwise; an odd last digit is ignored.
QByteArray HexToBytes(const QString &Text);

// Reads and writes the properties of a persistent object. One routine serves
// both directions: while reading, each call takes the stored value when there
// is one; while writing, it records the current value.
class TEasyPropertyFiler {
public:
    explicit TEasyPropertyFiler(bool Reading) : FReading(Reading) {}
    bool Reading() const { return FReading; }

    void Prop(const char *Name, QString &Value);
    void Prop(const char *Name, bool &Value);
    void Prop(const char *Name, int &Value);
    // Enumerations are stored by the names of their values.
    template <typename E> void PropEnum(const char *Name, E &Value, const QStringList &Names)
    {
        int v = int(Value);
        PropEnumIndex(Name, v, Names);
        Value = E(v);
    }

    // The property stream: a signature line, then one escaped name=value line
    // per property, in UTF-8.
    QByteArray Stream() const;
    // False when the bytes are not a property stream.
    bool SetStream(const QByteArray &Bytes);

private:
    void PropEnumIndex(const char *Name, int &Value, const QStringList &Names);
    bool FReading;
    QStringList FOrder;
    QMap<QString, QString> FValues;
};

// An object whose published properties can be streamed.
class TEasyPersistent {
public:
    virtual ~TEasyPersistent() = default;
    virtual void DefineProperties(TEasyPropertyFiler &Filer) = 0;
};

void SavePersistentToStream(QByteArray &Stream, TEasyPersistent &Instance);
// False when the stream is not one (the object is left as it was).
bool LoadPersistentFromStream(const QByteArray &Stream, TEasyPersistent &Instance);

// A flat file of name=value lines without sections.
class TEasyIniFile {
public:
    // Loads the lines when the file exists.
    explicit TEasyIniFile(const QString &FileName);
    // Writes the lines back when they changed since loaded or saved (reading
    // alone never rewrites the file).
    ~TEasyIniFile();

    void WriteString(const QString &Section, const QString &Value);
    QString ReadString(const QString &Section, const QString &DefaultValue) const;
    // Replaces the file safely (a sibling temporary file renamed over it);
    // false when it could not be written.
    bool Save();
    const QStringList &Lines() const { return FStrings; }

private:
    QString FFileName;
    QStringList FStrings;
    bool FDirty = false;
};

// The component settings file: EasySettings.txt in the user's settings folder
// ($XDG_CONFIG_HOME/Vendrel), whose folder is created private to the user.
QString EasySettingsFileName();
// Tests point the settings at a folder of their own; empty restores the default.
void SetEasySettingsFileName(const QString &FileName);

bool SaveSettingsToIni(TEasyPersistent &Instance, const QString &FileName, const QString &Key);
// False when the key is absent or unreadable (the object keeps its values).
bool LoadSettingsFromIni(TEasyPersistent &Instance, const QString &FileName, const QString &Key);

class TEasySettings : public TEasyPersistent {
public:
    TEasySettings() = default;
    ~TEasySettings() override = default;

    virtual bool ReadSettings();
    virtual bool WriteSettings();
    // The class name without its leading T unless a descendant says otherwise.
    virtual QString GetKey() const { return QStringLiteral("EasySettings"); }
    virtual void Init() {}
    virtual void Apply() {}
    virtual void ApplySettings(QObject *Instance) { (void)Instance; }
    static bool IsValidSettings(QObject *Instance)
    {
        (void)Instance;
        return false;
    }
    // No settings class registers for sharing in this program.
    static TEasySettings *GetSettingsFor(QObject *Component)
    {
        (void)Component;
        return nullptr;
    }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

protected:
    int FUpdateCount = 0;
};

enum TEasySearchDirection { srForward, srBackward };
enum TEasySearchScope { scGlobal, scSelectedText };
enum TEasySearchOrigin { sgFromCursor, sgEntireScope };
enum TEasySearchTarget { stProjectDocs, stOpenedDocs, stDirectories };

class TEasySearchSettings : public TEasySettings {
public:
    TEasySearchSettings() { Init(); }

    QString GetKey() const override { return QStringLiteral("SearchSettings"); }
    void Init() override;
    void DefineProperties(TEasyPropertyFiler &Filer) override;
    void Assign(const TEasySearchSettings &Source);

    // Finds the next match in Strings from Pt (X 1-based, Y 0-based line); on
    // success Pt is the match start and Len its length. An invalid pattern
    // raises the pattern engine's error.
    bool Search(const TEasyStrings &Strings, QPoint &Pt, int &Len, const TCharSet &DelimSet);

    QString TextToFind;
    QString ReplaceWith;
    bool PromptOnReplace = true;
    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    bool RegularExpr = false;
    TEasySearchDirection Direction = srForward;
    TEasySearchScope Scope = scGlobal;
    TEasySearchOrigin Origin = sgEntireScope;
    bool ShowNotFound = true;
    bool ReplaceAll = false;
    bool InReplace = false;
    bool FirstSearch = false;
    int GotoLineNumber = 0;
    bool PreserveCase = false;
    TEasySearchTarget Target = stDirectories;
    QString FileMask;
    bool IncludeSubDirs = false;
};

// The program-wide search settings every editor shares.
TEasySearchSettings &EasySearchSettings();

} // namespace editor
