/*
 * Drives the PHP scanner with short source texts and compares the items it returns with expected
 * listings. The outline helper runs the plain parse, while lookup runs the parse that also
 * collects parameters, searches for the type of one name and follows assignments. Both results can
 * go through describe, which flattens an item list into lines of text. That text leaves out Start
 * and Length, so tests that care about extents compare those fields with posOf, which derives
 * 1-based positions from the same source. Source texts and item lists are local to each test, so
 * the tests can run in any order.
 */
#include "language/langutil_php.h"
#include "language/langutil_phpswitches.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace language;

namespace {

// The enumerator's value is the index into the table, so the strings must stand in the order in
// which TPhpItemType declares its values. A new enumerator needs its string at the same place, or
// the names behind it shift and the listings below no longer match.
const char *kindName(TPhpItemType t)
{
    static const char *names[] = {"include", "require", "class", "function", "var",  "prop",
                                  "const",   "text",    "ns",    "fnalias",  "alias"};
    return names[t];
}

// One line per item: kind, name, and the fields that are set.
std::string describe(const TPhpItems &items)
{
    // Unset fields are left out, so an unexpected field makes a listing differ just as a missing
    // one does. The scope is printed as its enum number; in the listings below 1 stands for
    // private, 2 public, 3 protected, 4 abstract, 5 final, 6 trait and 7 interface. Renumbering
    // the enum therefore changes the expected texts.
    QStringList out;
    for (const TPhpItem &i : items) {
        QString s = QStringLiteral("%1 %2").arg(QLatin1String(kindName(i.ItemType)), i.Name);
        if (i.ItemScope != pscUnknown)
            s += QStringLiteral(" scope=%1").arg(int(i.ItemScope));
        if (i.isStatic)
            s += QStringLiteral(" static");
        if (!i.ClassName.isEmpty())
            s += QStringLiteral(" in=") + i.ClassName;
        if (!i.ClassExtends.isEmpty())
            s += QStringLiteral(" extends=") + i.ClassExtends;
        if (!i.Returns.isEmpty())
            s += QStringLiteral(" returns=") + i.Returns;
        if (!i.Contents.isEmpty())
            s += QStringLiteral(" contents=") + i.Contents;
        if (!i.Description.isEmpty())
            s += QStringLiteral(" desc=") + i.Description;
        out << s;
    }
    return out.join(u'\n').toStdString();
}

// The third argument of ParsePhpItems, false here, asks for grouping of occurrences. Without it a
// variable used twice gives two items, as $count does in MemberOrderAndLengths; GroupOccurrences
// passes true.
TPhpItems outline(const QString &text, bool variables = false)
{
    TPhpItems items;
    ParsePhpItems(text, variables, false, items);
    return items;
}

std::string parse(const char *text, bool variables = false)
{
    return describe(outline(QString::fromUtf8(text), variables));
}

// The scanner returns two results: the item list, and in found the class or type name it
// determined for the name searched. When nothing matched, found is empty.
struct Lookup {
    TPhpItems items;
    QString found;
};

// The parse of the member lookup: every variable and parameter, type search
// and assignment chains.
Lookup lookup(const QString &text, const QString &searchName, int caret = -1, int mode = 1)
{
    Lookup r;
    // The name searched is passed without its "$", while the items keep it: a search for "a"
    // concerns the item "$a". The default caret of -1 still resolves assignments, as
    // ResolvedAssignments shows; tests that depend on the caret pass their own.
    ParsePhpSource(text, true, false, true, true, true, caret, searchName, r.found, mode, r.items);
    return r;
}

// Each round searches from one character past the last hit, and the final 0-based index is raised
// by one because Start counts from 1. In "<?php $a = 1; $b = $a;" the first "$a" gives 7 and the
// second 20. A needle that does not occur gives 0, which TypeSearchAtNew makes use of.
int posOf(const QString &text, const char *needle, int nth = 1)
{
    int at = -1;
    for (int i = 0; i < nth; ++i)
        at = int(text.indexOf(QLatin1String(needle), at + 1));
    return at + 1;
}

// Returns the first match, or null when there is none. The pointer leads into the list passed in,
// so that list must outlive it and stay unchanged; a call on a temporary lookup result would leave
// it dangling. Variable and property names include the "$".
const TPhpItem *find(const TPhpItems &items, const char *name, TPhpItemType kind)
{
    for (const TPhpItem &i : items)
        if (i.Name == QLatin1String(name) && i.ItemType == kind)
            return &i;
    return nullptr;
}

} // namespace

// --- the outline -----------------------------------------------------------------

TEST(PhpParser, TextWithoutPhpOpening)
{
    EXPECT_EQ(parse(""), "");
    EXPECT_EQ(parse("<html><body>class Foo {}</body></html>"), "");
    // Without "<?" only the last character is looked at.
    EXPECT_EQ(parse("plain text ending in $x", true), "");
    EXPECT_EQ(parse("function f() {} $", true), "");
}

TEST(PhpParser, AbstractClassWithDocComment)
{
    // Of the doc comment only the first text line becomes the Description; the second line and the
    // @author tag are dropped.
    const QString text = QStringLiteral("<?php\n"
                                        "/**\n"
                                        " * Stores orders.\n"
                                        " * Second line.\n"
                                        " * @author someone\n"
                                        " */\n"
                                        "abstract class Repo {\n"
                                        "}\n");
    const TPhpItems items = outline(text);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].ItemType, pitClass);
    EXPECT_EQ(items[0].Name, QStringLiteral("Repo"));
    EXPECT_EQ(items[0].ItemScope, pscAbstract);
    EXPECT_EQ(items[0].Description, QStringLiteral("Stores orders."));
    // Start is the position of the word "class", so the modifier "abstract" lies before the item
    // and is known only through its scope.
    EXPECT_EQ(items[0].Start, posOf(text, "class"));
    // Start plus Length is the position just past the closing brace. lastIndexOf is 0-based, so
    // one step converts it to a position and the second moves past the brace, hence the 2.
    EXPECT_EQ(items[0].Length, text.lastIndexOf(u'}') + 2 - items[0].Start);

    // The flavours of a class item, and a one-line doc comment is no doc comment.
    EXPECT_EQ(parse("<?php final class A {}\n"
                    "final readonly class B {}\n"
                    "interface C {}\n"
                    "trait D {}\n"
                    "enum E {}\n"
                    "/** Not read. */\n"
                    "class F {}"),
              "class A scope=5\nclass B scope=5\nclass C scope=7\nclass D scope=6\nclass E\n"
              "class F");
}

