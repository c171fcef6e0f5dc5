#pragma once

// The part of the find-in-files engine that works on a file's bytes: the
// quick test that passes over files without a possible hit, and the search
// of UTF-8, ASCII and big single-byte code-page files without decoding them.
// Positions, lines, columns, hit texts, fragments and lines come out as the
// decoded text with CR LF breaks gives them (the editor's positions); only
// the few characters a hit shows are converted. Used by filesearch.cpp only.

#include "search/infiles/filesearch.h"

#include "foundation/stringprocs.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace search {

// Texts of this many characters or more are searched without their line
// breaks made CR LF first (the copy would cost more than the positions are
// worth).
constexpr qsizetype kNormalizeLimit = 25'000'000;

// The single-byte code page files are read in when they are neither UTF-8
// nor UTF-16, as a unit per byte, when its text can be searched in the
// bytes: ASCII bytes are themselves, the others no ASCII character and no
// half of a surrogate pair. Made once per search.
class TCodePageUnits {
public:
    TCodePageUnits();
    bool Usable() const { return FUsable; }
    char16_t operator[](unsigned char B) const { return FUnits[B]; }
    // Whether a file of ASCII bytes is the same text in this code page.
    bool AsciiIsAscii() const { return FAsciiIsAscii; }
    // The classes a regular expression sees in the code page's bytes,
    // made when first asked for; null when the bytes cannot be matched so.
    const foundation::TCodePageClasses *Classes() const;

private:
    char16_t FUnits[256] = {};
    bool FUsable = false;
    bool FAsciiIsAscii = false;
    mutable std::once_flag FClassesOnce;
    mutable std::unique_ptr<foundation::TCodePageClasses> FClasses;
};

// A quick test on the raw bytes that lets most files be passed over without
// decoding them: when a plain ASCII search text does not occur in the bytes,
// it cannot occur in the text they decode to. Only files that are not UTF-16
// (no byte-order mark) are tested this way; ASCII characters have the same
// bytes in UTF-8 and in the single-byte code pages.
class TBytePrefilter {
public:
    explicit TBytePrefilter(const TFileSearchRequest &R);

    // Whether a match can be found in the bytes directly: a plain ASCII
    // needle without line breaks.
    bool ByteSearchable() const
    {
        return FActive && !FFromRegex && !FNeedle.contains('\r') && !FNeedle.contains('\n');
    }
    bool IgnoreCase() const { return FIgnoreCase; }
    // Characters outside ASCII fold to some of the needle's letters when
    // case is ignored: only pure ASCII files are judged by their bytes then.
    bool AsciiOnly() const { return FAsciiOnly; }
    // The next match at or after From in [B, B + N), or -1.
    qsizetype FindIn(const unsigned char *B, qsizetype N, qsizetype From) const;
    qsizetype NeedleSize() const { return FNeedle.size(); }
    // The search text's bytes (in lower case when case is ignored).
    const QByteArray &Needle() const { return FNeedle; }

    // False when the file certainly holds no match.
    bool MayMatch(const QByteArray &Bytes) const;

private:
    const unsigned char *find(const unsigned char *B, qsizetype N) const;

    bool FActive = false;
    bool FFromRegex = false;
    bool FIgnoreCase = false;
    bool FAsciiOnly = false;
    QByteArray FNeedle;
    qsizetype FRare = 0;
    char FFold[256] = {};
};

// The expressions of a regular-expression (or to-do) search, compiled once
// and shared by the search threads. A "\n" in the pattern stands for the
// breaks of the text searched, so there is one expression for texts broken
// by CR LF (or not broken by LF at all) and one for the others.
class TRegexPlan {
public:
    explicit TRegexPlan(const TFileSearchRequest &R);
    // The expression for a text whose lines break as FirstLineBreakIsCrLf
    // and the presence of LF tell; null when it does not compile.
    const foundation::TPcreRegex *For(bool CrLf) const { return FRegex[CrLf ? 1 : 0].get(); }
    // Whether no match of the expression can hold or touch a line break,
    // nor tell one kind of break from another: it finds the same matches in
    // a file whose lines break with LF or CR alone as in that file's text
    // with its breaks made CR LF.
    bool BreakBlind() const { return FBreakBlind; }

private:
    std::unique_ptr<foundation::TPcreRegex> FRegex[2];
    bool FBreakBlind = false;
};

// How a file's bytes become its text, as DecodeTextBytes decides it.
struct TByteForm {
    enum TKind {
        Utf16,     // a byte-order mark
        Ascii,     // only ASCII bytes, read in a code page
        Utf8,      // UTF-8 after its byte-order mark, or judged UTF-8 by its bytes
        CodePage,  // read in the code page: too big for a meta tag to be looked for, or without one
        SmallOther // read in the code page or in the one its meta tag names
    } Kind = SmallOther;
    bool Bom = false;        // UTF-8 after a byte-order mark
    bool WellFormed = false; // UTF-8 whose every sequence is well-formed
};
TByteForm FormOfBytes(const QByteArray &Bytes);

// What searching a file in its bytes gave.
struct TByteSearch {
    int Matches = 0;
    std::optional<TFileSearchHit> Hit;
};

// Plain text found in the bytes of a UTF-8, ASCII or big code-page file;
// nothing when the file must be decoded and searched as text instead (other
// encodings, or bytes that are not well-formed UTF-8 up to the last hit).
std::optional<TByteSearch> FindPlainInBytes(const TFileSearchRequest &R, const TBytePrefilter &F,
                                            const TCodePageUnits &CodePage, const QString &FileName,
                                            const QByteArray &Bytes, TByteForm Form);

// A regular expression matched in the bytes of a UTF-8, ASCII or big
// code-page file; nothing when the file must be decoded and searched as text
// instead.
std::optional<TByteSearch> FindRegexInBytes(const TFileSearchRequest &R, const TRegexPlan &Plan,
                                            const TCodePageUnits &CodePage, const QString &FileName,
                                            const QByteArray &Bytes, TByteForm Form);

// Hit.Lines for the matches of a decoded text (four integers per match),
// each passed through Shape when given.
void FillLinesOfText(TFileSearchHit &Hit, const QString &Text,
                     const foundation::TIntegerArray &Matches,
                     const TFileSearchRequest::TShapeLine &Shape);

} // namespace search
