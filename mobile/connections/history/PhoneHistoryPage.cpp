#include "mobile/connections/history/PhoneHistoryPage.h"

#include "app/connections/service/HistoryActions.h"
#include "app/connections/service/HistoryTexts.h"
#include "app/kit/QvGlyph.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/TerminalLook.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mobile {

namespace {

constexpr char32_t kFilterLines = 0xe152; // filter_list

// Brings the tab's terminal forward: the tab shown and the phone terminal page over the context.
void showTerminalOf(QWidget *context, app::SessionTabs &tabs, app::TerminalTab *tab)
{
    if (auto *opening = hosts::terminalOpening().get()) opening->open(context, tabs, tab);
}

// The trailing "Server" button of the title: the filter icon in a ring, the ring filled while a
// server is chosen, and the label beside it, in the accent colour.
class ServerFilterButton final : public PhonePress {
public:
    explicit ServerFilterButton(const QString &label) : PhonePress(QStringLiteral("phone-history-filter"))
    {
        setText(label);
        setAccessibleName(label);
        setHighlight(false);
        setMinimumHeight(44);
    }
    bool filled() const { return _filled; }
    void setFilled(bool filled)
    {
        if (_filled == filled) return;
        _filled = filled;
        setAccessibleDescription(filled ? QStringLiteral("selected") : QString());
        update();
    }
    QSize sizeHint() const override
    {
        return {int(std::ceil(kRing + kGap + PhoneText::measure(text(), Ws::body.font()))) + 4, 44};
    }

protected:
    void paintContent(QPainter &p) override
    {
        QColor colour = Ws::accent.resolve(this);
        if (isDown()) colour.setAlphaF(0.55f);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(1, (height() - kRing) / 2.0, kRing, kRing);
        if (_filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
        } else {
            p.setPen(QPen(colour, 1.5));
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
        phoneicon::paint(p, kFilterLines, ring, 14, _filled ? Ws::page.resolve(this) : colour);
        p.setPen(colour);
        p.setFont(Ws::body.font());
        p.drawText(QRectF(ring.right() + kGap, 0, width() - ring.right() - kGap, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static constexpr double kRing = 22, kGap = 5;
    bool _filled = false;
};

using connhistory::HistoryTexts;

constexpr char32_t trashIcon = 0xe872;

// A tappable row: the command in the monospace face on at most two lines, and its line below.
class HistoryRow final : public QWidget {
public:
    HistoryRow(const QString &command, const QString &line, std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("phone-history-row"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 9, 16, 9);
        column->setSpacing(3);
        auto *text = new QLabel(command);
        text->setTextFormat(Qt::PlainText);
        QFont mono(QStringLiteral("Source Code Pro"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSizeF(13);
        mono.setPixelSize(13);
        text->setFont(mono);
        text->setWordWrap(true);
        text->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 2 + 2);
        column->addWidget(text);
        _sub = new QLabel(line);
        _sub->setTextFormat(Qt::PlainText);
        _sub->setFont(Ws::footnote.font());
        column->addWidget(_sub);
        setAutoFillBackground(false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && _onTap) _onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::cell.resolve(this));
    }
    // Colours are those of the frame the row lies in, known once it is shown there.
    void showEvent(QShowEvent *) override
    {
        QPalette palette = _sub->palette();
        palette.setColor(QPalette::WindowText, Ws::secondary.resolve(this));
        _sub->setPalette(palette);
    }

private:
    std::function<void()> _onTap;
    QLabel *_sub = nullptr;
};

QWidget *switchRow(const QString &label, bool value, std::function<void(bool)> onChanged, const QString &key)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    auto *text = new QLabel(label);
    text->setFont(Ws::body.font());
    line->addWidget(text, 1);
    auto *toggle = new HapticSwitch(value, std::move(onChanged));
    toggle->setObjectName(key);
    line->addWidget(toggle);
    return row;
}

QWidget *emptyView(const QString &title, const QString &text, QWidget *action, const QString &key)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 48, 32, 24);
    column->setSpacing(8);
    auto *heading = new QLabel(title);
    heading->setFont(Ws::title.font(600));
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto *body = new QLabel(text);
    body->setFont(Ws::callout.font());
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    if (action) column->addWidget(action, 0, Qt::AlignHCenter);
    return box;
}

void toast(QWidget *context, const QString &text)
{
    ToastRequest request;
    request.text = text;
    PhoneToast::show(context, request);
}

} // namespace

PhoneHistoryPage::PhoneHistoryPage(connhistory::HistoryServices services, QWidget *parent)
    : QWidget(parent), _controller(services), _vault(services), _tabs(services)
{
    setObjectName(QStringLiteral("phone-history"));
    const HistoryTexts texts(_vault.language());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *head = new QWidget;
    auto *headLine = new QHBoxLayout(head);
    headLine->setContentsMargins(16, 12, 16, 4);
    auto *title = new QLabel(texts.t("history"));
    title->setFont(Ws::display.font());
    headLine->addWidget(title, 1);
    auto *filter = new ServerFilterButton(texts.t("server"));
    connect(filter, &QAbstractButton::clicked, this, [this] { pickServer(); });
    _filter = filter;
    headLine->addWidget(filter);
    outer->addWidget(head);
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("phone-history-search"));
    search->setPlaceholderText(texts.t("searchCommands"));
    // No autocorrection and no learning from what is typed here.
    search->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    connect(search, &QLineEdit::textChanged, this, &PhoneHistoryPage::setSearch);
    auto *searchBox = new QWidget;
    auto *searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(16, 4, 16, 8);
    searchLine->addWidget(search);
    _searchField = searchBox;
    outer->addWidget(searchBox);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(0, 0, 0, 24);
    _body->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    buildParts();

