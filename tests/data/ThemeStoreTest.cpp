#include "data/themes/ThemeStore.h"
#include "data/vault/AppData.h"

#include <gtest/gtest.h>

using namespace themes;
using vault::CustomTheme;

namespace {

CustomTheme theme(const QString &name)
{
    CustomTheme t;
    t.name = name;
    t.background = QStringLiteral("#101010");
    t.foreground = QStringLiteral("#eeeeee");
    t.cursor = QStringLiteral("#ffcc00");
    t.selection = QStringLiteral("#3355ff99");
    for (int i = 0; i < 16; ++i) t.palette << QStringLiteral("#%1%1%1").arg(i * 16 + 8, 2, 16, QLatin1Char('0'));
    return t;
}

struct World {
    vault::AppData data;
    ThemeStore store{data, {QStringLiteral("Quorvane Slate"), QStringLiteral("Solarized Dark")}};
};

} // namespace

TEST(CustomTheme, FreeNamesAndColourTexts)
{
    const QStringList taken = {QStringLiteral("Dusk"), QStringLiteral("Dusk 2")};
    EXPECT_EQ(CustomTheme::uniqueThemeName(QStringLiteral("dusk 2"), taken), QStringLiteral("dusk 3"));
    EXPECT_EQ(CustomTheme::uniqueThemeName(QStringLiteral("  Dawn "), taken), QStringLiteral("Dawn"));
    EXPECT_EQ(CustomTheme::uniqueThemeName(QStringLiteral("   "), taken), QStringLiteral("Theme"));
    const struct {
        const char *text, *canonical; // canonical null: no colour
    } colours[] = {
        {"#ABC", "#aabbcc"},        {"abc", "#aabbcc"},       {"  #aabbcc  ", "#aabbcc"}, {"AABBCC", "#aabbcc"},
        {"#ff000080", "#ff000080"}, {"#123456FF", "#123456"}, {"#abcd", nullptr},         {"", nullptr},
        {"#ggg", nullptr},          {"#12345", nullptr},      {"##abc", nullptr},
    };
    for (const auto &c : colours) {
        const auto canonical = CustomTheme::canonicalColour(QString::fromLatin1(c.text));
        if (c.canonical) EXPECT_EQ(canonical, QString::fromLatin1(c.canonical)) << c.text;
        else EXPECT_FALSE(canonical) << c.text;
    }
}

TEST(ThemeStore, NameProblems)
{
    World w;
    auto solar = w.store.add(theme(QStringLiteral("Solar")));
    struct Case {
        const char *name;
        bool exceptSolar;
        NameProblem problem;
    };
    for (const Case &c :
         {Case{"", false, NameProblem::nameEmpty}, Case{"   ", false, NameProblem::nameEmpty},
          Case{" quorvane slate ", false, NameProblem::nameTaken}, Case{"SOLAR", false, NameProblem::nameTaken},
          Case{"solar", true, NameProblem::none}, Case{"Lunar", false, NameProblem::none}})
        EXPECT_EQ(w.store.nameProblem(QString::fromUtf8(c.name), c.exceptSolar ? solar.get() : nullptr), c.problem)
            << c.name;
}

TEST(ThemeStore, AddAndDuplicateFindFreeNames)
{
    World w;
    EXPECT_EQ(w.store.add(theme(QStringLiteral("Solar")))->name, QStringLiteral("Solar"));
    EXPECT_EQ(w.store.add(theme(QStringLiteral("solar")))->name, QStringLiteral("solar 2"));
    EXPECT_EQ(w.store.add(theme(QStringLiteral("Solar")))->name, QStringLiteral("Solar 3"));
    EXPECT_EQ(w.store.add(theme(QStringLiteral("Solar 2")))->name, QStringLiteral("Solar 4"));
    EXPECT_EQ(w.store.add(theme(QStringLiteral("  ")))->name, QStringLiteral("Theme"));
    EXPECT_EQ(w.store.add(theme(QStringLiteral("Quorvane Slate")))->name, QStringLiteral("Quorvane Slate 2"));
    auto copy = w.store.add(theme(QStringLiteral("Solar Copy")));
    EXPECT_EQ(w.store.add(theme(QStringLiteral("Solar Copy")))->name, QStringLiteral("Solar Copy 2"));
    EXPECT_NE(copy->id, w.data.themes.front()->id) << "each add gets an id of its own";
    ASSERT_EQ(w.data.themes.size(), 8u);
    EXPECT_EQ(w.data.themes.back()->name, QStringLiteral("Solar Copy 2")) << "new themes go to the end";
}

TEST(ThemeStore, RenameFollowsHostsAndGroupsAlsoInTheTrash)
{
    World w;
    auto solar = w.store.add(theme(QStringLiteral("Solar")));
    auto host = std::make_shared<vault::Host>();
    auto trashed = std::make_shared<vault::Host>();
    auto group = std::make_shared<vault::HostGroup>();
    auto other = std::make_shared<vault::HostGroup>();
    host->ssh.themeName = trashed->ssh.themeName = group->ssh.themeName = QStringLiteral("Solar");
    other->ssh.themeName = QStringLiteral("Quorvane Slate");
    w.data.hosts.push_back(host);
    w.data.trashedHosts.push_back(trashed);
    w.data.groups.push_back(group);
    w.data.trashedGroups.push_back(other);

    CustomTheme edited = *solar;
    edited.name = QStringLiteral(" Lunar ");
    edited.background = QStringLiteral("#000000");
    EXPECT_EQ(w.store.update(*solar, edited), QStringLiteral("Solar"));
    EXPECT_EQ(solar->name, QStringLiteral("Lunar"));
    EXPECT_EQ(solar->background, QStringLiteral("#000000"));
    for (const auto &ssh : {host->ssh, trashed->ssh, group->ssh}) EXPECT_EQ(ssh.themeName, QStringLiteral("Lunar"));
    EXPECT_EQ(other->ssh.themeName, QStringLiteral("Quorvane Slate"));

    edited.name = QStringLiteral("lunar");
    w.store.update(*solar, edited);
    EXPECT_EQ(solar->name, QStringLiteral("lunar")) << "its own name in another case is allowed";

    edited.name = QStringLiteral("Solarized Dark");
    w.store.update(*solar, edited);
    EXPECT_EQ(solar->name, QStringLiteral("Solarized Dark 2")) << "an included name is never taken over";

    w.store.remove(*solar);
    EXPECT_TRUE(w.data.themes.empty());
    for (const auto &ssh : {host->ssh, trashed->ssh, group->ssh})
        EXPECT_FALSE(ssh.themeName.has_value()) << "they inherit again";
    EXPECT_EQ(other->ssh.themeName, QStringLiteral("Quorvane Slate"));
}

TEST(ThemeStore, SnapshotsChangeOnlyWithThemes)
{
    World w;
    auto solar = w.store.add(theme(QStringLiteral("Solar")));
    const auto before = w.store.snapshot();
    w.data.hosts.push_back(std::make_shared<vault::Host>());
    EXPECT_EQ(w.store.snapshot(), before);
    solar->cursor = QStringLiteral("#ff0000");
    EXPECT_NE(w.store.snapshot(), before);
    EXPECT_EQ(w.store.byName(QStringLiteral("Solar")), solar);
    EXPECT_EQ(w.store.byName(QStringLiteral("solar")), nullptr) << "lookup by exact name";
    EXPECT_EQ(w.store.byId(solar->id), solar);
}
