/*
 * Reads and writes text files of sections and name=value lines, and converts their values to and
 * from numbers, dates and times. The typed readers and writers of TCustomDataFile go through
 * ReadString and WriteString; values are written in a fixed form, while the parsers also accept
 * locale forms. TMemDataFile keeps the whole file in memory: LoadFromFile decodes the bytes,
 * ParseText splits them into sections, and edits change the lines along with their lookup indexes.
 * FEncoding carries the encoding found on loading over to FileBytes. Changes reach the disk only
 * when UpdateFile is called.
 */
#include "foundation/datafiles.h"
#include "foundation/stringprocs.h"

#include "foundation/myunicode.h"
#include "platform/CheckedFile.h"
#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <charconv>
#include <cmath>
#include <limits>

namespace foundation {

// ---------------------------------------------------------------------------
// Fixed and locale forms of numbers and dates

namespace {

// A line without "=" has an empty name, the same as a line that starts with "=". Blanks are not
// trimmed, so " a=1" has the name " a".
QString nameOfLine(const QString &Line)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : Line.left(eq);
}

// Index keys and the names looked up must both pass through here, or names that differ only in
// case would not meet.
QString foldName(const QString &Name)
{
    return Name.toCaseFolded();
}

bool parseHex(QStringView Digits, int &Value)
{
    // Eight digits fill the 32 bits; a ninth would push the first one out.
    if (Digits.isEmpty() || Digits.size() > 8)
        return false;
    quint32 v = 0;
    for (QChar c : Digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 16 | 15 = 31.
        v = (v << 4) | quint32(d);
    }
    // The bits are kept as they are, so "FFFFFFFF" becomes -1.
    Value = static_cast<int>(v);
    return true;
}

// Locales a value may have been written in: the program's own, then the
// machine's.
QList<QLocale> readingLocales()
{
    QList<QLocale> out{QLocale()};
    // The machine's locale is added only when it differs, so the same formats are not tried twice.
    if (QLocale::system() != QLocale())
        out << QLocale::system();
    return out;
}

// Short formats often carry a two-digit year; a value written with four
// digits must still read, so each format is also tried with "yyyy".
QStringList withFullYear(const QString &Format)
{
    QStringList out{Format};
    if (Format.contains(QLatin1String("yy")) && !Format.contains(QLatin1String("yyyy"))) {
        QString full = Format;
        full.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        // The four-digit form goes first: "M/d/yy" gives "M/d/yyyy", then "M/d/yy". The callers
        // take the first format that reads the text.
        out.prepend(full);
    }
    return out;
}

// Qt reads "yy" as 19yy; put years below 50 into this century.
QDate centuryWindow(QDate d, const QString &Format)
{
    // With "yy", the text "24" is read as 1924 and becomes 2024, while "75" stays 1975. Years read
    // through a "yyyy" format are left alone, so a written 1924 remains 1924.
    if (d.isValid() && !Format.contains(QLatin1String("yyyy")) && d.year() < 1950)
        d = d.addYears(100);
    return d;
}

} // namespace

