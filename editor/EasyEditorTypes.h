#pragma once
// Option sets and small enumerations shared by the editor control, its painter and its
// settings objects. Members keep their ordinal order: stored option values are bit sets
// with bit i for ordinal i.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace editor {

// A set of enumeration members stored as a bit mask, bit i for ordinal i.
template <class E> class TEasyFlags {
public:
    using Bits = std::uint32_t;
    constexpr TEasyFlags() = default;
    constexpr TEasyFlags(std::initializer_list<E> list)
    {
        for (E e : list)
            FBits |= bit(e);
    }
    static constexpr TEasyFlags fromBits(Bits b)
    {
        TEasyFlags f;
        f.FBits = b;
        return f;
    }
    constexpr Bits bits() const { return FBits; }
    constexpr bool has(E e) const { return (FBits & bit(e)) != 0; }
    constexpr bool contains(E e) const { return has(e); }
    constexpr bool empty() const { return FBits == 0; }
    constexpr TEasyFlags &operator+=(E e)
    {
        FBits |= bit(e);
        return *this;
    }
    constexpr TEasyFlags &operator-=(E e)
    {
        FBits &= ~bit(e);
        return *this;
    }
    constexpr TEasyFlags operator+(E e) const
    {
        TEasyFlags f(*this);
        f += e;
        return f;
    }
    constexpr TEasyFlags operator-(E e) const
    {
        TEasyFlags f(*this);
        f -= e;
        return f;
    }
    constexpr TEasyFlags operator^(TEasyFlags o) const { return fromBits(FBits ^ o.FBits); }
    constexpr void set(E e, bool on)
    {
        if (on)
            *this += e;
        else
            *this -= e;
    }
    constexpr bool operator==(const TEasyFlags &) const = default;

private:
    static constexpr Bits bit(E e) { return Bits(1) << static_cast<int>(e); }
    Bits FBits = 0;
};

enum class TEasyEditorOption {
    eoPaintGutter,
    eoPaintMargin,
    eoPaintWrapBookmark,
    eoPersistentBlocks,
    eoOverwriteBlocks,
    eoEnableDragging,
    eoEnableSearchHighlight,
    eoEnableSelection,
    eoSelectBeyondEol,
    eoColorSelection,
    eoWordSelection,
    eoSelectFoundText,
    eoDblClickLine,
    eoForceCutCopy,
    eoLineStyleBeyondEol,
    eoInvertLineStyle,
    eoUseReadOnlyColor,
    eoUseDisabledColor,
    eoThumbTracking,
    eoOverwriteCaret,
    eoBreakWordsAtMargin,
    eoMoveOnRightClick,
    eoKeepColumn,
    eoCenterOnBookmark,
    eoShowScrollHint,
    eoFindTextAtCursor,
    eoHighlightBrackets,
    eoReduceBlockSel,
    eoEnTabBlock,
    eoPaintFormattingMarks,
    eoDeselectOnCutCopy,
    eoTripleClickLine
};
using TEasyEditorOptions = TEasyFlags<TEasyEditorOption>;

enum class TEasyEditorOption2 {
    eoHighlightSpecialWords,
    eoCodeCollapseSpecialWords,
    eoDrawIndentLines,
    eoLegacyWordNavigate,
    eoMinimap
};
using TEasyEditorOptions2 = TEasyFlags<TEasyEditorOption2>;

enum class TEasyCollapseOption {
    coCollapseButtonOnGutter,
    coPaintCollapseLines,
    coPaintCollapsedButtons,
    coShowCollapsedHints,
    coUseEditorImages
};
using TEasyCollapseOptions = TEasyFlags<TEasyCollapseOption>;

enum class TEasyPageType { ptNormal, ptPageBreaks, ptPageLayout };
enum class TEasyKeyMapping { kmDefault, kmClassic, kmBrief, kmEpsilon, kmVisualStudio, kmOther };
enum class TEasyBlockSelMode { bsStream, bsBlock, ebsNone, bsBoth };
enum class TEasySelState { seNone, seSel, seDrag, seWord };
enum class TEasyFormattingMark { fmSpace, fmTab, fmEol, fmEof };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TBorderStyle { bsNone, bsSingle };

enum class TEasyDrawState {
    csdBeforeEditorPaint,
    csdAfterEditorPaint,
    csdBeforePaint,
    csdAfterPaint,
    csdText,
    csdAfterText,
    csdSelection,
    csdSearchMark,
    csdGutter,
    csdGutterLine,
    csdCollapsedButton,
    csdCollapsedLine,
    csdGutterImage,
    csdCustomGutterImage
};
using TEasyDrawStates = TEasyFlags<TEasyDrawState>;

// Under word wrap one text position is both the end of one row and the start of the
// next; these flags say which is meant for the caret and the two selection corners.
struct TEasyLineEnd {
    bool FPos = false;
    bool FTopLeft = false;
    bool FBottomRight = false;
};

} // namespace editor
