// A host and a group edited and saved into a real vault through libzelvik.so, read back, edited
// again and read back once more; the secrets typed on the way never reach the logs. Runs under
// tests/support/keyring/with-keyring.sh.

#include "app/forms/EditJoin.h"
#include "app/forms/ServerEdit.h"
#include "app/forms/service/ConnectionFields.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/KeptPoint.h"

#include <QDebug>

#include <gtest/gtest.h>

namespace {

using forms::ServerEdit;
using real_vault_test::reveal;

class RealEdit : public real_vault_test::RealVault {
protected:
    static std::shared_ptr<vault::Host> byAddress(vault::AppData &data, const QString &address)
    {
        for (const auto &h : data.hosts)
            if (h->address == address) return h;
        return nullptr;
    }
};

TEST_F(RealEdit, AHostAndItsLoginGoIntoTheVaultAndComeBack)
{
    const testing_support::KeptPoint<hosts::ServerEditors> kept{hosts::serverEditors()};
    forms::joinServerEditToPage();
    auto model = open();
    auto &data = model->data;

    // A new group and a new host in it, as the inspector opens them.
    auto group = std::make_shared<vault::HostGroup>();
    auto groupEditor = hosts::serverEditors().get()->group(data, group);
    auto *groupEdit = dynamic_cast<ServerEdit *>(groupEditor.get());
    ASSERT_TRUE(groupEdit) << "the page opens groups in a ServerEdit";
    EXPECT_TRUE(groupEdit->isNew());
    groupEdit->workingGroup()->label = QStringLiteral("Databases");
    groupEdit->setPort(QStringLiteral("2200"));
    ASSERT_TRUE(groupEdit->save(data));

    auto host = std::make_shared<vault::Host>();
    host->groupId = group->id;
    auto editor = hosts::serverEditors().get()->host(data, host, true);
    auto *edit = dynamic_cast<ServerEdit *>(editor.get());
    ASSERT_TRUE(edit);
    edit->workingHost()->address = QStringLiteral("  db1.example.invalid ");
    edit->workingHost()->label = QStringLiteral("db1");
    edit->workingHost()->rootPassword = QStringLiteral("r00t-Typed-Secret");
    edit->setPort(QStringLiteral("2222"));
    edit->identity().username = QStringLiteral("postgres");
    edit->identity().password = QStringLiteral("Typed-Login-Secret");

    // An undo point taken and printed while the secrets are typed.
    const auto snapshot = edit->capture();
    qWarning() << "snapshot" << snapshot->describe() << edit->print();

    ASSERT_TRUE(edit->save(data));
    EXPECT_FALSE(editor->isNew());
    ASSERT_TRUE(write(data));
    EXPECT_TRUE(host->createdAt) << "stamped by the store";
    EXPECT_FALSE(edit->changed()) << "a written host is clean";

    auto again = open();
    const auto stored = byAddress(again->data, QStringLiteral("db1.example.invalid"));
    ASSERT_TRUE(stored) << "stored with the address trimmed";
    EXPECT_EQ(stored->label, QStringLiteral("db1"));
    EXPECT_EQ(stored->ssh.port, 2222);
    EXPECT_EQ(reveal(stored->rootPassword), "r00t-Typed-Secret");
    const auto storedGroup = again->data.group(stored->groupId);
    ASSERT_TRUE(storedGroup);
    EXPECT_EQ(storedGroup->label, QStringLiteral("Databases"));
    EXPECT_EQ(storedGroup->ssh.port, 2200);
    const auto login = again->data.identity(stored->ssh.identityId);
    ASSERT_TRUE(login) << "the typed login became the host's own";
    EXPECT_FALSE(login->isVisible);
    EXPECT_EQ(login->username, QStringLiteral("postgres"));
    EXPECT_EQ(reveal(login->password), "Typed-Login-Secret");

    // Edited again from what the vault gave back: the own login loads into the form, and a saved
    // login chosen instead replaces it in the vault.
    auto shared = std::make_shared<vault::Identity>();
    shared->isVisible = true;
    shared->label = QStringLiteral("DBA");
    shared->username = QStringLiteral("dba");
    again->data.identities.push_back(shared);
    auto second = ServerEdit::host(again->data, stored);
    EXPECT_EQ(second->identity().username, QStringLiteral("postgres"));
    EXPECT_EQ(second->ownLogin(), login);
    EXPECT_EQ(second->portText(), QStringLiteral("2222"));
    EXPECT_FALSE(second->hostDraft()->changed()) << "a stored host opens unchanged, creation time and all";
    EXPECT_FALSE(second->dirty());
    second->chooseLogin(shared);
    second->setPort(QString());
    EXPECT_TRUE(second->dirty());
    ASSERT_TRUE(second->save(again->data));
    ASSERT_TRUE(write(again->data));

    auto third = open();
    const auto reloaded = byAddress(third->data, QStringLiteral("db1.example.invalid"));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->ssh.port, std::nullopt);
    const auto chosen = third->data.identity(reloaded->ssh.identityId);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isVisible);
    EXPECT_EQ(chosen->username, QStringLiteral("dba"));
    for (const auto &i : third->data.identities)
        EXPECT_NE(i->username, QStringLiteral("postgres")) << "the replaced own login is gone from the vault";

    // Whatever was logged on the way holds none of the typed secrets.
    const std::string logged = logs();
    EXPECT_NE(logged.find("snapshot"), std::string::npos) << "the log was captured";
    EXPECT_EQ(logged.find("Typed-Login-Secret"), std::string::npos);
    EXPECT_EQ(logged.find("r00t-Typed-Secret"), std::string::npos);
}

TEST_F(RealEdit, SerialOperationsAnswerThroughTheCore)
{
    forms::ConnectionFields::resetSerialOperations();
    // Whatever this machine has, the answers come from the core and nothing is thrown.
    const bool supported = forms::ConnectionFields::serialAvailable()();
    const auto ports = testing_support::awaitTask(forms::ConnectionFields::listSerialPorts()());
    if (!supported) {
        EXPECT_TRUE(ports.empty());
    }
    for (const auto &port : ports)
        EXPECT_TRUE(port.first.startsWith(QStringLiteral("/dev/"))) << port.first.toStdString();
}

} // namespace
