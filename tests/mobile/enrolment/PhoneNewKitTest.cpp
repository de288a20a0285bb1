// The recovery kit page and the new-kit sheet over a core seam of the test's: a cancelled sheet
// makes no call and shows no kit; an empty password is "Required" before anything is asked; a
// cancelled owner check gives the sheet back silently; while the core works neither Create nor
// the keyboard's action runs again; a wrong password is told, a right one then shows the new kit
// over the whole window (with the account's e-mail when signed in), and only the kit's way on
// closes it, marking the kit seen. Screenshots phone and desktop settings window, dark and light.
#include "mobile/enrolment/PhoneNewKit.h"
#include "app/enrolment/views/PhoneKitView.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/shell/SettingsRowList.h"
#include "data/enrolment/NewKit.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/WindowCover.h"
#include "mobile/kit/Ws.h"
#include "tablet/TabletSettings.h"
#include "tests/mobile/account/StillSync.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Picture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace phone_new_kit_test {

using account_fakes::FakeVault;
using account_fakes::StillCore;
using enrolment::MadeKit;
using enrolment::NewKitServices;
using enrolment::OwnerCheck;
using enrolment::PhoneKitView;
using enrolment::PhoneNewKitSheet;
using enrolment::PhoneRecoveryKitPage;
using mobile::HapticKind;
using testing_support::spinUntil;

const QString kRight = QStringLiteral("copper lantern orchard");
const MadeKit kMade{QStringLiteral("Q1-QVX7K2-9HD4M-WQ8ZR-6PLN3-BF5YJ"),
                    QStringLiteral("T8EA-5G8Y-Z5QF-017X-61NR-SKAE-2C12-C2Z9")};

class Gate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open();
};

// The core's answers as the test wants them, with the calls it got. While `held`, a create
// waits for the gate.
class ScriptedKits final : public enrolment::NewKitApi {
public:
    QStringList created;
    int keeps = 0, seens = 0;
    bool held = false;
    Gate gate;

    QCoro::Task<MadeKit> create(QString password) override
    {
        created << password;
        if (held) co_await qCoro(&gate, &Gate::open);
        if (password != kRight) throw core::Refusal(401, "wrong_vault_password", "the password does not open it");
        co_return kMade;
    }
    QCoro::Task<void> keep() override
    {
        ++keeps;
        co_return;
    }
    void seen() override { ++seens; }
};

// Calls queued to a sheet that just closed (its flow's next step) run before the views replaced
// by a rebuild go; the current ones show after.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

QWidget *shown(const QWidget &root, const QString &key)
{
    settle();
    QWidget *found = nullptr;
    for (QWidget *candidate : root.findChildren<QWidget *>(key))
        if (candidate->isVisibleTo(&root)) found = candidate;
    return found;
}

bool shows(const QWidget &root, const QString &text)
{
    settle();
    for (const auto *block : root.findChildren<mobile::TextBlock *>())
        if (block->isVisibleTo(&root) && block->text() == text) return true;
    return false;
}

void tap(const QWidget &root, const QString &key)
{
    QWidget *target = nullptr;
    spinUntil([&] { return (target = shown(root, key)) != nullptr; });
    auto *button = qobject_cast<QAbstractButton *>(target);
    ASSERT_NE(button, nullptr) << key.toStdString();
    ASSERT_TRUE(button->isEnabled()) << key.toStdString();
    button->click();
    settle();
}

QLineEdit *field(const QWidget &root)
{
    auto *row = qobject_cast<mobile::FieldRow *>(shown(root, QStringLiteral("kit-new-password")));
    return row ? row->field() : nullptr;
}

void type(const QWidget &root, const QString &text)
{
    QLineEdit *edit = field(root);
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
}

PhoneNewKitSheet *sheetIn(const QWidget &root)
{
    return qobject_cast<PhoneNewKitSheet *>(shown(root, QStringLiteral("kit-new-sheet")));
}

