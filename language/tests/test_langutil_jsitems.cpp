#include "language/langutil_jsitems.h"
#include "testing/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace language;

namespace {

const QString kJsProject = testing_support::testDir() + "/fixtures/jsproject";

const char *kindName(TJsItemType t)
{
    switch (t) {
    case jitExternal:
        return "ext";
    case jitFunction:
        return "fn";
    case jitLocalVariable:
        return "local";
    case jitGlobalVariable:
        return "global";
    case jitParameter:
        return "param";
    case jitProperty:
        return "prop";
    case jitMethod:
        return "method";
    case jitClass:
        return "class";
    default:
        return "?";
    }
}

// One line per item, indented by nesting: "kind name [text] <class>", then
// "ref" for uses and "const" for constants.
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

struct Parse {
    TPArrJsItems items;
    int caret = 0;
};

Parse parse(const QString &text, bool keepRefs = false, bool html = false,
            const QString &file = QString(), int caret = 0)
{
    Parse p;
    p.caret = caret;
    ParseJsItems(text, html, p.caret, file, keepRefs, p.items);
    return p;
}

std::string treeOf(const TPArrJsItems &items)
{
    QStringList out;
    describe(items, 0, out);
    return out.join(QLatin1Char('\n')).toStdString();
}

std::string tree(const QString &text, bool keepRefs = false)
{
    return treeOf(parse(text, keepRefs).items);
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

int countItems(const TPArrJsItems &items)
{
    int n = 0;
    for (const auto &i : items)
        n += 1 + countItems(i->Childs);
    return n;
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(JsItems, FunctionsNestTheirParametersLocalsAndInnerFunctions)
{
    const QString text = QStringLiteral("function outer(a) { var x = 1; function inner() {} }");
    EXPECT_EQ(tree(text), "fn outer [outer(a)]\n"
                          "  param a\n"
                          "  local x\n"
                          "  fn inner [inner()]");
    const Parse p = parse(text, false, false, QStringLiteral("/p/a.js"));
    ASSERT_EQ(p.items.size(), 1u);
    const TJsItem &outer = *p.items[0];
    EXPECT_EQ(outer.Start, 10);
    EXPECT_EQ(outer.CodeLevel, 0);
    EXPECT_EQ(outer.Childs[0]->Start, 10); // a parameter points at its function
    EXPECT_EQ(outer.Childs[1]->Start, text.indexOf(u'x') + 1);
    EXPECT_EQ(outer.Childs[1]->CodeLevel, 1);
    EXPECT_EQ(outer.Childs[2]->FilePath, QStringLiteral("/p/a.js"));
    EXPECT_EQ(outer.Length, 0);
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
    EXPECT_EQ(parse(proto).items[0]->Childs[0]->Start, proto.indexOf(QLatin1String("bar")) + 1);
    // A member is looked for in its own object: "a.fn.extend" is not "a.extend".
    EXPECT_EQ(tree("jQuery.fn = {}; jQuery.extend = jQuery.fn.extend = function() { var x; };"),
              "global jQuery\n"
              "  prop fn [jQuery.fn] <Array>\n"
              "    method extend [jQuery.fn.extend()]\n"
              "      local x\n"
              "  prop extend");
}

TEST(JsItems, ObjectLiteralsOwnTheirProperties)
{
    // Comments between the entries do not hide them; a method's "this" members
    // belong to the object.
    EXPECT_EQ(tree("var cfg = {\n  // first\n  a: 1,\n  /* second */ b: function() { this.c = 2; },"
                   "\n  d: f(1, 2), e: 3\n};"),
              "global cfg <Array>\n"
              "  prop a\n"
              "  method b [b()]\n"
              "  prop c\n"
              "  prop d\n"
              "  prop e");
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
    // An assigned class takes the name it is assigned to; "extends" names nothing.
    EXPECT_EQ(tree("var Dog = class extends Animal { bark() {} };"), "class Dog [Dog()]\n"
                                                                     "  method bark [bark()]");
}

// In a class body a method's name is a property name: reserved and built-in
// words name methods there, though not the calls of a field's value.
TEST(JsItems, ClassMethodsMayTakeReservedAndBuiltInNames)
{
    EXPECT_EQ(tree("class Store {\n"
                   "  default() {}\n"
                   "  delete(id) { return this.items.delete(id); }\n"
                   "  static string() {}\n"
                   "  async option() {}\n"
                   "  get text() { return ''; }\n"
                   "  *new() {}\n"
                   "  ; switch() {}\n"
                   "}"),
              "class Store [Store()]\n"
              "  method default [default()]\n"
              "  method delete [delete(id)]\n"
              "    param id\n"
              "  method string [string()]\n"
              "  method option [option()]\n"
              "  method text [text()]\n"
              "  method new [new()]\n"
              "  method switch [switch()]");
    // Outside a class body, or in a field's value, such names still name
    // nothing.
    EXPECT_EQ(tree("function f() { delete(x); }\ndefault(1);"), "fn f [f()]");
    const Parse p = parse(QStringLiteral("class A { count = String(1); }"));
    EXPECT_EQ(find(p.items, QStringLiteral("String")), nullptr);
}

TEST(JsItems, NamesThatAreNotSymbolsAddNothing)
{
    struct Case {
        const char *text;
        const char *tree;
    } cases[] = {
        {"document.title = 'x'; window.foo = 1; Math.x = 2;", ""},
        {"var 9lives = 1; if (a) { return; }", ""},
        {"var text = 1, event = 2, style = 3;", ""}, // built-in object names
        {"var u = 'see https://example.org/x y';", "global u"},
        {"var f = new Function('a', 'return a');",
         "global f"}, // "Function" is a name, not the keyword
    };
    for (const Case &c : cases)
        EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST(JsItems, OnlyTheFirstNameOfAConstStatementIsConstant)
{
    EXPECT_EQ(tree("const a = 1, b = 2; let c;"), "global a const\n"
                                                  "global b\n"
                                                  "global c");
}

TEST(JsItems, UseBeforeDeclarationIsReplacedByTheDeclaration)
{
    EXPECT_EQ(tree("var b = a.c; var a;", true), "global b\n"
                                                 "global a\n"
                                                 "  prop c ref");
    // Without references the use of c goes too.
    EXPECT_EQ(tree("var b = a.c; var a;"), "global b\n"
                                           "global a");
}

TEST(JsItems, DeclarationsStayInTheirOwnScope)
{
    // Two functions with a parameter of the same name each keep theirs; two
    // inner functions of the same name each belong to their own outer one.
    EXPECT_EQ(tree("function a(x) { function helper() {} } function b(x) { function helper() {} }"),
              "fn a [a(x)]\n"
              "  param x\n"
              "  fn helper [helper()]\n"
              "fn b [b(x)]\n"
              "  param x\n"
              "  fn helper [helper()]");
    // Uses find the declaration in an enclosing scope and add nothing.
    EXPECT_EQ(tree("function f(opts) { var n = 1; function g() { n = opts; } }", true),
              "fn f [f(opts)]\n"
              "  param opts\n"
              "  local n\n"
              "  fn g [g()]");
}

TEST(JsItems, CompressedCodeKeepsItsStructure)
{
    EXPECT_EQ(tree("!function(e,t){var n=1;e.a=n,e.b=t}(window);"), "fn function [function(e, t)]\n"
                                                                    "  param e\n"
                                                                    "    prop a\n"
                                                                    "    prop b\n"
                                                                    "  param t\n"
                                                                    "  local n");
    // The last word of a comment before a function expression does not name it.
    EXPECT_EQ(tree("function make(f) {\n  // returns the bound element\n  return function(x) { "
                   "return x; };\n}"),
              "fn make [make(f)]\n"
              "  param f\n"
              "  fn function [function(x)]\n"
              "    param x");
}

TEST(JsItems, RegularExpressionsAndDivisions)
{
    // A brace inside a regular expression must not open a block; a division
    // must not start one that swallows the rest of the line.
    struct Case {
        const char *text;
        int depthAtEnd;
    } cases[] = {
        {"var r = /}/g; function f() {}", 0},
        {"var r = /[/{]/; function f() {}", 0},
        {"var d = a / b / c; function f() {}", 0},
        {"var d = (a + b) / 2 / {x: 1}.x; function f() {}", 0},
        {"var d = arr[i] / 2; function f() { }", 0},
        {"x /= 2; function f() {}", 0},
        {"function g(s) { return /{/.test(s); } function f() {}", 0},
        {"var r = /a\\/{/; function f() {}", 0},
        {"var s = '}{'; var t = \"{\"; var u = `}${ {a: 1}.a }{`; function f() {}", 0},
        // A name that ends in a letter beyond ASCII divides too.
        {"var half = caf\u00e9 / 2; function f() {}", 0},
        {"var q = gr\u00f6\u00dfe / 2 / \u00f1; function f() {}", 0},
    };
    for (const Case &c : cases) {
        const Parse p = parse(QString::fromUtf8(c.text), false, false, QString(), 1 << 30);
        EXPECT_EQ(p.caret, c.depthAtEnd) << c.text;
        const TJsItem *f = find(p.items, QStringLiteral("f"));
        ASSERT_NE(f, nullptr) << c.text;
        EXPECT_EQ(f->ItemType, jitFunction) << c.text;
        EXPECT_EQ(f->CodeLevel, 0) << c.text;
        bool topLevel = false;
        for (const auto &i : p.items)
            topLevel = topLevel || i.get() == f;
        EXPECT_TRUE(topLevel) << c.text;
    }
}

TEST(JsItems, CaretLevelIsTheBraceDepthAtThePosition)
{
    const QString text = QStringLiteral("a(); function f() { if (x) { y(); } z(); }");
    const struct {
        const char *before;
        int level;
    } cases[] = {{"a()", 0}, {"if", 1}, {"y()", 2}, {"z()", 1}};
    for (const auto &c : cases) {
        const int pos = text.indexOf(QLatin1String(c.before)) + 1;
        EXPECT_EQ(parse(text, false, false, QString(), pos).caret, c.level) << c.before;
    }
    // Past the end: the depth where the text ends.
    EXPECT_EQ(parse(QStringLiteral("function f() { {"), false, false, QString(), 1000).caret, 2);
}

TEST(JsItems, JsxIsSteppedOverWhole)
{
    const char *text =
        "function List(props) {\n"
        "  return <ul className=\"list\">{props.items.map(i => <li key={i}>{i}</li>)}</ul>;\n"
        "}\n"
        "var less = a < b;\n"
        "function after() {}";
    EXPECT_EQ(tree(text, true), "fn List [List(props)]\n"
                                "  param props\n"
                                "global less\n"
                                "global a ref\n"
                                "fn after [after()]");
    // A comparison after a value is never taken for markup.
    EXPECT_EQ(tree("if (f(x) <div> 2) { g(); } function h() {}"), "fn h [h()]");
}

TEST(JsItems, TemplateLiteralsAreSteppedOverWhole)
{
    EXPECT_EQ(tree("var s = `it's ${a + `{`} {`; function h() { var x; }"), "global s\n"
                                                                            "fn h [h()]\n"
                                                                            "  local x");
}

TEST(JsItems, ModulesResolveBesideTheDocumentOnly)
{
    const QString app = kJsProject + QStringLiteral("/app.js");
    const QString text = readFile(app);
    ASSERT_FALSE(text.isEmpty());
    // The working folder must play no part: make it a folder where the
    // relative names would resolve.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(kJsProject));
    const Parse beside = parse(text, true, false, app);
    const Parse nowhere = parse(text, true, false, QString());
    const Parse relative = parse(text, true, false, QStringLiteral("app.js"));
    QDir::setCurrent(before);

    QStringList modules;
    for (const auto &i : beside.items)
        if (i->ItemType == jitExternal)
            modules << QStringLiteral("%1 %2").arg(
                i->Text, QString(i->Name).replace(kJsProject, QStringLiteral("~")));
    const QStringList expected = {
        QStringLiteral("require() ~/lib/util.js"),
        QStringLiteral("require() ~/Lib/Widget.js"),
        QStringLiteral("require() ~/node_modules/leftpad.js"),
        QStringLiteral("require() ~/node_modules/pkg/index.js"),
        QStringLiteral("require() ~/helpers/index.js"),
        QStringLiteral("require() ~/shared.js"), // beside the document before node_modules
        QStringLiteral("require() ./lib/missing"),
        QStringLiteral("require() ./lib/Util"), // names keep their case
        QStringLiteral("import ~/Lib/Widget.js"),
        QStringLiteral("import ~/lib/util.js"),
        QStringLiteral("import() ~/node_modules/pkg/index.js"),
    };
    EXPECT_EQ(modules, expected);
    const TJsItem *first = beside.items[1].get();
    EXPECT_EQ(first->Start, text.indexOf(QLatin1String("require")) + 1);
    EXPECT_FALSE(first->IsRef);

    for (const Parse *p : {&nowhere, &relative})
        for (const auto &i : p->items)
            if (i->ItemType == jitExternal) {
                EXPECT_FALSE(i->Name.startsWith(u'/')) << i->Name.toStdString();
            }
}

TEST(JsItems, PageScriptBlocks)
{
    const QString page =
        QStringLiteral("<html><head><script src=\"Lib/App.js\"></script>\n"
                       "<script type=\"module\">function modFn() {}</script>\n"
                       "<script>function pageFn(a) { var x; }</script>\n"
                       "<!-- <script>function hidden() {}</script> -->\n"
                       "<p>function notCode() {}</p>\n"
                       "<?php echo '<script>function php() {}</script>'; ?>\n"
                       "<SCRIPT TYPE=\"text/javascript\">var q = 1;</SCRIPT></head></html>");
    const Parse p = parse(page, false, true, QStringLiteral("/site/index.html"));
    EXPECT_EQ(treeOf(p.items), "ext Lib/App.js\n"
                               "fn modFn [modFn()]\n"
                               "fn pageFn [pageFn(a)]\n"
                               "  param a\n"
                               "  local x\n"
                               "global q");
    EXPECT_EQ(p.items[0]->Start, page.indexOf(QLatin1String("Lib/App.js")) + 1);
    // The same text as a script gives other items: the markup is not skipped.
    EXPECT_NE(treeOf(parse(page).items), treeOf(p.items));
}

// A module script, inline or with a source, is JavaScript as any other.
TEST(JsItems, ModuleScriptsOfAPage)
{
    const Parse p =
        parse(QStringLiteral("<script type=\"module\" src=\"app.mjs\"></script>\n"
                             "<script type=\"MODULE\">export function go() {}</script>\n"
                             "<script type=\"text/template\">function no() {}</script>"),
              false, true);
    EXPECT_EQ(treeOf(p.items), "ext app.mjs\n"
                               "fn go [go()]");
}

// Names are letters of any script, not ASCII only.
TEST(JsItems, NamesBeyondAscii)
{
    EXPECT_EQ(tree("function ñame(größe) { var été = größe / 2; }\n"
                   "class Ärger { méthode() {} }\n"
                   "const 名前 = 1;"),
              "fn ñame [ñame(größe)]\n"
              "  param größe\n"
              "  local été\n"
              "class Ärger [Ärger()]\n"
              "  method méthode [méthode()]\n"
              "global 名前 const");
}

// A decorator is no method: its arguments are passed over, and the member it
// decorates is read, a field as a property of the class.
TEST(JsItems, DecoratorsMarkTheMembersAfterThem)
{
    EXPECT_EQ(tree("@Component({ selector: 'app-x', template: '<p>(</p>' })\n"
                   "class Comp {\n"
                   "  @Input() name;\n"
                   "  @Input('alias') other: string;\n"
                   "  @HostListener('click', ['$event']) onClick(e) {}\n"
                   "  @ViewChild(Ref)\n"
                   "  ref;\n"
                   "  render() {}\n"
                   "}"),
              "class Comp [Comp()]\n"
              "  prop name\n"
              "  prop other\n"
              "  method onClick [onClick(e)]\n"
              "    param e\n"
              "  prop ref\n"
              "  method render [render()]");
}

TEST(JsItems, ItemLimits)
{
    QString many;
    for (int i = 0; i < 700; ++i)
        many += QStringLiteral("function f%1() {}\n").arg(i);
    const Parse top = parse(many);
    ASSERT_EQ(top.items.size(), 600u);
    EXPECT_EQ(top.items.back()->Name, QStringLiteral("f599"));

    QString wide = QStringLiteral("function big() {\n");
    for (int i = 0; i < 400; ++i)
        wide += QStringLiteral("  var v%1 = 1;\n").arg(i);
    // Beyond the limit the locals of a full function are still locals: an
    // assignment to one must not make a global of the file.
    wide += QStringLiteral("  function late(p) { var result = 1; result.x = p; v399 = 2; }\n}\n");
    const Parse full = parse(wide);
    ASSERT_EQ(full.items.size(), 1u);
    EXPECT_EQ(full.items[0]->Childs.size(), 300u);
    EXPECT_EQ(countItems(full.items), 301);
}

TEST(JsItems, ReferencesAreKeptOnRequest)
{
    const char *text = "function f() { g(); h.k(); }";
    // An undeclared name is a global of the file, wherever it is used.
    EXPECT_EQ(tree(text, true), "fn f [f()]\n"
                                "  fn g [g()] ref\n"
                                "global h ref\n"
                                "  method k [h.k()] ref");
    EXPECT_EQ(tree(text, false), "fn f [f()]");
}

TEST(JsItems, DeepAndUnusualTextsEndQuickly)
{
    QString deep;
    for (int i = 0; i < 3000; ++i)
        deep += QStringLiteral("function f%1(a) { var v = a; ").arg(i);
    Parse p = parse(deep);
    int depth = 0;
    for (const TJsItem *i = p.items.empty() ? nullptr : p.items[0].get(); i;
         i = i->Childs.empty() ? nullptr : i->Childs.back().get())
        ++depth;
    EXPECT_EQ(depth, 3001); // the innermost function's local ends the chain

    // A tree far deeper than any stack is released without recursion.
    TPArrJsItems chain;
    TPArrJsItems *level = &chain;
    for (int i = 0; i < 200000; ++i) {
        level->push_back(std::make_unique<TJsItem>());
        level = &level->back()->Childs;
    }
    FreeJsItems(chain);
    EXPECT_TRUE(chain.empty());

    // Markup read as a script: every "<" could open an element, but none is
    // read more than a bounded number of times, and what follows is found.
    for (const QString &markup :
         {QStringLiteral("<div>").repeated(100000) + QStringLiteral("</div>").repeated(100000),
          QStringLiteral("return <div>").repeated(20000) + QStringLiteral("</div>").repeated(20000),
          QStringLiteral("<div><span>x</span>").repeated(50000)}) {
        const Parse m = parse(markup + QStringLiteral("\nfunction after() {}"));
        ASSERT_EQ(m.items.size(), 1u);
        EXPECT_EQ(m.items[0]->Name, QStringLiteral("after"));
    }

    for (const char *odd : {"", "(", "{{{{", "}}}}", "'unclosed", "/* open", "var", "function",
                            "class", "import", "a = ", "x.", "<div", "`${", "require(", "=>"}) {
        const Parse q = parse(QString::fromUtf8(odd), true);
        EXPECT_LE(countItems(q.items), 2) << odd;
    }
}

TEST(JsItems, ParsesRunSideBySideOnThreads)
{
    const QString app = kJsProject + QStringLiteral("/app.js");
    QString text = readFile(app);
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral(
                    "var o%1 = { a: 1, m: function(x) { this.y = x; } };\n"
                    "class C%1 { constructor(p) { this.p = p; } run() { return <b>{q}</b>; } }\n"
                    "o%1.m.call(null, /re{/g);\n")
                    .arg(i);
    const std::string expected = treeOf(parse(text, true, false, app).items);
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const std::string r = treeOf(parse(text, true, false, app).items);
                if (round == 0 || r != expected)
                    results[size_t(t)] = r;
            }
        });
    for (auto &t : threads)
        t.join();
    for (const std::string &r : results)
        EXPECT_EQ(r, expected);
}
