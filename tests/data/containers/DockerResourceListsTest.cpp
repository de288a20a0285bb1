// The images, volumes and networks listings, the shared readers (JSON objects, sections between
// markers, sizes) and the size text, from fixtures of the runtimes' documented output.

#include "data/containers/DockerResourceLists.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace containers;

namespace docker_resource_lists_test {

const QString kFull = QStringLiteral("sha256:") + QString(64, QLatin1Char('a'));

TEST(DockerResourceLists, Readers)
{
    EXPECT_TRUE(jsonObjects(QStringLiteral("  ")).empty());
    EXPECT_EQ(jsonObjects(QStringLiteral("[1, {\"a\":1}]")).size(), 1u);
    EXPECT_EQ(jsonObjects(QStringLiteral("{\"a\":1}\nnoise\n{\"b\":2}")).size(), 2u);
    EXPECT_TRUE(jsonObjects(QStringLiteral("42")).empty());
    EXPECT_EQ(between(QStringLiteral("abc"), QStringLiteral("x"), std::nullopt), QString());
    EXPECT_EQ(between(QStringLiteral("abc"), std::nullopt, QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(between(QStringLiteral("1M2M3"), QStringLiteral("M"), QStringLiteral("M")), QStringLiteral("2"));
    struct Size {
        nlohmann::json value;
        std::optional<double> bytes;
    };
    const Size sizes[] = {{"7.6GiB", 8160437862.4}, {"1e3", std::nullopt}, {true, std::nullopt}, {"1.5MiB", 1572864.0},
                          {"2.4 GB", 2.4e9},        {"512B", 512.0},       {"0B", 0.0},          {"1.2GB (50%)", 1.2e9},
                          {"12kB", 12000.0},        {"N/A", std::nullopt}, {1234, 1234.0}};
    for (const Size &k : sizes) {
        const auto got = parseSize(k.value);
        ASSERT_EQ(got.has_value(), k.bytes.has_value()) << k.value.dump();
        if (got) {
            EXPECT_NEAR(*got, *k.bytes, 0.5) << k.value.dump();
        }
    }
    const std::pair<double, const char *> texts[] = {
        {0, "0 B"},          {999, "999 B"},        {1000, "1.0 kB"},    {1500, "1.5 kB"},  {15000, "15 kB"},
        {1572864, "1.6 MB"}, {123456789, "123 MB"}, {999999, "1000 kB"}, {9960, "10.0 kB"}, {5e15, "5000 TB"}};
    for (const auto &[bytes, text] : texts) EXPECT_EQ(formatSize(bytes), QLatin1String(text));
}

TEST(DockerResourceLists, ImagesInUseByFullOrShortIds)
{
    const QString text =
        QStringLiteral(
            "{\"ID\":\"%1\",\"Repository\":\"docker.io/library/nginx\",\"Tag\":\"1.25\",\"Size\":\"187MB\","
            "\"Containers\":\"N/A\"}\n"
            "{\"ID\":\"bbbbbbbbbbbb\",\"Repository\":\"\",\"RepoTags\":[\"app:1.0\"],\"Containers\":\"N/A\"}\n"
            "{\"ID\":\"cccccccccccc\",\"RepoTags\":[\"reg.example:5000/team/tool\"],\"Tag\":\"x\","
            "\"Containers\":\"2\"}\n"
            "{\"ID\":\"dddddddddddd\",\"Repository\":\"<none>\",\"Tag\":\"<none>\",\"Containers\":\"N/A\"}\n"
            "{\"ID\":\"not an id\"}\n"
            "QV-USED\naaaaaaaaaaaa\nsha256:%2\n")
            .arg(kFull, QStringLiteral("bbbbbbbbbbbb") + QString(52, QLatin1Char('0')));
    const auto images = parseImages(text);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].ref(), QStringLiteral("app:1.0"));
    EXPECT_TRUE(images[0].used) << "a 12-digit id is the start of a container's full id";
    EXPECT_EQ(images[1].ref(), QStringLiteral("nginx:1.25"));
    EXPECT_TRUE(images[1].used) << "a full id is used by a 12-digit container line";
    EXPECT_EQ(images[1].size, 187e6);
    EXPECT_EQ(images[1].shortId(), QStringLiteral("aaaaaaaaaaaa"));
    EXPECT_EQ(images[2].repository, QStringLiteral("reg.example:5000/team/tool"));
    EXPECT_EQ(images[2].tag, QStringLiteral("x"));
    EXPECT_TRUE(images[2].used) << "Containers 2";
    EXPECT_FALSE(images[3].tagged());
    EXPECT_FALSE(images[3].used);
    EXPECT_EQ(dockerImageKey(images, images[1]), QStringLiteral("docker-image-aaaaaaaaaaaa"));
    std::vector<DockerImage> twice{images[1], images[1]};
    twice[1].tag = QStringLiteral("latest");
    EXPECT_NE(dockerImageKey(twice, twice[0]), dockerImageKey(twice, twice[1]));
}

TEST(DockerResourceLists, VolumesAndNetworks)
{
    const QString anonymous(64, QLatin1Char('e'));
    const auto volumes = parseVolumes(
        QStringLiteral("{\"Name\":\"%1\",\"Driver\":null}\n{\"Name\":\"data\",\"Driver\":\"local\"}\n"
                       "{\"Name\":\"\"}\nQV-USED\ndata\nQV-SIZES\n"
                       "{\"Volumes\":[{\"Name\":\"%1\",\"Size\":\"1.5kB\"}]}\n")
            .arg(anonymous));
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].name, QStringLiteral("data")) << "named before anonymous";
    EXPECT_FALSE(volumes[0].used) << "dangling";
    EXPECT_FALSE(volumes[0].size);
    EXPECT_TRUE(volumes[1].anonymous());
    EXPECT_EQ(volumes[1].driver, QStringLiteral("local"));
    EXPECT_EQ(volumes[1].size, 1500.0);
    EXPECT_TRUE(parseVolumes(QStringLiteral("{\"Name\":\"x\"}\nQV-USED\nQV-SIZES\n"))[0].used);

    const auto networks = parseNetworks(
        QStringLiteral("{\"Name\":\"podman\",\"Driver\":\"bridge\"}\n{\"name\":\"my-net\",\"driver\":\"bridge\"}\n"
                       "{\"Name\":\"idle\"}\nQV-USED\nbridge,my-net\n\n"));
    ASSERT_EQ(networks.size(), 3u);
    EXPECT_EQ(networks[0].name, QStringLiteral("idle"));
    EXPECT_FALSE(networks[0].used);
    EXPECT_EQ(networks[1].name, QStringLiteral("my-net"));
    EXPECT_TRUE(networks[1].used);
    EXPECT_EQ(networks[2].name, QStringLiteral("podman")) << "built-in networks last";
}

TEST(DockerResourceLists, NeverThrowOnJunk)
{
    const QString good = QStringLiteral(
        "{\"ID\":\"aaaaaaaaaaaa\",\"Created\":1e300,\"Size\":[1]}\nQV-USED\nx,y\nQV-SIZES\n"
        "{\"Volumes\":[{\"Name\":1,\"Size\":{}}]}");
    for (int i = 0; i <= good.size(); ++i) {
        EXPECT_NO_THROW(parseImages(good.left(i)));
        EXPECT_NO_THROW(parseVolumes(good.mid(i)));
        EXPECT_NO_THROW(parseNetworks(good.left(i)));
    }
}

} // namespace docker_resource_lists_test
