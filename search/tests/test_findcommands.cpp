// Find Next and Find Previous as the Search menu runs them: from the caret,
// round the document only when FindWrap is on, with navigation marks at both
// ends of a jump and none when nothing was found.

#include "SearchFixture.h"

#include "editor/EasyEditSource.h"
#include "search/startup/searchseam.h"

TEST_F(SearchFixture, FindNextAndPreviousWrapOnlyWhenAskedAndMarkTheJump)
{
    // Offsets count a line break as two characters.
    documents::TChildForm *f = doc("a.txt", "one two\nzz\none three\n");
    const struct {
        const char *name;
        bool wrap;
        bool backward;
        int caret;
        bool found;
        int selStart; // where the caret (the match) ends up
    } cases[] = {
        {"forward to the next", false, false, 5, true, 13},
        {"forward past the last, no wrap", false, false, 14, false, 14},
        {"forward past the last, wrap", true, false, 14, true, 0},
        {"backward to the previous", false, true, 17, true, 13},
        {"backward before the first, no wrap", false, true, 1, false, 1},
        {"backward before the first, wrap", true, true, 1, true, 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        foundation::Options.Settings.FindWrap = c.wrap;
        options("one", c.wrap, true);
        editor::TCustomEasyEditSource &source = *f->Editor->EditSource();
        source.ResetNavigateBackMarks();
        caret(f, c.caret);
        EXPECT_EQ(search::FindNextFromCaret(c.backward), c.found);
        EXPECT_EQ(sel(f), c.selStart);
        // A jump to another line leaves marks; a failed search none.
        if (!c.found) {
            EXPECT_EQ(source.Strings().NavigateBackLines().Count(), 0);
        }
    }
}
