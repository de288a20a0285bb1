// The SFTP pane over a folder of this computer holding 100,000 files, offscreen, through the real
// core library: the core's listing alone, then the pane going to the folder until its list is
// painted (listing, the shown list sorted and filtered, the rows model and one paint), and a
// change of sort and of filter on that listing.
#include "app/files/actions/FileRowsView.h"
#include "app/files/actions/SftpPane.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Tools.h"
#include "data/vault/AppData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

bool runUntil(const std::function<bool()> &done, int timeoutMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

template<class T> bool wait(QCoro::Task<T> task)
{
    bool done = false, ok = true;
    auto runner = [](QCoro::Task<T> t, bool &d, bool &o) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            o = false;
        }
        d = true;
    };
    runner(std::move(task), done, ok);
    runUntil([&] { return done; });
    return ok && done;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A page that lends the pane nothing: the benchmark only lists and paints.
class BenchPage final : public files::SftpPanePage {
public:
    void openEditor(files::SftpPane &, const QString &) override { }
    QCoro::Task<void> newFile(files::SftpPane &, const QString &) override { co_return; }
    QCoro::Task<bool> releaseEditors(std::optional<uint64_t>) override { co_return true; }
    files::SftpPane *otherThan(const files::SftpPane &) override { return nullptr; }
    QCoro::Task<bool> transferFiles(const files::TransferOrder &, bool) override { co_return false; }
    QCoro::Task<void> copy(files::SftpPane &, files::SftpPane &, bool, QStringList) override { co_return; }
    bool panesShown() const override { return true; }
    void beginDrag(files::SftpPane &, const files::FileItems &, QPoint) override { }
    bool moveDrag(QPoint) override { return false; }
    void endDrag() override { }
    void cancelDrag() override { }
    void dragOut(files::SftpPane &, const files::FileItems &) override { }
    QCoro::Task<void> downloadAndOpen(files::SftpPane &, const files::FileItem &) override { co_return; }
    void forgetOpened(files::SftpPane &) override { }
    void openLocalFile(const QString &) override { }
    QWidget *changeBar(files::SftpPane &) override { return nullptr; }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!wait(core::Zelvik::instance().init())) return 1;

    constexpr int entries = 100000;
    QTemporaryDir folder;
    const QByteArray base = QFile::encodeName(folder.path());
    for (int i = 0; i < entries; ++i) {
        const QByteArray path = base + "/file-" + QByteArray::number(i) + (i % 7 == 0 ? ".log" : ".txt");
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror("create");
            return 1;
        }
        ::close(fd);
    }

    std::vector<double> coreMs;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        const std::string path = folder.path().toStdString();
        if (!wait(core::tools::fsList(std::nullopt, path))) return 1;
        coreMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    vault::AppData data;
    app::AppController controller(data);
    BenchPage page;
    QWidget window;
    window.resize(900, 700);
    auto *pane = new files::SftpPane(page, controller, true, &window);
    pane->setGeometry(window.rect());
    window.show();
    runUntil([&] { return pane->folder().has_value() && !pane->busy(); });

    std::vector<double> paneMs, sortMs, filterMs;
    for (int r = 0; r < 5; ++r) {
        if (!wait(pane->go(QStringLiteral("/")))) return 1;
        QElapsedTimer t;
        t.start();
        if (!wait(pane->go(folder.path()))) return 1;
        pane->rows()->viewport()->repaint();
        paneMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (pane->filesShown().size() != size_t(entries)) {
            std::fprintf(stderr, "listed %zu entries\n", pane->filesShown().size());
            return 1;
        }
        t.restart();
        pane->sortBy(r % 2 ? files::SftpSort::name : files::SftpSort::size);
        pane->rows()->viewport()->repaint();
        sortMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        pane->setFilter(QStringLiteral("99"));
        pane->rows()->viewport()->repaint();
        pane->setFilter(QString());
        pane->rows()->viewport()->repaint();
        filterMs.push_back(double(t.nsecsElapsed()) / 2e6);
    }
    std::printf("a folder of %d files on this computer:\n", entries);
    std::printf("  core listing alone (tools.fsList): median %.1f ms\n", median(coreMs));
    std::printf("  SFTP pane, asking for the folder to a painted list: median %.1f ms\n", median(paneMs));
    std::printf("  a change of sort, sorted and painted: median %.1f ms\n", median(sortMs));
    std::printf("  a change of filter, filtered and painted: median %.1f ms\n", median(filterMs));
    return 0;
}
