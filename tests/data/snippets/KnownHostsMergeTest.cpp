// applyKnownHosts as a table: new entries are added to the personal vault, an entry already
// trusted with the same key counts as there, and one whose key differs from the saved one for its
// host, port and algorithm is left alone and counted apart; the summary's words.

#include "data/snippets/KnownHostsMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"

#include <gtest/gtest.h>

namespace known_hosts_merge_test {

wire::ImportedKnownHost entry(std::string host, uint16_t port, std::string algorithm, std::string print)
{
    return {std::move(host), port, std::move(algorithm), std::move(print), "key-line"};
}

std::shared_ptr<vault::KnownHost> saved(const QString &host, int port, const QString &algorithm, const QString &print,
                                        std::optional<QString> vaultId = std::nullopt)
{
    auto known = std::make_shared<vault::KnownHost>();
    known->host = host;
    known->port = port;
    known->algorithm = algorithm;
    known->fingerprint = print;
    known->vaultId = std::move(vaultId);
    return known;
}

struct MergeCase {
    const char *what;
    std::vector<wire::ImportedKnownHost> entries;
    snippets::KnownHostsSummary summary;
    size_t knownAfter;
};

class KnownHostsMerge : public testing::TestWithParam<MergeCase> { };

TEST_P(KnownHostsMerge, CountsWhatItTakesAndWhatDiffers)
{
    const MergeCase &c = GetParam();
    vault::AppData data;
    // Trusted already: web on 22 with an Ed25519 key, in a shared vault, and db on 2222.
    data.knownHosts = {saved("web", 22, "ssh-ed25519", "SHA256:web", QStringLiteral("team")),
                       saved("db", 2222, "ecdsa-sha2-nistp256", "SHA256:db")};
    int told = 0;
    QObject::connect(&data, &vault::AppData::updated, [&told] { ++told; });
    wire::KnownHostsResult result;
    result.hosts = c.entries;
    EXPECT_EQ(snippets::applyKnownHosts(data, result), c.summary);
    ASSERT_EQ(data.knownHosts.size(), c.knownAfter);
    // The saved keys never change.
    EXPECT_EQ(data.knownHosts[0]->fingerprint, QStringLiteral("SHA256:web"));
    EXPECT_EQ(data.knownHosts[1]->fingerprint, QStringLiteral("SHA256:db"));
    for (size_t i = 2; i < data.knownHosts.size(); ++i) {
        EXPECT_EQ(data.knownHosts[i]->vaultId, std::nullopt) << "added to the personal vault";
        EXPECT_EQ(data.knownHosts[i]->openssh, QStringLiteral("key-line"));
    }
    EXPECT_GT(told, 0) << "the vault data is told";
}

INSTANTIATE_TEST_SUITE_P(
    Table, KnownHostsMerge,
    testing::Values(
        MergeCase{"nothing", {}, {0, 0, 0}, 2},
        MergeCase{"a new host", {entry("cache", 22, "ssh-ed25519", "SHA256:cache")}, {1, 0, 0}, 3},
        MergeCase{"the same key, in another vault", {entry("web", 22, "ssh-ed25519", "SHA256:web")}, {0, 1, 0}, 2},
        MergeCase{"another key for a trusted host", {entry("web", 22, "ssh-ed25519", "SHA256:other")}, {0, 0, 1}, 2},
        MergeCase{"another port is another host", {entry("web", 2200, "ssh-ed25519", "SHA256:other")}, {1, 0, 0}, 3},
        MergeCase{"another algorithm is another key", {entry("db", 2222, "ssh-ed25519", "SHA256:db2")}, {1, 0, 0}, 3},
        MergeCase{
            "an entry twice in one file",
            {entry("cache", 22, "ssh-ed25519", "SHA256:cache"), entry("cache", 22, "ssh-ed25519", "SHA256:cache")},
            {1, 1, 0},
            3},
        MergeCase{"all three at once",
                  {entry("db", 2222, "ecdsa-sha2-nistp256", "SHA256:db"),
                   entry("db", 2222, "ecdsa-sha2-nistp256", "SHA256:forged"), entry("new", 22, "ssh-rsa", "SHA256:n")},
                  {1, 1, 1},
                  3}),
    [](const testing::TestParamInfo<MergeCase> &info) {
        std::string name;
        for (const char *p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST(KnownHostsSummaryText, NamesWhatWasAddedThereAndDiffering)
{
    struct Case {
        snippets::KnownHostsSummary summary;
        const char *language;
        QString text;
    };
    const Case cases[] = {
        {{1, 0, 0}, "en", "1 fingerprint added, 0 already there"},
        {{2, 3, 0}, "en", "2 fingerprints added, 3 already there"},
        {{0, 1, 1},
         "en",
         "0 fingerprints added, 1 already there, 1 with a key that differs from the saved one, not taken"},
        {{2, 0, 0}, "fr", "2 empreintes ajoutées, 0 déjà présentes"},
        {{1, 2, 0}, "es", "1 huella añadida, 2 ya estaban"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(snippets::knownHostsSummaryText(c.summary, QString::fromLatin1(c.language)), c.text) << c.language;
}

} // namespace known_hosts_merge_test
