#include "app/shell/ShellRail.h"

#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/VaultPart.h"
#include "app/sessions/VaultTunnels.h"
#include "app/shell/ShellTexts.h"
#include "app/shell/seams/ShellSeams.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vaults/SyncLine.h"

#include <QChildEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shell {

namespace {
kit::ExtensionPoint<RailOpener> railSendsPoint("shell::railSends");
kit::ExtensionPoint<RailOpener> railConflictsPoint("shell::railConflicts");
kit::ExtensionPoint<RailOpener> railStartedOverPoint("shell::railStartedOver");
kit::ExtensionPoint<RailOpener> railFeedbackPoint("shell::railFeedback");
kit::ExtensionPoint<RailOpener> railSignOutPoint("shell::railSignOut");
kit::ExtensionPoint<TeamAttention> teamAttentionPoint("shell::teamAttention");
} // namespace

kit::ExtensionPoint<RailOpener> &railSends() { return railSendsPoint; }
kit::ExtensionPoint<RailOpener> &railConflicts() { return railConflictsPoint; }
kit::ExtensionPoint<RailOpener> &railStartedOver() { return railStartedOverPoint; }
kit::ExtensionPoint<RailOpener> &railFeedback() { return railFeedbackPoint; }
kit::ExtensionPoint<RailOpener> &railSignOut() { return railSignOutPoint; }
kit::ExtensionPoint<TeamAttention> &teamAttention() { return teamAttentionPoint; }

namespace {

constexpr double countSize = 11;
constexpr double iconSize = 16;
constexpr char32_t cloudOff = 0xe2c1;

} // namespace

// A rail row's painted content: fill, glyph, label, live dot and count.
class RailRowView final : public QWidget {
public:
    RailRowView(kit::AnyIcon::Source glyph, QString label, bool selected, std::optional<int> count, int live,
                std::function<QColor()> colour = {}, bool strong = false)
        : _glyph(std::move(glyph)), _label(std::move(label)), _colour(std::move(colour)), _strong(strong)
    {
        setFixedHeight(28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        show(selected, count, live);
    }
    // What the row shows now; the row itself stays, so that a press on it is not lost.
    void show(bool selected, std::optional<int> count, int live)
    {
        if (selected == _selected && count == _count && live == _live && (live > 0) == bool(_dot)) return;
        _selected = selected;
        _count = count;
        _live = live;
        if (live > 0 && !_dot) {
            auto *dot = new QWidget(this);
            dot->setObjectName(QStringLiteral("rail-live"));
            dot->setToolTip(_liveTip.isEmpty() ? ShellTexts(QString()).t(QStringLiteral("connected")) : _liveTip);
            dot->setFixedSize(6, 6);
            dot->show();
            _dot = dot;
        } else if (live == 0 && _dot) {
            delete _dot;
        }
        update();
    }
    void setLabel(const QString &label)
    {
        if (label == _label) return;
        _label = label;
        update();
    }
    void setLiveTip(const QString &tip)
    {
        _liveTip = tip;
        if (_dot) _dot->setToolTip(tip);
    }
    const QString &label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto *box = qobject_cast<const kit::HoverBox *>(parentWidget());
        const QRectF area = rect();
        if (_selected) p.fillPath(kit::T::shape(area, 6), kit::T::raised());
        else if (box && box->hovered()) p.fillPath(kit::T::shape(area, 6), kit::T::hover());
        double x = 10;
        const QColor muted = _colour ? _colour() : kit::T::textMuted();
        kit::AnyIcon::paint(p, _glyph, QRectF(x, (height() - iconSize) / 2, iconSize, iconSize),
                            _selected ? kit::T::amber() : muted);
        x += iconSize + 9;
        double right = width() - 10;
        if (_count) {
            QFont font = kit::T::font(countSize);
            p.setFont(font);
            p.setPen(kit::withAlpha(kit::T::textMuted(), 0.8));
            const QString text = QString::number(*_count);
            const double w = QFontMetricsF(font).horizontalAdvance(text);
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, text);
            right -= w + 6;
        }
        if (_live > 0) {
            const QRectF dot(right - 6, height() / 2.0 - 3, 6, 6);
            if (_dot) _dot->setGeometry(dot.toRect());
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::good());
            p.drawEllipse(dot);
            right -= 6 + 7;
        }
        const QFont font = kit::T::font(13, _selected || _strong ? 600 : 400);
        p.setFont(font);
        p.setPen(_colour ? _colour() : kit::T::text());
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(_label, Qt::ElideRight, right - x));
    }

