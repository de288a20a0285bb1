#include "app/shell/CommandPalette.h"

#include "app/kit/FocusedTextField.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/QvIcons.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ServerWatch.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/Commands.h"
#include "app/shell/ShellTexts.h"
#include "app/shell/seams/ShellSeams.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "data/vault/Workgroup.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

namespace {

namespace material {
constexpr char32_t paste = 0xe14f;
constexpr char32_t code = 0xe86f;
constexpr char32_t voice = 0xe91f;
constexpr char32_t playlist = 0xe05f;
constexpr char32_t shield = 0xe32a;
} // namespace material

// The front tab with a pane, else none.
app::TerminalTab *frontTab(const app::SessionTabs &tabs)
{
    app::TerminalTab *tab = tabs.currentTab();
    return tab && !tab->panes.empty() ? tab : nullptr;
}

// The host's title with its tags, which the palette's search also reads.
QString hostEntry(const vault::Host &host, const QString &language)
{
    QString title = host.title(language);
    if (!host.tags.isEmpty()) {
        QStringList tags;
        for (const QString &tag : host.tags) tags << QLatin1Char('#') + tag;
        title += QStringLiteral("  ") + tags.join(QLatin1Char(' '));
    }
    return title;
}

} // namespace

namespace {
kit::ExtensionPoint<PaletteAsk> paletteAskPoint("shell::paletteAsk");
kit::ExtensionPoint<PaletteMultiRun> paletteMultiRunPoint("shell::paletteMultiRun");
kit::ExtensionPoint<PaletteWorkgroups> paletteWorkgroupsPoint("shell::paletteWorkgroups");
} // namespace

kit::ExtensionPoint<PaletteAsk> &paletteAsk() { return paletteAskPoint; }
kit::ExtensionPoint<PaletteMultiRun> &paletteMultiRun() { return paletteMultiRunPoint; }
kit::ExtensionPoint<PaletteWorkgroups> &paletteWorkgroups() { return paletteWorkgroupsPoint; }

namespace {

// A command of the table as an entry, when it is offered in the palette and may run now; its
// hint is its chord, as the menus show it, else the palette's word for it.
std::optional<PaletteEntry> paletteCommand(CommandServices services, QWidget *context, CommandId id,
                                           const CommandState &state)
{
    const CommandEntry &c = command(id);
    if (!(c.places & inPalette) || !commandEnabled(id, state)) return std::nullopt;
    const ShellTexts t(state.language);
    PaletteEntry entry;
    if (c.paletteKey) {
        entry.title = t.t(QLatin1String(c.paletteKey));
    } else {
        entry.title = commandLabel(id, state);
        if (entry.title.endsWith(QChar(0x2026))) entry.title.chop(1);
    }
    const QString word = c.hintKey ? t.t(QLatin1String(c.hintKey)) : QString();
    const QString chord = chordText(id);
    entry.hint = chord.isEmpty() ? word : chord;
    QStringList search;
    if (!chord.isEmpty() && !word.isEmpty()) search << word;
    if (c.searchKey) search << t.t(QLatin1String(c.searchKey));
    entry.search = search.join(QLatin1Char(' '));
    entry.icon = c.icon;
    QPointer<QObject> alive(&services.get<app::SessionTabs>().lifetime());
    QPointer<QWidget> where(context);
    entry.action = [alive, services, where, id] {
        if (alive) runCommand(id, services, where);
    };
    entry.command = id;
    return entry;
}

} // namespace

