#include "app/shell/ProfileMenu.h"

#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/shell/ShellTexts.h"
#include "data/vault/SyncService.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include <cmath>

namespace shell {

namespace {
constexpr char32_t systemUpdate = 0xe62a;
constexpr int entryHeight = 36;
} // namespace

SyncShow syncShowOf(vault::SyncState state, int conflicts)
{
    if (conflicts > 0) return SyncShow::alert;
    switch (state) {
    case vault::SyncState::off:
        return SyncShow::none;
    case vault::SyncState::syncing:
        return SyncShow::syncing;
    case vault::SyncState::upToDate:
        return SyncShow::good;
    case vault::SyncState::offline:
        return SyncShow::offline;
    default:
        return SyncShow::alert;
    }
}

SyncShow syncShow(const vault::SyncService &sync) { return syncShowOf(sync.state(), sync.conflictCount()); }

std::optional<QString> accountEmail(const vault::SyncService &sync)
{
    if (!sync.accountStatus()) return std::nullopt;
    const QString email = QString::fromStdString(sync.accountStatus()->email).trimmed();
    if (email.isEmpty()) return std::nullopt;
    return email;
}

ProfileState profileStateOf(const vault::SyncService &sync)
{
    ProfileState state;
    state.email = accountEmail(sync);
    state.state = sync.state();
    state.conflicts = sync.conflictCount();
    state.linked = sync.linked();
    return state;
}

std::vector<ProfileMenuEntry> profileMenuEntries(const ProfileState &state, const ShellTexts &t)
{
    using Kind = ProfileMenuEntry::Kind;
    std::vector<ProfileMenuEntry> out;
    const auto amber = [] { return kit::T::amber(); };
    const auto warning = [] { return kit::T::warning(); };
    if (state.updateReady) {
        ProfileMenuEntry update{
            Kind::update, QStringLiteral("profile-menu-update"), systemUpdate,
            state.updateRequiredVersion
                ? t.t(QStringLiteral("unsupported"), {{QStringLiteral("version"), *state.updateRequiredVersion}})
                : t.t(QStringLiteral("updateReady")),
            amber};
        update.dividerAfter = true;
        out.push_back(update);
    }
    if (state.conflicts > 0) {
        ProfileMenuEntry conflicts{Kind::conflicts, QStringLiteral("profile-menu-conflicts"), kit::QvGlyph::conflict,
                                   t.count(QStringLiteral("conflicts"), state.conflicts), warning};
        conflicts.dividerAfter = true;
        out.push_back(conflicts);
    }
    const bool signedIn = state.email.has_value();
    if (signedIn) {
        ProfileMenuEntry email{Kind::email, QStringLiteral("profile-menu-email"), std::nullopt, *state.email, {}};
        email.enabled = false;
        email.dividerAfter = true;
        out.push_back(email);
    }
    out.push_back({Kind::account,
                   QStringLiteral("profile-menu-account"),
                   kit::QvGlyph::account,
                   t.t(QStringLiteral("account")),
                   {}});
    if (state.linked)
        out.push_back({Kind::linkDevice,
                       QStringLiteral("profile-menu-linkDevice"),
                       kit::QvGlyph::devices,
                       t.t(QStringLiteral("linkDevice")),
                       {}});
    if (signedIn && state.state != vault::SyncState::off && state.state != vault::SyncState::signedOut &&
        state.state != vault::SyncState::startedOver) {
        ProfileMenuEntry sync{Kind::syncNow,
                              QStringLiteral("profile-menu-syncNow"),
                              kit::QvGlyph::sync,
                              t.t(QStringLiteral("syncNow")),
                              {}};
        sync.enabled = state.state != vault::SyncState::syncing;
        out.push_back(sync);
    }
    ProfileMenuEntry team{
        Kind::team, QStringLiteral("profile-menu-team"), kit::QvGlyph::team, t.t(QStringLiteral("team")), {}};
    team.teamDot = state.teamAttention > 0;
    team.dividerAfter = true; // before Settings
    out.push_back(team);
    ProfileMenuEntry settings{Kind::settings,
                              QStringLiteral("profile-menu-settings"),
                              kit::QvGlyph::advanced,
                              t.t(QStringLiteral("settings")),
                              {}};
    settings.trailing = QStringLiteral("Ctrl+,");
    out.push_back(settings);
    if (state.feedback)
        out.push_back({Kind::feedback,
                       QStringLiteral("profile-menu-feedback"),
                       kit::QvGlyph::feedback,
                       t.t(QStringLiteral("feedback")),
                       {}});
    if (signedIn) {
        out.back().dividerAfter = true;
        out.push_back({Kind::signOut, QStringLiteral("profile-menu-signOut"), kit::QvGlyph::signout,
                       t.t(QStringLiteral("signOut")), [] { return kit::T::danger(); }});
    }
    return out;
}

namespace {

// One painted row of the profile menu.
class ProfileMenuRow final : public QWidget {
public:
    ProfileMenuRow(ProfileMenuEntry entry, std::function<void()> onChoose)
        : _entry(std::move(entry)), _onChoose(std::move(onChoose))
    {
        setObjectName(_entry.key);
        // The text is painted: a screen reader reads the entry by this name.
        setAccessibleName(_entry.text);
        setMouseTracking(true);
        setEnabled(_entry.enabled);
        const bool email = _entry.kind == ProfileMenuEntry::Kind::email;
        setMinimumHeight(email ? 44 : entryHeight);
        setMinimumWidth(200);
    }
    const ProfileMenuEntry &entry() const { return _entry; }
    // Wide enough for the whole text beside the icon and what trails it: the menu then widens to
    // it, up to its most.
    QSize sizeHint() const override
    {
        double width = 2 * (boxInset + padding) + (_entry.icon ? iconStep : 0) +
            QFontMetricsF(textFont()).horizontalAdvance(_entry.text);
        if (_entry.teamDot) width += dotStep;
        if (!_entry.trailing.isEmpty())
            width += QFontMetricsF(kit::T::font(12)).horizontalAdvance(_entry.trailing) + trailingGap;
        return {int(std::ceil(width)), minimumHeight()};
    }
    void choose()
    {
        if (_entry.enabled && _onChoose) _onChoose();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(boxInset, 1, -boxInset, -1);
        if (_hovered && isEnabled()) p.fillPath(kit::T::shape(box, 6), kit::T::hover());
        const QColor colour = _entry.colour ? _entry.colour() : kit::T::text();
        const QColor faded = isEnabled() ? colour : kit::T::textFaint();
        double x = box.left() + padding;
        if (_entry.icon) {
            kit::AnyIcon::paint(p, *_entry.icon, QRectF(x, box.center().y() - 7.5, 15, 15),
                                _entry.colour ? faded : (isEnabled() ? kit::T::textMuted() : kit::T::textFaint()));
            x += iconStep;
        }
        double right = box.right() - padding;
        if (_entry.teamDot) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::amber());
            p.drawEllipse(QRectF(right - 8, box.center().y() - 4, 8, 8));
            right -= dotStep;
        }
        if (!_entry.trailing.isEmpty()) {
            const QFont font = kit::T::font(12);
            p.setFont(font);
            p.setPen(kit::T::textMuted());
            const double w = QFontMetricsF(font).horizontalAdvance(_entry.trailing);
            p.drawText(QRectF(right - w, box.top(), w, box.height()), Qt::AlignVCenter | Qt::AlignRight,
                       _entry.trailing);
            right -= w + trailingGap;
        }
        const bool email = _entry.kind == ProfileMenuEntry::Kind::email;
        const QFont font = textFont();
        p.setFont(font);
        p.setPen(email ? kit::T::textMuted() : faded);
        const QRectF textBox(x, box.top(), right - x, box.height());
        if (email) {
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWrapAnywhere, _entry.text);
        } else {
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(font).elidedText(_entry.text, Qt::ElideRight, textBox.width()));
        }
    }
    void enterEvent(QEnterEvent *) override
    {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
    }

