#include "mobile/connections/tab/ConnectionRows.h"

#include "app/agents/service/AgentsHub.h"
#include "app/connections/service/ConnectTexts.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/KeptText.h"
#include "app/workspace/views/ProgressReport.h"
#include "data/Labels.h"
#include "data/agents/AT.h"
#include "data/connections/HistoryKey.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "l10n/gen/Texts.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/connections/tab/ConnectionDetailPage.h"
#include "mobile/connections/tab/ConnectionsText.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/sharing/PhoneSharing.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/tunnels/TunnelsPage.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace mobile::conntab {

namespace {

constexpr char32_t codeGlyph = 0xe86f;    // Material "code"
constexpr char32_t recordGlyph = 0xe061;  // Material "fiber_manual_record"
constexpr char32_t sparkleGlyph = 0xe65f; // Material "auto_awesome"

Environment phoneEnvironment(vault::Environment environment)
{
    return static_cast<Environment>(static_cast<int>(environment));
}

// A row laid on the colour of chosen rows (as the profile tab's): the tab shown beside the list.
class SelectedRow final : public QWidget {
public:
    explicit SelectedRow(QWidget *row)
    {
        setObjectName(QStringLiteral("session-selected"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::chosen.resolve(this));
    }
};

// The kind chip and one line of text after it.
QWidget *secondLine(const QString &kind, QWidget *text, QWidget *after = nullptr)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new KindChip(kind), 0, Qt::AlignVCenter);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    if (after) layout->addWidget(after, 0, Qt::AlignVCenter);
    return line;
}

// One line in the monospace face, cut with an ellipsis.
class MonoLine final : public QWidget {
public:
    MonoLine(QString text, double size, int weight, const RoleColor &colour)
        : _text(std::move(text)), _font(kit::T::monoFont(size, weight)), _colour(colour)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(int(QFontMetricsF(_font).height() + 2));
        setAccessibleName(_text);
    }
    const QString &text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(_font);
        p.setPen(_colour.resolve(this));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(_font).elidedText(_text, Qt::ElideRight, width()));
    }

private:
    QString _text;
    QFont _font;
    RoleColor _colour;
};

// The small filled record mark.
class RecordMark final : public QWidget {
public:
    explicit RecordMark(const QString &label)
    {
        setFixedSize(15, 15);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::AnyIcon::paint(p, recordGlyph, QRectF(rect()), Ws::coral.resolve(this));
    }
};

QWidget *titleText(const QString &text, double size = 17, bool mono = false)
{
    QWidget *title = mono ? static_cast<QWidget *>(new MonoLine(text, size, 500, Ws::label))
                          : new TextBlock(text, Ws::body.sized(size), Ws::label, 1, 500);
    title->setObjectName(QStringLiteral("row-title"));
    return title;
}

} // namespace

std::function<QDateTime()> &ConnectionsClock::now()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

QString kindLabel(ConnectionKind kind, const QString &language)
{
    switch (kind) {
    case ConnectionKind::ssh:
        return QStringLiteral("SSH");
    case ConnectionKind::mosh:
        return QStringLiteral("Mosh");
    case ConnectionKind::telnet:
        return QStringLiteral("Telnet");
    case ConnectionKind::files:
        return said(language, "files");
    case ConnectionKind::tunnel:
        return said(language, "tunnel");
    }
    return {};
}

std::shared_ptr<vault::Host> savedHostOf(app::OpenVault &openVault, const ConnectionEntry &entry)
{
    if (entry.isQuick()) return nullptr;
    return openVault.data().host(entry.hostKey);
}

bool canConnect(app::OpenVault &openVault, const ConnectionEntry &entry)
{
    if (entry.isQuick()) return true;
    const auto host = savedHostOf(openVault, entry);
    return host && host->protocol != vault::HostProtocol::serial;
}

kit::AnyIcon::Source entryGlyph(const ConnectionEntry &entry)
{
    if (entry.kind == ConnectionKind::files) return kit::QvGlyph::files;
    if (entry.kind == ConnectionKind::tunnel) return kit::QvGlyph::tunnel;
    return entry.isQuick() ? kit::QvGlyph::quickconnect : kit::QvGlyph::server;
}

