// Permission edits and account names as tables of cases: boxes of mixed selections, toggles,
// typed octal modes with and without the special bits, the account files' lines, typed owners
// and groups, and what an apply sends (and leaves alone) over a recording core.

#include "data/files/PermissionEdit.h"
#include "core_api/CoreErrors.h"
#include "data/files/AccountNames.h"
#include "l10n/DragTexts.h"
#include "l10n/TransferTexts.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using namespace files;
using testing_support::awaitTask;

namespace {

PermissionEdit editOf(std::vector<uint32_t> modes)
{
    return PermissionEdit(modes, std::vector<std::optional<uint32_t>>(modes.size()),
                          std::vector<std::optional<uint32_t>>(modes.size()));
}

TEST(PermissionEditTest, BitsOfEachBox)
{
    const std::tuple<PermWho, PermWhat, uint32_t> cases[] = {
        {PermWho::owner, PermWhat::read, 0400},    {PermWho::owner, PermWhat::write, 0200},
        {PermWho::owner, PermWhat::execute, 0100}, {PermWho::group, PermWhat::read, 040},
        {PermWho::group, PermWhat::write, 020},    {PermWho::group, PermWhat::execute, 010},
        {PermWho::others, PermWhat::read, 04},     {PermWho::others, PermWhat::write, 02},
        {PermWho::others, PermWhat::execute, 01},
    };
    for (const auto &[who, what, bit] : cases) EXPECT_EQ(permBit(who, what), bit);
}

TEST(PermissionEditTest, MixedSelectionShowsMixedBoxes)
{
    PermissionEdit edit = editOf({0100644, 040755});
    EXPECT_EQ(edit.modes, (std::vector<uint32_t>{0644, 0755}));
    EXPECT_EQ(edit.octal(), std::nullopt);
    EXPECT_EQ(edit.tick(PermWho::owner, PermWhat::read), Tick::on);
    EXPECT_EQ(edit.tick(PermWho::owner, PermWhat::write), Tick::on);
    EXPECT_EQ(edit.tick(PermWho::owner, PermWhat::execute), Tick::mixed);
    EXPECT_EQ(edit.tick(PermWho::group, PermWhat::execute), Tick::mixed);
    EXPECT_EQ(edit.tick(PermWho::others, PermWhat::execute), Tick::mixed);
    EXPECT_EQ(edit.tick(PermWho::group, PermWhat::write), Tick::off);
    EXPECT_EQ(edit.tick(PermWho::others, PermWhat::write), Tick::off);

    edit.toggle(PermWho::owner, PermWhat::execute);
    EXPECT_EQ(edit.tick(PermWho::owner, PermWhat::execute), Tick::on);
    edit.toggle(PermWho::owner, PermWhat::execute);
    EXPECT_EQ(edit.tick(PermWho::owner, PermWhat::execute), Tick::off);
    EXPECT_EQ(edit.setBits & edit.clearBits, 0u);
    // Making every box agree gives a common mode again.
    edit.toggle(PermWho::owner, PermWhat::execute);
    edit.toggle(PermWho::group, PermWhat::execute);
    edit.toggle(PermWho::others, PermWhat::execute);
    EXPECT_EQ(edit.octal(), QStringLiteral("755"));
}

TEST(PermissionEditTest, OctalForms)
{
    const std::pair<uint32_t, const char *> cases[] = {{0644, "644"}, {07, "007"}, {04755, "4755"}, {01777, "1777"}};
    for (const auto &[mode, text] : cases) EXPECT_EQ(editOf({mode}).octal(), QLatin1String(text));
    EXPECT_EQ(PermissionEdit::symbolic(0755), QStringLiteral("rwxr-xr-x"));
    EXPECT_EQ(PermissionEdit::symbolic(04644), QStringLiteral("rw-r--r--"));
    EXPECT_EQ(PermissionEdit::symbolic(0), QStringLiteral("---------"));
}

TEST(PermissionEditTest, TypedOctalModes)
{
    struct Case {
        const char *typed;
        bool accepted;
        std::vector<uint32_t> modes;
        std::vector<uint32_t> results;
        std::optional<QString> octal;
    };
    const Case cases[] = {
        {"75", false, {0644}, {0644}, QStringLiteral("644")},
        {"8644", false, {0644}, {0644}, QStringLiteral("644")},
        {"", false, {0644}, {0644}, QStringLiteral("644")},
        {" 640 ", true, {0644, 0755}, {0640, 0640}, QStringLiteral("640")},
        {"750", true, {04755, 0755}, {04750, 0750}, std::nullopt},
        {"0755", true, {04755}, {0755}, QStringLiteral("755")},
        {"0644", true, {0600}, {0644}, QStringLiteral("644")},
        {"2775", true, {0644, 0700}, {02775, 02775}, QStringLiteral("2775")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        PermissionEdit edit = editOf(c.modes);
        EXPECT_EQ(edit.setOctal(QString::fromUtf8(c.typed)), c.accepted);
        std::vector<uint32_t> results;
        for (const uint32_t mode : edit.modes) results.push_back(edit.modeOf(mode));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(edit.octal(), c.octal);
        EXPECT_EQ(edit.setBits & edit.clearBits, 0u);
    }
    // A typed mode replaces earlier toggles; boxes show exactly the typed bits.
    PermissionEdit edit = editOf({04755, 0755});
    edit.toggle(PermWho::others, PermWhat::write);
    ASSERT_TRUE(edit.setOctal(QStringLiteral("750")));
    EXPECT_EQ(edit.tick(PermWho::others, PermWhat::write), Tick::off);
    EXPECT_EQ(edit.tick(PermWho::group, PermWhat::read), Tick::on);
    EXPECT_EQ(edit.tick(PermWho::others, PermWhat::read), Tick::off);
}

TEST(PermissionEditTest, CommonIds)
{
    const PermissionEdit same({0644, 0644}, {501, 501}, {20, 0});
    EXPECT_EQ(same.commonUid(), 501u);
    EXPECT_EQ(same.commonGid(), std::nullopt);
    const PermissionEdit absent({0644}, {std::nullopt}, {std::nullopt});
    EXPECT_EQ(absent.commonUid(), std::nullopt);
    const PermissionEdit partly({0644, 0644}, {std::nullopt, 3}, {std::nullopt, std::nullopt});
    EXPECT_EQ(partly.commonUid(), std::nullopt);
}

TEST(AccountNamesTest, ParsesAccountFiles)
{
    const QString passwd = QStringLiteral("root:x:0:0:root:/root:/bin/bash\n"
                                          "# a comment:x:5:5\n"
                                          "no fields at all\n"
                                          ":x:7:7::/:/bin/sh\n"
                                          "bad:x:abc:1\n"
                                          "toor:x:0:0:second root:/root:/bin/sh\r\n"
                                          "nobody:*:-2:-2:Unprivileged User:/var/empty:/usr/bin/false\r\n"
                                          "me:x:1000\n");
    const AccountMap users = AccountNames::parse(passwd);
    EXPECT_EQ(users,
              (AccountMap{{0, QStringLiteral("root")}, {-2, QStringLiteral("nobody")}, {1000, QStringLiteral("me")}}));

    const AccountNames names(users, AccountNames::parse(QStringLiteral("wheel:x:0:root\nstaff:x:20:\n")));
    const std::pair<const char *, std::optional<uint32_t>> typedUsers[] = {
        {"1000", 1000},
        {"4242", 4242},
        {" root ", 0},
        {"Root", std::nullopt},
        {"-2", std::nullopt},
        {"toor", std::nullopt},
        {"nobody", std::nullopt},
        {"99999999999", std::nullopt},
        {"me", 1000},
    };
    for (const auto &[typed, id] : typedUsers) EXPECT_EQ(names.userId(QString::fromUtf8(typed)), id) << typed;
    EXPECT_EQ(names.groupId(QStringLiteral("staff")), 20u);
    EXPECT_EQ(names.groupId(QStringLiteral("root")), std::nullopt);
    EXPECT_EQ(names.user(std::nullopt), QString());
    EXPECT_EQ(names.user(0), QStringLiteral("root"));
    EXPECT_EQ(names.user(501), QStringLiteral("501"));
    EXPECT_EQ(names.group(20), QStringLiteral("staff"));
}

// A core that records its calls and fails the paths it is told to.
struct Recorder {
    QStringList calls;
    QHash<QString, QString> failChmod, failChown, files;
    PermissionCore core()
    {
        PermissionCore c;
        c.readText = [this](std::optional<uint64_t> connection, std::string path,
                            uint64_t limit) -> QCoro::Task<std::string> {
            calls << QStringLiteral("read %1 %2 %3")
                         .arg(connection ? QString::number(*connection) : QStringLiteral("-"),
                              QString::fromStdString(path))
                         .arg(limit);
            const QString p = QString::fromStdString(path);
            if (!files.contains(p)) throw core::CoreError("No such file: " + path);
            co_return files.value(p).toStdString();
        };
        c.chmod = [this](std::optional<uint64_t>, std::string path, uint32_t mode) -> QCoro::Task<void> {
            const QString p = QString::fromStdString(path);
            calls << QStringLiteral("chmod %1 %2").arg(p, QString::number(mode, 8));
            if (failChmod.contains(p)) throw core::CoreError(failChmod.value(p).toStdString());
            co_return;
        };
        c.chown = [this](std::optional<uint64_t>, std::string path, std::optional<uint32_t> uid,
                         std::optional<uint32_t> gid) -> QCoro::Task<void> {
            const QString p = QString::fromStdString(path);
            calls << QStringLiteral("chown %1 %2 %3")
                         .arg(p, uid ? QString::number(*uid) : QStringLiteral("-"),
                              gid ? QString::number(*gid) : QStringLiteral("-"));
            if (failChown.contains(p)) throw core::CoreError(failChown.value(p).toStdString());
            co_return;
        };
        return c;
    }
};

wire::FileItem fileItem(const std::string &name, uint32_t mode, std::optional<uint32_t> uid = 0,
                        std::optional<uint32_t> gid = 0)
{
    wire::FileItem item;
    item.name = name;
    item.path = "/srv/" + name;
    item.mode = 0100000 | mode;
    item.uid = uid;
    item.gid = gid;
    return item;
}

PermissionEdit editFor(const std::vector<wire::FileItem> &items)
{
    std::vector<uint32_t> modes;
    std::vector<std::optional<uint32_t>> uids, gids;
    for (const auto &item : items) {
        modes.push_back(item.mode);
        uids.push_back(item.uid);
        gids.push_back(item.gid);
    }
    return PermissionEdit(modes, uids, gids);
}

TEST(AccountNamesTest, LoadReadsBothFilesWithTheLimitAndKeepsWhatItCould)
{
    Recorder recorder;
    recorder.files.insert(QStringLiteral("/etc/group"), QStringLiteral("staff:x:20:\n"));
    const AccountNames names = awaitTask(loadAccountNames(9, recorder.core()));
    EXPECT_EQ(recorder.calls,
              (QStringList{QStringLiteral("read 9 /etc/passwd 1048576"), QStringLiteral("read 9 /etc/group 1048576")}));
    EXPECT_TRUE(names.users.empty());
    EXPECT_EQ(names.group(20), QStringLiteral("staff"));
    EXPECT_EQ(names.user(0), QStringLiteral("0"));
}

TEST(ApplyPermissionEdit, SendsOnlyWhatDiffers)
{
    const AccountNames names(AccountMap{{0, QStringLiteral("root")}, {501, QStringLiteral("ann")}},
                             AccountMap{{0, QStringLiteral("wheel")}, {20, QStringLiteral("staff")}});
    struct Case {
        const char *name;
        std::vector<wire::FileItem> items;
        std::function<void(PermissionEdit &)> change;
        QStringList calls;
    };
    const Case cases[] = {
        {"no change", {fileItem("a", 0644), fileItem("b", 0755)}, [](PermissionEdit &) {}, {}},
        {"mode of one of two",
         {fileItem("a", 0644), fileItem("b", 0755)},
         [](PermissionEdit &e) { e.setOctal(QStringLiteral("755")); },
         {QStringLiteral("chmod /srv/a 755")}},
        {"owner by name, group by number",
         {fileItem("a", 0644, 0, 20), fileItem("b", 0644, 501, 0)},
         [](PermissionEdit &e) {
             e.ownerText = QStringLiteral(" ann ");
             e.groupText = QStringLiteral("20");
         },
         {QStringLiteral("chown /srv/a 501 -"), QStringLiteral("chown /srv/b - 20")}},
        {"owner already 0",
         {fileItem("a", 0644, 0), fileItem("b", 0600, 0)},
         [](PermissionEdit &e) { e.ownerText = QStringLiteral("0"); },
         {}},
        {"special bits sent, type bits not",
         {fileItem("a", 0755)},
         [](PermissionEdit &e) { e.setOctal(QStringLiteral("4755")); },
         {QStringLiteral("chmod /srv/a 4755")}},
        {"unknown name sends nothing",
         {fileItem("a", 0644, 0)},
         [](PermissionEdit &e) { e.ownerText = QStringLiteral("zed"); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        PermissionEdit edit = editFor(c.items);
        c.change(edit);
        const QStringList failures = awaitTask(applyPermissionEdit(4, c.items, edit, names, recorder.core()));
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(recorder.calls, c.calls);
    }
}

TEST(ApplyPermissionEdit, FailuresAreLinesPerItemAndTheRestGoesOn)
{
    const std::vector<wire::FileItem> items = {fileItem("a", 0644, 0), fileItem("b", 0644, 0), fileItem("c", 0644, 0)};
    Recorder recorder;
    recorder.failChmod.insert(QStringLiteral("/srv/a"), QStringLiteral("/srv/a: permission denied (not owner)"));
    recorder.failChown.insert(QStringLiteral("/srv/b"), QStringLiteral("operation not permitted\nsecond line"));
    PermissionEdit edit = editFor(items);
    edit.setOctal(QStringLiteral("600"));
    edit.ownerText = QStringLiteral("7");
    const QStringList failures = awaitTask(applyPermissionEdit(4, items, edit, AccountNames(), recorder.core()));
    EXPECT_EQ(failures,
              (QStringList{QStringLiteral("a: permission denied (not owner)"),
                           QStringLiteral("b: operation not permitted")}));
    // A failed mode change skips that item's owner change; the others go on.
    EXPECT_EQ(recorder.calls,
              (QStringList{QStringLiteral("chmod /srv/a 600"), QStringLiteral("chmod /srv/b 600"),
                           QStringLiteral("chown /srv/b 7 -"), QStringLiteral("chmod /srv/c 600"),
                           QStringLiteral("chown /srv/c 7 -")}));
}

TEST(ApplyPermissionEdit, FailureLinesNameTheItemOnceOnOneCleanLine)
{
    const wire::FileItem item = fileItem("f", 0644);
    const std::pair<const char *, const char *> cases[] = {
        {"/srv/f: bad mode (ro)", "f: bad mode (ro)"},
        {"plain reason (x)", "f: plain reason (x)"},
        {"first\nsecond", "f: first"},
        {"/srv/f: denied\x1b[31m by \xe2\x80\xae"
         "admin",
         "f: denied by admin"},
    };
    for (const auto &[error, line] : cases)
        EXPECT_EQ(permissionFailureLine(item, QString::fromUtf8(error)), QString::fromUtf8(line)) << error;
}

TEST(TransferTextsTest, EveryKeyInEveryLanguage)
{
    const char *keys[] = {"locked",   "conflictTitle", "applyToAll", "stop",  "skip",
                          "keepBoth", "replace",       "cancel",     "close", "permissionsFor"};
    const char *dragKeys[] = {"dropInto", "existsIn", "uploading", "downloading", "cancelTransfer"};
    for (const char *language : {"en", "es", "fr", "it"}) {
        for (const char *key : keys)
            EXPECT_TRUE(TransferTexts::table().hasIn(QLatin1String(language), QLatin1String(key))) << language << key;
        for (const char *key : dragKeys)
            EXPECT_TRUE(DT::table().hasIn(QLatin1String(language), QLatin1String(key))) << language << key;
    }
    EXPECT_EQ(DT(QStringLiteral("es_MX")).existsIn(QStringLiteral("/srv"), QStringLiteral("a")),
              QStringLiteral("/srv ya tiene un elemento llamado «a»."));
    EXPECT_EQ(DT::of(QLocale(QLocale::French, QLocale::Canada)).cancelTransfer(),
              QStringLiteral("Annuler le transfert"));
    EXPECT_EQ(DT(QStringLiteral("de")).uploading(QStringLiteral("/tmp")), QStringLiteral("Uploading to /tmp"));
}

TEST(TransferTextsTest, PermissionTitles)
{
    EXPECT_EQ(TransferTexts("en").permissionsTitle({QStringLiteral("notes.txt")}), QStringLiteral("notes.txt"));
    const QStringList three = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(TransferTexts("en").permissionsTitle(three), QStringLiteral("Permissions for 3 items"));
    EXPECT_EQ(TransferTexts("fr_CA").permissionsTitle(three), QStringLiteral("Autorisations pour 3 éléments"));
    EXPECT_EQ(TransferTexts("it").locked(), QStringLiteral("Quorvane è bloccato"));
    EXPECT_EQ(TransferTexts("de").locked(), QStringLiteral("Quorvane is locked"));
}

} // namespace
