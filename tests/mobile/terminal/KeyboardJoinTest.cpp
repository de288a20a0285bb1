// The keyboard settings as the app joins them: the settings group's page in the desktop settings
// window, whose Alt-as-Meta switch reaches an open local terminal through the controller, and
// the touch form under the phone form factor; screenshots of the window in dark and light.
#include "app/kit/T.h"
#include "app/shell/SettingsWindow.h"
#include "data/DevicePrefs.h"
#include "mobile/kit/FormFactor.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/JoinKeyboardSettings.h"
#include "terminal/session/TerminalSession.h"
#include "tests/mobile/terminal/PageWorld.h"

#include <nlohmann/json.hpp>

using namespace pageworld;

TEST(KeyboardJoin, TheSettingsWindowShowsTheDesktopFormAndReachesOpenTerminals)
{
    auto &prefs = appdata::DevicePrefs::shared();
    const nlohmann::ordered_json saved = prefs.toJson();
    prefs.apply(nlohmann::json::object());
    shell::installSettingsSeams();
    mobile::joinKeyboardSettings();
    {
        PageWorld w;
        app::TerminalTab *tab = w.openLocal();
        ASSERT_FALSE(tab->pane().session().settings().optionIsMeta);

        const appdata::ProfileRow row{appdata::ProfileRow::Kind::group, appdata::SettingsGroup::keyboard};
        auto &window = shell::SettingsWindow::of(w.controller);
        window.open(row);
        pageSettle();
        ASSERT_TRUE(window.window());
        auto *page = window.window()->findChild<mobile::term::KeyboardSettingsPage *>();
        ASSERT_TRUE(page) << "the group's page, not the kit's \"not available yet\"";
        EXPECT_EQ(page->form(), mobile::term::KeyboardForm::desktop);
        EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("settings-shortcuts")));
        auto *meta = page->findChild<mobile::HapticSwitch *>(QStringLiteral("settings-option-meta-switch"));
        ASSERT_TRUE(meta);
        meta->click();
        pageSettle();
        EXPECT_TRUE(prefs.optionIsMeta);
        EXPECT_TRUE(tab->pane().session().settings().optionIsMeta) << "the open terminal follows at once";
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            window.open(row);
            pageSettle();
            const QString name = brightness == kit::Brightness::dark ? QStringLiteral("keyboard-window-dark.png")
                                                                     : QStringLiteral("keyboard-window-light.png");
            EXPECT_TRUE(window.window()->grab().save(pageShot(name)));
        }
        window.close();
        pageSettle();

        qputenv(mobile::FormFactor::kVariable, "phone");
        EXPECT_EQ(mobile::keyboardFormHere(), mobile::term::KeyboardForm::touch);
        QWidget *phonePage = shell::settingsPageOf(w.controller, row, QStringLiteral("en"));
        ASSERT_TRUE(phonePage);
        EXPECT_TRUE(phonePage->findChild<QWidget *>(QStringLiteral("keyboard-key-bar")));
        delete phonePage;
        // The tablet's terminals are the desktop shell's, without a key bar: its Keyboard page
        // is the desktop's, with nothing about a key bar.
        qputenv(mobile::FormFactor::kVariable, "tablet");
        EXPECT_EQ(mobile::keyboardFormHere(), mobile::term::KeyboardForm::desktop);
        QWidget *tabletPage = shell::settingsPageOf(w.controller, row, QStringLiteral("en"));
        ASSERT_TRUE(tabletPage);
        EXPECT_FALSE(tabletPage->findChild<QWidget *>(QStringLiteral("keyboard-key-bar")));
        EXPECT_FALSE(tabletPage->findChild<QWidget *>(QStringLiteral("keyboard-custom-keys")));
        delete tabletPage;
        qunsetenv(mobile::FormFactor::kVariable);
    }
    shell::settingsServices() = {};
    prefs.apply(saved);
}
