// PHP member resolution, the PHP caret context and Find Declaration, over a
// small shop project (fixtures/phpproject) highlighted by the shipped PHP
// rules, as the program reads it.

#include "language/php/langutil_phpcontext.h"
#include "language/php/langutil_phpdecl.h"
#include "language/php/langutil_phpmembers.h"

#include "foundation/datafiles.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "language/tests/HighlightedEditor.h"
#include "testing/TestFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace language;

namespace {

// Filled in before main runs, so testDir() has to work during static initialisation. Tests pass
// paths below this folder as the document's own path, and the relative includes in the texts are
// then looked up from there.
const QString kProject = testing_support::testDir() + "/fixtures/phpproject";
// The expected kinds come in two forms: member, variable, identifier, new-class and
// unresolved-chain kinds are compared as kBase plus an offset, while the extends, trait-use and
// use-import kinds are compared bare. A new test has to pick the matching form.
constexpr int kBase = kFindDeclarationBase;

QString fixture(const QString &name)
{
    return kProject + u'/' + name;
}

// Uses EXPECT because ASSERT needs a function returning void. A fixture that cannot be opened
// therefore yields an empty string and the test runs on, so later failures in the same test may
// only be echoes of this one.
QString readFixture(const QString &name)
{
    QFile f(fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Marks the caret in texts that hold "|" of their own (`int|Money`).
constexpr QChar kCaret = QChar(0x2038);

// The caret marker of a text: kCaret when it has one, else "|".
QChar caretMarker(const QString &text)
{
    // A text with both marks keeps each "|" as code, which lets `int|Money` stand in a fixture. A
    // text with neither still gets "|" back.
    return text.contains(kCaret) ? kCaret : QChar(u'|');
}

// The fixture's text with the caret put after the given text (its first
// occurrence, or the nth).
QString withCaretAfter(const QString &text, const QString &marker, int occurrence = 1)
{
    // Starting at -1 makes the first search begin at index 0, and each further search begins one
    // character after the last hit. If a search fails, the index is -1 again: the test is marked
    // failed, but the function still goes on to insert a caret near the start of the text.
    qsizetype at = -1;
    for (int k = 0; k < occurrence; ++k) {
        at = text.indexOf(marker, at + 1);
        EXPECT_GE(at, 0) << marker.toStdString();
    }
    QString t = text;
    // The marker text itself stays in front of the caret: for "total()->", nine characters long
    // and found at index 100, the caret goes in at 109. It is kCaret and not "|", so that
    // caretMarker leaves the union types of the fixture alone.
    t.insert(at + marker.size(), kCaret);
    return t;
}

// What one completion request returned: the kind of position, the word around the caret with its
// 1-based start, the class it resolved to and the items offered. The items are plain copies of the
// result, so checks can run after the editor is gone.
struct Context {
    bool ok = false;
    int kind = 0;
    QString word;
    int wordStart = 0;
    int wordLength = 0;
    QString className;
    QString ns;
    TPhpItems items;

    QStringList names() const
    {
        QStringList n;
        for (const TPhpItem &i : items)
            n << i.Name;
        return n;
    }
    // Counts exact names, case included. Checks for duplicates use this, since contains() on the
    // names would pass for a member listed twice. Declared properties carry their "$" in the name,
    // so "$id" and "id" are different entries.
    int count(const QString &name) const { return int(names().count(name)); }
    // Gives the first item of that name, or null, so callers assert on the pointer before using
    // it. It points into items and dies with the Context.
    const TPhpItem *item(const QString &name) const
    {
        for (const TPhpItem &i : items)
            if (i.Name == name)
                return &i;
        return nullptr;
    }
};

// Runs one completion request on a highlighted editor. docPath decides what can be reached: a
// fixture path lets includes and namespace folders be followed, while "*.php" or an empty string
// suits texts that declare everything themselves. kind is preset to kBase before the call, and ok
// has to be checked by the caller, since a refused request still returns a Context.
Context context(const QString &textWithCaret, const QString &docPath, bool forced = true,
                bool allowIdentifier = true)
{
    HighlightedEditor e("PHPParser", textWithCaret, caretMarker(textWithCaret));
    EXPECT_TRUE(e.Loaded);
    Context c;
    int lineOffset = 0;
    c.kind = kBase;
    c.ok = GetPhpCompletionContext(&e, forced, allowIdentifier, c.word, c.wordStart, c.wordLength,
                                   lineOffset, c.kind, c.items, docPath, nullptr, c.className, c.ns,
                                   true);
    return c;
}

// Passes the fixture's own path along with its text, so relative includes resolve as they would
// for the real file. The request is made with forced and allowIdentifier both true.
Context inFixture(const QString &file, const QString &marker, int occurrence = 1)
{
    return context(withCaretAfter(readFixture(file), marker, occurrence), fixture(file));
}

} // namespace

// --- members ------------------------------------------------------------------

TEST(PhpMembers, ThisInsideAChildClassListsOwnAndInheritedInstanceMembersOnce)
{
    // The caret goes after the first "$this->" of the file, with no word typed behind it, so the
    // filters for instance access are in force.
    const Context c = inFixture("src/Shop.php", "$this->");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, kBase + kPhpMember);
    EXPECT_EQ(c.className, "Shop");
    // save is declared by Shop and by Base: Shop's comes, once.
    EXPECT_EQ(c.count("save"), 1);
    ASSERT_NE(c.item("save"), nullptr);
    EXPECT_EQ(c.item("save")->ClassName, "Shop");
    EXPECT_TRUE(c.item("save")->FilePath.isEmpty()) << "the document's own member";
    // From the parent, read through the include.
    ASSERT_NE(c.item("$id"), nullptr);
    // FilePath tells where a member was read: empty for the document, the included file for the
    // rest. The check compares only the file name, so the form of the folder part does not matter.
    EXPECT_EQ(QFileInfo(c.item("$id")->FilePath).fileName(), "Base.php");
    EXPECT_EQ(c.count("delete"), 1);
    // $this-> reaches private members too, but no static ones.
    for (const char *name : {"audit", "$items", "total"})
        EXPECT_EQ(c.count(name), 1) << name;
    // Statics of both classes are named here, find and $instances from Shop, create and $count
    // from Base, so the filter is checked on inherited members as well as on own ones.
    for (const char *name : {"find", "$instances", "create", "$count"})
        EXPECT_EQ(c.count(name), 0) << name;
}

TEST(PhpMembers, VariableCopiesAreFollowedToTheObjectsClass)
{
    // The copy stands above the assignment that gives $b its class. Going from $a to $b and from
    // there to `new Foo` therefore only works if assignments below the copy are looked at too.
    const QString text = "<?php\n"
                         "class Foo {\n"
                         "    public function bar() {}\n"
                         "}\n"
                         "$a = $b;\n"
                         "$b = new Foo;\n"
                         "$a->|";
    const Context c = context(text, "*.php");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.className, "Foo");
    EXPECT_TRUE(c.names().contains("bar"));

