#include "foundation/myunicode.h"

#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringprocs.h"
#include "platform/CheckedFile.h"

#include <QDebug>
#include <QFile>

#include <unicode/ucnv.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace foundation {

namespace {

// ---------------------------------------------------------------------------
// Encoding classes

// Decodes UTF-8 leniently: a byte that does not start a well-formed sequence
// becomes U+FFFD and decoding goes on with the next byte. Runs of ASCII are
// widened sixteen bytes at a time, which is what big style sheets are made of.
QString decodeUtf8(const char *data, qsizetype size)
{
    QString out;
    ReserveLargeText(out, size);
    out.resize(size);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    char16_t *const begin = o;
    const auto *b = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    auto cont = [&](qsizetype k) { return k < size && (b[k] & 0xC0) == 0x80; };
    while (i < size) {
#if defined(__SSE2__)
        while (i + 16 <= size) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
            const unsigned mask = unsigned(_mm_movemask_epi8(v));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
            if (mask == 0) {
                i += 16;
                o += 16;
                continue;
            }
            const int ascii = __builtin_ctz(mask);
            i += ascii;
            o += ascii;
            break;
        }
        if (i >= size)
            break;
#endif
        const unsigned c = b[i];
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
            *o++ = char16_t(((c & 0x1F) << 6) | (b[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2) &&
                   (c != 0xE0 || b[i + 1] >= 0xA0) && (c != 0xED || b[i + 1] <= 0x9F)) {
            *o++ = char16_t(((c & 0x0F) << 12) | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3) &&
                   (c != 0xF0 || b[i + 1] >= 0x90) && (c != 0xF4 || b[i + 1] <= 0x8F)) {
            const char32_t cp = ((c & 0x07) << 18) | ((b[i + 1] & 0x3F) << 12) |
                                ((b[i + 2] & 0x3F) << 6) | (b[i + 3] & 0x3F);
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
            i += 4;
        } else {
            *o++ = 0xFFFD;
            ++i;
        }
    }
    out.truncate(o - begin);
    return out;
}

class TUtf8Encoding : public TEncoding {
public:
    QString GetString(const char *Data, qsizetype Size) const override
    {
        return decodeUtf8(Data, Size);
    }
    QByteArray GetBytes(QStringView Text) const override { return Text.toUtf8(); }
    QByteArray GetPreamble() const override { return QByteArray("\xEF\xBB\xBF", 3); }
    bool IsSingleByte() const override { return false; }
    int CodePage() const override { return 65001; }
};

class TMyUtf8 final : public TUtf8Encoding {};

class TNoBOMUtf8 final : public TUtf8Encoding {
public:
    QByteArray GetPreamble() const override { return {}; }
};

class TUnicodeEncoding : public TEncoding {
public:
    QString GetString(const char *Data, qsizetype Size) const override
    {
        QString s(Size / 2, Qt::Uninitialized);
        std::memcpy(s.data(), Data, size_t(Size / 2) * 2);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            swap(s);
        return s;
    }
    QByteArray GetBytes(QStringView Text) const override
    {
        QByteArray b(Text.size() * 2, Qt::Uninitialized);
        std::memcpy(b.data(), Text.utf16(), size_t(Text.size()) * 2);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            swapBytes(b);
        return b;
    }
    QByteArray GetPreamble() const override { return QByteArray("\xFF\xFE", 2); }
    bool IsSingleByte() const override { return false; }
    int CodePage() const override { return 1200; }

protected:
    static void swap(QString &s)
    {
        for (QChar &c : s)
            c = QChar(char16_t((c.unicode() >> 8) | (c.unicode() << 8)));
    }
    static void swapBytes(QByteArray &b)
    {
        for (qsizetype i = 0; i + 1 < b.size(); i += 2)
            std::swap(b[i], b[i + 1]);
    }
};

class TNoBOMUnicode final : public TUnicodeEncoding {
public:
    QByteArray GetPreamble() const override { return {}; }
};

class TBigEndianUnicodeEncoding final : public TUnicodeEncoding {
public:
    QString GetString(const char *Data, qsizetype Size) const override
    {
        QString s = TUnicodeEncoding::GetString(Data, Size);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
            swap(s);
        return s;
    }
    QByteArray GetBytes(QStringView Text) const override
    {
        QByteArray b = TUnicodeEncoding::GetBytes(Text);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
            swapBytes(b);
        return b;
    }
    QByteArray GetPreamble() const override { return QByteArray("\xFE\xFF", 2); }
    int CodePage() const override { return 1201; }
};

struct UConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, UConverterCloser>;

ConverterPtr openConverter(const std::string &name)
{
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(name.c_str(), &err));
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

// A Windows code page converted by ICU. Single-byte code pages are turned
// into a 256-entry table once, which makes decoding a plain lookup; bytes the
// code page leaves undefined map to the control character of the same value,
// as the Windows conversion does.
class TCodePageEncoding final : public TEncoding {
public:
    TCodePageEncoding(int codePage, std::string icuName, bool singleByte)
        : m_codePage(codePage), m_icuName(std::move(icuName)), m_singleByte(singleByte)
    {
        if (!m_singleByte)
            return;
        ConverterPtr c = openConverter(m_icuName);
        for (int b = 0; b < 256; ++b) {
            const char in = char(b);
            UChar out[4] = {};
            UErrorCode err = U_ZERO_ERROR;
            ucnv_reset(c.get());
            const int32_t n = ucnv_toUChars(c.get(), out, 4, &in, 1, &err);
            char16_t u = (U_SUCCESS(err) && n == 1) ? char16_t(out[0]) : char16_t(b);
            if (u == 0xFFFD || (u == 0x1A && b != 0x1A))
                u = char16_t(b);
            m_toUnicode[b] = u;
        }
        for (int b = 255; b >= 0; --b)
            m_fromUnicode[m_toUnicode[b]] = char(b);
    }

