// What a folder page lists and how it words it, without widgets: the hidden-files rule, the
// filter, the three sorts in both directions, size texts, kind icons, crumbs and child paths.

#include "mobile/files/browse/FolderListing.h"

#include <gtest/gtest.h>

using namespace mobile::files;
using namespace mobile::files::listing;

namespace {

wire::FileItem item(const char *name, bool dir = false, uint64_t size = 0, std::optional<int64_t> modified = {})
{
    wire::FileItem f;
    f.name = name;
    f.path = std::string("/srv/") + name;
    f.isDir = dir;
    f.size = size;
    f.modified = modified;
    return f;
}

QStringList names(const std::vector<wire::FileItem> &items)
{
    QStringList out;
    for (const auto &i : items) out << QString::fromStdString(i.name);
    return out;
}

} // namespace

TEST(BrowseListing, FoldersFirstThenTheSortWithNamesBreakingTies)
{
    const std::vector<wire::FileItem> folder{item("b"), item("a"), item("A", true)};
    EXPECT_EQ(names(shownItems(folder, false, {}, FileSort::name, true)), (QStringList{"A", "a", "b"}));
    EXPECT_EQ(names(shownItems(folder, false, {}, FileSort::name, false)), (QStringList{"A", "b", "a"}));

    const std::vector<wire::FileItem> sized{item("zeta", false, 10), item("Alpha", false, 10), item("big", false, 99)};
    EXPECT_EQ(names(shownItems(sized, false, {}, FileSort::size, true)), (QStringList{"Alpha", "zeta", "big"}));
    EXPECT_EQ(names(shownItems(sized, false, {}, FileSort::size, false)), (QStringList{"big", "Alpha", "zeta"}))
        << "equal sizes keep name order in both directions";

    const std::vector<wire::FileItem> dated{item("new", false, 0, 200), item("none"), item("old", false, 0, 100)};
    EXPECT_EQ(names(shownItems(dated, false, {}, FileSort::date, true)), (QStringList{"none", "old", "new"}))
        << "no time sorts as the oldest";
}

TEST(BrowseListing, HiddenFilesAndTheFilter)
{
    const std::vector<wire::FileItem> home{item(".bashrc")};
    EXPECT_TRUE(shownItems(home, false, {}, FileSort::name, true).empty());
    EXPECT_EQ(shownItems(home, true, {}, FileSort::name, true).size(), 1u);

    const std::vector<wire::FileItem> logs{item("syslog.log"), item("Log"), item("notes.txt")};
    EXPECT_EQ(names(shownItems(logs, false, QStringLiteral("LOG "), FileSort::name, true)),
              (QStringList{"Log", "syslog.log"}));
    EXPECT_TRUE(shownItems(logs, false, QStringLiteral("zzz"), FileSort::name, true).empty());
}

TEST(BrowseListing, SizeTexts)
{
    struct Case {
        uint64_t bytes;
        const char *language, *text;
    } const cases[] = {
        {1023, "en", "1023 B"},
        {1536, "en", "1.5 KB"},
        {1536, "fr", "1,5 Ko"},
        {5242880, "en", "5 MB"},
        {1024, "en", "1 KB"},
        {3221225472ull, "en", "3 GB"},
        {1073741824ull + 107374183ull, "it", "1,1 GB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sizeText(c.bytes, QString::fromLatin1(c.language)), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(BrowseListing, CrumbsChildPathsAndNames)
{
    const auto root = crumbsOf(QStringLiteral("/"));
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].path, QStringLiteral("/"));
    const auto log = crumbsOf(QStringLiteral("/var/log"));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].label, QStringLiteral("var"));
    EXPECT_EQ(log[1].path, QStringLiteral("/var"));
    EXPECT_EQ(log[2].path, QStringLiteral("/var/log"));
}

TEST(BrowseListing, KindIcons)
{
    EXPECT_EQ(fileLook(item("photo.PNG")).colour.lightValue, mobile::Ws::green.lightValue);
    EXPECT_EQ(fileLook(item(".png")).colour.lightValue, mobile::Ws::green.lightValue)
        << "the extension is what follows the last dot";
    EXPECT_EQ(fileLook(item("run.sh")).colour.lightValue, mobile::Ws::teal.lightValue);
    EXPECT_EQ(fileLook(item("README")).colour.lightValue, mobile::Ws::slate.lightValue);
    EXPECT_EQ(fileLook(item("dir", true)).colour.lightValue, mobile::Ws::accent.lightValue);
}