    // A copy that goes round in a circle finds nothing, and ends.
    const Context circle = context("<?php\n$a = $b;\n$b = $a;\n$a->|", "*.php");
    // $a leads to $b and $b back to $a, so the walk has to notice a variable it has already
    // followed or it would not return.
    EXPECT_TRUE(circle.items.isEmpty());
}

// A class the document already gives the variable (a "new", a typed
// parameter) stands when the variable is assigned again from a call whose
// type nothing declares: the fluent `$order = $order->with(...)`. Reading
// that last assignment anyway lost the class and listed nothing.
TEST(PhpMembers, AKnownClassOutlivesAnAssignmentOfUnknownType)
{
    // withNote must stay without a return type. With `: self` or `: Order` the second assignment
    // would have a declared type, and the test would pass even if the earlier class were
    // forgotten.
    const QString order = "<?php\n"
                          "class Order {\n"
                          "    public function total() {}\n"
                          "    public function withNote($n) { return $this; }\n"
                          "}\n";
    for (const QString &code :
         {QString("$order = new Order;\n$order = $order->withNote('x');\n$order->|"),
          QString("function show(Order $order) {\n    $order = $order->withNote('x');\n"
                  "    $order->|\n}")}) {
        const Context c = context(order + code, "*.php");
        ASSERT_TRUE(c.ok) << code.toStdString();
        EXPECT_EQ(c.className, "Order") << code.toStdString();
        EXPECT_TRUE(c.names().contains("total")) << code.toStdString();
    }
}

TEST(PhpMembers, UnionReturnTypesResolveToTheirFirstClass)
{
    // total() is declared `int|Money`: Money it is.
    QString shop = readFixture("src/Shop.php");
    // replace() edits the string in place, which is why the scalar case below reads the fixture
    // afresh. The statement in Shop.php has to match this text exactly: otherwise nothing is
    // replaced and withCaretAfter may not find its marker. The caret lands before the ";", with no
    // word typed.
    const QString text =
        withCaretAfter(shop.replace("$this->audit('save');", "$this->total()->;"), "total()->");
    const Context money = context(text, fixture("src/Shop.php"));
    ASSERT_TRUE(money.ok);
    // The scalar int comes first in the union and is passed over, so the first class wins and not
    // the first type.
    EXPECT_EQ(money.className, "Money");
    for (const char *name : {"format", "$amount", "$currency"})
        EXPECT_TRUE(money.names().contains(name)) << name;

    // A method that returns only a scalar has no members to offer.
    QString shop2 = readFixture("src/Shop.php");
    const QString scalar =
        withCaretAfter(shop2.replace("$this->audit('save');", "$this->save()->;"), "save()->");
    const Context none = context(scalar, fixture("src/Shop.php"));
    // The list may be empty or hold names gathered from the document's text, which are marked
    // pitSourceTextItem. A real member here would mean that the scalar had been taken for a class.
    // ok is left unchecked, as either answer is acceptable.
    for (const TPhpItem &i : none.items)
        EXPECT_EQ(i.ItemType, pitSourceTextItem) << i.Name.toStdString();
}

