#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace app {
class ToolConnection;
class ToolConnections;
} // namespace app
namespace vault {
class Host;
}

namespace mobile {
class FittedSheet;
class PhoneButton;
} // namespace mobile

namespace mobile::files {

// What the caller of the destination sheet holds of the side connection to the chosen host: the
// connection itself (its id is what file operations and transfers take) and closing it.
class DestinationLink {
public:
    virtual ~DestinationLink() = default;
    virtual std::shared_ptr<app::ToolConnection> connection() const = 0;
    uint64_t id() const;
    // Closes the side connection; a second call does nothing.
    virtual QCoro::Task<void> close() = 0;
};

// The one link: a side connection opened for browsing a destination.
class ToolLink final : public DestinationLink {
public:
    explicit ToolLink(std::shared_ptr<app::ToolConnection> connection) : _connection(std::move(connection)) { }
    std::shared_ptr<app::ToolConnection> connection() const override { return _connection; }
    QCoro::Task<void> close() override;
    bool closed() const { return _closed; }
    // The home folder of the connection's user.
    QCoro::Task<QString> home() const;
    // The full paths of the folder's subfolders, in the order listed.
    QCoro::Task<QStringList> folders(QString path) const;

private:
    std::shared_ptr<app::ToolConnection> _connection;
    bool _closed = false;
};

// The chosen place: a host, the link to it (owned by the caller from now on) and a folder there.
struct Destination {
    std::shared_ptr<vault::Host> host;
    std::shared_ptr<DestinationLink> link;
    QString path;
};

// Asks where items of the source host go: a server (this one or another SSH server of the vaults),
// then a folder walked down to from the home folder over a side connection of its own. None when
// the user cancelled or dismissed the sheet.
QCoro::Task<std::optional<Destination>> chooseDestinationPhone(QWidget *context, app::ToolConnections &connections,
                                                               std::shared_ptr<vault::Host> source, bool move,
                                                               QString subject);

namespace copy_to {

struct Flow;
struct Shared;

// The first page: the source host and the other candidate servers.
class ServersPage final : public QWidget {
    Q_OBJECT

public:
    explicit ServersPage(std::shared_ptr<Flow> flow, QWidget *parent = nullptr);
    // The hosts offered under "Servers": SSH, with an address, not the source; by title.
    static std::vector<std::shared_ptr<vault::Host>> candidates(app::ToolConnections &connections,
                                                                const vault::Host &source);

private:
    QWidget *hostRow(const std::shared_ptr<vault::Host> &host);
    std::shared_ptr<Flow> _flow;
};

// One folder of a host: the first page of a server opens the side connection and shows the home
// folder; deeper pages borrow it.
class FolderPicker final : public QWidget {
    Q_OBJECT

public:
    FolderPicker(std::shared_ptr<Flow> flow, std::shared_ptr<vault::Host> host, std::optional<QString> path,
                 std::shared_ptr<Shared> shared, QWidget *parent = nullptr);
    ~FolderPicker() override;

    const std::optional<QString> &path() const { return _path; }
    const std::optional<QStringList> &subfolders() const { return _folders; }
    const std::optional<QString> &error() const { return _error; }
    PhoneButton *hereButton() const { return _here; }
    // Pushes the page of a subfolder with this page's connection (what tapping its row does).
    FolderPicker *pushFolder(const QString &path);

private:
    QCoro::Task<void> load();
    void redraw();
    void choose();

    std::shared_ptr<Flow> _flow;
    std::shared_ptr<vault::Host> _host;
    std::shared_ptr<Shared> _shared;
    bool _first;
    std::optional<QString> _path;
    std::optional<QStringList> _folders;
    std::optional<QString> _error;
    QWidget *_title = nullptr;
    QWidget *_body = nullptr;
    PhoneButton *_here = nullptr;
};

} // namespace copy_to

} // namespace mobile::files
