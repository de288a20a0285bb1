#include "mobile/vaults/VaultsTab.h"

#include "data/sending/SendTexts.h"

#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vaults/VaultChoices.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/vaults/ConflictsPage.h"
#include "mobile/vaults/PhoneDrawer.h"
#include "mobile/vaults/TrashPhonePage.h"
#include "mobile/vaults/VaultBar.h"
#include "mobile/vaults/VaultSelector.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mobile::vaults {

using ::vaults::PhoneSection;
using ::vaults::VaultViewTexts;

namespace {

constexpr char32_t cloudOffGlyph = 0xe2c1;    // Material Icons "cloud_off"
constexpr char32_t checkCircleGlyph = 0xe86c; // Material Icons "check_circle"

kit::AnyIcon::Source sectionGlyph(PhoneSection section)
{
    switch (section) {
    case PhoneSection::servers:
        return kit::QvGlyph::server;
    case PhoneSection::keys:
        return kit::QvGlyph::key;
    case PhoneSection::commands:
        return kit::QvGlyph::commands;
    case PhoneSection::tunnels:
        return kit::QvGlyph::tunnel;
    case PhoneSection::fingerprints:
        return kit::QvGlyph::fingerprint;
    case PhoneSection::workgroups:
        return kit::QvGlyph::group;
    }
    return kit::QvGlyph::server;
}

// A heading of the drawer: semibold 15, secondary.
class DrawerHeading final : public QWidget {
public:
    DrawerHeading(QString text, const QString &key, QWidget *parent) : QWidget(parent), _text(std::move(text))
    {
        setObjectName(key);
        setAccessibleName(_text);
        setFixedHeight(34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(Ws::subhead.sized(15).font(600));
        p.setPen(Ws::secondary.resolve(this));
        p.drawText(rect().adjusted(12, 8, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, _text);
    }

private:
    QString _text;
};

// The sync dot at the avatar's lower right, ringed in the row's colour.
class ProfileSyncDot final : public QWidget {
public:
    explicit ProfileSyncDot(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("menu-profile-sync"));
        setFixedSize(15, 15);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setShown(std::optional<RoleColor> colour, RoleColor ring)
    {
        _colour = std::move(colour);
        _ring = ring;
        setVisible(_colour.has_value());
        update();
    }
    const std::optional<RoleColor> &colour() const { return _colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_colour) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_ring.resolve(this));
        p.drawEllipse(QRectF(rect()));
        p.setBrush(_colour->resolve(this));
        p.drawEllipse(QRectF(2, 2, 11, 11));
    }

private:
    std::optional<RoleColor> _colour;
    RoleColor _ring = Ws::cell;
};

// The drawer's last row: the account's avatar with its sync dot, the name over "Settings", and a
// chevron, on the cell colour (the chosen colour while the profile tab is shown).
class DrawerProfileRow final : public PhonePress {
public:
    explicit DrawerProfileRow(QWidget *parent) : PhonePress(QStringLiteral("menu-profile"), parent)
    {
        setMinimumHeight(58);
        _dot = new ProfileSyncDot(this);
        _name = new TextBlock(QString(), Ws::subhead.sized(15), Ws::label, 1, 600);
        _name->setObjectName(QStringLiteral("menu-profile-name"));
        _name->setParent(this);
        _name->setAttribute(Qt::WA_TransparentForMouseEvents);
        _settings = new TextBlock(QString(), Ws::footnote.sized(13), Ws::secondary);
        _settings->setParent(this);
        _settings->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {260, 58}; }
    void setShown(const QString &name, bool signedIn, bool selected, std::optional<RoleColor> dot,
                  const QString &settings)
    {
        _signedIn = signedIn;
        _initial = signedIn && !name.isEmpty() ? QString(name.front()).toUpper() : QString();
        _selected = selected;
        _name->setText(name);
        _settings->setText(settings);
        _dot->setShown(signedIn ? dot : std::nullopt, selected ? Ws::chosen : Ws::cell);
        place();
        update();
    }
    bool selected() const { return _selected; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PhonePress::resizeEvent(event);
        place();
    }
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(4, 0, -4, 0);
        p.setPen(Qt::NoPen);
        p.setBrush((_selected ? Ws::chosen : Ws::cell).resolve(this));
        p.drawRoundedRect(box, 10, 10);
        const QRectF avatar = avatarRect();
        p.setBrush(Ws::fill.resolve(this));
        p.drawEllipse(avatar);
        if (_signedIn && !_initial.isEmpty()) {
            p.setFont(Ws::subhead.sized(15).font(700));
            p.setPen(Ws::secondary.resolve(this));
            p.drawText(avatar, Qt::AlignCenter, _initial);
        } else {
            phoneicon::paint(p, kit::QvGlyph::profile, QRectF(avatar.center() - QPointF(9.5, 9.5), QSizeF(19, 19)),
                             Ws::secondary.resolve(this));
        }
        const double chevron = box.right() - 12 - 14;
        phoneicon::paint(p, kit::AnyIcon::Source(phoneicon::chevronRight),
                         QRectF(chevron, (height() - 14) / 2.0, 14, 14), Ws::tertiary.resolve(this));
    }

private:
    QRectF avatarRect() const { return QRectF(4 + 12, (height() - 34) / 2.0, 34, 34); }
    void place()
    {
        const QRectF avatar = avatarRect();
        _dot->move(int(avatar.right() - 11), int(avatar.bottom() - 11));
        const int left = int(avatar.right()) + 12;
        const int width = std::max(0, this->width() - left - 4 - 12 - 14 - 8);
        const int nameHeight = _name->heightForWidth(width);
        const int settingsHeight = _settings->heightForWidth(width);
        const int top = (height() - nameHeight - settingsHeight) / 2;
        _name->setGeometry(left, top, width, nameHeight);
        _settings->setGeometry(left, top + nameHeight, width, settingsHeight);
    }

