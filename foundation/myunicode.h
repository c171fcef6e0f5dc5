#pragma once

// Text encodings of documents, detection of a file's encoding from its bytes,
// and the routines that load and save text files and documents.
//
// Encoding objects are never freed by their users: the three shared ones
// (TMyUtf8, TNoBOMUtf8, TNoBOMUnicode), the standard ones and one object per
// code page live for the whole process, so an encoding can be recognised by
// the identity of its pointer anywhere.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <stdexcept>

namespace foundation {

enum TMyEncoding { enAnsi = 0, enUtf8 = 1, enUtf8NoBom = 2, enUcs2 = 3 };

class TEncoding {
public:
    virtual ~TEncoding() = default;
    virtual QString GetString(const char *Data, qsizetype Size) const = 0;
    QString GetString(const QByteArray &Bytes) const
    {
        return GetString(Bytes.constData(), Bytes.size());
    }
    virtual QByteArray GetBytes(QStringView Text) const = 0;
    virtual QByteArray GetPreamble() const = 0;
    virtual bool IsSingleByte() const = 0;
    virtual int CodePage() const = 0;

    // The standard encodings: lenient UTF-8 with a BOM preamble, UTF-16 LE
    // (FF FE) and BE (FE FF), and the legacy "ANSI" code page.
    static const TEncoding *UTF8();
    static const TEncoding *Unicode();
    static const TEncoding *BigEndianUnicode();
    static const TEncoding *Default();
    // The encoding of a Windows code page number (65001 UTF-8, 1200/1201
    // UTF-16); throws EEncodingError for a code page the system lacks.
    static const TEncoding *GetEncoding(int CodePage);
    static bool IsStandardEncoding(const TEncoding *Encoding);
};

// The three shared instances of the program's own encoding classes
// (TMyUtf8, TNoBOMUtf8, TNoBOMUnicode).
const TEncoding *MyUtf8Encoding();       // UTF-8 with BOM, lenient
const TEncoding *NoBOMUtf8Encoding();    // UTF-8 without BOM, lenient
const TEncoding *NoBOMUnicodeEncoding(); // UTF-16 LE without BOM

// The code page "ANSI" stands for: Windows-1252 unless set otherwise.
int AnsiCodePage();
void SetAnsiCodePage(int CodePage); // throws EEncodingError when unknown

class EEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- encoding index ----

const TEncoding *GetTextEncoding(int Index);
int GetMyEncoding(const TEncoding *Encoding, int Default);

// ---- decoding ----

bool LooksLikeUtf8(const char *Data, qsizetype Size);
inline bool LooksLikeUtf8(const QByteArray &Bytes)
{
    return LooksLikeUtf8(Bytes.constData(), Bytes.size());
}

QString DecodeTextBytes(const QByteArray &Bytes, const TEncoding *&Encoding, bool &Detected,
                        bool SniffMeta, int CodePage);
QString DecodeStreamText(QIODevice &Stream, const TEncoding *&Encoding, bool &Detected,
                         bool SniffMeta, int CodePage);
QString DecodeFileText(const QString &FileName, const TEncoding *&Encoding, bool &Detected,
                       bool SniffMeta, int CodePage);
QString DecodeFileTextQuiet(const QString &FileName);
QString TryDecodeFileText(const QString &FileName);

// ---- text files ----

QString LoadTextFromFileEx(const QString &FileName, const TEncoding *&Encoding, bool &Detected,
                           bool AutoDetect);
// Writes a sibling temporary file and renames it over the target, so a
// failed save leaves the original whole. False on any failure.
bool SaveTextToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding);

// ---- documents ----

// The "AnsiUtf8" program option: documents read in a single-byte code page
// are saved as UTF-8 without BOM. The options module installs the reader.
void SetAnsiUtf8OptionReader(std::function<bool()> Reader);

bool LoadDocumentTextEx(const QString &FileName, QString &Text, const TEncoding *&Encoding,
                        bool &Detected);

// Receives the lines of a document while it is read: Begin gives the start of the text
// they are in (again when reading starts over, which drops the lines given so far), each
// Line a line's start and length in it, without the break.
class TTextLineSink {
public:
    virtual ~TTextLineSink() = default;
    virtual void Begin(const QChar *Text) = 0;
    virtual void Line(qsizetype Start, qsizetype Length) = 0;
};

// LoadDocumentTextEx that also hands the lines to Lines as the text is decoded, so that
// reading, decoding and splitting the document is one pass over its bytes.
bool LoadDocumentLines(const QString &FileName, QString &Text, const TEncoding *&Encoding,
                       bool &Detected, TTextLineSink *Lines);
bool LoadDocumentText(const QString &FileName, QString &Text, const TEncoding *&Encoding);

} // namespace foundation
