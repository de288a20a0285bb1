// libFuzzer entry: arbitrary bytes as a container runtime's answer. The readers must never crash,
// overflow or throw, whatever the text (junk-led, truncated, CRLF, deep or odd JSON), and what
// they read must hold their own rules: valid ids only, at most 256 ports a container.
#include "data/containers/DockerList.h"
#include "data/containers/DockerResourceLists.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char *const kLeads[] = {"",
                              "QV-RUNTIME docker\nQV-ACCESS-DIRECT\n",
                              "QV-RUNTIME podman\nQV-ACCESS-SUDO\n",
                              "QV-RUNTIME docker\nQV-ACCESS-DENIED\n",
                              "[",
                              "{\"ID\":\"0123456789ab\","};

void check(const std::vector<containers::DockerContainer> &list)
{
    for (const containers::DockerContainer &c : list) {
        if (!containers::isContainerId(c.id) || c.ports.size() > 256) std::abort();
        (void)c.state();
        (void)c.shortImage();
        (void)c.shortStatus();
        (void)c.composeFiles();
    }
    for (const containers::ContainerGroup &group : containers::groupByProject(list))
        (void)containers::composeProjectOf(group);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *lead : kLeads) {
        const QString led = QString::fromUtf8(lead) + text;
        check(containers::parseDockerPs(led));
        const containers::DockerProbe probe = containers::parseDockerProbe(led);
        if (const auto *ready = std::get_if<containers::DockerReady>(&probe)) check(ready->containers);
    }
    for (const containers::DockerImage &image : containers::parseImages(text))
        (void)containers::dockerImageKey({image}, image);
    (void)containers::parseVolumes(text);
    (void)containers::parseNetworks(text);
    return 0;
}