private:
    kit::AnyIcon::Source _glyph;
    QString _label;
    bool _selected = false;
    std::optional<int> _count;
    int _live = 0;
    std::function<QColor()> _colour;
    bool _strong;
    QString _liveTip;
    QPointer<QWidget> _dot;
};

namespace {

// A keyboard-focusable row inset 8 across, 0.5 down.
QWidget *railRow(const QString &key, QWidget *view, std::function<void()> onTap)
{
    auto *box = new kit::HoverBox({std::move(onTap), {}, {}, true});
    box->setObjectName(key);
    box->setContent(view);
    // The row is painted: a screen reader reads it by its label.
    if (const auto *row = dynamic_cast<const RailRowView *>(view)) box->setAccessibleName(row->label());
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(8, 0, 8, 1);
    layout->addWidget(box);
    QObject::connect(box, &kit::HoverBox::hoveredChanged, view, [view] { view->update(); });
    return holder;
}

// The search box: looks like a field, opens the palette.
class SearchBoxView final : public QWidget {
public:
    explicit SearchBoxView(QString text) : _text(std::move(text))
    {
        setFixedHeight(28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto *box = qobject_cast<const kit::HoverBox *>(parentWidget());
        p.fillPath(kit::T::shape(rect(), 8), box && box->hovered() ? kit::T::line() : kit::T::raised());
        kit::AnyIcon::paint(p, kit::QvGlyph::search, QRectF(9, (height() - 15) / 2.0, 15, 15), kit::T::textMuted());
        const QString keys = QStringLiteral("Ctrl+Shift+K");
        const QFont small = kit::T::font(11);
        const double keysWidth = QFontMetricsF(small).horizontalAdvance(keys);
        p.setFont(small);
        p.setPen(kit::withAlpha(kit::T::textMuted(), 0.7));
        p.drawText(QRectF(width() - 9 - keysWidth, 0, keysWidth, height()), Qt::AlignVCenter | Qt::AlignRight, keys);
        const QFont font = kit::T::font(13);
        p.setFont(font);
        p.setPen(kit::T::textMuted());
        const double x = 9 + 15 + 7;
        const double w = width() - 9 - keysWidth - 8 - x;
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(_text, Qt::ElideRight, w));
    }

private:
    QString _text;
};

// A group heading: 11, weight 600, muted.
class RailHeader final : public QWidget {
public:
    explicit RailHeader(QString text) : _text(std::move(text)) { setFixedHeight(16 + 15 + 4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont font = kit::T::font(countSize, 600);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
        p.setFont(font);
        p.setPen(kit::withAlpha(kit::T::textMuted(), 0.72));
        const QRectF box(19, 16, width() - 29, 15);
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(_text, Qt::ElideRight, box.width()));
    }

private:
    QString _text;
};

} // namespace

