// The desktop keychain page with 1,000 keys and 1,000 logins, offscreen: building and showing it
// (the first paint, and again when the section is opened once more), and each keystroke typed
// into its search field (filter, arrange, rebuild and paint the list); against one 60 Hz frame.
// Then the core's inspection of an encrypted Ed25519 and RSA-4096 key with its passphrase, beside
// `ssh-keygen -y -P` on the same files.
#include "app/keys/KeychainPage.h"
#include "app/sessions/AppController.h"
#include "bench/support/BenchLoop.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Tools.h"
#include "data/DevicePrefs.h"
#include "data/keys/KeyActions.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/ListChoices.h"
#include "data/vault/SshKey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using bench::median;
using bench::runUntil;
using bench::worst;

template<class T> T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto wrap = [&](QCoro::Task<T> inner) -> QCoro::Task<void> { out = co_await std::move(inner); };
    wrap(std::move(task));
    runUntil([&] { return out.has_value(); });
    return *out;
}

void awaitInit()
{
    bool done = false;
    auto task = [&]() -> QCoro::Task<void> {
        co_await core::Zelvik::instance().init();
        done = true;
    };
    task();
    runUntil([&] { return done; });
}

void page(vault::ItemView view)
{
    vault::AppData data;
    const keys::KeyActions::NewKeyPair kinds[] = {
        await(keys::KeyActions::generateKeyPair(QStringLiteral("ed25519"), std::nullopt, QStringLiteral("a"))),
        await(keys::KeyActions::generateKeyPair(QStringLiteral("ecdsa384"), std::nullopt, QStringLiteral("b"))),
        await(keys::KeyActions::generateKeyPair(QStringLiteral("rsa2048"), std::nullopt, QStringLiteral("c"))),
    };
    for (int i = 0; i < 1000; ++i) {
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("key-%1").arg(i);
        key->privateKey = kinds[i % 3].privateKey;
        // Each key its own public text (its comment), as real keys are.
        key->publicKey = kinds[i % 3].publicKey + QString::number(i);
        data.keys.push_back(key);
        auto login = std::make_shared<vault::Identity>();
        login->label = QStringLiteral("login-%1").arg(i);
        login->username = QStringLiteral("user%1").arg(i % 40);
        login->keyId = key->id;
        login->isVisible = true;
        data.identities.push_back(login);
        auto host = std::make_shared<vault::Host>();
        host->address = QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
        host->ssh.identityId = login->id;
        data.hosts.push_back(host);
    }
    vault::ListChoices::set(vault::ListKind::keys(), view, std::nullopt, std::nullopt);
    app::AppController controller(data);
    QWidget window;
    window.resize(1280, 800);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    QElapsedTimer t;
    t.start();
    auto *keychain = new keys::KeychainPage(controller);
    column->addWidget(keychain);
    window.show();
    window.repaint();
    const double firstMs = double(t.nsecsElapsed()) / 1e6;
    // The page opened again (another section in between): its labels and notes are worked out.
    double againMs = 0;
    {
        keychain->hide();
        QElapsedTimer a;
        a.start();
        auto *again = new keys::KeychainPage(controller);
        column->addWidget(again);
        again->show();
        column->activate();
        window.repaint();
        againMs = double(a.nsecsElapsed()) / 1e6;
        if (!again->isVisible() || again->width() < 1000) {
            std::fprintf(stderr, "the page opened again was not laid out\n");
            std::exit(1);
        }
        delete keychain;
        keychain = again;
    }
    std::vector<double> keyMs;
    for (const QString &query : {QStringLiteral("key-12"), QStringLiteral("user3"), QStringLiteral("rsa")}) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            QElapsedTimer k;
            k.start();
            keychain->setQuery(query.left(n));
            window.repaint();
            keyMs.push_back(double(k.nsecsElapsed()) / 1e6);
        }
        keychain->setQuery(QString());
    }
    std::printf("%s, 1,000 keys and 1,000 logins:\n", view == vault::ItemView::tiles ? "tiles" : "rows");
    std::printf("  first paint (build, show, paint): %.1f ms\n", firstMs);
    std::printf("  first paint, opened again (labels and notes worked out): %.1f ms\n", againMs);
    std::printf("  per search keystroke: median %.2f ms, worst %.2f ms (%zu keys)\n", median(keyMs), worst(keyMs),
                keyMs.size());
}

void inspect(const QString &kind, const QTemporaryDir &folder)
{
    const QString pass = QStringLiteral("bench passphrase");
    const auto pair = await(keys::KeyActions::generateKeyPair(kind, pass, QStringLiteral("bench")));
    const QString path = folder.filePath(kind);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pair.privateKey.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    std::vector<double> ours, theirs;
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer a;
        a.start();
        const auto details = core::tools::keyInspect(pair.privateKey.toStdString(), pass.toStdString());
        ours.push_back(double(a.nsecsElapsed()) / 1e6);
        if (details.needsPassphrase) std::fprintf(stderr, "the key did not open\n");
        a.restart();
        QProcess keygen;
        keygen.start(QStringLiteral("/usr/bin/ssh-keygen"),
                     {QStringLiteral("-y"), QStringLiteral("-P"), pass, QStringLiteral("-f"), path});
        keygen.waitForFinished();
        theirs.push_back(double(a.nsecsElapsed()) / 1e6);
    }
    std::printf("  %s, encrypted: keyInspect median %.1f ms; ssh-keygen -y -P median %.1f ms (a process each)\n",
                qPrintable(kind), median(ours), median(theirs));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    QApplication app(argc, argv);
    awaitInit();
    page(vault::ItemView::list);
    page(vault::ItemView::tiles);
    std::printf("opening encrypted keys (16 bcrypt rounds):\n");
    QTemporaryDir folder;
    inspect(QStringLiteral("ed25519"), folder);
    inspect(QStringLiteral("rsa4096"), folder);
    return 0;
}