    app::CommandHistory &history = connhistory::historyOf(_vault);
    connect(&history, &app::CommandHistory::changed, this, &PhoneHistoryPage::refresh);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &PhoneHistoryPage::refresh);
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &PhoneHistoryPage::refresh);
    [](app::CommandHistory &h) -> QCoro::Task<void> {
        if (!co_await h.prepare()) qDebug() << "History not read";
    }(history);
    refresh();
}

void PhoneHistoryPage::buildParts()
{
    const HistoryTexts texts(_vault.language());
    const auto turnOn = [this, &texts](const QString &key) {
        auto *button = new QPushButton(texts.t("turnOn"));
        button->setObjectName(key);
        connect(button, &QPushButton::clicked, this, [this] { connhistory::turnHistoryOn(_controller); });
        return button;
    };
    _emptyOn = emptyView(texts.t("noCommands"), texts.t("commandsAppear"), nullptr,
                         QStringLiteral("phone-history-empty"));
    _emptyOff = emptyView(texts.t("historyOff"), texts.t("historyOffText"),
                          turnOn(QStringLiteral("phone-history-turn-on")), QStringLiteral("phone-history-empty-off"));
    Section::Options offOptions;
    offOptions.footer = texts.t("historyOffText");
    auto *offRow = turnOn(QStringLiteral("phone-history-off-row"));
    offRow->setFlat(true);
    offRow->setMinimumHeight(44);
    offRow->setText(texts.t("historyOff") + QStringLiteral(". ") + texts.t("turnOn"));
    _offSection = new Section({offRow}, offOptions);
    _list = new ModelSections([this](const kit::RowsModel &rows, int row) { return rowWidget(rows, row); });
    _emptySearch = emptyView(texts.t("nothingMatches"), texts.t("commandsAppear"), nullptr,
                             QStringLiteral("phone-history-empty-search"));

    app::Guarded<app::SessionTabs> guard(_tabs);
    app::TerminalLook *look = &_controller.get<app::TerminalLook>();
    Section::Options keepOptions;
    keepOptions.footer = texts.t("keepHistoryText");
    auto *keepRow = switchRow(
        texts.t("keepHistory"), appdata::DevicePrefs::shared().commandHistory,
        [guard, look](bool on) {
            Haptic::select();
            appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &p) { p.commandHistory = on; });
            if (guard) look->applyHistorySetting();
        },
        QStringLiteral("phone-history-keep"));
    _keep = keepRow->findChild<HapticSwitch *>();
    _keepSection = new Section({keepRow}, keepOptions);
    Section::Options suggestOptions;
    suggestOptions.footer = texts.t("suggestionsText");
    auto *suggestRow = switchRow(
        texts.t("suggestions"), appdata::DevicePrefs::shared().suggestions,
        [guard](bool on) {
            Haptic::select();
            appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &p) { p.suggestions = on; });
            if (guard) guard->refresh();
        },
        QStringLiteral("phone-history-suggestions"));
    _suggest = suggestRow->findChild<HapticSwitch *>();
    _suggestSection = new Section({suggestRow}, suggestOptions);

    Section::Options clearOptions;
    clearOptions.footer = texts.t("productionNote");
    _clearRow = new QPushButton(texts.t("clearHistory"));
    _clearRow->setObjectName(QStringLiteral("phone-history-clear"));
    _clearRow->setFlat(true);
    _clearRow->setMinimumHeight(44);
    _clearRow->setFont(Ws::body.font());
    connect(_clearRow, &QPushButton::clicked, this, [this] { clear(); });
    _clearSection = new Section({_clearRow}, clearOptions);
    for (QWidget *part : {_emptyOn, _emptyOff, _offSection, static_cast<QWidget *>(_list), _emptySearch, _keepSection,
                          _suggestSection, _clearSection})
        _body->addWidget(part);
    _body->addStretch(1);
}

