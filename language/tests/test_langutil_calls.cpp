/*
 * Checks how GetMemberAccessContext reads back from the caret to the call whose argument list is
 * still open, and what it stores in TFunctionData for JS, PHP and RUBY text. A table covers the
 * returned flag and the call's parts, and a second test covers Start and a caret inside a string.
 * Both pass the size of the text as the caret, so each text ends where the caret stands.
 */
#include "language/langutil_calls.h"

#include <gtest/gtest.h>

using namespace language;

TEST(CallContext, Table)
{
    const struct {
        const char *text, *language;
        bool ok;
        const char *name, *obj, *cls, *sig, *label;
        // Counts from zero: "foo(a, b" has one separator before the caret and gives 1. Commas in
        // nested brackets, quoted strings or a block comment are no separators, so "foo(bar(1, 2),
        // " gives 1 as well.
        int param;
    } cases[] = {
        {"foo(a, b", "JS", true, "foo", "", "", "", "", 1},
        {"foo(name: 1, size:", "JS", true, "foo", "", "", "", "size", 1},
        {"foo(label: x", "JS", true, "foo", "", "", "", "label", 0},
        {"foo(bar(1, 2), ", "JS", true, "foo", "", "", "", "", 1},
        {"foo('a,b', ", "JS", true, "foo", "", "", "", "", 1},
        {"log(`a, ${b}`, ", "JS", true, "log", "", "", "", "", 1},
        {"foo(\"a\\\",b\", ", "JS", true, "foo", "", "", "", "", 1},
        {"foo(/* a, b */ 1, ", "JS", true, "foo", "", "", "", "", 1},
        // A quote right after a backslash is escaped, so reading back from
        // inside the open string 'D:\\ still reaches the call.
        {"foo('it\\'s, ok', ", "JS", true, "foo", "", "", "", "", 1},
        {"foo('C:\\\\', 'D:\\\\", "JS", true, "foo", "", "", "", "", 0},
        {"foo(// a, b\n 1, ", "JS", true, "foo", "", "", "", "", 2},
        {"obj.method(", "JS", true, "method", "obj", "", "", "", 0},
        {"list[i].method(x, ", "JS", true, "method", "list", "", "", "", 1},
        {"x=foo(", "JS", false, "", "", "", "", "", 0},
        {"foo(a); bar", "JS", false, "", "", "", "", "", 0},
        {"a) b(", "JS", true, "b", "", "", "", "", 0},
        {"foo(a[1, 2], ", "JS", true, "foo", "", "", "", "", 1},
        {"$this->items->add(", "PHP", true, "add", "items", "", "$this->items->", "", 0},
        {"Foo::create(", "PHP", true, "create", "", "Foo", "Foo::", "", 0},
        {"$obj->get()->set(1, ", "PHP", true, "set", "obj", "", "$obj->get()->", "", 1},
        {"$a?->run(", "PHP", true, "run", "a", "", "$a->", "", 0},
        {"$a->(", "PHP", false, "", "", "", "", "", 0},
        {"File.open(", "RUBY", true, "open", "File", "", "", "", 0},
        {"Foo::Bar.baz(", "RUBY", true, "baz", "Foo::Bar", "", "", "", 0},
        {"puts(", "RUBY", true, "puts", "puts", "", "", "", 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        TFunctionData d;
        // A wrong name planted beforehand, so a successful call has to overwrite it.
        d.Name = QStringLiteral("stale");
        EXPECT_EQ(GetMemberAccessContext(text, text.size(), false, d, QLatin1String(c.language)),
                  c.ok)
            << c.text;
        // After a false return the fields of d are not looked at, so this test promises nothing
        // about them.
        if (!c.ok)
            continue;
        EXPECT_EQ(d.Name, QLatin1String(c.name)) << c.text;
        EXPECT_EQ(d.ObjName, QLatin1String(c.obj)) << c.text;
        EXPECT_EQ(d.ObjClass, QLatin1String(c.cls)) << c.text;
        EXPECT_EQ(d.ObjSignature, QLatin1String(c.sig)) << c.text;
        EXPECT_EQ(d.NamedParam, QLatin1String(c.label)) << c.text;
        EXPECT_EQ(d.Param, c.param) << c.text;
    }
}

TEST(CallContext, StartPositionsAndStrings)
{
    TFunctionData d;
    QString t = QStringLiteral("x = obj.method(");
    ASSERT_TRUE(GetMemberAccessContext(t, t.size(), false, d, QStringLiteral("JS")));
    // One-based position of the method name: it is at index 8, so 9 is expected.
    EXPECT_EQ(d.Start, t.indexOf(QLatin1String("method")) + 1);
    t = QStringLiteral("$o->run(");
    ASSERT_TRUE(GetMemberAccessContext(t, t.size(), false, d, QStringLiteral("PHP")));
    // In PHP the expected value lies one further on: run is at index 4 and Start is 6.
    EXPECT_EQ(d.Start, t.indexOf(QLatin1String("run")) + 2);
    t = QStringLiteral("x; File.open(");
    ASSERT_TRUE(GetMemberAccessContext(t, t.size(), false, d, QStringLiteral("RUBY")));
    // In Ruby Start belongs to the object, not to the method: File is at index 3, so 4.
    EXPECT_EQ(d.Start, t.indexOf(QLatin1String("File")) + 1);

    // Inside a string the reading starts before it.
    t = QStringLiteral("foo(1, \"a, b");
    // With the flag set, the comma in the open string is not counted; only the one after 1 is
    // left.
    ASSERT_TRUE(GetMemberAccessContext(t, t.size(), true, d, QStringLiteral("JS")));
    EXPECT_EQ(d.Param, 1);
}
