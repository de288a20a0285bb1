#include "data/vault/Drafts.h"

#include <gtest/gtest.h>

using namespace vault;

TEST(Drafts, NewEditCanSaveBeforeAnyChangeAndSettlesAfterSave)
{
    AppData data;
    auto edit = Drafts::identityEdit(data, std::make_shared<Identity>(), true);
    EXPECT_TRUE(edit->canSave());
    EXPECT_FALSE(edit->dirty());
    edit->working()->username = QStringLiteral("root");
    EXPECT_TRUE(edit->dirty());
    edit->save();
    EXPECT_FALSE(edit->dirty());
    EXPECT_FALSE(edit->canSave());
    EXPECT_EQ(data.identities.size(), 1u);
    EXPECT_EQ(data.identities.front()->username, QStringLiteral("root"));
    edit->save();
    EXPECT_EQ(data.identities.size(), 1u) << "a second save does not add the item again";
}

TEST(Drafts, AnEmptyPasswordPrintsLikeNone)
{
    Identity identity;
    Identity cleared = identity;
    cleared.password = QString();
    EXPECT_EQ(Drafts::printIdentity(&identity), Drafts::printIdentity(&cleared));
    EXPECT_TRUE(Drafts::printIdentity(nullptr).isEmpty());
}

namespace {

// The clone keeps id and vault; apply copies the editable fields and leaves the target's own.
template<class T>
void expectCloneKeepsAndApplyLeavesIds(std::shared_ptr<T> (*clone)(const T &), void (*apply)(const T &, T &))
{
    T edited;
    edited.vaultId = QStringLiteral("v1");
    edited.label = QStringLiteral("edited");
    const auto copy = clone(edited);
    EXPECT_EQ(copy->id, edited.id);
    EXPECT_EQ(copy->vaultId, edited.vaultId);
    EXPECT_EQ(copy->label, edited.label);
    T stored;
    stored.vaultId = QStringLiteral("v2");
    const QString storedId = stored.id;
    apply(edited, stored);
    EXPECT_EQ(stored.id, storedId);
    EXPECT_EQ(stored.vaultId, QStringLiteral("v2"));
    EXPECT_EQ(stored.label, QStringLiteral("edited"));
}

} // namespace

TEST(Drafts, ClonesKeepTheIdAndApplyLeavesTheTargetsOwnFields)
{
    expectCloneKeepsAndApplyLeavesIds(&Drafts::cloneKey, &Drafts::applyKey);
    expectCloneKeepsAndApplyLeavesIds(&Drafts::cloneIdentity, &Drafts::applyIdentity);
    expectCloneKeepsAndApplyLeavesIds(&Drafts::cloneRule, &Drafts::applyRule);
    expectCloneKeepsAndApplyLeavesIds(&Drafts::cloneSnippet, &Drafts::applySnippet);
    expectCloneKeepsAndApplyLeavesIds(&Drafts::cloneHost, &Drafts::applyHost);
    expectCloneKeepsAndApplyLeavesIds(&Drafts::cloneGroup, &Drafts::applyGroup);

    Host host;
    host.lastConnected = QDateTime::currentDateTime();
    host.createdAt = QDateTime::fromSecsSinceEpoch(7);
    EXPECT_EQ(Drafts::cloneHost(host)->lastConnected, host.lastConnected);
    EXPECT_EQ(Drafts::printHost(*Drafts::cloneHost(host)), Drafts::printHost(host)) << "an opened host is unchanged";
    Host stored;
    stored.createdAt = QDateTime::fromSecsSinceEpoch(1);
    Drafts::applyHost(host, stored);
    EXPECT_FALSE(stored.lastConnected) << "saving a form does not touch the last connection time";
    EXPECT_EQ(stored.createdAt, QDateTime::fromSecsSinceEpoch(1));
}

TEST(Drafts, HostCopiesShareNothingWithTheStoredHost)
{
    Host stored;
    stored.ssh.env = EnvVars();
    stored.ssh.chainHostIds = QStringList{QStringLiteral("a")};
    const auto working = Drafts::cloneHost(stored);
    working->ssh.env->set(QStringLiteral("X"), QStringLiteral("1"));
    working->ssh.chainHostIds->append(QStringLiteral("b"));
    EXPECT_TRUE(stored.ssh.env->isEmpty());
    EXPECT_EQ(stored.ssh.chainHostIds->size(), 1);

    const QString before = Drafts::printHost(stored);
    stored.lastConnected = QDateTime::currentDateTime();
    EXPECT_EQ(Drafts::printHost(stored), before) << "connecting does not make an open form dirty";
}

TEST(Drafts, CaptureSnapshotsSecrets)
{
    Drafts::setSecretSnapshot([](const std::optional<QString> &text) -> std::optional<QString> {
        if (text && text->startsWith(QLatin1String("ref:"))) return QStringLiteral("ref:snap");
        if (text == QStringLiteral("gone")) return std::nullopt;
        return text;
    });
    SshKey key;
    key.privateKey = QStringLiteral("ref:1");
    key.passphrase = QStringLiteral("plain");
    auto captured = Drafts::captureKey(key);
    EXPECT_EQ(captured->privateKey, QStringLiteral("ref:snap"));
    EXPECT_EQ(captured->passphrase, QStringLiteral("plain"));
    key.privateKey = QStringLiteral("gone");
    EXPECT_TRUE(Drafts::captureKey(key)->privateKey.isEmpty());
    Drafts::setSecretSnapshot([](const std::optional<QString> &text) { return text; });
}

TEST(Drafts, FieldChecks)
{
    const std::pair<const char *, bool> ports[] = {{"", true},    {"  ", true},   {" 22 ", true}, {"65535", true},
                                                   {"+22", true}, {"0x16", true}, {"0", false},   {"65536", false},
                                                   {"-1", false}, {"22a", false}, {"2 2", false}};
    for (const auto &[text, valid] : ports) EXPECT_EQ(Drafts::validPortText(QString::fromLatin1(text)), valid) << text;
    const std::pair<const char *, bool> addresses[] = {
        {"", false}, {"  ", false}, {" 10.0.0.5 ", true}, {"a b", false}};
    for (const auto &[text, valid] : addresses)
        EXPECT_EQ(Drafts::validAddress(QString::fromLatin1(text)), valid) << text;
}