    ProfileSyncDot *_dot;
    TextBlock *_name;
    TextBlock *_settings;
    QString _initial;
    bool _signedIn = false;
    bool _selected = false;
};

// A tappable text line of the drawer's header.
class HeaderLine final : public PhonePress {
public:
    HeaderLine(std::optional<kit::AnyIcon::Source> icon, QString text, TextStyle style, int weight,
               RoleColor textColour, RoleColor iconColour, bool chevron, const QString &key, QWidget *parent)
        : PhonePress(key, parent), _icon(std::move(icon)), _text(std::move(text)), _style(style), _weight(weight),
          _textColour(textColour), _iconColour(iconColour), _chevron(chevron)
    {
        setHighlight(false);
        setMinimumHeight(chevron ? 40 : 28);
        setAccessibleName(_text);
    }
    const QString &text() const { return _text; }
    QSize sizeHint() const override { return {260, _chevron ? 40 : 28}; }
    void setShown(std::optional<kit::AnyIcon::Source> icon, QString text, RoleColor textColour, RoleColor iconColour)
    {
        _icon = std::move(icon);
        _text = std::move(text);
        _textColour = textColour;
        _iconColour = iconColour;
        update();
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        double x = 0;
        if (_icon) {
            phoneicon::paint(p, *_icon, QRectF(0, (height() - 15) / 2.0, 15, 15), _iconColour.resolve(this));
            x = 21;
        }
        const QFont font = _style.font(_weight);
        const double room = width() - x - (_chevron ? 34 : 0);
        p.setFont(font);
        p.setPen(_textColour.resolve(this));
        p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(_text, Qt::ElideRight, int(room)));
        if (_chevron) {
            const double textEnd = x + std::min(room, double(QFontMetrics(font).horizontalAdvance(_text)));
            const QRectF circle(textEnd + 8, (height() - 26) / 2.0, 26, 26);
            p.setPen(Qt::NoPen);
            p.setBrush(Ws::fill.resolve(this));
            p.drawEllipse(circle);
            phoneicon::paint(p, phoneicon::expandMore, circle, 18, Ws::accent.resolve(this));
        }
    }

