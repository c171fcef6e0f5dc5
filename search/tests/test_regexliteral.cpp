#include "search/infiles/regexliteral.h"

#include <gtest/gtest.h>

TEST(RequiredRegexLiteral, TakesOnlyTextEveryMatchMustHold)
{
    struct Case {
        const char *Pattern;
        const char *Literal;
    } cases[] = {
        {"needle-[a-z]+-for-the-b[aeiou]nch", "-for-the-b"},
        {"plain", "plain"},
        // Optional characters and groups are left out; "+" keeps its one.
        {"colou?r", "colo"},
        {"ab*cdef", "cdef"},
        {"x{0,2}yz", "yz"},
        {"ab{2}c", "ab"},
        {"ab+?cd", "ab"},
        {"(optional)?required", "required"},
        {"(?:non)?capture-grp", "capture-grp"},
        {"(a|b)common", "common"},
        {"pre(?=look)suffix", "suffix"},
        // Escaped punctuation is the character itself; classes and anchors
        // end a run.
        {"\\.btn-primary\\b", ".btn-primary"},
        {"^\\s*margin:\\s*0", "margin:"},
        {"[[:alpha:]]+px-wide", "px-wide"},
        {"[]a]bcd", "bcd"},
        {"a.b.cde", "cde"},
        {"\\d+\\.\\d+em", "em"},
        {"url\\(", "url("},
        {"(?#a comment)tail", "tail"},
        // Nothing can be proven: alternation at the top, inline options,
        // escapes whose length is not followed, verbs, back references.
        {"foo|bar", ""},
        {"(?i)Color", ""},
        {"abc(?i)def", ""},
        {"(?i:x)", ""},
        {"\\x41bcdef", ""},
        {"\\p{Lu}abc", ""},
        {"\\Qa.b\\E", ""},
        {"(*UCP)word", ""},
        {"(a)\\1", ""},
        {"a?", ""},
        {".*", ""},
        {"[abc]", ""},
        {"\\n\\t", ""},
        {"caf\xC3\xA9", "caf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Pattern);
        EXPECT_EQ(search::RequiredRegexLiteral(QString::fromUtf8(c.Pattern)).toStdString(),
                  std::string(c.Literal));
    }
}
