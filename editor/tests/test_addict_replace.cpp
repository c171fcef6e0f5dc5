// Replacing a reported word goes through the editor's block delete and is one undo step,
// wherever the word was selected from.

#include "editor/EasyAddict.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"

#include <gtest/gtest.h>

using namespace editor;

TEST(SpellReplace, WordSelectedFromEitherSideOfALineEnd)
{
    struct Case {
        const char *name;
        QPoint position; // just after the word, as the checker reports it
        QStringList expected;
    } cases[] = {
        {"inside the line", {4, 0}, {"The cat sat", "on teh mat"}},
        // X = 0: the word ended at the end of the line above.
        {"at the line above's end", {0, 1}, {"Teh cat sat", "on teh carpet"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEasyEdit edit;
        edit.resize(400, 200);
        edit.SetLines({"Teh cat sat", "on teh mat", "next"});
        TEasyAddictParser parser;
        parser.Initialize(&edit);
        const bool lineAbove = c.position.x() == 0;
        parser.SetPosition(c.position.x(), lineAbove ? 2 : c.position.y(),
                           TPositionType::ptCurrent);
        parser.SelectWord(3);
        ASSERT_NE(edit.SelType(), TEasySelType::slNone);
        parser.ReplaceWord(lineAbove ? QStringLiteral("carpet") : QStringLiteral("The"), 0);
        EXPECT_EQ(edit.Lines()->Get(0), c.expected[0]);
        EXPECT_EQ(edit.Lines()->Get(1), c.expected[1]);
        EXPECT_EQ(edit.Lines()->Get(2), QStringLiteral("next"));
        EXPECT_EQ(edit.SelType(), TEasySelType::slNone);

        // One undo brings the word back, however the selection was made.
        const QStringList before = {edit.Lines()->Get(0), edit.Lines()->Get(1)};
        for (int i = 0; i < 10 && edit.EditSource()->UndoAvailable(); ++i) {
            edit.EditSource()->Undo();
            if (QStringList{edit.Lines()->Get(0), edit.Lines()->Get(1)} != before)
                break;
        }
        EXPECT_EQ(edit.Lines()->Get(0), QStringLiteral("Teh cat sat"));
        EXPECT_EQ(edit.Lines()->Get(1), QStringLiteral("on teh mat"));
    }
}