    QString GetString(const char *Data, qsizetype Size) const override
    {
        if (m_singleByte) {
            QString s;
            ReserveLargeText(s, Size);
            s.resize(Size);
            char16_t *out = reinterpret_cast<char16_t *>(s.data());
            const auto *in = reinterpret_cast<const unsigned char *>(Data);
            for (qsizetype i = 0; i < Size; ++i)
                out[i] = m_toUnicode[in[i]];
            return s;
        }
        ConverterPtr c = openConverter(m_icuName);
        if (!c || Size == 0)
            return {};
        QString s(Size + 1, Qt::Uninitialized);
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar *>(s.data()), int32_t(s.size()),
                                  Data, int32_t(Size), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            s.resize(n);
            err = U_ZERO_ERROR;
            ucnv_reset(c.get());
            n = ucnv_toUChars(c.get(), reinterpret_cast<UChar *>(s.data()), int32_t(s.size()), Data,
                              int32_t(Size), &err);
        }
        s.resize(U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? n : 0);
        return s;
    }

    QByteArray GetBytes(QStringView Text) const override
    {
        if (m_singleByte) {
            QByteArray b(Text.size(), Qt::Uninitialized);
            qsizetype k = 0;
            for (qsizetype i = 0; i < Text.size(); ++i) {
                const char16_t u = Text.at(i).unicode();
                // A character the code page lacks is written as "?", once
                // for a surrogate pair.
                if (QChar::isHighSurrogate(u) && i + 1 < Text.size() &&
                    Text.at(i + 1).isLowSurrogate())
                    ++i;
                const auto it = m_fromUnicode.find(u);
                b[k++] = it != m_fromUnicode.end() ? it->second : '?';
            }
            b.resize(k);
            return b;
        }
        ConverterPtr c = openConverter(m_icuName);
        if (!c || Text.isEmpty())
            return {};
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &err);
        err = U_ZERO_ERROR;
        QByteArray b(Text.size() * ucnv_getMaxCharSize(c.get()) + 1, Qt::Uninitialized);
        const int32_t n = ucnv_fromUChars(c.get(), b.data(), int32_t(b.size()),
                                          reinterpret_cast<const UChar *>(Text.utf16()),
                                          int32_t(Text.size()), &err);
        b.resize(U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? n : 0);
        return b;
    }

    QByteArray GetPreamble() const override { return {}; }
    bool IsSingleByte() const override { return m_singleByte; }
    int CodePage() const override { return m_codePage; }

private:
    int m_codePage;
    std::string m_icuName;
    bool m_singleByte;
    std::array<char16_t, 256> m_toUnicode{};
    std::map<char16_t, char> m_fromUnicode;
};

