#include "mobile/vaults/VaultSelector.h"

#include "app/sessions/OpenVault.h"
#include "app/sessions/VaultPart.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QPainter>

namespace mobile::vaults {

using ::vaults::VaultChoice;
using ::vaults::VaultChoiceKind;
using ::vaults::VaultViewTexts;

namespace {

constexpr char32_t squaresGlyph = 0xe3e0; // Material Icons "filter_none": a stack of squares
constexpr char32_t folderGlyph = 0xe2c7;  // "folder"
constexpr char32_t slidersGlyph = 0xe429; // "tune"

const QString manageValue = QStringLiteral("manage");

} // namespace

kit::AnyIcon::Source phoneChoiceIcon(VaultChoiceKind kind)
{
    switch (kind) {
    case VaultChoiceKind::all:
        return squaresGlyph;
    case VaultChoiceKind::personal:
        return kit::QvGlyph::profile;
    case VaultChoiceKind::team:
        return kit::QvGlyph::team;
    case VaultChoiceKind::shared:
        return folderGlyph;
    }
    return squaresGlyph;
}

std::optional<::vaults::TeamStanding> phoneTeamStanding(app::OpenVault &vault)
{
    return ::teams::teamStanding(app::findVaultPart<::teams::TeamService>(vault));
}

void followTeam(QObject *context, app::OpenVault &vault, std::function<void()> changed)
{
    if (auto *team = app::findVaultPart<::teams::TeamService>(vault))
        QObject::connect(team, &::teams::TeamService::changed, context, std::move(changed));
}

QCoro::Task<void> showVaultMenuPhone(QPointer<QWidget> context, app::OpenVault &vault, std::function<void()> manage)
{
    if (!context) co_return;
    const VaultViewTexts texts(vault.language());
    const vault::AppData &data = vault.data();
    const std::optional<::vaults::TeamStanding> standing = phoneTeamStanding(vault);
    const ::vaults::TeamLine team = ::vaults::teamLine(data, standing);
    std::vector<SheetAction> actions;
    for (const VaultChoice &choice : ::vaults::vaultChoices(data, texts)) {
        SheetAction action;
        action.label = choice.label;
        action.value = choice.id();
        action.key = QStringLiteral("vault-choice-") + choice.id();
        action.icon = phoneChoiceIcon(choice.kind);
        action.checked = ::vaults::choiceMatches(data, choice);
        if (choice.kind == VaultChoiceKind::team && team == ::vaults::TeamLine::pending)
            action.note = texts.t("waitingForAccess");
        actions.push_back(std::move(action));
    }
    if (manage) {
        SheetAction action;
        action.label = texts.t("manageVaults");
        action.value = manageValue;
        action.key = QStringLiteral("vault-manage");
        action.icon = slidersGlyph;
        actions.push_back(std::move(action));
    }
    const QString title = texts.t("chooseVault");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(actions), title);
    if (!chosen.isValid() || !context) co_return;
    const QString id = chosen.toString();
    if (id == manageValue) {
        if (manage) manage();
        co_return;
    }
    for (const VaultChoice &choice : ::vaults::vaultChoices(vault.data(), texts))
        if (choice.id() == id) {
            ::vaults::chooseVaultLine(
                vault.data(), choice,
                [context, &vault] {
                    if (auto *team = hosts::teamPage().get(); context && team) team->open(context, vault);
                },
                phoneTeamStanding(vault));
            break;
        }
}

VaultScopeButton::VaultScopeButton(app::OpenVault &vault, QWidget *parent)
    : PhonePress(QStringLiteral("vault-switcher"), parent), _vault(vault)
{
    setHighlight(false);
    setCursor(Qt::PointingHandCursor);
    connect(&_vault.data(), &vault::AppData::updated, this, &VaultScopeButton::refresh);
    connect(&_vault.sync(), &vault::SyncService::changed, this, &VaultScopeButton::refresh);
    followTeam(this, _vault, [this] { refresh(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        Haptic::select();
        showVaultMenuPhone(this, _vault);
    });
    refresh();
}

QString VaultScopeButton::label() const
{
    return ::vaults::scopeLabel(_vault.data(), VaultViewTexts(_vault.language()));
}

bool VaultScopeButton::active() const { return _vault.data().scopeKey().has_value(); }

void VaultScopeButton::refresh()
{
    setAccessibleName(VaultViewTexts(_vault.language()).t("chooseVault") + QStringLiteral(": ") + label());
    updateGeometry();
    update();
}

void VaultScopeButton::showEvent(QShowEvent *event)
{
    // A frame that builds the page heads shows the scope itself.
    if (LargePageFrame::of(this)) setVisible(false);
    PhonePress::showEvent(event);
}

QSize VaultScopeButton::sizeHint() const
{
    const QFontMetrics metrics(Ws::subhead.sized(15).font(600));
    // A pixel over the rounded advance: the text is drawn at fractional widths, and a hint of the
    // advance alone elided names that fit ("Perso…").
    const int text = std::min(180, metrics.horizontalAdvance(label()) + 2);
    return {10 + 16 + 6 + text + 4 + 13 + 10, 44};
}

QSize VaultScopeButton::minimumSizeHint() const { return {10 + 16 + 6 + 24 + 4 + 13 + 10, 44}; }

void VaultScopeButton::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = active();
    const QRectF pill(0, (height() - 32) / 2.0, width(), 32);
    QColor fill = on ? Ws::accent.resolve(this) : Ws::fill.resolve(this);
    if (on) fill.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, 6, 6);
    const QColor ink = on ? Ws::accent.resolve(this) : Ws::secondary.resolve(this);
    const QColor text = on ? Ws::accent.resolve(this) : Ws::label.resolve(this);
    const double middle = pill.center().y();
    double x = pill.left() + 10;
    phoneicon::paint(p, phoneChoiceIcon(::vaults::shownVaultKind(_vault.data())), QRectF(x, middle - 8, 16, 16), ink);
    x += 16 + 6;
    const double chevronLeft = pill.right() - 10 - 13;
    const QFont font = Ws::subhead.sized(15).font(600);
    p.setFont(font);
    p.setPen(text);
    const double room = std::max(0.0, chevronLeft - 4 - x);
    p.drawText(QRectF(x, pill.top(), room, pill.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(label(), Qt::ElideRight, int(room)));
    phoneicon::paint(p, phoneicon::expandMore, QRectF(chevronLeft, middle - 6.5, 13, 13), 13, ink);
}

QWidget *makeScopeRow(app::OpenVault &vault)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 8);
    line->addWidget(new VaultScopeButton(vault));
    line->addStretch(1);
    return row;
}

ScopedListPage makeScopedListPage(QWidget *owner, app::OpenVault &vault, const QString &title,
                                  LargePage::Options options)
{
    ScopedListPage made;
    auto *body = new QWidget;
    made.column = new QVBoxLayout(body);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(0);
    made.page = new LargePage(title, {body}, std::move(options));
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(made.page);
    made.scopeRow = makeScopeRow(vault);
    made.column->addWidget(made.scopeRow);
    return made;
}

} // namespace mobile::vaults
