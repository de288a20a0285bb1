// Loading and editing a large vault: 10,000 hosts in 500 groups (each with its SSH settings
// entity, as the app writes them), 2,000 keys and 500 snippets. Prints the median time to list
// every record type (opening and decrypting every entity, as the app's load does), the peak
// memory of a process that only opens and lists, and the median time to write one host update.
//
//   zelvik_vault_bench [folder]     (default: a temporary folder, removed afterwards)

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/SecretStore.h"
#include "zelvik/vault/Vault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace zelvik;
using namespace zelvik::vault;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHosts = 10000;
constexpr int kGroups = 500;
constexpr int kKeys = 2000;
constexpr int kSnippets = 500;
constexpr int kLoadRuns = 7;
constexpr int kEditRuns = 201;
constexpr const char *kPassword = "bench password";

const char *const kRecordTypes[] = {
    "ssh_key",    "proxy",      "identity",  "snippet_package", "snippet",       "ssh_config",
    "host_chain", "group",      "tag",       "telnet_config",   "host",          "tag_host",
    "port_rule",  "known_host", "workgroup", "terminal_theme",  "sensitive_rule"};

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::string> createBatch(Vault &vault, const std::vector<NewEntity> &batch)
{
    std::vector<std::string> ids;
    for (size_t at = 0; at < batch.size(); at += 1000) {
        const std::vector<NewEntity> part(batch.begin() + at, batch.begin() + std::min(batch.size(), at + 1000));
        for (const CreatedEntity &c : vault.entityCreateMany(std::nullopt, part)) {
            if (!c.id) {
                std::fprintf(stderr, "create failed: %s\n", c.error.value_or("?").c_str());
                std::exit(1);
            }
            ids.push_back(*c.id);
        }
    }
    return ids;
}

Json sshConfig(int port)
{
    return {{"port", port},
            {"identity", nullptr},
            {"agent_forwarding", false},
            {"proxy", nullptr},
            {"charset", nullptr},
            {"color_scheme", nullptr},
            {"env_variables", nullptr},
            {"startup_snippet", nullptr},
            {"keepalive_secs", nullptr},
            {"use_mosh", false},
            {"mosh_server_command", nullptr},
            {"sv_term_type", nullptr}};
}

std::string privateKey(int i)
{
    std::string body;
    for (int line = 0; line < 5; ++line)
        body += "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW" + std::to_string(i) + "\n";
    return "-----BEGIN OPENSSH PRIVATE KEY-----\n" + body + "-----END OPENSSH PRIVATE KEY-----\n";
}