PhoneHistoryPage::~PhoneHistoryPage() { *_alive = false; }

void PhoneHistoryPage::applyColours()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ws::page.resolve(this));
    palette.setColor(QPalette::WindowText, Ws::label.resolve(this));
    palette.setColor(QPalette::Text, Ws::label.resolve(this));
    palette.setColor(QPalette::Base, Ws::field.resolve(this));
    palette.setColor(QPalette::Button, Ws::cell.resolve(this));
    palette.setColor(QPalette::ButtonText, Ws::accent.resolve(this));
    palette.setColor(QPalette::PlaceholderText, Ws::placeholder.resolve(this));
    setPalette(palette);
    setAutoFillBackground(true);
}

void PhoneHistoryPage::showEvent(QShowEvent *)
{
    // Pushed over another page (the drawer's tab, the panel's "All history"), the page leads
    // back to it.
    const PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!_back && navigator && navigator->pageIndexOf(this) > 0) {
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(8, 0, 16, 0);
        _back = new SheetBackButton;
        // The button draws only its chevron: a screen reader reads it by this name.
        _back->setAccessibleName(HistoryTexts(_vault.language()).t("back"));
        bar->addWidget(_back);
        bar->addStretch(1);
        static_cast<QVBoxLayout *>(layout())->insertLayout(0, bar);
    }
    applyColours();
}

void PhoneHistoryPage::setSearch(const QString &text)
{
    _search = text;
    refresh();
}

void PhoneHistoryPage::chooseServer(const std::optional<QString> &serverId)
{
    _server = serverId;
    refresh();
}

QString PhoneHistoryPage::subtitle(const app::HistoryEntry &entry) const
{
    const HistoryTexts texts(_vault.language());
    QStringList parts;
    if (!_server) parts << connhistory::historyServerName(_controller, texts, entry.serverId, entry.serverLabel);
    parts << connhistory::historyWhen(_vault.language(), entry.time);
    if (entry.count > 1) parts << texts.count("times", entry.count);
    return parts.join(QStringLiteral(" · "));
}

QString PhoneHistoryPage::rowId(const app::HistoryEntry &entry)
{
    return entry.serverId + QLatin1Char('\n') + entry.command;
}