TEST(PhpParser, ParentAndTraitsAreQualified)
{
    // ClassExtends is a comma-separated list with the parent first and the used traits after it.
    // Each name is resolved: Base and HasName through their imports, User through the current
    // namespace, and \Other\SoftDeletes by dropping its leading backslash. The parent of an
    // interface is not recorded, so Shape has no extends entry.
    EXPECT_EQ(parse("<?php\n"
                    "namespace App\\Models;\n"
                    "use Illuminate\\Database\\Eloquent\\Model as Base;\n"
                    "use App\\Concerns\\HasName;\n"
                    "class User extends Base {\n"
                    "    use HasName, \\Other\\SoftDeletes;\n"
                    "}\n"
                    "class Admin extends User {}\n"
                    "interface Shape extends Countable {}\n"),
              "alias Base contents=Illuminate\\Database\\Eloquent\\Model\n"
              "alias HasName contents=App\\Concerns\\HasName\n"
              "class App\\Models\\User "
              "extends=Illuminate\\Database\\Eloquent\\Model,App\\Concerns\\HasName,"
              "Other\\SoftDeletes\n"
              "class App\\Models\\Admin extends=App\\Models\\User\n"
              "class App\\Models\\Shape scope=7");
}

// A trait conflict block is a block: the braces after `use` still count.
TEST(PhpParser, TraitConflictBlock)
{
    // Without a parent the list still keeps the parent's place, so it begins with a comma:
    // ",T1,T2". Code that splits it must expect an empty first entry. If the conflict block's
    // closing brace were taken for the class's own, after would lose its class.
    EXPECT_EQ(parse("<?php class A {\n"
                    "  use T1, T2 { T1::hello insteadof T2; T2::hello as protected hi; }\n"
                    "  public function after() {}\n"
                    "}\n"
                    "function outside() {}"),
              "class A extends=,T1,T2\n"
              "function after scope=2 in=A contents=after ()\n"
              "function outside contents=outside ()");
}

TEST(PhpParser, MemberOrderAndLengths)
{
    const QString text =
        QStringLiteral("<?php\n"
                       "class Cart {\n"
                       "    const LIMIT = 10;\n"
                       "    public function add($item) {\n"
                       "        $count = 1;\n"
                       "        if ($item) { $count++; }\n"
                       "    }\n"
                       "    private $items = [];\n"
                       "    protected static function make(): self { return new self; }\n"
                       "    public static $shared;\n"
                       "}\n"
                       "$cart = new Cart;\n");
    const TPhpItems items = outline(text, true);
    // Members are listed by kind, not by place in the text: constants, then properties, then
    // methods, so $items precedes add although it is declared later. The variables used in method
    // bodies follow and carry the class name. The $item among them comes from the condition in the
    // body, as declared parameters add no item here. A class with a static member is itself marked
    // static, as Cart is.
    EXPECT_EQ(describe(items),
              "class Cart static\n"
              "const LIMIT in=Cart\n"
              "prop $items scope=1 in=Cart\n"
              "prop $shared scope=2 static in=Cart\n"
              "function add scope=2 in=Cart contents=add ($item)\n"
              "function make scope=3 static in=Cart returns=self contents=make ()\n"
              "var $count in=Cart\n"
              "var $item in=Cart\n"
              "var $count in=Cart\n"
              "var $cart");
    const TPhpItem &cls = items[0];
    EXPECT_EQ(cls.Start, posOf(text, "class"));
    EXPECT_EQ(cls.Start + cls.Length, posOf(text, "}\n$cart") + 1);
    const TPhpItem &add = items[4];
    // A method starts at the word "function", behind its modifiers, as a class starts at "class".
    EXPECT_EQ(add.Start, posOf(text, "function add"));
    // The needle begins with four spaces, so the brace is at offset 4 and the position just past
    // it at offset 5. The inner block of the if closes earlier and must not end the method.
    EXPECT_EQ(add.Start + add.Length, posOf(text, "    }\n    private") + 5);
    const TPhpItem &make = items[5];
    // The return type stands between the parameter list and the body, and must not keep the method
    // from finding its closing brace.
    EXPECT_EQ(make.Start + make.Length, posOf(text, "}\n    public static") + 1);
    // A variable's length is its name's.
    EXPECT_EQ(items[2].Length, 6);
    EXPECT_EQ(items[2].Start, posOf(text, "$items"));
}

// Interface and abstract methods have no body; the methods after them still
// get their own lengths.
TEST(PhpParser, MethodsWithoutBody)
{
    const QString text = QStringLiteral("<?php abstract class A {\n"
                                        "  abstract protected function one(int $a): int;\n"
                                        "  public function two() { return 2; }\n"
                                        "  public $after;\n"
                                        "}\n");
    const TPhpItems items = outline(text);
    EXPECT_EQ(describe(items), "class A scope=4\n"
                               "prop $after scope=2 in=A\n"
                               "function one scope=3 in=A returns=int contents=one (int $a)\n"
                               "function two scope=2 in=A contents=two ()");
    // A declaration that ends in a semicolon gets length 0. The length of two, checked next, shows
    // that the closing brace goes to the method that opened the body and not to the abstract one
    // before it.
    EXPECT_EQ(items[2].Length, 0);
    EXPECT_EQ(items[3].Start + items[3].Length, posOf(text, "2; }") + 4);
}

TEST(PhpParser, KeywordBoundaries)
{
    // "function" after a parenthesis or at the very start is no keyword; so is
    // a word that contains "fn", "class" or "use".
    EXPECT_EQ(parse("function a() {}"), "");
    // Written directly after "(", the closure is passed over. With a space between, as in the next
    // case, it is listed as a function with an empty name, which explains the two spaces in the
    // expected line.
    EXPECT_EQ(parse("<?php $f = array_map(function ($x) { return $x; }, $list);"), "");
    EXPECT_EQ(parse("<?php $f = array_map( function ($x) { return $x; }, $list);"),
              "function  contents= ($x)");
    // The closure directly after "(" is no function here, so its $x counts as an ordinary
    // variable. The same goes for $a after myfn, where "fn" is only the end of a longer name.
    EXPECT_EQ(parse("<?php call(function($x) {}); $fnord = 1; $fn = fn_x(); myfn ($a);", true),
              "var $x\nvar $fnord\nvar $fn\nvar $a");
    EXPECT_EQ(parse("<?php $user = $this->class; $cause = Foo::class; reuse ($x);"), "");
    // "$namespace = ..." is no namespace statement.
    EXPECT_EQ(parse("<?php namespace App; $namespace = 'x'; function f() {}"),
              "function App\\f contents=f ()");
}

