// The jump-chain check the chain editors and connections share: a chain never comes back to the
// host it leads to and never passes one server twice; hops are taken at their own address only.

#include "app/forms/service/JumpChain.h"
#include "data/vault/AppData.h"

#include <gtest/gtest.h>

namespace {

using forms::ChainFault;
using forms::JumpChain;

struct Chains {
    vault::AppData data;
    std::shared_ptr<vault::Host> add(const QString &label, const QString &address, std::optional<int> port = {})
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = address;
        h->ssh.port = port;
        data.hosts.push_back(h);
        return h;
    }
};

TEST(JumpChainTest, ChainsThatLoopOrRepeatAreRefused)
{
    Chains c;
    const auto target = c.add(QStringLiteral("target"), QStringLiteral("app.example"));
    const auto a = c.add(QStringLiteral("bastion A"), QStringLiteral("a.example"));
    const auto b = c.add(QStringLiteral("bastion B"), QStringLiteral("b.example"), 2222);
    const auto alias = c.add(QStringLiteral("app again"), QStringLiteral(" APP.example "));
    const auto aliasOtherPort = c.add(QStringLiteral("app on 2200"), QStringLiteral("app.example"), 2200);
    const auto bAlias = c.add(QStringLiteral("B by another name"), QStringLiteral("b.example"), 2222);
    const auto noAddress = c.add(QStringLiteral("unfinished"), QString());
    const auto v6 = c.add(QStringLiteral("v6"), QStringLiteral("[2001:db8::1]"));
    const auto v6Bare = c.add(QStringLiteral("v6 bare"), QStringLiteral("2001:DB8::1"));
    // A hop's own chain is never followed: B jumping through the target is no loop here.
    b->ssh.chainHostIds = QStringList{target->id};

    const struct {
        const char *name;
        QStringList chain;
        const vault::Host *target;
        std::optional<ChainFault> fault;
        QString hop;
    } cases[] = {
        {"empty", {}, target.get(), std::nullopt, {}},
        {"two bastions", {a->id, b->id}, target.get(), std::nullopt, {}},
        {"a hop whose own chain names the host", {b->id}, target.get(), std::nullopt, {}},
        {"the host itself", {a->id, target->id}, target.get(), ChainFault::self, target->id},
        {"another record of the host's address", {alias->id}, target.get(), ChainFault::leadsBack, alias->id},
        {"the host's address on another port", {aliasOtherPort->id}, target.get(), std::nullopt, {}},
        {"a hop twice", {a->id, b->id, a->id}, target.get(), ChainFault::repeated, a->id},
        {"one server under two names", {b->id, bAlias->id}, target.get(), ChainFault::repeated, bAlias->id},
        {"brackets and case do not hide a repeat",
         {v6->id, v6Bare->id},
         target.get(),
         ChainFault::repeated,
         v6Bare->id},
        {"a hop without an address", {noAddress->id}, target.get(), ChainFault::noAddress, noAddress->id},
        {"ids of hosts that are gone are left out",
         {QStringLiteral("gone"), a->id, QStringLiteral("gone")},
         target.get(),
         std::nullopt,
         {}},
        {"group form: members may be hops", {target->id, a->id}, nullptr, std::nullopt, {}},
        {"group form: still no repeats", {a->id, a->id}, nullptr, ChainFault::repeated, a->id},
    };
    for (const auto &k : cases) {
        const auto problem = JumpChain::check(c.data, k.chain, k.target, QStringLiteral("en"));
        ASSERT_EQ(problem.has_value(), k.fault.has_value()) << k.name;
        if (!problem) continue;
        EXPECT_EQ(problem->fault, *k.fault) << k.name;
        EXPECT_EQ(problem->hopId, k.hop) << k.name;
        EXPECT_FALSE(problem->text.isEmpty()) << k.name;
    }

    const auto self = JumpChain::check(c.data, {target->id}, target.get(), QStringLiteral("en"));
    ASSERT_TRUE(self);
    EXPECT_EQ(self->text, QStringLiteral("target is this server. A server cannot be its own jump server."));
    const auto twice = JumpChain::check(c.data, {a->id, a->id}, nullptr, QStringLiteral("es"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->text, QStringLiteral("bastion A está dos veces entre los servidores de salto."));
    const auto back = JumpChain::check(c.data, {alias->id}, target.get(), QStringLiteral("fr"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->text.startsWith(QStringLiteral("app again ramène"))) << back->text.toStdString();
    const auto none = JumpChain::check(c.data, {noAddress->id}, nullptr, QStringLiteral("it"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->text.startsWith(QStringLiteral("unfinished non ha un indirizzo")));
}

TEST(JumpChainTest, AHostIsCheckedAgainstTheChainItWouldUse)
{
    Chains c;
    auto group = std::make_shared<vault::HostGroup>();
    c.data.groups.push_back(group);
    const auto bastion = c.add(QStringLiteral("bastion"), QStringLiteral("bastion.example"));
    const auto member = c.add(QStringLiteral("member"), QStringLiteral("m.example"));
    member->groupId = group->id;
    bastion->groupId = group->id;
    // The group's chain passes through the bastion, itself a member: fine for the member, a loop
    // for the bastion.
    group->ssh.chainHostIds = QStringList{bastion->id};
    EXPECT_FALSE(JumpChain::checkHost(c.data, *member, QStringLiteral("en")));
    const auto loop = JumpChain::checkHost(c.data, *bastion, QStringLiteral("en"));
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->fault, ChainFault::self);
    // Its own empty chain (connect directly) overrides the group's.
    bastion->ssh.chainHostIds = QStringList{};
    EXPECT_FALSE(JumpChain::checkHost(c.data, *bastion, QStringLiteral("en")));
    // Hosts that do not speak SSH use no chain.
    bastion->ssh.chainHostIds.reset();
    bastion->protocol = vault::HostProtocol::telnet;
    EXPECT_FALSE(JumpChain::checkHost(c.data, *bastion, QStringLiteral("en")));
}

} // namespace