TEST(PhpMembers, SelfAndParentAreTheClassAroundTheCaretAndItsParent)
{
    QString shop = readFixture("src/Shop.php");
    // Both operators go into the same method body, so one edited text serves the two requests
    // below and only the caret moves between them.
    shop.replace("return parent::save();", "self::;\n        parent::;\n        return true;");
    const Context self = context(withCaretAfter(shop, "self::"), fixture("src/Shop.php"));
    ASSERT_TRUE(self.ok);
    EXPECT_EQ(self.className, "Shop");
    // Static access: static members and constants, the class's and inherited.
    for (const char *name : {"find", "$instances", "CURRENCY", "create", "$count", "VERSION"})
        EXPECT_TRUE(self.names().contains(name)) << name;
    // Own and inherited instance members are both named, so the static filter is checked on Shop
    // and on Base.
    for (const char *name : {"save", "total", "$items", "$id"})
        EXPECT_FALSE(self.names().contains(name)) << name;

    const Context parent = context(withCaretAfter(shop, "parent::"), fixture("src/Shop.php"));
    ASSERT_TRUE(parent.ok);
    EXPECT_EQ(parent.className, "Base");
    for (const char *name : {"create", "$count", "VERSION"})
        EXPECT_TRUE(parent.names().contains(name)) << name;
    // These statics belong to Shop. Their absence shows that the lookup starts at Base, and does
    // not merely filter the list made for Shop.
    for (const char *name : {"find", "$instances", "CURRENCY"})
        EXPECT_FALSE(parent.names().contains(name)) << name;
}

// An anonymous class inside a method has members of its own; the method
// written after it is the outer class's again.
TEST(PhpMembers, ThisInsideAndAfterAnAnonymousClass)
{
    const QString text = QStringLiteral(
        "<?php class Outer {\n"
        "  public $own;\n"
        "  public function make() {\n"
        "    return new class { public $inside; public function m() { $this->; } };\n"
        "  }\n"
        "  public function after() { $this->; }\n"
        "}\n");
    // The first "$this->" sits in m() of the anonymous class, so the innermost class around the
    // caret has to win over Outer. The empty document path leaves only the text itself to read.
    const Context inside = context(withCaretAfter(text, "$this->"), QString());
    ASSERT_TRUE(inside.ok);
    EXPECT_TRUE(inside.names().contains("$inside"));
    EXPECT_TRUE(inside.names().contains("m"));
    EXPECT_FALSE(inside.names().contains("$own"));

    // The second "$this->" comes after the anonymous class has closed but before Outer has. The
    // class has to be found by matching braces: taking the nearest class keyword above the caret
    // would give the anonymous one.
    const Context after = context(withCaretAfter(text, "$this->", 2), QString());
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.className, "Outer");
    EXPECT_TRUE(after.names().contains("$own"));
    EXPECT_TRUE(after.names().contains("after"));
    EXPECT_FALSE(after.names().contains("$inside"));
}

TEST(PhpMembers, AccessFiltersFollowTheOperatorAndTheObject)
{
    // Kept unchanged, as each case below edits a copy. The replaced statement has to stand in
    // index.php exactly as `$shop->save();`.
    const QString index = readFixture("index.php");
    // Class::  static members and constants only.
    const QString statics =
        withCaretAfter(QString(index).replace("$shop->save();", "Shop::;"), "Shop::");
    const Context s = context(statics, fixture("index.php"));
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.kind, kBase + kPhpMember);
    for (const char *name : {"find", "$instances", "CURRENCY", "create", "VERSION"})
        EXPECT_TRUE(s.names().contains(name)) << name;
    for (const char *name : {"save", "total", "delete"})
        EXPECT_FALSE(s.names().contains(name)) << name;

    // $object->  public instance members and static methods; nothing private,
    // no constants.
    const QString arrow =
        withCaretAfter(QString(index).replace("$shop->save();", "$shop->;"), "$shop->");
    const Context a = context(arrow, fixture("index.php"));
    ASSERT_TRUE(a.ok);
    for (const char *name : {"save", "total", "delete", "$id", "find"})
        EXPECT_TRUE(a.names().contains(name)) << name;
    // PHP lets a static method be called through an object but does not reach static properties or
    // constants that way, so find is offered above while $instances and CURRENCY are not.
    for (const char *name : {"audit", "$items", "CURRENCY", "$instances", "VERSION"})
        EXPECT_FALSE(a.names().contains(name)) << name;

    // With a word typed after the operator every member is offered.
    const Context typed = inFixture("index.php", "$shop->sa");
    ASSERT_TRUE(typed.ok);
    // audit and CURRENCY are the names the empty `$shop->` left out just above. The caret falls
    // inside the fixture's save, and having a word there lifts both the private and the constant
    // filter.
    EXPECT_TRUE(typed.names().contains("audit"));
    EXPECT_TRUE(typed.names().contains("CURRENCY"));
}

TEST(PhpMembers, NamespacedClassesAreFoundInFilesNamedAfterThem)
{
    // Nothing includes User.php or HasName.php: the folders follow the
    // namespaces, with the class names' own case.
    const Context c = inFixture("app/Web/UserController.php", "$fresh->");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.className, "App\\Models\\User");
    for (const char *name : {"posts", "$email", "displayName", "$name"})
        EXPECT_TRUE(c.names().contains(name)) << name;
    // A member taken from the trait keeps the trait's file as its FilePath, not that of the class
    // using it, so a jump to it opens the right file.
    ASSERT_NE(c.item("displayName"), nullptr);
    EXPECT_EQ(QFileInfo(c.item("displayName")->FilePath).fileName(), "HasName.php");
}

