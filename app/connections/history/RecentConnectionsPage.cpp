#include "app/connections/history/RecentConnectionsPage.h"

#include "app/connections/service/ConnectTexts.h"
#include "app/connections/service/HistoryTexts.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Inspector.h"
#include "app/kit/KitText.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/service/KeptText.h"
#include "data/connections/HistoryKey.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "l10n/gen/Shared.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace connhistory {

namespace {

using namespace std::chrono_literals;
using appdata::ConnectionEntry;
using appdata::ConnectionKind;
using kit::T;

constexpr char32_t recordDot = 0xe061; // "fiber_manual_record"

QString said(const QString &language, const char *key)
{
    static const l10n::TextRow rows[] = {
        l10n::rowOf("log", l10n::shared::connectionLog),
        {"clear", "Clear", "Borrar", "Effacer", "Cancella"},
        {"name", "Name", "Nombre", "Nom", "Nome"},
        {"type", "Type", "Tipo", "Type", "Tipo"},
        {"started", "Started", "Inicio", "Début", "Inizio"},
        {"result", "Result", "Resultado", "Résultat", "Risultato"},
        {"open", "Open", "Abrir", "Ouvrir", "Apri"},
        {"connect", "Connect", "Conectar", "Se connecter", "Connetti"},
        {"recorded", "recorded", "grabada", "enregistrée", "registrata"},
        l10n::rowOf("noConnections", l10n::shared::noConnections),
        l10n::rowOf("noRecent", l10n::shared::noRecent),
        l10n::rowOf("goToVaults", l10n::shared::goToVaults),
        {"details", "Details", "Detalles", "Détails", "Dettagli"},
        {"server", "Server", "Servidor", "Serveur", "Server"},
        {"duration", "Duration", "Duración", "Durée", "Durata"},
        {"recording", "Recording", "Grabación", "Enregistrement", "Registrazione"},
        {"recordings", "Recordings", "Grabaciones", "Enregistrements", "Registrazioni"},
        l10n::rowOf("saveAsServer", l10n::shared::saveAsServer),
        {"active", "Active", "Activa", "Active", "Attiva"},
        {"today", "Today", "Hoy", "Aujourd’hui", "Oggi"},
        {"yesterday", "Yesterday", "Ayer", "Hier", "Ieri"},
        l10n::rowOf("clearTitle", l10n::shared::clearTitle),
        l10n::rowOf("clearText", l10n::shared::clearText),
        l10n::rowOf("clearConfirm", l10n::shared::clearConfirm),
        l10n::rowOf("cleared", l10n::shared::cleared),
    };
    static const l10n::TextTable table(rows);
    return table.text(language, QString::fromLatin1(key));
}

kit::ButtonFrame *button(const QString &label, kit::ButtonTone tone, std::function<void()> action, const QString &key)
{
    auto *b = new kit::ButtonFrame(tone, std::move(action), 28);
    b->setLabel(label, std::nullopt, 12.5);
    b->setPadding(QMarginsF(12, 0, 12, 0));
    b->setObjectName(key);
    return b;
}

bool opens(ConnectionKind kind) { return kind == ConnectionKind::files || kind == ConnectionKind::tunnel; }

// The entry's icon and its colour as a token (none: the muted text colour), read when painted.
struct Look {
    kit::AnyIcon::Source icon;
    kit::ColourRole colour;
};

Look lookOf(app::OpenVault &openVault, const ConnectionEntry &entry)
{
    kit::ColourRole colour;
    if (const auto host = savedHostOf(openVault, entry)) {
        const vault::Environment environment = kit::widgets::environmentOf(openVault.data(), host.get());
        if (kit::widgets::environmentColour(environment))
            colour = [environment] { return *kit::widgets::environmentColour(environment); };
    }
    if (entry.isQuick() && !opens(entry.kind)) return {kit::QvGlyph::quickconnect, {}};
    if (entry.kind == ConnectionKind::files) return {kit::QvGlyph::files, colour};
    if (entry.kind == ConnectionKind::tunnel) return {kit::QvGlyph::tunnel, &T::staging};
    return {kit::QvGlyph::server, colour};
}

} // namespace