// A member whose type begins with a keyword (class, const, include, require)
// keeps its modifiers.
TEST(PhpParser, TypesThatBeginWithKeywords)
{
    // The leading "?" of a nullable type is dropped, so ?RequestStack is stored as RequestStack. A
    // property declared with var keeps an unknown scope and prints none. The word "const" in
    // "public const X" must not leave its modifier behind for the next member, nor lose the one
    // $afterConst has itself.
    EXPECT_EQ(parse("<?php class A {\n"
                    "  private ClassMetadata $class;\n"
                    "  protected Constraint $constraint;\n"
                    "  public ?RequestStack $requests;\n"
                    "  public readonly IncludeList $list;\n"
                    "  private LoggerInterface $logger;\n"
                    "  protected ?CacheItemPoolInterface $cache = null;\n"
                    "  var $old;\n"
                    "  static public function make() {}\n"
                    "  public const X = 1;\n"
                    "  public $afterConst;\n"
                    "}"),
              "class A static\n"
              "const X in=A\n"
              "prop $class scope=1 in=A returns=ClassMetadata\n"
              "prop $constraint scope=3 in=A returns=Constraint\n"
              "prop $requests scope=2 in=A returns=RequestStack\n"
              "prop $list scope=2 in=A returns=IncludeList\n"
              "prop $logger scope=1 in=A returns=LoggerInterface\n"
              "prop $cache scope=3 in=A returns=CacheItemPoolInterface\n"
              "prop $old in=A\n"
              "prop $afterConst scope=2 in=A\n"
              "function make scope=2 static in=A contents=make ()");
}

// Every property of a declaration list, and properties whose only modifier
// is static or readonly, with the modifiers and type of the declaration.
TEST(PhpParser, PropertyDeclarationShapes)
{
    // The expected string joins the properties with "|", each as name, scope number, static flag
    // and type. A declaration with just static or readonly counts as public, scope 2, whereas var
    // leaves the scope unset. Commas separate names only at the outer level: those in [1, 2], in
    // f(1, 2) and in the quoted 'x, $no' start no new property.
    const struct {
        const char *body;
        const char *properties;
    } cases[] = {
        {"public $a = null, $b = null;", "$a scope=2|$b scope=2"},
        {"var $v1, $v2;", "$v1|$v2"},
        {"protected static ?int $x = 1, $y = 2;", "$x scope=3 static int|$y scope=3 static int"},
        {"private $list = [1, 2], $map = ['a' => f(1, 2)], $s = 'x, $no';",
         "$list scope=1|$map scope=1|$s scope=1"},
        {"public $first, // a comment\n    /* another */ $second;",
         "$first scope=2|$second scope=2"},
        {"static $cache;", "$cache scope=2 static"},
        {"static $one = 1, $two;", "$one scope=2 static|$two scope=2 static"},
        {"static array $table = [];", "$table scope=2 static array"},
        {"readonly int $id;", "$id scope=2 int"},
        {"static private $hidden;", "$hidden scope=1 static"},
        // No property: a static method, a static call, a static local.
        {"static function make() { static $calls = 0; return static::x($calls); }", ""},
        {"public function f() { $a = 1; } public $after;", "$after scope=2"},
    };
    for (const auto &c : cases) {
        TPhpItems items;
        ParsePhpItems(QStringLiteral("<?php class C {\n    %1\n}\n").arg(QLatin1String(c.body)),
                      false, false, items);
        QStringList properties;
        // Only properties are compared, so the methods in the last two bodies may be listed
        // freely. What matters there is that the static local $calls and the local $a do not
        // appear among the properties.
        for (const TPhpItem &i : std::as_const(items)) {
            if (i.ItemType != pitProperty)
                continue;
            QString s = i.Name;
            if (i.ItemScope != pscUnknown)
                s += QStringLiteral(" scope=%1").arg(int(i.ItemScope));
            if (i.isStatic)
                s += QStringLiteral(" static");
            if (!i.Returns.isEmpty())
                s += u' ' + i.Returns;
            EXPECT_EQ(i.ClassName, QStringLiteral("C")) << c.body;
            properties << s;
        }
        EXPECT_EQ(properties.join(u'|').toStdString(), c.properties) << c.body;
    }
    // Each name of a list starts at its own "$".
    const QString text = QStringLiteral("<?php class C { public $a = 1, $bb; }");
    const TPhpItems items = outline(text);
    // The three items are the class, $a and $bb. The second name must not take over the start of
    // the declaration, since its length of 3 covers "$bb" alone.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2].Start, posOf(text, "$bb"));
    EXPECT_EQ(items[2].Length, 3);
}

// A function declared inside a method is no method of the class; a word that
// merely begins with "function" (FunctionLike) opens no function.
TEST(PhpParser, FunctionsInsideMethods)
{
    // The named function helper carries no class and is listed ahead of the members, while the
    // closure passed to usort keeps in=A with an empty name. The static $count after run must
    // again be seen as a member, which needs the brace depth to be back at class level. A method
    // without a modifier, like plain, has no scope set.
    EXPECT_EQ(parse("<?php class A implements FunctionLike {\n"
                    "  public function run() {\n"
                    "    function helper($x) {}\n"
                    "    usort($a, function ($x, $y) {});\n"
                    "  }\n"
                    "  static $count;\n"
                    "  function plain() {}\n"
                    "}\n"),
              "class A static\n"
              "function helper contents=helper ($x)\n"
              "prop $count scope=2 static in=A\n"
              "function run scope=2 in=A contents=run ()\n"
              "function  in=A contents= ($x, $y)\n"
              "function plain in=A contents=plain ()");
}

TEST(PhpParser, PromotedConstructorParameters)
{
    const QString text = QStringLiteral("<?php class Mailer {\n"
                                        "  public function __construct(\n"
                                        "      private Transport $transport,\n"
                                        "      public readonly ?string $from = null,\n"
                                        "      array $options = [],\n"
                                        "  ) {}\n"
                                        "  public function send(private $notPromoted) {}\n"
                                        "}");
    const TPhpItems items = outline(text);
    // A visibility modifier turns a constructor parameter into a property, so $options, which has
    // none, stays a plain parameter. The rule holds for __construct alone: the private parameter
    // of send adds no property. The parameter list in Contents keeps its line breaks and its
    // trailing comma exactly as written.
    EXPECT_EQ(describe(items),
              "class Mailer\n"
              "prop $transport scope=1 in=Mailer returns=Transport\n"
              "prop $from scope=2 in=Mailer returns=string\n"
              "function __construct scope=2 in=Mailer contents=__construct (\n"
              "      private Transport $transport,\n"
              "      public readonly ?string $from = null,\n"
              "      array $options = [],\n"
              "  )\n"
              "function send scope=2 in=Mailer contents=send (private $notPromoted)");
    EXPECT_EQ(items[1].Start, posOf(text, "$transport"));
    EXPECT_EQ(items[1].Length, 10);

    // The symbol index knows them too: the library scanner's parse.
    TPhpItems scanned;
    QString found;
    // The option values differ from those of outline and the mode is 0, yet promoted properties
    // must still come out, with their type. The check on $options makes sure that the parse does
    // not turn every constructor parameter into a property.
    ParsePhpSource(text, true, false, true, false, false, 1, QString(), found, 0, scanned);
    ASSERT_NE(find(scanned, "$transport", pitProperty), nullptr);
    EXPECT_EQ(find(scanned, "$transport", pitProperty)->Returns, QStringLiteral("Transport"));
    EXPECT_EQ(find(scanned, "$options", pitProperty), nullptr);
}