struct Registry {
    TNoBOMUtf8 noBomUtf8;
    TNoBOMUnicode noBomUnicode;
    TMyUtf8 myUtf8;
    TUtf8Encoding utf8;
    TUnicodeEncoding unicode;
    TBigEndianUnicodeEncoding bigEndian;
    std::mutex lock;
    std::map<int, std::unique_ptr<TCodePageEncoding>> codePages;
    std::atomic<int> ansiCodePage{1252};
};

Registry &registry()
{
    static Registry r;
    return r;
}

const TEncoding *codePageEncoding(int codePage)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.codePages.find(codePage);
    if (it != r.codePages.end())
        return it->second.get();
    const std::string n = std::to_string(codePage);
    for (const std::string &name : {"windows-" + n, "ibm-" + n, "cp" + n}) {
        ConverterPtr c = openConverter(name);
        if (!c)
            continue;
        const bool single = ucnv_getMaxCharSize(c.get()) == 1;
        auto enc = std::make_unique<TCodePageEncoding>(codePage, name, single);
        const TEncoding *result = enc.get();
        r.codePages.emplace(codePage, std::move(enc));
        return result;
    }
    throw EEncodingError("No mapping for the Unicode character exists in the target "
                         "multi-byte code page " +
                         n);
}

std::function<bool()> &ansiUtf8Reader()
{
    static std::function<bool()> reader;
    return reader;
}
std::mutex ansiUtf8Lock;

QByteArray readAllFrom(QIODevice &stream)
{
    if (!stream.isSequential())
        stream.seek(0);
    if (!stream.isSequential() && stream.size() == 0)
        return {};
    return stream.readAll();
}

void openForReading(QFile &f)
{
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(f.fileName(), f.errorString())
                             .toStdString());
}

} // namespace

// ---------------------------------------------------------------------------
// Encoding objects

const TEncoding *TEncoding::UTF8()
{
    return &registry().utf8;
}
const TEncoding *TEncoding::Unicode()
{
    return &registry().unicode;
}
const TEncoding *TEncoding::BigEndianUnicode()
{
    return &registry().bigEndian;
}
const TEncoding *TEncoding::Default()
{
    return codePageEncoding(AnsiCodePage());
}

const TEncoding *TEncoding::GetEncoding(int CodePage)
{
    switch (CodePage) {
    case 65001:
        return UTF8();
    case 1200:
        return Unicode();
    case 1201:
        return BigEndianUnicode();
    default:
        if (CodePage <= 0)
            throw EEncodingError("Invalid code page " + std::to_string(CodePage));
        return codePageEncoding(CodePage);
    }
}

bool TEncoding::IsStandardEncoding(const TEncoding *Encoding)
{
    if (!Encoding)
        return false;
    Registry &r = registry();
    if (Encoding == &r.utf8 || Encoding == &r.unicode || Encoding == &r.bigEndian)
        return true;
    try {
        return Encoding == Default();
    } catch (const EEncodingError &) {
        return false;
    }
}

const TEncoding *MyUtf8Encoding()
{
    return &registry().myUtf8;
}
const TEncoding *NoBOMUtf8Encoding()
{
    return &registry().noBomUtf8;
}
const TEncoding *NoBOMUnicodeEncoding()
{
    return &registry().noBomUnicode;
}

int AnsiCodePage()
{
    return registry().ansiCodePage.load();
}

void SetAnsiCodePage(int CodePage)
{
    const TEncoding *e = TEncoding::GetEncoding(CodePage);
    if (!e->IsSingleByte() && CodePage != 65001)
        throw EEncodingError("Not a single-byte code page: " + std::to_string(CodePage));
    registry().ansiCodePage.store(CodePage);
}

// ---------------------------------------------------------------------------
// Encoding index

const TEncoding *GetTextEncoding(int Index)
{
    switch (Index) {
    case enUtf8:
        return MyUtf8Encoding();
    case enUtf8NoBom:
        return NoBOMUtf8Encoding();
    case enUcs2:
        return TEncoding::Unicode();
    default:
        return TEncoding::Default();
    }
}

int GetMyEncoding(const TEncoding *Encoding, int Default)
{
    if (!Encoding)
        return Default;
    int result = Default;
    if (Encoding->IsSingleByte())
        result = enAnsi;
    if (Encoding == MyUtf8Encoding() || Encoding == TEncoding::UTF8())
        result = enUtf8;
    if (Encoding == NoBOMUtf8Encoding())
        result = enUtf8NoBom;
    if (Encoding == NoBOMUnicodeEncoding() || Encoding == TEncoding::Unicode())
        result = enUcs2;
    return result;
}

