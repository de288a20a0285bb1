#include "app/connections/history/HistoryPage.h"

#include "app/connections/service/HistoryActions.h"
#include "app/connections/service/HistoryTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/service/ShellSetup.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

namespace connhistory {

namespace {

using namespace std::chrono_literals;
using kit::T;

constexpr char32_t tuneIcon = 0xe429;
constexpr char32_t sweepIcon = 0xe16c; // "clear_all"
constexpr char32_t copyIcon = 0xe14d;
constexpr char32_t runGlyph = 0xe037;
constexpr char32_t sendIcon = 0xe163;
constexpr char32_t trashIcon = 0xe872;
constexpr char32_t serverIcon = 0xe875; // "dns"
constexpr char32_t dropIcon = 0xe5c5;   // "arrow_drop_down"
constexpr char32_t historyOffIcon = 0xe8b3;
constexpr char32_t markIcon = 0xe88e; // "info": a line the user did not type

kit::ButtonFrame *textButton(const QString &label, std::optional<kit::AnyIcon::Source> icon, kit::ButtonTone tone,
                             std::function<void()> action, const QString &key)
{
    auto *button = new kit::ButtonFrame(tone, std::move(action), 30);
    button->setLabel(label, icon);
    button->setObjectName(key);
    return button;
}

kit::ButtonFrame *iconButton(kit::AnyIcon::Source icon, const QString &tip, std::function<void()> action,
                             const QString &key)
{
    auto *button = new kit::ButtonFrame(kit::ButtonTone::ghost, std::move(action), 26);
    button->setLabel(QString(), icon);
    button->setToolTip(tip);
    button->setSemanticLabel(tip);
    button->setObjectName(key);
    return button;
}

kit::ToastOptions lasting(std::chrono::milliseconds life)
{
    kit::ToastOptions options;
    options.life = life;
    return options;
}

kit::DenseRow::Options headerRow()
{
    kit::DenseRow::Options options;
    options.header = true;
    return options;
}

workspace::DeskMenuItem menuItem(const QString &label, std::function<void()> onPressed, const QString &key,
                                 bool enabled = true, bool checked = false, bool danger = false)
{
    workspace::DeskMenuItem item;
    item.label = label;
    item.onPressed = std::move(onPressed);
    item.key = key;
    item.enabled = enabled;
    item.checked = checked;
    item.danger = danger;
    return item;
}

std::vector<app::HistoryEntry> shownEntries(app::CommandHistory &history, const QString &search,
                                            const std::optional<QString> &server)
{
    return history.entries(search.trimmed(), server);
}

// What a row shows and acts on.
struct HistoryLine {
    QString serverId;
    QString serverLabel;
    QString command;
    QDateTime time;
    int count = 1;
    bool typed = false;
    QString server;
    bool here = false;
    bool rerunnable = false;
    bool operator==(const HistoryLine &) const = default;

