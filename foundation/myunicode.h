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

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {
class CheckedFile;
}

namespace foundation {

class TLargeBuffer;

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

// The code page "ANSI" stands for: Windows-1252 unless set otherwise. No
// setting names another yet, so only tests change it.
int AnsiCodePage();
void SetAnsiCodePage(int CodePage); // throws EEncodingError when unknown

// The encoding a text of plain ASCII (an empty one included) is written back
// in when nothing (a byte-order mark, a meta charset, a code page asked for)
// names one: UTF-8 without byte-order mark where the system's charset is
// UTF-8, as on a Linux desktop, so that a character typed into it later is
// written as UTF-8; else the ANSI code page. A text that holds bytes of a
// code page already keeps that code page.
const TEncoding *PlainAsciiEncoding();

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
// The same, with the reason of a failure in Error.
bool SaveTextToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding,
                    QString *Error);

// Hands a text to a writer a piece at a time. Put answers false when the write failed;
// the producer then stops and answers false, as it does when it cannot give the whole text.
// PutUtf8, given only when the text is written as UTF-8, takes a part of the text already
// in that form (bytes read from a UTF-8 file), in its place among the pieces.
using TTextPut = std::function<bool(QStringView Piece)>;
using TUtf8Put = std::function<bool(QByteArrayView Utf8)>;
using TTextProducer = std::function<bool(const TTextPut &Put, const TUtf8Put &PutUtf8)>;
// SaveTextToFile for a text given in pieces (that never split a surrogate pair), each
// encoded and written as it comes: a document is saved without ever being held whole, as
// text or as bytes. Failure, and a producer that stopped, leave the file as it was.
bool SaveTextPiecesToFile(const TTextProducer &Text, const QString &FileName,
                          const TEncoding *Encoding, QString *Error);
// Its writing half: File opened and the text encoded into it, left uncommitted, so that a
// caller can make it durable (a CheckedFile's commit()) later or on another thread, or File
// a device that hands the bytes on to such a writer. False, with the
// reason in Error, when the file could not be opened or written or the producer stopped;
// nothing replaces the target until the commit.
bool WriteTextPieces(const TTextProducer &Text, QIODevice &File, const TEncoding *Encoding,
                     QString *Error);

// ---- documents ----

// How far a document being read has got: the bytes read so far and the file's
// size, told after every block the document readers below read. The
// callback runs on the thread that reads, within the scope that installed
// it there.
using TReadProgress = std::function<void(qint64 Pos, qint64 Size)>;
class TReadProgressScope {
public:
    explicit TReadProgressScope(TReadProgress Progress);
    ~TReadProgressScope();
    TReadProgressScope(const TReadProgressScope &) = delete;
    TReadProgressScope &operator=(const TReadProgressScope &) = delete;

private:
    TReadProgress FProgress;
    const TReadProgress *FOuter;
};
// For the readers: tells the scope of this thread, if any.
void NoteReadProgress(qint64 Pos, qint64 Size);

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

// Receives the lines of a UTF-8 document read by LoadDocumentUtf8Lines, found on its
// bytes before any is decoded. Begin gives the bytes (the file's, with CR LF after them)
// and where the text starts in them (after a byte-order mark); each Line a line's bytes
// without the break, and where its UTF-16 text will stand in the lines' text decoded one
// after another from Start on, without their breaks (DecodeUtf8Lines). Marked: the line
// holds the mark byte asked for.
// The characters of the 256 bytes of a single-byte code page.
using TByteTable = std::array<char16_t, 256>;

class TUtf8LineSink {
public:
    virtual ~TUtf8LineSink() = default;
    // Told before Begin when the bytes are a single-byte code page's after all, not UTF-8:
    // each byte is then one character, decoded through Table (DecodeSingleByteLines). A
    // sink that cannot keep such bytes answers false, and the file is read as NotUtf8.
    virtual bool SingleByte(const std::shared_ptr<const TByteTable> &Table)
    {
        (void)Table;
        return false;
    }
    virtual void Begin(const std::shared_ptr<TLargeBuffer> &Bytes, qsizetype Start) = 0;
    virtual void Line(qsizetype ByteStart, qsizetype ByteLength, qsizetype UnitStart,
                      qsizetype Units, bool Marked) = 0;
};

enum class TUtf8Load {
    Loaded,  // read and split; the lines went to the sink
    NotUtf8, // not UTF-8 (another byte-order mark, a byte sequence UTF-8 does not allow):
             // read it with LoadDocumentLines, which decodes as it reads
    Failed,  // could not be read; the loader's message was shown
};

// Reads a document as LoadDocumentLines does (the same encoding detected, the same lines,
// a line break added at the end), but when the file is well-formed UTF-8, with or without
// a byte-order mark, or plain ASCII, or a file too big for its charset to be looked for
// that is read in the single-byte system code page (and the sink takes such bytes),
// keeps its bytes as they are for decoding later
// (DecodeUtf8Lines on whole lines decodes them exactly as the loader would): the only
// memory written while reading is the bytes themselves. Mark (an ASCII byte, or 0 for
// none) is looked for in every line.
TUtf8Load LoadDocumentUtf8Lines(const QString &FileName, const TEncoding *&Encoding, bool &Detected,
                                TUtf8LineSink *Lines, char Mark);

// Decodes whole lines of well-formed UTF-8 (as LoadDocumentUtf8Lines accepted them) into
// Out, leaving out their breaks (the CR and LF bytes), so that each line's text follows
// the one before; returns the end of what was written. OutEnd is where the lines' text
// ends (as the sink was told): nothing is written there or beyond, so text already
// decoded after it is left alone.
char16_t *DecodeUtf8Lines(const char *Bytes, qsizetype Size, char16_t *Out, char16_t *OutEnd);
// The same for the bytes of a single-byte code page, each the character Table gives it.
char16_t *DecodeSingleByteLines(const char *Bytes, qsizetype Size, char16_t *Out, char16_t *OutEnd,
                                const TByteTable &Table);
// The table of a single-byte encoding; empty for any other.
std::shared_ptr<const TByteTable> SingleByteTable(const TEncoding *Encoding);

} // namespace foundation