// The profile row: avatar with its dots, then the shown name.
class ProfileRowView final : public QWidget {
public:
    ProfileRowView()
    {
        setFixedHeight(28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Named parts, so that tests and accessibility tools find them.
        for (const char *key : {"rail-profile-avatar", "rail-profile-name"}) {
            auto *part = new QWidget(this);
            part->setObjectName(QString::fromLatin1(key));
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    // What the row shows now: its dots are made and dropped with it, the row stays.
    void show(QString name, bool signedIn, bool updateDot, bool teamDot, std::optional<QColor> mark)
    {
        _name = std::move(name);
        _signedIn = signedIn;
        _updateDot = updateDot;
        _teamDot = teamDot;
        _mark = mark;
        keepDot("rail-sync-mark", mark.has_value(), {});
        keepDot("rail-update", updateDot, ShellTexts(QString()).t(QStringLiteral("updateReady")));
        keepDot("rail-team-dot", !updateDot && teamDot, QStringLiteral("Team"));
        place();
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto *box = qobject_cast<const kit::HoverBox *>(parentWidget());
        if (box && box->hovered()) p.fillPath(kit::T::shape(rect(), 6), kit::T::hover());
        const QRectF avatar = avatarBox();
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::amberWash());
        p.drawEllipse(avatar);
        if (!_signedIn) {
            kit::AnyIcon::paint(p, kit::QvGlyph::profile, avatar.adjusted(3.5, 3.5, -3.5, -3.5), kit::T::amber());
        } else {
            QFont font = kit::T::font(10.5, 700);
            p.setFont(font);
            p.setPen(kit::T::amber());
            p.drawText(avatar, Qt::AlignCenter, _name.left(1).toUpper());
        }
        const auto dot = [&](QPointF centre, const QColor &colour) {
            p.setPen(QPen(kit::T::ink(), 1.5));
            p.setBrush(colour);
            p.drawEllipse(centre, 4, 4);
        };
        if (_updateDot || _teamDot) dot(QPointF(avatar.right() - 2, avatar.top() + 2), kit::T::amber());
        if (_mark) dot(QPointF(avatar.right() - 2, avatar.bottom() - 2), *_mark);
        const QFont font = kit::T::font(13, 600);
        p.setFont(font);
        p.setPen(kit::T::text());
        const QRectF nameBox(avatar.right() + 7, 0, width() - avatar.right() - 15, height());
        p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(_name, Qt::ElideRight, nameBox.width()));
    }

private:
    QRectF avatarBox() const { return QRectF(8, (height() - 20) / 2.0, 20, 20); }
    void place()
    {
        const QRectF avatar = avatarBox();
        findChild<QWidget *>(QStringLiteral("rail-profile-avatar"))->setGeometry(avatar.toRect());
        findChild<QWidget *>(QStringLiteral("rail-profile-name"))
            ->setGeometry(QRectF(avatar.right() + 7, 0, width() - avatar.right() - 15, height()).toRect());
        if (auto *mark = findChild<QWidget *>(QStringLiteral("rail-sync-mark")))
            mark->setGeometry(QRectF(avatar.right() - 6, avatar.bottom() - 6, 8, 8).toRect());
        for (const char *key : {"rail-update", "rail-team-dot"})
            if (auto *dot = findChild<QWidget *>(QString::fromLatin1(key)))
                dot->setGeometry(QRectF(avatar.right() - 6, avatar.top() - 2, 8, 8).toRect());
    }
    void keepDot(const char *key, bool wanted, const QString &tip)
    {
        QWidget *dot = findChild<QWidget *>(QString::fromLatin1(key), Qt::FindDirectChildrenOnly);
        if (!wanted) {
            delete dot;
            return;
        }
        if (dot) return;
        dot = new QWidget(this);
        dot->setObjectName(QString::fromLatin1(key));
        if (!tip.isEmpty()) dot->setToolTip(tip);
        dot->show();
    }

    QString _name;
    bool _signedIn = false, _updateDot = false, _teamDot = false;
    std::optional<QColor> _mark;
};

ShellRail::ShellRail(CommandServices services, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services), _tabs(services)
{
    setObjectName(QStringLiteral("shell-rail"));
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    auto *search = new kit::HoverBox({[this] {
                                          if (PaletteOpener *palette = paletteOpener().get())
                                              palette->show(this, _services);
                                      },
                                      {},
                                      {},
                                      false});
    search->setObjectName(QStringLiteral("rail-search"));
    search->setContent(new SearchBoxView(ShellTexts(_vault.language()).t(QStringLiteral("findAnything"))));
    connect(search, &kit::HoverBox::hoveredChanged, search, [search] { search->content()->update(); });
    auto *searchHolder = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchHolder);
    searchLayout->setContentsMargins(10, 12, 10, 4);
    searchLayout->addWidget(search);
    column->addWidget(searchHolder);

    // A tunnel's news (its connections come and go) redraws the rail only when the open count moved.
    if (app::VaultTunnels *tunnels = app::findVaultPart<app::VaultTunnels>(_vault)) {
        connect(tunnels, &app::VaultTunnels::changed, this, [this, tunnels] {
            if (tunnels->openCount() != _tunnelsShown) refresh();
        });
    }

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rail-menu"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listHost = new QWidget;
    listHost->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    _list = new QVBoxLayout(listHost);
    _list->setContentsMargins(0, 0, 0, 8);
    _list->setSpacing(0);
    scroll->setWidget(listHost);
    // The rail paints the background; the scroll area keeps none of its own.
    scroll->viewport()->setAutoFillBackground(false);
    listHost->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *profileHost = new QWidget;
    profileHost->setObjectName(QStringLiteral("rail-profile-block"));
    _profile = new QVBoxLayout(profileHost);
    _profile->setContentsMargins(0, 6, 0, 8);
    _profile->setSpacing(0);
    column->addWidget(profileHost);

