#include "mobile/shell/PhoneShell.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/QvGlyph.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TerminalLook.h"
#include "app/shell/seams/ShellSeams.h"
#include "data/account/AccountSwitch.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/PhoneLayout.h"
#include "mobile/shell/PhonePrefs.h"
#include "tablet/SplitPane.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include <array>

namespace mobile {

namespace {

struct ShellTexts {
    QString vaults, connections, profile;
    QString chooseSession, noSessions, sessionsStay, goToServers;
    QString signInTitle, signInText, later, signIn;
    QString deviceAdded;
};

namespace {

// clang-format off
constexpr l10n::TextRow shellRows[] = {
    {"vaults", "Vaults", "Bóvedas", "Coffres", "Vault"},
    {"connections", "Connections", "Conexiones", "Connexions", "Connessioni"},
    {"profile", "Profile", "Perfil", "Profil", "Profilo"},
    {"chooseSession", "Choose a session", "Elige una sesión", "Choisissez une session", "Scegli una sessione"},
    {"noSessions", "No sessions open", "No hay sesiones abiertas", "Aucune session ouverte", "Nessuna sessione aperta"},
    {"sessionsStay", "Sessions you open stay here while you use the rest of the app.", "Las sesiones que abras se quedan aquí mientras usas el resto de la app.", "Les sessions que vous ouvrez restent ici pendant que vous utilisez le reste de l’app.", "Le sessioni che apri restano qui mentre usi il resto dell’app."},
    {"goToServers", "Go to Servers", "Ir a Servidores", "Aller aux serveurs", "Vai ai server"},
    l10n::rowOf("signInTitle", l10n::shared::signInTitle),
    l10n::rowOf("signInText", l10n::shared::signInText),
    {"later", "Later", "Más tarde", "Plus tard", "Più tardi"},
    {"signIn", "Sign in", "Iniciar sesión", "Se connecter", "Accedi"},
    l10n::rowOf("deviceAdded", l10n::shared::deviceAdded),
};
// clang-format on

ShellTexts filledShellTexts(const QString &language)
{
    static const l10n::TextTable table(shellRows);
    const auto text = [&](const char *key) { return table.text(language, QString::fromLatin1(key)); };
    ShellTexts t;
    t.vaults = text("vaults");
    t.connections = text("connections");
    t.profile = text("profile");
    t.chooseSession = text("chooseSession");
    t.noSessions = text("noSessions");
    t.sessionsStay = text("sessionsStay");
    t.goToServers = text("goToServers");
    t.signInTitle = text("signInTitle");
    t.signInText = text("signInText");
    t.later = text("later");
    t.signIn = text("signIn");
    t.deviceAdded = text("deviceAdded");
    return t;
}

} // namespace

const ShellTexts &textsFor(const QString &language)
{
    static const std::array<ShellTexts, 4> all = {
        filledShellTexts(QStringLiteral("en")), filledShellTexts(QStringLiteral("es")),
        filledShellTexts(QStringLiteral("fr")), filledShellTexts(QStringLiteral("it"))};
    return all[l10n::TextTable::languageIndex(l10n::TextTable::language(language))];
}

// One item of the tab bar: its glyph over its label, in the accent colour when active, with a
// count badge over the glyph's top-right corner when the count is above 0.
class TabItem final : public QWidget {
public:
    TabItem(kit::QvGlyph glyph, QString label, std::function<void()> onPressed, QWidget *parent)
        : QWidget(parent), _glyph(std::move(glyph)), _label(std::move(label)), _onPressed(std::move(onPressed))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(_label);
    }
    void setActive(bool active)
    {
        if (active == _active) return;
        _active = active;
        update();
    }
    void setCount(int count)
    {
        if (count == _count) return;
        _count = count;
        update();
    }
    int count() const { return _count; }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (_onPressed) _onPressed();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = (_active ? Ws::accent : Ws::secondary).resolve(this);
        const QRectF icon(width() / 2.0 - 12, 5, 24, 24);
        kit::AnyIcon::paint(painter, _glyph, icon, colour);
        painter.setPen(colour);
        painter.setFont(Ws::caption.sized(10).font(500));
        painter.drawText(QRectF(0, 31, width(), 14), Qt::AlignHCenter | Qt::AlignVCenter, _label);
        if (_count <= 0) return;
        const QString count = QString::number(_count);
        QFont font = Ws::caption.sized(11).font(600);
        painter.setFont(font);
        const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(count) + 8);
        const QRectF pill(icon.right() + 13 - w, icon.top() - 5, w, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ws::accent.resolve(this));
        painter.drawRoundedRect(pill, 8, 8);
        painter.setPen(Ws::onAccent.resolve(this));
        painter.drawText(pill, Qt::AlignCenter, count);
    }