QString connectionKindLabel(ConnectionKind kind)
{
    switch (kind) {
    case ConnectionKind::ssh:
        return QStringLiteral("SSH");
    case ConnectionKind::mosh:
        return QStringLiteral("Mosh");
    case ConnectionKind::telnet:
        return QStringLiteral("Telnet");
    case ConnectionKind::files:
        return QStringLiteral("Files");
    case ConnectionKind::tunnel:
        return QStringLiteral("Tunnel");
    }
    return {};
}

std::shared_ptr<vault::Host> savedHostOf(app::OpenVault &openVault, const ConnectionEntry &entry)
{
    if (entry.isQuick()) return nullptr;
    return openVault.data().host(entry.hostKey);
}

std::shared_ptr<vault::Host> savedLaterOf(app::OpenVault &openVault, const ConnectionEntry &entry)
{
    if (!entry.isQuick()) return nullptr;
    const appdata::HistoryTarget target = appdata::readHistoryKey(entry.hostKey);
    for (const auto &host : openVault.data().hosts) {
        if (host->address != target.address) continue;
        if (!target.user.isEmpty()) {
            const auto login = openVault.data().effectiveIdentity(*host);
            if (!login || login->username != target.user) continue;
        }
        return host;
    }
    return nullptr;
}

bool canReconnect(app::OpenVault &openVault, const ConnectionEntry &entry)
{
    return entry.isQuick() || savedHostOf(openVault, entry) != nullptr;
}

void reconnectEntry(EntryServices services, const ConnectionEntry &entry)
{
    app::SessionTabs &tabs = services;
    app::Openers &openers = services;
    if (entry.kind == ConnectionKind::tunnel) {
        tabs.showVault(app::VaultSection::portForwarding);
        return;
    }
    std::shared_ptr<vault::Host> host = savedHostOf(services, entry);
    if (!host) host = savedLaterOf(services, entry);
    if (!host && entry.isQuick()) {
        const appdata::HistoryTarget target = appdata::readHistoryKey(entry.hostKey);
        QString text = target.user.isEmpty() ? QString() : target.user + QLatin1Char('@');
        text += target.address;
        if (target.port && *target.port != 22) text += QStringLiteral(" -p ") + QString::number(*target.port);
        host = openers.quickConnectHost(text);
    }
    if (!host) return;
    // A files entry opens the file browser, which takes no host yet.
    if (entry.kind == ConnectionKind::files) tabs.showSftp();
    else openers.connect(host);
}

void saveEntryAsServer(EntryServices services, const ConnectionEntry &entry)
{
    vault::AppData &data = services.get<app::OpenVault>().data();
    std::shared_ptr<vault::Host> host = savedLaterOf(services, entry);
    if (!host) {
        const appdata::HistoryTarget target = appdata::readHistoryKey(entry.hostKey);
        auto login = std::make_shared<vault::Identity>();
        login->username = target.user;
        data.add(login);
        host = std::make_shared<vault::Host>();
        host->address = target.address;
        host->ssh.identityId = login->id;
        if (target.port && *target.port != 22) host->ssh.port = target.port;
        data.add(host);
    }
    services.get<app::SessionTabs>().showVault(app::VaultSection::hosts);
}

QDate connectionDay(const QDateTime &time) { return time.toLocalTime().date(); }

QString connectionDayLabel(const QString &language, const QDate &day, const QDateTime &now)
{
    const QDate today = connectionDay(now);
    if (day == today) return said(language, "today");
    if (day == today.addDays(-1)) return said(language, "yesterday");
    const QLocale locale(language);
    // Weekday, abbreviated month and day; the year only outside the current one.
    QString format = locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("M/"))
        ? QStringLiteral("ddd, MMM d")
        : QStringLiteral("ddd d MMM");
    if (day.year() != today.year()) format += QStringLiteral(" yyyy");
    return locale.toString(day, format);
}

std::vector<std::pair<QDate, std::vector<ConnectionEntry>>> groupConnectionsByDay(std::vector<ConnectionEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ConnectionEntry &a, const ConnectionEntry &b) { return a.startedAt > b.startedAt; });
    std::vector<std::pair<QDate, std::vector<ConnectionEntry>>> days;
    for (auto &entry : entries) {
        const QDate day = connectionDay(entry.startedAt);
        if (days.empty() || days.back().first != day) days.push_back({day, {}});
        days.back().second.push_back(std::move(entry));
    }
    return days;
}