TEST(PhpParser, StringsCommentsAndHeredocsHideBraces)
{
    // Every brace here that belongs to no code is unbalanced or misplaced, so a single one counted
    // would move a method out of the class or end the class early. The words EOTX and XEOT contain
    // the heredoc label but must not close it, and the indented END must close the nowdoc. If it
    // did not, c and outside would vanish into the string.
    const QString text = QStringLiteral("<?php class A {\n"
                                        "  function a() { $s = \"}{\\\"}\"; $t = '}\\'}'; }\n"
                                        "  // }\n"
                                        "  # }\n"
                                        "  /* } */\n"
                                        "  function b() { $h = <<<EOT\n"
                                        "}} EOTX XEOT\n"
                                        "EOT;\n"
                                        "    $n = <<<'END'\n"
                                        "  } class Fake {}\n"
                                        "  END;\n"
                                        "  }\n"
                                        "  function c() {}\n"
                                        "}\n"
                                        "function outside() {}");
    const TPhpItems items = outline(text);
    EXPECT_EQ(describe(items), "class A\n"
                               "function a in=A contents=a ()\n"
                               "function b in=A contents=b ()\n"
                               "function c in=A contents=c ()\n"
                               "function outside contents=outside ()");
    // The needle starts at the quote that ends the string, so offset 3 is the closing brace and 4
    // is just past it. The escaped quote inside that string must not end it sooner.
    EXPECT_EQ(items[1].Start + items[1].Length, posOf(text, "'; }") + 4);
}

// PHP 8: an attribute may stand on the line of what it marks; what follows
// __halt_compiler(); is data; a heredoc or nowdoc default value may hold braces.
TEST(PhpParser, AttributesHaltCompilerAndHeredocDefaults)
{
    // "#[" opens an attribute and does not hide the rest of its line, while "# " does, together
    // with its brace. The "]" inside the quoted argument must not end the attribute, or act would
    // be misread. An attribute on a parameter remains part of the parameter text in Contents.
    EXPECT_EQ(parse("<?php\n"
                    "#[Route('/x', methods: ['GET'])] class Ctl {\n"
                    "  #[Pure] private int $d;\n"
                    "  #[Inject(\"]\")] public function act(#[SensitiveParameter] $pw) {}\n"
                    "  # a comment } still\n"
                    "}\n"
                    "function after() {}\n"),
              "class Ctl\n"
              "prop $d scope=1 in=Ctl returns=int\n"
              "function act scope=2 in=Ctl contents=act (#[SensitiveParameter] $pw)\n"
              "function after contents=after ()");
    // The text after the halt call holds a function and an unbalanced brace; neither may reach the
    // result.
    EXPECT_EQ(parse("<?php\n"
                    "function real() {}\n"
                    "__halt_compiler();\n"
                    "function fromData() { { }\n"),
              "function real contents=real ()");
    // The parameter list goes on behind the closing label on the same line: "EOT," is followed by
    // the next parameter and "EOT)" by the end of the list. The open brackets within the literals
    // must not count, since otherwise the list would not end there and g and h would be lost.
    // Contents keeps the literals unaltered.
    EXPECT_EQ(
        parse("<?php\n"
              "class A {\n"
              "  function f($a = <<<'EOT'\n"
              "  { ( [\n"
              "  EOT, $b = <<<EOT\n"
              "  } {\n"
              "  EOT) {}\n"
              "  function g() {}\n"
              "}\n"
              "function h() {}\n"),
        "class A\n"
        "function f in=A contents=f ($a = <<<'EOT'\n  { ( [\n  EOT, $b = <<<EOT\n  } {\n  EOT)\n"
        "function g in=A contents=g ()\n"
        "function h contents=h ()");
}

TEST(PhpParser, HtmlWithPhpBlocks)
{
    // The body of head stays open across "?>" and is closed in the next PHP block. The markup in
    // between has an unmatched "{", a "$" name and a function keyword; counting that brace would
    // leave head open and draw the code after it into the function.
    EXPECT_EQ(parse("<html><?php function head() { ?>\n"
                    "<div class=\"x\">{ $notCode function fake() {}</div>\n"
                    "<?php } ?><p>class Nope {}</p><?php $v = 1; ?>",
                    true),
              "function head contents=head ()\nvar $v");
    // A line comment ends at "?>" as PHP ends it: the markup after it is no code.
    EXPECT_EQ(parse("<?php // header ?><p>class Nope { $x }</p>\n"
                    "<?php # it's ?><p>function fake() {}</p><?php $v = 1; ?>",
                    true),
              "var $v");
}

