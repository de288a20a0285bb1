#pragma once

// A file list of the tests' own: a plain widget that answers the host members of
// FileListActions from fields, lists this computer's folders through the real core library, and
// records transfers, edits and openings instead of running them.

#include "app/files/actions/FileListActions.h"
#include "app/sessions/AppController.h"
#include "core_api/modules/Tools.h"
#include "data/vault/Host.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorosignal.h>

#include <ostream>

namespace files_test {

using files::FileItem;
using files::FileItems;

inline FileItem item(const QString &path, bool dir = false, uint64_t size = 0)
{
    FileItem i;
    i.path = path.toStdString();
    i.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toStdString();
    i.isDir = dir;
    i.size = size;
    i.mode = dir ? 040755 : 0100644;
    return i;
}

// Holds a listing until opened.
class Gate final : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

class FakeList final : public QWidget, public files::FileListActions {
public:
    explicit FakeList(app::AppController &controller, files::FileListKind kind = files::FileListKind::terminalPanel)
        : _controller(controller), _kind(kind)
    {
        resize(500, 400);
    }

    // What the list shows; `real` lists folders of this computer through the core.
    std::optional<QString> folder;
    FileItems listed;
    // Hidden by the list's filter: names beginning with "h".
    bool filterH = false;
    bool local = false;
    std::optional<uint64_t> connection;
    std::shared_ptr<vault::Host> host;
    bool real = false;
    Gate *gate = nullptr;
    int listings = 0;
    bool failListing = false;
    std::vector<files::TransferOrder> transfers;
    bool transferResult = true;
    QStringList created, edited, opened, ownRun, wentTo;
    std::optional<QString> error;
    int guards = 0;
    std::vector<files::FileMenuLine> extraLines;

    void setListed(FileItems items)
    {
        listed = std::move(items);
        refilter();
    }
    void refilter()
    {
        _shown.clear();
        for (const FileItem &i : listed)
            if (!filterH || i.name.front() != 'h') _shown.push_back(i);
    }

    QWidget *filesWidget() const override { return const_cast<FakeList *>(this); }
    files::FileListKind filesKind() const override { return _kind; }
    std::optional<QString> filesFolder() const override { return folder; }
    std::optional<uint64_t> filesConnection() const override { return connection; }
    app::Openers &filesOpeners() const override { return _controller; }
    QString filesLanguage() const override { return _controller.language(); }
    std::shared_ptr<vault::Host> filesHost() const override { return host; }
    bool filesLocal() const override { return local; }
    const FileItems &filesShown() const override { return _shown; }
    const FileItems &filesListed() const override { return listed; }
    bool filesVisible() const override { return isVisible(); }
    QString menuKeyPrefix() const override { return QStringLiteral("side-files-menu"); }
    void filesRepaint() override { update(); }
    QCoro::Task<void> loadFiles() override
    {
        ++listings;
        QPointer<FakeList> alive(this);
        if (gate) {
            auto opening = qCoro(gate, &Gate::opened);
            co_await std::move(opening);
        }
        if (!alive) co_return;
        if (failListing) throw std::runtime_error("listing failed");
        if (real && folder) {
            const std::optional<QString> asked = folder;
            const std::string path = asked->toStdString();
            auto listing = core::tools::fsList(connection, path);
            FileItems items = co_await std::move(listing);
            if (!alive || folder != asked) co_return;
            setListed(std::move(items));
        }
        filesLoaded();
    }
    void goToFolder(const QString &path) override
    {
        wentTo << path;
        folder = path;
        clearFileSelection();
        if (real) testing_support::awaitTask(loadFiles());
    }
    QCoro::Task<void> guardFiles(std::function<QCoro::Task<void>()> action) override
    {
        ++guards;
        error.reset();
        try {
            auto running = action();
            co_await std::move(running);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    std::vector<files::FileMenuLine> ownLines(const FileItem *item, const FileItems &) override
    {
        if (!item) return {};
        return extraLines;
    }
    void runOwnLine(const QString &value, const FileItem *, const FileItems &) override { ownRun << value; }
    QCoro::Task<bool> transferFiles(files::TransferOrder order) override
    {
        transfers.push_back(order);
        co_return transferResult;
    }
    QCoro::Task<void> createFile(const QString &name) override
    {
        created << name;
        co_return;
    }
    void editFile(const QString &path) override { edited << path; }
    void openFileItem(const FileItem &item) override { opened << QString::fromStdString(item.path); }

private:
    app::AppController &_controller;
    files::FileListKind _kind;
    FileItems _shown;
};

// The newest showing widget with that object name (a dialog that closes fades out for a while).
inline QWidget *shown(const QString &name)
{
    QWidget *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *w : top->findChildren<QWidget *>(name))
            if (w->isVisible()) found = w;
    return found;
}

} // namespace files_test