    _syncClock = new vaults::SyncClock(_vault.sync(), this);
    connect(_syncClock, &vaults::SyncClock::changed, this, [this] { refresh(); });
    connect(&_vault.data(), &vault::AppData::updated, this, [this] { showList(); });
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, [this] { showList(); });
    if (TeamAttention *team = teamAttention().get()) team->watch(this, _vault, [this] { refresh(); });
    makeList();
    refresh();
}

void ShellRail::refresh()
{
    showList();
    showProfile();
}

void ShellRail::makeList()
{
    const ShellTexts t(_vault.language());
    const auto item = [&](const QString &name, const kit::QvGlyph &glyph, app::VaultSection section) {
        auto *view = new RailRowView(glyph, t.t(name), false, std::nullopt, 0);
        _list->addWidget(railRow(QStringLiteral("rail-") + name, view, [this, section] { _tabs.showVault(section); }));
        _rows.push_back(
            {name, section, view, _list->itemAt(_list->count() - 1)->widget()->findChild<kit::HoverBox *>()});
    };
    auto *vaults = new RailHeader(t.t(QStringLiteral("vaults")));
    vaults->setObjectName(QStringLiteral("rail-section-vaults"));
    _list->addWidget(vaults);
    item(QStringLiteral("servers"), kit::QvGlyph::server, app::VaultSection::hosts);
    item(QStringLiteral("keys"), kit::QvGlyph::key, app::VaultSection::keychain);
    item(QStringLiteral("commands"), kit::QvGlyph::commands, app::VaultSection::snippets);
    item(QStringLiteral("tunnels"), kit::QvGlyph::tunnel, app::VaultSection::portForwarding);
    item(QStringLiteral("fingerprints"), kit::QvGlyph::fingerprint, app::VaultSection::knownHosts);
    item(QStringLiteral("workgroups"), kit::QvGlyph::group, app::VaultSection::workgroups);
    item(QStringLiteral("trash"), kit::QvGlyph::trash, app::VaultSection::trash);
    auto *activity = new RailHeader(t.t(QStringLiteral("activity")));
    activity->setObjectName(QStringLiteral("rail-section-activity"));
    _list->addWidget(activity);
    item(QStringLiteral("commandHistory"), kit::QvGlyph::history, app::VaultSection::logs);
    item(QStringLiteral("recordings"), kit::QvGlyph::recordings, app::VaultSection::recordings);
    item(QStringLiteral("connectionLog"), kit::QvGlyph::recent, app::VaultSection::recent);
    _list->addStretch(1);
    watchPresses(_list->parentWidget());
}