TEST(PhpParser, NamespacesFunctionsAndConstants)
{
    // Names declared with const, function, class or enum take the namespace, while define creates
    // a global name such as LEGACY. An enum case is a constant whose Returns is its own enum, and
    // a case label inside a switch adds nothing. A define is listed only if its name is fixed:
    // "P_$name" and $app . '_DIR' depend on a variable, whereas single quotes keep 'R_$y' literal
    // and "$1" is no variable. In constant lists, nested commas, comments and the ';' string must
    // not end an entry.
    EXPECT_EQ(parse("<?php\n"
                    "namespace Shop\\Util;\n"
                    "const VERSION = '1';\n"
                    "define('LEGACY', 2);\n"
                    "if (!defined('X')) {}\n"
                    "/**\n"
                    " * Formats money.\n"
                    " * @return string the text\n"
                    " */\n"
                    "function money(float $v, string $cur = 'EUR'): ?string {}\n"
                    "function &ref() {}\n"
                    "enum Suit: string {\n"
                    "  case Hearts = 'H';\n"
                    "  case Spades = 'S';\n"
                    "  const Wild = self::Spades;\n"
                    "  public function color(): string { switch ($this) { case self::Hearts: } }\n"
                    "}\n"
                    "class Typed { const string NAME = 'n'; }\n"
                    "class Image {\n"
                    "  public const\n"
                    "    JPEG = IMAGETYPE_JPEG, PNG = f(1, [2, 3]),\n"
                    "    AVIF = 19, // not yet a PHP constant\n"
                    "    BMP = ';';\n"
                    "  public function & changes($e) {}\n"
                    "}\n"
                    "define(\n  'SPREAD', 1);\n"
                    "define($app . '_DIR', 2);\n"
                    "define(\"P_$name\", 3); define(\"Q_{$x}\", 4); define('R_$y', 5);\n"
                    "define(\"COST_$1\", 6);\n"),
              "const Shop\\Util\\VERSION\n"
              "const LEGACY\n"
              "function Shop\\Util\\money returns=string contents=money (float $v, string "
              "$cur = 'EUR') desc=Formats money.\n"
              "function Shop\\Util\\ref contents=ref ()\n"
              "class Shop\\Util\\Suit\n"
              "const Hearts in=Shop\\Util\\Suit returns=Shop\\Util\\Suit\n"
              "const Spades in=Shop\\Util\\Suit returns=Shop\\Util\\Suit\n"
              "const Wild in=Shop\\Util\\Suit\n"
              "function color scope=2 in=Shop\\Util\\Suit returns=string contents=color ()\n"
              "class Shop\\Util\\Typed\n"
              "const NAME in=Shop\\Util\\Typed\n"
              "class Shop\\Util\\Image\n"
              "const JPEG in=Shop\\Util\\Image\n"
              "const PNG in=Shop\\Util\\Image\n"
              "const AVIF in=Shop\\Util\\Image\n"
              "const BMP in=Shop\\Util\\Image\n"
              "function changes scope=2 in=Shop\\Util\\Image contents=changes ($e)\n"
              "const SPREAD\n"
              "const R_$y\n"
              "const COST_$1");
}

// Braced namespaces hold their classes like the plain form.
TEST(PhpParser, BracedNamespaces)
{
    const QString text = QStringLiteral("<?php namespace A {\n"
                                        "  class One { function f() {} }\n"
                                        "  class Two {}\n"
                                        "}\n"
                                        "namespace {\n"
                                        "  function g() {}\n"
                                        "}");
    const TPhpItems items = outline(text);
    // The unnamed namespace block ends the influence of A, so g has no prefix. Class One is
    // checked for its extent as well, because the namespace brace adds a level around it: in "} }"
    // the first brace ends f and the second, at offset 2, ends One.
    EXPECT_EQ(describe(items), "class A\\One\nfunction f in=A\\One contents=f ()\nclass A\\Two\n"
                               "function g contents=g ()");
    EXPECT_EQ(items[0].Start + items[0].Length, posOf(text, "} }") + 3);
}

TEST(PhpParser, IncludesAndRequires)
{
    const QString text = QStringLiteral("<?php\n"
                                        "function f($a) {}\n"
                                        "include 'plain.php';\n"
                                        "require_once(__DIR__ . '/lib/' . \"x.php\");\n"
                                        "include_once dirname(__FILE__) . '/y.php';\n"
                                        "require(\"z.php\") ;\n"
                                        "$included = 1; includeAll();\n");
    const TPhpItems items = outline(text);
    // The _once forms map to the same two kinds. A path that is one quoted literal loses its
    // quotes and any parentheses around it, so require("z.php") gives z.php. A composed expression
    // loses the outer parentheses but is otherwise kept as written, quotes included, and is not
    // evaluated.
    EXPECT_EQ(describe(items), "function f contents=f ($a)\n"
                               "include plain.php\n"
                               "require __DIR__ . '/lib/' . \"x.php\"\n"
                               "include dirname(__FILE__) . '/y.php'\n"
                               "require z.php");
    EXPECT_EQ(items[1].Start, posOf(text, "include"));
    EXPECT_EQ(items[1].Length, 0);
}

// Only the word "as" starts an alias; "as" inside a name is part of it.
TEST(PhpParser, UseImports)
{
    const QString text = QStringLiteral("<?php\n"
                                        "use App\\Base, Lib\\Classes\\Database;\n"
                                        "use Foo\\Bar as Baz, \\Qux\\Alias;\n"
                                        "use function Lib\\has_as as hasAs;\n"
                                        "use const Lib\\MAX_CASES;\n"
                                        "use App\\{Models\\Asset, Cast as C, function assist};\n");
    const TPhpItems items = outline(text);
    EXPECT_EQ(describe(items), "alias Base contents=App\\Base\n"
                               "alias Database contents=Lib\\Classes\\Database\n"
                               "alias Baz contents=Foo\\Bar\n"
                               "alias Alias contents=Qux\\Alias\n"
                               "fnalias hasAs contents=Lib\\has_as\n"
                               "const MAX_CASES contents=Lib\\MAX_CASES\n"
                               "alias Asset contents=App\\Models\\Asset\n"
                               "alias C contents=App\\Cast\n"
                               "fnalias assist contents=App\\assist");
    // Every clause starts at its "use" and reaches past its separator.
    EXPECT_EQ(items[1].Start, posOf(text, "use"));
    // The second clause still starts at the shared "use". "Database" has 8 letters, so 9 steps
    // lead past the semicolon; for "Baz," below, 4 steps lead past the comma.
    EXPECT_EQ(items[1].Start + items[1].Length, posOf(text, "Database;") + 9);
    EXPECT_EQ(items[2].Start + items[2].Length, posOf(text, "Baz,") + 4);

    // Imports are read only outside classes and functions, and only for the outline.
    TPhpItems scanned;
    QString found;
    ParsePhpSource(text, true, false, true, false, false, 1, QString(), found, 0, scanned);
    EXPECT_EQ(describe(scanned), "");
}

TEST(PhpParser, ResolvePhpNameAndAliases)
{
    // Only the first segment of a name is compared with the aliases, and as a whole: Bar\Sub
    // becomes Foo\Bar\Sub, but Barn does not match Bar and gets the namespace instead. A leading
    // backslash marks a full name, which loses the backslash and is resolved no further. An empty
    // name stays empty and does not turn into the bare namespace.
    TPhpItems items = outline(QStringLiteral("<?php use Foo\\Bar; use Lib\\Long as L;"));
    struct Case {
        const char *name, *ns, *expected;
    } cases[] = {
        {"\\Abs\\Name", "App", "Abs\\Name"},
        {"Bar", "App", "Foo\\Bar"},
        {"Bar\\Sub", "App", "Foo\\Bar\\Sub"},
        {"Barn", "App", "App\\Barn"},
        {"L\\X", "", "Lib\\Long\\X"},
        {"Plain", "", "Plain"},
        {"", "App", ""},
    };
    for (const Case &c : cases) {
        QString name = QLatin1String(c.name);
        ResolvePhpName(name, QLatin1String(c.ns), items);
        EXPECT_EQ(name.toStdString(), c.expected) << c.name;
    }
    QString name = QStringLiteral("Barn");
    // The return value tells whether an alias was applied, so a caller can fall back to the
    // namespace when it is false.
    EXPECT_FALSE(ApplyUseAliases(name, items));
}