private:
    static constexpr double boxInset = 4, padding = 10, iconStep = 25, dotStep = 16, trailingGap = 12;
    QFont textFont() const { return kit::T::font(_entry.kind == ProfileMenuEntry::Kind::email ? 12 : 13); }

    ProfileMenuEntry _entry;
    std::function<void()> _onChoose;
    bool _hovered = false;
};

} // namespace

QMenu *buildProfileMenu(QWidget *parent, const std::vector<ProfileMenuEntry> &entries,
                        std::function<void(ProfileMenuEntry::Kind)> choose)
{
    QMenu *menu = kit::makeMenu(parent);
    menu->setObjectName(QStringLiteral("profile-menu"));
    for (const ProfileMenuEntry &entry : entries) {
        auto *action = new QWidgetAction(menu);
        // The menu tells a screen reader its entries by their actions' texts.
        action->setText(entry.text);
        const ProfileMenuEntry::Kind kind = entry.kind;
        QPointer<QMenu> owner(menu);
        auto *row = new ProfileMenuRow(entry, [owner, choose, kind] {
            if (owner) owner->close();
            if (choose) choose(kind);
        });
        action->setDefaultWidget(row);
        action->setEnabled(entry.enabled);
        // Keyboard use: the menu's own navigation triggers the action.
        QObject::connect(action, &QAction::triggered, row, [row] { row->choose(); });
        menu->addAction(action);
        if (entry.dividerAfter) menu->addSeparator();
    }
    return menu;
}

} // namespace shell
