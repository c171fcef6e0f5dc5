/*
 * Keeps the one process-wide consent object in a function-local static and makes the asking
 * default the first time it is needed. Setting null empties the slot, so the next ToolConsent call
 * builds that default again.
 */
#include "agents/tools/toolconsent.h"

#include "foundation/prompts.h"

namespace agents {

namespace {

class TAskingConsent : public TToolConsent {
public:
    bool Allow(const QString &Tool, const QString &Summary) override
    {
        return foundation::AskQuestion(
                   QStringLiteral("The AI assistant wants to use the tool \"%1\":\n%2\n\nAllow it?")
                       .arg(Tool, Summary),
                   foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                   foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
    }
};

std::shared_ptr<TToolConsent> &Slot()
{
    static std::shared_ptr<TToolConsent> Consent;
    return Consent;
}

} // namespace

// The reference stays good only while the slot keeps the object: SetToolConsent may destroy it.
TToolConsent &ToolConsent()
{
    if (!Slot())
        Slot() = std::make_shared<TAskingConsent>();
    return *Slot();
}

void SetToolConsent(std::shared_ptr<TToolConsent> Consent)
{
    Slot() = std::move(Consent);
}

} // namespace agents
