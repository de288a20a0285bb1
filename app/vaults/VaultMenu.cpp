#include "app/vaults/VaultMenu.h"

#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"

#include <QAction>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>

#include <qcoro/qcorosignal.h>

namespace vaults {

namespace {

constexpr char32_t layersGlyph = 0xe53b;  // Material Icons "layers"
constexpr char32_t personGlyph = 0xe7ff;  // "person_outline"
constexpr char32_t sharedGlyph = 0xe2c9;  // "folder_shared"
constexpr char32_t teamGlyph = 0xe7ef;    // "group"
constexpr char32_t slidersGlyph = 0xe429; // "tune"
constexpr char32_t checkGlyph = 0xe5ca;   // "check"

const QString manageValue = QStringLiteral("manage");

constexpr int lineHeight = 30;
constexpr int iconSize = 15;

// A divider 8 tall, drawn as a hairline.
class MenuDivider final : public QWidget {
public:
    explicit MenuDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(8); }
    // A menu leaves out a widget line whose size hint has no width.
    QSize sizeHint() const override { return {16, 8}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(8, 3.5, width() - 16, 1), kit::T::line());
    }
};

void addDivider(QMenu *menu)
{
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(new MenuDivider(menu));
    action->setEnabled(false);
    menu->addAction(action);
}

void addLine(QMenu *menu, const QString &value, const QString &key, VaultMenuLine *line)
{
    auto *action = new QWidgetAction(menu);
    action->setData(value);
    action->setObjectName(key);
    line->setObjectName(key);
    action->setDefaultWidget(line);
    QObject::connect(line, &VaultMenuLine::chosen, menu, [menu, action] {
        action->trigger();
        menu->close();
    });
    menu->addAction(action);
}

} // namespace

namespace {
kit::ExtensionPoint<TeamStandingOf> teamStandingPoint("vaults::teamStandingOf");
} // namespace

kit::ExtensionPoint<TeamStandingOf> &teamStandingOf() { return teamStandingPoint; }

kit::AnyIcon::Source choiceIcon(VaultChoiceKind kind)
{
    switch (kind) {
    case VaultChoiceKind::all:
        return layersGlyph;
    case VaultChoiceKind::personal:
        return personGlyph;
    case VaultChoiceKind::team:
        return kit::QvGlyph::team;
    case VaultChoiceKind::shared:
        return sharedGlyph;
    }
    return layersGlyph;
}

char32_t scopeGlyph(app::OpenVault &vault)
{
    switch (shownVaultKind(vault.data())) {
    case VaultChoiceKind::all:
        return layersGlyph;
    case VaultChoiceKind::personal:
        return personGlyph;
    case VaultChoiceKind::team:
        return teamGlyph;
    case VaultChoiceKind::shared:
        return sharedGlyph;
    }
    return layersGlyph;
}

VaultMenuLine::VaultMenuLine(kit::AnyIcon::Source icon, QString label, QString note, bool checked, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _label(std::move(label)), _note(std::move(note)), _checked(checked)
{
    setFixedHeight(lineHeight);
    setMouseTracking(true);
    setAccessibleName(_note.isEmpty() ? _label : _label + QStringLiteral(", ") + _note);
}

QSize VaultMenuLine::sizeHint() const
{
    const QFontMetrics label(kit::T::font(13));
    int width = 12 + iconSize + 9 + label.horizontalAdvance(_label) + 8 + iconSize + 12;
    if (!_note.isEmpty()) width += 8 + QFontMetrics(kit::T::font(12)).horizontalAdvance(_note);
    return {width, lineHeight};
}

void VaultMenuLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::hover());
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
    const double middle = height() / 2.0;
    double x = 12;
    kit::AnyIcon::paint(p, _icon, QRectF(x, middle - iconSize / 2.0, iconSize, iconSize), kit::T::textMuted());
    x += iconSize + 9;
    double end = width() - 12;
    if (_checked) {
        kit::AnyIcon::paint(p, checkGlyph, QRectF(end - iconSize, middle - iconSize / 2.0, iconSize, iconSize),
                            kit::T::amber());
        end -= iconSize + 8;
    }
    QFont noteFont = kit::T::font(12);
    const int noteWidth = _note.isEmpty() ? 0 : QFontMetrics(noteFont).horizontalAdvance(_note);
    const QFont labelFont = kit::T::font(13, _checked ? 600 : 400);
    const QFontMetrics metrics(labelFont);
    const double room = std::max(0.0, end - x - (noteWidth ? noteWidth + 8 : 0));
    const QString shown = metrics.elidedText(_label, Qt::ElideRight, int(room));
    p.setFont(labelFont);
    p.setPen(kit::T::text());
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (noteWidth) {
        const double noteX = x + metrics.horizontalAdvance(shown) + 8;
        p.setFont(noteFont);
        p.setPen(kit::T::warning());
        p.drawText(QRectF(noteX, 0, std::max(0.0, end - noteX), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(noteFont).elidedText(_note, Qt::ElideRight, int(std::max(0.0, end - noteX))));
    }
}

