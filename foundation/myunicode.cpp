#include "foundation/myunicode.h"

#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringprocs.h"
#include "foundation/stringsu.h"
#include "platform/CheckedFile.h"
#include "platform/RegularFile.h"
#include "platform/Seams.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QThread>

#include <unicode/ucnv.h>

#include <langinfo.h>

#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace foundation {

namespace {

thread_local const TReadProgress *tReadProgress = nullptr;

} // namespace

TReadProgressScope::TReadProgressScope(TReadProgress Progress)
    : FProgress(std::move(Progress)), FOuter(tReadProgress)
{
    if (FProgress)
        tReadProgress = &FProgress;
}

TReadProgressScope::~TReadProgressScope()
{
    tReadProgress = FOuter;
}

void NoteReadProgress(qint64 Pos, qint64 Size)
{
    if (tReadProgress)
        (*tReadProgress)(std::min(Pos, Size), Size);
}

namespace {

// ---------------------------------------------------------------------------
// Encoding classes

// The length of the well-formed UTF-8 sequence that starts with the byte B[I] (not
// ASCII), or 0 when no such sequence starts there. Size bounds the bytes looked at.
inline int utf8SequenceLength(const unsigned char *b, qsizetype i, qsizetype size)
{
    auto cont = [&](qsizetype k) { return k < size && (b[k] & 0xC0) == 0x80; };
    const unsigned c = b[i];
    if (c >= 0xC2 && c <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF)
        return cont(i + 1) && cont(i + 2) && (c != 0xE0 || b[i + 1] >= 0xA0) &&
                       (c != 0xED || b[i + 1] <= 0x9F)
                   ? 3
                   : 0;
    if (c >= 0xF0 && c <= 0xF4)
        return cont(i + 1) && cont(i + 2) && cont(i + 3) && (c != 0xF0 || b[i + 1] >= 0x90) &&
                       (c != 0xF4 || b[i + 1] <= 0x8F)
                   ? 4
                   : 0;
    return 0;
}

// Writes the character of the sequence of Len bytes at B (utf8SequenceLength's answer; 0:
// none is well-formed there, and the byte becomes U+FFFD) and moves I past it.
inline char16_t *decodeSequence(const unsigned char *b, int len, char16_t *o, qsizetype &i)
{
    const unsigned c = b[0];
    switch (len) {
    case 2:
        *o++ = char16_t(((c & 0x1F) << 6) | (b[1] & 0x3F));
        break;
    case 3:
        *o++ = char16_t(((c & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
        break;
    case 4: {
        const char32_t cp =
            ((c & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) | (b[3] & 0x3F);
        *o++ = QChar::highSurrogate(cp);
        *o++ = QChar::lowSurrogate(cp);
        break;
    }
    default:
        *o++ = 0xFFFD;
        len = 1;
    }
    i += len;
    return o;
}

// Decodes UTF-8 leniently from B[0, Size) into O: a byte that does not start a
// well-formed sequence becomes U+FFFD and decoding goes on with the next byte. Runs of
// ASCII are widened sixteen bytes at a time, which is what big style sheets are made of.
// Unless Final, it stops before a sequence the bytes given do not finish yet. Returns
// the end of the output; Consumed receives the bytes used.
char16_t *decodeUtf8Run(const unsigned char *b, qsizetype size, char16_t *o, bool final,
                        qsizetype &consumed)
{
    qsizetype i = 0;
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
        if (!final && c >= 0xC2 && c <= 0xF4) {
            // The rest of a sequence may be in the next block.
            const qsizetype need = c >= 0xF0 ? 3 : (c >= 0xE0 ? 2 : 1);
            if (i + need >= size)
                break;
        }
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++i;
            continue;
        }
        o = decodeSequence(b + i, utf8SequenceLength(b, i, size), o, i);
    }
    consumed = i;
    return o;
}

QString decodeUtf8(const char *data, qsizetype size)
{
    QString out;
    ReserveLargeText(out, size);
    out.resize(size);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype consumed = 0;
    char16_t *end =
        decodeUtf8Run(reinterpret_cast<const unsigned char *>(data), size, o, true, consumed);
    out.truncate(end - o);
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
        // The characters below 256 (ASCII, and all of Latin-1) are looked up in a table: a
        // save of a 100 MB sheet asks for every character.
        m_fromLow.fill(-1);
        for (const auto &[u, b] : m_fromUnicode)
            if (u < 256)
                m_fromLow[u] = int16_t(uchar(b));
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
                if (u < 256) {
                    const int16_t low = m_fromLow[u];
                    b[k++] = low >= 0 ? char(low) : '?';
                    continue;
                }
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
    std::array<int16_t, 256> m_fromLow{}; // the byte of a character below 256, or -1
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

// A pipe or device named as a document would hold the reading thread for
// good: only regular files are opened.
void openForReading(QFile &f)
{
    QString error;
    if (!platform::openRegularForReading(f, &error))
        throw EFileError(error.toStdString());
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

const TEncoding *PlainAsciiEncoding()
{
    // The C library's locale, as Qt set it from the environment at start-up.
    const char *charset = nl_langinfo(CODESET);
    const bool utf8 = charset && (qstricmp(charset, "UTF-8") == 0 || qstricmp(charset, "utf8") == 0);
    return utf8 ? NoBOMUtf8Encoding() : TEncoding::Default();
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

namespace {

// Counts the pairs (b[i], b[i+1]) of B[0, N) for the UTF-8 test: a lead byte followed by a
// continuation byte is good; an ASCII byte followed by one, or a lead byte followed by
// anything else, is bad.
void countUtf8Pairs(const unsigned char *b, qsizetype n, qint64 &good, qint64 &bad)
{
    qsizetype i = 0;
    const qsizetype pairs = n - 1; // pair i is (b[i], b[i+1])
#if defined(__SSE2__)
    // Sixteen pairs at a time. A block whose 17 bytes are all ASCII holds no
    // lead or continuation byte and counts nothing, which is the common case.
    // The counts gather in byte lanes (each lane at most 255 blocks, so at
    // most 255), summed into the totals from time to time: a bit count per
    // block would be a library call on processors the build cannot assume
    // have an instruction for it.
    const __m128i mC0 = _mm_set1_epi8(char(0xC0));
    const __m128i m80 = _mm_set1_epi8(char(0x80));
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= pairs) {
        __m128i goodLanes = zero, badLanes = zero;
        const qsizetype stop = std::min(pairs - 15, i + 255 * 16);
        for (; i < stop; i += 16) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i + 1));
            if (_mm_movemask_epi8(_mm_or_si128(v0, v1)) == 0)
                continue;
            const __m128i cont1 = _mm_cmpeq_epi8(_mm_and_si128(v1, mC0), m80);
            const __m128i lead0 = _mm_cmpeq_epi8(_mm_and_si128(v0, mC0), mC0);
            const __m128i ascii0 = _mm_cmpgt_epi8(v0, _mm_set1_epi8(-1)); // b[i] < 0x80
            // Each is all ones (-1) where it holds: subtracting counts one.
            goodLanes = _mm_sub_epi8(goodLanes, _mm_and_si128(cont1, lead0));
            badLanes = _mm_sub_epi8(badLanes, _mm_and_si128(cont1, ascii0));
            badLanes = _mm_sub_epi8(badLanes, _mm_andnot_si128(cont1, lead0));
        }
        const __m128i g = _mm_sad_epu8(goodLanes, zero);
        const __m128i d = _mm_sad_epu8(badLanes, zero);
        good += _mm_cvtsi128_si32(g) + _mm_cvtsi128_si32(_mm_srli_si128(g, 8));
        bad += _mm_cvtsi128_si32(d) + _mm_cvtsi128_si32(_mm_srli_si128(d, 8));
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
}

bool utf8Verdict(qint64 good, qint64 bad)
{
    return good > 0 && bad <= good;
}

// The encoding named by the charset of the first "<meta" tag that names one this system
// knows, in a lower-cased text; Chosen when none does (Found false).
const TEncoding *sniffMetaCharset(const QString &lower, const TEncoding *chosen, bool &found)
{
    static const QString metaTag = QStringLiteral("<meta");
    static const std::pair<QString, QString> delimiters[] = {
        {QStringLiteral("charset=\""), QStringLiteral("\"")},
        {QStringLiteral("charset='"), QStringLiteral("'")},
        {QStringLiteral("charset="), QStringLiteral("\"")},
        {QStringLiteral("charset="), QStringLiteral("'")},
    };
    found = false;
    qsizetype p = lower.indexOf(metaTag);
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
    return chosen;
}

} // namespace

bool LooksLikeUtf8(const char *Data, qsizetype Size)
{
    if (Size < 2)
        return false;
    qint64 good = 0, bad = 0;
    countUtf8Pairs(reinterpret_cast<const unsigned char *>(Data), Size, good, bad);
    return utf8Verdict(good, bad);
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

    // Plain ASCII reads the same in every code page: only the encoding that
    // writes it back is to be found.
    const bool ascii = std::all_of(b, b + n, [](unsigned char c) { return c < 0x80; });
    const TEncoding *chosen = CodePage != 0 ? TEncoding::GetEncoding(CodePage)
                              : ascii       ? PlainAsciiEncoding()
                                            : TEncoding::Default();
    if (SniffMeta && n < 32000) {
        bool found = false;
        chosen = sniffMetaCharset(chosen->GetString(Bytes).toLower(), chosen, found);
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
// Documents read in one pass

namespace {

// Finds the lines of the text being decoded as it grows: a line ends at CR LF, CR or
// LF, and a break at the very end adds no line.
class TLineSplitter {
public:
    TLineSplitter(const char16_t *Text, TTextLineSink *Sink) : FText(Text), FSink(Sink)
    {
        if (FSink)
            FSink->Begin(reinterpret_cast<const QChar *>(Text));
    }
    // The text now has N characters; Final: no more will come.
    void Scan(qsizetype N, bool Final)
    {
        if (!FSink)
            return;
        const char16_t *p = FText;
        qsizetype i = FScanned;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi16(u'\n'), cr = _mm_set1_epi16(u'\r');
#endif
        for (;;) {
#if defined(__SSE2__)
            for (; i + 8 <= N; i += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                const int m =
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
                if (m) {
                    i += __builtin_ctz(unsigned(m)) >> 1;
                    break;
                }
            }
#endif
            while (i < N && p[i] != u'\n' && p[i] != u'\r')
                ++i;
            if (i >= N)
                break;
            if (p[i] == u'\r' && i + 1 == N && !Final)
                break; // an LF may follow
            FSink->Line(FStart, i - FStart);
            if (p[i] == u'\r' && i + 1 < N && p[i + 1] == u'\n')
                ++i;
            FStart = ++i;
        }
        FScanned = i;
        if (Final && FStart < N) {
            FSink->Line(FStart, N - FStart);
            FStart = N;
        }
    }

private:
    const char16_t *FText;
    TTextLineSink *FSink;
    qsizetype FStart = 0;
    qsizetype FScanned = 0;
};

void splitAll(const QString &Text, TTextLineSink *Lines)
{
    TLineSplitter split(reinterpret_cast<const char16_t *>(Text.constData()), Lines);
    split.Scan(Text.size(), true);
}

// Reads a file as the document loader does (LoadTextFromFileEx with detection), with
// CR LF added at the end when AddBreak. The file is read in blocks into one buffer used
// again and again, each block decoded straight into the text and its lines handed to
// Lines as they are found: the text is the only large memory written, once.
QString readDocumentText(QFile &F, const TEncoding *&Encoding, bool &Detected, bool AddBreak,
                         TTextLineSink *Lines)
{
    Detected = false;
    const qint64 size = std::max<qint64>(F.size(), 0);
    if (size > qint64(std::numeric_limits<qsizetype>::max() / 4))
        throw EFileError("File too large");
    QString text;
    const qsizetype cap = qsizetype(size) + (AddBreak ? 2 : 0);
    ReserveLargeText(text, cap);
    text.resize(cap); // pages beyond what is written are never touched
    char16_t *const out = reinterpret_cast<char16_t *>(text.data());
    qsizetype n = 0;
    TLineSplitter split(out, Lines);
    TPageWarmer warm(out, size_t(cap) * sizeof(char16_t));

    enum class Mode { Guess, Utf8, Utf16LE, Utf16BE } mode = Mode::Guess;
    constexpr qsizetype Block = qsizetype(4) << 20;
    std::vector<unsigned char> buf(size_t(std::min<qint64>(size, Block) + 8));
    qsizetype carry = 0;
    qint64 good = 0, bad = 0, total = 0;
    bool high = false, first = true;
    int last = -1; // the last byte of the block before, for the pair across blocks
    for (;;) {
        const qsizetype room = qsizetype(buf.size()) - carry;
        const qint64 got =
            room > 0 ? F.read(reinterpret_cast<char *>(buf.data()) + carry, room) : 0;
        if (got < 0)
            throw EFileError(F.errorString().toStdString());
        total += got;
        NoteReadProgress(total, size);
        const bool final = got == 0 || total >= size;
        const unsigned char *b = buf.data();
        qsizetype avail = carry + qsizetype(got), start = 0;
        if (first) {
            first = false;
            if (avail >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
                mode = Mode::Utf16LE;
                start = 2;
            } else if (avail >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
                mode = Mode::Utf16BE;
                start = 2;
            } else if (avail >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
                mode = Mode::Utf8;
                start = 3;
            }
        }
        if (mode == Mode::Guess && got > 0) {
            const unsigned char *fresh = b + carry;
            if (last >= 0) {
                const unsigned char pair[2] = {uchar(last), fresh[0]};
                countUtf8Pairs(pair, 2, good, bad);
            }
            countUtf8Pairs(fresh, qsizetype(got), good, bad);
            last = fresh[got - 1];
            if (!high)
                for (qsizetype k = 0; k < qsizetype(got) && !high; ++k)
                    high = fresh[k] >= 0x80;
        }
        qsizetype used = 0;
        if (mode == Mode::Guess || mode == Mode::Utf8) {
            char16_t *end = decodeUtf8Run(b + start, avail - start, out + n, final, used);
            n = end - out;
        } else {
            const qsizetype units = (avail - start) / 2;
            const unsigned char *src = b + start;
            for (qsizetype k = 0; k < units; ++k)
                out[n + k] = mode == Mode::Utf16LE ? char16_t(src[2 * k] | (src[2 * k + 1] << 8))
                                                   : char16_t((src[2 * k] << 8) | src[2 * k + 1]);
            n += units;
            used = units * 2;
        }
        carry = final ? 0 : (avail - start) - used;
        if (carry > 0)
            std::memmove(buf.data(), b + start + used, size_t(carry));
        split.Scan(n, final && !AddBreak);
        warm.Written(size_t(n) * sizeof(char16_t));
        if (final)
            break;
    }

    switch (mode) {
    case Mode::Utf16LE:
        Encoding = TEncoding::Unicode();
        Detected = true;
        break;
    case Mode::Utf16BE:
        Encoding = TEncoding::BigEndianUnicode();
        Detected = true;
        break;
    case Mode::Utf8:
        Encoding = MyUtf8Encoding();
        Detected = true;
        break;
    case Mode::Guess:
        if (size >= 2 && utf8Verdict(good, bad)) {
            Encoding = NoBOMUtf8Encoding();
            Detected = true;
            break;
        }
        if (high) {
            // Not UTF-8 after all: a legacy file, decoded again whole in the fallback
            // code page (or the one its meta tag names).
            if (!F.seek(0))
                throw EFileError(F.errorString().toStdString());
            QString legacy = DecodeTextBytes(F.readAll(), Encoding, Detected, true, 0);
            if (AddBreak)
                legacy += QLatin1String("\r\n");
            splitAll(legacy, Lines);
            return legacy;
        }
        // Plain ASCII reads the same in every code page; only the encoding that will
        // write it back is to be found.
        Encoding = PlainAsciiEncoding();
        if (size < 32000) {
            bool found = false;
            Encoding = sniffMetaCharset(QStringView(out, n).toString().toLower(), Encoding, found);
            Detected = found;
        }
        break;
    }
    if (AddBreak) {
        out[n++] = u'\r';
        out[n++] = u'\n';
        split.Scan(n, true);
    }
    text.truncate(n);
    return text;
}

} // namespace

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
        return readDocumentText(f, Encoding, Detected, false, nullptr);
    const QByteArray bytes = f.readAll();
    const QByteArray preamble = Encoding->GetPreamble();
    const qsizetype skip = !preamble.isEmpty() && bytes.startsWith(preamble) ? preamble.size() : 0;
    return Encoding->GetString(bytes.constData() + skip, bytes.size() - skip);
}

bool SaveTextToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding)
{
    return SaveTextToFile(Text, FileName, Encoding, nullptr);
}

bool SaveTextToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding,
                    QString *Error)
{
    // A big text is encoded a slice at a time, never as one second copy of itself.
    return SaveTextPiecesToFile(
        [&Text](const TTextPut &Put, const TUtf8Put &) {
            constexpr qsizetype kSlice = qsizetype(1) << 20;
            const QStringView all(Text);
            for (qsizetype at = 0; at < all.size();) {
                qsizetype n = std::min(kSlice, all.size() - at);
                if (at + n < all.size() && QChar::isHighSurrogate(all[at + n - 1].unicode()))
                    ++n;
                if (!Put(all.mid(at, n)))
                    return false;
                at += n;
            }
            return true;
        },
        FileName, Encoding, Error);
}

bool WriteTextPieces(const TTextProducer &Text, QIODevice &File, const TEncoding *Encoding,
                     QString *Error)
{
    auto failed = [&](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    if (!Encoding)
        Encoding = TEncoding::Default();
    if (!File.open(QIODevice::WriteOnly))
        return failed(File.errorString());
    const QByteArray preamble = Encoding->GetPreamble();
    if (File.write(preamble) != preamble.size())
        return failed(File.errorString());
    bool writeFailed = false;
    const TUtf8Put putUtf8 = [&](QByteArrayView Utf8) {
        writeFailed = File.write(Utf8.data(), Utf8.size()) != Utf8.size();
        return !writeFailed;
    };
    const bool whole = Text(
        [&](QStringView Piece) {
            const QByteArray bytes = Encoding->GetBytes(Piece);
            writeFailed = File.write(bytes) != bytes.size();
            return !writeFailed;
        },
        Encoding->CodePage() == 65001 ? putUtf8 : TUtf8Put());
    if (writeFailed)
        return failed(File.errorString());
    if (!whole)
        return failed(QStringLiteral("The text could not be read to its end."));
    return true;
}

bool SaveTextPiecesToFile(const TTextProducer &Text, const QString &FileName,
                          const TEncoding *Encoding, QString *Error)
{
    try {
        platform::CheckedFile f(FileName);
        // A failure drops the temporary file (the writer's destructor).
        if (!WriteTextPieces(Text, f, Encoding, Error))
            return false;
        if (!f.commit()) {
            if (Error)
                *Error = f.errorString();
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromLocal8Bit(e.what());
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
CORVANE_SEAM(SetAnsiUtf8OptionReader, [] { return bool(ansiUtf8Reader()); });

namespace {

// Documents read in a single-byte code page are saved as UTF-8 when the program's
// option says so.
void applyAnsiUtf8Option(const TEncoding *&Encoding)
{
    std::function<bool()> reader;
    {
        std::lock_guard<std::mutex> guard(ansiUtf8Lock);
        reader = ansiUtf8Reader();
    }
    if (Encoding && Encoding->IsSingleByte() && reader && reader())
        Encoding = NoBOMUtf8Encoding();
}

void reportUnreadableDocument(const QString &FileName)
{
    // A big document is read on a worker while the window serves its events: the
    // message is shown by the window's thread, and the reader waits for it.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [FileName] { reportUnreadableDocument(FileName); }, Qt::BlockingQueuedConnection);
        return;
    }
    ShowMessage(FormatText(OpenError, {GetDisplayFileName(FileName)}), MessageKind::Error);
}

// Finds the lines of UTF-8 bytes as they are read, checking that every byte sequence is
// one the decoder takes as it is and counting the UTF-16 units each line decodes to. A
// line ends at CR LF, CR or LF (no UTF-8 sequence holds those bytes), and a break at the
// very end adds no line.
class TUtf8Scanner {
public:
    TUtf8Scanner(const unsigned char *Bytes, qsizetype Start, TUtf8LineSink *Sink, char Mark,
                 bool SingleByte = false)
        : FB(Bytes), FSink(Sink), FMark(Mark ? Mark : '\n'), FPos(Start), FLineStart(Start),
          FSingleByte(SingleByte)
    {
    }
    // The bytes now reach N; Final: no more will come. False at a byte sequence that is
    // not well-formed UTF-8.
    bool Scan(qsizetype N, bool Final)
    {
        const unsigned char *b = FB;
        qsizetype i = FPos;
        qsizetype unit = FUnit;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                      mark = _mm_set1_epi8(FMark);
#endif
        while (i < N) {
#if defined(__SSE2__)
            if (i + 16 <= N) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
                const __m128i hit =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                 _mm_cmpeq_epi8(v, mark));
                const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(v, hit)));
                if (m == 0) {
                    i += 16;
                    unit += 16;
                    continue;
                }
                const int k = __builtin_ctz(m);
                i += k;
                unit += k;
            }
#endif
            const unsigned c = b[i];
            if (c == '\n' || c == '\r') {
                if (c == '\r' && i + 1 == N && !Final)
                    break; // an LF may follow
                FSink->Line(FLineStart, i - FLineStart, FLineUnit, unit - FLineUnit, FMarked);
                i += c == '\r' && i + 1 < N && b[i + 1] == '\n' ? 2 : 1;
                FLineStart = i;
                FLineUnit = unit;
                FMarked = false;
            } else if (c < 0x80) {
                FMarked |= c == uchar(FMark);
                ++i;
                ++unit;
            } else if (FSingleByte) {
                ++i;
                ++unit;
                FHigh = true;
            } else {
                if (!Final && c >= 0xC2 && c <= 0xF4 &&
                    i + (c >= 0xF0 ? 3 : (c >= 0xE0 ? 2 : 1)) >= N)
                    break; // the rest of the sequence is still to come
                const int len = utf8SequenceLength(b, i, N);
                if (len == 0)
                    return false;
                i += len;
                unit += len == 4 ? 2 : 1;
                FHigh = true;
            }
        }
        FPos = i;
        FUnit = unit;
        return true;
    }
    bool SawNonAscii() const
    {
        return FHigh;
    }

private:
    const unsigned char *FB;
    TUtf8LineSink *FSink;
    char FMark;
    qsizetype FPos;
    qsizetype FUnit = 0;
    qsizetype FLineStart;
    qsizetype FLineUnit = 0;
    bool FMarked = false;
    bool FHigh = false;
    bool FSingleByte = false;
};

} // namespace

TUtf8Load LoadDocumentUtf8Lines(const QString &FileName, const TEncoding *&Encoding, bool &Detected,
                                TUtf8LineSink *Lines, char Mark)
{
    try {
        QFile f(FileName);
        openForReading(f);
        const qint64 size = std::max<qint64>(f.size(), 0);
        if (size > qint64(std::numeric_limits<qsizetype>::max() / 4))
            throw EFileError("File too large");
        auto bytes = std::make_shared<TLargeBuffer>(size_t(size) + 2);
        auto *b = reinterpret_cast<unsigned char *>(bytes->Data());
        qsizetype n = 0, start = 0;
        bool singleByte = false;
        std::optional<TUtf8Scanner> scan;
        {
            // The pages are faulted in beside the reading, which copies into them.
            TPageWarmer warm(b, size_t(size), size_t(32) << 20);
            constexpr qsizetype Block = qsizetype(4) << 20;
            for (;;) {
                const qint64 got = n < size ? f.read(reinterpret_cast<char *>(b) + n,
                                                     std::min<qint64>(Block, size - n))
                                            : 0;
                if (got < 0)
                    throw EFileError(f.errorString().toStdString());
                const bool first = !scan;
                n += qsizetype(got);
                warm.Written(size_t(n));
                NoteReadProgress(n, size);
                const bool final = got == 0 || n >= size;
                if (first) {
                    if (n >= 2 &&
                        ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
                        return TUtf8Load::NotUtf8;
                    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
                        start = 3;
                    Lines->Begin(bytes, start);
                    scan.emplace(b, start, Lines, Mark);
                }
                if (final) {
                    // The break the loader adds at the end.
                    b[n] = '\r';
                    b[n + 1] = '\n';
                    if (!scan->Scan(n + 2, true)) {
                        singleByte = true;
                        break;
                    }
                    break;
                }
                if (!scan->Scan(n, false)) {
                    singleByte = true;
                    break;
                }
            }
            if (singleByte) {
                // Not UTF-8: the rest is read as it is, and the bytes decide below.
                while (n < size) {
                    const qint64 got =
                        f.read(reinterpret_cast<char *>(b) + n, std::min<qint64>(Block, size - n));
                    if (got < 0)
                        throw EFileError(f.errorString().toStdString());
                    if (got == 0)
                        break;
                    n += qsizetype(got);
                    warm.Written(size_t(n));
                    NoteReadProgress(n, size);
                }
                b[n] = '\r';
                b[n + 1] = '\n';
            }
        }
        if (singleByte) {
            // The reader of any text would take it for UTF-8 still when most of its
            // sequences are (a few bad ones become replacement characters), and would look
            // for a charset in a small file: those are read by LoadDocumentLines. A big one
            // that is no UTF-8 is the system code page's: when that has a byte per
            // character its bytes are kept as they are, as UTF-8 ones are.
            if (start != 0 || size < 32000 || LooksLikeUtf8(reinterpret_cast<const char *>(b), n))
                return TUtf8Load::NotUtf8;
            const TEncoding *fallback = TEncoding::Default();
            const std::shared_ptr<const TByteTable> table = SingleByteTable(fallback);
            if (!table || !Lines->SingleByte(table))
                return TUtf8Load::NotUtf8;
            Lines->Begin(bytes, 0);
            TUtf8Scanner whole(b, 0, Lines, Mark, true);
            whole.Scan(n + 2, true);
            Encoding = fallback;
            Detected = false;
            applyAnsiUtf8Option(Encoding);
            return TUtf8Load::Loaded;
        }
        Detected = false;
        if (start == 3) {
            Encoding = MyUtf8Encoding();
            Detected = true;
        } else if (scan->SawNonAscii()) {
            Encoding = NoBOMUtf8Encoding();
            Detected = true;
        } else {
            // Plain ASCII reads the same in every code page; only the encoding that will
            // write it back is to be found.
            Encoding = PlainAsciiEncoding();
            if (size < 32000) {
                bool found = false;
                Encoding = sniffMetaCharset(
                    QString::fromLatin1(reinterpret_cast<const char *>(b), n).toLower(), Encoding,
                    found);
                Detected = found;
            }
        }
        applyAnsiUtf8Option(Encoding);
        return TUtf8Load::Loaded;
    } catch (const std::exception &) {
        reportUnreadableDocument(FileName);
        return TUtf8Load::Failed;
    }
}

char16_t *DecodeUtf8Lines(const char *Bytes, qsizetype Size, char16_t *Out, char16_t *OutEnd)
{
    const auto *b = reinterpret_cast<const unsigned char *>(Bytes);
    char16_t *o = Out;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
#endif
    while (i < Size) {
#if defined(__SSE2__)
        // Sixteen bytes widened at once; what follows a break or a multi-byte sequence
        // among them is written again from there. Near the end of the room, where the
        // sixteen would reach past it, a byte at a time.
        if (i + 16 <= Size && OutEnd - o >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
            const unsigned m = unsigned(_mm_movemask_epi8(
                _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))));
            if (m == 0) {
                i += 16;
                o += 16;
                continue;
            }
            const int k = __builtin_ctz(m);
            i += k;
            o += k;
        }
#endif
        const unsigned c = b[i];
        if (c == '\n' || c == '\r') {
            ++i;
        } else if (c < 0x80) {
            *o++ = char16_t(c);
            ++i;
        } else {
            o = decodeSequence(b + i, utf8SequenceLength(b, i, Size), o, i);
        }
    }
    return o;
}

