// The desktop form field builders: the controls each builder returns for a protocol and what is
// inherited, what each pick and edit writes into the settings, the errors shown, the serial port
// list and speeds of the real core library, and screenshots of every builder's card in the build
// tree, dark and light.
#include "app/forms/ChainEditor.h"
#include "app/forms/ConnectionBuilders.h"
#include "app/forms/EnvEditor.h"
#include "app/forms/FieldParts.h"
#include "app/forms/FieldTexts.h"
#include "app/forms/ProxyFields.h"
#include "app/forms/SerialFields.h"
#include "app/forms/ServerEdit.h"
#include "app/forms/ThemeChoices.h"
#include "app/forms/service/ConnectionFields.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Serial.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "terminal/session/TerminalSession.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <QVBoxLayout>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace forms;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

template<class W = QWidget> W *find(QWidget *root, const QString &key)
{
    if (root->objectName() == key) return qobject_cast<W *>(root);
    return root->findChild<W *>(key);
}

void typeInto(kit::Field *field, const QString &text)
{
    ASSERT_TRUE(field);
    QLineEdit *edit = field->editor();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text) {
        // Key events with text, as a keyboard sends them, so the field sees an edit.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// The texts of a choice's options, in order, read from its menu.
QStringList optionTexts(kit::Choice *choice)
{
    QStringList out;
    if (!choice) return out;
    QMenu *menu = choice->open();
    if (!menu) return {QStringLiteral("<menu did not open>")};
    for (QAction *a : menu->actions())
        if (!a->text().isEmpty()) out << a->text();
    menu->close();
    return out;
}

// Picks the option with this text; false when there is none.
bool pick(kit::Choice *choice, const QString &text)
{
    if (!choice) return false;
    QMenu *menu = choice->open();
    if (!menu) return false;
    for (QAction *a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            menu->close();
            settle();
            return true;
        }
    menu->close();
    return false;
}

QString noteText(QWidget *root, const QString &key)
{
    auto *label = find<QLabel>(root, key);
    if (!label) return QStringLiteral("<no note>");
    const QVariant plain = label->property("plainText");
    return plain.isValid() ? plain.toString() : label->text();
}

// A window that holds a card for the screenshots and keeps builders' controls shown.
struct Card {
    QWidget window;
    QVBoxLayout *column;
    Card()
    {
        window.setFixedWidth(440);
        column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
    }
    void add(QWidget *w) { column->addWidget(w); }
    void addAll(const FieldList &list)
    {
        for (QWidget *w : list) column->addWidget(w);
    }
    void show()
    {
        column->addStretch(1);
        window.show();
        settle();
    }
    void shoot(const QString &name, int height = 0)
    {
        for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, kit::T::sheet());
            window.setPalette(palette);
            window.setAutoFillBackground(true);
            window.setFixedHeight(height                               ? height
                                      : window.heightForWidth(440) > 0 ? window.heightForWidth(440)
                                                                       : window.sizeHint().height());
            // The cards as they rest: no control holds the keyboard.
            if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
            settle();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(window.grab().save(outputPath(QStringLiteral("fields-") + name + suffix)));
        }
        kit::T::usePalette(kit::Brightness::dark);
    }
};

vault::EnvVars envOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    vault::EnvVars vars;
    for (const auto &[name, value] : pairs) vars.set(QString::fromUtf8(name), QString::fromUtf8(value));
    return vars;
}

const QString en = QStringLiteral("en");

// The app's support folder of this run: device settings written by the fields land there, never
// in the user's own.
class SupportFolder final : public testing::Environment {
public:
    void SetUp() override { use(); }
    static void use() { qputenv("QUORVANE_APP_SUPPORT", dir().path().toUtf8()); }

private:
    static QTemporaryDir &dir()
    {
        static QTemporaryDir folder;
        return folder;
    }
};
[[maybe_unused]] testing::Environment *const supportFolder = testing::AddGlobalTestEnvironment(new SupportFolder);

void initCore()
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
}

} // namespace

// --- texts ---

TEST(FieldTextsTest, EveryTextInEveryLanguage)
{
    for (const QString &key : FieldTexts::keys())
        for (const char *language : {"en", "es", "fr", "it"})
            EXPECT_TRUE(FieldTexts::table().hasIn(QString::fromLatin1(language), key))
                << language << " " << key.toStdString();
    // French puts a no-break space before a colon.
    for (const QString &key : FieldTexts::keys()) {
        const QString text = FieldTexts::table().text(QStringLiteral("fr"), key);
        EXPECT_FALSE(text.contains(QStringLiteral(" :"))) << key.toStdString();
    }
}

// --- environment editor ---

struct EnvReport {
    int count = 0;
    std::optional<vault::EnvVars> last;
};

