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

namespace {

const QList<std::pair<QString, QString>> &descriptions()
{
    static const QList<std::pair<QString, QString>> list = {
        {"ChatGPT 3.5", "Obsolete"},
        {"OpenAI GPT-4o mini", "Good for quick info. Very fast. Very cheap."},
        {"OpenAI GPT-4o", "Good for various tasks. Fast. Expensive."},
        {"OpenAI GPT-5", "Strong general-purpose model, but superseded by newer models."},
        {"OpenAI GPT-5 mini", "Great for quick tasks and coding. Very fast."},
        {"OpenAI GPT Astra",
         "Best for the hardest coding, reasoning and agentic tasks. Extremely expensive."},
        {"OpenAI GPT Sol",
         "Excellent for complex coding, reasoning and professional tasks. Expensive."},
        {"OpenAI GPT Terra",
         "Balanced for coding and everyday complex tasks. Fast and affordable."},
        {"OpenAI GPT Luna", "Fast and very affordable for high-volume tasks and coding."},
        {"OpenAI GPT-4.1", "Good for various tasks and coding. Fast. Expensive."},
        {"OpenAI GPT-4.1 mini", "Good for quick info and tasks. Very fast."},
        {"OpenAI o3-mini", "Good for coding tasks."},
        {"OpenAI o3-mini-high", "Great for coding tasks."},
        {"OpenAI o4-mini", "Good for coding tasks."},
        {"OpenAI o4-mini-high", "Great for coding tasks."},
        {"Claude Opus thinking",
         "Top-tier for complex coding, reasoning and planning. Very expensive."},
        {"Claude Opus", "Excellent for coding tasks. Very expensive."},
        {"Claude Fable",
         "Best for the hardest coding, reasoning and long-running tasks. Extremely expensive."},
        {"Claude Sonnet", "Strong for coding and complex tasks. Good balance of quality and cost."},
        {"Claude Sonnet thinking", "Very strong for difficult coding and reasoning tasks. Good "
                                   "balance of quality and cost."},
        {"Claude Haiku", "Fast and economical for simple tasks, quick answers and light coding."},
        {"DeepSeek-R1 on AWS", "Great for coding tasks."},
        {"Google Gemini 2.5 Pro", "Great for coding tasks."},
        {"Google Gemini 3 Pro", "Excellent for complex tasks, coding and general-purpose work."},
        {"Google Gemini 3 Flash",
         "Strong, fast model for coding, reasoning and agentic tasks. Affordable."},
    };
    return list;
}

} // namespace

QString AIModelDescriptions()
{
    QStringList pairs;
    for (const auto &[name, text] : descriptions())
        pairs << name + QLatin1Char('=') + text;
    return pairs.join(QLatin1Char('|'));
}

QString AIModelDescription(const QString &Model)
{
    for (const auto &[name, text] : descriptions())
        if (name == Model)
            return text;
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