private:
    std::optional<kit::AnyIcon::Source> _icon;
    QString _text;
    TextStyle _style;
    int _weight;
    RoleColor _textColour;
    RoleColor _iconColour;
    bool _chevron;
};

} // namespace

namespace {
// The phone shell fills it as it is made, over its controller.
kit::ExtensionPoint<VaultsPages> vaultsPagesPoint("mobile::vaults::vaultsPages", kit::FilledIn::phoneShell);
kit::ExtensionPoint<WorkgroupsSection> workgroupsSectionPoint("mobile::vaults::workgroupsSection");
kit::ExtensionPoint<TeamSection> teamSectionPoint("mobile::vaults::teamSection");
kit::ExtensionPoint<SendsPage> sendsPagePoint("mobile::vaults::sendsPage");
} // namespace

kit::ExtensionPoint<VaultsPages> &vaultsPages() { return vaultsPagesPoint; }
kit::ExtensionPoint<WorkgroupsSection> &workgroupsSection() { return workgroupsSectionPoint; }
kit::ExtensionPoint<TeamSection> &teamSection() { return teamSectionPoint; }
kit::ExtensionPoint<SendsPage> &sendsPage() { return sendsPagePoint; }

// --- the shared state ---

PhoneVaults::PhoneVaults(Services controller, PhoneShell &shell)
    : QObject(&shell), _controller(controller), _shell(shell),
      _clock(new ::vaults::SyncClock(controller.get<app::OpenVault>().sync(), this)),
      _drawer(new PhoneDrawer(&shell, [this] { return new VaultDrawer(*this); }))
{
    setObjectName(QStringLiteral("phone-vaults"));
    connect(&shell, &PhoneShell::tabChanged, this, &PhoneVaults::followEdge);
    followEdge();
}

PhoneVaults &PhoneVaults::of(Services controller, PhoneShell &shell)
{
    if (auto *made = shell.findChild<PhoneVaults *>(QStringLiteral("phone-vaults"), Qt::FindDirectChildrenOnly))
        return *made;
    return *new PhoneVaults(controller, shell);
}

void PhoneVaults::followEdge()
{
    _drawer->setEdgeSwipe(_shell.currentTab() == PhoneShell::vaultsTab && _shell.atRoot(PhoneShell::vaultsTab));
}

bool PhoneVaults::sectionShown(PhoneSection section)
{
    switch (section) {
    case PhoneSection::servers:
        return true;
    case PhoneSection::workgroups:
        return workgroupsSection().filled();
    case PhoneSection::keys:
    case PhoneSection::commands:
    case PhoneSection::tunnels:
    case PhoneSection::fingerprints:
        break;
    }
    return vaultsPages().filled();
}

void PhoneVaults::setSection(PhoneSection section)
{
    if (section == _section || !sectionShown(section)) return;
    _section = section;
    Q_EMIT sectionChanged();
}

void PhoneVaults::goSection(PhoneSection section)
{
    Haptic::select();
    _drawer->close();
    setSection(section);
    _shell.goTab(PhoneShell::vaultsTab);
}

void PhoneVaults::goTrash()
{
    Haptic::select();
    _drawer->close();
    _shell.goTab(PhoneShell::vaultsTab,
                 [this](PhoneNavigator &navigator) { navigator.push(new TrashPhonePage(_controller)); });
}

void PhoneVaults::goSends()
{
    Haptic::select();
    _drawer->close();
    if (PhoneNavigator *navigator = _shell.navigator(_shell.currentTab()); navigator)
        if (auto *sends = sendsPage().get()) sends->open(*navigator, _controller);
}

void PhoneVaults::goTeam()
{
    Haptic::select();
    _drawer->close();
    _shell.goTab(PhoneShell::profileTab, [this](PhoneNavigator &navigator) {
        if (auto *team = teamSection().get())
            if (QWidget *page = team->page(_controller)) navigator.push(page);
    });
}