std::vector<PaletteEntry> paletteEntries(CommandServices services, QWidget *context)
{
    app::SessionTabs &tabs = services.get<app::SessionTabs>();
    const QString language = tabs.language();
    const ShellTexts t(language);
    vault::AppData &data = services.get<app::OpenVault>().data();
    const QPointer<QObject> alive(&tabs.lifetime());
    app::SessionTabs *c = &tabs;
    app::Openers *openers = &services.get<app::Openers>();
    app::ServerWatch *servers = &services.get<app::ServerWatch>();
    QPointer<QWidget> where(context);
    app::TerminalTab *tab = frontTab(tabs);
    QPointer<terminal::TerminalSession> session = tab ? &tab->pane().session() : nullptr;
    const bool assist = appdata::DevicePrefs::shared().commandAssist;
    const CommandState state = commandState(services, tab);
    std::vector<PaletteEntry> out;
    std::vector<bool> placed(size_t(commandCount), false);
    // A command of the table, where the palette lists it.
    const auto commandHere = [&](CommandId id) {
        placed[size_t(id)] = true;
        if (auto entry = paletteCommand(services, context, id, state)) out.push_back(std::move(*entry));
    };

    const auto hosts = data.shownHosts();
    for (const auto &host : hosts) {
        if (host->address.isEmpty()) continue;
        out.push_back({hostEntry(*host, language), t.t(QStringLiteral("connectTo")) + host->address,
                       host->tags.join(QLatin1Char(' ')), kit::QvGlyph::server,
                       [openers, host] { openers->openServer(host); }});
    }
    if (tab) {
        const auto snippets = data.shownSnippets();
        for (const auto &snippet : snippets) {
            const QString title = snippet->label.isEmpty() ? snippet->script : snippet->label;
            const QString script = snippet->script;
            out.push_back({title, t.t(QStringLiteral("runHere")), {}, kit::QvGlyph::commands, [session, script] {
                               if (session) session->writeText(script + QLatin1Char('\r'));
                           }});
        }
        for (const auto &snippet : snippets) {
            const QString title = snippet->label.isEmpty() ? snippet->script : snippet->label;
            const QString script = snippet->script;
            out.push_back({title, t.t(QStringLiteral("pasteHere")), {}, material::paste, [session, script] {
                               if (session) terminal::pasteSnippet(*session, script);
                           }});
        }
        if (session->started()) {
            commandHere(CommandId::previousPrompt);
            commandHere(CommandId::nextPrompt);
        }
        const auto &host = tab->pane().host();
        if (host && host->protocol == vault::HostProtocol::ssh) {
            // As the tab menu does: the set-up offers the pane's server shell first.
            std::weak_ptr<app::TerminalPane> pane = tab->pane().shared_from_this();
            out.push_back({t.t(QStringLiteral("enableIntegration")),
                           t.t(QStringLiteral("shellIntegration")),
                           {},
                           material::code,
                           [where, alive, openers, pane] {
                               const auto held = pane.lock();
                               if (where && alive && held && !held->disposed())
                                   openers->showShellIntegration(where, *held);
                           }});
        }
        if (assist && paletteAsk().filled())
            out.push_back({t.t(QStringLiteral("askCommand")),
                           t.t(QStringLiteral("inYourWords")),
                           {},
                           kit::QvGlyph::assistant,
                           [where] {
                               if (PaletteAsk *ask = paletteAsk().get()) ask->ask(where, std::nullopt);
                           }});
    }
    commandHere(CommandId::newLocal);
    commandHere(CommandId::joinShared);
    commandHere(CommandId::broadcast);
    if (paletteMultiRun().filled())
        out.push_back(
            {t.t(QStringLiteral("multiRun")), t.t(QStringLiteral("connectedOrNot")), {}, material::playlist, [where] {
                 if (PaletteMultiRun *multiRun = paletteMultiRun().get()) multiRun->open(where);
             }});
    if (paletteWorkgroups().filled())
        for (const auto &workgroup : data.workgroups)
            out.push_back(
                {workgroup->label, t.t(QStringLiteral("workgroups")), {}, kit::QvGlyph::group, [where, workgroup] {
                     if (PaletteWorkgroups *workgroups = paletteWorkgroups().get()) workgroups->open(where, workgroup);
                 }});
    for (const auto &host : hosts) {
        if (host->address.isEmpty()) continue;
        const QString name = host->title(language);
        out.push_back({t.t(QStringLiteral("checkSecurity")) + name,
                       t.t(QStringLiteral("noLogin")),
                       {},
                       material::shield,
                       [servers, host] { servers->checkServer(host); }});
    }
    const QString goTo = t.t(QStringLiteral("goTo"));
    const auto place = [&](const QString &key, const kit::QvGlyph &glyph, app::VaultSection section) {
        out.push_back({t.t(key), goTo, {}, glyph, [c, section] { c->showVault(section); }});
    };
    place(QStringLiteral("servers"), kit::QvGlyph::server, app::VaultSection::hosts);
    place(QStringLiteral("keys"), kit::QvGlyph::key, app::VaultSection::keychain);
    commandHere(CommandId::tunnels);
    commandHere(CommandId::snippets);
    place(QStringLiteral("fingerprints"), kit::QvGlyph::fingerprint, app::VaultSection::knownHosts);
    out.push_back({t.t(QStringLiteral("files")), goTo, {}, kit::QvGlyph::files, [c] { c->showSftp(); }});
    out.push_back({l10n::PT(language).recent(), goTo, {}, kit::QvGlyph::recent, [c] {
                       c->showVault(app::VaultSection::recent);
                   }});
    place(QStringLiteral("team"), kit::QvGlyph::team, app::VaultSection::team);
    place(QStringLiteral("trash"), kit::QvGlyph::trash, app::VaultSection::trash);
    commandHere(CommandId::settings);
    commandHere(CommandId::feedback);
    commandHere(CommandId::checkUpdates);
    // The rest of the table's commands that may run now, in the table's order.
    for (const CommandEntry &each : commands())
        if (!placed[size_t(each.id)]) commandHere(each.id);
    return out;
}