QWidget *entryPicture(app::OpenVault &openVault, const ConnectionEntry &entry, double size)
{
    if (const auto host = savedHostOf(openVault, entry))
        return new EnvironmentSquare(phoneEnvironment(kit::widgets::environmentOf(openVault.data(), host.get())), size,
                                     entryGlyph(entry));
    return new IconSquare(entryGlyph(entry), Ws::slate, size, true);
}

QString resultText(const QString &language, const ConnectionEntry &entry)
{
    if (entry.interrupted) return said(language, "lost");
    if (const auto key = entry.resultKey()) return connections::ConnectTexts(language).t(*key);
    if (entry.outcome == appdata::ConnectionOutcome::open) return said(language, "connected");
    return said(language, "ended");
}

std::shared_ptr<vault::Host> connectionHost(app::OpenVault &openVault, const ConnectionEntry &entry)
{
    vault::AppData &data = openVault.data();
    if (!entry.isQuick()) {
        auto host = data.host(entry.hostKey);
        if (!host || host->protocol == vault::HostProtocol::serial) return nullptr;
        return host;
    }
    const appdata::HistoryTarget target = appdata::readHistoryKey(entry.hostKey);
    if (!target.port) return nullptr;
    const QString &user = target.user;
    const int port = *target.port;
    auto host = std::make_shared<vault::Host>();
    host->address = target.address;
    if (entry.kind == ConnectionKind::telnet) {
        host->protocol = vault::HostProtocol::telnet;
        host->telnetPort = port;
        return host;
    }
    // The login is held in memory with the unsaved host; one held for the same user is taken
    // again, so reconnecting often keeps one.
    std::shared_ptr<vault::Identity> login;
    for (const auto &held : data.unsavedLogins)
        if (held->username == user && !held->password && !held->keyId) login = held;
    if (!login) {
        login = std::make_shared<vault::Identity>();
        login->username = user;
        login->isVisible = false;
        data.unsavedLogins.push_back(login);
    }
    host->ssh.identityId = login->id;
    if (port != 22) host->ssh.port = port;
    host->label = entry.label == entry.hostKey ? QString() : entry.label;
    return host;
}

void openTerminal(QWidget *context, TabServices services, app::TerminalTab *tab)
{
    if (auto *terminal = hosts::terminalOpening().get()) {
        terminal->open(context, services, tab);
        return;
    }
    app::SessionTabs &tabs = services;
    const auto &list = tabs.tabs();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == tab) tabs.showTab(int(i));
}

void reconnect(QWidget *context, TabServices services, const ConnectionEntry &entry)
{
    app::OpenVault &openVault = services;
    std::shared_ptr<vault::Host> host = connectionHost(openVault, entry);
    if (!host) return;
    Haptic::select();
    const QString language = openVault.language();
    switch (entry.kind) {
    case ConnectionKind::files:
        if (auto *files = hosts::hostFiles().get())
            files->open(context, services, host, appdata::NavSections::label(appdata::NavTab::connections, language));
        else hosts::showUnavailable(context, said(language, "files"), language);
        return;
    case ConnectionKind::tunnel:
        if (PhoneNavigator *navigator = PhoneNavigator::of(context)) navigator->push(snippets::tunnelsPage(services));
        return;
    case ConnectionKind::ssh:
    case ConnectionKind::mosh:
    case ConnectionKind::telnet:
        break;
    }
    if (host->address.trimmed().isEmpty()) {
        forms::showServerForm(context, services, host, std::nullopt);
        return;
    }
    if (term::TerminalRoutes *routes = term::TerminalRoutes::current()) {
        routes->openConnection(host);
        return;
    }
    app::Openers &openers = services;
    openers.openServer(host);
}

