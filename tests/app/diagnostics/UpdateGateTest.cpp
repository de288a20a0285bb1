// The required update over the open app: the release answer that marks this version below the
// operator's minimum, read through the real core from quorvane-sync, puts the update page over
// everything behind the gate; a release that is only newer does not.
#include "app/shell/AfterOpenGate.h"
#include "core_api/Zelvik.h"
#include "data/diagnostics/Product.h"
#include "support/ServerProcess.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testing_support::awaitTask;

TEST(UpdateGate, AReleaseThatNoLongerTakesThisVersionCoversTheApp)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir folder;
    qputenv("QUORVANE_APP_SUPPORT", folder.path().toUtf8());
    product::AppInfo::versionFile() = [] { return QStringLiteral("version: 1.4.2+57\n"); };
    const std::string file = folder.filePath(QStringLiteral("releases.json")).toStdString();
    qvsync::test::ServerProcess server({"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                        folder.filePath(QStringLiteral("sync.db")).toStdString(), "--release-file",
                                        file});
    ASSERT_GT(server.port(), 0) << server.banner();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    product::ProductService service([] { return true; }, [base] { return base; });

    auto *app = new QWidget;
    shell::AfterOpenGate gate(nullptr, app, nullptr, QStringLiteral("en"));
    gate.resize(800, 600);
    gate.show();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };

    std::ofstream(file) << R"({"linux": {"version": "1.5.0", "build": 60}})";
    awaitTask(service.check());
    settle();
    ASSERT_TRUE(service.release());
    EXPECT_FALSE(gate.updateRequired()) << "a newer release alone asks for nothing";

    std::ofstream(file) << R"({"linux": {"version": "2.0.0", "build": 70, "min_version": "1.5"}})";
    awaitTask(service.check());
    settle();
    ASSERT_TRUE(gate.updateRequired());
    EXPECT_TRUE(gate.updateRequired()->isVisible());
    EXPECT_EQ(gate.updateRequired()->geometry(), gate.rect()) << "over everything";

    std::ofstream(file) << R"({"linux": {"version": "2.0.0", "build": 70}})";
    awaitTask(service.check());
    settle();
    EXPECT_FALSE(gate.updateRequired()) << "the page goes once the minimum does";
}

} // namespace