TEST(PhpParser, VariablesInsideAndOutsideFunctions)
{
    const char *text = "<?php $global = 1;\n"
                       "function f($p) { $local = 2; $fn = fn($q) => $q + $local; }\n"
                       "static $s;\n"
                       "class C { public function m() { $this->x = $y; return $this; } "
                       "  static $counter; }\n";
    // Library-scanner options: globals only, no locals.
    TPhpItems items;
    QString found;
    ParsePhpSource(QString::fromLatin1(text), true, false, true, false, false, 1, QString(), found,
                   0, items);
    // The static $s stands outside functions and counts as a global, while $local and $fn are left
    // out. The property $counter is a member and is listed whatever is asked about variables.
    EXPECT_EQ(describe(items),
              "var $global\nfunction f contents=f ($p)\nvar $s\nclass C static\n"
              "prop $counter scope=2 static in=C\nfunction m scope=2 in=C contents=m ()");
    // The outline with variables: locals too; $this-> accesses are no variables.
    EXPECT_EQ(parse(text, true),
              "var $global\nfunction f contents=f ($p)\nvar $local\nvar $fn\nvar $q\nvar $local\n"
              "var $s\nclass C static\nprop $counter scope=2 static in=C\n"
              "function m scope=2 in=C contents=m ()\nvar $y in=C\nvar $this in=C");
}

TEST(PhpParser, DocCommentTypes)
{
    // The type is the first word behind the tag, taken as written: the leading backslash and
    // "|null" remain and the words after it are ignored. For items the documented Item[] takes
    // precedence over the declared array. The expected line for $store has no description,
    // although its comment has a summary line.
    EXPECT_EQ(parse("<?php class A {\n"
                    "  /**\n"
                    "   * The store.\n"
                    "   * @var \\App\\Store|null kept here\n"
                    "   */\n"
                    "  private $store;\n"
                    "  /**\n"
                    "   *\t@return Item[] the items\n"
                    "   */\n"
                    "  public function items(): array {}\n"
                    "}"),
              "class A\nprop $store scope=1 in=A returns=\\App\\Store|null\n"
              "function items scope=2 in=A returns=Item[] contents=items ()");
}

// An anonymous class is no declaration: the members around it stay with
// their own class.
// `new class { ... }` is a class of its own: its members are not those of the
// class or function around it, and what follows it still belongs there.
TEST(PhpParser, AnonymousClasses)
{
    const QString text =
        QStringLiteral("<?php namespace App;\n"
                       "class Outer {\n"
                       "  public function make($a) {\n"
                       "    return new class($a, [1]) extends Base implements I { public $p;\n"
                       "      public function inner() { return new class { const K = 1; }; } };\n"
                       "  }\n"
                       "  public function after() {}\n"
                       "}\n"
                       "function f() { return new class { static function g() {} }; }\n"
                       "$x = new class{ public $q; };\n"
                       "function h() {}\n");
    const TPhpItems items = outline(text);
    EXPECT_EQ(describe(items), "class App\\Outer\n"
                               "function make scope=2 in=App\\Outer contents=make ($a)\n"
                               "class class@anonymous extends=App\\Base\n"
                               "prop $p scope=2 in=class@anonymous\n"
                               "function inner scope=2 in=class@anonymous contents=inner ()\n"
                               "class class@anonymous\n"
                               "const K in=class@anonymous\n"
                               "function after scope=2 in=App\\Outer contents=after ()\n"
                               "function App\\f contents=f ()\n"
                               "class class@anonymous static\n"
                               "function g static in=class@anonymous contents=g ()\n"
                               "class class@anonymous\n"
                               "prop $q scope=2 in=class@anonymous\n"
                               "function App\\h contents=h ()");
    // The outer class reaches past the anonymous ones; each of those ends at
    // its own brace.
    EXPECT_EQ(items[0].Start + items[0].Length, posOf(text, "}\nfunction f") + 1);
    EXPECT_EQ(items[2].Start, posOf(text, "class($a"));
    // In "} };" the first brace closes inner and the second, two positions on, closes the
    // anonymous class, so 3 leads past it. The class nested within inner closes just before and
    // must not be taken for this end.
    EXPECT_EQ(items[2].Start + items[2].Length, posOf(text, "} };") + 3);
}

// Code being written: a class whose closing brace is not typed yet keeps its
// members; a parameter list that is not closed ends at the body.
TEST(PhpParser, UnfinishedCode)
{
    // The open list of b ends at the "{" of its body, and Contents keeps what was read, "b ($x,",
    // without a closing parenthesis. The body of b is never closed either, yet c with its modifier
    // is still listed as a method of Draft. This is the state of a text while it is being typed,
    // so earlier members must not disappear.
    EXPECT_EQ(parse("<?php class Draft {\n"
                    "  private $a;\n"
                    "  public function b($x, \n"
                    "  {\n"
                    "  public function c() {\n"),
              "class Draft\nprop $a scope=1 in=Draft\nfunction b scope=2 in=Draft contents=b "
              "($x,\n"
              "function c scope=2 in=Draft contents=c ()");
    // The surplus closing braces must not disturb the depth, or f would no longer count as a
    // top-level function. The string left open at the end runs to the end of the text and adds
    // nothing.
    EXPECT_EQ(parse("<?php } } } function f() {} \"unclosed { string"), "function f contents=f ()");
}

TEST(PhpParser, GroupOccurrences)
{
    const QString text = QStringLiteral("<?php $a = 1; $b = $a; function f() { $a = 2; }");
    TPhpItems items;
    // With grouping on, the further uses of a name are folded into its first item. Occurrs
    // includes that first place too, so $a has three entries and $b, used once, has one. The $a
    // inside f is folded into the global one as well: names are grouped without regard to scope.
    // Functions get no occurrences.
    ParsePhpItems(text, true, true, items);
    ASSERT_EQ(describe(items), "var $a\nvar $b\nfunction f contents=f ()");
    ASSERT_EQ(items[0].Occurrs.size(), 3);
    EXPECT_EQ(items[0].Occurrs[0].Start, posOf(text, "$a"));
    EXPECT_EQ(items[0].Occurrs[1].Start, posOf(text, "$a", 2));
    EXPECT_EQ(items[0].Occurrs[2].Start, posOf(text, "$a", 3));
    EXPECT_EQ(items[1].Occurrs.size(), 1);
    EXPECT_TRUE(items[2].Occurrs.isEmpty());
}

