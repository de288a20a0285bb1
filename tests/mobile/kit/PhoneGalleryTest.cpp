#include "PhoneTestSupport.h"

#include "app/kit/IconFont.h"
#include "app/kit/Motion.h"
#include "app/kit/QvIcons.h"
#include "data/vault/SecretRefs.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/FormParts.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextAlert.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/ValueRow.h"
#include "tablet/TabletFormSheet.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace mobile;

namespace {

// A phone screen on the page colour in one brightness.
class Screen final : public QWidget {
public:
    Screen(kit::Brightness brightness, QSize size)
    {
        Ws::setBrightness(this, brightness);
        resize(size);
        setAttribute(Qt::WA_StyledBackground, false);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Ws::page.resolve(this));
        palette.setColor(QPalette::WindowText, Ws::label.resolve(this));
        palette.setColor(QPalette::Text, Ws::secondary.resolve(this));
        setPalette(palette);
        setAutoFillBackground(true);
    }
};

QString outputDir()
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/phone-gallery");
    QDir().mkpath(dir);
    return dir;
}

const char *nameOf(kit::Brightness b) { return b == kit::Brightness::dark ? "dark" : "light"; }

// Renders the screen at ratio 1 and 2 and checks nothing came out empty.
void save(QWidget &screen, const QString &name, kit::Brightness brightness)
{
    screen.show();
    QApplication::processEvents();
    for (int ratio : {1, 2}) {
        QImage image(screen.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        screen.render(&image);
        const QString file = QStringLiteral("%1/%2-%3%4.png")
                                 .arg(outputDir(), name, QLatin1String(nameOf(brightness)),
                                      ratio == 2 ? QStringLiteral("@2x") : QString());
        ASSERT_TRUE(image.save(file)) << file.toStdString();
    }
}

QWidget *column(QWidget *parent, const std::vector<QWidget *> &children, int spacing = 8)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    for (QWidget *child : children) layout->addWidget(child);
    layout->addStretch(1);
    return box;
}

std::optional<QString> revealHorse(const QString &) { return QStringLiteral("correct horse"); }

} // namespace

class PhoneGallery : public testing::TestWithParam<kit::Brightness> {
protected:
    static void SetUpTestSuite() { kit::QvIcons::load(); }
};

TEST_P(PhoneGallery, ButtonsAndMarks)
{
    const kit::Brightness b = GetParam();
    Screen screen(b, {390, 760});
    auto *pressed = new PhoneButton("Pressed", [] {});
    auto *focused = new PhoneButton("Focused", [] {}, {.kind = PhoneButtonKind::tinted});
    const auto layout = LayoutGlyph::Layout::branch(
        false, {0.5, 0.5},
        {LayoutGlyph::Layout::leaf("a"),
         LayoutGlyph::Layout::branch(true, {0.5, 0.5},
                                     {LayoutGlyph::Layout::leaf("b"), LayoutGlyph::Layout::leaf("c")})});
    auto *marks = new QWidget;
    auto *row = new QHBoxLayout(marks);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new EnvironmentPill(Environment::production));
    row->addWidget(new EnvironmentPill(Environment::staging));
    row->addWidget(new EnvironmentPill(Environment::development));
    row->addWidget(new EnvironmentPill(Environment::none));
    row->addWidget(new KindChip("ssh"));
    row->addStretch(1);
    auto *marks2 = new QWidget;
    auto *row2 = new QHBoxLayout(marks2);
    row2->setContentsMargins(0, 0, 0, 0);
    row2->addWidget(new EnvironmentSquare(Environment::production, 40, kit::QvGlyph::server));
    row2->addWidget(new EnvironmentSquare(Environment::none, 40, kit::QvGlyph::files));
    row2->addWidget(new IconSquare(kit::QvGlyph::key, Ws::teal, 30, true));
    row2->addWidget(new StatusDotted(Ws::success, new IconSquare(kit::QvGlyph::terminal, Ws::accent, 30, true)));
    row2->addWidget(new LayoutGlyph(layout, Ws::secondary));
    row2->addWidget(new MenuButton([] {}));
    row2->addWidget(new HapticSwitch(true, [](bool) {}));
    row2->addWidget(new HapticSwitch(false, [](bool) {}));
    row2->addStretch(1);
    column(&screen,
           {new PhoneButton("Connect", [] {}, {.icon = kit::QvGlyph::terminal}), pressed, focused,
            new PhoneButton("Disabled", {}), new PhoneButton("Connecting", [] {}, {.busy = true}),
            new PhoneButton("Tinted disabled", {}, {.kind = PhoneButtonKind::tinted}),
            new PhoneButton("A very long label that must shrink to fit the button", [] {}, {.height = 44}),
            new ActionRow("Add key", [] {}, {.icon = kit::QvGlyph::add}),
            new ActionRow("Delete host", [] {}, {.destructive = true}),
            new ActionRow("Export", {}, {.detail = "Unavailable"}), new ActionRow("Signing in", [] {}, {.busy = true}),
            marks, marks2})
        ->resize(screen.size());
    pressed->setDown(true);
    screen.show();
    QApplication::processEvents();
    focused->setFocus(Qt::TabFocusReason);
    save(screen, "buttons", b);
    // The filled button's content on its gradient and the tinted label on its tint meet AA.
    const QColor page = Ws::page.on(b == kit::Brightness::dark);
    EXPECT_GE(contrastRatio(QColor::fromRgba(0xFF1B1204), Ws::fillTop), 4.5);
    EXPECT_GE(contrastRatio(Ws::accent.on(b == kit::Brightness::dark), over(focused->fillColour(), page)), 4.5);
    for (Environment e : {Environment::production, Environment::staging, Environment::development, Environment::none}) {
        const bool dark = b == kit::Brightness::dark;
        const QColor colour = Ws::environmentOn(e, dark);
        EXPECT_GE(contrastRatio(colour, over(Ws::toneOn(colour, dark), page)), 4.5) << int(e);
    }
}