RecentConnectionsPage::RecentConnectionsPage(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services), _tabs(services),
      _history(services.get<app::ToolConnections>().connectionHistory())
{
    setObjectName(QStringLiteral("recent-page"));
    const QString language = _vault.language();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _clear = button(
        said(language, "clear"), kit::ButtonTone::secondary, [this] { clearAsking(); }, QStringLiteral("recent-clear"));
    column->addWidget(new kit::SectionBar(said(language, "log"), {_clear}));
    auto *content = new QWidget;
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content, 1);
    auto *rows = new kit::ModelColumn(_rows,
                                      [this](const kit::RowsModel &model, int at) { return makeRow(model, at); });
    _list = new kit::RowList({rows}, [this] { select(std::nullopt); });
    _list->setObjectName(QStringLiteral("recent-list"));
    connect(rows, &kit::ModelColumn::rowsShown, _list, &kit::RowList::fitEmpty);
    _body->addWidget(_list, 1);
    _frame = new kit::WithInspector(page);
    outer->addWidget(_frame);

    appdata::ConnectionHistory &history = _history;
    connect(&history, &appdata::ConnectionHistory::changed, this, &RecentConnectionsPage::refresh);
    connect(&_vault.data(), &vault::AppData::updated, this, &RecentConnectionsPage::refresh);
    [](appdata::ConnectionHistory &h) -> QCoro::Task<void> {
        try {
            co_await h.prepare();
        } catch (const std::exception &error) {
            qDebug() << "Connection history not read:" << error.what();
        }
    }(history);
    refresh();
}

RecentConnectionsPage::~RecentConnectionsPage() { *_alive = false; }

void RecentConnectionsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::paper());
}

void RecentConnectionsPage::select(const std::optional<QString> &id)
{
    _selected = id;
    refresh();
}

std::pair<QString, kit::ColourRole> RecentConnectionsPage::result(const ConnectionEntry &entry) const
{
    if (_history.isActive(entry)) return {said(_vault.language(), "active"), &T::good};
    if (const auto key = entry.resultKey())
        return {connections::ConnectTexts(_vault.language()).t(*key), entry.failed() ? &T::danger : &T::textMuted};
    if (entry.durationMs && !entry.interrupted)
        return {app::kept::durationText(*entry.durationMs / 1000), &T::textMuted};
    return {QString(), &T::textMuted};
}

void RecentConnectionsPage::refresh()
{
    const QString language = _vault.language();
    const auto entries = _history.entries();
    if (_selected && std::none_of(entries.begin(), entries.end(), [&](const auto &e) { return e.id == *_selected; }))
        _selected.reset();
    _clear->setVisible(!entries.empty());
    // The header, each day's title and its entries, as one list of rows.
    std::vector<kit::RowsModel::Row> rows;
    _entries.clear();
    if (!entries.empty()) {
        rows.push_back({QStringLiteral("header"),
                        QStringList{QStringLiteral("header"), _selected ? QString() : QStringLiteral("act")}});
        for (const auto &[day, dayEntries] : groupConnectionsByDay(entries)) {
            rows.push_back({QStringLiteral("recent-day-") + day.toString(QStringLiteral("yyyy-MM-dd")),
                            QStringList{QStringLiteral("day"), connectionDayLabel(language, day, now()).toUpper()}});
            for (const auto &entry : dayEntries) {
                _entries.insert(entry.id, entry);
                rows.push_back({entry.id, shownOf(entry)});
            }
        }
    }
    _rows.setRows(std::move(rows));
    _list->setVisible(!entries.empty());
    if (entries.empty() && !_empty) {
        auto *go = button(
            said(language, "goToVaults"), kit::ButtonTone::primary,
            [this] { _tabs.showVault(app::VaultSection::hosts); }, QStringLiteral("recent-go-vaults"));
        _empty = new kit::EmptyState(kit::QvGlyph::recent, said(language, "noConnections"), said(language, "noRecent"),
                                     go);
        _empty->setObjectName(QStringLiteral("recent-empty"));
        _body->addWidget(_empty, 1);
    }
    if (_empty) _empty->setVisible(entries.empty());
    showDetails();
}