private:
    kit::QvGlyph _glyph;
    QString _label;
    std::function<void()> _onPressed;
    bool _active = false;
    int _count = 0;
};

// The bar under the tabs: the bar colour with a hairline on top.
class TabBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Ws::raised.resolve(this));
        painter.fillRect(QRectF(0, 0, width(), 0.5), Ws::separator.resolve(this));
    }
};

class Hairline final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, 0.5, height()), Ws::separator.resolve(this));
    }
};

} // namespace

PhoneShell::PhoneShell(Services services, Pages pages, QWidget *parent)
    : QWidget(parent), _vault(services), _sessionTabs(services), _pages(std::move(pages)),
      _split(new tablet::SplitPane(this))
{
    setObjectName(QStringLiteral("phone-shell"));
    const ShellTexts &texts = textsFor(_vault.language());

    _column = new QWidget(this);
    _column->setObjectName(QStringLiteral("phone-column"));
    auto *stack = new QStackedWidget(_column);
    _tabs = stack;
    _stack = stack;
    _bar = new TabBar(_column);
    const std::array<kit::QvGlyph, 3> glyphs{kit::QvGlyph::vault, kit::QvGlyph::connections, kit::QvGlyph::profile};
    const std::array<QString, 3> labels{texts.vaults, texts.connections, texts.profile};
    const std::array<const char *, 3> keys{"tab-vaults", "tab-connections", "tab-profile"};
    auto *barLayout = new QHBoxLayout(_bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        auto *navigator = new PhoneNavigator(stack);
        navigator->setObjectName(QString::fromLatin1(keys[size_t(i)]) + QStringLiteral("-navigator"));
        QWidget *first = firstPage(i);
        // A tab whose subsystem gives no page is left off the bar over a blank root.
        navigator->push(first ? first : new QWidget);
        stack->addWidget(navigator);
        _navigators[size_t(i)] = navigator;
        auto *item = new TabItem(
            glyphs[size_t(i)], labels[size_t(i)], [this, i] { goTab(i); }, _bar);
        item->setObjectName(QString::fromLatin1(keys[size_t(i)]));
        item->setActive(i == 0);
        barLayout->addWidget(item, 1, Qt::AlignTop);
        item->setFixedHeight(kTabBarHeight);
        if (!first) item->hide();
        _buttons[size_t(i)] = item;
    }
    // Notices that stand above every tab (the vault keys waiting for verification) wrap the tabs.
    if (_pages.wrapTabs) {
        _tabs = _pages.wrapTabs(stack);
        _tabs->setParent(_column);
    }
    _separator = new Hairline(this);
    _detail = new QWidget(this);
    _detail->setObjectName(QStringLiteral("phone-detail"));
    _separator->hide();
    _detail->hide();

    tablet::SplitPane::setCurrent(_split);
    connect(_split, &tablet::SplitPane::changed, this, &PhoneShell::rebuildDetail);
    connect(&_sessionTabs.tabsNotifier(), &app::Notifier::changed, this, [this] {
        static_cast<TabItem *>(_buttons[connectionsTab])->setCount(int(_sessionTabs.tabs().size()));
        rebuildDetail();
    });
    static_cast<TabItem *>(_buttons[connectionsTab])->setCount(int(_sessionTabs.tabs().size()));

    // The notices listen before the service starts, so nothing raised at its start is missed.
    connect(&_vault.sync(), &vault::SyncService::changed, this, &PhoneShell::syncChanged);
    _vault.sync().start();

    QString prefsFile;
    try {
        prefsFile = PhonePrefs::defaultFile();
    } catch (const std::exception &) {
        // No support folder: the look still applies; it is just not kept.
        prefsFile = QString();
    }
    _prefs = new PhonePrefs(services,
                            prefsFile.isEmpty() ? QStringLiteral("/nonexistent/terminal-appearance.json") : prefsFile);
    _prefs->load();
    rebuildDetail();
}

