// A new user's first start of the real app, through its own entry point, the real core library
// and a vault made on a private keyring, offscreen: the start-up paints without one of Qt's
// painter warnings; a theme switch with several pages built reaches every widget at once, shown
// or hidden; and the screens a user sees first are written as screenshots, dark and light.
#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "app/files/actions/SftpPane.h"
#include "app/files/page/SftpPage.h"
#include "app/hosts/HostsPage.h"
#include "app/kit/Inspector.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Root.h"
#include "app/shell/RootGates.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/StartUp.h"
#include "app/shell/WindowManager.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/themes/UiAppearance.h"
#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/longsession/RealApp.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using testing_support::awaitTask;
using testing_support::spinUntil;
using namespace qv::test::realapp;

namespace {

constexpr const char *kFirstPassword = "copper lantern meadow echo";

// Qt's painter complaints, from the first line of the start on.
QStringList &painterWarnings()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler previousHandler = nullptr;
void collectPainterWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("QPainter")) || message.contains(QLatin1String("Painter not active")))
        painterWarnings().append(message);
    if (previousHandler) previousHandler(type, context, message);
}

QString firstShotPath(const QString &name)
{
    const QString dir = QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(QStringLiteral("first-start"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

// The colours of one palette that the other has nowhere: a widget that still holds one after a
// switch to the other kept the old theme.
std::set<QRgb> onlyInFirst(const kit::Palette &first, const kit::Palette &second)
{
    static constexpr QRgb kit::Palette::*roles[] = {
        &kit::Palette::ink,        &kit::Palette::inkText,   &kit::Palette::inkMuted,   &kit::Palette::paper,
        &kit::Palette::sheet,      &kit::Palette::raised,    &kit::Palette::field,      &kit::Palette::line,
        &kit::Palette::lineStrong, &kit::Palette::text,      &kit::Palette::textMuted,  &kit::Palette::textFaint,
        &kit::Palette::amber,      &kit::Palette::amberWash, &kit::Palette::danger,     &kit::Palette::warning,
        &kit::Palette::good,       &kit::Palette::info,      &kit::Palette::production, &kit::Palette::glassEdge};
    std::set<QRgb> seconds;
    for (auto role : roles) seconds.insert(second.*role);
    std::set<QRgb> only;
    for (auto role : roles)
        if (!seconds.contains(first.*role)) only.insert(first.*role);
    return only;
}

QString describe(const QWidget *w)
{
    QStringList path;
    for (const QWidget *p = w; p; p = p->parentWidget())
        path.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return path.join(QLatin1Char('/'));
}

// The own colours (palette roles a widget set itself, and its style sheet) of every widget of
// every window, shown or not.
struct OwnColours {
    QHash<QWidget *, QPalette> palettes;
    QHash<QWidget *, QString> sheets;
};
OwnColours ownColours()
{
    OwnColours all;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *w : widgets) {
            all.palettes.insert(w, w->palette());
            all.sheets.insert(w, w->styleSheet().toLower());
        }
    }
    return all;
}

// The widgets that kept, through a switch from `old` to `now`, an own colour only the old palette
// has: they still show the old theme.
QStringList staleColours(const OwnColours &before, const kit::Palette &old, const kit::Palette &now)
{
    const std::set<QRgb> stale = onlyInFirst(old, now);
    const OwnColours after = ownColours();
    QStringList found;
    static constexpr QPalette::ColorRole roles[] = {QPalette::WindowText,     QPalette::Text, QPalette::ButtonText,
                                                    QPalette::Window,         QPalette::Base, QPalette::Button,
                                                    QPalette::PlaceholderText};
    for (auto it = after.palettes.begin(); it != after.palettes.end(); ++it) {
        QWidget *w = it.key();
        const QPalette &p = it.value();
        for (QPalette::ColorRole role : roles) {
            if (!(p.resolveMask() & (QPalette::ResolveMask(1) << role))) continue;
            const QRgb c = p.color(role).rgba();
            if (stale.contains(c) && before.palettes.contains(w) && before.palettes[w].color(role).rgba() == c)
                found << QStringLiteral("%1 role %2 %3").arg(describe(w)).arg(int(role)).arg(QColor(c).name());
        }
        const QString sheet = after.sheets.value(w);
        if (sheet.isEmpty() || before.sheets.value(w) != sheet) continue;
        for (QRgb c : stale)
            for (const QString &name : {QColor(c).name(), QColor::fromRgba(c).name(QColor::HexArgb)})
                if (sheet.contains(name)) found << QStringLiteral("%1 style sheet %2").arg(describe(w), name);
    }
    found.removeDuplicates();
    return found;
}

// How far apart two colours are, the largest channel difference.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colour of the darkest (light theme) or lightest (dark theme) pixel of a widget as painted:
// its text, against its background.
QColor inkOf(QWidget *widget, bool dark)
{
    const QImage image = widget->grab().toImage();
    QColor best = image.pixelColor(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (dark ? c.lightness() > best.lightness() : c.lightness() < best.lightness()) best = c;
        }
    return best;
}

class FirstStart : public RealApp {
protected:
    void SetUp() override
    {
        painterWarnings().clear();
        previousHandler = qInstallMessageHandler(collectPainterWarnings);
        RealApp::SetUp();
    }
    void TearDown() override
    {
        RealApp::TearDown();
        qInstallMessageHandler(previousHandler);
    }

    app::TerminalTab *connectTrusting(app::AppController &c, const std::shared_ptr<vault::Host> &host)
    {
        c.connect(host);
        app::TerminalTab *tab = c.tabs().back().get();
        EXPECT_TRUE(trustUntilConnected(*tab)) << sshd.log();
        settle();
        return tab;
    }
};

} // namespace