TEST(PhpMembers, GuessedIncludesKeepTheClassPathsCase)
{
    // The guess is relative to the document's folder. App\Web and App\Models\User share App, so
    // one step up leaves Web and the rest gives Models/User.php. The shared part is not written
    // out, which is why a folder called app can serve the namespace App. A leading backslash on
    // the class changes nothing, and a class with no such file gives an empty string.
    const QString web = fixture("app/Web");
    EXPECT_EQ(GuessIncludeForClass("App\\Models\\User", "App\\Web", web, {}), "../Models/User.php");
    EXPECT_EQ(GuessIncludeForClass("\\App\\Support\\HasName", "App\\Web", web, {}),
              "../Support/HasName.php");
    EXPECT_EQ(GuessIncludeForClass("App\\Models\\Missing", "App\\Web", web, {}), "");
    // An include already in the list with the same path makes the guess come back empty, so a file
    // is not added a second time.
    TPhpItem pending;
    pending.ItemType = pitInclude;
    pending.Name = "../Models/User.php";
    EXPECT_EQ(GuessIncludeForClass("App\\Models\\User", "App\\Web", web, {pending}), "");
}

TEST(PhpMembers, DataFileClassesGiveTheirMembersFromTheirSignatures)
{
    // Declared before the data file so that it outlives it, because the folder is deleted when
    // this object goes.
    QTemporaryDir dir;
    const QString path = testing_support::writeFile(
        dir.filePath("classes.ini"), "[Counter]\n"
                                     "count=public static count(array $a) : int - Counts.\n"
                                     "reset=reset()\n"
                                     "label=private readonly label(): string\n");
    foundation::TMemDataFile data(path);
    TPhpItems members;
    EXPECT_FALSE(LoadPhpClassFromDataFile("Other", &data, members));
    // A null data file is a valid argument and answers false, the same as a class that has no
    // section.
    EXPECT_FALSE(LoadPhpClassFromDataFile("Counter", nullptr, members));
    ASSERT_TRUE(LoadPhpClassFromDataFile("Counter", &data, members));
    ASSERT_EQ(members.size(), 3);
    // The members come in the order of the file: count, reset, label. Sorted by name, label would
    // be second. The first entry shows how a line is split: `static` sets isStatic, the text after
    // " - " becomes the Description, the type after the colon becomes Returns, and Contents keeps
    // the signature without modifiers or description.
    EXPECT_EQ(members[0].Name, "count");
    EXPECT_TRUE(members[0].isStatic);
    EXPECT_EQ(members[0].Returns, "int");
    EXPECT_EQ(members[0].Description, "Counts.");
    EXPECT_EQ(members[0].Contents, "count(array $a) : int");
    EXPECT_EQ(members[0].ItemType, pitFunction);
    EXPECT_EQ(members[0].ClassName, "Counter");
    EXPECT_FALSE(members[1].isStatic);
    EXPECT_EQ(members[1].Contents, "reset()");
    EXPECT_EQ(members[2].Returns, "string");
    EXPECT_EQ(members[2].Contents, "label(): string");

    // The member resolution reads a class from it like any other.
    const QString text = "<?php\n$c = new Counter();\n$c->";
    TPhpItems found;
    QString cls;
    // The caret is 1-based, so size + 1 is the place just after the last character. The variable
    // is passed without its "$", the expression with it.
    ASSERT_TRUE(ResolveObjectMembers(text, int(text.size()) + 1, "c", "$c->", found, "*.php", &data,
                                     cls, false, false));
    EXPECT_EQ(cls, "Counter");
    // The static count and label, written as private, are both among the three, so this call with
    // these arguments does not apply the access filtering that completion shows.
    EXPECT_EQ(found.size(), 3);
}

TEST(PhpMembers, InheritanceRecordsAddTheListedAncestorMembers)
{
    TPhpItems items;
    TPhpItem cls;
    cls.ItemType = pitClass;
    cls.Name = "Child";
    // Each record is a class, a colon and names that each end in a comma. Here run() is listed but
    // already seen, $state is taken, skipped lacks its comma, and Other lists nothing, so one
    // member is added.
    cls.inheritanceInfo = "Base: run(),$state,skipped;Other: ,;";
    items << cls;
    for (const auto &[type, name] :
         {std::pair{pitFunction, "run"}, {pitProperty, "$state"}, {pitFunction, "skipped"}}) {
        TPhpItem m;
        m.ItemType = type;
        m.Name = name;
        m.ClassName = "Base";
        m.Description = "From base.";
        items << m;
    }
    TPhpItems members;
    // Names are kept between two "$" signs. A function run becomes "$run$" and a property $state,
    // whose name has its own sign, becomes "$$state$". A caller filling the list has to use the
    // same form or overridden members come back as inherited ones.
    QStringList seen{"$run$"}; // the child overrides run
    AddInheritedMembers(members, items, "Child", seen);
    // run is overridden; "skipped" is directly followed by ";" and not used.
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].Name, "$state");
    // The copy is filed under the child, so a search by class name finds it. The class it came
    // from survives only in the Description.
    EXPECT_EQ(members[0].ClassName, "Child");
    EXPECT_EQ(members[0].Description, "From base. [inherited from Base]");
    EXPECT_TRUE(seen.contains("$$state$"));
}

