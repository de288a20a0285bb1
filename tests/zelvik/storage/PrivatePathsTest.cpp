#include "zelvik/storage/PrivatePaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Every fsync of this process, by what it synced: the test's own definition stands in for the C
// library's, so the store's calls land here.
std::vector<std::string> g_synced;

} // namespace

extern "C" int fsync(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) == 0) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(link, ec);
        g_synced.push_back((S_ISDIR(st.st_mode) ? "folder " : "file ") + target.string());
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace zelvik::storage::test {
namespace {

TEST(PrivatePathsTest, AnAtomicWriteSyncsTheFileAndThenItsFolder)
{
    char pattern[] = "/tmp/qv-storage-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = std::filesystem::path(pattern) / "store";
    const std::filesystem::path file = folder / "items.bin";
    const std::string bytes = "first content";
    g_synced.clear();
    PrivatePaths::writeFileAtomically(file, {reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()});

    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(g_synced.size(), 2u);
    EXPECT_TRUE(g_synced[0].starts_with("file " + file.string() + ".")) << g_synced[0];
    // The rename reaches the disk only with the folder's entries.
    EXPECT_EQ(g_synced[1], "folder " + std::filesystem::canonical(folder).string());
    std::filesystem::remove_all(pattern);
}

} // namespace
} // namespace zelvik::storage::test