// ---------------------------------------------------------------------------
// Decoding

bool LooksLikeUtf8(const char *Data, qsizetype Size)
{
    if (Size < 2)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(Data);
    qint64 good = 0;
    qint64 bad = 0;
    qsizetype i = 0;
    const qsizetype pairs = Size - 1; // pair i is (b[i], b[i+1])
#if defined(__SSE2__)
    // Sixteen pairs at a time. A block whose 17 bytes are all ASCII holds no
    // lead or continuation byte and counts nothing, which is the common case.
    const __m128i mC0 = _mm_set1_epi8(char(0xC0));
    const __m128i m80 = _mm_set1_epi8(char(0x80));
    for (; i + 16 <= pairs; i += 16) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i + 1));
        if (_mm_movemask_epi8(_mm_or_si128(v0, v1)) == 0)
            continue;
        const __m128i cont1 = _mm_cmpeq_epi8(_mm_and_si128(v1, mC0), m80);
        const __m128i lead0 = _mm_cmpeq_epi8(_mm_and_si128(v0, mC0), mC0);
        const unsigned cont = unsigned(_mm_movemask_epi8(cont1));
        const unsigned lead = unsigned(_mm_movemask_epi8(lead0));
        const unsigned high = unsigned(_mm_movemask_epi8(v0)); // b[i] >= 0x80
        good += __builtin_popcount(cont & lead);
        bad += __builtin_popcount(cont & ~high & 0xFFFF);
        bad += __builtin_popcount(~cont & lead & 0xFFFF);
    }
#endif
    for (; i < pairs; ++i) {
        const bool cont = (b[i + 1] & 0xC0) == 0x80;
        const bool lead = (b[i] & 0xC0) == 0xC0;
        if (cont) {
            if (lead)
                ++good;
            else if (b[i] < 0x80)
                ++bad;
        } else if (lead) {
            ++bad;
        }
    }
    return good > 0 && bad <= good;
}

QString DecodeTextBytes(const QByteArray &Bytes, const TEncoding *&Encoding, bool &Detected,
                        bool SniffMeta, int CodePage)
{
    Detected = false;
    const qsizetype n = Bytes.size();
    const auto *b = reinterpret_cast<const unsigned char *>(Bytes.constData());
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        Encoding = TEncoding::Unicode();
        Detected = true;
        return Encoding->GetString(Bytes.constData() + 2, n - 2);
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        Encoding = TEncoding::BigEndianUnicode();
        Detected = true;
        return Encoding->GetString(Bytes.constData() + 2, n - 2);
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        Encoding = MyUtf8Encoding();
        Detected = true;
        return Encoding->GetString(Bytes.constData() + 3, n - 3);
    }
    if (LooksLikeUtf8(Bytes)) {
        Encoding = NoBOMUtf8Encoding();
        Detected = true;
        return Encoding->GetString(Bytes);
    }

    const TEncoding *chosen =
        CodePage != 0 ? TEncoding::GetEncoding(CodePage) : TEncoding::Default();
    if (SniffMeta && n < 32000) {
        const QString lower = chosen->GetString(Bytes).toLower();
        static const QString metaTag = QStringLiteral("<meta");
        static const std::pair<QString, QString> delimiters[] = {
            {QStringLiteral("charset=\""), QStringLiteral("\"")},
            {QStringLiteral("charset='"), QStringLiteral("'")},
            {QStringLiteral("charset="), QStringLiteral("\"")},
            {QStringLiteral("charset="), QStringLiteral("'")},
        };
        qsizetype p = lower.indexOf(metaTag);
        bool found = false;
        while (p >= 0 && !found) {
            const qsizetype close = lower.indexOf(u'>', p);
            if (close >= 0) {
                const QString tag = lower.mid(p, close - p + 1);
                QString value;
                for (const auto &[from, to] : delimiters) {
                    value = ExtractBetween(from, to, tag);
                    if (!value.isEmpty())
                        break;
                }
                if (value == QLatin1String("utf-8")) {
                    chosen = NoBOMUtf8Encoding();
                    found = true;
                } else if (value.startsWith(QLatin1String("windows-"))) {
                    bool ok = false;
                    const int cp = value.mid(8, 4).toInt(&ok);
                    if (ok && cp != 0) {
                        // A code page this system lacks must not make the
                        // file impossible to open: keep looking instead.
                        try {
                            chosen = TEncoding::GetEncoding(cp);
                            found = true;
                        } catch (const EEncodingError &) {
                        }
                    }
                } else if (value == QLatin1String("iso-8859-13")) {
                    chosen = TEncoding::GetEncoding(1257);
                    found = true;
                } else if (value == QLatin1String("iso-8859-1")) {
                    chosen = TEncoding::GetEncoding(1252);
                    found = true;
                }
            }
            if (!found)
                p = lower.indexOf(metaTag, p + 1);
        }
        Detected = found;
    }
    Encoding = chosen;
    return chosen->GetString(Bytes);
}