QWidget *sessionRow(TabServices services, app::TerminalTab &tab, const QString &kind,
                    const std::optional<QString> &detail, bool split)
{
    app::SessionTabs &tabs = services;
    app::OpenVault &openVault = services;
    const QString language = openVault.language();
    const terminal::TerminalSession &session = tab.pane().session();
    QString status;
    const RoleColor *statusColour = &Ws::tertiary;
    const bool failed = session.state() == terminal::SessionState::closed && session.error().has_value();
    switch (session.state()) {
    case terminal::SessionState::connecting:
        status = said(language, "connecting");
        statusColour = &Ws::warning;
        break;
    case terminal::SessionState::connected:
        status = said(language, "connected");
        statusColour = &Ws::success;
        break;
    case terminal::SessionState::closed:
        status = said(language, failed ? "failed" : "closed");
        statusColour = failed ? &Ws::danger : &Ws::tertiary;
        break;
    }
    const bool selected = split && tabs.currentTab() == &tab;
    terminal::SessionAttention attention = terminal::SessionAttention::none;
    for (const auto &pane : tab.panes) {
        terminal::SessionAttention one = pane->session().attention();
        if (one == terminal::SessionAttention::newOutput && selected) one = terminal::SessionAttention::none;
        attention = std::max(attention, one);
    }
    QString line;
    const RoleColor *lineColour = failed ? &Ws::danger : &Ws::secondary;
    QString lineKey;
    switch (attention) {
    case terminal::SessionAttention::failed:
        line = said(language, "failed");
        lineColour = &Ws::danger;
        lineKey = QStringLiteral("failed");
        break;
    case terminal::SessionAttention::waiting:
        line = said(language, "waiting");
        lineColour = &Ws::warning;
        lineKey = QStringLiteral("waiting");
        break;
    case terminal::SessionAttention::newOutput:
        line = said(language, "newOutput");
        lineColour = &Ws::accent;
        lineKey = QStringLiteral("newOutput");
        break;
    case terminal::SessionAttention::none:
        line = session.state() == terminal::SessionState::connected && detail ? *detail : status;
        break;
    }
    Tile::Parts parts;
    parts.key = QStringLiteral("session-") + tab.name;
    parts.leadingSize = 36;
    parts.leadingToTitle = 12;
    parts.padding = QMargins(16, 8, 14, 8);
    parts.minimumHeight = 60;
    const vault::Environment environment = kit::widgets::environmentOf(openVault.data(), tab.host.get());
    parts.leading = new StatusDotted(*statusColour,
                                     new EnvironmentSquare(phoneEnvironment(environment), 36, codeGlyph));
    parts.leading->setObjectName(QStringLiteral("session-dot"));
    parts.leading->setAccessibleName(status);
    parts.title = titleText(l10n::sessionNameIn(l10n::AppLocalizations(language), tab.name));
    if (auto *sharing = mobile::sharing::phoneSharing().get()) {
        std::weak_ptr<app::TerminalTab> held;
        for (const auto &open : tabs.tabs())
            if (open.get() == &tab) held = open;
        auto *titleRow = new QWidget;
        auto *titleLine = new QHBoxLayout(titleRow);
        titleLine->setContentsMargins(0, 0, 0, 0);
        titleLine->setSpacing(0);
        titleLine->addWidget(parts.title, 0);
        // Beside the title while one of the tab's sessions is shared; it hides itself otherwise.
        if (QWidget *mark = sharing->mark(
                [held] {
                    std::vector<terminal::TerminalSession *> out;
                    if (const auto open = held.lock())
                        for (const auto &pane : open->panes)
                            if (!pane->disposed()) out.push_back(&pane->session());
                    return out;
                },
                titleRow))
            titleLine->addWidget(mark, 0, Qt::AlignVCenter);
        titleLine->addStretch(1);
        parts.title = titleRow;
    }
    auto *text = new TextBlock(line, Ws::subhead, *lineColour, 1);
    text->setObjectName(lineKey.isEmpty() ? QStringLiteral("session-line")
                                          : QStringLiteral("session-status-") + lineKey);
    std::vector<terminal::TerminalSession *> sessions;
    for (const auto &pane : tab.panes) sessions.push_back(&pane->session());
    auto *progress = new workspace::TabProgress(sessions, &kit::T::amber, &kit::T::danger, &kit::T::textMuted, 12.5,
                                                true, language);
    progress->setObjectName(QStringLiteral("session-progress"));
    parts.subtitle = secondLine(kind, text, progress);
    if (!split) parts.trailing = new TileChevron;
    app::TerminalTab *raw = &tab;
    parts.onTap = [services, raw, language] {
        Haptic::select();
        app::SessionTabs &all = services;
        for (const auto &open : all.tabs())
            if (open.get() == raw) {
                openTerminal(nullptr, services, raw);
                return;
            }
    };
    auto *tile = new Tile(parts);
    if (selected) return new SelectedRow(tile);
    return tile;
}