void VaultMenuLine::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void VaultMenuLine::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void VaultMenuLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT chosen();
}

QMenu *vaultMenu(QWidget *anchor, app::OpenVault &vault)
{
    const VaultViewTexts texts(vault.language());
    const vault::AppData &data = vault.data();
    std::optional<TeamStanding> standing;
    if (TeamStandingOf *team = teamStandingOf().get()) standing = team->standing(vault);
    QMenu *menu = kit::makeMenu(anchor);
    menu->setObjectName(QStringLiteral("vault-menu"));
    const int least = std::max(240, anchor ? anchor->width() : 0);
    menu->setMinimumWidth(least);
    menu->setMaximumWidth(std::max(least, 300));
    const std::vector<VaultChoice> choices = vaultChoices(data, texts);
    const TeamLine team = teamLine(data, standing);
    VaultChoiceKind before = VaultChoiceKind::all;
    for (const VaultChoice &choice : choices) {
        if (choice.kind == VaultChoiceKind::team) addDivider(menu);
        if (choice.kind == VaultChoiceKind::shared && before != VaultChoiceKind::shared) {
            addDivider(menu);
            kit::addMenuHeading(menu, texts.t("sharedWithYou"));
            menu->actions().back()->setObjectName(QStringLiteral("vault-shared-header"));
        }
        before = choice.kind;
        const QString note = choice.kind == VaultChoiceKind::team && team == TeamLine::pending
            ? texts.t("waitingForAccess")
            : QString();
        auto *line = new VaultMenuLine(choiceIcon(choice.kind), choice.label, note, choiceMatches(data, choice), menu);
        addLine(menu, choice.id(), QStringLiteral("vault-choice-") + choice.id(), line);
    }
    addDivider(menu);
    addLine(menu, manageValue, QStringLiteral("vault-manage"),
            new VaultMenuLine(slidersGlyph, texts.t("manageVaults"), QString(), false, menu));
    return menu;
}

QCoro::Task<void> showVaultMenu(QPointer<QWidget> anchor, app::OpenVault &vault, std::function<void()> manage,
                                std::function<void()> team)
{
    if (!anchor) co_return;
    QPointer<QMenu> menu = vaultMenu(anchor, vault);
    QString chosen;
    QObject::connect(menu, &QMenu::triggered, menu, [&chosen](QAction *action) { chosen = action->data().toString(); });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    co_await qCoro(menu.data(), &QMenu::aboutToHide);
    // A line's action is triggered before the menu closes; a keyboard choice of Qt's own comes
    // after the hide, one turn of the loop later.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await qCoro(&turn, &QTimer::timeout);
    if (chosen.isEmpty()) co_return;
    if (chosen == manageValue) {
        if (manage) manage();
        co_return;
    }
    if (!anchor) co_return;
    std::optional<TeamStanding> standing;
    if (TeamStandingOf *team = teamStandingOf().get()) standing = team->standing(vault);
    for (const VaultChoice &choice : vaultChoices(vault.data(), VaultViewTexts(vault.language())))
        if (choice.id() == chosen) {
            chooseVaultLine(vault.data(), choice, team, standing);
            break;
        }
}

} // namespace vaults