void ShellRail::showList()
{
    const ShellTexts t(_vault.language());
    vault::AppData &data = _vault.data();
    const bool onVault = _tabs.active() == app::pageVault;
    int keys = int(data.shownKeys().size());
    for (const auto &identity : data.shownIdentities())
        if (identity->isVisible) ++keys;
    // The live count is of every vault's rules whose tunnel is open.
    const app::VaultTunnels *tunnels = app::findVaultPart<app::VaultTunnels>(_vault);
    _tunnelsShown = tunnels ? tunnels->openCount() : 0;
    const auto counted = [&](app::VaultSection section) -> std::optional<int> {
        switch (section) {
        case app::VaultSection::hosts:
            return int(data.shownHosts().size());
        case app::VaultSection::keychain:
            return keys;
        case app::VaultSection::snippets:
            return int(data.shownSnippets().size());
        case app::VaultSection::portForwarding:
            return int(data.shownPortRules().size());
        case app::VaultSection::knownHosts:
            return int(data.shownKnownHosts().size());
        case app::VaultSection::workgroups:
            return int(data.workgroups.size());
        default:
            return std::nullopt;
        }
    };
    // Rows are changed where they stand, never made again: a press on one that a sync pass or a
    // page switch remade would lose its release, and with it the click.
    for (const RailItem &row : _rows) {
        const QString label = t.t(row.key);
        row.view->setLabel(label);
        row.view->setLiveTip(t.t(QStringLiteral("connected")));
        row.box->setAccessibleName(label);
        row.view->show(onVault && _tabs.section() == row.section, counted(row.section),
                       row.section == app::VaultSection::portForwarding ? _tunnelsShown : 0);
    }
    // The hook first: asking the core whether an account is linked is a call into it.
    const bool sends = railSends().filled() && _vault.sync().linked();
    if (sends && !_sendsRow) {
        auto *view = new RailRowView(kit::QvGlyph::download, t.t(QStringLiteral("inbox")), false, std::nullopt, 0);
        _sendsRow = railRow(QStringLiteral("rail-sends"), view, [this] {
            if (RailOpener *opener = railSends().get()) opener->open(this, _vault);
        });
        _list->insertWidget(_list->count() - 1, _sendsRow);
        watchPresses(_sendsRow);
    } else if (!sends && _sendsRow) {
        dropRow(_sendsRow);
    }
}
const std::optional<QDateTime> &ShellRail::syncedAt() const { return _syncClock->upToDateAt(); }

QString ShellRail::syncLine() const
{
    return vaults::syncLineText(vaults::VaultViewTexts(_vault.language()), _vault.sync(), _syncClock->upToDateAt(),
                                vaults::SyncClock::now()());
}

void ShellRail::showProfile()
{
    const ShellTexts t(_vault.language());
    const vault::SyncService &sync = _vault.sync();
    ProfileState state = profileStateOf(sync);
    if (TeamAttention *team = teamAttention().get()) state.teamAttention = team->count(_vault);
    const SyncShow mark = syncShowOf(state.state, state.conflicts);
    const QString line = syncLine();
    const bool signedIn = state.email.has_value();
    QString name = t.t(QStringLiteral("signIn"));
    if (signedIn) {
        const int at = state.email->lastIndexOf(QLatin1Char('@'));
        name = at < 0 ? *state.email : state.email->left(at);
    }
    std::optional<QColor> markColour;
    if (signedIn) {
        if (mark == SyncShow::good) markColour = kit::T::good();
        else if (mark == SyncShow::syncing || mark == SyncShow::offline) markColour = kit::T::textMuted();
        else if (mark == SyncShow::alert) markColour = kit::T::warning();
    }
    QString tooltip;
    if (!signedIn) {
        tooltip = t.count(QStringLiteral("onlyHere"), int(_vault.data().hosts.size()));
    } else {
        tooltip = *state.email;
        if (mark != SyncShow::none) tooltip += QLatin1Char('\n') + line;
    }

    // The sync row comes and goes with trouble; the profile row below it stays.
    const bool trouble = mark == SyncShow::alert || mark == SyncShow::offline;
    const bool alert = mark == SyncShow::alert;
    const bool conflicts = state.conflicts > 0;
    const QString syncKey = trouble ? QStringLiteral("%1|%2").arg(alert).arg(conflicts) : QString();
    if (syncKey != _syncRowShows && _syncRow) dropRow(_syncRow);
    if (trouble && !_syncRow) {
        const auto colour = [alert] { return alert ? kit::T::warning() : kit::T::textMuted(); };
        const kit::AnyIcon::Source icon = conflicts ? kit::AnyIcon::Source(kit::QvGlyph::conflict)
                                                    : kit::AnyIcon::Source(cloudOff);
        auto *view = new RailRowView(icon, line, false, std::nullopt, 0, colour, alert);
        view->setObjectName(QStringLiteral("rail-sync-text"));
        _syncView = view;
        _syncRow = railRow(QStringLiteral("rail-sync"), view, [this] { fixSync(); });
        _profile->insertWidget(0, _syncRow);
        watchPresses(_syncRow);
    }
    _syncRowShows = syncKey;
    if (_syncRow) {
        _syncView->setLabel(line);
        _syncRow->findChild<kit::HoverBox *>()->setAccessibleName(line);
    }

    if (!_profileRow) {
        _profileView = new ProfileRowView;
        QWidget *row = railRow(QStringLiteral("rail-profile"), _profileView, [this] { openProfileMenu(); });
        _profileRow = row->findChild<kit::HoverBox *>(QStringLiteral("rail-profile"));
        _profile->addWidget(row);
        watchPresses(row);
    }
    _profileView->show(name, signedIn, state.updateReady, state.teamAttention > 0, markColour);
    _profileRow->setToolTip(tooltip);
    QStringList announced{t.t(QStringLiteral("accountLabel")), signedIn ? *state.email : name};
    if (mark != SyncShow::none) announced << line;
    _profileRow->setAccessibleName(announced.join(QStringLiteral(", ")));
}