TEST(PhpMembers, ExpressionTypesStepThroughCallsPropertiesAndClasses)
{
    TPhpItems items;
    ParsePhpItems("<?php\n"
                  "class Repo { public function find(): ?Order {} public Cart $cart; }\n"
                  "class Order { public function lines(): static {} }\n"
                  "class Cart { const EMPTY = 0; }\n"
                  "function repo(): Repo {}\n"
                  "function count_all(): int {}\n",
                  false, false, items);
    // thisClass is what `$this` and `self` stand for, start is the class already known for a
    // leading variable, and type is the expected result, empty when the chain breaks. Each
    // expression keeps its trailing operator. `$this->find()->lines()->` in Repo goes from find,
    // declared ?Order, to Order, then to lines, whose `static` means Order again. `$r->cart->` has
    // to match the property stored as $cart.
    const struct {
        const char *expression;
        const char *thisClass;
        const char *start;
        const char *type;
    } cases[] = {
        {"$this->find()->", "Repo", "", "Order"},
        {"$this->find()->lines()->", "Repo", "", "Order"}, // static returns its own class
        {"$r->cart->", "", "Repo", "Cart"},
        {"repo()->find()->", "", "", "Order"},
        {"count_all()->", "", "", ""},       // a scalar ends the chain
        {"$r->missing()->", "", "Repo", ""}, // so does an unknown member
        {"$r->", "", "", ""},                // a variable of no known type
        {"Repo::", "", "", "Repo"},
        {"self::", "Cart", "", "Cart"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            ResolveExpressionType(c.expression, c.thisClass, c.start, QString(), items, nullptr),
            QString::fromLatin1(c.type))
            << c.expression;
    // A class counts as its own ancestor, so callers need no separate test for equality.
    EXPECT_TRUE(IsClassOrAncestor("Repo", "Repo", items));
    EXPECT_FALSE(IsClassOrAncestor("Cart", "Repo", items));
}

// --- the caret context ------------------------------------------------------------

TEST(PhpContext, ClassPositionsOfferTheClassesThatFitThere)
{
    // The paths are relative to the project folder, so these texts have to be given the path of
    // index.php as their own.
    const QString head = "<?php\n"
                         "require_once 'src/Base.php';\n"
                         "require_once 'src/Money.php';\n"
                         "require_once 'src/Shop.php';\n";
    // extends: no final class, not the class being declared.
    const Context ext = context(head + "class Child extends Sh|", fixture("index.php"));
    ASSERT_TRUE(ext.ok);
    EXPECT_EQ(ext.kind, kPhpExtendsClass);
    EXPECT_TRUE(ext.names().contains("Shop"));
    // Base does not begin with the typed "Sh" and is offered all the same: the list is chosen by
    // what fits the position and is not narrowed by the word.
    EXPECT_TRUE(ext.names().contains("Base"));
    EXPECT_FALSE(ext.names().contains("Money")) << "final";
    const Context self = context(head + "class Shop extends Sh|", fixture("index.php"));
    ASSERT_TRUE(self.ok);
    EXPECT_EQ(self.kind, kPhpExtendsClass);
    // The text declares a Shop while the include brings in another. The exclusion works by name,
    // so the included one is left out too.
    EXPECT_FALSE(self.names().contains("Shop")) << "the class being declared";
    EXPECT_TRUE(self.names().contains("Base"));

    // new: no abstract class.
    const Context made = context(head + "$x = new Sh|", fixture("index.php"));
    ASSERT_TRUE(made.ok);
    EXPECT_EQ(made.kind, kBase + kPhpNewClass);
    EXPECT_EQ(made.wordLength, 2);
    EXPECT_TRUE(made.names().contains("Shop"));
    // Money is final and Base abstract, the reverse of the extends case: a final class can be
    // created but not extended, an abstract one extended but not created.
    EXPECT_TRUE(made.names().contains("Money"));
    EXPECT_FALSE(made.names().contains("Base")) << "abstract";

    // use: traits inside a class, other classes outside.
    const QString app = "<?php\n"
                        "require 'app/Support/HasName.php';\n"
                        "require 'app/Models/User.php';\n";
    const Context trait = context(app + "class Person {\n    use Has|\n}\n", fixture("index.php"));
    ASSERT_TRUE(trait.ok);
    EXPECT_EQ(trait.kind, kPhpTraitUse);
    // Compared as a whole list, so the class User slipping in would fail as well. The name is
    // fully qualified and has no leading backslash.
    EXPECT_EQ(trait.names(), QStringList{"App\\Support\\HasName"});
    const Context import = context(app + "use App\\Mo|", fixture("index.php"));
    ASSERT_TRUE(import.ok);
    EXPECT_EQ(import.kind, kPhpUseImport);
    // The caret is outside any class, so `use` is an import here. The same two files now give only
    // the class, and the trait is left out.
    EXPECT_EQ(import.names(), QStringList{"App\\Models\\User"});
}

TEST(PhpContext, VariablesAndIdentifiers)
{
    const Context var = context("<?php\n$user = 1;\necho $us|;", "*.php", false, false);
    ASSERT_TRUE(var.ok);
    EXPECT_EQ(var.kind, kBase + kPhpVariable);
    // Positions are 1-based and the word starts after the "$". The text up to and including that
    // sign has 23 characters, so the word "us" starts at 24 and has length 2.
    EXPECT_EQ(var.wordStart, int(QString("<?php\n$user = 1;\necho $").size()) + 1);
    EXPECT_EQ(var.wordLength, 2);

    // Between blanks an identifier may start.
    const Context blank = context("<?php\necho  |  ;", "*.php", false, true);
    EXPECT_TRUE(blank.ok);
    EXPECT_EQ(blank.kind, kBase + kPhpIdentifier);

    const Context call = context("<?php\nformat_pr|ice();", "*.php", false, true);
    ASSERT_TRUE(call.ok);
    EXPECT_EQ(call.kind, kBase + kPhpIdentifier);
    // The word covers the whole identifier and not just the part before the caret, and "()" is
    // added because an opening parenthesis follows it.
    EXPECT_EQ(call.word, "format_price()");

    // The opening tag being typed is no identifier unless asked for.
    EXPECT_FALSE(context("<?p|", "*.php", false, true).ok);
}

TEST(PhpContext, AnObjectOfUnknownClassOffersTheMembersTheDocumentUsesOnIt)
{
    const QString text = "<?php\n"
                         "$api = make_client();\n"
                         "$api->send($a);\n"
                         "$api->status = 2;\n"
                         "$other->close();\n"
                         "$api->|";
    const Context c = context(text, "*.php");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, kBase + kPhpMember);
    // make_client is declared nowhere, so the names come from the text, in order of use: a call
    // gains "()", a property has no "$". close is used on another variable and stays out.
    EXPECT_EQ(c.names(), (QStringList{"send()", "status"}));
    for (const TPhpItem &i : c.items) {
        EXPECT_EQ(i.ItemType, pitSourceTextItem);
        EXPECT_EQ(i.Contents, "%source text item%");
    }

    // Nothing anywhere: the chain is read as an identifier.
    const Context none = context("<?php\n$nobody->|", "*.php");
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_EQ(none.kind, kBase + kPhpUnresolvedChain);

    // The first call adds nothing, as "send()" and the function send count as the same name
    // without the parentheses. "Send()" differs in case and is added, which makes two.
    TPhpItems list;
    TPhpItem fn;
    fn.ItemType = pitFunction;
    fn.Name = "send";
    list << fn;
    TPhpItem same;
    same.ItemType = pitSourceTextItem;
    same.Name = "send()";
    AddUniquePhpSourceItem(same, list);
    same.Name = "Send()"; // names are compared with their case
    AddUniquePhpSourceItem(same, list);
    EXPECT_EQ(list.size(), 2);
}