PhoneShell::~PhoneShell()
{
    disconnect(&_sessionTabs.tabsNotifier(), nullptr, this, nullptr);
    disconnect(&_vault.sync(), nullptr, this, nullptr);
    if (tablet::SplitPane::current() == _split) tablet::SplitPane::setCurrent(nullptr);
    delete _prefs;
}

QWidget *PhoneShell::firstPage(int tab)
{
    const auto &factory = tab == vaultsTab ? _pages.vaults
        : tab == connectionsTab            ? _pages.connections
                                           : _pages.profile;
    return factory ? factory(*this) : nullptr;
}

bool PhoneShell::atRoot(int tab) const
{
    const PhoneNavigator *navigator = _navigators.at(size_t(tab));
    return !navigator || !navigator->canPop();
}

void PhoneShell::goTab(int index, std::function<void(PhoneNavigator &)> then)
{
    if (index < 0 || index > 2) return;
    if (index != _tab) {
        _tab = index;
        _stack->setCurrentIndex(index);
        for (int i = 0; i < 3; ++i) static_cast<TabItem *>(_buttons[size_t(i)])->setActive(i == index);
        // Forms left unfinished on the tab just left leave no blank entries behind.
        _vault.data().discardBlankEntries();
        Haptic::select();
        static const char *const names[] = {"vaults", "connections", "profile"};
        if (StepTrail *trail = stepTrail().get()) trail->tabChosen(QString::fromLatin1(names[index]));
        Q_EMIT tabChanged(index);
    }
    PhoneNavigator *navigator = _navigators[size_t(index)];
    while (navigator->canPop()) navigator->pop();
    if (then) {
        QPointer<PhoneNavigator> guard(navigator);
        QTimer::singleShot(0, this, [guard, then = std::move(then)] {
            if (guard) then(*guard);
        });
    }
}

void PhoneShell::setHandset(bool handset)
{
    _handset = handset;
    follow();
}

void PhoneShell::setSafeArea(QMarginsF padding)
{
    _safe = padding;
    follow();
    place();
}

void PhoneShell::setKeyboard(double height, bool terminalFocused)
{
    _keyboard = height;
    _typing = terminalFocused;
    place();
}

void PhoneShell::resizeEvent(QResizeEvent *)
{
    follow();
    place();
}

void PhoneShell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

void PhoneShell::follow()
{
    _want = PhoneLayout::canSplit(QSizeF(size()), _safe, _handset);
    if (_want == _split->on() || _moveScheduled) return;
    // At most one move per turn of the event loop, after the size has settled.
    _moveScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _moveScheduled = false;
        move();
    });
}