TEST(EnvEditorTest, EmptyNoteNamesWhatIsInherited)
{
    struct Case {
        const char *language;
        vault::EnvVars inherited;
        QString expected;
    };
    const Case cases[] = {
        {"en", {}, QStringLiteral("None")},
        {"en", envOf({{"LANG", "C"}, {"TZ", "UTC"}}), QStringLiteral("From group: LANG, TZ")},
        {"fr", envOf({{"LANG", "C"}}), QStringLiteral("Du groupe\u00a0: LANG")},
        {"es", envOf({{"LANG", "C"}}), QStringLiteral("Del grupo: LANG")},
        {"it", {}, QStringLiteral("Nessuno")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Card card;
        auto *editor = envEditor(QString::fromLatin1(c.language), QStringLiteral("h1"), std::nullopt, c.inherited,
                                 nullptr);
        card.add(editor);
        card.show();
        EXPECT_EQ(editor->objectName(), QStringLiteral("env-h1"));
        EXPECT_TRUE(find(editor, QStringLiteral("env-editor")));
        EXPECT_EQ(noteText(editor, QStringLiteral("env-empty-note")), c.expected);
        EXPECT_TRUE(find(editor, QStringLiteral("env-add")));
        EXPECT_FALSE(find(editor, QStringLiteral("env-name-0")));
    }
}

TEST(EnvEditorTest, EditsReportTheStoredMap)
{
    EnvReport report;
    Card card;
    auto *editor = envEditor(en, QStringLiteral("h1"), std::nullopt, envOf({{"LANG", "C"}}),
                             [&](std::optional<vault::EnvVars> env) {
                                 ++report.count;
                                 report.last = std::move(env);
                             });
    card.add(editor);
    card.show();
    auto add = [&] {
        find<kit::ButtonFrame>(editor, QStringLiteral("env-add"))->click();
        settle();
    };
    auto field = [&](const char *prefix, int row) {
        return find<kit::Field>(editor, QString::fromLatin1(prefix) + QString::number(row));
    };

    // An empty row reports nothing; it takes the focus so it is ready for typing.
    add();
    EXPECT_EQ(report.count, 0);
    ASSERT_TRUE(field("env-name-", 0));
    EXPECT_TRUE(field("env-name-", 0)->editor()->hasFocus());
    EXPECT_FALSE(find(editor, QStringLiteral("env-empty-note")));
    typeInto(field("env-name-", 0), QStringLiteral("A"));
    ASSERT_TRUE(report.last);
    EXPECT_EQ(report.last->entries(), (std::vector<vault::EnvVars::Entry>{{QStringLiteral("A"), QString()}}));

    struct Step {
        const char *what;
        int row;
        bool name;
        QString text;
        std::vector<vault::EnvVars::Entry> stored; // empty: nothing stored
        bool warning;
    };
    const Step steps[] = {
        {"name trimmed", 0, true, QStringLiteral("  PATH_X "), {{QStringLiteral("PATH_X"), QString()}}, false},
        {"value kept as typed",
         0,
         false,
         QStringLiteral(" a b "),
         {{QStringLiteral("PATH_X"), QStringLiteral(" a b ")}},
         false},
        {"bad name left out", 0, true, QStringLiteral("1X"), {}, true},
        {"accents are not names", 0, true, QStringLiteral("caf\u00e9"), {}, true},
        {"hyphen", 0, true, QStringLiteral("A-B"), {}, true},
        {"dot", 0, true, QStringLiteral("A.B"), {}, true},
        {"mended", 0, true, QStringLiteral("X"), {{QStringLiteral("X"), QStringLiteral(" a b ")}}, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        typeInto(field(s.name ? "env-name-" : "env-value-", s.row), s.text);
        settle();
        if (s.stored.empty()) EXPECT_FALSE(report.last);
        else {
            ASSERT_TRUE(report.last);
            EXPECT_EQ(report.last->entries(), s.stored);
        }
        EXPECT_EQ(bool(find(editor, QStringLiteral("env-invalid-note"))), s.warning);
        if (s.warning) {
            EXPECT_TRUE(isWarning(find(editor, QStringLiteral("env-invalid-note"))));
        }
    }

    // A second row of the same name wins with its value and keeps the first one's place; a row
    // with a value and no name is not stored and not warned about.
    add();
    typeInto(field("env-name-", 1), QStringLiteral("X"));
    typeInto(field("env-value-", 1), QStringLiteral("2"));
    add();
    typeInto(field("env-value-", 2), QStringLiteral("orphan"));
    settle();
    ASSERT_TRUE(report.last);
    EXPECT_EQ(report.last->entries(), (std::vector<vault::EnvVars::Entry>{{QStringLiteral("X"), QStringLiteral("2")}}));
    EXPECT_FALSE(find(editor, QStringLiteral("env-invalid-note")));
    EXPECT_EQ(find<kit::ButtonFrame>(editor, QStringLiteral("env-remove-1"))->toolTip(), QStringLiteral("Remove X"));

    // Removing rows down to none reports nothing, and the inherited names show again.
    for (int i = 0; i < 3; ++i) {
        find<kit::ButtonFrame>(editor, QStringLiteral("env-remove-0"))->click();
        settle();
    }
    EXPECT_FALSE(report.last);
    EXPECT_EQ(noteText(editor, QStringLiteral("env-empty-note")), QStringLiteral("From group: LANG"));
}

TEST(EnvEditorTest, RowsComeFromTheOwnMapOnce)
{
    vault::EnvVars own = envOf({{"B", "2"}, {"A", "1"}});
    auto *editor = new EnvEditor(en, own, {}, nullptr);
    std::unique_ptr<QWidget> owner(editor);
    ASSERT_EQ(editor->rows().size(), 2u);
    EXPECT_EQ(editor->rows()[0].name, QStringLiteral("B"));
    EXPECT_EQ(find<kit::Field>(editor, QStringLiteral("env-value-1"))->text(), QStringLiteral("1"));
    EXPECT_FALSE(find(editor, QStringLiteral("env-empty-note")));
}

// --- theme and start-up choices ---

namespace {

terminal::TerminalTheme themeOf(const QString &name, QRgb background, QRgb foreground)
{
    terminal::TerminalTheme theme;
    theme.name = name;
    theme.background = QColor::fromRgb(background);
    theme.foreground = QColor::fromRgb(foreground);
    for (int i = 0; i < 16; ++i) theme.palette[size_t(i)] = QColor::fromHsv((i * 45) % 360, 180, 220);
    return theme;
}

// Nine built-in themes, "Quorvane 1" to "Quorvane 9", each of its own background.
std::vector<terminal::TerminalTheme> nineThemes()
{
    std::vector<terminal::TerminalTheme> out;
    for (int i = 1; i <= 9; ++i)
        out.push_back(
            themeOf(QStringLiteral("Quorvane %1").arg(i), qRgb(10 * i, 20, 30 + 10 * i), qRgb(230, 230, 230)));
    return out;
}

struct ThemeWorld {
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    ThemeWorld()
    {
        controller = std::make_unique<app::AppController>(data);
        controller->setBuiltInThemes(nineThemes());
        controller->setTheme(controller->themes()[2]); // the app's current theme: "Quorvane 3"
    }
    std::shared_ptr<vault::Snippet> snippet(const QString &label, const QString &script, const QString &vault)
    {
        auto s = std::make_shared<vault::Snippet>();
        s->label = label;
        s->script = script;
        s->vaultId = vault;
        data.snippets.push_back(s);
        return s;
    }
};

QStringList cardKeys(QWidget *cards)
{
    QStringList out;
    for (auto *card : cards->findChildren<ThemeCard *>()) out << card->objectName();
    return out;
}

} // namespace

TEST(ThemeChoicesTest, DropDownFollowsTheGroupAndKeepsAGoneThemeByName)
{
    struct Case {
        const char *what;
        std::optional<QString> inherited;
        std::optional<QString> value;
        QString first;
        QString last;
        QString shown;
    };
    const Case cases[] = {
        {"nothing set", std::nullopt, std::nullopt, QStringLiteral("App theme"), QStringLiteral("Quorvane 9"),
         QStringLiteral("App theme")},
        {"group sets one", QStringLiteral("Quorvane 2"), std::nullopt, QStringLiteral("From group: Quorvane 2"),
         QStringLiteral("Quorvane 9"), QStringLiteral("From group: Quorvane 2")},
        {"own theme deleted", std::nullopt, QStringLiteral("Gone"), QStringLiteral("App theme"), QStringLiteral("Gone"),
         QStringLiteral("Gone")},
    };
    ThemeWorld world;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        auto *choice = themeChoice(en, *world.controller, c.inherited, nullptr, c.value);
        card.add(choice);
        card.show();
        const QStringList options = optionTexts(choice);
        ASSERT_FALSE(options.isEmpty());
        EXPECT_EQ(options.first(), c.first);
        EXPECT_EQ(options.last(), c.last);
        EXPECT_EQ(options.size(), 10 + (c.value == QStringLiteral("Gone") ? 1 : 0));
        EXPECT_EQ(choice->shownText(), c.shown);
        EXPECT_EQ(choice->objectName(), QStringLiteral("theme-choice"));
    }

    // A pick is passed on and the app's theme stays what it was for the panes to take again.
    std::optional<std::optional<QString>> picked;
    Card card;
    auto *choice = themeChoice(
        en, *world.controller, std::nullopt, [&](std::optional<QString> name) { picked = name; }, std::nullopt);
    card.add(choice);
    card.show();
    ASSERT_TRUE(pick(choice, QStringLiteral("Quorvane 5")));
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, QStringLiteral("Quorvane 5"));
    EXPECT_EQ(world.controller->theme().name, QStringLiteral("Quorvane 3"));
}