std::vector<PaletteEntry> paletteMatches(app::SessionTabs &tabs, QWidget *context, const std::vector<PaletteEntry> &all,
                                         const QString &query)
{
    const QString typed = query.trimmed();
    if (typed.isEmpty()) return all;
    QStringList words;
    for (QString word : typed.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('#'))) word.remove(0, 1);
        if (!word.isEmpty()) words << word;
    }
    std::vector<PaletteEntry> out;
    for (const PaletteEntry &entry : all) {
        const QString text = (entry.title + QLatin1Char(' ') + entry.hint + QLatin1Char(' ') + entry.search).toLower();
        if (std::all_of(words.begin(), words.end(), [&](const QString &word) { return text.contains(word); }))
            out.push_back(entry);
    }
    if (frontTab(tabs) && appdata::DevicePrefs::shared().commandAssist && paletteAsk().filled()) {
        const ShellTexts t(tabs.language());
        QPointer<QWidget> where(context);
        out.push_back({t.t(QStringLiteral("ask")) + typed,
                       t.t(QStringLiteral("inYourWords")),
                       {},
                       kit::QvGlyph::assistant,
                       [where, typed] {
                           if (PaletteAsk *ask = paletteAsk().get()) ask->ask(where, typed);
                       }});
    }
    return out;
}

// --- the list ---

// The matching entries as painted rows: the selected one on the highlight, the one under the
// pointer on the hover fill; a click runs an entry.
class PaletteList final : public QWidget {
public:
    explicit PaletteList(CommandPalette *palette) : QWidget(), _palette(palette)
    {
        setMouseTracking(true);
        setObjectName(QStringLiteral("palette-list"));
    }