// The parser runs on the library scanner thread and the main thread at once.
TEST(PhpParser, ParsesOnSeveralThreadsAtOnce)
{
    QString text = QStringLiteral("<?php namespace N;\nuse A\\B as C;\n");
    // QString::arg replaces every %1 in the pattern, so a class, its description, its property and
    // its method share a number. Each round of the loop thus adds distinct names, and items mixed
    // up between threads would show in the listing.
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("/**\n * Class %1.\n */\nclass K%1 extends C { use T; "
                               "public function __construct(private int $v%1) {} "
                               "public function m%1(): int { $x = new K%1; return $x->v%1; } }\n")
                    .arg(i);
    // The reference listing is made before any thread starts, so it comes from an undisturbed
    // parse.
    const std::string expected = describe(outline(text, true));
    std::string results[4];
    QList<QThread *> threads;
    // The results and the text are captured by reference and must outlive the threads, which the
    // wait below ensures. The index is captured by value, because the loop changes it while
    // earlier threads may not have run yet. Each thread writes to its own slot, so no lock is
    // needed. The text is only read.
    for (int t = 0; t < 4; ++t)
        threads << QThread::create([&results, &text, t] {
            // The rounds keep the threads busy long enough to overlap; the slot ends up holding
            // the listing of the last round.
            for (int round = 0; round < 5; ++round)
                results[t] = describe(outline(text, true));
        });
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // QThread::create leaves ownership with the caller. A thread object must not be destroyed
        // while it is running, so the wait has to come before the delete. It also makes the
        // results complete before they are compared.
        t->wait();
        delete t;
    }
    for (const std::string &r : results)
        EXPECT_EQ(r, expected);
}

// --- the lookup switches -----------------------------------------------------------

// Mode 2 lists the parameters of the function whose body holds the caret.
TEST(PhpSwitches, ParametersOfTheCaretFunction)
{
    struct Case {
        const char *text; // "|" marks the caret
        const char *params;
    } cases[] = {
        {"<?php function g($z) {}\nfunction f($a, $b) { echo 1; | }\nfunction h($c) {}", "$a $b"},
        // An inner block closed before the caret keeps the function's parameters.
        {"<?php function f($a) { if ($x) { } | }", "$a"},
        // A closure closed before the caret takes its own parameters away.
        {"<?php function f($a) { $g = function ($k) { }; | }", "$a"},
        // Caret outside every function.
        {"<?php function f($a) { }\n| function g($b) { }", ""},
        {"<?php function f($a) { }\n$x = 1; | if ($y) { }", ""},
        // A method of a class.
        {"<?php class A { function m(Foo $p) { | } function n($q) {} }", "$p"},
    };
    for (const Case &c : cases) {
        QString text = QString::fromLatin1(c.text);
        // The position is 1-based, and once the bar is removed it is that of the character that
        // followed the bar. The bar has to go before the parse, since it would otherwise be part
        // of the PHP text.
        const int caret = int(text.indexOf(u'|')) + 1;
        text.remove(caret - 1, 1);
        QString found;
        TPhpItems items;
        ParsePhpSource(text, false, false, false, true, false, caret, QString(), found, 2, items);
        QStringList params;
        // The functions themselves are in the list too, so it is filtered by kind. The $x of an
        // inner condition must not show up, which the expected "$a" in the second case checks.
        for (const TPhpItem &i : items)
            if (i.ItemType == pitVariable)
                params << i.Name;
        EXPECT_EQ(params.join(u' ').toStdString(), c.params) << c.text;
    }
}

TEST(PhpSwitches, ModeOneListsEveryParameter)
{
    const QString text = QStringLiteral("<?php function f(Foo $a, &$b, int ...$rest) {}\n"
                                        "$c = fn(Bar $d) => $d;");
    Lookup r = lookup(text, QStringLiteral("a"), text.size());
    // The item's name leaves out the "&" and the "..." before it, while the type is kept, so int
    // ...$rest gives $rest with int. Unlike in the outline, parameters have items of their own:
    // the first $d is the typed parameter and the second its use behind the arrow. The Contents of
    // $c, "fn()", is the chain read from its assignment, with the arguments removed.
    EXPECT_EQ(describe(r.items),
              "function f contents=f (Foo $a, &$b, int ...$rest)\n"
              "var $a returns=Foo\nvar $b\nvar $rest returns=int\nvar $c contents=fn()\n"
              "var $d returns=Bar\nvar $d");
    EXPECT_EQ(r.found, QStringLiteral("Foo"));
    EXPECT_EQ(r.items[1].Length, 2);
    // The parameter's type counts only when declared before the caret.
    EXPECT_EQ(lookup(text, QStringLiteral("a"), 10).found, QString());
}

