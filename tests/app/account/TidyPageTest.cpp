// The tidy page of vaults left on this device over the real core, with the operations the app's
// join installs: copies set aside by the core, merged with a wrong and the right password,
// deleted one by one and all at once with one deletion failing, put off with "Later"; and
// screenshots in a phone frame and over a desktop window, dark and light.

#include "app/kit/T.h"
#include "app/account/JoinDeviceVaults.h"
#include "app/kit/Field.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Theme.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/account/DeviceVaults.h"
#include "data/vault/AppData.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"
#include "mobile/account/PhoneTidyView.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using account::DeviceVaults;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString tidyShotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

class TidyPage : public ::testing::Test {
protected:
    static constexpr const char *kInUse = "the vault in use 4 tidy";

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qputenv("QUORVANE_APP_SUPPORT", folder.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        account::joinDeviceVaults({});
        DeviceVaults::tidyOffered() = false;
        kit::buildTheme();
    }
    void TearDown() override
    {
        window.reset();
        merging.reset();
        QCoreApplication::processEvents();
        awaitTask(core::vault::vaultLock());
    }

    shell::SecretKeyFlow flow() const { return shell::SecretKeyFlow(shell::VaultLocation::system()); }

    // A vault of no account with `servers` hosts, set aside; its aside name.
    QString setAsideWith(const QString &password, int servers)
    {
        auto f = flow();
        awaitTask(f.create(password), 60000);
        std::vector<wire::NewEntity> hosts;
        for (int i = 0; i < servers; ++i)
            hosts.push_back({"host",
                             "{\"label\":\"aside-" + std::to_string(i) + "\",\"address\":\"10.0.0." +
                                 std::to_string(i + 1) + "\"}"});
        if (!hosts.empty()) awaitTask(core::vault::entityCreateMany(std::nullopt, hosts));
        return awaitTask(f.setAside(), 30000);
    }
    // The vault in use, loaded as the root opens it, with the merge the shell installs.
    void openInUse()
    {
        auto f = flow();
        awaitTask(f.create(QString::fromLatin1(kInUse)), 60000);
        store = std::make_unique<vault::VaultStore>(std::make_shared<vault::ZelvikVaultCore>());
        data = std::make_unique<vault::AppData>(store.get());
        awaitTask(data->load(), 30000);
        merging.reset(account::installOpenVaultMerge(*data));
    }

    mobile::PhoneTidyView *show(int width = 390, kit::Brightness brightness = kit::Brightness::light)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 720);
        mobile::Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        closed = false;
        auto *view = new mobile::PhoneTidyView(QStringLiteral("en"), [this] { closed = true; });
        column->addWidget(view);
        window->show();
        EXPECT_TRUE(spinUntil([view] { return !view->loading(); }, 20000));
        QCoreApplication::processEvents();
        return view;
    }
    template<class T = QWidget> T *shown(const QString &key) const
    {
        for (auto *w : window->findChildren<T *>(key))
            if (w->isVisibleTo(window.get())) return w;
        return nullptr;
    }
    void tap(const QString &key)
    {
        auto *button = shown<QAbstractButton>(key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
    void choose(const QString &key)
    {
        mobile::ActionSheet *sheet = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (auto *s : window->findChildren<mobile::ActionSheet *>())
                if (s->isVisibleTo(window.get())) sheet = s;
            return sheet != nullptr;
        }));
        for (auto *row : sheet->rows())
            if (row->action().key == key) {
                row->click();
                return;
            }
        FAIL() << key.toStdString();
    }
    mobile::AlertBox *alert() const
    {
        for (auto *a : window->findChildren<mobile::AlertBox *>())
            if (a->isVisibleTo(window.get())) return a;
        return nullptr;
    }
    static QStringList textsOf(QWidget *w)
    {
        QStringList texts;
        for (auto *t : w->findChildren<mobile::TextBlock *>()) texts << t->text();
        return texts;
    }
    QStringList cards(const mobile::PhoneTidyView &view) const
    {
        QStringList names;
        for (const auto &copy : view.copies()) names << QString::fromStdString(copy.id);
        return names;
    }
    bool settle(mobile::PhoneTidyView *view, int count = 1)
    {
        QSignalSpy settled(view, &mobile::PhoneTidyView::settled);
        return spinUntil([&] { return settled.count() >= count; }, 30000);
    }

    QTemporaryDir folder;
    std::unique_ptr<vault::VaultStore> store;
    std::unique_ptr<vault::AppData> data;
    std::unique_ptr<QObject> merging;
    std::unique_ptr<QWidget> window;
    bool closed = false;
};

} // namespace