void PhoneHistoryPage::refresh()
{
    applyColours();
    const HistoryTexts texts(_vault.language());
    app::CommandHistory &history = connhistory::historyOf(_controller);
    const bool keep = appdata::DevicePrefs::shared().commandHistory;
    const bool any = !history.entries().empty();
    const auto servers = history.servers();
    if (_server && std::none_of(servers.begin(), servers.end(), [&](const auto &s) { return s.first == *_server; }))
        _server.reset();
    _filter->setVisible(any && servers.size() >= 2);
    static_cast<ServerFilterButton *>(_filter)->setFilled(_server.has_value());
    _searchField->setVisible(any);
    _rows = any ? history.entries(_search.trimmed(), _server) : std::vector<app::HistoryEntry>{};

    QString header = texts.t("allServers");
    if (_server)
        for (const auto &[id, label] : servers)
            if (id == *_server) header = connhistory::historyServerName(_controller, texts, id, label);
    ModelSections::Part part;
    part.id = QStringLiteral("history");
    part.header = header;
    for (const app::HistoryEntry &entry : _rows)
        // A line read from a server's shell history may carry escapes and controls.
        part.rows.push_back(
            {rowId(entry), QVariant::fromValue(HistoryLine{core::shownFromServer(entry.command), subtitle(entry)})});
    std::vector<ModelSections::Part> parts;
    if (!part.rows.empty()) parts.push_back(std::move(part));
    _list->setSections(std::move(parts));

    _keep->setValue(keep);
    _suggest->setValue(appdata::DevicePrefs::shared().suggestions);
    _clearRow->setStyleSheet(QStringLiteral("color: %1").arg(Ws::danger.resolve(this).name()));
    _emptyOn->setVisible(!any && keep);
    _emptyOff->setVisible(!any && !keep);
    _offSection->setVisible(any && !keep);
    _list->setVisible(any && !_rows.empty());
    _emptySearch->setVisible(any && _rows.empty());
    _keepSection->setVisible(any || keep);
    _suggestSection->setVisible(any || keep);
    _clearSection->setVisible(any);
}

std::optional<app::HistoryEntry> PhoneHistoryPage::entry(const QString &id) const
{
    for (const app::HistoryEntry &entry : _rows)
        if (rowId(entry) == id) return entry;
    return std::nullopt;
}

QWidget *PhoneHistoryPage::rowWidget(const kit::RowsModel &rows, int at)
{
    const HistoryTexts texts(_vault.language());
    const QString id = rows.at(at).id;
    const HistoryLine line = rows.value<HistoryLine>(at);
    // The row acts on its command as the history holds it when pressed: one cleared meanwhile is
    // left alone.
    auto *row = new HistoryRow(line.command, line.subtitle, [this, id] {
        Haptic::select();
        if (auto found = entry(id)) actions(*found);
    });
    SwipeAction remove{texts.t("delete"), trashIcon, Ws::danger,
                       [this, id] {
                           if (auto found = entry(id)) connhistory::historyOf(_controller).remove(*found);
                       },
                       QStringLiteral("phone-history-delete")};
    return new SwipeRow(row, {remove});
}