void PhoneShell::move()
{
    if (_want == _split->on()) return;
    // What had the keys (the session's terminal, named after its pane) has them again in the
    // page that shows the session after the move, so typing goes on after a turn of the phone.
    QPointer<QWidget> focused = window()->focusWidget();
    if (focused && !isAncestorOf(focused)) focused = nullptr;
    const QString focusName = focused ? focused->objectName() : QString();
    const QByteArray focusClass = focused ? QByteArray(focused->metaObject()->className()) : QByteArray();
    QObject *session = _split->session();
    const QString path = _split->path();
    _split->setOn(_want);
    if (_pages.splitChanged) {
        if (!_want && session) {
            _split->closeFiles();
            if (_pages.folder)
                if (QWidget *page = _pages.folder(session, path)) _navigators[size_t(_tab)]->push(page);
        }
        _pages.splitChanged(_want);
    } else if (!_want) {
        PhoneNavigator *navigator = _navigators[size_t(_tab)];
        // The detail's session and files each become a page of their own on the shown tab.
        if (app::TerminalTab *tab = _sessionTabs.currentTab(); tab && _pages.terminal)
            if (QWidget *page = _pages.terminal(tab, false)) {
                page->setProperty("qv-own-terminal", true);
                navigator->push(page);
            }
        if (session) {
            _split->closeFiles();
            if (_pages.folder)
                if (QWidget *page = _pages.folder(session, path)) navigator->push(page);
        }
    } else {
        // The detail shows the session now: its own page leaves the navigators.
        for (PhoneNavigator *navigator : _navigators)
            while (navigator->canPop() && navigator->top()->property("qv-own-terminal").toBool()) navigator->pop();
    }
    place();
    rebuildDetail();
    if (focusName.isEmpty()) return;
    QPointer<PhoneShell> self(this);
    QTimer::singleShot(0, this, [self, focused, focusName, focusClass] {
        if (!self || (focused && focused->isVisible() && self->window()->focusWidget() == focused)) return;
        for (QWidget *w : self->findChildren<QWidget *>(focusName))
            if (w->isVisible() && focusClass == w->metaObject()->className()) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    });
}

void PhoneShell::place()
{
    const bool split = _split->on();
    _columnHidden = split && _keyboard > 0 && _typing && !PhoneLayout::keepsSideWhileTyping(QSizeF(size()), _keyboard);
    const int columnWidth = split ? int(PhoneLayout::columnWidth(width()) + _safe.left()) : width();
    // A hidden column keeps its pages and state; it only stops taking room.
    _column->setVisible(!_columnHidden);
    _column->setGeometry(0, 0, columnWidth, height());
    const int barHeight = kTabBarHeight + int(_safe.bottom());
    _tabs->setGeometry(0, 0, columnWidth, height() - barHeight);
    _bar->setGeometry(0, height() - barHeight, columnWidth, barHeight);
    _bar->layout()->setContentsMargins(int(_safe.left()), 0, split ? 0 : int(_safe.right()), int(_safe.bottom()));
    _separator->setVisible(split && !_columnHidden);
    _separator->setGeometry(columnWidth, 0, 1, height());
    _separator->raise();
    const int left = _columnHidden ? 0 : columnWidth;
    _detail->setVisible(split);
    _detail->setGeometry(left, 0, width() - left, height());
    if (_detailChild) _detailChild->setGeometry(_detail->rect());
}

void PhoneShell::rebuildDetail()
{
    if (!_split->on()) {
        if (_detailChild) delete _detailChild;
        _detailFor = nullptr;
        return;
    }
    // What the detail shows: the browsing session's files, the active session, or a note.
    const ShellTexts &texts = textsFor(_vault.language());
    app::TerminalTab *tab = _sessionTabs.currentTab();
    const bool files = _split->filesShown() && _split->session();
    const void *wanted = files        ? static_cast<const void *>(_split->session())
        : tab                         ? static_cast<const void *>(tab)
        : _sessionTabs.tabs().empty() ? static_cast<const void *>(&_sessionTabs)
                                      : static_cast<const void *>(_split);
    if (_detailChild && wanted == _detailFor) return;
    delete _detailChild;
    _detailFor = wanted;
    // Without a page for the files or the session the note stands in their place.
    QWidget *child = nullptr;
    if (files && _pages.folder) child = _pages.folder(_split->session(), _split->path());
    if (!child && tab && _pages.terminal) child = _pages.terminal(tab, true);
    if (!child) {
        auto *empty = new NoticePage(
            phoneicon::code, _sessionTabs.tabs().empty() ? texts.noSessions : texts.chooseSession, texts.sessionsStay);
        empty->setObjectName(QStringLiteral("detail-empty"));
        if (_sessionTabs.tabs().empty() && _pages.vaults) {
            auto *go = new PhoneButton(texts.goToServers, [this] { goTab(vaultsTab); });
            go->setObjectName(QStringLiteral("detail-go-to-servers"));
            empty->setAction(go);
        }
        child = empty;
    }
    child->setParent(_detail);
    _detailChild = child;
    child->setGeometry(_detail->rect());
    child->show();
}

