#include "language/langutil_jsitems.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace language;

namespace {

const char *kindName(TJsItemType t)
{
    switch (t) {
    case jitExternal: return "ext";
    case jitFunction: return "fn";
    case jitLocalVariable: return "local";
    case jitGlobalVariable: return "global";
    case jitParameter: return "param";
    case jitProperty: return "prop";
    case jitMethod: return "method";
    case jitClass: return "class";
    default: return "?";
    }
}

// One line per item, indented by nesting: "kind name [text] @start" with
// "ref" for uses, "const" for constants and the object class when set.
void describe(const TPArrJsItems &items, int level, QStringList &out)
{
    for (const auto &i : items) {
        QString line = QString(level * 2, u' ') + QLatin1String(kindName(i->ItemType)) +
                       QLatin1Char(' ') + i->Name;
        if (!i->Text.isEmpty() && i->Text != i->Name)
            line += QStringLiteral(" [%1]").arg(i->Text);
        if (!i->ObjClass.isEmpty())
            line += QStringLiteral(" <%1>").arg(i->ObjClass);
        if (i->IsRef)
            line += QStringLiteral(" ref");
        if (i->IsConst)
            line += QStringLiteral(" const");
        out << line;
        describe(i->Childs, level + 1, out);
    }
}

std::string tree(const QString &text, bool keepRefs = false, bool html = false,
                 const QString &file = QString())
{
    TPArrJsItems items;
    int caret = 0;
    ParseJsItems(text, html, caret, file, keepRefs, items);
    QStringList out;
    describe(items, 0, out);
    return out.join(QLatin1Char('\n')).toStdString();
}

std::string tree(const char *text, bool keepRefs = false)
{
    return tree(QString::fromUtf8(text), keepRefs);
}

const TJsItem *find(const TPArrJsItems &items, const QString &name)
{
    for (const auto &i : items) {
        if (i->Name == name)
            return i.get();
        if (const TJsItem *c = find(i->Childs, name))
            return c;
    }
    return nullptr;
}

} // namespace

TEST(JsItems, FunctionsNestTheirParametersLocalsAndInnerFunctions)
{
    const QString text = QStringLiteral("function outer(a) { var x = 1; function inner() {} }");
    EXPECT_EQ(tree(text), "fn outer [outer(a)]\n"
                          "  param a\n"
                          "  local x\n"
                          "  fn inner [inner()]");
    TPArrJsItems items;
    int caret = 0;
    ParseJsItems(text, false, caret, QStringLiteral("/p/a.js"), false, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Start, 10);
    EXPECT_EQ(items[0]->Childs[0]->Start, 10); // a parameter points at its function
    EXPECT_EQ(items[0]->Childs[1]->Start, text.indexOf(u'x') + 1);
    EXPECT_EQ(items[0]->Childs[1]->CodeLevel, 1);
    EXPECT_EQ(items[0]->Childs[2]->FilePath, QStringLiteral("/p/a.js"));
}

TEST(JsItems, DottedNamesNestUnderTheirObjects)
{
    EXPECT_EQ(tree("var app = {}; app.util.run = function () {}"),
              "global app <Array>\n"
              "  prop util\n"
              "    method run [app.util.run()]");
    const QString proto = QStringLiteral("Foo.prototype.bar = function (x) {}");
    EXPECT_EQ(tree(proto), "global Foo\n"
                           "  method bar [Foo.prototype.bar(x)]\n"
                           "    param x");
    TPArrJsItems items;
    int caret = 0;
    ParseJsItems(proto, false, caret, QString(), false, items);
    EXPECT_EQ(items[0]->Childs[0]->Start, proto.indexOf(QLatin1String("bar")) + 1);
}

TEST(JsItems, ClassShowsItsConstructorParameters)
{
    EXPECT_EQ(tree("class Shape { constructor(w, h) { this.w = w; } area() {} }"),
              "class Shape [Shape(w, h)]\n"
              "  method constructor [constructor(w, h)]\n"
              "    param w\n"
              "    param h\n"
              "  prop w\n"
              "  method area [area()]");
}
