#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>
#include <stdexcept>
#include <vector>

namespace foundation {

class TEncoding;

// Raised when a data file cannot be read or written.
class EDataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text encoding of a data file. Detect stands for "no encoding given":
// the byte-order mark decides on reading (UTF-8, UTF-16LE, UTF-16BE), else the
// bytes are UTF-8 when they are valid UTF-8 with some non-ASCII text, else ANSI
// (Windows-1252); the file is written back in the encoding it was read in.
enum class DataFileEncoding { Detect, Ansi, Utf8, Utf8NoBom, Utf16LE, Utf16BE };

// Numbers, dates and times are written in one fixed form, independent of the
// user's locale (decimal point, ISO dates), so files move between machines;
// reading takes the fixed form first and the locale's form second.
QString FormatFixedFloat(double Value);
QString FormatFixedDate(const QDate &Value);
QString FormatFixedTime(const QTime &Value);
QString FormatFixedDateTime(const QDateTime &Value);
bool ParseFloatText(const QString &Text, double &Value);
bool ParseDateText(const QString &Text, QDate &Value);
bool ParseTimeText(const QString &Text, QTime &Value);
bool ParseDateTimeText(const QString &Text, QDateTime &Value);
// The integer reading of data files: decimal, "0x"/"0X" or "$" hexadecimal
// (up to 32 bits, so colour values keep their high bit); false when invalid.
bool ParseIntegerText(const QString &Text, int &Value);

// A sectioned name=value file kept in memory.
class TCustomDataFile {
public:
    explicit TCustomDataFile(const QString &FileName);
    virtual ~TCustomDataFile();
    TCustomDataFile(const TCustomDataFile &) = delete;
    TCustomDataFile &operator=(const TCustomDataFile &) = delete;

    QString FileName() const { return FFileName; }

    virtual QString ReadString(const QString &Section, const QString &Ident,
                               const QString &Default) const = 0;
    virtual void WriteString(const QString &Section, const QString &Ident,
                             const QString &Value) = 0;
    virtual void WriteValue(const QString &Section, const QString &Ident) = 0;
    virtual int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    virtual void WriteInteger(const QString &Section, const QString &Ident, int Value);
    virtual bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    virtual void WriteBool(const QString &Section, const QString &Ident, bool Value);
    virtual QDate ReadDate(const QString &Section, const QString &Name, const QDate &Default) const;
    virtual QDateTime ReadDateTime(const QString &Section, const QString &Name,
                                   const QDateTime &Default) const;
    virtual double ReadFloat(const QString &Section, const QString &Name, double Default) const;
    virtual QTime ReadTime(const QString &Section, const QString &Name, const QTime &Default) const;
    virtual void WriteDate(const QString &Section, const QString &Name, const QDate &Value);
    virtual void WriteDateTime(const QString &Section, const QString &Name, const QDateTime &Value);
    virtual void WriteFloat(const QString &Section, const QString &Name, double Value);
    virtual void WriteTime(const QString &Section, const QString &Name, const QTime &Value);
    virtual void ReadSection(const QString &Section, QStringList &Strings) const = 0;
    virtual void ReadSections(QStringList &Strings) const = 0;
    virtual void ReadSectionValues(const QString &Section, QStringList &Strings) const = 0;
    virtual void EraseSection(const QString &Section) = 0;
    virtual void DeleteKey(const QString &Section, const QString &Ident) = 0;
    virtual void UpdateFile() = 0;

    // A section with no lines counts as missing.
    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Ident) const;

protected:
    // Answer the two tests without building name lists; the defaults go
    // through ReadSection.
    virtual bool HasLines(const QString &Section) const;
    virtual bool HasName(const QString &Section, const QString &Ident) const;

    QString FFileName;
};

// The in-memory implementation: the whole file is read when the object is
// made, and written only by UpdateFile. Section and value names compare
// without regard to letter case; two sections of one name stay separate and
// lookups find the first.
class TMemDataFile : public TCustomDataFile {
public:
    explicit TMemDataFile(const QString &FileName,
                          DataFileEncoding Encoding = DataFileEncoding::Detect);
    // With one of the program's text encodings (any code page); null detects
    // as DataFileEncoding::Detect does. The encoding is not owned.
    TMemDataFile(const QString &FileName, const TEncoding *Encoding);
    ~TMemDataFile() override;

    QString ReadString(const QString &Section, const QString &Ident,
                       const QString &Default) const override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    void WriteValue(const QString &Section, const QString &Ident) override;
    void ReadSection(const QString &Section, QStringList &Strings) const override;
    void ReadSections(QStringList &Strings) const override;
    void ReadSectionValues(const QString &Section, QStringList &Strings) const override;
    void EraseSection(const QString &Section) override;
    void DeleteKey(const QString &Section, const QString &Ident) override;
    void UpdateFile() override;
    // What UpdateFile writes, for a caller that writes it elsewhere (another thread).
    // May switch a code-page file to UTF-8, as UpdateFile does.
    QByteArray FileBytes();

    void Clear();
    void RenameSection(const QString &Section, const QString &NewName);
    // The file form: for each section its header, its lines and one empty line.
    void GetStrings(QStringList &List) const;
    void SetStrings(const QStringList &List);
    // Every section in file order, also those whose names repeat (lookups
    // by name find only the first of them).
    int SectionCount() const { return int(FSections.size()); }
    QString SectionName(int Index) const { return FSections[size_t(Index)]->Name; }
    const QStringList &SectionLines(int Index) const { return FSections[size_t(Index)]->Lines; }
    void Rename(const QString &FileName, bool Reload);

    // Section names that differ only in letter case name different sections (files
    // keyed by path, where the file system tells them apart). Value names still
    // compare without regard to case.
    void SetCaseSensitiveSections(bool Value);
    bool CaseSensitiveSections() const { return FCaseSensitiveSections; }

    // The encoding the file will be written in (after detection, when none was given).
    DataFileEncoding Encoding() const { return FEncoding; }

protected:
    bool HasLines(const QString &Section) const override;
    bool HasName(const QString &Section, const QString &Ident) const override;

private:
    struct TSection {
        QString Name;
        QStringList Lines;
        // Case-folded value name -> index of its first line; built on the
        // first lookup and dropped when lines are removed.
        mutable QHash<QString, int> NameIndex;
        mutable bool Indexed = false;
        int IndexOfName(const QString &FoldedName) const;
    };

    void LoadFromFile();
    void ParseText(const QString &Text);
    TSection *FindSection(const QString &Section) const;
    TSection *AddSection(const QString &Section);
    void RebuildSectionIndex();
    QString sectionKey(const QString &Section) const;
    QString ToText() const;

    const TEncoding *FCustomEncoding = nullptr;
    DataFileEncoding FGivenEncoding;
    DataFileEncoding FEncoding;
    std::vector<std::unique_ptr<TSection>> FSections;
    QHash<QString, int> FSectionIndex; // (case-folded) name -> first section
    bool FCaseSensitiveSections = false;
};

// The raw lines of one section of a data file, each followed by CR LF.
// The lines are also put into List when it is given.
QString ReadDataFileSectionText(const QString &FileName, const QString &Section,
                                QStringList *List = nullptr);

} // namespace foundation