TEST_P(PhoneGallery, RowsAndSections)
{
    const kit::Brightness b = GetParam();
    Screen screen(b, {390, 1080});
    const QString reference = vault::SecretRefs::marker() + "entity/password";
    auto *swipeOpen = new SwipeRow(new ValueRow("web-01", {.value = QString("connected")}),
                                   {{"Close", char32_t(0xe14c), Ws::actionDanger, [] {}, "close"},
                                    {"Pin", char32_t(0xe55f), Ws::actionNeutral, [] {}, "pin"}});
    auto *content = column(
        &screen,
        {new Section(
             {new ValueRow("Address", {.value = QString("10.0.0.12"), .onTap = [] {}}),
              new ValueRow("Environment", {.valueView = new EnvironmentPill(Environment::production)}),
              new ValueRow("Startup command",
                           {.subtitle = "Runs after signing in",
                            .info = "Sent once the shell is ready",
                            .value = QString("tmux attach"),
                            .onTap = [] {}}),
              new ValueRow("Identity", {.value = QString("deploy@production-bastion.example.com"), .onTap = [] {}})},
             {.header = "Server", .footer = "Changes save as you type."}),
         new Section({new FieldRow("Label", "web-01", {}, {.placeholder = "Optional"}),
                      new FieldRow("Password", reference, {},
                                   {.placeholder = "Required", .secret = true, .revealer = revealHorse}),
                      new FieldRow("Port", "", {}, {.placeholder = "22", .monospace = true})},
                     {.header = "Login", .footer = "The port must be a number.", .footerIsError = true}),
         new Section({new TextAreaRow(reference, {}, "Paste a private key", 3)}, {.header = "Key"}),
         new Section({swipeOpen}, {.header = "Sessions"}), new GroupHeader("Production", 12, false, [] {}),
         new MoreRow(false, {"Port", "Agent forwarding"}, [] {})},
        0);
    content->layout()->setContentsMargins(0, 0, 0, 16);
    content->resize(screen.size());
    screen.show();
    QApplication::processEvents();
    swipeOpen->dragStart();
    swipeOpen->dragUpdate(-152);
    save(screen, "rows", b);
}