void PhoneShell::syncChanged()
{
    signInNotice();
    enrolNotice();
    startedOverNotice();
}

void PhoneShell::startedOverNotice()
{
    const vault::SyncState state = _vault.sync().state();
    if (state == vault::SyncState::upToDate) _startedOverShown = false;
    if (state != vault::SyncState::startedOver || _startedOverShown || !isVisible() ||
        !shell::enrolmentSheets().filled())
        return;
    // Once each time the account turns out started over.
    _startedOverShown = true;
    QPointer<PhoneShell> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !shell::enrolmentSheets().filled()) return;
        shell::enrolmentSheets().get()->showStartedOver(self, self->_vault, [self](const QString &text) {
            if (!self || text.isEmpty()) return;
            ToastRequest request;
            request.text = text;
            PhoneToast::show(self, std::move(request));
        });
    });
}

void PhoneShell::signInNotice()
{
    vault::SyncService &sync = _vault.sync();
    if (!sync.leftOldServer) return;
    sync.leftOldServer = false;
    QPointer<PhoneShell> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        const ShellTexts &texts = textsFor(self->_vault.language());
        // "Sign in" leads to the account page, offered where the shell has one.
        std::vector<AlertAction> actions{AlertAction::closingWith(texts.later, false)};
        if (self->_pages.account)
            actions.push_back(
                AlertAction::closingWith(texts.signIn, true, QStringLiteral("sign-in-needed-open"), true));
        auto *alert = new AlertBox(texts.signInTitle, texts.signInText, std::move(actions));
        alert->setObjectName(QStringLiteral("sign-in-needed"));
        [](QPointer<PhoneShell> shell, AlertBox *box) -> QCoro::Task<void> {
            const QVariant answer = co_await PhoneDialogs::openAlert(shell.data(), box);
            if (!shell || !answer.toBool()) co_return;
            if (QWidget *page = shell->_pages.account ? shell->_pages.account() : nullptr)
                shell->navigator(shell->currentTab())->push(page);
        }(self, alert);
    });
}

void PhoneShell::enrolNotice()
{
    if (_sheetOpen) return;
    vault::SyncService &sync = _vault.sync();
    QPointer<PhoneShell> self(this);
    const auto toast = [self](const QString &text) {
        if (!self || text.isEmpty()) return;
        ToastRequest request;
        request.text = text;
        PhoneToast::show(self, std::move(request));
    };
    // The note after an account switch merged the previous vault, once the account is known.
    if (const std::optional<QString> merged = account::AccountSwitch::takeMergeNotice(
            _vault.language(), sync.accountStatus().has_value())) {
        QTimer::singleShot(0, this, [toast, text = *merged] { toast(text); });
    }
    if (sync.deviceAdded) {
        sync.deviceAdded = false;
        QTimer::singleShot(0, this, [self, toast] {
            if (self) toast(textsFor(self->_vault.language()).deviceAdded);
        });
    }
    // New devices' requests, one sheet after the other.
    if (!shell::enrolmentSheets().filled() || !isVisible()) return;
    std::optional<wire::EnrolRequestItem> request = sync.takeEnrolRequest();
    if (!request) return;
    _sheetOpen = true;
    QTimer::singleShot(0, this, [self, toast, request = std::move(*request)] {
        if (!self) return;
        if (!self->isVisible() || !shell::enrolmentSheets().filled()) {
            self->_sheetOpen = false;
            return;
        }
        shell::enrolmentSheets().get()->approveRequest(self, self->_vault, request, [self, toast](const QString &text) {
            if (!self) return;
            self->_sheetOpen = false;
            toast(text);
            self->enrolNotice();
        });
    });
}

} // namespace mobile