QWidget *activeRow(ActiveRowParts a, const QString &)
{
    Tile::Parts parts;
    parts.key = a.key;
    parts.leadingSize = 36;
    parts.leadingToTitle = 12;
    parts.padding = QMargins(16, 8, 14, 8);
    parts.minimumHeight = 60;
    parts.leading = new StatusDotted(a.busy ? Ws::warning : Ws::success, new IconSquare(a.glyph, a.colour, 36, true));
    parts.title = titleText(a.title);
    QWidget *subtitle = a.mono ? static_cast<QWidget *>(new MonoLine(a.subtitle, 14, 400, Ws::secondary))
                               : new TextBlock(a.subtitle, Ws::subhead, Ws::secondary, 1);
    subtitle->setObjectName(a.key + QStringLiteral("-detail"));
    parts.subtitle = secondLine(a.kind, subtitle);
    parts.trailing = new TileChevron;
    parts.onTap = [tap = a.onTap] {
        Haptic::select();
        if (tap) tap();
    };
    return new Tile(parts);
}

QWidget *agentRow(TabServices services, ::agents::AgentsHub &hub, const ::agents::AgentEntry &entry)
{
    const QString language = hub.language();
    Tile::Parts parts;
    parts.key = QStringLiteral("connections-agent-") +
        (entry.session ? QString::number(entry.session->id()) : QString());
    parts.leadingSize = 36;
    parts.leadingToTitle = 12;
    parts.padding = QMargins(16, 8, 14, 8);
    parts.minimumHeight = 60;
    // The sparkles on a 14 % accent square of corner 9.
    class Sparkles final : public QWidget {
    public:
        Sparkles() { setFixedSize(36, 36); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor tint = Ws::accent.resolve(this);
            tint.setAlphaF(0.14);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(QRectF(rect()), 9, 9);
            kit::AnyIcon::paint(p, sparkleGlyph, QRectF(8.5, 8.5, 19, 19), Ws::accent.resolve(this));
        }
    };
    parts.leading = new Sparkles;
    parts.title = titleText(hub.toolName(entry));
    const QString phase = entry.state.state;
    const RoleColor &phaseColour = phase == QLatin1String("waiting") ? Ws::accent
        : phase == QLatin1String("working")                          ? Ws::teal
                                                                     : Ws::secondary;
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new TextBlock(::agents::AT(language).phaseLabel(phase), Ws::subhead, phaseColour, 1, 600));
    layout->addWidget(new TextBlock(hub.where(entry), Ws::subhead, Ws::secondary, 1), 1);
    parts.subtitle = line;
    parts.trailing = new TileChevron;
    auto context = std::make_shared<QPointer<QWidget>>();
    QPointer<::agents::AgentsHub> guard(&hub);
    parts.onTap = [services, guard, entry, context] {
        Haptic::select();
        if (!*context || !guard) return;
        agents::openAgentFromMark(*context, *guard, entry, [services](const ::agents::AgentEntry &chosen) {
            if (const auto tab = chosen.tab.lock()) openTerminal(nullptr, services, tab.get());
        });
    };
    auto *tile = new Tile(parts);
    *context = tile;
    return tile;
}

