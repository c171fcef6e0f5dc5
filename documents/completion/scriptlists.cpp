/*
 * Collects what a document's own script or PHP text defines, for completion and for parameter
 * hints. FillScriptNames parses the text on each call and adds the names it finds to the popup's
 * items. ScriptParameterHint first finds the call around the caret, then looks its name up in
 * signatures that functionSignatures gathers and that are kept between calls. PHP items come back
 * as a flat list, script items as a tree that walkJs visits and that is freed after use.
 */
#include "documents/completion/scriptlists.h"

#include "editor/EasyRtfImport.h"
#include "language/langutil_calls.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_markers.h"
#include "language/langutil_php.h"

#include <QHash>
#include <QMap>

namespace documents {

namespace {

bool isJsDefinition(language::TJsItemType Type)
{
    switch (Type) {
    case language::jitFunction:
    case language::jitFunction2:
    case language::jitLocalVariable:
    case language::jitGlobalVariable:
    case language::jitClass:
    case language::jitMethod:
    case language::jitProperty:
        return true;
    default:
        return false;
    }
}

bool isJsFunction(language::TJsItemType Type)
{
    return Type == language::jitFunction || Type == language::jitFunction2 ||
           Type == language::jitMethod;
}

// Visits the whole top level before any nested item, because a level's children are only noted
// while it runs. Where names repeat, a top-level definition therefore comes before a nested one.
// The pending pointers lead into the tree, so a visitor must not add or remove items.
template <typename Visit> void walkJs(const language::TPArrJsItems &Items, Visit &&visit)
{
    // Iterative: generated scripts can nest deeper than the stack allows.
    std::vector<const language::TPArrJsItems *> pending{&Items};
    while (!pending.empty()) {
        const language::TPArrJsItems *level = pending.back();
        pending.pop_back();
        for (const auto &item : *level) {
            if (!item)
                continue;
            visit(*item);
            if (!item->Childs.empty())
                pending.push_back(&item->Childs);
        }
    }
}

// The caller owns the filled tree and passes it to FreeJsItems when done.
void parseJs(const QString &Text, bool IsHtml, const QString &FilePath,
             language::TPArrJsItems &Items)
{
    int level = 0;
    language::ParseJsItems(Text, IsHtml, level, FilePath, false, Items);
}

} // namespace

void FillScriptNames(const QString &Text, bool Php, bool IsHtml, const QString &FilePath,
                     bool AfterDollar, TCompletionItems &Items)
{
    // Sorted without regard to case, each name once.
    QMap<QString, std::pair<QString, QString>> names;
    // The \x01 sorts below any letter, so "foo" comes before "foobar". The exact name after it
    // keeps "Foo" and "foo" as two entries, while a repeated "foo" replaces itself.
    auto add = [&](const QString &Display, const QString &Code) {
        if (!Code.isEmpty())
            names.insert(Display.toLower() + u'\x01' + Display, {Display, Code});
    };
    if (Php) {
        language::TPhpItems found;
        language::ParsePhpItems(Text, true, false, found);
        for (const language::TPhpItem &i : std::as_const(found)) {
            switch (i.ItemType) {
            case language::pitVariable:
            case language::pitProperty: {
                // Whether found as "$total" or "total", the entry shows "$total"; after a typed
                // "$" it inserts "total", so the sign is not doubled.
                const QString bare = i.Name.startsWith(u'$') ? i.Name.mid(1) : i.Name;
                add(u'$' + bare, AfterDollar ? bare : u'$' + bare);
                break;
            }
            case language::pitClass:
            case language::pitFunction:
            case language::pitConstant:
                if (!AfterDollar)
                    add(i.Name, i.Name);
                break;
            default:
                break;
            }
        }
    } else {
        language::TPArrJsItems found;
        parseJs(Text, IsHtml, FilePath, found);
        walkJs(found, [&](const language::TJsItem &i) {
            if (!i.IsRef && isJsDefinition(i.ItemType) && !i.Name.isEmpty() &&
                !i.Name.contains(u' '))
                add(i.Name, i.Name);
        });
        language::FreeJsItems(found);
    }
    // Iterating a QMap gives its values in key order, so the two names unpack the stored pair, not
    // key and value.
    for (const auto &[display, code] : std::as_const(names))
        Items.add(display, code);
}

namespace {

// The signatures of the functions a text defines, by name (PHP names folded
// to lower case, as PHP compares them).
QHash<QString, QString> functionSignatures(const QString &Text, bool Php, bool IsHtml,
                                           const QString &FilePath)
{
    QHash<QString, QString> signatures;
    if (Php) {
        language::TPhpItems found;
        language::ParsePhpItems(Text, false, false, found);
        for (const language::TPhpItem &i : std::as_const(found))
            if (i.ItemType == language::pitFunction && !signatures.contains(i.Name.toLower())) {
                // The first definition of a name wins. Contents such as "add ($a)" become
                // "add($a)"; without contents the name alone gives "add()".
                QString signature =
                    i.Contents.isEmpty() ? i.Name + QStringLiteral("()") : i.Contents;
                signature.replace(QStringLiteral(" ("), QStringLiteral("("));
                signatures.insert(i.Name.toLower(), signature);
            }
    } else {
        language::TPArrJsItems found;
        parseJs(Text, IsHtml, FilePath, found);
        // Script names keep their case. An item without "(" in its text has no parameters to show
        // and is passed over.
        walkJs(found, [&](const language::TJsItem &i) {
            if (!i.IsRef && isJsFunction(i.ItemType) && i.Text.contains(u'(') &&
                !signatures.contains(i.Name))
                signatures.insert(i.Name, i.Text);
        });
        language::FreeJsItems(found);
    }
    return signatures;
}

} // namespace

QString ScriptParameterHint(const QString &Text, int Caret, bool Php, bool IsHtml,
                            const QString &FilePath)
{
    language::TFunctionData call;
    if (!language::GetMemberAccessContext(Text, Caret, false, call,
                                          Php ? QStringLiteral("PHP") : QStringLiteral("JS")) ||
        call.Name.isEmpty())
        return {};
    // A visible hint follows every key: the text is parsed again only when it changed.
    struct TCache {
        size_t Hash = 0;
        // No text has size -1, so the first call always parses.
        qsizetype Size = -1;
        bool Php = false;
        QHash<QString, QString> Signatures;
    };
    // One entry serves all callers, so moving to another text parses again.
    static TCache cache;
    const size_t hash = qHash(Text);
    if (cache.Hash != hash || cache.Size != Text.size() || cache.Php != Php) {
        cache.Signatures = functionSignatures(Text, Php, IsHtml, FilePath);
        cache.Hash = hash;
        cache.Size = Text.size();
        cache.Php = Php;
    }
    // PHP keys were stored in lower case, so a call to "Add" finds "add". An unknown name yields
    // an empty string.
    const QString signature = cache.Signatures.value(Php ? call.Name.toLower() : call.Name);
    if (signature.isEmpty())
        return {};
    // The hint renders formatting: braces and backslashes of the code are text.
    return language::BoldCallTipArgument(editor::EscapeRtfText(signature), call.Param);
}

} // namespace documents
