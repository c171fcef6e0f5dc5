#pragma once

// `TScriptableJSON`: a JSON object a script creates, fills, parses and
// prints. Key order is kept as the members were added, and no operation fails
// towards the script: errors read as null, false, 0 or an empty array.

#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace extensibility {

class TScriptableJSON : public QObject {
    Q_OBJECT
public:
    explicit TScriptableJSON(QObject *Parent = nullptr);

    // Replaces the held object when s is a JSON object; anything else
    // leaves it as it was.
    Q_INVOKABLE void Parse(const QString &s);
    // ASCII text: characters outside 32..127 as \u escapes, "/" as "\/".
    Q_INVOKABLE QString Stringify() const;
    // Integers as numbers, Booleans as true or false, anything else as the
    // string of its text; the key moves to the end.
    Q_INVOKABLE void SetValue(const QString &key, const QJSValue &Value);
    // key: member names joined with dots. Integer, Boolean or text; null for
    // anything else.
    Q_INVOKABLE QVariant GetValue(const QString &key) const;
    Q_INVOKABLE void DeleteKey(const QString &key);
    Q_INVOKABLE bool HasKey(const QString &key) const;
    Q_INVOKABLE int Count(const QString &ParentKey) const;
    Q_INVOKABLE QStringList Keys(const QString &ParentKey) const;
    // Pascal-style scripts free what they create; the object goes at once
    // from the script's view.
    Q_INVOKABLE void Free();

private:
    const nlohmann::ordered_json *member(const QString &ParentKey) const;

    nlohmann::ordered_json FJsonObject = nlohmann::ordered_json::object();
};

// `TScriptableJSON` as the script sees the class: `TScriptableJSON.Create()`
// gives a new, empty object that the script owns.
class TScriptableJSONClass : public QObject {
    Q_OBJECT
public:
    explicit TScriptableJSONClass(QObject *Parent = nullptr);
    Q_INVOKABLE QObject *Create();
};

} // namespace extensibility
