/*
 * Runs GetCompletionItems on a FakeEditor whose text marks the caret with a bar, and checks the
 * word found, the object asked for and the merged item list. complete() installs a stub as the
 * global LibraryCompletionSource for one call, and its three items are then joined by members read
 * from the text. InsertCompletionItem is also tested by itself for order and duplicates.
 */
#include "language/langutil_completion.h"

#include "FakeEditor.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

struct Result {
    QString word;
    int start = -1, length = -1, offset = -1;
    TDefaultACItems items;
    QString objectAsked;
};

Result complete(FakeEditor &e)
{
    Result r;
    // The stub holds a reference to the local r, so it must be removed before the function
    // returns. A failed EXPECT_TRUE does not leave the function, so the reset below still runs.
    LibraryCompletionSource = [&r](int docType, const QString &object) {
        r.objectAsked = object;
        return TDefaultACItems{
            {QStringLiteral("alpha"), ditLibitem, QString()},
            {QStringLiteral("push"), ditLibitem, QString()},
            {QStringLiteral("zeta"), ditLibitem, QStringLiteral("%1").arg(docType)}};
    };
    EXPECT_TRUE(GetCompletionItems(&e, 4, false, r.word, r.start, r.length, r.offset, r.items));
    LibraryCompletionSource = nullptr;
    return r;
}

QStringList names(const TDefaultACItems &items)
{
    QStringList out;
    for (const TDefaultACItem &i : items)
        out << i.itName;
    return out;
}

} // namespace

TEST(Completion, WordBoundsAndVirtualSpace)
{
    FakeEditor empty;
    Result r = complete(empty);
    EXPECT_TRUE(r.word.isEmpty());
    EXPECT_EQ(r.items.size(), 3);

    FakeEditor v = FakeEditor::withCaret(QStringLiteral("ab\r\ncd|\r\n"));
    v.VirtualColumns = 2;
    r = complete(v);
    // The caret stands two columns past the end of cd. That gap comes back as the offset, and cd
    // is not taken as the word.
    EXPECT_EQ(r.offset, 2);
    EXPECT_EQ(r.length, 0);
    EXPECT_TRUE(r.word.isEmpty());

    FakeEditor in = FakeEditor::withCaret(QStringLiteral("obj.a|b;"));
    r = complete(in);
    EXPECT_EQ(r.word, QStringLiteral("ab"));
    // One-based, as the word begins at index 4. The whole word around the caret counts, not just
    // the part before it.
    EXPECT_EQ(r.start, 5);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.objectAsked, QStringLiteral("obj"));

    FakeEditor paren = FakeEditor::withCaret(QStringLiteral("f(obj.|)"));
    r = complete(paren);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.objectAsked, QStringLiteral("obj"));

    FakeEditor arrow = FakeEditor::withCaret(QStringLiteral("$obj->|"));
    r = complete(arrow);
    EXPECT_EQ(r.objectAsked, QStringLiteral("obj"));
}

TEST(Completion, SourceTextMembersFollowTheTokenStyle)
{
    FakeEditor e = FakeEditor::withCaret(
        QStringLiteral("list.count = 1;\nlist.push(2);\n// list.comment\nlist.|"));
    const int commentAt = e.Text.indexOf(QLatin1String("//"));
    const int commentEnd = e.Text.indexOf(u'\n', commentAt);
    // One style entry per character. The different style on the comment line is what keeps
    // list.comment out of the items.
    for (int i = 0; i < e.Text.size(); ++i)
        e.Styles << (i >= commentAt && i < commentEnd ? QStringLiteral("tcomment")
                                                      : QStringLiteral("tident"));
    const Result r = complete(e);
    // "push(" is new beside the library's "push"; "comment" lies in a comment.
    EXPECT_EQ(names(r.items),
              QStringList({QStringLiteral("alpha"), QStringLiteral("count"), QStringLiteral("push"),
                           QStringLiteral("push("), QStringLiteral("zeta")}));
    EXPECT_EQ(r.items[1].itType, ditSourceTextItem);
    EXPECT_EQ(r.items[1].description, QStringLiteral("source text item"));
}

TEST(Completion, InsertionKeepsOrderAndDropsDuplicates)
{
    TDefaultACItems items{{QStringLiteral("a"), ditLibitem, QString()},
                          {QStringLiteral("c"), ditLibitem, QString()}};
    for (const char *n : {"a", "b", "B", "d"})
        InsertCompletionItem({QLatin1String(n), ditSourceTextItem, QString()}, items);
    // Ordinal comparison: upper case sorts before lower case.
    EXPECT_EQ(names(items),
              QStringList({QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"),
                           QStringLiteral("c"), QStringLiteral("d")}));
    // Index 1 is a, behind B. It still has the library type, so the entry already in the list wins
    // over a later duplicate.
    EXPECT_EQ(items[1].itType, ditLibitem);
}
