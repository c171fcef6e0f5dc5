/*
 * Answers questions about an AI model from its display name alone: its thinking or plain twin, its
 * description, whether it can call tools and which schema form it takes. Names are compared
 * exactly, case included, and an unknown name comes back unchanged, as an empty description or as
 * false. The two capability lists are separate from the pairs, so a new thinking variant needs an
 * entry in each list that applies to it.
 */
#include "ai/models/aimodels.h"

#include "foundation/global.h"
#include "foundation/stringsu.h"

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

QString AIModelDescriptions()
{
    return foundation::strAIModelDescriptions;
}

QString AIModelDescription(const QString &Model)
{
    for (const QString &pair : foundation::strAIModelDescriptions.split(QLatin1Char('|'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // eq > 0 skips entries without "=" (-1) and entries with an empty name (0). Only the first
        // "=" separates, so "A=b=c" gives "b=c" for the model "A"; a "|" inside a description
        // would cut it short.
        if (eq > 0 && QStringView(pair).left(eq) == Model)
            return pair.mid(eq + 1);
    }
    return QString();
}

bool ModelSupportsTools(const QString &Model)
{
    static const QStringList models = {
        "OpenAI GPT-5",          "OpenAI GPT-5 mini",     "OpenAI GPT Sol",
        "OpenAI GPT Terra",      "OpenAI GPT Luna",       "OpenAI GPT Astra",
        "OpenAI GPT-4.1 mini",   "OpenAI GPT-4.1",        "OpenAI o3-mini-high",
        "OpenAI o4-mini-high",   "Google Gemini 2.5 Pro", "Google Gemini 3 Pro",
        "Google Gemini 3 Flash", "Claude Opus",           "Claude Opus thinking",
        "Claude Fable",          "Claude Sonnet",         "Claude Sonnet thinking",
        "Claude Haiku"};
    return models.contains(Model);
}

bool ModelUsesSecondToolForm(const QString &Model)
{
    static const QStringList models = {"Claude Opus",   "Claude Opus thinking",   "Claude Fable",
                                       "Claude Sonnet", "Claude Sonnet thinking", "Claude Haiku"};
    return models.contains(Model);
}

} // namespace ai
