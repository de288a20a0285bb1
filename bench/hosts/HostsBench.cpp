// The desktop hosts page over vaults of 10,000 and 50,000 hosts in groups nested five deep,
// offscreen: building the page, arranging and painting the list at the top level and inside a
// group, and the cost of each keystroke typed into the search field (arrangement and a repaint
// of the list).
#include "app/hosts/HostArrange.h"
#include "app/hosts/HostList.h"
#include "app/hosts/HostsPage.h"
#include "app/kit/Field.h"
#include "app/sessions/AppController.h"
#include "bench/support/BenchLoop.h"
#include "bench/support/LargeVault.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/ListChoices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::initCore;
using bench::median;
using bench::runUntil;
using bench::worst;

// The large vault's hosts and groups, repeated to `hosts`, with every group nested under the
// one four places before it: chains five deep.
void fill(vault::AppData &data, int hosts)
{
    bench_support::fillLargeVault(data);
    data.keys.clear();
    data.snippets.clear();
    for (size_t i = 0; i < data.groups.size(); ++i)
        if (i % 5 != 0) data.groups[i]->parentId = data.groups[i - 1]->id;
    const size_t base = data.hosts.size();
    for (int i = int(base); i < hosts; ++i) {
        auto host = std::make_shared<vault::Host>(*data.hosts[size_t(i) % base]);
        host->id = vault::Models::newId();
        host->label = QStringLiteral("server-%1").arg(i);
        host->address = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        data.hosts.push_back(host);
    }
    // A fifth of the hosts at the top level, so the first screen lists thousands.
    for (size_t i = 0; i < data.hosts.size(); i += 5) data.hosts[i]->groupId.reset();
}

void run(int hosts)
{
    vault::AppData data;
    fill(data, hosts);
    app::AppController controller(data);
    QWidget window;
    window.resize(1280, 800);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    QElapsedTimer t;
    t.start();
    auto *page = new hosts::HostsPage(controller);
    column->addWidget(page);
    window.show();
    QCoreApplication::processEvents();
    const double buildMs = double(t.nsecsElapsed()) / 1e6;

    std::vector<double> topMs, groupMs, paintMs;
    for (int r = 0; r < 15; ++r) {
        QElapsedTimer a;
        a.start();
        page->enter(std::nullopt);
        page->list()->viewport()->repaint();
        topMs.push_back(double(a.nsecsElapsed()) / 1e6);
        a.restart();
        page->enter(data.groups[size_t(r * 5)]->id);
        page->list()->viewport()->repaint();
        groupMs.push_back(double(a.nsecsElapsed()) / 1e6);
        a.restart();
        page->list()->viewport()->repaint();
        paintMs.push_back(double(a.nsecsElapsed()) / 1e6);
    }
    page->enter(std::nullopt);

    // Typing, one key at a time into the search field, then erasing, as a user searches.
    QLineEdit *field = page->searchField()->editor();
    const auto key = [&](int code, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &release);
    };
    std::vector<double> keyMs;
    for (const QString &query : {QStringLiteral("server-12"), QStringLiteral("10.0.3"), QStringLiteral("group 4")}) {
        field->setFocus();
        for (const QChar c : query) {
            QElapsedTimer k;
            k.start();
            key(0, QString(c));
            page->list()->viewport()->repaint();
            keyMs.push_back(double(k.nsecsElapsed()) / 1e6);
        }
        if (page->view().query != query) std::fprintf(stderr, "typing did not reach the page\n");
        for (int i = 0; i < query.size(); ++i) {
            QElapsedTimer k;
            k.start();
            key(Qt::Key_Backspace, QString());
            page->list()->viewport()->repaint();
            keyMs.push_back(double(k.nsecsElapsed()) / 1e6);
        }
    }
    // A change of the data sorts again: one edit, as sync or a form would make it.
    std::vector<double> editMs;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer e;
        e.start();
        data.hosts[size_t(r)]->label += QLatin1Char('x');
        data.changed();
        page->rebuild();
        page->list()->viewport()->repaint();
        editMs.push_back(double(e.nsecsElapsed()) / 1e6);
    }
    std::printf("%d hosts in %zu groups (five deep):\n", hosts, data.groups.size());
    std::printf("  build the page and show it: %.1f ms\n", buildMs);
    std::printf("  top level, arrange and paint: median %.2f ms, worst %.2f ms (%d rows)\n", median(topMs),
                worst(topMs), int(page->list()->rows().size()));
    std::printf("  a group, arrange and paint: median %.2f ms, worst %.2f ms\n", median(groupMs), worst(groupMs));
    std::printf("  paint the list alone: median %.2f ms\n", median(paintMs));
    std::printf("  per search keystroke (arrange and paint): median %.2f ms, worst %.2f ms (%zu keys)\n", median(keyMs),
                worst(keyMs), keyMs.size());
    std::printf("  after a data change (sort again, arrange, paint): median %.2f ms\n", median(editMs));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The list choice the bench sets is written to a support folder of its own.
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    QApplication app(argc, argv);
    if (!initCore()) return 1;
    appdata::DevicePrefs::shared().listViews2.clear();
    vault::ListChoices::set(vault::ListKind::servers(), vault::ItemView::list, std::nullopt, std::nullopt);
    run(10000);
    run(50000);
    return 0;
}