TEST_F(FirstStart, PaintsWithoutPainterWarningsAndEveryPageFollowsATheme)
{
    // The first start as a user has it: the vault made, a server saved and connected, the
    // window resized.
    app::AppController &c = openVault(kFirstPassword);
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<vault::Host> host = saveServer(c);
    app::TerminalTab *tab = connectTrusting(c, host);
    ASSERT_NE(tab, nullptr);
    // Right after the connection the tab's close button is whole, not cut by the tab's edge.
    int closeButtons = 0;
    for (QWidget *close : window->findChildren<QWidget *>(QStringLiteral("session-close"))) {
        if (!close->isVisible()) continue;
        ++closeButtons;
        EXPECT_EQ(close->visibleRegion().boundingRect().size(), close->size()) << describe(close).toStdString();
    }
    EXPECT_GE(closeButtons, 1);
    for (const QSize size : {QSize(1000, 700), QSize(1400, 900), QSize(1280, 800)}) {
        window->resize(size);
        settle();
    }
    c.showVault(app::VaultSection::hosts);
    settle();
    EXPECT_TRUE(painterWarnings().isEmpty())
        << painterWarnings().size() << " painter warnings, first: " << painterWarnings().value(0).toStdString();

    // Several pages built: the hosts page, the files page with the server on the right, a tab
    // and the settings window; then each theme in turn, from the files page in front.
    themes::UiAppearance *appearance = shell::uiAppearance();
    ASSERT_NE(appearance, nullptr);
    c.showFilesAt(host, QStringLiteral("/"));
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QLineEdit *path : window->findChildren<QLineEdit *>(QStringLiteral("sftp-path")))
                if (path->isVisible() && path->text() == QLatin1String("/")) return true;
            return false;
        },
        kWait));
    shell::showSettings(window.get(), c, shell::SettingsTab::general);
    settle();
    for (int round = 0; round < 3; ++round) {
        const kit::Palette &old = kit::T::palette();
        const OwnColours before = ownColours();
        appearance->choose(kit::T::isLight() ? themes::UiTheme::dark : themes::UiTheme::light);
        QCoreApplication::processEvents();
        const kit::Palette &now = kit::T::palette();
        ASSERT_NE(&old, &now);
        SCOPED_TRACE(now.brightness == kit::Brightness::dark ? "to dark" : "to light");
        const QStringList stale = staleColours(before, old, now);
        EXPECT_TRUE(stale.isEmpty()) << stale.join(QLatin1Char('\n')).toStdString();
        // The path fields of both panes, as painted: text in the new theme's text colour.
        int paths = 0;
        for (QLineEdit *path : window->findChildren<QLineEdit *>(QStringLiteral("sftp-path"))) {
            if (!path->isVisible()) continue;
            ++paths;
            EXPECT_LT(distance(inkOf(path, now.brightness == kit::Brightness::dark), QColor::fromRgba(now.text)), 60)
                << inkOf(path, now.brightness == kit::Brightness::dark).name().toStdString();
        }
        EXPECT_EQ(paths, 2);
    }
    // The server's editor beside the hosts page, a change typed: its auto-save mark fades in.
    hosts::HostsPage *hostsPage = openHostEditor(c, host);
    ASSERT_NE(hostsPage, nullptr);
    QWidget *form = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto *inspector : window->findChildren<kit::Inspector *>())
            if (inspector->isVisible()) form = inspector;
        return form != nullptr;
    }));
    QWidget *mark = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (mark = form->findChild<QWidget *>(QStringLiteral("autosave-mark"))); }));
    QPointer<QLineEdit> firstField;
    for (QLineEdit *e : form->findChildren<QLineEdit *>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
            firstField = e;
            break;
        }
    ASSERT_NE(firstField, nullptr);
    firstField->setFocus();
    QTest::keyClicks(firstField, QStringLiteral("-edited"));
    EXPECT_TRUE(spinUntil([&] { return mark->graphicsEffect() && mark->graphicsEffect()->isEnabled(); }, 5000))
        << "the mark fades";
    EXPECT_TRUE(spinUntil([&] { return !mark->graphicsEffect() || !mark->graphicsEffect()->isEnabled(); }, 5000))
        << "and ends its fade";
    // The change taken back and the editor closed, so the server is as it was.
    for (int i = 0; i < 7; ++i)
        if (QWidget *focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Backspace);
    settle();
    awaitTask(hostsPage->closeEditor());
    settle();
    EXPECT_TRUE(painterWarnings().isEmpty()) << painterWarnings().value(0).toStdString();
}