void ShellRail::dropRow(QPointer<QWidget> &row)
{
    // Hidden at once: until the event loop deletes it, a row taken out of the layout keeps its
    // place and would be drawn under or over the rows beside it.
    row->hide();
    row->deleteLater();
    row = nullptr;
}

QMenu *ShellRail::openProfileMenu()
{
    if (!_profileRow) return nullptr;
    const ShellTexts t(_vault.language());
    if (_menu) _menu->deleteLater();
    ProfileState state = profileStateOf(_vault.sync());
    state.feedback = railFeedback().filled();
    if (TeamAttention *team = teamAttention().get()) state.teamAttention = team->count(_vault);
    _menu = buildProfileMenu(this, profileMenuEntries(state, t), [this](ProfileMenuEntry::Kind kind) { choose(kind); });
    const int rowWidth = _profileRow->width();
    _menu->setMinimumWidth(std::max(0, rowWidth - 16));
    _menu->setMaximumWidth(300);
    const QSize size = _menu->sizeHint();
    _menu->popup(_profileRow->mapToGlobal(QPoint(8, -size.height() + 8)));
    return _menu;
}

void ShellRail::choose(ProfileMenuEntry::Kind kind)
{
    using Kind = ProfileMenuEntry::Kind;
    // The chosen entry acts after the menu has gone.
    QMetaObject::invokeMethod(
        this,
        [this, kind] {
            switch (kind) {
            case Kind::account:
                if (RailOpener *startedOver = railStartedOver().get();
                    _vault.sync().state() == vault::SyncState::startedOver && startedOver)
                    startedOver->open(this, _vault);
                else openSettings(this, _services, SettingsTab::account);
                break;
            case Kind::linkDevice:
                openSettings(this, _services, SettingsTab::linkDevice);
                break;
            case Kind::syncNow:
                _vault.sync().syncNow();
                break;
            case Kind::team:
                _tabs.showVault(app::VaultSection::team);
                break;
            case Kind::settings:
                openSettings(this, _services, SettingsTab::general);
                break;
            case Kind::conflicts:
                fixSync();
                break;
            case Kind::feedback:
                if (RailOpener *feedback = railFeedback().get()) feedback->open(this, _vault);
                break;
            case Kind::signOut:
                if (RailOpener *signOut = railSignOut().get()) signOut->open(this, _vault);
                break;
            case Kind::email:
            case Kind::update:
                // The e-mail line only shows the account; nothing sets the rail's update line
                // (the About settings page tells of an update).
                break;
            }
        },
        Qt::QueuedConnection);
}

void ShellRail::fixSync()
{
    const vault::SyncService &sync = _vault.sync();
    RailOpener *conflicts = railConflicts().get();
    RailOpener *startedOver = railStartedOver().get();
    if (sync.conflictCount() > 0 && conflicts) conflicts->open(this, _vault);
    else if (sync.state() == vault::SyncState::startedOver && startedOver) startedOver->open(this, _vault);
    else openSettings(this, _services, SettingsTab::account);
}

void ShellRail::watchPresses(QWidget *widget)
{
    if (!widget) return;
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>()) child->installEventFilter(this);
}

bool ShellRail::eventFilter(QObject *, QEvent *event)
{
    // Blank entries an open form left behind go before the press reaches its target.
    if (event->type() == QEvent::MouseButtonPress) _vault.data().discardBlankEntries();
    return false;
}

void ShellRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::ink());
    p.fillRect(QRectF(width - 1, 0, 1, height()), kit::T::inkLine());
    if (QWidget *block = _profile->parentWidget()) p.fillRect(QRectF(0, block->y(), width - 1, 1), kit::T::line());
}

} // namespace shell