char16_t *DecodeSingleByteLines(const char *Bytes, qsizetype Size, char16_t *Out, char16_t *OutEnd,
                                const TByteTable &Table)
{
    const auto *b = reinterpret_cast<const unsigned char *>(Bytes);
    char16_t *o = Out;
    for (qsizetype i = 0; i < Size && o < OutEnd; ++i) {
        const unsigned c = b[i];
        if (c != '\n' && c != '\r')
            *o++ = Table[c];
    }
    return o;
}

std::shared_ptr<const TByteTable> SingleByteTable(const TEncoding *Encoding)
{
    if (!Encoding || !Encoding->IsSingleByte())
        return nullptr;
    auto table = std::make_shared<TByteTable>();
    for (int c = 0; c < 256; ++c) {
        const char byte = char(c);
        const QString one = Encoding->GetString(&byte, 1);
        // A byte the code page does not decode to one character has no table.
        if (one.size() != 1)
            return nullptr;
        (*table)[size_t(c)] = one.at(0).unicode();
    }
    return table;
}

bool LoadDocumentLines(const QString &FileName, QString &Text, const TEncoding *&Encoding,
                       bool &Detected, TTextLineSink *Lines)
{
    try {
        QFile f(FileName);
        openForReading(f);
        Text = readDocumentText(f, Encoding, Detected, true, Lines);
        applyAnsiUtf8Option(Encoding);
        return true;
    } catch (const std::exception &) {
        Text.clear();
        reportUnreadableDocument(FileName);
        return false;
    }
}

bool LoadDocumentTextEx(const QString &FileName, QString &Text, const TEncoding *&Encoding,
                        bool &Detected)
{
    return LoadDocumentLines(FileName, Text, Encoding, Detected, nullptr);
}

bool LoadDocumentText(const QString &FileName, QString &Text, const TEncoding *&Encoding)
{
    bool detected = false;
    return LoadDocumentTextEx(FileName, Text, Encoding, detected);
}

} // namespace foundation