// The recovery kit page pushed on a navigator in a window, over a sync service of the test's.
struct NewKitFlow : testing::Test {
    vault::AppData data;
    std::shared_ptr<StillCore> core = std::make_shared<StillCore>();
    std::unique_ptr<vault::SyncService> sync;
    std::unique_ptr<FakeVault> vault;
    std::shared_ptr<ScriptedKits> kits = std::make_shared<ScriptedKits>();
    std::vector<HapticKind> haptics;
    QStringList ownerAsked;
    OwnerCheck ownerAnswer = OwnerCheck::ok;
    QWidget window;
    mobile::PhoneNavigator *navigator = nullptr;
    QString copied;

    void SetUp() override
    {
        kit::buildTheme();
        mobile::Haptic::setPlayer([this](HapticKind kind) { haptics.push_back(kind); });
        core->linked = true;
        core->email = "ann@example.com";
        sync = std::make_unique<vault::SyncService>(data, core);
        vault = std::make_unique<FakeVault>(data, *sync);
        testing_support::awaitTask(sync->refreshAccount());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new mobile::PhoneNavigator;
        layout->addWidget(navigator);
        navigator->push(new QWidget);
        window.resize(390, 844);
        window.show();
    }
    void TearDown() override { mobile::Haptic::setPlayer({}); }

    NewKitServices services()
    {
        NewKitServices made;
        made.api = kits;
        made.owner = [this](QString reason, QString cancel) -> QCoro::Task<OwnerCheck> {
            ownerAsked << reason + QLatin1Char('/') + cancel;
            co_return ownerAnswer;
        };
        made.copy = [this](QString text) -> QCoro::Task<void> {
            copied = text;
            co_return;
        };
        return made;
    }
    void openPage()
    {
        navigator->push(new PhoneRecoveryKitPage(*vault, QStringLiteral("en"), services()));
        settle();
    }
};

