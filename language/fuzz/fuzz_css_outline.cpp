// libFuzzer entry for the style-sheet outline. The first byte picks the
// switches (split groups, the style blocks of a page, places only, the custom
// properties and the compound parts of every selector) and, in its two high
// bits, the dialect; the rest is the text (UTF-8). Every rule and declaration
// must lie inside the text.

#include "language/langutil_style.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace language;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int n = int(text.size());
    const bool split = flags & 1;
    const bool html = flags & 2;
    const TStyleTexts texts = (flags & 4) ? TStyleTexts::Places : TStyleTexts::Full;
    const TStyleDialect dialect = TStyleDialect(flags >> 6);
    TStyleSelectors rules;
    if (html)
        ParseHtmlStyleBlocks(text, split, rules, texts);
    else
        ParseStyleSheet(text, split, rules, texts, dialect);
    for (const TStyleSelector &r : rules) {
        if (r.Start < 1 || r.Start > n + 1 || r.StyleStart < r.Start || r.StyleStart > n + 1 ||
            r.BlankStart < 1 || r.BlankStart > r.Start)
            std::abort();
        // Declarations of a page's style block keep places inside the block.
        if (!html)
            for (const TCSSProperty &p : r.Properties)
                if (p.PropertyNameStart < 1 || p.PropertyNameEnd > n + 1 ||
                    p.PropertyValueEnd > n + 1 || p.PropertyValueStart > p.PropertyValueEnd + 1)
                    std::abort();
        if (flags & 8) {
            TCSSSelectorParts parts;
            ParseCssSelector(r.Name, parts);
        }
    }
    if (flags & 16) {
        TStyleSelectors variables;
        CollectCssVariables(rules, flags & 32, variables);
    }
    return 0;
}