    app::HistoryEntry entry() const
    {
        app::HistoryEntry entry;
        entry.serverId = serverId;
        entry.serverLabel = serverLabel;
        entry.command = command;
        entry.time = time;
        entry.count = count;
        entry.typed = typed;
        return entry;
    }
};

} // namespace

QCoro::Task<void> clearHistoryAsking(QWidget *context, app::OpenVault &controller, std::optional<QString> serverId,
                                     std::optional<QString> serverName)
{
    const HistoryTexts texts(controller.language());
    const QString message = serverId
        ? texts.t("clearServer", {{QStringLiteral("name"), serverName.value_or(QString())}})
        : texts.t("clearAll");
    app::Guarded<app::OpenVault> guard(controller);
    const auto clearTitle = texts.t("clearTitle");
    const auto clearHistoryText = texts.t("clearHistory");
    const bool yes = co_await kit::dialogs::askYesNo(context, clearTitle, message, clearHistoryText,
                                                     kit::dialogs::Danger::yes);
    if (!yes || !guard) co_return;
    co_await historyOf(controller).clear(serverId);
}

QCoro::Task<void> importLocalHistoryAsking(QWidget *context, app::OpenVault &controller)
{
    const HistoryTexts texts(controller.language());
    QPointer<QWidget> page(context);
    app::Guarded<app::OpenVault> guard(controller);
    const auto title = texts.t("importFromComputer");
    const auto message = texts.t("importText");
    const auto importLabel = texts.t("import");
    if (!co_await kit::dialogs::askYesNo(context, title, message, importLabel)) co_return;
    if (!guard) co_return;
    try {
        // One reading of the core's answer for this machine and for servers: its times are
        // milliseconds since the epoch.
        app::HistoryAdd add = [guard](app::HistoryLines lines, QString id, QString label) -> QCoro::Task<int> {
            if (!guard) co_return 0;
            const int added = co_await historyOf(*guard).addAll(std::move(lines), id, label);
            co_return added;
        };
        const auto localTerminal = QStringLiteral("Local Terminal");
        const auto localId = localServerId;
        const app::ShellHistoryResult result = co_await app::importShellHistory(std::move(add), localId, localTerminal,
                                                                                std::nullopt);
        if (!page) co_return;
        const QString text = !result.found ? texts.t("noShellHistory")
                                           : texts.t("imported",
                                                     {{QStringLiteral("n"), QString::number(result.added)},
                                                      {QStringLiteral("m"), QString::number(result.leftOut)}});
        kit::showToast(page, text, lasting(3000ms));
    } catch (const std::exception &error) {
        if (page) kit::showToast(page, core::shownError(error));
    }
}

QWidget *historySettings(app::Uses<app::SessionTabs, app::TerminalLook> services)
{
    app::SessionTabs &controller = services;
    const HistoryTexts texts(controller.language());
    auto &prefs = appdata::DevicePrefs::shared();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("history-settings"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    app::Guarded<app::SessionTabs> guard(controller);
    app::TerminalLook *look = &services.get<app::TerminalLook>();
    column->addWidget(new kit::ToggleRow(
        texts.t("keepHistory"), texts.t("keepHistoryText"), prefs.commandHistory,
        [guard, look](bool on) {
            appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &p) { p.commandHistory = on; });
            if (guard) look->applyHistorySetting();
        },
        QStringLiteral("history-keep")));
    column->addWidget(new kit::ToggleRow(
        texts.t("suggestions"),
        texts.t("suggestionsText") + QLatin1Char(' ') + texts.t("suggestionKeys") + QLatin1Char('.'), prefs.suggestions,
        [guard](bool on) {
            appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &p) { p.suggestions = on; });
            if (guard) guard->refresh();
        },
        QStringLiteral("history-suggestions")));
    column->addWidget(new kit::InspectorNote(texts.t("productionNote")));
    return box;
}