TEST_P(PhoneGallery, AlertsSheetsAndToasts)
{
    const kit::Brightness b = GetParam();
    ManualTimers clock;
    {
        Screen screen(b, {390, 640});
        auto *alert = new AlertBox("Remove web-01?", "Its saved logins and port forwards go with it.",
                                   {AlertAction::closingWith("Cancel", 0),
                                    AlertAction::closingWith("Remove", 1, "confirm-remove", true, true)});
        PhoneOverlay::open(&screen, alert, PhoneOverlay::Placement::centre);
        save(screen, "alert", b);
    }
    {
        Screen screen(b, {390, 640});
        auto *alert = new AlertBox("Sign in again", "Everything on this device is still here.",
                                   {AlertAction::closingWith("Later", 0),
                                    AlertAction::closingWith("Sign in", 1, {}, true),
                                    AlertAction::closingWith("Forget this account", 2, {}, false, true)});
        PhoneOverlay::open(&screen, alert, PhoneOverlay::Placement::centre);
        save(screen, "alert-stacked", b);
    }
    {
        Screen screen(b, {390, 640});
        auto *alert = new TextAlert("Rename", "Name", "web", "Save",
                                    [](const QString &) { return QString("That name is taken"); });
        PhoneOverlay::open(&screen, alert, PhoneOverlay::Placement::centre);
        alert->submit();
        save(screen, "text-alert", b);
    }
    {
        Screen screen(b, {390, 700});
        std::vector<SheetAction> actions(5);
        actions[0] = {.label = "Connect", .value = 0, .icon = kit::QvGlyph::terminal};
        actions[1] = {.label = "Open files",
                      .detail = QString("Browse and upload over SFTP"),
                      .value = 1,
                      .icon = kit::QvGlyph::files};
        actions[2] = {.label = "Sort by name",
                      .section = QString("Sort"),
                      .checked = true,
                      .note = QString("A–Z"),
                      .value = 2,
                      .icon = char32_t(0xe164)};
        actions[3] = {.label = "Sort by last used", .value = 3, .icon = kit::QvGlyph::recent};
        actions[4] = {.label = "Delete", .section = QString(), .value = 4, .danger = true, .icon = kit::QvGlyph::trash};
        PhoneOverlay::open(&screen, new ActionSheet(actions, "web-01", "10.0.0.12"), PhoneOverlay::Placement::bottom);
        save(screen, "action-sheet", b);
    }
    {
        Screen screen(b, {390, 500});
        std::vector<SheetAction> actions{{.label = "Copy address", .value = 0},
                                         {.label = "Duplicate", .bold = true, .value = 1},
                                         {.label = "Delete", .value = 2, .danger = true}};
        PhoneOverlay::open(&screen, new ActionSheet(actions), PhoneOverlay::Placement::bottom);
        save(screen, "action-sheet-plain", b);
    }
    {
        // A wide window: the sheet stays 460 wide in the middle of the bottom edge.
        Screen screen(b, {800, 420});
        std::vector<SheetAction> actions{{.label = "Copy address", .value = 0}, {.label = "Duplicate", .value = 1}};
        PhoneOverlay::open(&screen, new ActionSheet(actions, "web-01"), PhoneOverlay::Placement::bottom);
        save(screen, "action-sheet-wide", b);
    }
    {
        Screen screen(b, {390, 640});
        bool answered = false;
        auto ask = [&]() -> QCoro::Task<void> {
            const QStringList warnings{"web-01 is marked production.", "Restarting drops open connections."};
            co_await PhoneDialogs::askBeforeInput(&screen, "Run on production?",
                                                  "sudo systemctl restart nginx && journalctl -u nginx -n 50", warnings,
                                                  "Run");
            answered = true;
        };
        ask();
        save(screen, "ask-before-input", b);
        screen.findChild<PhoneOverlay *>()->finish();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
    }
    {
        Screen screen(b, {390, 300});
        // Shown at rest, not mid-entrance.
        kit::Motion::setReduced(true);
        PhoneToast::show(&screen,
                         {"Host deleted. Its sessions stay open until you close them.", "Undo", [] {}, "toast-undo"});
        save(screen, "toast", b);
        PhoneToast::show(&screen, {"Copied"});
        save(screen, "toast-plain", b);
        kit::Motion::setReduced(false);
    }
}

TEST_P(PhoneGallery, PagesAndSheets)
{
    const kit::Brightness b = GetParam();
    {
        Screen screen(b, {390, 700});
        auto *layout = new QVBoxLayout(&screen);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *searchField = new QLineEdit;
        searchField->setPlaceholderText("Search");
        searchField->setTextMargins(8, 4, 8, 4);
        plainTextInput(searchField, false);
        auto *search = new FieldFrame(searchField);
        auto *page = new LargePage("Servers",
                                   {new Section({new ValueRow("web-01", {.value = QString("ssh"), .onTap = [] {}}),
                                                 new ValueRow("db-02", {.value = QString("mosh"), .onTap = [] {}})},
                                                {.header = "Production"}),
                                    new EmptyView(kit::QvGlyph::server, "No staging servers",
                                                  "Add one to connect from here.", "Add server", [] {}),
                                    new ProgressLine(0.4)},
                                   {.trailing = new BarButton(kit::QvGlyph::add, "Add", [] {}), .search = search});
        layout->addWidget(page);
        save(screen, "large-page", b);
    }
    {
        Screen screen(b, {390, 560});
        auto *layout = new QVBoxLayout(&screen);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new PhoneNavigator;
        navigator->push(new QWidget);
        navigator->push(new OptionsPage("Theme", "dark",
                                        {{"light", "Light"}, {"dark", "Dark"}, {"system", "Match the system"}}, {},
                                        "Back", "The app follows this choice at once."));
        auto *bar = new SheetBar("Edit server", {.onCancel = [] {}, .onDone = [] {}});
        // The painted title is what a screen reader reads of the bar.
        EXPECT_EQ(bar->accessibleName(), QStringLiteral("Edit server"));
        layout->addWidget(bar);
        layout->addWidget(navigator, 1);
        layout->addWidget(
            new FormActionBar(new PhoneButton("Save", [] {}), new FormActionLink("Share with team", [] {})));
        save(screen, "options-page", b);
    }
    {
        Screen screen(b, {800, 640});
        auto *page = new LargePage(
            "New server", {new Section({new FieldRow("Address", "", {}, {.placeholder = "host or IP"})}, {})}, {});
        FittedSheet::open(&screen, page);
        save(screen, "fitted-sheet-wide", b);
    }
    {
        Screen screen(b, {1000, 760});
        auto *page = new LargePage(
            "General",
            {new Section({new ValueRow("Language", {.value = QString("English"), .onTap = [] {}})}, {.header = "App"})},
            {});
        tablet::TabletFormSheet::open(&screen, page, 620, 780);
        save(screen, "tablet-sheet", b);
    }
}

INSTANTIATE_TEST_SUITE_P(Brightness, PhoneGallery, testing::Values(kit::Brightness::light, kit::Brightness::dark),
                         [](const auto &info) { return std::string(nameOf(info.param)); });