PhoneVaults::Place PhoneVaults::place() const
{
    const int tab = _shell.currentTab();
    const PhoneNavigator *navigator = _shell.navigator(tab);
    return {tab, !navigator || navigator->depth() <= 1};
}

void PhoneVaults::goProfile()
{
    Haptic::select();
    _drawer->close();
    _shell.goTab(PhoneShell::profileTab);
}

void PhoneVaults::goLink(const QString &link)
{
    Haptic::select();
    _drawer->close();
    if (link == QLatin1String("connectionLog")) {
        _shell.goTab(PhoneShell::connectionsTab);
        return;
    }
    const bool history = link == QLatin1String("commandHistory");
    _shell.goTab(PhoneShell::connectionsTab, [this, history](PhoneNavigator &navigator) {
        auto *pages = vaultsPages().get();
        if (!pages) return;
        if (!history) pages->pushRecordings(navigator, _controller);
        else if (QWidget *page = pages->commandHistory(_controller)) navigator.push(page);
    });
}

void PhoneVaults::openAccount(QWidget *context)
{
    PhoneNavigator *navigator = context ? PhoneNavigator::of(context) : nullptr;
    if (!navigator) navigator = _shell.navigator(_shell.currentTab());
    auto *pages = vaultsPages().get();
    if (!navigator || !pages) return;
    if (QWidget *page = pages->account(_controller)) navigator->push(page);
}

void PhoneVaults::chooseVault(QWidget *context)
{
    Haptic::select();
    _drawer->close();
    QWidget *over = context ? context : _shell.navigator(_shell.currentTab());
    QPointer<QWidget> guard(over);
    showVaultMenuPhone(over, _controller, [this, guard] {
        if (guard) openAccount(guard);
    });
}

void PhoneVaults::syncTapped(QWidget *context)
{
    Haptic::select();
    _drawer->close();
    QWidget *over = context ? context : _shell.navigator(_shell.currentTab());
    if (vault().sync().conflictCount() < 1) {
        openAccount(over);
        return;
    }
    PhoneNavigator *navigator = over ? PhoneNavigator::of(over) : nullptr;
    if (!navigator) navigator = _shell.navigator(_shell.currentTab());
    if (navigator) navigator->push(new ConflictsPage(_controller));
}

// --- the tab ---