HistoryPage::HistoryPage(HistoryServices services, QWidget *parent)
    : QWidget(parent), _controller(services), _vault(services), _tabs(services)
{
    setObjectName(QStringLiteral("history-page"));
    const HistoryTexts texts(_vault.language());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    kit::Field::Options search;
    search.hint = texts.t("searchCommands");
    search.prefixIcon = kit::QvGlyph::search;
    _searchField = new kit::Field(search);
    _searchField->setObjectName(QStringLiteral("history-search"));
    _searchField->setFixedWidth(240);
    connect(_searchField, &kit::Field::changed, this, [this](const QString &text) { setSearch(text); });

    kit::HoverBox::Actions chipActions;
    chipActions.onTap = [this] { openServerMenu(); };
    auto *chip = new kit::HoverBox(chipActions);
    chip->setObjectName(QStringLiteral("history-server-chip"));
    chip->setMaximumWidth(220);
    auto *chipContent = new QWidget;
    auto *chipLine = new QHBoxLayout(chipContent);
    chipLine->setContentsMargins(8, 4, 6, 4);
    chipLine->setSpacing(6);
    chipLine->addWidget(new kit::AnyIcon(serverIcon, 14, &T::textMuted));
    _chipText = new kit::ElidedText(texts.t("allServers"), T::font(12.5, 500), [] { return T::text(); });
    chipLine->addWidget(_chipText, 1);
    chipLine->addWidget(new kit::AnyIcon(dropIcon, 16, &T::textMuted));
    chip->setContent(chipContent);
    chip->setStyleSheet(QStringLiteral("#history-server-chip{border:1px solid palette(mid);border-radius:6px;}"));
    _chip = chip;

    auto *gap = new QWidget;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _clear = textButton(
        texts.t("clearHistory"), sweepIcon, kit::ButtonTone::secondary,
        [this] {
            std::optional<QString> name;
            if (_server)
                for (const auto &[id, label] : historyOf(_controller).servers())
                    if (id == *_server)
                        name = historyServerName(_controller, HistoryTexts(_vault.language()), id, label);
            clearHistoryAsking(this, _controller, _server, name);
        },
        QStringLiteral("history-clear"));
    _import = textButton(
        texts.t("importFromComputer"), kit::QvGlyph::download, kit::ButtonTone::secondary,
        [this] { importLocalHistoryAsking(this, _controller); }, QStringLiteral("history-import"));
    auto *settings = textButton(
        texts.t("settings"), tuneIcon, kit::ButtonTone::secondary, [this] { toggleSettings(); },
        QStringLiteral("history-settings-button"));
    auto *bar = new kit::SectionBar(texts.t("commandHistory"), {_searchField, _chip, gap, _clear, _import, settings});
    _bar = bar;
    column->addWidget(bar);

    // The off note: history is off while entries are still kept.
    _offNote = new QWidget;
    _offNote->setObjectName(QStringLiteral("history-off-note"));
    {
        auto *line = new QHBoxLayout(_offNote);
        line->setContentsMargins(16, 8, 16, 8);
        auto *label = new QLabel(
            QStringLiteral("<b>%1</b>. %2")
                .arg(texts.t("historyOff").toHtmlEscaped(), texts.t("historyOffText").toHtmlEscaped()));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        line->addWidget(label, 1);
        line->addWidget(textButton(
            texts.t("turnOn"), std::nullopt, kit::ButtonTone::primary, [this] { turnHistoryOn(_controller); },
            QStringLiteral("history-off-turn-on")));
    }
    column->addWidget(_offNote);

    _content = new QWidget;
    _body = new QVBoxLayout(_content);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    column->addWidget(_content, 1);
    auto *rows = new kit::ModelColumn(_rows, [this](const kit::RowsModel &model, int at) { return row(model, at); });
    _table = new kit::RowList({new kit::DenseRow({{12, new kit::HeaderText(texts.t("colCommand"))},
                                                  {4, new kit::HeaderText(texts.t("colServer"))},
                                                  {4, new kit::HeaderText(texts.t("colLastRun"))},
                                                  {4, new QWidget}},
                                                 headerRow()),
                               rows});
    _table->setObjectName(QStringLiteral("history-list"));
    connect(rows, &kit::ModelColumn::rowsShown, _table, &kit::RowList::fitEmpty);
    _body->addWidget(_table, 1);

    _frame = new kit::WithInspector(page);
    outer->addWidget(_frame);

    app::CommandHistory &history = historyOf(_vault);
    connect(&history, &app::CommandHistory::changed, this, &HistoryPage::refresh);
    connect(&history, &app::CommandHistory::preparedChanged, this, &HistoryPage::refresh);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &HistoryPage::refresh);
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &HistoryPage::refresh);
    [](QPointer<HistoryPage> self, app::CommandHistory &h) -> QCoro::Task<void> {
        const bool ok = co_await h.prepare();
        if (!ok) qDebug() << "History not read";
    }(QPointer(this), history);
    refresh();
}

HistoryPage::~HistoryPage() { *_alive = false; }

void HistoryPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::paper());
}