TEST(PhpContext, EveryNamespaceOfAFileIsFound)
{
    // The expected names are joined by commas. A declaration does not count inside a string, a
    // comment or a heredoc, nor does the variable $namespace or the relative name
    // `namespace\helper()`. PHP wants a namespace before any output, so the one after `<html>`
    // yields nothing.
    const struct {
        const char *text;
        const char *names;
    } cases[] = {
        {"<?php\nnamespace App;\nclass A {}\nnamespace Other\\Sub;\nclass B {}\n",
         "App,Other\\Sub"},
        {"<?php\nnamespace A {\n  function f() { $s = 'namespace X;'; }\n}\nnamespace B {\n}\n",
         "A,B"},
        {"<?php\n// namespace Commented;\n/* namespace Block; */\n$namespace = 1;\n"
         "$t = <<<EOT\nnamespace InHeredoc;\nEOT;\nnamespace Real;\n",
         "Real"},
        {"<html><?php namespace Late; ?>", ""},
        {"<?php echo namespace\\helper();", ""},
    };
    for (const auto &c : cases) {
        QStringList names;
        for (const TPhpItem &i : ParsePhpNamespaces(QString::fromUtf8(c.text)))
            names << i.Name;
        EXPECT_EQ(names.join(u','), QString::fromUtf8(c.names)) << c.text;
    }
    const TPhpItems two = ParsePhpNamespaces("<?php\nnamespace App;\nnamespace B;");
    ASSERT_EQ(two.size(), 2);
    // Start is the 1-based position of the keyword, not of the name: "<?php\n" takes 6 characters
    // and "namespace App;\n" 15, so the second declaration begins at 22.
    EXPECT_EQ(two[1].Start, 22);
    EXPECT_EQ(two[1].ItemType, pitNamespaceDeclaration);
}

// --- Find Declaration ------------------------------------------------------------------

namespace {

// An empty file with ok set means that the declaration is in the document itself. pos is 1-based,
// so its initial 0 matches no real position and checks that compare pos alone still notice a miss.
struct Found {
    bool ok = false;
    QString file;
    int pos = 0;
};

Found declaration(const QString &textWithCaret, const QString &docPath)
{
    HighlightedEditor e("PHPParser", textWithCaret, caretMarker(textWithCaret));
    Found f;
    f.ok = FindPhpDeclaration(&e, kBase, docPath, f.file, f.pos);
    return f;
}

// The 1-based position of a text in a fixture file.
int positionIn(const QString &file, const QString &text)
{
    // A text missing from the fixture gives 0, which is no valid position, so a stale expectation
    // fails and does not match by chance.
    return int(readFixture(file).indexOf(text)) + 1;
}

} // namespace

