/*
 * Answers requests for CSS, HTML and PHP names by joining the project's indexed items with what
 * the framework definitions supply. A request empties its result, brings the project cache up to
 * date where it needs one, fetches framework items and copies across those that pass its filters.
 * The CSS path is a two-list merge, so it depends on both lists being in the same name order: the
 * framework list is sorted here, while ProjectCssItems must arrive sorted. The PHP path scans
 * unsorted lists and follows inheritance by class name.
 */
#include "language/libraries/externalLibraryAPI_collect.h"

#include "language/libraries/externalLibraryAPI_libs.h"
#include "language/libraries/externalLibraryAPI_project.h"

#include <algorithm>

namespace language {

namespace {

// By name, comparing UTF-16 code units.
void sortByName(TDefaultACItems &Items)
{
    // This has to be the order that the comparison in GetLibItemsCSS uses. An order that ignores
    // case would part equal names from each other there, and project items would no longer hide
    // framework ones.
    std::sort(Items.begin(), Items.end(),
              [](const TDefaultACItem &a, const TDefaultACItem &b) { return a.itName < b.itName; });
}

TDefaultACItems frameworkItems(const TDocTypeSet &Types)
{
    // The PHP and JavaScript lists exist because the call demands them; what lands in them is
    // dropped.
    TDefaultACItems items;
    TPhpItems php;
    TPArrJsItems js;
    GetLibraryCompletionItems(QString(), Types, items, php, js);
    return items;
}

int cssBitOf(TDefItemType Kind)
{
    // Kinds that are not CSS get no bit, so the mask test in GetLibItemsCSS drops them whatever
    // was asked for.
    switch (Kind) {
    case ditCssClass:
        return kLibCssClasses;
    case ditCssId:
        return kLibCssIds;
    case ditCssVar:
        return kLibCssVars;
    default:
        return 0;
    }
}

TCSSItemType cssKindOf(TDefItemType Kind)
{
    return Kind == ditCssId ? citCSSId : Kind == ditCssVar ? citCssVar : citCSSClass;
}

} // namespace

int LibCssKindBit(TCSSItemType Kind)
{
    return Kind == citCSSId ? kLibCssIds : Kind == citCssVar ? kLibCssVars : kLibCssClasses;
}

bool GetLibItemsCSS(const QString &ContextElement, int Kinds, TCSSItems &Items, bool IncludeProject,
                    bool IncludeFrameworks, const QStringList &LinkedAddresses)
{
    Items.clear();
    const QString element = ContextElement.toLower();
    // Reload before taking the reference below, which aliases the global list rather than a copy.
    // It must not be reloaded again during the merge.
    ReloadProjectCssItems();
    const TCSSItems &p = ProjectCssItems;
    TDefaultACItems d;
    // Without frameworks this list stays empty and the merge only filters the project's items. A
    // library that is both enabled and linked puts its items in twice; the merge folds such
    // repeats by name.
    if (IncludeFrameworks) {
        d = frameworkItems(DocTypes({1}));
        d += GetLinkedLibraryItems(LinkedAddresses, DocTypes({1}));
        sortByName(d);
    }
    Items.reserve(p.size() + d.size());
    // With project names btn, nav and framework names btn, btn, card, the result is btn (project),
    // card, nav: the project's btn steps over both framework ones, then card sorts before nav.
    qsizetype i = 0, j = 0;
    while (i < d.size() || j < p.size()) {
        // A nameless entry names nothing; stepping over it keeps the merge
        // moving.
        if (j < p.size() && p[j].Name.isEmpty()) {
            ++j;
            continue;
        }
        if (i < d.size() && d[i].itName.isEmpty()) {
            ++i;
            continue;
        }
        const QString a = j < p.size() ? p[j].Name : QString();
        const QString b = i < d.size() ? d[i].itName : QString();
        // On equal names the project item goes first. If a filter rejects it, only j advances, so
        // the framework item of that name still gets its turn.
        if (!a.isEmpty() && (b.isEmpty() || a <= b)) {
            const TCSSItem &item = p[j];
            const bool taken =
                IncludeProject &&
                (item.ContextElement.isEmpty() || element == QLatin1String("*") ||
                 QString::compare(item.ContextElement, element, Qt::CaseInsensitive) == 0) &&
                (Kinds & LibCssKindBit(item.ItemType));
            if (taken) {
                Items << item;
                while (i < d.size() && d[i].itName == a)
                    ++i;
            }
            ++j;
            continue;
        }
        const TDefaultACItem &lib = d[i];
        if (Kinds & cssBitOf(lib.itType)) {
            // The item keeps its own kind, also when several kinds are asked
            // for at once.
            TCSSItem item;
            item.ItemType = cssKindOf(lib.itType);
            item.Name = lib.itName;
            item.Description = lib.description;
            Items << item;
            // Stops on the last item of the run; the increment below then moves past it.
            while (i + 1 < d.size() && d[i + 1].itName == b)
                ++i;
        }
        ++i;
    }
    return !Items.isEmpty();
}

bool GetLibItemsHTML(int Kinds, THtmlItems &Items)
{
    Items.clear();
    TDefaultACItems d = frameworkItems(DocTypes({1, 4}));
    sortByName(d);
    for (const TDefaultACItem &item : std::as_const(d)) {
        if (item.itType == ditHtmlTag && (Kinds & kLibHtmlTags))
            Items << THtmlItem{item.itName, 0, QString(), htTag};
        else if (item.itType == ditHtmlAttrib && (Kinds & kLibHtmlAttributes))
            Items << THtmlItem{item.itName, 0, QString(), htAttribute};
    }
    return !Items.isEmpty();
}

bool GetLibItemsPHP(std::uint16_t TypeMask, TPhpItems &Items, bool GlobalOnly,
                    const QString &ClassName, bool IncludeProject, bool IncludeFrameworks)
{
    Items.clear();
    ReloadProjectPhpItems();
    TPhpItems f;
    if (IncludeFrameworks) {
        TDefaultACItems d;
        TPArrJsItems js;
        GetLibraryCompletionItems(QString(), DocTypes({9}), d, f, js);
    }
    const TPhpItems &project = ProjectPhpItems;
    // Repeats are possible; the result never grows past both lists together.
    const qsizetype room = project.size() + f.size();
    // The cap matters because the framework walk and the fallback after it can both take the same
    // members.
    Items.reserve(room);
    const QString &c = ClassName;
    const auto take = [&](const TPhpItem &item) {
        if (Items.size() >= room)
            return;
        Items << item;
        // An inherited member is listed under the class asked for: for B extending A, a method of
        // A is returned as one of B. Items without a class keep that empty name.
        if (!c.isEmpty() && !Items.last().ClassName.isEmpty())
            Items.last().ClassName = c;
    };
    const auto selected = [&](const TPhpItem &item) {
        return TypeMask == 0 || (TypeMask & (1u << unsigned(item.ItemType)));
    };
    const auto walk = [&](const TPhpItems &list, bool *cHasParent) {
        // Without a class, one pass takes the items the mask selects. With one, each pass takes
        // the members of cls and finds its parent for the next pass; membership decides there, not
        // the mask.
        QString cls = c;
        QStringList walked;
        for (;;) {
            walked << cls;
            QString parent;
            for (const TPhpItem &item : list) {
                if (!cls.isEmpty() && item.ItemType == pitClass && item.Name == cls) {
                    parent = item.inheritanceInfo.section(u':', 0, 0);
                    if (cHasParent && cls == c && !parent.isEmpty())
                        *cHasParent = true;
                }
                if (GlobalOnly && !item.ClassName.isEmpty())
                    continue;
                if (cls.isEmpty() ? !selected(item) : item.ClassName != cls)
                    continue;
                take(item);
            }
            cls = parent;
            // The list of visited classes ends the walk when inheritance is circular, as with A
            // extending B extending A.
            if (cls.isEmpty() || walked.contains(cls))
                break;
        }
    };
    if (IncludeProject)
        walk(project, nullptr);
    bool cHasParent = false;
    walk(f, &cHasParent);
    // Used when the frameworks record no parent for the class in inheritanceInfo: ancestors then
    // come from ClassExtends. An empty class name yields one empty piece, which is skipped.
    if (!cHasParent) {
        QStringList names = c.split(u'/');
        QString lastExtends;
        // The list grows while it is walked, hence the index. For Foo with ClassExtends
        // "Base,Util" it becomes Foo, Base, Util; refusing names already listed makes the loop
        // end.
        for (qsizetype n = 0; n < names.size(); ++n) {
            const QString name = names[n];
            if (name.isEmpty())
                continue;
            QString extends;
            for (const TPhpItem &item : std::as_const(f)) {
                if (item.ItemType == pitClass && item.Name == name && extends.isEmpty())
                    extends = item.ClassExtends;
                if (item.ClassName == name)
                    take(item);
            }
            if (!extends.isEmpty() && extends != lastExtends) {
                const QStringList pieces = extends.split(u',');
                lastExtends = pieces.first();
                for (const QString &piece : pieces)
                    if (!piece.isEmpty() && !names.contains(piece))
                        names << piece;
            }
        }
    }
    return !Items.isEmpty();
}

void FilterPhpItemsByType(std::uint16_t TypeMask, const TPhpItems &Items, TPhpItems &Result)
{
    // Items and Result must be different lists, since this would empty the input as well.
    Result.clear();
    for (const TPhpItem &item : Items)
        if (TypeMask == 0 || (TypeMask & (1u << unsigned(item.ItemType))))
            Result << item;
}

} // namespace language