TEST_F(FirstStart, ClosingATabWithALiveConnectionAsksNothingWhenNoGuestWatchesAndNoWorkgroupWaits)
{
    app::AppController &c = openVault(kFirstPassword);
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<vault::Host> host = saveServer(c);
    app::TerminalTab *ssh = connectTrusting(c, host);
    ASSERT_NE(ssh, nullptr);
    auto closeFront = [&] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
    };
    auto stillOpen = [&](const app::TerminalTab *tab) {
        for (const auto &t : c.tabs())
            if (t.get() == tab) return true;
        return false;
    };
    // Ctrl+Shift+W on the live SSH tab closes it: only guests watching it or a workgroup with
    // unsaved changes would ask first.
    closeFront();
    ASSERT_TRUE(spinUntil([&] { return !stillOpen(ssh); }, kWait));
    EXPECT_EQ(anywhere(QStringLiteral("ask-accept")), nullptr);
    EXPECT_EQ(anywhere(QStringLiteral("ask-cancel")), nullptr);
}

// The window as the user sees it: the window, then the popups over it where they are.
static QImage seenWindow(QWidget *window)
{
    QImage image = window->grab().toImage();
    QPainter p(&image);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && (top->windowFlags() & Qt::Popup) == Qt::Popup)
            p.drawPixmap(window->mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
    return image;
}

TEST_F(FirstStart, WritesTheFirstScreensDarkAndLight)
{
    app::AppController &c = openVault(kFirstPassword);
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<vault::Host> host = saveServer(c);
    ASSERT_NE(connectTrusting(c, host), nullptr);
    themes::UiAppearance *appearance = shell::uiAppearance();
    ASSERT_NE(appearance, nullptr);
    // Without motion every panel and dialog is in its final place when it is shot.
    kit::Motion::setReduced(true);
    for (const themes::UiTheme theme : {themes::UiTheme::dark, themes::UiTheme::light}) {
        appearance->choose(theme);
        settle();
        const QString suffix = theme == themes::UiTheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        auto shoot = [&](const QString &name) {
            EXPECT_TRUE(seenWindow(window.get()).save(firstShotPath(name + suffix)));
        };

        // The tab strip right after connecting, the side panel with its page tabs.
        c.showTab(0);
        settle();
        QWidget *toggle = visibleChild(window.get(), QStringLiteral("side-panel-toggle"));
        ASSERT_NE(toggle, nullptr);
        if (!visibleChild(window.get(), QStringLiteral("side-panel"))) QTest::mouseClick(toggle, Qt::LeftButton);
        spinUntil([&] { return visibleChild(window.get(), QStringLiteral("side-panel")) != nullptr; });
        settle();
        shoot(QStringLiteral("tab-and-side-panel"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        settle();

        // The palette after its results shrank.
        shell::showPalette(window.get(), c);
        ASSERT_TRUE(spinUntil([] { return anywhere(QStringLiteral("palette-field")) != nullptr; }));
        auto *field = anywhere<QLineEdit>(QStringLiteral("palette-field"));
        QTest::keyClicks(field, QStringLiteral("loopback"));
        settle();
        shoot(QStringLiteral("palette"));
        QTest::keyClick(field, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([] { return anywhere(QStringLiteral("palette-field")) == nullptr; }));

        // The server's editor with its footer.
        hosts::HostsPage *hostsPage = openHostEditor(c, host);
        ASSERT_NE(hostsPage, nullptr);
        settle();
        shoot(QStringLiteral("server-editor"));
        awaitTask(hostsPage->closeEditor());
        settle();

        // The files page with the server on the right, its picker, and a file's menu.
        c.showFilesAt(host, QStringLiteral("/"));
        auto *page = window->findChild<files::SftpPage *>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(spinUntil(
            [&] { return page->rightPane()->folder() == QStringLiteral("/") && !page->rightPane()->busy(); }, kWait));
        settle();
        shoot(QStringLiteral("files"));
        page->rightPane()->chooseSide();
        ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        settle();
        shoot(QStringLiteral("files-server-picker"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        files::SftpPane *left = page->rightPane();
        ASSERT_FALSE(left->filesShown().empty());
        const files::FileItem item = left->filesShown().front();
        left->showFilesMenu(left->mapTo(window.get(), QPoint(120, 160)), &item);
        ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        settle();
        shoot(QStringLiteral("files-menu"));
        QApplication::activePopupWidget()->close();
        settle();

        // Settings, General.
        shell::showSettings(window.get(), c, shell::SettingsTab::general);
        settle();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("shell::SettingsWindow")) {
                EXPECT_TRUE(top->grab().save(firstShotPath(QStringLiteral("settings-general") + suffix)));
                top->close();
            }
        settle();
    }
    kit::Motion::setReduced(false);
}