TEST(PhpFindDeclaration, LandsOnDeclarationsInTheDocumentItsIncludesAndNamespaceFolders)
{
    // The caret usually lands inside a name, so these rows also check that the whole word is read
    // on both sides of it. caretAfter and declText are each searched from the top of their file,
    // and the first hit counts: a fixture edit that puts the same text higher up moves the
    // expectation.
    const struct {
        const char *file;
        const char *caretAfter; // the caret goes after this text
        const char *declFile;   // empty: the document itself
        const char *declText;   // the declaration starts at this text of declFile
    } cases[] = {
        {"index.php", "format_pr", "lib/helpers.php", "function format_price"},
        {"index.php", "new Sh", "src/Shop.php", "class Shop"},
        {"index.php", "$shop->sa", "src/Shop.php", "public function save"},
        {"index.php", "<?= APP_", "lib/helpers.php", "define('APP_NAME'"},
        {"index.php", "echo $cop", "", "$copy"},
        {"src/Shop.php", "$this->au", "", "private function audit"},
        {"src/Shop.php", "parent::sa", "src/Base.php", "public function save"},
        {"src/Shop.php", "class Shop extends Ba", "src/Base.php", "abstract class Base"},
        {"src/Shop.php", "function find(int $id): ?Sho", "", "class Shop"},
        {"src/Shop.php", "$sum = new Mon", "src/Money.php", "final class Money"},
        {"app/Web/UserController.php", "new Us", "app/Models/User.php", "class User"},
        {"app/Web/UserController.php", "use App\\Models\\Us", "app/Models/User.php", "class User"},
        {"app/Web/UserController.php", "$fresh->display", "app/Support/HasName.php",
         "public function displayName"},
    };
    for (const auto &c : cases) {
        const QString file = QString::fromLatin1(c.file);
        const Found f = declaration(withCaretAfter(readFixture(file), c.caretAfter), fixture(file));
        ASSERT_TRUE(f.ok) << c.file << " / " << c.caretAfter;
        const QString declFile = *c.declFile ? QString::fromLatin1(c.declFile) : file;
        // Files reached through a namespace are guessed as paths such as "../Models/User.php", so
        // both sides are made canonical before they are compared.
        if (*c.declFile)
            EXPECT_EQ(QFileInfo(f.file).canonicalFilePath(),
                      QFileInfo(fixture(declFile)).canonicalFilePath())
                << c.caretAfter;
        else
            EXPECT_TRUE(f.file.isEmpty()) << c.caretAfter;
        int expected = positionIn(declFile, c.declText);
        // Declarations start at their keyword, after modifiers.
        const QString decl = QString::fromLatin1(c.declText);
        for (const char *kw : {"function ", "class "}) {
            const qsizetype k = decl.indexOf(QLatin1String(kw));
            // "public function save" has its keyword at index 7, so 7 is added, and "final class
            // Money" adds 6. Texts that begin with the keyword give 0 and those without one, such
            // as `define(`, give -1, so both stay as they are. No row may hold both keywords, or
            // both offsets would be added.
            if (k > 0)
                expected += int(k);
        }
        EXPECT_EQ(f.pos, expected) << c.caretAfter;
    }
}

TEST(PhpFindDeclaration, AnIncludeAfterTheCaretIsNotReadYet)
{
    // late_helper is declared in lib/late.php, included below its first use.
    const Found before = declaration(withCaretAfter(readFixture("index.php"), "echo late_hel"),
                                     fixture("index.php"));
    EXPECT_FALSE(before.ok);
    // The new line goes after the whole fixture, which puts the include above the caret. It uses
    // the plain "|" mark, so index.php must not contain a "|" of its own.
    const QString text = readFixture("index.php") + "<?php echo late_hel|per(); ?>\n";
    const Found after = declaration(text, fixture("index.php"));
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(QFileInfo(after.file).fileName(), "late.php");
    EXPECT_EQ(after.pos, positionIn("lib/late.php", "function late_helper"));
}

// Unfinished and broken code is what the command meets while one types: every
// caret position of these texts answers, found or not, without failing.
TEST(PhpFindDeclaration, EveryCaretPositionOfBrokenCodeAnswers)
{
    // Several texts hold loops that a lookup could follow for ever: a class extending and using
    // itself, A and B extending each other, and three variables copied in a circle. Others leave
    // names, operators or include paths empty.
    const QStringList texts{
        "<?php\n$a->b()->c::$d?->e(",
        "<?php class A extends A { use A; function f(): A|A { return $this->f()->f()->; } }",
        "<?php class A extends B {} class B extends A {} $x = new A; $x->",
        "<?php namespace ; use ; new ; extends ; $ ->:: ::-> self:: parent:: static::",
        "<?php require ''; include $dir . ; require_once __DIR__;\n$a = $b; $b = $c; $c = $a; $a->",
        "<?php $s = \"{$a->b} $c->d\"; $h = <<<EOT\n$x->y\nEOT;\n/* $z-> */ # $w->",
        readFixture("src/Shop.php"),
    };
    for (const QString &text : texts) {
        // kCaret is named as the marker although no text holds it, because the "|" in `A|A` would
        // otherwise be taken for the caret. The editor is built once per text and only its caret
        // moves.
        HighlightedEditor e("PHPParser", text, QChar(0x2038));
        // The caret is an offset from 0, and the end of the text is included, since that is where
        // one usually types.
        for (int caret = 0; caret <= text.size(); ++caret) {
            e.Caret = caret;
            QString file;
            // Set afresh for each position, so a lookup that reports success without filling pos
            // fails the check below and cannot pass on an old value.
            int pos = -1;
            if (FindPhpDeclaration(&e, kBase, fixture("src/Probe.php"), file, pos)) {
                EXPECT_GE(pos, 1) << text.toStdString() << " @" << caret;
            }
        }
    }
}