void HistoryPage::setSearch(const QString &text)
{
    if (_search == text) return;
    _search = text;
    refresh();
}

void HistoryPage::chooseServer(const std::optional<QString> &serverId)
{
    _server = serverId;
    refresh();
}

void HistoryPage::toggleSettings()
{
    _settingsOpen = !_settingsOpen;
    showSettings();
}

void HistoryPage::showSettings()
{
    if (!_settingsOpen) {
        _frame->setInspector(nullptr, QString());
        return;
    }
    if (_frame->inspector()) return;
    const HistoryTexts texts(_vault.language());
    kit::Inspector::Params params;
    params.title = texts.t("settings");
    params.icon = tuneIcon;
    params.sections = {new kit::InspectorSection(texts.t("history"), {historySettings(_controller)})};
    params.onClose = [this] {
        _settingsOpen = false;
        _frame->setInspector(nullptr, QString());
    };
    _frame->setInspector(new kit::Inspector(std::move(params)), QStringLiteral("history-settings"));
}

void HistoryPage::refresh()
{
    const HistoryTexts texts(_vault.language());
    app::CommandHistory &history = historyOf(_controller);
    const auto &prefs = appdata::DevicePrefs::shared();
    const bool any = !history.entries().empty();
    const auto servers = history.servers();
    if (_server && std::none_of(servers.begin(), servers.end(), [&](const auto &s) { return s.first == *_server; }))
        _server.reset();

    _searchField->setVisible(any);
    _chip->setVisible(any);
    _clear->setVisible(any);
    _import->setVisible(prefs.commandHistory);
    QString chipName = texts.t("allServers");
    if (_server)
        for (const auto &[id, label] : servers)
            if (id == *_server) chipName = historyServerName(_controller, texts, id, label);
    _chipText->setText(chipName);
    _offNote->setVisible(!prefs.commandHistory && any);

    std::vector<kit::RowsModel::Row> rows;
    if (any) {
        const bool here = LastTerminal::lastTerminal(_controller) != nullptr;
        for (const auto &entry : shownEntries(history, _search, _server))
            rows.push_back({entry.serverId + QLatin1Char('\n') + entry.command,
                            QVariant::fromValue(HistoryLine{
                                entry.serverId, entry.serverLabel, entry.command, entry.time, entry.count, entry.typed,
                                historyServerName(_controller, texts, entry.serverId, entry.serverLabel), here,
                                HistoryActions::canRerun(_controller, entry)})});
    }
    _rows.setRows(std::move(rows));
    if (_rows.rowCount() > 0) showEmpty({});
    else if (any) showEmpty(QStringLiteral("history-empty-search"));
    else if (prefs.commandHistory) showEmpty(QStringLiteral("history-empty"));
    else showEmpty(QStringLiteral("history-empty-off"));
    showSettings();
}

void HistoryPage::showEmpty(const QString &name)
{
    _table->setVisible(name.isEmpty());
    if (_empty && _empty->objectName() == name) return;
    if (_empty) {
        // Gone from the page at once; deleted later, since its own button may be the caller.
        _body->removeWidget(_empty);
        _empty->hide();
        _empty->setParent(nullptr);
        _empty->deleteLater();
        _empty = nullptr;
    }
    if (name.isEmpty()) return;
    const HistoryTexts texts(_vault.language());
    if (name == QLatin1String("history-empty-search"))
        _empty = new kit::EmptyState(kit::QvGlyph::search, texts.t("nothingMatches"), texts.t("commandsAppear"));
    else if (name == QLatin1String("history-empty"))
        _empty = new kit::EmptyState(kit::QvGlyph::history, texts.t("noCommands"), texts.t("commandsAppear"));
    else
        _empty = new kit::EmptyState(historyOffIcon, texts.t("historyOff"), texts.t("historyOffText"),
                                     textButton(
                                         texts.t("turnOn"), std::nullopt, kit::ButtonTone::primary,
                                         [this] { turnHistoryOn(_controller); }, QStringLiteral("history-turn-on")));
    _empty->setObjectName(name);
    _body->addWidget(_empty, 1);
}