TEST_F(NewKitFlow, ThePageExplainsTheKitAndCancellingTheSheetMakesNoCallAndShowsNoKit)
{
    openPage();
    ASSERT_NE(shown(window, QStringLiteral("recovery-kit-page")), nullptr);
    EXPECT_TRUE(shows(window, "Recovery kit"));
    EXPECT_TRUE(shows(window,
                      "Your kit holds your Secret Key and your recovery code, and it is shown only when it "
                      "is made. Lost it, or someone else saw it? Create a new one: the old kit and the old "
                      "Secret Key stop working."));
    const int depth = navigator->depth();
    tap(window, QStringLiteral("kit-new"));
    PhoneNewKitSheet *sheet = sheetIn(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(shows(window,
                      "Your other devices ask once for the new Secret Key: approve them from this device, "
                      "or type it from the new kit."));
    EXPECT_TRUE(field(window)->echoMode() == QLineEdit::Password);
    EXPECT_EQ(window.focusWidget(), field(window)) << "the password takes the focus";
    type(window, kRight);
    tap(window, QStringLiteral("kit-new-cancel"));
    ASSERT_TRUE(spinUntil([&] { return sheetIn(window) == nullptr; }));
    EXPECT_TRUE(kits->created.isEmpty());
    EXPECT_TRUE(ownerAsked.isEmpty());
    EXPECT_EQ(kits->keeps + kits->seens, 0);
    EXPECT_EQ(navigator->depth(), depth) << "no page pushed";
    EXPECT_EQ(shown(window, QStringLiteral("new-kit")), nullptr) << "no kit shown";
}

TEST_F(NewKitFlow, AnEmptyPasswordIsRequiredAndACancelledOwnerCheckGivesTheSheetBack)
{
    openPage();
    tap(window, QStringLiteral("kit-new"));
    PhoneNewKitSheet *sheet = sheetIn(window);
    ASSERT_NE(sheet, nullptr);
    // Create and the keyboard's action both refuse an empty password before anything is asked.
    tap(window, QStringLiteral("kit-new-create"));
    EXPECT_EQ(sheet->error().value_or(QString()), "Required");
    EXPECT_TRUE(shows(window, "Required"));
    QTest::keyClick(field(window), Qt::Key_Return);
    EXPECT_EQ(sheet->error().value_or(QString()), "Required");
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(ownerAsked.isEmpty());
    EXPECT_TRUE(kits->created.isEmpty());

    ownerAnswer = OwnerCheck::cancelled;
    type(window, kRight);
    tap(window, QStringLiteral("kit-new-create"));
    ASSERT_TRUE(spinUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(ownerAsked, QStringList{"create a new recovery kit/Cancel"});
    EXPECT_FALSE(sheet->error()) << "a cancelled check says nothing";
    EXPECT_TRUE(kits->created.isEmpty());
    EXPECT_EQ(sheetIn(window), sheet) << "the sheet stays, editable";
    EXPECT_TRUE(shown(window, QStringLiteral("kit-new-create"))->isEnabled());
}

TEST_F(NewKitFlow, WhileBusyNothingRunsTwiceThenAWrongPasswordAndARightOneShowTheKit)
{
    struct Case {
        const char *what;
        bool linked;
        std::optional<QString> email;
    } cases[] = {
        {"signed in", true, QStringLiteral("ann@example.com")},
        {"not signed in", false, std::nullopt},
    };
    for (const Case &c : cases) {
        core->linked = c.linked;
        kits->created.clear();
        kits->keeps = kits->seens = 0;
        haptics.clear();
        copied.clear();
        bool over = false;
        [](QWidget *context, app::OpenVault &vault, NewKitServices services, bool &over) -> QCoro::Task<void> {
            const QString language = QStringLiteral("en");
            auto flow = enrolment::createNewKit(context, vault, language, std::move(services));
            co_await std::move(flow);
            over = true;
        }(navigator->top(), *vault, services(), over);
        PhoneNewKitSheet *sheet = sheetIn(window);
        ASSERT_NE(sheet, nullptr) << c.what;

        // The core holds the first answer: Create, Cancel and the keyboard's action do nothing.
        kits->held = true;
        type(window, QStringLiteral("not the password"));
        tap(window, QStringLiteral("kit-new-create"));
        ASSERT_TRUE(sheet->busy()) << c.what;
        EXPECT_NE(shown(window, QStringLiteral("account-sheet-busy")), nullptr) << c.what;
        EXPECT_FALSE(shown(window, QStringLiteral("kit-new-create"))->isEnabled()) << c.what;
        EXPECT_FALSE(shown(window, QStringLiteral("kit-new-cancel"))->isEnabled()) << c.what;
        qobject_cast<QAbstractButton *>(shown(window, QStringLiteral("kit-new-create")))->click();
        QTest::keyClick(field(window), Qt::Key_Return);
        sheet->cancel();
        settle();
        EXPECT_EQ(kits->created.size(), 1) << c.what;
        EXPECT_EQ(sheetIn(window), sheet) << c.what;
        if (c.linked) {
            for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
                kit::applyAppearance(brightness);
                mobile::Ws::setBrightness(&window, brightness);
                settle();
                const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR "/new-kit");
                QDir().mkpath(dir);
                EXPECT_TRUE(window.grab().save(dir +
                                               QStringLiteral("/sheet-busy-phone-%1.png")
                                                   .arg(brightness == kit::Brightness::dark ? "dark" : "light")));
            }
            kit::applyAppearance(kit::Brightness::dark);
            mobile::Ws::setBrightness(&window, kit::Brightness::dark);
        }
        kits->held = false;
        Q_EMIT kits->gate.open();
        ASSERT_TRUE(spinUntil([&] { return !sheet->busy(); })) << c.what;
        EXPECT_EQ(sheet->error().value_or(QString()), "This is not the vault password of this device.") << c.what;
        EXPECT_TRUE(shows(window, "This is not the vault password of this device.")) << c.what;
        EXPECT_EQ(haptics.back(), HapticKind::error) << c.what;
        EXPECT_EQ(kits->keeps, 0) << c.what;

        // Corrected, the keyboard's action creates the kit.
        type(window, kRight);
        QTest::keyClick(field(window), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return shown(window, QStringLiteral("new-kit")) != nullptr; })) << c.what;
        EXPECT_EQ(kits->created, QStringList({"not the password", kRight})) << c.what;
        EXPECT_EQ(kits->keeps, 1) << "the keychain gets the new key";
        EXPECT_EQ(haptics.back(), HapticKind::success) << c.what;
        EXPECT_EQ(sheetIn(window), nullptr) << c.what;
        auto *view = window.findChild<PhoneKitView *>();
        ASSERT_NE(view, nullptr) << c.what;
        EXPECT_EQ(view->kit().secretKey, kMade.secretKey) << c.what;
        EXPECT_EQ(view->kit().recoveryCode, kMade.recoveryCode) << c.what;
        EXPECT_EQ(view->kit().email, c.email) << c.what;

        // The kit stays until it was kept and the person went on; Escape does not close it.
        QTest::keyClick(view, Qt::Key_Escape);
        settle();
        EXPECT_NE(shown(window, QStringLiteral("new-kit")), nullptr) << c.what;
        EXPECT_EQ(kits->seens, 0) << c.what;
        tap(window, QStringLiteral("kit-copy"));
        ASSERT_TRUE(spinUntil([&] { return view->saved(); })) << c.what;
        EXPECT_TRUE(copied.contains(kMade.secretKey)) << c.what;
        EXPECT_FALSE(over) << c.what;
        tap(window, QStringLiteral("kit-continue"));
        ASSERT_TRUE(spinUntil([&] { return over; })) << c.what;
        EXPECT_EQ(kits->seens, 1) << c.what;
        EXPECT_EQ(shown(window, QStringLiteral("new-kit")), nullptr) << c.what;
    }
}