VaultsTab::VaultsTab(PhoneVaults &vaults, QWidget *parent) : QWidget(parent), _vaults(vaults)
{
    setObjectName(QStringLiteral("vaults-tab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(&_vaults, &PhoneVaults::sectionChanged, this, &VaultsTab::rebuild);
    // The bar shows the scope and the sync's state: it follows both.
    connect(&_vaults.vault().sync(), &vault::SyncService::changed, this, &VaultsTab::followSync);
    connect(&_vaults.vault().data(), &vault::AppData::updated, this, [this] {
        followSelect();
        if (auto *bar = findChild<VaultBar *>(QStringLiteral("vaults-bar")); bar &&
            bar->subtitle() != ::vaults::scopeLabel(_vaults.vault().data(), VaultViewTexts(_vaults.vault().language())))
            QMetaObject::invokeMethod(this, &VaultsTab::rebuild, Qt::QueuedConnection);
    });
    rebuild();
}

VaultsTab::~VaultsTab()
{
    // The pages hold the menu's address: they go before it does.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

bool VaultsTab::selectShown() const
{
    return ::vaults::vaultSectionCount(_vaults.vault().data(), PhoneSection::servers) > 1;
}

void VaultsTab::followSync()
{
    if (!_sync) return;
    const vault::SyncService &sync = _vaults.vault().sync();
    const bool shown = ::vaults::syncNeedsAttention(sync);
    if (shown)
        _sync->setShown(sync.conflictCount() > 0 ? kit::AnyIcon::Source(kit::QvGlyph::conflict) : cloudOffGlyph,
                        ::vaults::syncLineText(VaultViewTexts(_vaults.vault().language()), sync, std::nullopt,
                                               ::vaults::SyncClock::now()()));
    if (_sync->parentWidget()) _sync->setVisible(shown);
}

void VaultsTab::followSelect()
{
    if (_select && _select->parentWidget()) _select->setVisible(selectShown());
}

QWidget *VaultsTab::bar(QWidget *trailing)
{
    app::OpenVault &vault = _vaults.vault();
    const VaultViewTexts texts(vault.language());
    const QString title = ::vaults::sectionLabel(_vaults.section(), texts);
    const QString scope = ::vaults::scopeLabel(vault.data(), texts);
    std::vector<QWidget *> buttons;
    auto *warning = new RoundBarButton(
        cloudOffGlyph, QString(), [this] { _vaults.syncTapped(this); }, Ws::warning, QStringLiteral("vaults-sync"));
    // Hidden before it has a parent, so that it never shows as a window of its own.
    if (!::vaults::syncNeedsAttention(vault.sync())) warning->hide();
    buttons.push_back(warning);
    _sync = warning;
    followSync();
    if (trailing) {
        // The page's bar button shows as a round one here, keeping its icon, label, action and key.
        if (auto *plain = qobject_cast<BarButton *>(trailing)) plain->setRound(true);
        for (auto *inner : trailing->findChildren<BarButton *>()) inner->setRound(true);
        buttons.push_back(trailing);
    }
    if (_vaults.section() == PhoneSection::servers) {
        auto *select = new RoundBarButton(
            checkCircleGlyph, texts.t("select"),
            [this] {
                if (_serversMenu.action) _serversMenu.action();
            },
            std::nullopt, QStringLiteral("vaults-select"));
        // Hidden before it has a parent, so that it never shows as a window of its own.
        if (!selectShown()) select->hide();
        buttons.push_back(select);
        _select = select;
    }
    auto *menu = new RoundBarButton(
        phoneicon::menu, texts.t("menu"), [this] { _vaults.drawer().open(); }, std::nullopt,
        QStringLiteral("vaults-menu"));
    VaultBar::Content content;
    content.title = title;
    content.subtitle = scope;
    content.leading = menu;
    content.buttons = std::move(buttons);
    content.onTap = [this] { _vaults.chooseVault(this); };
    content.titleKey = QStringLiteral("vaults-section-text");
    content.subtitleKey = QStringLiteral("vault-switcher-label");
    content.spokenLabel = title + QStringLiteral(", ") + texts.t("chooseVault") + QStringLiteral(": ") + scope;
    return new VaultBar(std::move(content));
}

void VaultsTab::rebuild()
{
    if (_frame) {
        layout()->removeWidget(_frame);
        _frame->hide();
        _frame->deleteLater();
    }
    Services controller = _vaults.controller();
    const PhoneSection section = _vaults.section();
    QWidget *page = nullptr;
    auto *pages = vaultsPages().get();
    switch (section) {
    case PhoneSection::servers:
        page = new hosts::ServersPage(controller, &_serversMenu);
        break;
    case PhoneSection::keys:
        page = pages ? pages->keys(controller) : nullptr;
        break;
    case PhoneSection::commands:
        page = pages ? pages->commands(controller) : nullptr;
        break;
    case PhoneSection::tunnels:
        page = pages ? pages->tunnels(controller) : nullptr;
        break;
    case PhoneSection::fingerprints:
        page = pages ? pages->fingerprints(controller) : nullptr;
        break;
    case PhoneSection::workgroups:
        if (auto *workgroups = workgroupsSection().get()) page = workgroups->page(controller);
        break;
    }
    auto *frame = new LargePageFrame([this](QWidget *trailing, QWidget *search) -> QWidget * {
        auto *head = new QWidget;
        auto *column = new QVBoxLayout(head);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The page hid its trailing control for a bar of its own: here it lies in the vault bar.
        if (trailing) trailing->show();
        column->addWidget(bar(trailing));
        if (search) {
            auto *inset = new QVBoxLayout;
            inset->setContentsMargins(16, 4, 16, 6);
            inset->addWidget(search);
            column->addLayout(inset);
        }
        return head;
    });
    auto *column = static_cast<QVBoxLayout *>(frame->layout());
    column->setSpacing(0);
    // Only sections whose page is lent are chosen; one that gave none shows the bar alone.
    if (!page) page = new QWidget;
    if (!page->findChild<LargePage *>()) {
        column->addWidget(bar(nullptr));
    }
    page->setObjectName(QStringLiteral("vaults-") + ::vaults::sectionName(section));
    column->addWidget(page, 1);
    // The bar shows its separator once the section's page has scrolled.
    if (auto *large = page->findChild<LargePage *>(); large && large->scrollArea())
        connect(large->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, frame, [frame](int value) {
            for (VaultBar *shown : frame->findChildren<VaultBar *>()) shown->setScrolled(value > 0);
        });
    static_cast<QVBoxLayout *>(layout())->addWidget(frame);
    _frame = frame;
    _page = page;
}

// --- the drawer ---

DrawerRow::DrawerRow(kit::AnyIcon::Source glyph, QString label, bool selected, std::optional<int> count, QString note,
                     const QString &key, QWidget *parent)
    : PhonePress(key, parent), _glyph(std::move(glyph)), _label(std::move(label)), _selected(selected), _count(count),
      _note(std::move(note))
{
    setMinimumHeight(44);
    setCheckable(false);
    setShown(_label, _selected, _count, _note);
}

void DrawerRow::setShown(QString label, bool selected, std::optional<int> count, QString note)
{
    _label = std::move(label);
    _selected = selected;
    _count = count;
    _note = std::move(note);
    setAccessibleName(_label);
    QStringList value;
    if (_count) value << QString::number(*_count);
    if (!_note.isEmpty()) value << _note;
    setAccessibleDescription(value.join(QStringLiteral(", ")));
    update();
}

void DrawerRow::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 0, -4, 0);
    if (_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::chosen.resolve(this));
        p.drawRoundedRect(box, 10, 10);
    }
    const QColor accent = Ws::accent.resolve(this);
    double x = box.left() + 12;
    phoneicon::paint(p, _glyph, QRectF(x, (height() - 21) / 2.0, 21, 21),
                     _selected ? accent : Ws::secondary.resolve(this));
    x += 21 + 12;
    double end = box.right() - 12;
    if (_count) {
        const QFont font = Ws::subhead.sized(15).font(400);
        const QString text = QString::number(*_count);
        const int w = QFontMetrics(font).horizontalAdvance(text);
        p.setFont(font);
        p.setPen(_selected ? accent : Ws::secondary.resolve(this));
        p.drawText(QRectF(end - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, text);
        end -= w + 8;
    }
    if (!_note.isEmpty()) {
        const QFont font = Ws::footnote.sized(13).font(400);
        const int w = std::max(0, std::min(int(end - x) - 48, QFontMetrics(font).horizontalAdvance(_note) + 2));
        p.setFont(font);
        p.setPen(Ws::secondary.resolve(this));
        p.drawText(QRectF(end - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(_note, Qt::ElideRight, w));
        end -= w + 8;
    }
    const QFont font = Ws::body.sized(17).font(_selected ? 600 : 400);
    p.setFont(font);
    p.setPen(_selected ? accent : Ws::label.resolve(this));
    p.drawText(QRectF(x, 0, std::max(0.0, end - x), height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(_label, Qt::ElideRight, int(std::max(0.0, end - x))));
}

VaultDrawer::VaultDrawer(PhoneVaults &vaults, QWidget *parent) : QWidget(parent), _vaults(vaults)
{
    setObjectName(QStringLiteral("menu-list"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const auto later = [this] { QMetaObject::invokeMethod(this, &VaultDrawer::refresh, Qt::QueuedConnection); };
    connect(&_vaults.vault().data(), &vault::AppData::updated, this, later);
    connect(&_vaults.vault().sync(), &vault::SyncService::changed, this, later);
    // The team line's note follows the team's overview as well.
    followTeam(this, _vaults.vault(), later);
    refresh();
}

void VaultDrawer::refresh()
{
    // The history and recordings pages are lent by the phone's own areas.
    const QVector<bool> shape{vaultsPages().filled(), sendsPage().filled() && _vaults.vault().sync().linked(),
                              teamSection().filled()};
    if (shape != _shape) {
        _shape = shape;
        build(shape);
    }
    app::OpenVault &vault = _vaults.vault();
    const vault::AppData &data = vault.data();
    const vault::SyncService &sync = vault.sync();
    const VaultViewTexts texts(vault.language());

    const QString scope = ::vaults::scopeLabel(data, texts);
    static_cast<HeaderLine *>(_vaultLine)->setShown(std::nullopt, scope, Ws::label, Ws::label);
    _vaultLine->setAccessibleName(texts.t("chooseVault") + QStringLiteral(": ") + scope);
    const bool warn = ::vaults::syncNeedsAttention(sync);
    const RoleColor &secondary = Ws::secondary;
    const QString line = ::vaults::syncLineText(texts, sync, _vaults.clock().upToDateAt(),
                                                ::vaults::SyncClock::now()());
    static_cast<HeaderLine *>(_syncLine)->setShown(
        sync.conflictCount() > 0 ? kit::AnyIcon::Source(kit::QvGlyph::conflict) : kit::QvGlyph::sync, line,
        warn ? Ws::warning : secondary,
        warn ? Ws::warning : (sync.state() == vault::SyncState::upToDate ? Ws::success : secondary));
    _syncLine->setAccessibleName(line);
    // Where the drawer was opened from marks its row: a section on the vaults tab, the connection
    // log and the profile at their tab's first page.
    const PhoneVaults::Place place = _vaults.place();
    for (const auto &[section, row] : _sections)
        row->setShown(::vaults::sectionLabel(section, texts),
                      place.tab == PhoneShell::vaultsTab && _vaults.section() == section,
                      ::vaults::vaultSectionCount(data, section), QString());
    if (_connectionLog)
        _connectionLog->setShown(_connectionLog->label(), place.tab == PhoneShell::connectionsTab && place.firstPage,
                                 std::nullopt, QString());
    if (_team) {
        const bool pending = ::vaults::teamLine(data, phoneTeamStanding(vault)) == ::vaults::TeamLine::pending;
        _team->setShown(texts.t("team"), false, std::nullopt, pending ? texts.t("waitingForAccess") : QString());
    }
    // The profile: the account's name, or "Sign in".
    QString email;
    if (sync.accountStatus()) email = QString::fromStdString(sync.accountStatus()->email).trimmed();
    QString name = texts.t("signIn");
    if (!email.isEmpty()) {
        const int at = email.lastIndexOf(QLatin1Char('@'));
        name = at < 0 ? email : email.left(at);
    }
    // The sync dot: conflicts warn; none while sync is off; good when up to date; quiet while
    // syncing or offline; a warning for every other state.
    std::optional<RoleColor> dot;
    switch (sync.state()) {
    case vault::SyncState::off:
        break;
    case vault::SyncState::upToDate:
        dot = Ws::success;
        break;
    case vault::SyncState::syncing:
    case vault::SyncState::offline:
        dot = Ws::secondary;
        break;
    default:
        dot = Ws::warning;
        break;
    }
    if (sync.conflictCount() > 0) dot = Ws::warning;
    static_cast<DrawerProfileRow *>(_profile)->setShown(
        name, !email.isEmpty(), place.tab == PhoneShell::profileTab && place.firstPage, dot, texts.t("settings"));
    _profile->setAccessibleName(QStringLiteral("Profile, ") + (email.isEmpty() ? texts.t("signIn") : email));
}

void VaultDrawer::build(const QVector<bool> &shape)
{
    QLayout *old = layout();
    while (QLayoutItem *item = old->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _sections.clear();
    _team = nullptr;
    app::OpenVault &vault = _vaults.vault();
    const VaultViewTexts texts(vault.language());
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(0);

    // The scope and the sync line; their texts come with refresh.
    auto *vaultLine = new HeaderLine(std::nullopt, QString(), Ws::title.sized(22), 700, Ws::label, Ws::label, true,
                                     QStringLiteral("menu-vault"), list);
    connect(vaultLine, &QAbstractButton::clicked, this, [this] { _vaults.chooseVault(nullptr); });
    auto *syncLine = new HeaderLine(kit::QvGlyph::sync, QString(), Ws::footnote.sized(13), 400, Ws::secondary,
                                    Ws::secondary, false, QStringLiteral("menu-sync"), list);
    connect(syncLine, &QAbstractButton::clicked, this, [this] { _vaults.syncTapped(nullptr); });
    _vaultLine = vaultLine;
    _syncLine = syncLine;
    auto *header = new QVBoxLayout;
    header->setContentsMargins(12, 0, 12, 8);
    header->addWidget(vaultLine);
    header->addWidget(syncLine);
    rows->addLayout(header);

    rows->addWidget(new DrawerHeading(texts.t("vaults"), QStringLiteral("menu-section-vaults"), list));
    for (PhoneSection section : ::vaults::phoneSections) {
        if (!PhoneVaults::sectionShown(section)) continue;
        auto *row = new DrawerRow(sectionGlyph(section), QString(), false, std::nullopt, QString(),
                                  QStringLiteral("menu-") + ::vaults::sectionName(section), list);
        connect(row, &QAbstractButton::clicked, this, [this, section] { _vaults.goSection(section); });
        rows->addWidget(row);
        _sections.emplace_back(section, row);
    }
    auto *trash = new DrawerRow(kit::QvGlyph::trash, texts.t("trash"), false, std::nullopt, QString(),
                                QStringLiteral("menu-trash"), list);
    connect(trash, &QAbstractButton::clicked, this, [this] { _vaults.goTrash(); });
    rows->addWidget(trash);

    rows->addWidget(new DrawerHeading(texts.t("activity"), QStringLiteral("menu-section-activity"), list));
    const std::pair<const char *, kit::QvGlyph> links[] = {{"commandHistory", kit::QvGlyph::history},
                                                           {"recordings", kit::QvGlyph::recordings},
                                                           {"connectionLog", kit::QvGlyph::recent}};
    const bool lent = shape[0];
    for (const auto &[name, glyph] : links) {
        if (!lent && QLatin1String(name) != QLatin1String("connectionLog")) continue;
        auto *row = new DrawerRow(glyph, texts.t(name), false, std::nullopt, QString(),
                                  QStringLiteral("menu-") + QLatin1String(name), list);
        connect(row, &QAbstractButton::clicked, this,
                [this, link = QString::fromLatin1(name)] { _vaults.goLink(link); });
        rows->addWidget(row);
        if (QLatin1String(name) == QLatin1String("connectionLog")) _connectionLog = row;
    }
    if (shape[1]) {
        auto *sends = new DrawerRow(kit::QvGlyph::download,
                                    ::sending::ST::forCode(_vaults.vault().language()).t(QStringLiteral("inbox")),
                                    false, std::nullopt, QString(), QStringLiteral("menu-sends"), list);
        connect(sends, &QAbstractButton::clicked, this, [this] { _vaults.goSends(); });
        rows->addWidget(sends);
    }
    rows->addSpacing(10);
    if (shape[2]) {
        _team = new DrawerRow(kit::QvGlyph::team, texts.t("team"), false, std::nullopt, QString(),
                              QStringLiteral("menu-team"), list);
        connect(_team, &QAbstractButton::clicked, this, [this] { _vaults.goTeam(); });
        rows->addWidget(_team);
    }
    rows->addStretch(1);

    _profile = new DrawerProfileRow(list);
    connect(_profile, &QAbstractButton::clicked, this, [this] { _vaults.goProfile(); });
    rows->addWidget(_profile);

    scroll->setWidget(list);
    old->addWidget(scroll);
}

} // namespace mobile::vaults