TEST(ThemeChoicesTest, CardsPreviewTheFirstThemesAndTheFollowTheme)
{
    ThemeWorld world;
    struct Case {
        const char *what;
        std::optional<QString> value;
        std::optional<QString> inherited;
        QStringList keys;      // after the follow card
        QString selected;      // key of the selected card
        QRgb followBackground; // the theme the follow card is drawn in
        QString followTip;
    };
    const QString p = QStringLiteral("host-theme-card-");
    auto named = [&](std::initializer_list<int> numbers) {
        QStringList out;
        for (int n : numbers) out << p + QStringLiteral("Quorvane %1").arg(n);
        return out;
    };
    const Case cases[] = {
        {"follows the app", std::nullopt, std::nullopt, named({1, 2, 3, 4, 5}), p + QStringLiteral("follow"),
         world.controller->themes()[2].background.rgb(), QStringLiteral("App theme")},
        {"group theme exists", std::nullopt, QStringLiteral("Quorvane 7"), named({1, 2, 3, 4, 5}),
         p + QStringLiteral("follow"), world.controller->themes()[6].background.rgb(),
         QStringLiteral("From group: Quorvane 7")},
        {"group theme gone", std::nullopt, QStringLiteral("Gone"), named({1, 2, 3, 4, 5}), p + QStringLiteral("follow"),
         world.controller->themes()[2].background.rgb(), QStringLiteral("From group: Gone")},
        {"own ninth theme in front", QStringLiteral("Quorvane 9"), std::nullopt, named({9, 1, 2, 3, 4, 5}),
         p + QStringLiteral("Quorvane 9"), world.controller->themes()[2].background.rgb(), QStringLiteral("App theme")},
        {"own theme deleted", QStringLiteral("Gone"), std::nullopt, named({1, 2, 3, 4, 5}), QString(),
         world.controller->themes()[2].background.rgb(), QStringLiteral("App theme")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ThemeCards cards(en, *world.controller, c.value, c.inherited, nullptr, QStringLiteral("host"), 5);
        const QStringList keys = cardKeys(&cards);
        ASSERT_FALSE(keys.isEmpty());
        EXPECT_EQ(keys.first(), p + QStringLiteral("follow"));
        EXPECT_EQ(keys.mid(1), c.keys);
        QString selected;
        for (auto *card : cards.findChildren<ThemeCard *>())
            if (card->selected()) selected = card->objectName();
        EXPECT_EQ(selected, c.selected);
        auto *follow = find<ThemeCard>(&cards, p + QStringLiteral("follow"));
        EXPECT_EQ(follow->background().rgb(), c.followBackground);
        EXPECT_EQ(follow->toolTip(), c.followTip);
    }

    std::vector<std::optional<QString>> picks;
    ThemeCards cards(
        en, *world.controller, QStringLiteral("Quorvane 2"), std::nullopt,
        [&](std::optional<QString> name) { picks.push_back(name); }, QStringLiteral("group"), 5);
    QTest::mouseClick(find(&cards, QStringLiteral("group-theme-card-Quorvane 4")), Qt::LeftButton);
    QTest::mouseClick(find(&cards, QStringLiteral("group-theme-card-follow")), Qt::LeftButton);
    EXPECT_EQ(picks, (std::vector<std::optional<QString>>{QStringLiteral("Quorvane 4"), std::nullopt}));
}

TEST(ThemeChoicesTest, StartupOffersTheSnippetsOfTheItemsVault)
{
    ThemeWorld world;
    const auto uptime = world.snippet(QStringLiteral("Uptime"), QStringLiteral("uptime"), QStringLiteral("v1"));
    const auto bare = world.snippet(QString(), QStringLiteral("df -h"), QStringLiteral("v1"));
    world.snippet(QStringLiteral("Elsewhere"), QStringLiteral("ls"), QStringLiteral("v2"));
    struct Case {
        const char *what;
        std::shared_ptr<vault::Snippet> inherited;
        std::optional<QString> value;
        QStringList options;
        QString shown;
    };
    const Case cases[] = {
        {"nothing inherited",
         nullptr,
         std::nullopt,
         {QStringLiteral("None"), QStringLiteral("Uptime"), QStringLiteral("df -h")},
         QStringLiteral("None")},
        {"group snippet without label",
         bare,
         uptime->id,
         {QStringLiteral("From group: df -h"), QStringLiteral("Uptime"), QStringLiteral("df -h")},
         QStringLiteral("Uptime")},
        {"own snippet gone",
         nullptr,
         QStringLiteral("deleted"),
         {QStringLiteral("None"), QStringLiteral("Uptime"), QStringLiteral("df -h")},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        auto *choice = startupChoice(en, world.controller->data(), c.inherited, nullptr, c.value, QStringLiteral("v1"));
        card.add(choice);
        card.show();
        EXPECT_EQ(optionTexts(choice), c.options);
        EXPECT_EQ(choice->shownText(), c.shown);
    }
    std::optional<std::optional<QString>> picked;
    Card card;
    auto *choice = startupChoice(
        en, world.controller->data(), nullptr, [&](std::optional<QString> id) { picked = id; }, std::nullopt,
        QStringLiteral("v1"));
    card.add(choice);
    card.show();
    ASSERT_TRUE(pick(choice, QStringLiteral("df -h")));
    EXPECT_EQ(*picked, bare->id);
}

// --- proxy fields ---

namespace {

vault::ProxySetting proxyOf(vault::ProxyKind kind, const QString &host = {}, std::optional<int> port = {})
{
    vault::ProxySetting proxy;
    proxy.kind = kind;
    proxy.host = host;
    proxy.port = port;
    return proxy;
}

} // namespace

TEST(ProxyFieldsTest, SummaryNamesKindAddressAndPort)
{
    using vault::ProxyKind;
    struct Case {
        std::optional<vault::ProxySetting> proxy;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Direct connection")},
        {proxyOf(ProxyKind::none, QStringLiteral("x")), QStringLiteral("Direct connection")},
        {proxyOf(ProxyKind::http, QStringLiteral(" 10.0.0.1 ")), QStringLiteral("HTTP CONNECT 10.0.0.1:8080")},
        {proxyOf(ProxyKind::socks5, QStringLiteral("p.example"), 9050), QStringLiteral("SOCKS5 p.example:9050")},
        {proxyOf(ProxyKind::socks5, QStringLiteral("p.example")), QStringLiteral("SOCKS5 p.example:1080")},
        {proxyOf(ProxyKind::socks5), QStringLiteral("SOCKS5")},
    };
    for (const Case &c : cases) EXPECT_EQ(proxySummary(en, c.proxy), c.expected);
    EXPECT_EQ(proxySummary(QStringLiteral("it"), std::nullopt), QStringLiteral("Connessione diretta"));
}

TEST(ProxyFieldsTest, OptionsFollowTheGroupsProxy)
{
    using vault::ProxyKind;
    struct Case {
        const char *what;
        std::optional<vault::ProxySetting> inherited;
        QStringList options;
    };
    const Case cases[] = {
        {"no group proxy",
         std::nullopt,
         {QStringLiteral("Direct connection"), QStringLiteral("SOCKS5"), QStringLiteral("HTTP CONNECT")}},
        {"group HTTP proxy",
         proxyOf(ProxyKind::http, QStringLiteral("10.0.0.1")),
         {QStringLiteral("From group: HTTP CONNECT 10.0.0.1:8080"), QStringLiteral("Direct connection"),
          QStringLiteral("SOCKS5"), QStringLiteral("HTTP CONNECT")}},
        {"group goes direct",
         proxyOf(ProxyKind::none),
         {QStringLiteral("From group: Direct connection"), QStringLiteral("SOCKS5"), QStringLiteral("HTTP CONNECT")}},
        {"group SOCKS5 without host",
         proxyOf(ProxyKind::socks5),
         {QStringLiteral("From group: SOCKS5"), QStringLiteral("Direct connection"), QStringLiteral("SOCKS5"),
          QStringLiteral("HTTP CONNECT")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vault::SshSettings settings;
        Card card;
        auto *fields = proxyFields(en, settings, c.inherited, QStringLiteral("host"), QStringLiteral("h1"), nullptr);
        card.add(fields);
        card.show();
        EXPECT_EQ(fields->objectName(), QStringLiteral("proxy-h1"));
        EXPECT_EQ(optionTexts(find<kit::Choice>(fields, QStringLiteral("host-proxy"))), c.options);
        EXPECT_FALSE(find(fields, QStringLiteral("host-proxy-host")));
    }
}

TEST(ProxyFieldsTest, PicksAndEditsWriteTheOwnProxy)
{
    using vault::ProxyKind;
    vault::SshSettings settings;
    int changes = 0;
    Card card;
    auto *fields = proxyFields(en, settings, proxyOf(ProxyKind::http, QStringLiteral("10.0.0.1")),
                               QStringLiteral("group"), QStringLiteral("g1"), [&] { ++changes; });
    card.add(fields);
    card.show();
    auto proxyChoice = [&] { return find<kit::Choice>(fields, QStringLiteral("group-proxy")); };
    auto field = [&](const char *suffix) { return find<kit::Field>(fields, QStringLiteral("group-proxy-") + suffix); };

    // SOCKS5 starts from an empty proxy with name look-up on, and shows every detail at once.
    ASSERT_TRUE(pick(proxyChoice(), QStringLiteral("SOCKS5")));
    ASSERT_TRUE(settings.proxy);
    EXPECT_EQ(settings.proxy->kind, ProxyKind::socks5);
    EXPECT_TRUE(settings.proxy->remoteDns);
    EXPECT_EQ(changes, 1);
    for (const char *suffix : {"host", "port", "user", "password"}) EXPECT_TRUE(field(suffix)) << suffix;
    EXPECT_TRUE(find(fields, QStringLiteral("group-proxy-dns")));
    EXPECT_TRUE(find(fields, QStringLiteral("group-proxy-note")));
    EXPECT_EQ(field("host")->error(), QStringLiteral("Required"));
    EXPECT_EQ(field("port")->editor()->placeholderText(), QStringLiteral("1080"));
    EXPECT_TRUE(field("password")->hidden());

    struct Edit {
        const char *field;
        QString text;
        std::function<bool(const vault::ProxySetting &)> stored;
        QString error;
    };
    const Edit edits[] = {
        {"host", QStringLiteral("  proxy.lan "), [](const auto &p) { return p.host == QStringLiteral("proxy.lan"); },
         QString()},
        {"port", QStringLiteral("3128"), [](const auto &p) { return p.port == 3128; }, QString()},
        {"port", QStringLiteral("31a8"), [](const auto &p) { return p.port == 0; }, QStringLiteral("From 1 to 65535")},
        {"port", QStringLiteral("70000"), [](const auto &p) { return p.port == 0; }, QStringLiteral("From 1 to 65535")},
        {"port", QString(), [](const auto &p) { return !p.port; }, QString()},
        {"user", QStringLiteral(" ann "), [](const auto &p) { return p.username == QStringLiteral(" ann "); },
         QString()},
        {"password", QStringLiteral("s3 "), [](const auto &p) { return p.password == QStringLiteral("s3 "); },
         QString()},
        {"password", QString(), [](const auto &p) { return !p.password; }, QString()},
        {"host", QStringLiteral("   "), [](const auto &p) { return p.host.isEmpty(); }, QStringLiteral("Required")},
        {"host", QStringLiteral("proxy.lan"), [](const auto &p) { return p.host == QStringLiteral("proxy.lan"); },
         QString()},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(std::string(e.field) + " " + e.text.toStdString());
        const int before = changes;
        typeInto(field(e.field), e.text);
        EXPECT_GT(changes, before);
        ASSERT_TRUE(settings.proxy);
        EXPECT_TRUE(e.stored(*settings.proxy));
        EXPECT_EQ(field(e.field)->error(), e.error);
    }
    typeInto(field("port"), QStringLiteral("3128"));
    typeInto(field("password"), QStringLiteral("pw"));

    // Switching to HTTP CONNECT keeps the details and drops the name look-up choice.
    ASSERT_TRUE(pick(proxyChoice(), QStringLiteral("HTTP CONNECT")));
    EXPECT_EQ(settings.proxy->kind, ProxyKind::http);
    EXPECT_EQ(settings.proxy->host, QStringLiteral("proxy.lan"));
    EXPECT_EQ(settings.proxy->port, 3128);
    EXPECT_EQ(settings.proxy->username, QStringLiteral(" ann "));
    EXPECT_EQ(settings.proxy->password, QStringLiteral("pw"));
    EXPECT_FALSE(find(fields, QStringLiteral("group-proxy-dns")));
    typeInto(field("port"), QString());
    EXPECT_EQ(field("port")->editor()->placeholderText(), QStringLiteral("8080"));

    // An explicit direct connection refuses the group's proxy and hides the details.
    ASSERT_TRUE(pick(proxyChoice(), QStringLiteral("Direct connection")));
    EXPECT_EQ(settings.proxy->kind, ProxyKind::none);
    EXPECT_FALSE(field("host"));

    // Following the group forgets the own proxy: SOCKS5 then starts empty again.
    ASSERT_TRUE(pick(proxyChoice(), QStringLiteral("From group: HTTP CONNECT 10.0.0.1:8080")));
    EXPECT_FALSE(settings.proxy);
    ASSERT_TRUE(pick(proxyChoice(), QStringLiteral("SOCKS5")));
    EXPECT_TRUE(settings.proxy->host.isEmpty());
    EXPECT_TRUE(settings.proxy->username.isEmpty());
    EXPECT_FALSE(settings.proxy->password);
}

// --- connection fields ---

namespace {

QStringList keysOf(const FieldList &list)
{
    QStringList out;
    for (QWidget *w : list) out << w->objectName();
    return out;
}

// Shows a builder's controls in a card and keeps them for reading.
struct Built {
    Card card;
    FieldList list;
    explicit Built(FieldList controls) : list(std::move(controls))
    {
        card.addAll(list);
        card.show();
    }
    kit::Choice *choice(int i) const { return qobject_cast<kit::Choice *>(list.at(size_t(i))); }
    kit::Choice *choice(const QString &key) const
    {
        for (QWidget *w : list)
            if (auto *c = find<kit::Choice>(w, key)) return c;
        return nullptr;
    }
};

// Replaces the serial support query for a test, and puts the core's back afterwards.
struct SerialSupport {
    explicit SerialSupport(std::function<bool()> answer) { ConnectionFields::serialAvailable() = std::move(answer); }
    ~SerialSupport() { ConnectionFields::resetSerialOperations(); }
};

} // namespace

TEST(ConnectionFieldsTest, ProtocolChoiceOffersSerialWhereItWorks)
{
    using vault::HostProtocol;
    struct Case {
        const char *what;
        HostProtocol protocol;
        std::function<bool()> supported;
        QStringList options;
        bool telnetNote;
    };
    const QStringList all{QStringLiteral("SSH"), QStringLiteral("Telnet"), QStringLiteral("Serial")};
    const QStringList network{QStringLiteral("SSH"), QStringLiteral("Telnet")};
    const Case cases[] = {
        {"ssh, serial supported", HostProtocol::ssh, [] { return true; }, all, false},
        {"ssh, no serial", HostProtocol::ssh, [] { return false; }, network, false},
        {"query fails", HostProtocol::ssh, []() -> bool { throw std::runtime_error("no core"); }, network, false},
        {"serial host keeps its protocol", HostProtocol::serial, [] { return false; }, all, false},
        {"telnet warns", HostProtocol::telnet, [] { return true; }, all, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SerialSupport support(c.supported);
        vault::Host host;
        host.protocol = c.protocol;
        Built built(protocolFields(en, host, nullptr));
        EXPECT_EQ(built.list.front()->objectName(), QStringLiteral("host-protocol"));
        EXPECT_EQ(optionTexts(built.choice(0)), c.options);
        EXPECT_EQ(built.list.size(), c.telnetNote ? 2u : 1u);
        if (c.telnetNote) {
            EXPECT_EQ(built.list[1]->objectName(), QStringLiteral("host-telnet-note"));
            EXPECT_TRUE(isWarning(built.list[1]));
        }
    }
}

// The protocol switch: what each protocol's host gets from the builders the host form uses for
// it. A local terminal is no protocol a host can have, so the choice never offers it.
TEST(ConnectionFieldsTest, ProtocolSwitchShowsEachProtocolsFields)
{
    using vault::HostProtocol;
    SerialSupport support([] { return true; });
    struct Case {
        const char *pick;
        bool mosh;
        HostProtocol protocol;
        QStringList protocolKeys;
        QStringList moshKeys;
        bool charsetFixed;
    };
    const QStringList moshOn{QStringLiteral("host-mosh"), QStringLiteral("host-mosh-command"),
                             QStringLiteral("host-mosh-predict"), QStringLiteral("host-mosh-predict-note"),
                             QStringLiteral("host-mosh-note")};
    const Case cases[] = {
        {"SSH", false, HostProtocol::ssh, {QStringLiteral("host-protocol")}, {QStringLiteral("host-mosh")}, false},
        {"SSH", true, HostProtocol::ssh, {QStringLiteral("host-protocol")}, moshOn, true},
        {"Telnet",
         false,
         HostProtocol::telnet,
         {QStringLiteral("host-protocol"), QStringLiteral("host-telnet-note")},
         {QStringLiteral("host-mosh")},
         false},
        {"Serial",
         false,
         HostProtocol::serial,
         {QStringLiteral("host-protocol")},
         {QStringLiteral("host-mosh")},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pick) + (c.mosh ? " with Mosh" : ""));
        vault::Host host;
        host.id = QStringLiteral("h1");
        host.protocol = HostProtocol::telnet == c.protocol ? HostProtocol::ssh : HostProtocol::telnet;
        int changes = 0;
        {
            Built before(protocolFields(en, host, [&] { ++changes; }));
            EXPECT_FALSE(optionTexts(before.choice(0)).contains(QStringLiteral("Local terminal")));
            ASSERT_TRUE(pick(before.choice(0), QString::fromLatin1(c.pick)));
        }
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(host.protocol, c.protocol);
        host.ssh.useMosh = c.mosh ? std::optional<bool>(true) : std::nullopt;
        Built protocol(protocolFields(en, host, nullptr));
        EXPECT_EQ(keysOf(protocol.list), c.protocolKeys);
        Built mosh(moshFields(en, host.ssh, std::nullopt, std::nullopt, std::nullopt, nullptr, QStringLiteral("host")));
        EXPECT_EQ(keysOf(mosh.list), c.moshKeys);
        Built charset(charsetFields(en, host.ssh, std::nullopt, moshInEffect(host.ssh, std::nullopt), nullptr,
                                    QStringLiteral("host")));
        EXPECT_EQ(!charset.choice(0)->button()->hasAction(), c.charsetFixed);
        if (c.protocol == HostProtocol::serial) {
            auto *serial = serialFields(en, host, nullptr);
            std::unique_ptr<QWidget> owner(serial);
            EXPECT_EQ(serial->objectName(), QStringLiteral("serial-h1"));
            EXPECT_TRUE(find(serial, QStringLiteral("serial-baud")));
        }
    }
}

TEST(ConnectionFieldsTest, MoshOptionsAndFields)
{
    struct Case {
        const char *what;
        std::optional<bool> own;
        std::optional<bool> inherited;
        QStringList options;
        QString shown;
        size_t controls;
    };
    const Case cases[] = {
        {"nothing set",
         std::nullopt,
         std::nullopt,
         {QStringLiteral("Off"), QStringLiteral("On")},
         QStringLiteral("Off"),
         1},
        {"group sets on",
         std::nullopt,
         true,
         {QStringLiteral("From group: On"), QStringLiteral("On"), QStringLiteral("Off")},
         QStringLiteral("From group: On"),
         5},
        {"own off, group silent",
         false,
         std::nullopt,
         {QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Off")},
         QStringLiteral("Off"),
         1},
        {"own off over group on",
         false,
         true,
         {QStringLiteral("From group: On"), QStringLiteral("On"), QStringLiteral("Off")},
         QStringLiteral("Off"),
         1},
        {"own on", true, std::nullopt, {QStringLiteral("Off"), QStringLiteral("On")}, QStringLiteral("On"), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vault::SshSettings settings;
        settings.useMosh = c.own;
        Built built(
            moshFields(en, settings, std::nullopt, c.inherited, std::nullopt, nullptr, QStringLiteral("group")));
        EXPECT_EQ(optionTexts(built.choice(0)), c.options);
        EXPECT_EQ(built.choice(0)->shownText(), c.shown);
        EXPECT_EQ(built.list.size(), c.controls);
    }

    // The command is stored as typed, blank is none; local echo shows what the group sets.
    vault::SshSettings settings;
    settings.useMosh = true;
    int changes = 0;
    Built built(moshFields(
        QStringLiteral("fr"), settings, QStringLiteral("/opt/mosh-server"), std::nullopt, QStringLiteral("never"),
        [&] { ++changes; }, QStringLiteral("host")));
    auto *command = qobject_cast<kit::Field *>(built.list[1]);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->editor()->placeholderText(), QStringLiteral("Du groupe\u00a0: /opt/mosh-server"));
    typeInto(command, QStringLiteral(" mosh-server new "));
    EXPECT_EQ(settings.moshCommand, QStringLiteral(" mosh-server new "));
    typeInto(command, QStringLiteral("  "));
    EXPECT_FALSE(settings.moshCommand);
    EXPECT_EQ(built.choice(2)->shownText(), QStringLiteral("Du groupe\u00a0: Jamais"));
    const int typed = changes;
    EXPECT_GT(typed, 0);
    ASSERT_TRUE(pick(built.choice(2), QStringLiteral("Toujours")));
    EXPECT_EQ(settings.moshPredict, QStringLiteral("always"));
    ASSERT_TRUE(pick(built.choice(0), QStringLiteral("Désactivé")));
    EXPECT_EQ(settings.useMosh, std::nullopt);
    EXPECT_EQ(changes, typed + 2);
}

// With nothing set above it, local echo follows "adaptive": its inherit label and that option
// read alike in every language.
TEST(ConnectionFieldsTest, LocalEchosDefaultAndItsAdaptiveOptionReadAlike)
{
    for (const char *language : {"en", "es", "fr", "it"}) {
        SCOPED_TRACE(language);
        vault::SshSettings settings;
        settings.useMosh = true;
        Built built(moshFields(QString::fromLatin1(language), settings, std::nullopt, std::nullopt, std::nullopt,
                               nullptr, QStringLiteral("host")));
        kit::Choice *echo = built.choice(QStringLiteral("host-mosh-predict"));
        ASSERT_TRUE(echo);
        const QStringList options = optionTexts(echo);
        ASSERT_EQ(options.size(), 4);
        EXPECT_EQ(options[0], options[1]);
    }
}

TEST(ConnectionFieldsTest, AgentForwardingOptionsAndNotes)
{
    struct Case {
        const char *what;
        std::optional<bool> forwarding, inheritedForwarding, allKeys, inheritedAllKeys, confirm, inheritedConfirm;
        QStringList keys;
        QStringList confirmOptions;
        bool noteWarns;
    };
    const QString p = QStringLiteral("host-agent");
    const Case cases[] = {
        {"off everywhere",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {p, p + QStringLiteral("-note")},
         {},
         false},
        {"forwarding on, ask not set",
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {p, p + QStringLiteral("-row"), p + QStringLiteral("-note")},
         {QStringLiteral("On"), QStringLiteral("Off")},
         true},
        {"group forwards every key",
         std::nullopt,
         true,
         std::nullopt,
         true,
         std::nullopt,
         false,
         {p, p + QStringLiteral("-row"), p + QStringLiteral("-all-note"), p + QStringLiteral("-note")},
         {QStringLiteral("From group: Off"), QStringLiteral("On"), QStringLiteral("Off")},
         true},
        {"own ask on",
         true,
         std::nullopt,
         false,
         true,
         true,
         std::nullopt,
         {p, p + QStringLiteral("-row"), p + QStringLiteral("-note")},
         {QStringLiteral("On"), QStringLiteral("On"), QStringLiteral("Off")},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vault::SshSettings settings;
        settings.agentForwarding = c.forwarding;
        settings.agentAllKeys = c.allKeys;
        settings.agentConfirm = c.confirm;
        Built built(agentFields(en, settings, c.inheritedAllKeys, c.inheritedConfirm, c.inheritedForwarding, nullptr,
                                QStringLiteral("host")));
        EXPECT_EQ(keysOf(built.list), c.keys);
        EXPECT_EQ(isWarning(built.list.back()), c.noteWarns);
        if (!c.confirmOptions.isEmpty()) {
            EXPECT_EQ(optionTexts(built.choice(p + QStringLiteral("-confirm"))), c.confirmOptions);
        }
    }

    vault::SshSettings settings;
    settings.agentForwarding = true;
    Built built(agentFields(en, settings, true, std::nullopt, std::nullopt, nullptr, QStringLiteral("host")));
    auto *keys = built.choice(p + QStringLiteral("-keys"));
    EXPECT_EQ(optionTexts(keys),
              (QStringList{QStringLiteral("From group: Every key on this device"), QStringLiteral("Key of this login"),
                           QStringLiteral("Every key on this device")}));
    ASSERT_TRUE(pick(keys, QStringLiteral("Key of this login")));
    EXPECT_EQ(settings.agentAllKeys, false);
}

TEST(ConnectionFieldsTest, CharsetTerminalTypeAndKeyExchange)
{
    vault::SshSettings settings;
    settings.charset = QStringLiteral("x-mac-roman");
    settings.termType = QStringLiteral("wyse60");
    {
        Built charset(charsetFields(en, settings, QStringLiteral("KOI8-R"), false, nullptr, QStringLiteral("host")));
        const QStringList options = optionTexts(charset.choice(0));
        EXPECT_EQ(options.size(), 1 + 18 + 1);
        EXPECT_EQ(options.first(), QStringLiteral("From group: KOI8-R"));
        EXPECT_EQ(options.last(), QStringLiteral("x-mac-roman"));
        EXPECT_EQ(noteText(charset.list[1], QStringLiteral("host-charset-note")),
                  QStringLiteral("For older servers and devices that do not use UTF-8."));
        ASSERT_TRUE(pick(charset.choice(0), QStringLiteral("CP437")));
        EXPECT_EQ(settings.charset, QStringLiteral("CP437"));
    }
    {
        // Under Mosh the stored set stays shown and cannot change.
        Built charset(charsetFields(en, settings, std::nullopt, true, nullptr, QStringLiteral("host")));
        EXPECT_EQ(charset.choice(0)->shownText(), QStringLiteral("CP437"));
        EXPECT_FALSE(charset.choice(0)->button()->hasAction());
        EXPECT_EQ(noteText(charset.list[1], QStringLiteral("host-charset-note")),
                  QStringLiteral("Mosh always uses UTF-8. The character set applies when Mosh is off."));
    }
    struct KexCase {
        std::optional<QString> inherited;
        QString first;
    };
    const KexCase kexCases[] = {
        {std::nullopt, QStringLiteral("Post-quantum first")},
        {QStringLiteral("classic"), QStringLiteral("From group: Classic only")},
        {QStringLiteral("require"), QStringLiteral("From group: Post-quantum only")},
        {QStringLiteral("odd"), QStringLiteral("From group: Post-quantum first")},
    };
    for (const KexCase &c : kexCases) {
        Built type(terminalTypeFields(en, settings, c.inherited, std::nullopt, nullptr, QStringLiteral("group"), true));
        EXPECT_EQ(keysOf(type.list),
                  (QStringList{QStringLiteral("group-term-type"), QStringLiteral("group-term-type-note"),
                               QStringLiteral("group-kex"), QStringLiteral("group-kex-note")}));
        const QStringList types = optionTexts(type.choice(0));
        EXPECT_EQ(types.first(), QStringLiteral("xterm-256color"));
        EXPECT_EQ(types.last(), QStringLiteral("wyse60"));
        EXPECT_EQ(types.size(), 12);
        EXPECT_EQ(optionTexts(type.choice(2)).first(), c.first);
    }
    Built withoutKex(terminalTypeFields(QStringLiteral("es"), settings, std::nullopt, QStringLiteral("vt100"), nullptr,
                                        QStringLiteral("host"), false));
    EXPECT_EQ(withoutKex.list.size(), 2u);
    EXPECT_EQ(optionTexts(withoutKex.choice(0)).first(), QStringLiteral("Del grupo: vt100"));
    Built kex(terminalTypeFields(en, settings, std::nullopt, std::nullopt, nullptr, QStringLiteral("host"), true));
    ASSERT_TRUE(pick(kex.choice(2), QStringLiteral("Post-quantum only")));
    EXPECT_EQ(settings.kex, QStringLiteral("require"));
}

TEST(ConnectionFieldsTest, CodeAgentOptionsAndFolder)
{
    struct Case {
        const char *what;
        std::optional<QString> own, inherited;
        QStringList options;
        size_t controls;
    };
    const QStringList agents{QStringLiteral("Claude Code"), QStringLiteral("Codex"), QStringLiteral("Gemini CLI"),
                             QStringLiteral("OpenCode")};
    const Case cases[] = {
        {"nothing set", std::nullopt, std::nullopt, QStringList{QStringLiteral("None")} + agents, 1},
        {"own none under claude", QStringLiteral("none"), QStringLiteral("claude"),
         QStringList{QStringLiteral("From group: Claude Code"), QStringLiteral("None")} + agents, 1},
        {"group codex", std::nullopt, QStringLiteral("codex"),
         QStringList{QStringLiteral("From group: Codex"), QStringLiteral("None")} + agents, 3},
        {"group none", std::nullopt, QStringLiteral("none"), QStringList{QStringLiteral("None")} + agents, 1},
        {"own gemini", QStringLiteral("gemini"), std::nullopt, QStringList{QStringLiteral("None")} + agents, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vault::SshSettings settings;
        settings.codeAgent = c.own;
        Built built(codeAgentFields(en, settings, c.inherited, std::nullopt, nullptr, QStringLiteral("host")));
        EXPECT_EQ(optionTexts(built.choice(0)), c.options);
        EXPECT_EQ(built.list.size(), c.controls);
    }
    vault::SshSettings settings;
    settings.codeAgent = QStringLiteral("claude");
    Built built(codeAgentFields(en, settings, std::nullopt, QStringLiteral("~/src"), nullptr, QStringLiteral("host")));
    auto *folder = qobject_cast<kit::Field *>(built.list[1]);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->editor()->placeholderText(), QStringLiteral("From group: ~/src"));
    typeInto(folder, QStringLiteral("  ~/work  "));
    EXPECT_EQ(settings.codeAgentDir, QStringLiteral("~/work"));
    typeInto(folder, QStringLiteral("   "));
    EXPECT_FALSE(settings.codeAgentDir);
}

// --- jump-host chain editor ---

namespace {

struct ChainWorld : ThemeWorld {
    std::shared_ptr<vault::Host> host(const QString &label, const QString &address,
                                      const QString &vault = QStringLiteral("v1"))
    {
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = address;
        h->vaultId = vault;
        data.hosts.push_back(h);
        return h;
    }
};

struct ChainReport {
    int count = 0;
    std::optional<QStringList> last;
    ChainEditor::Changed sink()
    {
        return [this](std::optional<QStringList> chain) {
            ++count;
            last = std::move(chain);
        };
    }
};

QStringList titlesOfMenu(QMenu *menu)
{
    QStringList out;
    if (menu)
        for (QAction *a : menu->actions()) out << a->text();
    return out;
}

} // namespace

TEST(ChainEditorTest, NotesAndButtonsFollowOwnAndInheritedChains)
{
    ChainWorld w;
    const auto a = w.host(QStringLiteral("A"), QStringLiteral("a.lan"));
    const auto b = w.host(QStringLiteral("B"), QStringLiteral("b.lan"));
    const auto self = w.host(QStringLiteral("self"), QStringLiteral("self.lan"));
    struct Case {
        const char *what;
        std::optional<QStringList> chain;
        std::optional<QStringList> inherited;
        QString note;
        bool direct, useGroup;
    };
    const Case cases[] = {
        {"nothing anywhere", std::nullopt, std::nullopt, QStringLiteral("Direct connection"), false, false},
        {"group chain A > B", std::nullopt, QStringList{a->id, b->id}, QStringLiteral("From group: A > B"), true,
         false},
        {"own direct over group", QStringList{}, QStringList{a->id, b->id},
         QStringLiteral("Connects directly, without the group's jump servers."), false, true},
        {"group hops all gone", std::nullopt, QStringList{QStringLiteral("gone")}, QStringLiteral("Direct connection"),
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChainEditor editor(en, *w.controller, c.chain, c.inherited, nullptr, self.get(), QStringLiteral("v1"));
        EXPECT_EQ(noteText(&editor, QStringLiteral("chain-note")), c.note);
        EXPECT_EQ(bool(find(&editor, QStringLiteral("chain-direct"))), c.direct);
        EXPECT_EQ(bool(find(&editor, QStringLiteral("chain-use-group"))), c.useGroup);
        EXPECT_TRUE(find<kit::ButtonFrame>(&editor, QStringLiteral("chain-add"))->isEnabled());
    }

    ChainReport report;
    ChainEditor inheriting(en, *w.controller, std::nullopt, QStringList{a->id}, report.sink(), self.get(),
                           QStringLiteral("v1"));
    find<kit::ButtonFrame>(&inheriting, QStringLiteral("chain-direct"))->click();
    ASSERT_TRUE(report.last);
    EXPECT_TRUE(report.last->isEmpty());
    ChainEditor direct(en, *w.controller, QStringList{}, QStringList{a->id}, report.sink(), self.get(),
                       QStringLiteral("v1"));
    find<kit::ButtonFrame>(&direct, QStringLiteral("chain-use-group"))->click();
    EXPECT_EQ(report.count, 2);
    EXPECT_FALSE(report.last);
}

TEST(ChainEditorTest, HopsMoveAndRemove)
{
    ChainWorld w;
    const auto a = w.host(QStringLiteral("A"), QStringLiteral("a.lan"));
    const auto b = w.host(QStringLiteral("B"), QStringLiteral("b.lan"));
    const auto c = w.host(QStringLiteral("C"), QStringLiteral("c.lan"));
    const QStringList chain{a->id, b->id, c->id};
    struct Case {
        const char *what;
        QStringList chain;
        QString button;
        std::optional<QStringList> reported;
    };
    const Case cases[] = {
        {"down on the first", chain, QStringLiteral("chain-down-") + a->id, QStringList{b->id, a->id, c->id}},
        {"up on the last", chain, QStringLiteral("chain-up-") + c->id, QStringList{a->id, c->id, b->id}},
        {"remove the middle", chain, QStringLiteral("chain-remove-") + b->id, QStringList{a->id, c->id}},
        {"remove the only hop", QStringList{a->id}, QStringLiteral("chain-remove-") + a->id, std::nullopt},
        {"gone hops keep their place", QStringList{a->id, QStringLiteral("gone"), b->id},
         QStringLiteral("chain-down-") + a->id, QStringList{b->id, QStringLiteral("gone"), a->id}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ChainReport report;
        ChainEditor editor(en, *w.controller, k.chain, std::nullopt, report.sink(), nullptr, QStringLiteral("v1"));
        auto *button = find<kit::ButtonFrame>(&editor, k.button);
        ASSERT_TRUE(button);
        button->click();
        EXPECT_EQ(report.count, 1);
        EXPECT_EQ(report.last, k.reported);
    }

    // Arrows: none on a single hop, both on the middle of three; tooltips name the hop.
    ChainEditor one(en, *w.controller, QStringList{a->id}, std::nullopt, nullptr, nullptr, QStringLiteral("v1"));
    EXPECT_FALSE(find<kit::ButtonFrame>(&one, QStringLiteral("chain-up-") + a->id)->isEnabled());
    EXPECT_FALSE(find<kit::ButtonFrame>(&one, QStringLiteral("chain-down-") + a->id)->isEnabled());
    ChainEditor three(QStringLiteral("fr"), *w.controller, chain, std::nullopt, nullptr, nullptr, QStringLiteral("v1"));
    EXPECT_TRUE(find<kit::ButtonFrame>(&three, QStringLiteral("chain-up-") + b->id)->isEnabled());
    EXPECT_TRUE(find<kit::ButtonFrame>(&three, QStringLiteral("chain-down-") + b->id)->isEnabled());
    EXPECT_EQ(find(&three, QStringLiteral("chain-up-") + b->id)->toolTip(), QStringLiteral("Monter B"));
    EXPECT_TRUE(find(&three, QStringLiteral("chain-hop-") + c->id));
}

TEST(ChainEditorTest, AddMenuOffersOnlyHopsThatCannotLoop)
{
    ChainWorld w;
    const auto self = w.host(QStringLiteral("web"), QStringLiteral("web.lan"));
    const auto bastion = w.host(QStringLiteral("bastion"), QStringLiteral("bastion.lan"));
    const auto alpha = w.host(QStringLiteral("alpha"), QStringLiteral("alpha.lan"));
    w.host(QStringLiteral("no address"), QString());
    w.host(QStringLiteral("elsewhere"), QStringLiteral("x.lan"), QStringLiteral("v2"));
    // Another record of the edited host's own address would bring the chain back to it.
    const auto twin = w.host(QStringLiteral("web again"), QStringLiteral("web.lan"));
    // A hop's own chain is never followed, so a bastion that jumps through the edited host is
    // still a hop that cannot loop.
    bastion->ssh.chainHostIds = QStringList{self->id};
    // A second record of bastion's address would pass the same server twice.
    const auto bastionTwin = w.host(QStringLiteral("bastion copy"), QStringLiteral("bastion.lan"));

    struct Case {
        const char *what;
        std::optional<QStringList> chain;
        const vault::Host *self;
        QStringList offered; // titles, by title
    };
    const Case cases[] = {
        {"host form, empty chain",
         std::nullopt,
         self.get(),
         {QStringLiteral("alpha"), QStringLiteral("bastion"), QStringLiteral("bastion copy")}},
        {"host form, bastion in chain", QStringList{bastion->id}, self.get(), {QStringLiteral("alpha")}},
        {"group form",
         std::nullopt,
         nullptr,
         {QStringLiteral("alpha"), QStringLiteral("bastion"), QStringLiteral("bastion copy"), QStringLiteral("web"),
          QStringLiteral("web again")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChainReport report;
        Card card;
        auto *editor = new ChainEditor(en, *w.controller, c.chain, std::nullopt, report.sink(), c.self,
                                       QStringLiteral("v1"));
        card.add(editor);
        card.show();
        QMenu *menu = editor->openAddMenu();
        EXPECT_EQ(titlesOfMenu(menu), c.offered);
        if (menu) menu->close();
    }
    Q_UNUSED(twin);
    Q_UNUSED(bastionTwin);

    // A pick adds the host at the end.
    ChainReport report;
    Card card;
    auto *editor = new ChainEditor(en, *w.controller, QStringList{bastion->id}, std::nullopt, report.sink(), self.get(),
                                   QStringLiteral("v1"));
    card.add(editor);
    card.show();
    QMenu *menu = editor->openAddMenu();
    ASSERT_TRUE(menu);
    auto *action = menu->findChild<QAction *>(QStringLiteral("chain-pick-") + alpha->id);
    ASSERT_TRUE(action);
    action->trigger();
    EXPECT_EQ(report.last, (QStringList{bastion->id, alpha->id}));

    // A stored chain that leads back to the host is named, so it can be mended.
    ChainEditor looping(en, *w.controller, QStringList{twin->id}, std::nullopt, nullptr, self.get(),
                        QStringLiteral("v1"));
    EXPECT_TRUE(isWarning(find(&looping, QStringLiteral("chain-problem"))));
}

TEST(ChainEditorTest, NothingToAddDisablesTheMenu)
{
    ChainWorld w;
    const auto self = w.host(QStringLiteral("only"), QStringLiteral("only.lan"));
    w.host(QStringLiteral("other vault"), QStringLiteral("o.lan"), QStringLiteral("v2"));
    ChainEditor editor(en, *w.controller, std::nullopt, std::nullopt, nullptr, self.get(), QStringLiteral("v1"));
    auto *add = find<kit::ButtonFrame>(&editor, QStringLiteral("chain-add"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(editor.choices().isEmpty());
    EXPECT_EQ(editor.openAddMenu(), nullptr);
}

// --- serial fields ---

namespace {

// Serial listings the test ends when it chooses, and speeds of its own; the core's operations
// come back afterwards.
struct FakeSerial {
    QTimer gate;
    std::vector<SerialFields::Port> ports;
    int listings = 0;
    FakeSerial(std::vector<SerialFields::Port> listed, std::vector<int> speeds) : ports(std::move(listed))
    {
        gate.setSingleShot(true);
        ConnectionFields::listSerialPorts() = [this]() -> QCoro::Task<std::vector<SerialFields::Port>> {
            ++listings;
            co_await qCoro(&gate, &QTimer::timeout);
            co_return ports;
        };
        SerialFields::serialBaudRates() = [speeds] { return speeds; };
    }
    ~FakeSerial()
    {
        ConnectionFields::resetSerialOperations();
        SerialFields::resetBaudRates();
    }
    // Ends the listings under way.
    void finish()
    {
        gate.start(0);
        testing_support::spinUntil([&] { return !gate.isActive(); });
        settle();
    }
};

kit::Choice *portChoice(QWidget *fields)
{
    for (auto *choice : fields->findChildren<kit::Choice *>())
        if (choice->objectName().startsWith(QStringLiteral("serial-port-")) && choice->isVisible()) return choice;
    return nullptr;
}

std::shared_ptr<vault::Host> serialHost(const QString &id)
{
    auto host = std::make_shared<vault::Host>();
    host->id = id;
    host->protocol = vault::HostProtocol::serial;
    return host;
}

} // namespace

TEST(SerialFieldsTest, PortsListedRememberedAndForgotten)
{
    FakeSerial serial(
        {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FTDI FT232R")}, {QStringLiteral("/dev/ttyS0"), {}}},
        {9600, 115200});
    auto &prefs = appdata::DevicePrefs::shared();
    prefs.setSerialPath(QStringLiteral("s1"), QStringLiteral("/dev/ttyACM7"));
    prefs.setSerialPath(QStringLiteral("other"), QStringLiteral("/dev/ttyS0"));
    auto host = serialHost(QStringLiteral("s1"));
    int changes = 0;
    Card card;
    auto *fields = serialFields(en, *host, [&] { ++changes; });
    card.add(fields);
    card.show();

    // While the first listing runs, no port is offered and no warning is shown.
    EXPECT_EQ(serial.listings, 1);
    EXPECT_FALSE(fields->ports());
    EXPECT_FALSE(find(fields, QStringLiteral("serial-no-ports")));
    EXPECT_EQ(optionTexts(portChoice(fields)),
              (QStringList{QStringLiteral("Choose a port"), QStringLiteral("/dev/ttyACM7")}));
    serial.finish();
    ASSERT_TRUE(fields->ports());
    ASSERT_TRUE(portChoice(fields));
    EXPECT_EQ(portChoice(fields)->objectName(), QStringLiteral("serial-port-2-/dev/ttyACM7"));
    EXPECT_EQ(optionTexts(portChoice(fields)),
              (QStringList{QStringLiteral("Choose a port"), QStringLiteral("/dev/ttyUSB0  (FTDI FT232R)"),
                           QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM7")}));
    EXPECT_EQ(portChoice(fields)->shownText(), QStringLiteral("/dev/ttyACM7"));

    ASSERT_TRUE(pick(portChoice(fields), QStringLiteral("/dev/ttyUSB0  (FTDI FT232R)")));
    EXPECT_EQ(prefs.serialPath(QStringLiteral("s1")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(optionTexts(portChoice(fields)).size(), 3) << "the listed port is not offered twice";
    ASSERT_TRUE(pick(portChoice(fields), QStringLiteral("Choose a port")));
    EXPECT_FALSE(prefs.serialPath(QStringLiteral("s1")));
    EXPECT_EQ(prefs.serialPath(QStringLiteral("other")), QStringLiteral("/dev/ttyS0")) << "another host keeps its port";
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(host->serial, vault::SerialConfig{}) << "the port is not the host's";

    // Refresh lists again; an empty listing warns once it has ended.
    serial.ports.clear();
    find<kit::ButtonFrame>(fields, QStringLiteral("serial-refresh"))->click();
    EXPECT_EQ(serial.listings, 2);
    EXPECT_FALSE(find(fields, QStringLiteral("serial-no-ports")));
    serial.finish();
    EXPECT_TRUE(isWarning(find(fields, QStringLiteral("serial-no-ports"))));
    prefs.setSerialPath(QStringLiteral("other"), std::nullopt);
}

TEST(SerialFieldsTest, LineSettingsEditTheHost)
{
    FakeSerial serial({}, {115200, 9600, 19200});
    auto host = serialHost(QStringLiteral("s2"));
    host->serial.baudRate = 250000; // an imported speed the core does not list
    int changes = 0;
    Card card;
    auto *fields = serialFields(QStringLiteral("es"), *host, [&] { ++changes; });
    card.add(fields);
    card.show();
    serial.finish();
    auto choice = [&](const char *key) { return find<kit::Choice>(fields, QString::fromLatin1(key)); };
    EXPECT_EQ(optionTexts(choice("serial-baud")),
              (QStringList{QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("115200"),
                           QStringLiteral("250000")}));
    EXPECT_EQ(optionTexts(choice("serial-data-bits")),
              (QStringList{QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5")}));
    EXPECT_EQ(optionTexts(choice("serial-flow")),
              (QStringList{QStringLiteral("Ninguno"), QStringLiteral("XON/XOFF"), QStringLiteral("RTS/CTS")}));

    struct Pick {
        const char *key;
        QString option;
        std::function<bool(const vault::SerialConfig &)> stored;
    };
    const Pick picks[] = {
        {"serial-baud", QStringLiteral("19200"), [](const auto &c) { return c.baudRate == 19200; }},
        {"serial-data-bits", QStringLiteral("7"), [](const auto &c) { return c.dataBits == 7; }},
        {"serial-parity", QStringLiteral("Par"), [](const auto &c) { return c.parity == vault::SerialParity::even; }},
        {"serial-stop-bits", QStringLiteral("2"), [](const auto &c) { return c.stopBits == 2; }},
        {"serial-flow", QStringLiteral("RTS/CTS"),
         [](const auto &c) { return c.flowControl == vault::SerialFlow::hardware; }},
        {"serial-line-ending", QStringLiteral("CR+LF"),
         [](const auto &c) { return c.lineEnding == vault::SerialLineEnding::crlf; }},
        {"serial-local-echo", QStringLiteral("Activado"), [](const auto &c) { return c.localEcho; }},
    };
    for (const Pick &p : picks) {
        SCOPED_TRACE(p.key);
        const int before = changes;
        ASSERT_TRUE(pick(choice(p.key), p.option));
        EXPECT_EQ(changes, before + 1);
        EXPECT_TRUE(p.stored(host->serial));
        EXPECT_EQ(choice(p.key)->shownText(), p.option) << "rebuilt with the new value";
    }
    EXPECT_EQ(optionTexts(choice("serial-baud")).size(), 3) << "the imported speed is gone once changed";
}

// The real core lists this machine's ports and speeds; a pseudo-terminal pair made by socat
// stands in for a cable. The line settings picked in the fields open the port through the
// controller's serial opener, and what is typed arrives at the other end with the chosen Enter.
TEST(SerialFieldsTest, RealCoreListsPortsAndTheChosenLineCarriesTyping)
{
    initCore();
    ConnectionFields::resetSerialOperations();
    QTemporaryDir dir;
    const QString near = dir.filePath(QStringLiteral("ttyNear")), far = dir.filePath(QStringLiteral("ttyFar"));
    QProcess socat;
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("pty,raw,echo=0,link=") + near, QStringLiteral("pty,raw,echo=0,link=") + far});
    ASSERT_TRUE(socat.waitForStarted());
    ASSERT_TRUE(testing_support::spinUntil([&] { return QFileInfo::exists(near) && QFileInfo::exists(far); }));

    vault::AppData data;
    auto host = serialHost(QStringLiteral("real-serial"));
    host->label = QStringLiteral("bench");
    data.hosts.push_back(host);
    app::AppController controller(data);
    appdata::DevicePrefs::shared().setSerialPath(host->id, near);

    Card card;
    auto *fields = serialFields(en, *host, nullptr);
    QSignalSpy listed(fields, &SerialFields::portsListed);
    card.add(fields);
    card.show();
    ASSERT_TRUE(testing_support::spinUntil([&] { return listed.count() == 1; }));

    // Exactly what the core lists, then the remembered pseudo-terminal, which no listing names.
    const auto corePorts = testing_support::awaitTask(core::serial::serialPorts());
    QStringList expected{QStringLiteral("Choose a port")};
    for (const auto &port : corePorts) {
        const QString path = QString::fromStdString(port.path), description = QString::fromStdString(port.description);
        expected << (description.isEmpty() ? path : path + QStringLiteral("  (") + description + QLatin1Char(')'));
    }
    expected << near;
    EXPECT_EQ(optionTexts(portChoice(fields)), expected);
    EXPECT_EQ(portChoice(fields)->shownText(), near);
    EXPECT_EQ(find(fields, QStringLiteral("serial-no-ports")) != nullptr, corePorts.empty());

    auto rates = core::serial::serialBaudRates();
    ASSERT_FALSE(rates.empty());
    std::vector<int> speeds(rates.begin(), rates.end());
    speeds.push_back(9600);
    std::sort(speeds.begin(), speeds.end());
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());
    const QStringList offered = optionTexts(find<kit::Choice>(fields, QStringLiteral("serial-baud")));
    ASSERT_EQ(offered.size(), qsizetype(speeds.size()));
    for (size_t i = 0; i < speeds.size(); ++i) EXPECT_EQ(offered[qsizetype(i)], QString::number(speeds[i]));

    ASSERT_TRUE(pick(find<kit::Choice>(fields, QStringLiteral("serial-baud")), offered.last()));
    ASSERT_TRUE(pick(find<kit::Choice>(fields, QStringLiteral("serial-line-ending")), QStringLiteral("CR+LF")));
    EXPECT_EQ(host->serial.baudRate, speeds.back());

    const int reader = ::open(QFile::encodeName(far).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    app::TerminalTab *tab = controller.openServer(host);
    ASSERT_TRUE(tab);
    terminal::TerminalSession &session = tab->panes.front()->session();
    ASSERT_TRUE(testing_support::spinUntil([&] {
        return session.state() == terminal::SessionState::connected ||
            session.state() == terminal::SessionState::closed;
    }));
    ASSERT_EQ(session.state(), terminal::SessionState::connected) << session.error().value_or(QString()).toStdString();
    session.writeText(QStringLiteral("hi\r"));
    QByteArray received;
    EXPECT_TRUE(testing_support::spinUntil([&] {
        char buffer[64];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, n);
        return received.contains("hi\r\n");
    })) << received.toStdString();
    ::close(reader);
    controller.closeTab(tab);
    appdata::DevicePrefs::shared().setSerialPath(host->id, std::nullopt);
    socat.terminate();
    socat.waitForFinished();
}

// --- screenshots ---

// Every builder's card as a form shows it, dark and light, in the build tree.
TEST(FieldScreenshots, EveryBuilderDarkAndLight)
{
    SerialSupport support([] { return true; });
    {
        vault::Host host;
        host.protocol = vault::HostProtocol::telnet;
        host.ssh.useMosh = true;
        host.ssh.agentForwarding = true;
        host.ssh.agentAllKeys = true;
        host.ssh.codeAgent = QStringLiteral("claude");
        Card card;
        card.addAll(protocolFields(en, host, nullptr));
        card.addAll(
            moshFields(en, host.ssh, std::nullopt, std::nullopt, std::nullopt, nullptr, QStringLiteral("host")));
        card.addAll(
            agentFields(en, host.ssh, std::nullopt, std::nullopt, std::nullopt, nullptr, QStringLiteral("host")));
        card.addAll(charsetFields(en, host.ssh, std::nullopt, true, nullptr, QStringLiteral("host")));
        card.addAll(terminalTypeFields(en, host.ssh, QStringLiteral("classic"), std::nullopt, nullptr,
                                       QStringLiteral("host"), true));
        card.addAll(
            codeAgentFields(en, host.ssh, std::nullopt, QStringLiteral("~/src"), nullptr, QStringLiteral("host")));
        card.add(new ReadOnlyLine(QStringLiteral("User"), QStringLiteral("deploy")));
        card.show();
        card.shoot(QStringLiteral("connection"));
    }
    {
        vault::SshSettings settings;
        settings.proxy = proxyOf(vault::ProxyKind::socks5, QString(), 0);
        Card card;
        card.add(proxyFields(en, settings, proxyOf(vault::ProxyKind::http, QStringLiteral("10.0.0.1")),
                             QStringLiteral("host"), QStringLiteral("h1"), nullptr));
        card.show();
        card.shoot(QStringLiteral("proxy"));
    }
    {
        FakeSerial serial({{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FTDI FT232R USB UART")}}, {9600, 115200});
        auto host = serialHost(QStringLiteral("shot"));
        Card card;
        card.add(serialFields(en, *host, nullptr));
        card.show();
        serial.finish();
        card.shoot(QStringLiteral("serial"));
        serial.ports.clear();
        find<kit::ButtonFrame>(&card.window, QStringLiteral("serial-refresh"))->click();
        serial.finish();
        card.shoot(QStringLiteral("serial-none"));
    }
    {
        Card card;
        auto *editor = envEditor(en, QStringLiteral("h1"), envOf({{"LANG", "C.UTF-8"}, {"1X", "bad"}}), {}, nullptr);
        card.add(editor);
        card.add(envEditor(en, QStringLiteral("h2"), std::nullopt, envOf({{"LANG", "C"}, {"TZ", "UTC"}}), nullptr));
        card.show();
        card.shoot(QStringLiteral("environment"));
    }
    {
        ChainWorld w;
        const auto self = w.host(QStringLiteral("web"), QStringLiteral("web.lan"));
        const auto a = w.host(QStringLiteral("bastion"), QStringLiteral("bastion.example.com"));
        const auto b = w.host(QString(), QStringLiteral("10.20.0.4"));
        w.host(QStringLiteral("edge"), QStringLiteral("edge.lan"));
        Card card;
        card.add(new ChainEditor(en, *w.controller, QStringList{a->id, b->id}, std::nullopt, nullptr, self.get(),
                                 QStringLiteral("v1")));
        card.add(new ChainEditor(en, *w.controller, std::nullopt, QStringList{a->id}, nullptr, self.get(),
                                 QStringLiteral("v1")));
        card.show();
        card.shoot(QStringLiteral("chain"));
    }
    {
        ThemeWorld w;
        w.snippet(QStringLiteral("Uptime"), QStringLiteral("uptime"), QStringLiteral("v1"));
        Card card;
        card.add(themeChoice(en, *w.controller, QStringLiteral("Quorvane 2"), nullptr, QStringLiteral("Quorvane 4")));
        card.add(new ThemeCards(en, *w.controller, QStringLiteral("Quorvane 4"), QStringLiteral("Quorvane 2"), nullptr,
                                QStringLiteral("host"), 5));
        card.add(startupChoice(en, w.controller->data(), nullptr, nullptr, std::nullopt, QStringLiteral("v1")));
        card.show();
        card.shoot(QStringLiteral("theme"));
    }
}

// --- through a real vault ---

class FieldsRealVault : public real_vault_test::RealVault {
protected:
    void TearDown() override
    {
        RealVault::TearDown();
        SupportFolder::use();
    }
};

// The builders edit the server edit's working copy; what they write is saved by the edit into a
// real vault and read back as it was typed, the proxy password as a secret of the core's.
TEST_F(FieldsRealVault, ProxyAndEnvironmentEditsSaveIntoTheVault)
{
    auto model = open();
    auto &data = model->data;
    auto stored = std::make_shared<vault::Host>();
    stored->label = QStringLiteral("web");
    stored->address = QStringLiteral("web.lan");
    data.hosts.push_back(stored);
    data.changed();
    ASSERT_TRUE(write(data));

    auto edit = ServerEdit::host(data, stored);
    vault::Host &working = *edit->workingHost();
    Card card;
    card.add(proxyFields(en, working.ssh, std::nullopt, QStringLiteral("host"), working.id, nullptr));
    card.add(envEditor(en, working.id, working.ssh.env, {},
                       [&](std::optional<vault::EnvVars> env) { working.ssh.env = std::move(env); }));
    card.show();
    ASSERT_TRUE(pick(find<kit::Choice>(&card.window, QStringLiteral("host-proxy")), QStringLiteral("SOCKS5")));
    auto field = [&](const QString &key) { return find<kit::Field>(&card.window, key); };
    typeInto(field(QStringLiteral("host-proxy-host")), QStringLiteral(" proxy.lan "));
    typeInto(field(QStringLiteral("host-proxy-port")), QStringLiteral("10a1"));
    typeInto(field(QStringLiteral("host-proxy-password")), QStringLiteral("pr0xy pass"));
    EXPECT_FALSE(edit->valid()) << "a port with a letter is refused";
    EXPECT_FALSE(edit->save(data));
    typeInto(field(QStringLiteral("host-proxy-port")), QStringLiteral("1081"));
    find<kit::ButtonFrame>(&card.window, QStringLiteral("env-add"))->click();
    settle();
    typeInto(field(QStringLiteral("env-name-0")), QStringLiteral("LANG"));
    typeInto(field(QStringLiteral("env-value-0")), QStringLiteral("C.UTF-8"));
    ASSERT_TRUE(edit->valid());
    ASSERT_TRUE(edit->save(data));
    ASSERT_TRUE(write(data));

    auto reopened = open();
    std::shared_ptr<vault::Host> read;
    for (const auto &h : reopened->data.hosts)
        if (h->label == QStringLiteral("web")) read = h;
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->ssh.proxy);
    EXPECT_EQ(read->ssh.proxy->kind, vault::ProxyKind::socks5);
    EXPECT_EQ(read->ssh.proxy->host, QStringLiteral("proxy.lan"));
    EXPECT_EQ(read->ssh.proxy->port, 1081);
    EXPECT_TRUE(read->ssh.proxy->remoteDns);
    EXPECT_EQ(real_vault_test::reveal(read->ssh.proxy->password), std::optional<std::string>("pr0xy pass"));
    ASSERT_TRUE(read->ssh.env);
    EXPECT_EQ(read->ssh.env->entries(),
              (std::vector<vault::EnvVars::Entry>{{QStringLiteral("LANG"), QStringLiteral("C.UTF-8")}}));
    EXPECT_EQ(logs().find("pr0xy pass"), std::string::npos) << "the password is never logged";
}
