/*
 * Builds a case-insensitive table of the names a script can reach, so that a name written in any
 * case can be matched to one stored spelling. It walks the engine's live globals, descends into
 * host objects through their meta-objects and into plain objects through their properties, then
 * adds the classes passed in Extra. The first spelling stored for a name wins, so this order
 * decides conflicts.
 */
#include "extensibility/translate/scripttranslator.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSet>

namespace extensibility {

namespace {

void addMembers(TScriptNames &Names, const QMetaObject *Meta)
{
    // Qt numbers inherited members first, so starting at QObject's own count leaves out
    // deleteLater, objectName and the like; Meta must therefore describe a QObject subclass.
    for (int i = QObject::staticMetaObject.methodCount(); i < Meta->methodCount(); ++i) {
        const QMetaMethod m = Meta->method(i);
        // Signals count as public too, hence the separate test.
        if (m.access() == QMetaMethod::Public && m.methodType() != QMetaMethod::Signal)
            Names.Add(QString::fromLatin1(m.name()), true);
    }
    for (int i = QObject::staticMetaObject.propertyCount(); i < Meta->propertyCount(); ++i)
        Names.Add(QString::fromLatin1(Meta->property(i).name()), false);
}

// The globals of the engine's own library (Math, JSON, Atomics ...): their
// members are no host names, and their spelling ("add") must not decide how
// a host member of the same name ("Add") is written.
const QSet<QString> &languageGlobals()
{
    static const QSet<QString> names = [] {
        QJSEngine fresh;
        QSet<QString> set;
        const QVariantList all =
            fresh
                .evaluate(
                    QStringLiteral("(function () { return Object.getOwnPropertyNames(this); })()"))
                .toVariant()
                .toList();
        for (const QVariant &v : all)
            set.insert(v.toString());
        return set;
    }();
    return names;
}

} // namespace

void TScriptNames::Add(const QString &Name, bool Method)
{
    const QString key = Name.toLower();
    // After "Add", a later "add" leaves the spelling alone but still records its kind, so one key
    // can be both method and property.
    if (!Canon.contains(key))
        Canon.insert(key, Name);
    (Method ? Methods : Properties).insert(key);
}

TScriptNames CollectScriptNames(QJSEngine &Engine, std::initializer_list<const QMetaObject *> Extra)
{
    TScriptNames names;
    const QJSValue global = Engine.globalObject();
    const QVariantList all =
        Engine
            .evaluate(
                QStringLiteral("(function () { return Object.getOwnPropertyNames(this); })()"))
            .toVariant()
            .toList();
    for (const QVariant &v : all) {
        const QString name = v.toString();
        // The program's own helpers are no names of the script's.
        if (name.startsWith(QLatin1Char('$')) || name.startsWith(QLatin1String("__")))
            continue;
        const QJSValue value = global.property(name);
        names.Add(name, value.isCallable() && !value.isQObject());
        if (QObject *object = value.toQObject()) {
            // Without the test against global, an alias of the global object would bring back the
            // helpers skipped above.
            addMembers(names, object->metaObject());
        } else if (value.isObject() && !value.isCallable() && !value.strictlyEquals(global) &&
                   !languageGlobals().contains(name)) {
            // Plain objects: an enumeration's values, Exception.Create.
            QJSValueIterator it(value);
            while (it.hasNext()) {
                it.next();
                names.Add(it.name(), it.value().isCallable());
            }
        }
    }
    for (const QMetaObject *meta : Extra)
        addMembers(names, meta);
    return names;
}

} // namespace extensibility