QStringList RecentConnectionsPage::shownOf(const ConnectionEntry &entry) const
{
    const Look look = lookOf(_vault, entry);
    const auto [text, colour] = result(entry);
    const auto name = [](const kit::ColourRole &role) { return role ? role().name(QColor::HexArgb) : QString(); };
    return {QStringLiteral("entry"),
            entry.label,
            entry.isQuick() ? QStringLiteral("quick") : QString(),
            entry.recorded ? QStringLiteral("recorded") : QString(),
            connectionKindLabel(entry.kind),
            entry.startedAt.toString(Qt::ISODateWithMs),
            text,
            name(colour),
            std::holds_alternative<char32_t>(look.icon) ? QString::number(uint(std::get<char32_t>(look.icon)))
                                                        : std::get<kit::QvGlyph>(look.icon).toString(),
            name(look.colour),
            _selected == entry.id ? QStringLiteral("selected") : QString(),
            _selected ? QString() : QStringLiteral("act"),
            canReconnect(_vault, entry) ? QStringLiteral("reconnect") : QString()};
}

QWidget *RecentConnectionsPage::makeRow(const kit::RowsModel &model, int at)
{
    const QString language = _vault.language();
    const QStringList shown = model.at(at).value.toStringList();
    const QString &id = model.at(at).id;
    if (shown.value(0) == QLatin1String("header")) {
        std::vector<std::pair<int, QWidget *>> header = {{6, new kit::HeaderText(said(language, "name"))},
                                                         {2, new kit::HeaderText(said(language, "type"))},
                                                         {2, new kit::HeaderText(said(language, "started"))},
                                                         {4, new kit::HeaderText(said(language, "result"))}};
        if (!_selected) header.push_back({2, new QWidget});
        kit::DenseRow::Options headerOptions;
        headerOptions.header = true;
        return new kit::DenseRow(header, headerOptions);
    }
    if (shown.value(0) == QLatin1String("day")) {
        auto *label = new kit::ElidedText(shown.value(1), T::font(11, 600), [] { return T::textMuted(); });
        auto *header = new QWidget;
        header->setObjectName(id);
        auto *headerLine = new QHBoxLayout(header);
        headerLine->setContentsMargins(16, 12, 16, 4);
        headerLine->addWidget(label);
        return header;
    }
    return row(_entries.value(id));
}

QWidget *RecentConnectionsPage::row(const ConnectionEntry &entry)
{
    const QString language = _vault.language();
    const Look look = lookOf(_vault, entry);
    auto *name = new QWidget;
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *line = new QHBoxLayout(name);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new kit::AnyIcon(look.icon, 15, look.colour ? look.colour : kit::ColourRole(&T::textMuted)));
    auto *label = new kit::ElidedText(entry.label, entry.isQuick() ? T::monoFont(12.5) : T::font(13),
                                      [] { return T::text(); });
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->addWidget(label, 1);
    if (entry.recorded) {
        auto *dot = new kit::AnyIcon(recordDot, 9, &T::danger);
        dot->setToolTip(said(language, "recorded"));
        dot->setObjectName(QStringLiteral("recent-recorded-") + entry.id);
        line->addWidget(dot);
    }
    const auto [text, colour] = result(entry);
    auto *resultText = new kit::CellText(text);
    resultText->setColour(colour);
    resultText->setObjectName(QStringLiteral("recent-result-") + entry.id);
    std::vector<std::pair<int, QWidget *>> cells = {
        {6, name},
        {2, new kit::CellText(connectionKindLabel(entry.kind), kit::CellText::muted)},
        {2,
         new kit::CellText(QLocale(language).toString(entry.startedAt.toLocalTime().time(), QStringLiteral("HH:mm")),
                           kit::CellText::muted)},
        {4, resultText}};
    if (!_selected) {
        auto *act = button(said(language, opens(entry.kind) ? "open" : "connect"), kit::ButtonTone::secondary,
                           canReconnect(_vault, entry)
                               ? std::function<void()>([this, entry] { reconnectEntry(_services, entry); })
                               : nullptr,
                           QStringLiteral("recent-connect-") + entry.id);
        cells.push_back({2, act});
    }
    kit::DenseRow::Options options;
    options.selected = _selected == entry.id;
    options.onTap = [this, id = entry.id] { select(id); };
    options.onDoubleTap = [this, entry] {
        if (canReconnect(_vault, entry)) reconnectEntry(_services, entry);
    };
    auto *row = new kit::DenseRow(cells, options);
    row->setObjectName(QStringLiteral("recent-") + entry.id);
    return row;
}

