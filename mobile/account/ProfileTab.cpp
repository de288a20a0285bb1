#include "mobile/account/ProfileTab.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ProfileRowIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "data/account/AccountTexts.h"
#include "data/diagnostics/Product.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::accountpage {

using ::account::AccountTexts;
using appdata::NavLayout;
using appdata::NavSections;
using appdata::ProfileRow;
using vault::SyncState;

namespace {

// The row's icon, 22 in a box of 30, in a phone colour.
class ProfileIcon final : public QWidget {
public:
    ProfileIcon(kit::AnyIcon::Source icon, const RoleColor &colour, int box = 30, int size = 22)
        : _icon(std::move(icon)), _colour(colour), _size(size)
    {
        setFixedSize(box, box);
    }
    void setColour(const RoleColor &colour)
    {
        _colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box((width() - _size) / 2.0, (height() - _size) / 2.0, _size, _size);
        kit::AnyIcon::paint(p, _icon, box, _colour.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
    int _size;
};

// A circle with the account's first character, or the neutral profile glyph without one.
class ProfileAvatar final : public QWidget {
public:
    ProfileAvatar(QString text, int diameter) : _text(std::move(text).trimmed())
    {
        setObjectName(QStringLiteral("profile-avatar"));
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(rect());
        p.setPen(Qt::NoPen);
        if (_text.isEmpty()) {
            p.setBrush(Ws::fill.resolve(this));
            p.drawEllipse(circle);
            const double half = width() / 2.0;
            kit::AnyIcon::paint(p, kit::QvGlyph::profile, QRectF(half / 2, half / 2, half, half),
                                Ws::secondary.resolve(this));
            return;
        }
        p.setBrush(Ws::tone(Ws::accent.resolve(this), this));
        p.drawEllipse(circle);
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, _text);
        const int end = characters.toNextBoundary();
        QFont font = Ws::body.font(700);
        font.setPixelSize(std::max(1, int(width() * 0.42)));
        p.setFont(font);
        p.setPen(Ws::accent.resolve(this));
        p.drawText(circle, Qt::AlignCenter, _text.left(end > 0 ? end : 1).toUpper());
    }

private:
    QString _text;
};

// The card's title on one line, fitted to the width it gets at each layout.
class OneLineTitle final : public QWidget {
public:
    OneLineTitle(QString text, int size, int smallest) : _text(std::move(text)), _size(size), _smallest(smallest)
    {
        setObjectName(QStringLiteral("profile-email"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(int(_size * 1.3));
    }
    QString shown() const { return fitOneLine(_text, Ws::title.font(600), _size, _smallest, width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        int size = _size;
        QFont face = Ws::title.font(600);
        const QString text = fitOneLine(_text, face, _size, _smallest, width(), &size);
        face.setPixelSize(size);
        QPainter p(this);
        p.setFont(face);
        p.setPen(Ws::label.resolve(this));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(face).elidedText(text, Qt::ElideRight, width()));
    }

private:
    QString _text;
    int _size, _smallest;
};

// The row of the page shown beside a compact tab, laid on the colour of chosen rows.
class ChosenRow final : public QWidget {
public:
    ChosenRow(QWidget *row, const QString &key)
    {
        setObjectName(key + QStringLiteral("-selected"));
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

// The linked account's card: one button.
class AccountCard final : public PhonePress {
public:
    AccountCard(std::function<void()> onTap, bool chosen)
        : PhonePress(QStringLiteral("profile-account")), _chosen(chosen)
    {
        connect(this, &QAbstractButton::clicked, this, [onTap] {
            Haptic::select();
            onTap();
        });
    }

protected:
    void paintContent(QPainter &painter) override
    {
        const RoleColor &fill = _chosen ? Ws::chosen : Ws::cell;
        Ws::paintSurface(painter, QRectF(rect()), Ws::surface(fill.resolve(this), 14));
    }

private:
    bool _chosen;
};

// The card's frame without an account: corners of 14 in the cell colour, inside the margins.
class CardFrame final : public QWidget {
public:
    explicit CardFrame(bool chosen) : _chosen(chosen) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const RoleColor &fill = _chosen ? Ws::chosen : Ws::cell;
        Ws::paintSurface(p, QRectF(rect()).adjusted(16, 8, -16, -8), Ws::surface(fill.resolve(this), 14));
    }

private:
    bool _chosen;
};

QWidget *rowsSection(std::vector<QWidget *> rows, const QString &header = {}, const QString &key = {})
{
    Section::Options options;
    options.header = header;
    auto *section = new Section(std::move(rows), options);
    if (!key.isEmpty()) section->setObjectName(key);
    return section;
}

int profileCharacters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

QString profileLeading(const QString &text, int characters)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int at = 0;
    for (int i = 0; i < characters; ++i) {
        const int next = finder.toNextBoundary();
        if (next < 0) break;
        at = next;
    }
    return text.left(at);
}

// The account card's sync line and spoken name for the sync's present state: the card shows
// them when made and takes them again in place on every change.
void showSyncLine(const vault::SyncService &sync, const AccountTexts &t, ProfileIcon &icon, TextBlock &label,
                  QWidget &card)
{
    const SyncState state = sync.state();
    const bool warn = state == SyncState::failed || state == SyncState::altered || state == SyncState::startedOver;
    label.setText(t.syncLabel(state));
    label.setColour(warn ? Ws::warning : Ws::secondary);
    icon.setColour(warn ? Ws::warning : state == SyncState::upToDate ? Ws::success : Ws::secondary);
    const auto &status = sync.accountStatus();
    const QString email = status ? QString::fromStdString(status->email) : QString();
    card.setAccessibleName((email.isEmpty() ? t.t("title") : email) + QStringLiteral(", ") + t.syncLabel(state));
}

} // namespace

namespace {
kit::ExtensionPoint<ProfilePages> profilePagesPoint("mobile::accountpage::profilePages");
kit::ExtensionPoint<ProfileValue> securityValuePoint("mobile::accountpage::securityValue");
kit::ExtensionPoint<ProfileValue> teamValuePoint("mobile::accountpage::teamValue");
kit::ExtensionPoint<ProfileValue> updateValuePoint("mobile::accountpage::updateValue");
} // namespace

kit::ExtensionPoint<ProfilePages> &profilePages() { return profilePagesPoint; }
kit::ExtensionPoint<ProfileValue> &securityValue() { return securityValuePoint; }
kit::ExtensionPoint<ProfileValue> &teamValue() { return teamValuePoint; }
kit::ExtensionPoint<ProfileValue> &updateValue() { return updateValuePoint; }

QString fitOneLine(const QString &text, QFont font, int size, int smallest, int width, int *chosen)
{
    int current = size;
    const auto wide = [&](const QString &line) {
        font.setPixelSize(current);
        return QFontMetricsF(font).horizontalAdvance(line) > width;
    };
    if (width <= 0) {
        if (chosen) *chosen = current;
        return text;
    }
    while (wide(text) && current > smallest) --current;
    if (chosen) *chosen = current;
    if (!wide(text)) return text;
    const int at = int(text.lastIndexOf(QLatin1Char('@')));
    if (at < 2) return text;
    const QString kept = text.mid(at);
    const QString local = text.left(at);
    int low = 1, high = profileCharacters(local) - 1, best = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (!wide(profileLeading(local, middle) + QStringLiteral("\u2026") + kept)) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best > 0 ? profileLeading(local, best) + QStringLiteral("\u2026") + kept : text;
}

QString ProfileTab::keyOf(const ProfileRow &row)
{
    using K = ProfileRow::Kind;
    switch (row.kind) {
    case K::account:
        return QStringLiteral("profile-account");
    case K::addDevice:
        return QStringLiteral("profile-add-device");
    case K::team:
        return QStringLiteral("profile-team");
    case K::feedback:
        return QStringLiteral("profile-feedback");
    case K::about:
        return QStringLiteral("profile-about");
    case K::group:
        break;
    }
    static const char *const names[] = {"general", "terminal", "keyboard", "sessions", "security", "sshAgent"};
    return QStringLiteral("profile-group-") + QLatin1String(names[int(row.group)]);
}

ProfileTab::ProfileTab(app::OpenVault &vault, QString language, Show show, std::optional<ProfileRow> shown,
                       QWidget *parent)
    : QWidget(parent), _vault(vault), _language(std::move(language)), _show(std::move(show)), _shown(shown)
{
    setObjectName(QStringLiteral("profile-tab"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _page = new LargePage(NavSections::label(appdata::NavTab::profile, _language), {content}, LargePage::Options{});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    const auto later = [this] {
        if (_queued) return;
        _queued = true;
        QTimer::singleShot(0, this, [this] {
            _queued = false;
            refresh();
        });
    };
    connect(&_vault.sync(), &vault::SyncService::changed, this, later);
    connect(&_vault.data(), &vault::AppData::updated, this, later);
    // The team, the app lock and the updates tell of their own changes.
    for (auto *point : {&teamValue(), &securityValue(), &updateValue()})
        if (auto *source = point->get()) source->follow(_vault, this, later);
    rebuild();
}

void ProfileTab::open(const ProfileRow &row)
{
    // A compact tab's sheet shows the rows it can beside the tab, which marks the one shown.
    if (_show && _show(row)) {
        setShown(row);
        return;
    }
    if (auto *pages = profilePages().get()) pages->open(this, _vault, row);
}

QString ProfileTab::shape() const
{
    const vault::SyncService &sync = _vault.sync();
    QStringList parts{sync.linked() ? QStringLiteral("linked") : QStringLiteral("local")};
    if (const auto &status = sync.accountStatus()) parts << QString::fromStdString(status->email);
    if (!sync.linked()) parts << QString::number(_vault.data().hosts.size());
    if (auto *read = teamValue().get()) parts << read->value(_vault, _language).value_or(QString());
    if (auto *read = securityValue().get()) parts << read->value(_vault, _language).value_or(QString());
    if (auto *read = updateValue().get()) parts << read->value(_vault, _language).value_or(QString());
    return parts.join(QChar(0x1f));
}

void ProfileTab::refresh()
{
    if (shape() == _shape && followSync()) return;
    rebuild();
}

bool ProfileTab::followSync()
{
    const vault::SyncService &sync = _vault.sync();
    if (!sync.linked()) return true;
    auto *label = findChild<TextBlock *>(QStringLiteral("profile-sync"));
    auto *icon = findChild<ProfileIcon *>(QStringLiteral("profile-sync-icon"));
    auto *card = findChild<QWidget *>(QStringLiteral("profile-account"));
    if (!label || !icon || !card) return false;
    showSyncLine(sync, AccountTexts(_language), *icon, *label, *card);
    return true;
}

void ProfileTab::setShown(std::optional<ProfileRow> row)
{
    if (row == _shown) return;
    _shown = row;
    rebuild();
}

QWidget *ProfileTab::card()
{
    const AccountTexts t(_language);
    vault::SyncService &sync = _vault.sync();
    const bool linked = sync.linked();
    const bool chosen = _shown && _shown->kind == ProfileRow::Kind::account;
    QWidget *holder = linked ? new QWidget : new CardFrame(chosen);
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(16, 8, 16, 8);
    if (!linked) {
        outer->setContentsMargins(30, 22, 30, 14);
        holder->setObjectName(QStringLiteral("profile-no-account"));
        auto *line = new QHBoxLayout;
        line->setSpacing(14);
        line->addWidget(new ProfileAvatar(QString(), 56));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new TextBlock(t.t("profileSignIn"), Ws::title.sized(19), Ws::label, 1, 600);
        texts->addWidget(title);
        const qint64 hosts = qint64(_vault.data().hosts.size());
        if (hosts > 0) {
            auto *count = new TextBlock(t.plural("servers", hosts), Ws::footnote, Ws::secondary, 2);
            count->setObjectName(QStringLiteral("profile-local-servers"));
            texts->addWidget(count);
        }
        line->addLayout(texts, 1);
        outer->addLayout(line);
        QPointer<ProfileTab> self(this);
        const auto flow = [self](bool create) {
            if (auto *flows = accountFlows().get(); self && flows) flows->open(self, self->_vault, create);
        };
        PhoneButton::Options look;
        look.key = QStringLiteral("profile-create-account");
        outer->addWidget(new PhoneButton(
            t.t("createAccount"), [flow] { flow(true); }, look));
        ActionRow::Options signInLook;
        signInLook.centered = true;
        signInLook.key = QStringLiteral("profile-sign-in");
        outer->addWidget(new ActionRow(
            t.t("profileSignIn"),
            [flow] {
                Haptic::select();
                flow(false);
            },
            signInLook));
        return holder;
    }
    const auto &status = sync.accountStatus();
    const QString email = status ? QString::fromStdString(status->email) : QString();
    auto *button = new AccountCard([this] { open({ProfileRow::Kind::account}); }, chosen);
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(14, 12, 12, 12);
    line->setSpacing(12);
    const bool small = compact();
    line->addWidget(new ProfileAvatar(email, small ? 44 : 56));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new OneLineTitle(email.isEmpty() ? t.t("title") : email, small ? 17 : 19, small ? 15 : 16));
    auto *syncLine = new QHBoxLayout;
    syncLine->setSpacing(6);
    auto *icon = new ProfileIcon(kit::QvGlyph::sync, Ws::secondary, 13, 13);
    icon->setObjectName(QStringLiteral("profile-sync-icon"));
    syncLine->addWidget(icon);
    auto *label = new TextBlock(QString(), Ws::footnote, Ws::secondary, 1);
    label->setObjectName(QStringLiteral("profile-sync"));
    syncLine->addWidget(label, 1);
    texts->addLayout(syncLine);
    line->addLayout(texts, 1);
    auto *chevron = new ProfileIcon(char32_t(0xe5cc), Ws::tertiary, 20, 20); // Material "chevron_right"
    chevron->setObjectName(QStringLiteral("profile-chevron"));
    line->addWidget(chevron);
    showSyncLine(sync, t, *icon, *label, *button);
    button->setMinimumHeight(small ? 68 : 80);
    outer->addWidget(button);
    return holder;
}

void ProfileTab::rebuild()
{
    const AccountTexts t(_language);
    const auto rowOf = [this](const ProfileRow &row, std::optional<QString> value = std::nullopt,
                              QWidget *valueView = nullptr) -> QWidget * {
        const bool chosen = _shown == row;
        ValueRow::Options options;
        options.leading = new ProfileIcon(kit::profileRowIcon(row), chosen ? Ws::accent : Ws::secondary);
        options.value = std::move(value);
        options.valueView = valueView;
        options.key = keyOf(row);
        options.onTap = [this, row] { open(row); };
        auto *shown = new ValueRow(NavSections::label(row, NavLayout::desktop, _language), options);
        return chosen ? static_cast<QWidget *>(new ChosenRow(shown, options.key)) : shown;
    };
    std::vector<QWidget *> sections{card()};
    if (_vault.sync().linked()) sections.push_back(rowsSection({rowOf({ProfileRow::Kind::addDevice})}));
    std::optional<QString> team;
    if (auto *read = teamValue().get()) team = read->value(_vault, _language);
    sections.push_back(rowsSection({rowOf({ProfileRow::Kind::team}, team)}));
    std::vector<QWidget *> groups;
    for (const appdata::SettingsGroup group : NavSections::settingsGroups(NavLayout::desktop)) {
        std::optional<QString> value;
        if (group == appdata::SettingsGroup::security)
            if (auto *read = securityValue().get()) value = read->value(_vault, _language);
        groups.push_back(rowOf({ProfileRow::Kind::group, group}, value));
    }
    sections.push_back(rowsSection(groups, t.t("settings"), QStringLiteral("profile-settings")));
    std::optional<QString> update;
    if (auto *read = updateValue().get()) update = read->value(_vault, _language);
    QWidget *about = nullptr;
    if (update) {
        auto *ready = new TextBlock(*update, Ws::body, Ws::accent);
        ready->setObjectName(QStringLiteral("profile-update-ready"));
        about = rowOf({ProfileRow::Kind::about}, std::nullopt, ready);
    } else {
        // The version with its build number, as the about page shows it.
        std::optional<QString> version;
        try {
            version = product::AppInfo::load().label();
        } catch (const std::exception &) {
            if (const QString plain = QCoreApplication::applicationVersion(); !plain.isEmpty()) version = plain;
        }
        about = rowOf({ProfileRow::Kind::about}, version);
    }
    sections.push_back(rowsSection({rowOf({ProfileRow::Kind::feedback}), about}));
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    for (QWidget *section : sections) _column->addWidget(section);
    _shape = shape();
}

} // namespace mobile::accountpage