void build(Vault &vault)
{
    std::vector<NewEntity> configs;
    for (int i = 0; i < kGroups + kHosts; ++i)
        configs.push_back({"ssh_config", sshConfig(i % 7 == 0 ? 2222 : 22).dump()});
    const auto configIds = createBatch(vault, configs);

    std::vector<NewEntity> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back({"ssh_key",
                        Json{{"label", "key " + std::to_string(i)},
                             {"private_key", privateKey(i)},
                             {"public_key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI" + std::to_string(i)},
                             {"passphrase", nullptr},
                             {"certificate", nullptr},
                             {"sv_trashed_at", nullptr}}
                            .dump()});
    createBatch(vault, keys);

    std::vector<NewEntity> groups;
    for (int i = 0; i < kGroups; ++i)
        groups.push_back({"group",
                          Json{{"label", "Group " + std::to_string(i)},
                               {"parent_group", nullptr},
                               {"ssh_config", configIds[i]},
                               {"sv_environment", i % 3 ? nullptr : Json("production")},
                               {"sv_trashed_at", nullptr}}
                              .dump()});
    const auto groupIds = createBatch(vault, groups);

    std::vector<NewEntity> hosts;
    for (int i = 0; i < kHosts; ++i)
        hosts.push_back({"host",
                         Json{{"address",
                               "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                                   std::to_string(i % 256)},
                              {"label", "server-" + std::to_string(i)},
                              {"backspace", "default"},
                              {"group", groupIds[i % kGroups]},
                              {"sv_environment", nullptr},
                              {"ssh_config", configIds[kGroups + i]},
                              {"telnet_config", nullptr},
                              {"sv_protocol", nullptr},
                              {"sv_serial", nullptr},
                              {"last_connected", "2024-05-01T10:00:00Z"},
                              {"sv_root_password", i % 10 ? nullptr : Json("root-" + std::to_string(i))},
                              {"sv_os", nullptr},
                              {"os_name", "ubuntu"},
                              {"sv_trashed_at", nullptr},
                              {"sv_created", "2024-01-01T00:00:00Z"},
                              {"sv_cloud", nullptr}}
                             .dump()});
    createBatch(vault, hosts);

    std::vector<NewEntity> snippets;
    for (int i = 0; i < kSnippets; ++i)
        snippets.push_back(
            {"snippet",
             Json{{"label", "snippet " + std::to_string(i)},
                  {"script", "sudo systemctl restart service-" + std::to_string(i) + " && journalctl -n 50"},
                  {"package", nullptr},
                  {"sv_targets", nullptr},
                  {"sv_trashed_at", nullptr}}
                 .dump()});
    createBatch(vault, snippets);
}

size_t listAll(Vault &vault)
{
    size_t count = 0;
    for (const char *type : kRecordTypes) count += vault.entityList(type).size();
    return count;
}

// Child mode: open, list everything once, report the peak resident memory.
int loadOnce(const std::filesystem::path &path, const std::string &secretKey, const std::string &localKeyHex)
{
    std::vector<uint8_t> key(crypto::Sodium::kKeySize);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(std::stoi(localKeyHex.substr(i * 2, 2), nullptr, 16));
    SecretStore secrets;
    auto vault = Vault::unlock(path, crypto::SecureBytes(key), kPassword, secretKey, secrets);
    const size_t count = listAll(*vault);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu %ld\n", count, usage.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--load-once") == 0) return loadOnce(argv[2], argv[3], argv[4]);

    const bool temporary = argc < 2;
    const std::filesystem::path folder = temporary
        ? std::filesystem::temp_directory_path() / ("qv-vault-bench-" + std::to_string(getpid()))
        : std::filesystem::path(argv[1]);
    const auto path = folder / "vault.db";
    Vault::removeFiles(path);

    SecretStore secrets;
    const crypto::SecureBytes localKey = crypto::SecureBytes::random(crypto::Sodium::kKeySize);
    NewKit kit;
    auto start = Clock::now();
    auto vault = Vault::create(path, localKey, "bench@vault.invalid", kPassword, secrets, kit,
                               Vault::Options{crypto::Sodium::lightCost()});
    build(*vault);
    std::printf("built %d hosts, %d groups, %d keys, %d snippets (+%d SSH settings) in %.0f ms\n", kHosts, kGroups,
                kKeys, kSnippets, kHosts + kGroups, millisSince(start));

    std::vector<double> loads;
    size_t count = 0;
    for (int run = 0; run < kLoadRuns; ++run) {
        start = Clock::now();
        count = listAll(*vault);
        loads.push_back(millisSince(start));
    }
    std::printf("list all %zu entities (decrypt): median %.1f ms of %d runs\n", count, median(loads), kLoadRuns);

    // One host changed at a time, as an edit in a form writes it.
    auto hosts = vault->entityList("host");
    std::vector<double> edits;
    for (int run = 0; run < kEditRuns; ++run) {
        StoredEntity &host = hosts[static_cast<size_t>(run) * 37 % hosts.size()];
        Json content = Json::parse(host.content);
        content["label"] = "edited " + std::to_string(run);
        start = Clock::now();
        const auto answer = vault->entityUpdateMany({{host.id, "host", content.dump()}});
        edits.push_back(millisSince(start));
        if (answer.at(0)) {
            std::fprintf(stderr, "update failed: %s\n", answer[0]->c_str());
            return 1;
        }
    }
    std::printf("write one host update (synced to disk): median %.2f ms of %d\n", median(edits), kEditRuns);
    vault.reset();

    // Peak memory of a fresh process that only opens the vault and lists everything.
    const std::string keyHex = crypto::Sodium::hex(localKey.bytes());
    std::string exe = std::filesystem::read_symlink("/proc/self/exe");
    std::string pathText = path.string();
    char *childArgs[] = {exe.data(),           const_cast<char *>("--load-once"),  pathText.data(),
                         kit.secretKey.data(), const_cast<char *>(keyHex.c_str()), nullptr};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, childArgs, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 1;
    close(pipeFds[1]);
    char buffer[128] = {};
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    size_t childCount = 0;
    long peakKiB = 0;
    if (n > 0 && std::sscanf(buffer, "%zu %ld", &childCount, &peakKiB) == 2)
        std::printf("peak memory of a process that opens and lists all %zu: %.1f MiB\n", childCount, peakKiB / 1024.0);

    std::error_code ec;
    std::printf("vault.db size: %.1f MiB\n", std::filesystem::file_size(path, ec) / 1048576.0);
    start = Clock::now();
    crypto::Sodium::passwordKey(kPassword, crypto::Sodium::randomBytes(crypto::Sodium::kSaltSize),
                                crypto::Sodium::standardCost());
    std::printf("password key (Argon2id, standard cost, once per unlock): %.0f ms\n", millisSince(start));
    if (temporary) std::filesystem::remove_all(folder, ec);
    return 0;
}