void RecentConnectionsPage::showDetails()
{
    std::optional<ConnectionEntry> entry;
    if (_selected)
        for (const auto &e : _history.entries())
            if (e.id == *_selected) entry = e;
    if (!entry) {
        _frame->setInspector(nullptr, QString());
        return;
    }
    const QString language = _vault.language();
    const auto host = savedHostOf(_vault, *entry);
    const Look look = lookOf(_vault, *entry);
    const auto line = [](const QString &label, const QString &value, kit::ColourRole colour = &T::text,
                         const QString &key = {}) {
        auto *w = new QWidget;
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        auto *name = new kit::ElidedText(label, T::font(12.5), [] { return T::textMuted(); });
        name->setFixedWidth(110);
        l->addWidget(name);
        auto *text = new kit::ElidedText(value, T::font(12.5), colour);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (!key.isEmpty()) text->setObjectName(key);
        l->addWidget(text, 1);
        return w;
    };
    std::vector<QWidget *> details;
    if (!entry->isQuick())
        details.push_back(line(said(language, "server"), host ? host->title(language) : entry->label));
    details.push_back(line(said(language, "type"), connectionKindLabel(entry->kind)));
    const QLocale locale(language);
    const QDateTime started = entry->startedAt.toLocalTime();
    details.push_back(line(said(language, "started"),
                           locale.toString(started.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                               locale.toString(started.time(), QStringLiteral("HH:mm"))));
    if (entry->durationMs && !entry->failed() && entry->outcome != appdata::ConnectionOutcome::cancelled)
        details.push_back(line(said(language, "duration"), app::kept::durationText(*entry->durationMs / 1000)));
    const auto [text, colour] = result(*entry);
    const bool active = _history.isActive(*entry);
    if (!text.isEmpty() && (entry->outcome != appdata::ConnectionOutcome::success || active))
        details.push_back(line(said(language, "result"), text, colour, QStringLiteral("recent-details-result")));
    kit::Inspector::Params params;
    params.title = entry->label;
    if (host) {
        params.subtitle = host->address;
        params.monoSubtitle = true;
    }
    params.icon = look.icon;
    params.accent = look.colour;
    params.onClose = [this] { select(std::nullopt); };
    params.sections.push_back(new kit::InspectorSection(said(language, "details"), details));
    if (entry->recorded) {
        auto *open = button(
            said(language, "recordings"), kit::ButtonTone::secondary,
            [this] { _tabs.showVault(app::VaultSection::recordings); }, QStringLiteral("recent-open-recordings"));
        params.sections.push_back(new kit::InspectorSection(said(language, "recording"), {open}));
    }
    const ConnectionEntry chosen = *entry;
    params.footer.push_back(button(said(language, opens(entry->kind) ? "open" : "connect"), kit::ButtonTone::primary,
                                   canReconnect(_vault, chosen)
                                       ? std::function<void()>([this, chosen] { reconnectEntry(_services, chosen); })
                                       : nullptr,
                                   QStringLiteral("recent-details-connect")));
    if (entry->isQuick() && !savedLaterOf(_vault, *entry))
        params.footer.push_back(button(
            said(language, "saveAsServer"), kit::ButtonTone::secondary,
            [this, chosen] { saveEntryAsServer(_services, chosen); }, QStringLiteral("recent-save-server")));
    auto *inspector = new kit::Inspector(std::move(params));
    inspector->setObjectName(QStringLiteral("recent-details-") + entry->id);
    _frame->setInspector(inspector, entry->id);
}

QCoro::Task<void> RecentConnectionsPage::clearAsking()
{
    const QString language = _vault.language();
    const auto alive = _alive;
    const auto clearTitle = said(language, "clearTitle");
    const auto clearText = said(language, "clearText");
    const auto clearConfirmText = said(language, "clearConfirm");
    const bool yes = co_await kit::dialogs::askYesNo(this, clearTitle, clearText, clearConfirmText,
                                                     kit::dialogs::Danger::yes);
    if (!yes || !*alive) co_return;
    _selected.reset();
    co_await _history.clear();
    if (!*alive) co_return;
    kit::ToastOptions options;
    options.life = 3000ms;
    kit::showToast(this, said(language, "cleared"), options);
}

} // namespace connhistory
