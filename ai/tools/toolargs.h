#pragma once

// Reading the arguments of a model's tool call: members may be missing, null
// or of another type than the tool expects, and none of that is an error.

#include "ai/tools/aitoolround.h"

namespace ai::toolargs {

using json = nlohmann::ordered_json;

inline QString q(const std::string &S)
{
    return QString::fromStdString(S);
}

// The member as text; empty when missing or null, JSON text when not a string.
inline QString str(const json &Args, const char *Key)
{
    if (!Args.is_object())
        return {};
    auto it = Args.find(Key);
    if (it == Args.end() || it->is_null())
        return {};
    return it->is_string() ? q(it->get<std::string>()) : q(it->dump());
}

inline bool boolean(const json &Args, const char *Key, bool Default)
{
    if (!Args.is_object())
        return Default;
    auto it = Args.find(Key);
    if (it == Args.end())
        return Default;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_string())
        return it->get<std::string>() == "true";
    return Default;
}

// The string items of an array member (also one sent as text).
inline QStringList stringArray(json &Args, const char *Name)
{
    QStringList out;
    json a;
    if (GetJsonArrayParam(Args, Name, a))
        for (const json &e : a)
            if (e.is_string())
                out << q(e.get<std::string>());
    return out;
}

} // namespace ai::toolargs