QWidget *HistoryPage::row(const kit::RowsModel &model, int at)
{
    const HistoryTexts texts(_vault.language());
    const HistoryLine shown = model.value<HistoryLine>(at);
    const app::HistoryEntry entry = shown.entry();
    const QString &server = shown.server;
    auto *commandCell = new QWidget;
    commandCell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *commandLine = new QHBoxLayout(commandCell);
    commandLine->setContentsMargins(0, 0, 0, 0);
    commandLine->setSpacing(6);
    // A line read from a server's shell history may carry escapes and controls.
    const QString shownCommand = core::shownFromServer(entry.command);
    auto *command = new kit::CellText(shownCommand, kit::CellText::mono);
    command->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    command->setToolTip(shownCommand);
    command->setToolTipDuration(-1);
    commandLine->addWidget(command, 1);
    if (!entry.typed) {
        // A line read from a shell history file: running it always asks first.
        auto *mark = new kit::AnyIcon(markIcon, 13, &T::textFaint, texts.t("notTyped"));
        mark->setToolTip(texts.t("notTyped"));
        mark->setObjectName(QStringLiteral("history-not-typed"));
        commandLine->addWidget(mark);
    }
    QString when = historyWhen(_vault.language(), entry.time);
    if (entry.count >= 2) when += QStringLiteral(" · ") + texts.count("times", entry.count);

    const bool here = shown.here;
    const bool rerunnable = shown.rerunnable;
    auto *actions = new QWidget;
    actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    line->addStretch(1);
    line->addWidget(iconButton(
        copyIcon, texts.t("copy"), [this, c = entry.command] { copy(c); }, QStringLiteral("history-copy")));
    line->addWidget(iconButton(sendIcon, here ? texts.t("runHere") : texts.t("openTerminalFirst"),
                               here ? std::function<void()>([this, entry] { runHere(entry); }) : nullptr,
                               QStringLiteral("history-run-here")));
    line->addWidget(iconButton(runGlyph, texts.t("runOn", {{QStringLiteral("name"), server}}),
                               rerunnable ? std::function<void()>([this, entry] { runOn(entry); }) : nullptr,
                               QStringLiteral("history-run-on")));
    line->addWidget(iconButton(
        trashIcon, texts.t("delete"), [this, entry] { historyOf(_controller).remove(entry); },
        QStringLiteral("history-delete")));

    kit::DenseRow::Options rowOptions;
    rowOptions.onContextMenu = [this, entry](QPoint global) { openRowMenu(entry, global); };
    auto *row = new kit::DenseRow({{12, commandCell},
                                   {4, new kit::CellText(server, kit::CellText::muted)},
                                   {4, new kit::CellText(when, kit::CellText::muted)},
                                   {4, actions}},
                                  rowOptions);
    row->setObjectName(QStringLiteral("history-row"));
    return row;
}

void HistoryPage::openServerMenu()
{
    const HistoryTexts texts(_vault.language());
    workspace::DeskEntries entries;
    entries.push_back(menuItem(
        texts.t("allServers"), [this] { chooseServer(std::nullopt); }, QStringLiteral("history-server-all"), true,
        !_server));
    for (const auto &[id, label] : historyOf(_controller).servers())
        entries.push_back(menuItem(
            historyServerName(_controller, texts, id, label), [this, id = id] { chooseServer(id); },
            QStringLiteral("history-server-") + id, true, _server == id));
    workspace::showDeskMenu(this, _chip->mapToGlobal(QPoint(0, _chip->height() + 4)), std::move(entries));
}