TEST(PhpSwitches, TypeSearchAtNew)
{
    // The class name after new is resolved like any other name, through imports, the namespace or
    // a leading backslash. The variable is matched without regard to case, so "x" finds $X, and an
    // assignment to $this->repo answers a search for repo. A return, a comparison with == and a
    // call to newFoo assign no new object. The class found for $this is given without its
    // namespace.
    struct Case {
        const char *text, *search, *found;
    } cases[] = {
        {"<?php namespace App; $x = new Foo;", "x", "App\\Foo"},
        {"<?php $X = new Foo();", "x", "Foo"},
        {"<?php use Lib\\Foo as F; $x = new F;", "x", "Lib\\Foo"},
        {"<?php $x = new \\Abs\\Foo;", "x", "Abs\\Foo"},
        {"<?php class A { function m() { $this->repo = new Repo; } }", "repo", "Repo"},
        {"<?php function f() { return new Foo; }", "x", ""},
        {"<?php $x == new Foo;", "x", ""},
        {"<?php $list[] = new Foo;", "", ""},
        {"<?php $x = newFoo();", "x", ""},
        // The first assignment decides.
        {"<?php $x = new A; $x = new B;", "x", "A"},
        // $this inside a class, once the class is closed around the caret.
        {"<?php namespace N; class Shop { function m() { $this->x; } }", "this", "Shop"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // For texts with "m()" the caret falls just inside that method's header, which the search
        // for $this needs. In the others posOf gives 0 and the caret is 1, before all assignments;
        // they are found all the same, so the search at new does not depend on the caret.
        EXPECT_EQ(lookup(text, QLatin1String(c.search), posOf(text, "m()") + 1).found.toStdString(),
                  c.found)
            << c.text;
    }
    // $this outside the class that holds the caret finds nothing.
    const QString two = QStringLiteral("<?php class A {} class B { }");
    // The caret at the name of the second class selects B and not the earlier A. Five characters
    // past the end of the text, no class holds the caret and the result is empty.
    EXPECT_EQ(lookup(two, QStringLiteral("this"), posOf(two, "B")).found, QStringLiteral("B"));
    EXPECT_EQ(lookup(two, QStringLiteral("this"), two.size() + 5).found, QString());
}

// `$a = $b;` outside classes records the variable copied.
TEST(PhpSwitches, VariableCopies)
{
    struct Case {
        const char *text, *copiedFrom;
    } cases[] = {
        {"<?php $a = $b;", "$b"},  {"<?php $a = &$b ;", "$b"}, {"<?php $a = $b + 1;", ""},
        {"<?php $a = $b->c;", ""}, {"<?php $a = 5;", ""},
    };
    for (const Case &c : cases) {
        // No variable is called zz, so the type search finds nothing and the items show just what
        // the parse recorded.
        const TPhpItems items = lookup(QString::fromLatin1(c.text), QStringLiteral("zz")).items;
        const TPhpItem *a = find(items, "$a", pitVariable);
        ASSERT_NE(a, nullptr) << c.text;
        // For a variable outside classes, ClassName holds the name of the variable copied, not a
        // class. It is set only when the right side is a single variable, with or without "&"; in
        // $b + 1 and $b->c more follows, so it stays empty.
        EXPECT_EQ(a->ClassName.toStdString(), c.copiedFrom) << c.text;
    }
}

TEST(PhpSwitches, AssignmentChains)
{
    struct Case {
        const char *text, *chain;
    } cases[] = {
        {"$a = $b;", "$b"},
        {"$a = $b->getItems();", "$b->getItems()"},
        {"$a = $b ?-> first( 1, f(2), ')' ) -> name;", "$b->first()->name"},
        {"$a = foo($x);", "foo()"},
        {"$a = Foo::create();", "Foo::create()"},
        {"$a = $this->db;", "$this->db"},
        {"$a = new Foo;", ""},
        {"$a == $b;", ""},
        {"$a => $b", ""},
        {"$a >= $b;", ""},
        {"$a .= $b;", ""},
        {"$a = [1];", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // The offset 3 lies behind the two characters of "$a", where the search for the "="
        // begins. The chain is returned in normal form: spaces and arguments are dropped and "?->"
        // becomes "->", so the third case yields $b->first()->name. The ')' in quotes there must
        // not close the argument list. Comparisons, "=>", ".=", new and array literals give an
        // empty chain.
        EXPECT_EQ(ReadAssignmentChain(text, 3).toStdString(), c.chain) << c.text;
    }
}

TEST(PhpSwitches, ResolvedAssignments)
{
    const QString text = QStringLiteral("<?php namespace App;\n"
                                        "$repo = new Repo;\n"
                                        "$items = $repo->getItems();\n"
                                        "$first = $items->first();\n"
                                        "$made = factory();\n"
                                        "$other = $made->build();\n");
    Lookup r = lookup(text, QStringLiteral("first"));
    // The result found stays empty because $first is assigned from a call and not from new. What
    // is known about it is in its Contents instead.
    EXPECT_EQ(r.found, QString());
    // The chain is followed backwards: $first starts at $items, which starts at $repo, whose type
    // is Repo. With the type put in, $items becomes Repo::getItems() and $first becomes
    // Repo::getItems()->first(). The first step after a type is written with "::" and later ones
    // keep "->". The chain of $other is left as read, since $first does not depend on it.
    EXPECT_EQ(describe(r.items), "var $repo returns=Repo\n"
                                 "var $items contents=Repo::getItems()\n"
                                 "var $first contents=Repo::getItems()->first()\n"
                                 "var $made contents=factory()\n"
                                 "var $other contents=$made->build()");
    // Only the chains leading to the name searched are rewritten.
    r = lookup(text, QStringLiteral("other"));
    // For $other the walk ends at $made, whose chain is a function call and has no variable to
    // follow, so factory() takes the place of $made. This time $items is off the path and keeps
    // its unresolved text.
    EXPECT_EQ(find(r.items, "$other", pitVariable)->Contents, QStringLiteral("factory()->build()"));
    EXPECT_EQ(find(r.items, "$items", pitVariable)->Contents, QStringLiteral("$repo->getItems()"));
}

TEST(PhpSwitches, ResolvedPropertyChains)
{
    const QString text = QStringLiteral("<?php class Service {\n"
                                        "  public function __construct(private Db $db) {}\n"
                                        "  function run() { $q = $this->db->query(); }\n"
                                        "}\n");
    Lookup r = lookup(text, QStringLiteral("q"));
    // The promoted constructor parameter supplies the type of the property, and the chain below
    // depends on it: $this->db is replaced by Db, which turns $this->db->query() into Db::query().
    EXPECT_EQ(find(r.items, "$db", pitProperty)->Returns, QStringLiteral("Db"));
    EXPECT_EQ(find(r.items, "$q", pitVariable)->Contents, QStringLiteral("Db::query()"));
}

TEST(PhpSwitches, ResolutionDepthIsBounded)
{
    // A cycle ends at the depth limit and leaves the chains as they were.
    const QString cycle = QStringLiteral("<?php $a = $b->x; $b = $a->y;");
    Lookup r = lookup(cycle, QStringLiteral("a"));
    // Each variable leads to the other, so no type is ever reached. The contents must be the
    // chains as first read, with no partly replaced text left over from the steps taken before the
    // limit.
    EXPECT_EQ(find(r.items, "$a", pitVariable)->Contents, QStringLiteral("$b->x"));
    EXPECT_EQ(find(r.items, "$b", pitVariable)->Contents, QStringLiteral("$a->y"));

    // A chain of 20 copies resolves; one of 21 is beyond the limit.
    auto chainOf = [](int n) {
        QString text = QStringLiteral("<?php $v0 = new Foo;\n");
        for (int i = 1; i <= n; ++i)
            text += QStringLiteral("$v%1 = $v%2->x;\n").arg(i).arg(i - 1);
        return text;
    };
    r = lookup(chainOf(20), QStringLiteral("v20"));
    EXPECT_TRUE(
        find(r.items, "$v20", pitVariable)->Contents.startsWith(QLatin1String("Foo::x->x")));
    // One link more than the limit is enough to keep the type from being reached, and $v21 is then
    // left entirely as written. The two cases fix the bound from both sides, so changing the limit
    // in the parser means changing the 20 and 21 here.
    r = lookup(chainOf(21), QStringLiteral("v21"));
    EXPECT_EQ(find(r.items, "$v21", pitVariable)->Contents, QStringLiteral("$v20->x"));
}