    void refresh()
    {
        setFixedHeight(int(_palette->matches().size()) * CommandPalette::rowHeight + 2 * pad);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &rows = _palette->matches();
        const int first = std::max(0, (event->rect().top() - pad) / CommandPalette::rowHeight);
        const int last = std::min(int(rows.size()) - 1, (event->rect().bottom() - pad) / CommandPalette::rowHeight);
        const QFont titleFont = kit::T::font(13, 500);
        const QFont hintFont = kit::T::font(12);
        for (int i = first; i <= last; ++i) {
            const PaletteEntry &entry = rows[size_t(i)];
            const QRectF row(6, pad + i * CommandPalette::rowHeight, width() - 12, CommandPalette::rowHeight);
            if (i == _palette->selected()) p.fillPath(kit::T::shape(row.adjusted(0, 1, 0, -1), 8), kit::T::amberWash());
            else if (i == _hover) p.fillPath(kit::T::shape(row.adjusted(0, 1, 0, -1), 8), kit::T::hover());
            const QRectF icon(row.left() + 10, row.center().y() - 7.5, 15, 15);
            kit::AnyIcon::paint(p, entry.icon, icon, i == _palette->selected() ? kit::T::amber() : kit::T::textMuted());
            p.setFont(hintFont);
            const QFontMetricsF hintMetrics(hintFont);
            const double hintWidth = std::min(hintMetrics.horizontalAdvance(entry.hint), row.width() * 0.45);
            const QRectF hintBox(row.right() - 12 - hintWidth, row.top(), hintWidth, row.height());
            p.setPen(kit::T::textMuted());
            p.drawText(hintBox, Qt::AlignRight | Qt::AlignVCenter,
                       hintMetrics.elidedText(entry.hint, Qt::ElideRight, hintWidth));
            p.setFont(titleFont);
            const QRectF titleBox(icon.right() + 10, row.top(), hintBox.left() - 12 - (icon.right() + 10),
                                  row.height());
            p.setPen(kit::T::text());
            p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(titleFont).elidedText(entry.title, Qt::ElideRight, titleBox.width()));
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override { setHover(rowAt(event->position().y())); }
    void leaveEvent(QEvent *) override { setHover(-1); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        const int index = rowAt(event->position().y());
        if (index >= 0 && index < int(_palette->matches().size())) _palette->run(index);
    }

private:
    static constexpr int pad = 6;
    static int rowAt(double y) { return y < pad ? -1 : int(y - pad) / CommandPalette::rowHeight; }
    void setHover(int index)
    {
        if (index == _hover) return;
        _hover = index;
        update();
    }
    CommandPalette *_palette;
    int _hover = -1;
};

// --- the palette ---

CommandPalette::CommandPalette(CommandServices services, QWidget *context, QWidget *parent)
    : QWidget(parent), _services(services), _context(context)
{
    setObjectName(QStringLiteral("palette"));
    const ShellTexts t(services.get<app::SessionTabs>().language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(new kit::AnyIcon(kit::QvGlyph::search, 18, std::nullopt));
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("palette-field"));
    _field->setPlaceholderText(t.t(QStringLiteral("paletteHint")));
    _field->setFont(kit::T::font(15));
    _field->setFrame(false);
    _field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    _field->setAttribute(Qt::WA_TranslucentBackground);
    _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    column->addWidget(top);

    _divider = new QWidget;
    _divider->setFixedHeight(1);
    _divider->setAutoFillBackground(false);
    column->addWidget(_divider);

    _list = new PaletteList(this);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("palette-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_list);
    // The panel paints the background; the scroll area keeps none of its own.
    _scroll->viewport()->setAutoFillBackground(false);
    _list->setAutoFillBackground(false);
    column->addWidget(_scroll);
    column->addSpacing(6);

    _nothing = new kit::ElidedText(t.t(QStringLiteral("nothingMatches")), kit::T::font(13),
                                   [] { return kit::T::textMuted(); });
    _nothing->setObjectName(QStringLiteral("palette-nothing"));
    static_cast<kit::ElidedText *>(_nothing)->setAlignment(Qt::AlignCenter);
    _nothing->setFixedHeight(64);
    column->addWidget(_nothing);

    connect(_field, &QLineEdit::textChanged, this, [this] {
        _selected = 0;
        rebuild();
    });
    setFixedWidth(width);
    rebuild();
    QTimer::singleShot(0, _field, [field = QPointer<QLineEdit>(_field)] {
        if (field) field->setFocus(Qt::PopupFocusReason);
    });
}

QSize CommandPalette::sizeHint() const { return QSize(width, QWidget::sizeHint().height()); }

void CommandPalette::rebuild()
{
    _matches = paletteMatches(_services, _context, paletteEntries(_services, _context), _field->text());
    _selected = std::clamp(_selected, 0, std::max(0, int(_matches.size()) - 1));
    const bool none = _matches.empty();
    _scroll->setVisible(!none);
    _nothing->setVisible(none);
    _list->refresh();
    _scroll->setFixedHeight(std::min(listMaxHeight, int(_matches.size()) * rowHeight + 12));
    if (!none) _scroll->ensureVisible(0, 6 + _selected * rowHeight + rowHeight / 2, 0, rowHeight);
    adjustSize();
    keepPlace();
}

void CommandPalette::run(int index)
{
    if (index < 0 || index >= int(_matches.size())) return;
    std::function<void()> action = _matches[size_t(index)].action;
    if (_route) _route->dismiss();
    // The palette is gone before the action runs, so it acts on the window behind.
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        if (action) action();
    });
}

bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            _selected = std::min(_selected + 1, std::max(0, int(_matches.size()) - 1));
            rebuild();
            return true;
        case Qt::Key_Up:
            _selected = std::max(0, _selected - 1);
            rebuild();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!key->isAutoRepeat() && !_matches.empty()) run(_selected);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPalette::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                         kit::Surface::plain(14, kit::T::lineStrong(), 1, kit::T::raised()));
    p.fillRect(QRectF(1, _divider->y(), width - 2, 1), kit::T::line());
}

// The modal layer centres its card; the palette keeps its top at 0.225 of the free height
// instead, so that it does not move while the list grows and shrinks.
void CommandPalette::keepPlace()
{
    QWidget *layer = parentWidget();
    if (!layer || _placing) return;
    const QPoint want((layer->width() - width) / 2, int(0.225 * std::max(0, layer->height() - height())));
    if (pos() == want) return;
    _placing = true;
    move(want);
    _placing = false;
}

void CommandPalette::moveEvent(QMoveEvent *) { keepPlace(); }
void CommandPalette::resizeEvent(QResizeEvent *) { keepPlace(); }

void showPalette(QWidget *context, CommandServices services)
{
    if (!context) return;
    auto *palette = new CommandPalette(services, context);
    kit::ModalOptions options;
    options.dismissible = true;
    kit::ModalRoute *route = kit::pushModal(context, palette, options);
    if (route) palette->setRoute(route);
}

namespace {

class PaletteOverWindow final : public PaletteOpener {
public:
    void show(QWidget *context, CommandServices services) override { showPalette(context, services); }
};

} // namespace

void installFrameSeams() { paletteOpener().provide<PaletteOverWindow>(); }

} // namespace shell
