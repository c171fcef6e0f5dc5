/*
 * Backs a script's JSON object with one ordered_json value that stays an object for its whole
 * life. Scripts get instances from the class object's Create, and parsing, setting and deleting
 * change that value in place. GetValue walks a dotted path, while the other key-based members look
 * only at direct members of the root. Bad input leaves the value alone or gives a neutral result.
 */
#include "extensibility/objectmodel/scriptablejson.h"

#include "extensibility/script/scriptengine.h"

#include <QJSEngine>

#include <cmath>

namespace extensibility {

using json = nlohmann::ordered_json;

TScriptableJSON::TScriptableJSON(QObject *Parent) : QObject(Parent) {}

void TScriptableJSON::Parse(const QString &s)
{
    // With exceptions switched off, bad text yields a discarded value. An array such as [1,2]
    // parses but is refused below, because the other methods need an object.
    json parsed = json::parse(s.toStdString(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object())
        FJsonObject = std::move(parsed);
}

QString TScriptableJSON::Stringify() const
{
    // The replace handler matters: without it, dump throws on invalid UTF-8.
    std::string text = FJsonObject.dump(-1, ' ', true, json::error_handler_t::replace);
    // Slashes only occur inside strings, where "\/" reads back the same.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '/')
            out += '\\';
        out += c;
    }
    return QString::fromStdString(out);
}

void TScriptableJSON::SetValue(const QString &key, const QJSValue &Value)
{
    const std::string k = key.toStdString();
    // Erasing first moves an existing key to the end; plain assignment would keep its old place.
    FJsonObject.erase(k);
    if (Value.isBool()) {
        FJsonObject[k] = Value.toBool();
        return;
    }
    if (Value.isNumber()) {
        const double d = Value.toNumber();
        // Only finite whole numbers that fit 64 bits become integers. 3.0 is stored as 3, while
        // 2.5 falls through and is stored as the string "2.5".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
            FJsonObject[k] = static_cast<std::int64_t>(d);
            return;
        }
    }
    const QString text =
        Value.isNull() || Value.isUndefined() || Value.isObject() ? QString() : Value.toString();
    FJsonObject[k] = text.toStdString();
}

QVariant TScriptableJSON::GetValue(const QString &key) const
{
    const json *node = &FJsonObject;
    for (const QString &part : key.split(QLatin1Char('.'))) {
        if (!node->is_object())
            return QVariant();
        auto it = node->find(part.toStdString());
        if (it == node->end())
            return QVariant();
        node = &*it;
    }
    if (node->is_number_integer()) {
        const auto v = node->get<std::int64_t>();
        if (v >= INT_MIN && v <= INT_MAX)
            return int(v);
        return QVariant::fromValue<qlonglong>(v);
    }
    if (node->is_boolean())
        return node->get<bool>();
    if (node->is_string())
        return QString::fromStdString(node->get<std::string>());
    // Fractions go to the script as their JSON text, not as a number.
    if (node->is_number_float())
        return QString::fromStdString(node->dump());
    return QVariant();
}

void TScriptableJSON::DeleteKey(const QString &key)
{
    FJsonObject.erase(key.toStdString());
}

bool TScriptableJSON::HasKey(const QString &key) const
{
    return FJsonObject.contains(key.toStdString());
}

const json *TScriptableJSON::member(const QString &ParentKey) const
{
    // An empty parent key means the root object.
    if (ParentKey.isEmpty())
        return &FJsonObject;
    auto it = FJsonObject.find(ParentKey.toStdString());
    if (it == FJsonObject.end() || !it->is_object())
        return nullptr;
    return &*it;
}

int TScriptableJSON::Count(const QString &ParentKey) const
{
    const json *node = member(ParentKey);
    return node ? int(node->size()) : 0;
}

QStringList TScriptableJSON::Keys(const QString &ParentKey) const
{
    QStringList keys;
    if (const json *node = member(ParentKey))
        for (auto it = node->begin(); it != node->end(); ++it)
            keys << QString::fromStdString(it.key());
    return keys;
}

void TScriptableJSON::Free()
{
    // Deferred, because the script is still inside a call on this object.
    deleteLater();
}

TScriptableJSONClass::TScriptableJSONClass(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

QObject *TScriptableJSONClass::Create()
{
    auto *object = new TScriptableJSON();
    QJSEngine::setObjectOwnership(object, QJSEngine::JavaScriptOwnership);
    return object;
}

} // namespace extensibility