void HistoryPage::openRowMenu(const app::HistoryEntry &entry, QPoint global)
{
    const HistoryTexts texts(_vault.language());
    const bool here = LastTerminal::lastTerminal(_controller) != nullptr;
    const QString server = historyServerName(_controller, texts, entry.serverId, entry.serverLabel);
    const QString noTerminal = texts.t("openTerminalFirst");
    workspace::DeskEntries entries;
    entries.push_back(menuItem(
        texts.t("copy"), [this, c = entry.command] { copy(c); }, QStringLiteral("history-menu-copy")));
    entries.push_back(menuItem(
        here ? texts.t("pasteInTerminal") : noTerminal, [this, c = entry.command] { pasteHere(c); },
        QStringLiteral("history-menu-paste"), here));
    entries.push_back(menuItem(
        here ? texts.t("runHere") : noTerminal, [this, entry] { runHere(entry); },
        QStringLiteral("history-menu-run-here"), here));
    entries.push_back(menuItem(
        texts.t("runOn", {{QStringLiteral("name"), server}}), [this, entry] { runOn(entry); },
        QStringLiteral("history-menu-run-on"), HistoryActions::canRerun(_controller, entry)));
    entries.push_back(menuItem(
        texts.t("saveAsCommand"), [this, c = entry.command] { saveAsCommandAsking(c); },
        QStringLiteral("history-menu-save")));
    entries.push_back(menuItem(
        texts.t("delete"), [this, entry] { historyOf(_controller).remove(entry); },
        QStringLiteral("history-menu-delete"), true, false, true));
    workspace::showDeskMenu(this, global, std::move(entries));
}

void HistoryPage::copy(const QString &command)
{
    QApplication::clipboard()->setText(command);
    kit::showToast(this, HistoryTexts(_vault.language()).t("copied"), lasting(2000ms));
}

void HistoryPage::tellOutcome(int outcome)
{
    if (RunOutcome(outcome) == RunOutcome::refused)
        kit::showToast(this, HistoryTexts(_vault.language()).t("controlRefused"), lasting(3000ms));
}

void HistoryPage::pasteHere(const QString &command)
{
    const auto pane = LastTerminal::lastTerminal(_controller);
    if (!pane) return;
    if (app::TerminalTab *tab = LastTerminal::tabOfPane(_controller, pane.get())) {
        const auto &tabs = _tabs.tabs();
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].get() == tab) _tabs.showTab(int(i));
    }
    tellOutcome(int(HistoryActions::insertHere(_controller, *pane, command)));
}

QCoro::Task<void> HistoryPage::runHere(app::HistoryEntry entry)
{
    const auto pane = LastTerminal::lastTerminal(_controller);
    if (!pane) co_return;
    if (app::TerminalTab *tab = LastTerminal::tabOfPane(_controller, pane.get())) {
        const auto &tabs = _tabs.tabs();
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].get() == tab) _tabs.showTab(int(i));
    }
    const auto alive = _alive;
    const RunOutcome outcome = co_await HistoryActions::rerunHere(_controller, pane, entry.command, entry.typed);
    if (*alive) tellOutcome(int(outcome));
}

QCoro::Task<void> HistoryPage::runOn(app::HistoryEntry entry)
{
    const auto alive = _alive;
    RunOutcome outcome = RunOutcome::declined;
    co_await HistoryActions::rerun(_controller, entry, &outcome);
    if (*alive) tellOutcome(int(outcome));
}

QCoro::Task<void> HistoryPage::saveAsCommandAsking(QString command)
{
    const HistoryTexts texts(_vault.language());
    const auto alive = _alive;
    const QString suggested = HistoryActions::commandNameFrom(command);
    const auto saveAsCommandText = texts.t("saveAsCommand");
    const auto answer = co_await kit::dialogs::askName(this, saveAsCommandText, suggested);
    if (!answer || !*alive) co_return;
    const QString name = answer->trimmed().isEmpty() ? suggested : *answer;
    const auto snippet = HistoryActions::saveAsCommand(_controller, command, name);
    const bool saved = co_await _vault.data().saveNow(snippet->id);
    if (!*alive) co_return;
    kit::showToast(this, texts.t(saved ? "savedInCommands" : "notSaved"), lasting(2000ms));
}

} // namespace connhistory