QWidget *recentRow(TabServices services, const ConnectionEntry &entry)
{
    app::OpenVault &openVault = services;
    const QString language = openVault.language();
    Tile::Parts parts;
    parts.key = QStringLiteral("recent-") + entry.id;
    parts.leadingSize = 36;
    parts.leadingToTitle = 12;
    parts.padding = QMargins(16, 8, 14, 8);
    parts.minimumHeight = 60;
    parts.leading = entryPicture(openVault, entry, 36);
    auto *titleLine = new QWidget;
    auto *titleLayout = new QHBoxLayout(titleLine);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(6);
    titleLayout->addWidget(titleText(entry.label, entry.isQuick() ? 16 : 17, entry.isQuick()), 1);
    if (entry.recorded) {
        auto *mark = new RecordMark(said(language, "recorded"));
        mark->setObjectName(QStringLiteral("recent-recorded-") + entry.id);
        titleLayout->addWidget(mark);
    }
    parts.title = titleLine;
    QString second;
    if (entry.failed()) {
        second = entry.resultKey() ? connections::ConnectTexts(language).t(*entry.resultKey()) : QString();
    } else {
        QStringList line{kindLabel(entry.kind, language), skeletonText(language, entry.startedAt, "Hm")};
        if (const auto key = entry.resultKey()) line << connections::ConnectTexts(language).t(*key);
        else if (entry.interrupted) line << said(language, "lost");
        else if (entry.durationMs) line << app::kept::durationText(*entry.durationMs / 1000);
        if (entry.recorded) line << said(language, "recorded");
        second = line.join(QStringLiteral(", "));
    }
    auto *secondText = new TextBlock(second, Ws::subhead, entry.failed() ? Ws::danger : Ws::secondary,
                                     entry.failed() ? 2 : 1);
    secondText->setObjectName(QStringLiteral("recent-line-") + entry.id);
    parts.subtitle = secondText;
    if (canConnect(openVault, entry)) {
        const bool opens = entry.kind == ConnectionKind::files || entry.kind == ConnectionKind::tunnel;
        auto *pill = new PillButton(said(language, opens ? "open" : "connect"), nullptr,
                                    QStringLiteral("recent-connect-") + entry.id);
        QPointer<QWidget> context(pill);
        QObject::connect(pill, &QAbstractButton::clicked, pill, [services, entry, context] {
            if (context) reconnect(context, services, entry);
        });
        parts.trailing = pill;
    }
    auto context = std::make_shared<QPointer<QWidget>>();
    parts.onTap = [services, entry, context] {
        Haptic::select();
        if (!*context) return;
        if (PhoneNavigator *navigator = PhoneNavigator::of(*context))
            navigator->push(new ConnectionDetailPage(services, entry));
    };
    auto *tile = new Tile(parts);
    *context = tile;
    return tile;
}

PillButton::PillButton(const QString &label, std::function<void()> onPressed, const QString &key, QWidget *parent)
    : PhonePress(key, parent), _label(label)
{
    setAccessibleName(label);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, std::move(onPressed));
}

QSize PillButton::sizeHint() const
{
    const QFont font = Ws::subhead.sized(15).font(600);
    return {std::max(44, int(QFontMetricsF(font).horizontalAdvance(_label) + 28)), 32};
}

void PillButton::paintContent(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ws::fill.resolve(this));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setFont(Ws::subhead.sized(15).font(600));
    painter.setPen(Ws::accent.resolve(this));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, _label);
}

RoundButton::RoundButton(kit::AnyIcon::Source icon, const QString &label, std::function<void()> onPressed,
                         const QString &key, QWidget *parent)
    : PhonePress(key, parent), _icon(std::move(icon))
{
    setAccessibleName(label);
    setHighlight(false);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, std::move(onPressed));
}

void RoundButton::paintContent(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - 36) / 2.0, (height() - 36) / 2.0, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? Ws::pressed.resolve(this) : Ws::fill.resolve(this));
    painter.drawEllipse(circle);
    kit::AnyIcon::paint(painter, _icon, circle.adjusted(8, 8, -8, -8), Ws::accent.resolve(this));
}

} // namespace mobile::conntab