TEST_F(TidyPage, MergesDeletesAndPutsOff)
{
    EXPECT_TRUE(awaitTask(DeviceVaults::offerTidy()).empty()) << "no copies yet";
    const QString merged = setAsideWith(QStringLiteral("first copy password 1"), 2);
    const QString single = setAsideWith(QStringLiteral("second copy password 2"), 0);
    const QString third = setAsideWith(QStringLiteral("third copy password 3"), 1);
    const QString fourth = setAsideWith(QStringLiteral("fourth copy password 4"), 0);
    const QString stuck = setAsideWith(QStringLiteral("fifth copy password 5"), 0);
    openInUse();
    ASSERT_EQ(awaitTask(DeviceVaults::offerTidy()).size(), 5u);

    auto *view = show();
    EXPECT_EQ(cards(*view).size(), 5);
    ASSERT_TRUE(shown(QStringLiteral("tidy-vault-") + merged));
    const QStringList mergedCard = textsOf(shown(QStringLiteral("tidy-vault-") + merged));
    ASSERT_EQ(mergedCard.size(), 2);
    EXPECT_TRUE(mergedCard[0].startsWith(QStringLiteral("Vault created "))) << mergedCard[0].toStdString();
    EXPECT_TRUE(mergedCard[1].startsWith(QStringLiteral("Last used "))) << mergedCard[1].toStdString();
    EXPECT_TRUE(mergedCard[1].endsWith(QStringLiteral(" · 2 servers"))) << mergedCard[1].toStdString();
    EXPECT_TRUE(textsOf(shown(QStringLiteral("tidy-vault-") + third))[1].endsWith(QStringLiteral(" · 1 server")));

    // A wrong password keeps the copy and says so under the field; typing clears it.
    tap(QStringLiteral("tidy-open-") + merged);
    ASSERT_EQ(view->selected(), merged);
    ASSERT_TRUE(shown(QStringLiteral("tidy-password-page")));
    auto *field = shown<kit::Field>(QStringLiteral("tidy-password"));
    ASSERT_TRUE(field);
    QTest::keyClicks(field->editor(), QStringLiteral("not this one"));
    tap(QStringLiteral("tidy-merge"));
    EXPECT_TRUE(view->busy());
    ASSERT_TRUE(settle(view));
    EXPECT_FALSE(view->busy());
    EXPECT_EQ(view->error(), QStringLiteral("Wrong password, or the vault cannot be opened."));
    ASSERT_TRUE(shown<mobile::TextBlock>(QStringLiteral("tidy-error")));
    field = shown<kit::Field>(QStringLiteral("tidy-password"));
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_EQ(view->error(), QString());
    EXPECT_FALSE(shown<mobile::TextBlock>(QStringLiteral("tidy-error")));
    EXPECT_EQ(cards(*view).size(), 5) << "nothing left the list";

    // The right one brings its servers into the vault in use.
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), QStringLiteral("first copy password 1"));
    tap(QStringLiteral("tidy-merge"));
    ASSERT_TRUE(spinUntil([&] { return !view->busy() && cards(*view).size() == 4; }, 60000));
    EXPECT_FALSE(view->selected());
    ASSERT_TRUE(mobile::PhoneToast::current(view));
    EXPECT_TRUE(
        mobile::PhoneToast::current(view)->request().text.endsWith(QStringLiteral(" entries merged into this vault.")))
        << mobile::PhoneToast::current(view)->request().text.toStdString();
    int aside = 0;
    for (const auto &host : data->hosts) aside += host->label.startsWith(QStringLiteral("aside-"));
    EXPECT_EQ(aside, 2) << "the open vault's model was loaded again";
    EXPECT_FALSE(cards(*view).contains(merged));

    // One copy deleted.
    tap(QStringLiteral("tidy-delete-") + single);
    choose(QStringLiteral("tidy-delete-confirm"));
    ASSERT_TRUE(spinUntil([&] { return cards(*view).size() == 3; }, 30000));
    EXPECT_FALSE(cards(*view).contains(single));

    // All of them, with one deletion failing: how many stayed is said, and the one left listed.
    const QString stuckFile = folder.filePath(QStringLiteral("vault.db.aside/") + stuck + QStringLiteral("/vault.db"));
    ASSERT_TRUE(QFile::rename(stuckFile, stuckFile + QStringLiteral(".held")));
    tap(QStringLiteral("tidy-delete-all"));
    choose(QStringLiteral("tidy-delete-all-confirm"));
    ASSERT_TRUE(spinUntil([&] { return alert() != nullptr; }, 30000));
    const QStringList told = textsOf(alert());
    EXPECT_TRUE(told.contains(QStringLiteral("1 vault was not deleted."))) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(told.join(QLatin1Char(' ')).contains(QStringLiteral("Nothing changed")));
    ASSERT_TRUE(QFile::rename(stuckFile + QStringLiteral(".held"), stuckFile));
    alert()->close();
    ASSERT_TRUE(spinUntil([&] { return cards(*view) == QStringList{stuck}; }, 30000));
    EXPECT_FALSE(closed);

    tap(QStringLiteral("tidy-later"));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(DeviceVaults::tidyOffered());
    EXPECT_TRUE(awaitTask(DeviceVaults::offerTidy()).empty()) << "offered once a run";
    DeviceVaults::tidyOffered() = false;

    // The last copy deleted: the page closes by itself.
    view = show();
    closed = false;
    tap(QStringLiteral("tidy-delete-") + stuck);
    choose(QStringLiteral("tidy-delete-confirm"));
    ASSERT_TRUE(spinUntil([&] { return closed; }, 30000));
}

