#include "zelvik/agent/AgentRulesFile.h"

#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/SealedBox.h"

#include <stdexcept>

namespace zelvik::agent {

namespace {

constexpr const char *kStoreName = "ssh-agent-rules";

void checkPath(const std::filesystem::path &file)
{
    if (!file.is_absolute() || !file.has_filename())
        throw std::invalid_argument("the SSH agent choices need an absolute file path");
    for (const auto &part : file)
        if (part == "..") throw std::invalid_argument("the SSH agent choices' path may not hold \"..\"");
}

} // namespace

wire::SshAgentRules AgentRulesFile::load(const std::filesystem::path &file)
{
    std::optional<vault::SealedBox> box;
    try {
        checkPath(file);
        box.emplace(_keys.resolve(_keys.reference()), kStoreName);
    } catch (const std::exception &e) {
        return {std::nullopt, std::string("unreadable: ") + e.what()};
    }
    try {
        std::optional<std::string> text = box->readFile(file);
        if (!text) return {std::nullopt, kNone};
        return {std::move(text), kOk};
    } catch (const std::exception &) {
        // Not sealed by us under this name: written or altered by someone else.
        return {std::nullopt, kTampered};
    }
}

void AgentRulesFile::save(const std::filesystem::path &file, const std::string &json)
{
    checkPath(file);
    const vault::SealedBox box(_keys.resolve(_keys.reference()), kStoreName);
    storage::PrivatePaths::ensureFolder(file.parent_path());
    box.writeFile(file, json);
}

} // namespace zelvik::agent
