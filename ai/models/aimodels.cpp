#include "ai/models/aimodels.h"

#include "foundation/global.h"

namespace ai {

namespace {

const QList<std::pair<QString, QString>> &thinkingPairs()
{
    static const QList<std::pair<QString, QString>> pairs = {
        {QStringLiteral("Claude Opus"), QStringLiteral("Claude Opus thinking")},
        {QStringLiteral("Claude Sonnet"), QStringLiteral("Claude Sonnet thinking")},
    };
    return pairs;
}

} // namespace

QString ModelWithThinking(const QString &Model)
{
    for (const auto &[plain, thinking] : thinkingPairs())
        if (Model == plain)
            return thinking;
    return Model;
}

QString ModelWithoutThinking(const QString &Model)
{
    for (const auto &[plain, thinking] : thinkingPairs())
        if (Model == thinking)
            return plain;
    return Model;
}

QStringList GetModelListWithoutThinking()
{
    QStringList list;
    for (const QString &model : foundation::AIEngineList())
        list << ModelWithoutThinking(model);
    return list;
}

} // namespace ai