// Gives the shortest text that reads back as the same double, with a point in any locale.
// ParseFloatText reads this form before it tries the locales.
QString FormatFixedFloat(double Value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

// An invalid date becomes an empty text, which ParseDateText refuses, so ReadDate then answers
// with its default.
QString FormatFixedDate(const QDate &Value)
{
    return Value.isValid() ? Value.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString FormatFixedTime(const QTime &Value)
{
    if (!Value.isValid())
        return QString();
    // Milliseconds are written only when there are some: 14:07:09 stays "14:07:09", and with 5 ms
    // it becomes "14:07:09.005".
    return Value.toString(Value.msec() ? QStringLiteral("HH:mm:ss.zzz")
                                       : QStringLiteral("HH:mm:ss"));
}

QString FormatFixedDateTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return QString();
    // The blank is the eleventh character, after a ten-character date; ParseDateTimeText relies on
    // that position.
    return FormatFixedDate(Value.date()) + QLatin1Char(' ') + FormatFixedTime(Value.time());
}

// Accepts decimal text and hexadecimal text with "0x" or "$" in front: "0x1F" gives 31 and "$FF"
// gives 255. Value is set only on success. A prefix without digits falls through to the decimal
// reading and fails there.
bool ParseIntegerText(const QString &Text, int &Value)
{
    const QStringView t = QStringView(Text).trimmed();
    if (t.size() >= 3 && t[0] == QLatin1Char('0') &&
        (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X')))
        return parseHex(t.mid(2), Value);
    if (t.size() >= 2 && t[0] == QLatin1Char('$'))
        return parseHex(t.mid(1), Value);
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok)
        return false;
    Value = v;
    return true;
}

// Tries the fixed form first and the locales second, so "1.5" means one and a half even where the
// point groups thousands. Value is set only on success.
bool ParseFloatText(const QString &Text, double &Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    QByteArray latin = t.toLatin1();
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    // std::from_chars does not accept a leading plus sign.
    if (*begin == '+')
        ++begin;
    double v = 0;
    const auto res = std::from_chars(begin, end, v);
    // The whole text must be used up. For "1,5" the reading stops at the comma, so the text goes
    // on to the locales, where one with a decimal comma reads 1.5.
    if (res.ec == std::errc() && res.ptr == end) {
        Value = v;
        return true;
    }
    for (const QLocale &loc : readingLocales()) {
        bool ok = false;
        v = loc.toDouble(t, &ok);
        if (ok) {
            Value = v;
            return true;
        }
    }
    return false;
}

// Tries the ISO form, then a date-time whose time is dropped, then the short and long date formats
// of each reading locale. Value is set only on success.
bool ParseDateText(const QString &Text, QDate &Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        QDateTime dt;
        // An ISO date has ten characters, so a longer text may carry a time. ParseDateTimeText
        // does not call back into this function, so the two cannot loop.
        if (t.size() > 10 && ParseDateTimeText(t, dt))
            d = dt.date();
    }
    for (const QLocale &loc : readingLocales()) {
        // Leaves at once when a date was already found, above or in the previous locale.
        if (d.isValid())
            break;
        for (auto kind : {QLocale::ShortFormat, QLocale::LongFormat}) {
            for (const QString &fmt : withFullYear(loc.dateFormat(kind))) {
                d = centuryWindow(loc.toDate(t, fmt), fmt);
                if (d.isValid())
                    break;
            }
            if (d.isValid())
                break;
        }
    }
    if (!d.isValid())
        return false;
    Value = d;
    return true;
}

// Tries ISO time with optional milliseconds, then forms with a one-digit hour such as "9:05:00"
// and "9:05", then the locales. Each step runs only while v is still invalid, and Value is set
// only on success.
bool ParseTimeText(const QString &Text, QTime &Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    QTime v = QTime::fromString(t, Qt::ISODateWithMs);
    if (!v.isValid())
        v = QTime::fromString(t, QStringLiteral("H:mm:ss"));
    if (!v.isValid())
        v = QTime::fromString(t, QStringLiteral("H:mm"));
    for (const QLocale &loc : readingLocales()) {
        if (v.isValid())
            break;
        for (auto kind : {QLocale::ShortFormat, QLocale::LongFormat}) {
            v = loc.toTime(t, kind);
            if (v.isValid())
                break;
        }
    }
    if (!v.isValid())
        return false;
    Value = v;
    return true;
}

// Tries the fixed form, then the date-time formats of each locale, then that locale's short date
// format. Value is set only on success.
bool ParseDateTimeText(const QString &Text, QDateTime &Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    // Fixed form: ISO date, a blank or "T", then the time.
    if (t.size() >= 10) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid()) {
            if (t.size() == 10) {
                Value = QDateTime(d, QTime(0, 0));
                return true;
            }
            const QChar sep = t.at(10);
            QTime tm;
            // For "2024-03-05T14:07:09", at(10) is the "T" and mid(11) is "14:07:09". If the rest
            // is no time, the text still gets its chance with the locales.
            if ((sep == QLatin1Char(' ') || sep == QLatin1Char('T')) &&
                ParseTimeText(t.mid(11), tm)) {
                Value = QDateTime(d, tm);
                return true;
            }
        }
    }
    for (const QLocale &loc : readingLocales()) {
        for (auto kind : {QLocale::ShortFormat, QLocale::LongFormat}) {
            for (const QString &fmt : withFullYear(loc.dateTimeFormat(kind))) {
                QDateTime dt = loc.toDateTime(t, fmt);
                if (dt.isValid()) {
                    // Only the date part is moved to the right century; the time stays as read.
                    dt.setDate(centuryWindow(dt.date(), fmt));
                    Value = dt;
                    return true;
                }
            }
        }
        // A date alone is a date-time at midnight.
        for (const QString &fmt : withFullYear(loc.dateFormat(QLocale::ShortFormat))) {
            const QDate d = centuryWindow(loc.toDate(t, fmt), fmt);
            if (d.isValid()) {
                Value = QDateTime(d, QTime(0, 0));
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// TCustomDataFile

TCustomDataFile::TCustomDataFile(const QString &FileName) : FFileName(FileName) {}

TCustomDataFile::~TCustomDataFile() = default;

// The empty default makes a missing name look like an empty value. ParseIntegerText refuses both,
// as it does unreadable text, so Default is returned in all three cases. The date, time and float
// readers work the same way.
int TCustomDataFile::ReadInteger(const QString &Section, const QString &Ident, int Default) const
{
    int v = 0;
    return ParseIntegerText(ReadString(Section, Ident, QString()), v) ? v : Default;
}

void TCustomDataFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

// Any number but 0 is true. A word such as "true" is no number and gives Default.
bool TCustomDataFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomDataFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

QDate TCustomDataFile::ReadDate(const QString &Section, const QString &Name,
                                const QDate &Default) const
{
    QDate v;
    return ParseDateText(ReadString(Section, Name, QString()), v) ? v : Default;
}

QDateTime TCustomDataFile::ReadDateTime(const QString &Section, const QString &Name,
                                        const QDateTime &Default) const
{
    QDateTime v;
    return ParseDateTimeText(ReadString(Section, Name, QString()), v) ? v : Default;
}

double TCustomDataFile::ReadFloat(const QString &Section, const QString &Name, double Default) const
{
    double v = 0;
    return ParseFloatText(ReadString(Section, Name, QString()), v) ? v : Default;
}

QTime TCustomDataFile::ReadTime(const QString &Section, const QString &Name,
                                const QTime &Default) const
{
    QTime v;
    return ParseTimeText(ReadString(Section, Name, QString()), v) ? v : Default;
}

void TCustomDataFile::WriteDate(const QString &Section, const QString &Name, const QDate &Value)
{
    WriteString(Section, Name, FormatFixedDate(Value));
}

void TCustomDataFile::WriteDateTime(const QString &Section, const QString &Name,
                                    const QDateTime &Value)
{
    WriteString(Section, Name, FormatFixedDateTime(Value));
}

void TCustomDataFile::WriteFloat(const QString &Section, const QString &Name, double Value)
{
    WriteString(Section, Name, FormatFixedFloat(Value));
}

void TCustomDataFile::WriteTime(const QString &Section, const QString &Name, const QTime &Value)
{
    WriteString(Section, Name, FormatFixedTime(Value));
}

// Asks for lines, not for the header: a section that holds only its header does not exist by this
// test, though TMemDataFile::ReadSections still lists it.
bool TCustomDataFile::SectionExists(const QString &Section) const
{
    return HasLines(Section);
}

bool TCustomDataFile::ValueExists(const QString &Section, const QString &Ident) const
{
    return HasName(Section, Ident);
}

// The general way, by listing the names. TMemDataFile answers from its index instead, without
// building a list.
bool TCustomDataFile::HasLines(const QString &Section) const
{
    QStringList names;
    ReadSection(Section, names);
    return !names.isEmpty();
}

bool TCustomDataFile::HasName(const QString &Section, const QString &Ident) const
{
    QStringList names;
    ReadSection(Section, names);
    // The comparison ignores case, as the folded names in TMemDataFile do.
    return names.contains(Ident, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------
// TMemDataFile

int TMemDataFile::TSection::IndexOfName(const QString &FoldedName) const
{
    // The index is built on the first lookup and again after an edit has cleared Indexed, so
    // loading a file costs no indexing of lines. Code that moves lines or changes a line's name
    // must clear Indexed or update NameIndex itself.
    if (!Indexed) {
        NameIndex.clear();
        NameIndex.reserve(Lines.size());
        // Backwards, so that the first line of a name wins.
        for (int i = int(Lines.size()) - 1; i >= 0; --i)
            NameIndex.insert(foldName(nameOfLine(Lines.at(i))), i);
        Indexed = true;
    }
    return NameIndex.value(FoldedName, -1);
}

// Loading happens here, so construction throws EDataFileError when an existing file cannot be
// read. FGivenEncoding keeps the caller's choice; FEncoding is the one in use and may change.
TMemDataFile::TMemDataFile(const QString &FileName, DataFileEncoding Encoding)
    : TCustomDataFile(FileName), FGivenEncoding(Encoding), FEncoding(Encoding)
{
    LoadFromFile();
}

// The pointer is kept and used again on reloading and saving, so the encoding object must outlive
// this one. A null pointer gives the same behaviour as Detect.
TMemDataFile::TMemDataFile(const QString &FileName, const TEncoding *Encoding)
    : TCustomDataFile(FileName), FCustomEncoding(Encoding),
      FGivenEncoding(DataFileEncoding::Detect), FEncoding(DataFileEncoding::Detect)
{
    LoadFromFile();
}

// Destroying the object does not save it; unsaved changes are lost.
TMemDataFile::~TMemDataFile() = default;

void TMemDataFile::LoadFromFile()
{
    // The old content goes first, so after a failed load the object is empty rather than holding
    // the lines of another file.
    Clear();
    // With Detect, an empty or missing file starts as Ansi; FileBytes moves it to UTF-8 if the
    // text turns out to need that.
    FEncoding =
        FGivenEncoding == DataFileEncoding::Detect ? DataFileEncoding::Ansi : FGivenEncoding;
    if (FFileName.isEmpty())
        return;
    QFileInfo info(FFileName);
    // A missing file is no error: the object stays empty and UpdateFile can create the file.
    if (!info.exists())
        return;
    QFile f(FFileName);
    if (info.isDir() || !f.open(QIODevice::ReadOnly))
        throw EDataFileError(
            "cannot read " + FFileName.toStdString() + ": " +
            (info.isDir() ? std::string("is a folder") : f.errorString().toStdString()));
    const QByteArray bytes = f.readAll();
    // Without this check a read that broke off would pass for a short file, and the next save
    // would write the shortened content back.
    if (f.error() != QFileDevice::NoError)
        throw EDataFileError("cannot read " + FFileName.toStdString() + ": " +
                             f.errorString().toStdString());

    QByteArrayView body(bytes);
    if (FCustomEncoding) {
        const QByteArray preamble = FCustomEncoding->GetPreamble();
        if (!preamble.isEmpty() && body.startsWith(preamble))
            body = body.sliced(preamble.size());
        ParseText(FCustomEncoding->GetString(body.data(), body.size()));
        return;
    }
    // Looked up before the choice of encoding because a mark serves twice: it decides under
    // Detect, and it is cut off below when the caller named the matching encoding.
    const bool utf8Bom = body.startsWith("\xEF\xBB\xBF");
    const bool le = body.startsWith("\xFF\xFE");
    const bool be = body.startsWith("\xFE\xFF");
    DataFileEncoding enc = FGivenEncoding;
    if (enc == DataFileEncoding::Detect) {
        if (utf8Bom)
            enc = DataFileEncoding::Utf8;
        else if (le)
            enc = DataFileEncoding::Utf16LE;
        else if (be)
            enc = DataFileEncoding::Utf16BE;
        else {
            // Plain ASCII reads the same in Windows-1252 and UTF-8, so only bytes from 0x80 up
            // need the closer look.
            bool ascii = true;
            for (char c : body)
                if (static_cast<unsigned char>(c) >= 0x80) {
                    ascii = false;
                    break;
                }
            enc = DataFileEncoding::Ansi;
            if (!ascii) {
                // Text in Windows-1252 is rarely valid UTF-8 by chance: "é" is the single byte E9
                // there, which a following ASCII letter makes invalid, while UTF-8 has C3 A9. If
                // the probe fails, the file stays Ansi.
                QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                QString text = probe(body);
                if (!probe.hasError()) {
                    // Remembered apart from Utf8 so that saving does not add a mark the file did
                    // not have.
                    FEncoding = DataFileEncoding::Utf8NoBom;
                    ParseText(text);
                    return;
                }
            }
        }
    }
    FEncoding = enc;

    QString text;
    switch (enc) {
    case DataFileEncoding::Detect:
    case DataFileEncoding::Ansi:
        text = platform::decodeWindows1252(body);
        break;
    case DataFileEncoding::Utf8:
    case DataFileEncoding::Utf8NoBom:
        // A mark in front of a file we were told is UTF-8 is never text.
        if (utf8Bom)
            body = body.sliced(3);
        text = QString::fromUtf8(body);
        break;
    case DataFileEncoding::Utf16LE:
    case DataFileEncoding::Utf16BE: {
        // Only a mark of the chosen byte order is cut off here.
        if ((enc == DataFileEncoding::Utf16LE && le) || (enc == DataFileEncoding::Utf16BE && be))
            body = body.sliced(2);
        QStringDecoder dec(enc == DataFileEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
        text = dec(body);
        break;
    }
    }
    ParseText(text);
}

// Splits at LF, CR or CR LF. Empty lines, lines starting with ";" and lines before the first
// section are not kept, so they are also absent from a later save. Lines are not trimmed: "[A] "
// with a blank at its end is no header.
void TMemDataFile::ParseText(const QString &Text)
{
    TSection *current = nullptr;
    const QChar *data = Text.constData();
    const qsizetype n = Text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data[end] != QLatin1Char('\n') && data[end] != QLatin1Char('\r'))
            ++end;
        const qsizetype len = end - pos;
        if (len > 0 && data[pos] != QLatin1Char(';')) {
            // For "[A]", len is 3 and the name is the one character between the brackets. "[]" is
            // accepted too and opens a section with an empty name.
            if (len >= 2 && data[pos] == QLatin1Char('[') && data[end - 1] == QLatin1Char(']'))
                current = AddSection(QString(data + pos + 1, len - 2));
            else if (current)
                current->Lines.append(QString(data + pos, len));
        }
        // CR LF counts as one break. In "[A]\r\nx=1" the line ends at 3, end moves to 4, and the
        // next line starts at 5.
        if (end < n && data[end] == QLatin1Char('\r') && end + 1 < n &&
            data[end + 1] == QLatin1Char('\n'))
            ++end;
        pos = end + 1;
    }
}

// Returns null for an unknown section. The result still belongs to FSections and is valid until
// that section is erased or everything is cleared.
TMemDataFile::TSection *TMemDataFile::FindSection(const QString &Section) const
{
    const auto it = FSectionIndex.constFind(sectionKey(Section));
    return it == FSectionIndex.constEnd() ? nullptr : FSections[size_t(it.value())].get();
}

TMemDataFile::TSection *TMemDataFile::AddSection(const QString &Section)
{
    // Each section is its own heap object, so pointers such as "current" in ParseText survive when
    // FSections grows.
    auto s = std::make_unique<TSection>();
    s->Name = Section;
    FSections.push_back(std::move(s));
    const QString key = sectionKey(Section);
    // A repeated header gets its own section, which is listed and saved, but lookups by name keep
    // going to the first one.
    if (!FSectionIndex.contains(key))
        FSectionIndex.insert(key, int(FSections.size()) - 1);
    return FSections.back().get();
}

QString TMemDataFile::sectionKey(const QString &Section) const
{
    return FCaseSensitiveSections ? Section : foldName(Section);
}

void TMemDataFile::SetCaseSensitiveSections(bool Value)
{
    if (Value == FCaseSensitiveSections)
        return;
    FCaseSensitiveSections = Value;
    // The keys depend on the setting. With [A] and [a] both present, ignoring case leaves only the
    // first within reach; switching to case-sensitive makes both reachable again.
    RebuildSectionIndex();
}

void TMemDataFile::RebuildSectionIndex()
{
    FSectionIndex.clear();
    // Runs backwards so that the first of several equal names is inserted last and wins, the same
    // rule AddSection keeps.
    for (int i = int(FSections.size()) - 1; i >= 0; --i)
        FSectionIndex.insert(sectionKey(FSections[size_t(i)]->Name), i);
}

QString TMemDataFile::ReadString(const QString &Section, const QString &Ident,
                                 const QString &Default) const
{
    const TSection *s = FindSection(Section);
    if (!s)
        return Default;
    const int i = s->IndexOfName(foldName(Ident));
    if (i < 0)
        return Default;
    const QString &line = s->Lines.at(i);
    // Only the first "=" separates: "a=b=c" gives "b=c". Without any "=", indexOf gives -1 and the
    // whole line is returned.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Creates the section if needed. An existing line is replaced where it stands and takes over the
// caller's spelling of the name; a new one goes to the end.
void TMemDataFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    TSection *s = FindSection(Section);
    if (!s)
        s = AddSection(Section);
    const QString line = Ident + QLatin1Char('=') + Value;
    const int i = s->IndexOfName(foldName(Ident));
    if (i >= 0) {
        s->Lines[i] = line;
        if (Ident.contains(QLatin1Char('=')))
            s->Indexed = false; // the line now carries a shorter name
        return;
    }
    s->Lines.append(line);
    // The key comes from the finished line, not from Ident: an Ident "a=b" makes a line whose name
    // is just "a".
    const QString key = foldName(nameOfLine(line));
    // IndexOfName has just brought the index up to date, so one insertion keeps it so. A name
    // already there keeps its earlier line, because the first one wins.
    if (!s->NameIndex.contains(key))
        s->NameIndex.insert(key, int(s->Lines.size()) - 1);
}

// Stores Ident as the complete line, without adding "=". If a line of that name exists, it is
// replaced and loses its value.
void TMemDataFile::WriteValue(const QString &Section, const QString &Ident)
{
    TSection *s = FindSection(Section);
    if (!s)
        s = AddSection(Section);
    const int i = s->IndexOfName(foldName(Ident));
    if (i >= 0) {
        s->Lines[i] = Ident;
        s->Indexed = false; // the line's name changed
        return;
    }
    s->Lines.append(Ident);
    const QString key = foldName(nameOfLine(Ident));
    if (!s->NameIndex.contains(key))
        s->NameIndex.insert(key, int(s->Lines.size()) - 1);
}

// Gives one entry for each line in file order, so repeated names appear repeatedly and lines
// without "=" give empty entries. An unknown section leaves Strings empty.
void TMemDataFile::ReadSection(const QString &Section, QStringList &Strings) const
{
    Strings.clear();
    const TSection *s = FindSection(Section);
    if (!s)
        return;
    Strings.reserve(s->Lines.size());
    for (const QString &line : s->Lines)
        Strings.append(nameOfLine(line));
}

void TMemDataFile::ReadSections(QStringList &Strings) const
{
    Strings.clear();
    Strings.reserve(qsizetype(FSections.size()));
    for (const auto &s : FSections)
        Strings.append(s->Name);
}

// Gives the complete lines, "name=value", where ReadSection gives the names alone.
void TMemDataFile::ReadSectionValues(const QString &Section, QStringList &Strings) const
{
    Strings.clear();
    if (const TSection *s = FindSection(Section))
        Strings = s->Lines;
}

void TMemDataFile::EraseSection(const QString &Section)
{
    const auto it = FSectionIndex.constFind(sectionKey(Section));
    if (it == FSectionIndex.constEnd())
        return;
    FSections.erase(FSections.begin() + it.value());
    // Every later section has moved down by one, so their stored positions are wrong until the
    // rebuild. If a second section has the erased name, lookups now find that one.
    RebuildSectionIndex();
}

void TMemDataFile::DeleteKey(const QString &Section, const QString &Ident)
{
    TSection *s = FindSection(Section);
    if (!s)
        return;
    const int i = s->IndexOfName(foldName(Ident));
    if (i < 0)
        return;
    s->Lines.removeAt(i);
    // The lines after the removed one have moved up, so the index is built anew at the next
    // lookup. A later line of the same name is then the one found.
    s->Indexed = false;
}

void TMemDataFile::Clear()
{
    FSections.clear();
    FSectionIndex.clear();
}

void TMemDataFile::RenameSection(const QString &Section, const QString &NewName)
{
    TSection *s = FindSection(Section);
    if (!s)
        return;
    s->Name = NewName;
    // The new name is not checked against the others. If it is already taken, lookups go to
    // whichever of the two stands first.
    RebuildSectionIndex();
}

void TMemDataFile::GetStrings(QStringList &List) const
{
    List.clear();
    qsizetype count = 0;
    // Two more for the header and the empty line that closes each section.
    for (const auto &s : FSections)
        count += s->Lines.size() + 2;
    List.reserve(count);
    for (const auto &s : FSections) {
        List.append(QLatin1Char('[') + s->Name + QLatin1Char(']'));
        List.append(s->Lines);
        List.append(QString());
    }
}

// Replaces the whole content, by the same rules for headers, comments and empty lines as
// ParseText. The file name and the encoding stay as they are.
void TMemDataFile::SetStrings(const QStringList &List)
{
    Clear();
    TSection *current = nullptr;
    for (const QString &line : List) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) &&
            line.endsWith(QLatin1Char(']')))
            current = AddSection(line.mid(1, line.size() - 2));
        else if (current)
            current->Lines.append(line);
    }
}

// Changes only the name in this object; no file on disk is renamed. Without Reload the content
// stays and the next UpdateFile writes it to the new place; with Reload, unsaved changes are
// replaced by what that file holds.
void TMemDataFile::Rename(const QString &FileName, bool Reload)
{
    FFileName = FileName;
    if (Reload)
        LoadFromFile();
}

QString TMemDataFile::ToText() const
{
    qsizetype size = 0;
    for (const auto &s : FSections) {
        // Six characters besides the name: two brackets, the CR LF after the header and the CR LF
        // of the closing empty line.
        size += s->Name.size() + 6;
        for (const QString &l : s->Lines)
            size += l.size() + 2;
    }
    QString text;
    text.reserve(size);
    const QLatin1String crlf("\r\n");
    for (const auto &s : FSections) {
        text += QLatin1Char('[');
        text += s->Name;
        text += QLatin1Char(']');
        text += crlf;
        for (const QString &l : s->Lines) {
            text += l;
            text += crlf;
        }
        text += crlf;
    }
    return text;
}

bool TMemDataFile::HasLines(const QString &Section) const
{
    const TSection *s = FindSection(Section);
    return s && !s->Lines.isEmpty();
}

bool TMemDataFile::HasName(const QString &Section, const QString &Ident) const
{
    const TSection *s = FindSection(Section);
    return s && s->IndexOfName(foldName(Ident)) >= 0;
}

// Encodes the text for saving. It is not const because it may switch FEncoding when the text does
// not fit the code page.
QByteArray TMemDataFile::FileBytes()
{
    const QString text = ToText();
    QByteArray bytes;
    if (FCustomEncoding)
        bytes = FCustomEncoding->GetPreamble() + FCustomEncoding->GetBytes(text);
    else
        switch (FEncoding) {
        case DataFileEncoding::Detect:
        case DataFileEncoding::Ansi: {
            bool lossless = true;
            bytes = platform::encodeWindows1252(text, &lossless);
            // Without a caller's choice, never drop characters the code page
            // cannot hold: such a file becomes UTF-8 with a byte-order mark.
            if (!lossless && FGivenEncoding == DataFileEncoding::Detect) {
                // The switch is remembered, so later saves stay UTF-8 even if those characters are
                // gone by then. A caller who asked for Ansi keeps it and accepts the loss.
                FEncoding = DataFileEncoding::Utf8;
                bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
            }
            break;
        }
        case DataFileEncoding::Utf8:
            // The mark is written even if a file opened with Utf8 as the given encoding had none.
            bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
            break;
        case DataFileEncoding::Utf8NoBom:
            bytes = text.toUtf8();
            break;
        case DataFileEncoding::Utf16LE:
        case DataFileEncoding::Utf16BE: {
            QStringEncoder enc(FEncoding == DataFileEncoding::Utf16LE ? QStringEncoder::Utf16LE
                                                                      : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::WriteBom);
            bytes = enc(text);
            break;
        }
        }

    return bytes;
}

void TMemDataFile::UpdateFile()
{
    // The bytes are complete before the file is touched, and a failed write is reported by an
    // exception, not by a return value.
    const QByteArray bytes = FileBytes();
    QString error;
    if (!platform::writeFileChecked(FFileName, bytes, &error))
        throw EDataFileError(error.toStdString());
}

// Reads one section straight from disk, with CR LF after each line. List is optional and, when
// given, is cleared and receives the same lines. A missing file or section gives an empty text; an
// unreadable file throws EDataFileError.
QString ReadDataFileSectionText(const QString &FileName, const QString &Section, QStringList *List)
{
    TMemDataFile file(FileName);
    QStringList local;
    QStringList &lines = List ? *List : local;
    file.ReadSectionValues(Section, lines);
    QString text;
    for (const QString &l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace foundation