QCoro::Task<void> PhoneHistoryPage::pickServer()
{
    const HistoryTexts texts(_vault.language());
    std::vector<SheetAction> choices;
    SheetAction all;
    all.label = texts.t("allServers");
    all.value = QString();
    all.checked = !_server;
    all.key = QStringLiteral("phone-history-server-all");
    choices.push_back(all);
    for (const auto &[id, label] : connhistory::historyOf(_controller).servers()) {
        SheetAction choice;
        choice.label = connhistory::historyServerName(_controller, texts, id, label);
        choice.value = id;
        choice.checked = _server == id;
        choice.key = QStringLiteral("phone-history-server-") + id;
        choices.push_back(choice);
    }
    const auto alive = _alive;
    const QString title = texts.t("server");
    const QVariant answer = co_await PhoneDialogs::chooseAction(this, choices, title);
    if (!*alive || !answer.isValid()) co_return;
    const QString id = answer.toString();
    chooseServer(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

QCoro::Task<void> PhoneHistoryPage::clear()
{
    const HistoryTexts texts(_vault.language());
    std::optional<QString> name;
    if (_server)
        for (const auto &[id, label] : connhistory::historyOf(_controller).servers())
            if (id == *_server) name = connhistory::historyServerName(_controller, texts, id, label);
    const QString message = _server ? texts.t("clearServer", {{QStringLiteral("name"), name.value_or(QString())}})
                                    : texts.t("clearAll");
    SheetAction clearAction;
    clearAction.label = texts.t("clearHistory");
    clearAction.danger = true;
    clearAction.value = true;
    clearAction.key = QStringLiteral("phone-history-clear-confirm");
    const auto alive = _alive;
    const std::optional<QString> server = _server;
    std::vector<SheetAction> sheet;
    sheet.push_back(clearAction);
    const QString title = texts.t("clearTitle");
    const QVariant answer = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title, message);
    if (!*alive || !answer.toBool()) co_return;
    co_await connhistory::historyOf(_controller).clear(server);
}

QCoro::Task<void> PhoneHistoryPage::actions(app::HistoryEntry entry)
{
    const HistoryTexts texts(_vault.language());
    const auto pane = connhistory::LastTerminal::lastTerminal(_controller);
    const QString server = connhistory::historyServerName(_controller, texts, entry.serverId, entry.serverLabel);
    std::vector<SheetAction> choices;
    const auto add = [&](const QString &label, const QString &value, bool danger = false) {
        SheetAction action;
        action.label = label;
        action.value = value;
        action.danger = danger;
        action.key = QStringLiteral("phone-history-") + value;
        choices.push_back(action);
    };
    add(texts.t("copy"), QStringLiteral("copy"));
    if (pane) {
        add(texts.t("pasteInTerminal"), QStringLiteral("paste"));
        add(texts.t("runHere"), QStringLiteral("runHere"));
    }
    if (connhistory::HistoryActions::canRerun(_controller, entry))
        add(texts.t("runOn", {{QStringLiteral("name"), server}}), QStringLiteral("runOn"));
    add(texts.t("saveAsCommand"), QStringLiteral("save"));
    add(texts.t("delete"), QStringLiteral("delete"), true);
    const auto alive = _alive;
    // Named before the co_await: GCC 12 destroys an awaited call's temporaries twice.
    const QString title = core::shownFromServer(entry.command);
    const QString chosen = (co_await PhoneDialogs::chooseAction(this, choices, QString(), title)).toString();
    if (!*alive || chosen.isEmpty()) co_return;
    if (chosen == QLatin1String("copy")) {
        QApplication::clipboard()->setText(entry.command);
        Haptic::success();
        toast(this, texts.t("copied"));
    } else if (chosen == QLatin1String("paste") || chosen == QLatin1String("runHere")) {
        const auto now = connhistory::LastTerminal::lastTerminal(_controller);
        app::TerminalTab *tab = now ? connhistory::LastTerminal::tabOfPane(_controller, now.get()) : nullptr;
        if (!now || !tab) co_return;
        showTerminalOf(this, _controller, tab);
        if (chosen == QLatin1String("paste")) connhistory::HistoryActions::insertHere(_controller, *now, entry.command);
        else co_await connhistory::HistoryActions::rerunHere(_controller, now, entry.command, entry.typed);
    } else if (chosen == QLatin1String("runOn")) {
        const auto tab = co_await connhistory::HistoryActions::rerun(_controller, entry);
        if (!*alive || !tab || !isVisible()) co_return;
        const auto &tabs = static_cast<app::SessionTabs &>(_controller).tabs();
        if (std::find(tabs.begin(), tabs.end(), tab) != tabs.end()) showTerminalOf(this, _controller, tab.get());
    } else if (chosen == QLatin1String("save")) {
        const QString suggested = connhistory::HistoryActions::commandNameFrom(entry.command);
        const QString title = texts.t("saveAsCommand"), field = texts.t("name"), accept = texts.t("save");
        const auto name = co_await PhoneDialogs::askText(this, title, field, suggested, accept);
        if (!name || !*alive) co_return;
        const auto snippet = connhistory::HistoryActions::saveAsCommand(_controller, entry.command,
                                                                        name->trimmed().isEmpty() ? suggested : *name);
        const bool saved = co_await _vault.data().saveNow(snippet->id);
        if (*alive) toast(this, texts.t(saved ? "savedInCommands" : "notSaved"));
    } else if (chosen == QLatin1String("delete")) {
        connhistory::historyOf(_controller).remove(entry);
    }
}

} // namespace mobile