QString DecodeStreamText(QIODevice &Stream, const TEncoding *&Encoding, bool &Detected,
                         bool SniffMeta, int CodePage)
{
    return DecodeTextBytes(readAllFrom(Stream), Encoding, Detected, SniffMeta, CodePage);
}

QString DecodeFileText(const QString &FileName, const TEncoding *&Encoding, bool &Detected,
                       bool SniffMeta, int CodePage)
{
    QFile f(FileName);
    openForReading(f);
    return DecodeStreamText(f, Encoding, Detected, SniffMeta, CodePage);
}

QString DecodeFileTextQuiet(const QString &FileName)
{
    const TEncoding *enc = nullptr;
    bool detected = false;
    return DecodeFileText(FileName, enc, detected, true, 0);
}

QString TryDecodeFileText(const QString &FileName)
{
    try {
        return DecodeFileTextQuiet(FileName);
    } catch (const std::exception &) {
        return {};
    }
}

// ---------------------------------------------------------------------------
// Text files

QString LoadTextFromFileEx(const QString &FileName, const TEncoding *&Encoding, bool &Detected,
                           bool AutoDetect)
{
    if (!AutoDetect && !Encoding) {
        Encoding = TEncoding::Default();
        qDebug() << "nil encoding used";
    }
    QFile f(FileName);
    openForReading(f);
    if (AutoDetect)
        return DecodeStreamText(f, Encoding, Detected, true, 0);
    const QByteArray bytes = f.readAll();
    const QByteArray preamble = Encoding->GetPreamble();
    const qsizetype skip = !preamble.isEmpty() && bytes.startsWith(preamble) ? preamble.size() : 0;
    return Encoding->GetString(bytes.constData() + skip, bytes.size() - skip);
}

bool SaveTextToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding)
{
    try {
        if (!Encoding)
            Encoding = TEncoding::Default();
        platform::CheckedFile f(FileName);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray preamble = Encoding->GetPreamble();
        const QByteArray body = Encoding->GetBytes(Text);
        if (f.write(preamble) != preamble.size() || f.write(body) != body.size())
            return false; // the writer's destructor drops the temporary file
        return f.commit();
    } catch (const std::exception &) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Documents

void SetAnsiUtf8OptionReader(std::function<bool()> Reader)
{
    std::lock_guard<std::mutex> guard(ansiUtf8Lock);
    ansiUtf8Reader() = std::move(Reader);
}

bool LoadDocumentTextEx(const QString &FileName, QString &Text, const TEncoding *&Encoding,
                        bool &Detected)
{
    try {
        Text = LoadTextFromFileEx(FileName, Encoding, Detected, true);
        Text += QLatin1String("\r\n");
        std::function<bool()> reader;
        {
            std::lock_guard<std::mutex> guard(ansiUtf8Lock);
            reader = ansiUtf8Reader();
        }
        if (Encoding && Encoding->IsSingleByte() && reader && reader())
            Encoding = NoBOMUtf8Encoding();
        return true;
    } catch (const std::exception &) {
        Text.clear();
        ShowMessage(
            QStringLiteral("File %1 could not be opened.").arg(GetDisplayFileName(FileName)),
            MessageKind::Error);
        return false;
    }
}

bool LoadDocumentText(const QString &FileName, QString &Text, const TEncoding *&Encoding)
{
    bool detected = false;
    return LoadDocumentTextEx(FileName, Text, Encoding, detected);
}

} // namespace foundation