// The page and the sheet on the phone and in the desktop settings window, each scene made in
// its palette.
TEST_F(NewKitFlow, Screenshots)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR "/new-kit");
    QDir().mkpath(dir);
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        const QString shade = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        kit::applyAppearance(brightness);
        for (const bool desktop : {false, true}) {
            QWidget frame;
            mobile::Ws::setBrightness(&frame, brightness);
            auto *layout = new QVBoxLayout(&frame);
            layout->setContentsMargins(0, 0, 0, 0);
            mobile::PhoneNavigator *pages = nullptr;
            if (desktop) {
                tablet::TabletSettings::Pages settings;
                settings.list = [](tablet::TabletSettings &) -> QWidget * {
                    return new shell::SettingsRowList(
                        appdata::ProfileRow{}, [](const appdata::ProfileRow &) {}, QStringLiteral("en"));
                };
                settings.page = [](const tablet::ProfileRow &) -> QWidget * { return new QWidget; };
                auto *sheet = new tablet::TabletSettings(
                    tablet::ProfileRow{tablet::ProfileRowKind::account, QStringLiteral("account")}, settings);
                layout->addWidget(sheet);
                pages = sheet->pageNavigator();
                frame.resize(860, 620);
            } else {
                pages = new mobile::PhoneNavigator;
                layout->addWidget(pages);
                pages->push(new QWidget);
                frame.resize(390, 844);
            }
            frame.show();
            pages->push(new PhoneRecoveryKitPage(*vault, QStringLiteral("en"), services()));
            settle();
            const QString form = desktop ? QStringLiteral("settings-window") : QStringLiteral("phone");
            EXPECT_TRUE(qv::test::savedReadable(&frame, dir + QStringLiteral("/page-%1-%2.png").arg(form, shade)));
            tap(frame, QStringLiteral("kit-new"));
            ASSERT_NE(sheetIn(frame), nullptr);
            type(frame, QStringLiteral("not the password"));
            tap(frame, QStringLiteral("kit-new-create"));
            ASSERT_TRUE(spinUntil([&] { return sheetIn(frame) && sheetIn(frame)->error(); }));
            EXPECT_TRUE(
                qv::test::savedReadable(&frame, dir + QStringLiteral("/sheet-wrong-%1-%2.png").arg(form, shade)));
            type(frame, kRight);
            tap(frame, QStringLiteral("kit-new-create"));
            ASSERT_TRUE(spinUntil([&] { return shown(frame, QStringLiteral("new-kit")) != nullptr; }));
            settle();
            EXPECT_TRUE(qv::test::savedReadable(&frame, dir + QStringLiteral("/kit-%1-%2.png").arg(form, shade)));
            tap(frame, QStringLiteral("kit-copy"));
            tap(frame, QStringLiteral("kit-continue"));
            ASSERT_TRUE(spinUntil([&] { return shown(frame, QStringLiteral("new-kit")) == nullptr; }));
        }
    }
    kit::applyAppearance(kit::Brightness::dark);
}

} // namespace phone_new_kit_test

#include "PhoneNewKitTest.moc"
#include "core_api/Refusal.h"