TEST_F(TidyPage, Screenshots)
{
    setAsideWith(QStringLiteral("first copy password 1"), 3);
    setAsideWith(QStringLiteral("second copy password 2"), 1);
    openInUse();
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        for (const int width : {390, 900}) {
            const QString form = width == 390 ? QStringLiteral("phone") : QStringLiteral("desktop");
            if (width == 390) {
                auto *view = show(width, brightness);
                EXPECT_TRUE(
                    qv::test::savedReadable(window.get(), tidyShotPath(form + QStringLiteral("-tidy-list") + suffix)));
                tap(QStringLiteral("tidy-open-") + QString::fromStdString(view->copies().front().id));
                QCoreApplication::processEvents();
                EXPECT_TRUE(qv::test::savedReadable(window.get(),
                                                    tidyShotPath(form + QStringLiteral("-tidy-password") + suffix)));
                continue;
            }
            // Over a desktop window, as the shell offers it after opening.
            window = std::make_unique<QWidget>();
            window->resize(width, 700);
            mobile::Ws::setBrightness(window.get(), brightness);
            window->show();
            QCoreApplication::processEvents();
            bool ended = false;
            [](QWidget *context, bool *done) -> QCoro::Task<> {
                auto open = mobile::openPhoneTidy(context, QStringLiteral("en"));
                co_await open;
                *done = true;
            }(window.get(), &ended);
            mobile::PhoneTidyView *view = nullptr;
            ASSERT_TRUE(spinUntil(
                [&] {
                    view = window->findChild<mobile::PhoneTidyView *>();
                    return view && !view->loading();
                },
                20000));
            const auto *host = kit::ModalHost::of(window.get());
            ASSERT_TRUE(spinUntil([&] { return host->top() && host->top()->layer()->opacity() == 1.0; }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(
                qv::test::savedReadable(window.get(), tidyShotPath(form + QStringLiteral("-tidy-list") + suffix)));
            tap(QStringLiteral("tidy-later"));
            ASSERT_TRUE(spinUntil([&] { return ended; }, 10000));
            DeviceVaults::tidyOffered() = false;
        }
    }
}