// A project's symbol index knows declarations that nothing includes: the
// lookups reach them through the library collectors.
TEST(PhpFindDeclaration, DeclarationsKnownToTheProjectIndex)
{
    // Builds an index entry as if read from another file. The starts of 20, 60 and 300 are made
    // up, and the lookups have to hand them back unchanged together with the path.
    auto item = [](TPhpItemType type, const char *name, const char *cls, int start) {
        TPhpItem i;
        i.ItemType = type;
        i.Name = QString::fromLatin1(name);
        i.ClassName = QString::fromLatin1(cls);
        i.FilePath = "/srv/site/lib/Mailer.php";
        i.Start = start;
        i.ItemScope = pscPublic;
        return i;
    };
    // This list is shared by the whole program. The checks in the loop below use EXPECT, because
    // an ASSERT would leave the test before the list is cleared and later tests would then find
    // these declarations.
    ProjectPhpItems = {item(pitClass, "Mailer", "", 20), item(pitFunction, "deliver", "Mailer", 60),
                       item(pitFunction, "send_mail", "", 300)};
    const QString text = "<?php\n$m = new Mailer();\n$m->deliver();\nsend_mail();\n";
    const struct {
        const char *caretAfter;
        int start;
    } cases[] = {{"new Mai", 20}, {"$m->deli", 60}, {"send_ma", 300}};
    for (const auto &c : cases) {
        const Found f = declaration(withCaretAfter(text, c.caretAfter), fixture("index.php"));
        EXPECT_TRUE(f.ok) << c.caretAfter;
        EXPECT_EQ(f.file, "/srv/site/lib/Mailer.php") << c.caretAfter;
        EXPECT_EQ(f.pos, c.start) << c.caretAfter;
    }
    ProjectPhpItems.clear();
}

TEST(PhpFindDeclaration, ACallFindsTheMethodAndAnAccessThePropertyOfOneName)
{
    const QString text = "<?php\n"
                         "class Repo {\n"
                         "    protected $table = 'users';\n"
                         "    public function table() { return $this->table; }\n"
                         "    public function name() { return $this->table(); }\n"
                         "}\n";
    // The first "$table" is the property's declaration, and its position is that of the "$". The
    // method's position is that of `function`, after `public`.
    const int property = int(text.indexOf("$table")) + 1;
    const int method = int(text.indexOf("function table")) + 1;
    // The first "$this->tab" is in table() and reads the property, the second is in name() and is
    // followed by "(", which is what makes it a call. Swapping the two methods in the text would
    // swap the results.
    EXPECT_EQ(declaration(withCaretAfter(text, "$this->tab", 1), "*.php").pos, property);
    EXPECT_EQ(declaration(withCaretAfter(text, "$this->tab", 2), "*.php").pos, method);

    // The same in a trait, with a name the highlighter takes for a keyword.
    const QString trait = "<?php\n"
                          "trait Base {\n"
                          "\tprivate $default;\n"
                          "\tpublic function default($value): self\n"
                          "\t{\n"
                          "\t\t$this->default = $value;\n"
                          "\t\treturn $this;\n"
                          "\t}\n"
                          "}\n";
    EXPECT_EQ(declaration(withCaretAfter(trait, "$this->def", 1), "*.php").pos,
              int(trait.indexOf("$default")) + 1);
}

TEST(PhpFindDeclaration, MethodsOfOtherClassesAreNotTakenOutsideThem)
{
    // In PHP a bare run() calls a function and not a method, so A's run must not answer for it
    // even though the name matches.
    const QString text = "<?php\n"
                         "class A { function run() {} }\n"
                         "class B { function go() { |run(); } }\n";
    TPhpItems includes;
    TPhpItems items;
    // The mask has one bit per item type and asks for functions only, which includes methods. The
    // "|" is removed from a copy, and its index plus 1 is then the 1-based position of run. text
    // keeps its mark for the lookup at the end.
    SelectPhpItems(QString(text).remove(u'|'), includes, 1u << pitFunction,
                   int(text.indexOf(u'|')) + 1, items);
    QStringList names;
    for (const TPhpItem &i : items)
        names << i.Name;
    // go belongs to the class around the caret and stays, while run of class A is left out.
    EXPECT_EQ(names, QStringList{"go"});
    EXPECT_FALSE(declaration(text, "*.php").ok);
}
