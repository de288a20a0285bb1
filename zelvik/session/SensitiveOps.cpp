#include "zelvik/session/SensitiveOps.h"

#include "zelvik/Implement.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/sensitive/SpanFinder.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"

#include "core_api/wire/ops/SensitiveOps.h"

namespace zelvik::session {

namespace {

namespace ops = wire::ops::sensitive;

wire::SensitiveRule viewOf(const sensitive::Rule &rule)
{
    return wire::SensitiveRule{sensitive::ruleText(rule), rule.hide, std::string(sensitive::kindName(rule.kind)),
                               rule.name};
}

std::shared_ptr<const sensitive::SpanFinder> finderOf(bool personal, std::vector<wire::KnownSecret> &secrets,
                                                      const std::vector<std::string> &rules)
{
    std::vector<sensitive::KnownValue> known;
    for (auto &secret : secrets) {
        try {
            transport::SecretText value = secretuse::takeSecret(secret.value);
            if (!value.empty()) known.push_back({crypto::SecureBytes::fromText(value.view()), secret.label});
        } catch (const secretuse::SecretUnavailable &) {
            // A reference the core no longer keeps stands for nothing it could find.
        }
    }
    std::vector<sensitive::Rule> parsed;
    for (const auto &text : rules)
        if (auto rule = sensitive::parseRule(text)) parsed.push_back(std::move(*rule));
    return std::make_shared<const sensitive::SpanFinder>(personal, std::move(known), std::move(parsed));
}

} // namespace

void implementSensitiveOperations(Dispatcher &d)
{
    implement<ops::SensitiveRuleView>(
        d, [](TypedReply<std::optional<wire::SensitiveRule>> reply, const std::string &text) {
            const auto rule = sensitive::parseRule(text);
            if (!rule) {
                reply.ok(std::nullopt);
                return;
            }
            auto view = viewOf(*rule);
            view.rule = text;
            reply.ok(view);
        });
    implement<ops::TerminalSetSensitive>(
        d,
        [](TypedReply<void> reply, uint64_t id, bool on, bool personal, std::vector<wire::KnownSecret> &&secrets,
           std::vector<std::string> &&rules) {
            SessionRegistry::shared().setCover(id, on ? finderOf(personal, secrets, rules) : nullptr);
            reply.ok();
        });
    implement<ops::TerminalSuggestRules>(d,
                                         [](TypedReply<std::vector<wire::SensitiveRule>> reply, uint64_t id, bool hide,
                                            std::optional<uint16_t> col, std::optional<uint16_t> row) {
                                             std::vector<wire::SensitiveRule> out;
                                             if (auto s = SessionRegistry::shared().find(id)) {
                                                 std::optional<std::pair<int, int>> cell;
                                                 if (col && row) cell = std::pair<int, int>(*col, *row);
                                                 const auto rules = s->withEmulator(
                                                     [&](term::Emulator &e) { return e.suggestRules(hide, cell); });
                                                 for (const auto &rule : rules) out.push_back(viewOf(rule));
                                             }
                                             reply.ok(out);
                                         });
}

} // namespace zelvik::session
