#include "zelvik/sftp/SftpOps.h"

#include "zelvik/Implement.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"
#include "zelvik/session/TerminalOps.h"
#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/RemoteRemoval.h"
#include "zelvik/sftp/SftpChannel.h"
#include "zelvik/sftp/SideConnections.h"

#include "core_api/wire/ops/EditOps.h"
#include "core_api/wire/ops/ToolsOps.h"

#include <memory>

namespace zelvik::sftp {

std::optional<std::string> queueOnConnection(uint64_t id, transport::ConnectionTask task)
{
    if (SideConnections::shared().has(id)) {
        if (!SideConnections::shared().runOnConnection(id, std::move(task))) return "the connection is not open yet";
        return std::nullopt;
    }
    if (auto session = session::SessionRegistry::shared().find(id)) {
        if (!session->runOnConnection(std::move(task))) return "this session has no SSH connection to carry files";
        return std::nullopt;
    }
    return "there is no connection " + std::to_string(id);
}

namespace {

namespace ops = wire::ops::tools;

// A side connection whose server stops answering ends within about two minutes.
constexpr uint64_t kKeepaliveSecs = 30;

// Runs `work` with the SFTP channel of the connection `id` names (a side connection, or a
// terminal session's own SSH connection) and answers with its result or its message.
template<class R, class Work> void onConnection(uint64_t id, TypedReply<R> reply, Work work)
{
    auto shared = std::make_shared<TypedReply<R>>(std::move(reply));
    transport::ConnectionTask task = [shared, work](transport::ConnectionScope *scope) {
        if (scope == nullptr) {
            shared->fail("the connection ended");
            return;
        }
        try {
            if constexpr (std::is_void_v<R>) {
                work(SftpChannel::of(*scope));
                shared->ok();
            } else {
                shared->ok(work(SftpChannel::of(*scope)));
            }
        } catch (const std::exception &e) {
            shared->fail(pathToWire(e.what()));
        }
    };
    if (auto error = queueOnConnection(id, std::move(task))) shared->fail(*error);
}

// How long one step of a long operation holds a connection (and a terminal's shell) up.
constexpr auto kSlice = std::chrono::milliseconds(20);

// A deletion on a connection, one step per task: each step queues the next.
struct DeletionSlice {
    std::shared_ptr<TypedReply<void>> reply;
    std::shared_ptr<RemoteRemoval> removal;
    uint64_t id = 0;

    void operator()(transport::ConnectionScope *scope) const
    {
        if (scope == nullptr) {
            reply->fail("the connection ended");
            return;
        }
        try {
            if (removal->step(SftpChannel::of(*scope).client(), Clock::now() + kSlice)) {
                reply->ok();
                return;
            }
        } catch (const std::exception &e) {
            reply->fail(pathToWire(e.what()));
            return;
        }
        if (auto error = queueOnConnection(id, *this)) reply->fail(*error);
    }
};

// Runs `local` when `id` is absent (this machine, on the worker thread that took the call), else
// `remote` on that connection, and answers with the result or the message.
template<class R, class Local, class Remote>
void onMachine(std::optional<uint64_t> id, TypedReply<R> reply, Local local, Remote remote)
{
    if (id) {
        onConnection(*id, std::move(reply), std::move(remote));
        return;
    }
    try {
        if constexpr (std::is_void_v<R>) {
            local();
            reply.ok();
        } else {
            reply.ok(local());
        }
    } catch (const std::exception &e) {
        reply.fail(pathToWire(e.what()));
    }
}

wire::FileItem toWire(wire::FileItem item)
{
    item.name = pathToWire(item.name);
    item.path = pathToWire(item.path);
    return item;
}

std::vector<wire::FileItem> toWire(std::vector<wire::FileItem> items)
{
    for (auto &item : items) item = toWire(std::move(item));
    return items;
}

wire::EditFile toWire(wire::EditFile file)
{
    file.path = pathToWire(file.path);
    file.item = toWire(std::move(file.item));
    return file;
}

} // namespace

void implementSideConnectionOperations(Dispatcher &d)
{
    implement<ops::ConnectionOpen>(d,
                                   [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id,
                                      wire::SshHop &&target, std::vector<wire::SshHop> &&jumps) {
                                       const std::string taken = "the id " + std::to_string(id) + " is already in use";
                                       if (session::SessionRegistry::shared().find(id) ||
                                           SideConnections::shared().has(id)) {
                                           sink.fail(taken);
                                           setup.fail(taken);
                                           return;
                                       }
                                       ssh::SshOpenConfig config;
                                       try {
                                           for (auto &jump : jumps) config.jumps.push_back(session::toHop(jump));
                                           config.hop = session::toHop(target);
                                       } catch (const secretuse::SecretUnavailable &e) {
                                           sink.fail(e.what());
                                           setup.fail(e.what());
                                           return;
                                       }
                                       config.keepaliveSecs = kKeepaliveSecs;
                                       if (!SideConnections::shared().open(id, std::move(config), std::move(sink))) {
                                           setup.fail(taken);
                                           return;
                                       }
                                       setup.ok();
                                   });
    implement<ops::ConnectionClose>(d, [](TypedReply<void> reply, uint64_t id) {
        // Closing a connection that already ended (the server went) is no error.
        SideConnections::shared().close(id);
        reply.ok();
    });
    // Paths cross as the app's strings (see pathToWire) and are bytes from here on.
    implement<ops::FsHome>(d, [](TypedReply<std::string> reply, std::optional<uint64_t> id) {
        onMachine(
            id, std::move(reply), [] { return pathToWire(localHome()); },
            [](SftpChannel &c) { return pathToWire(c.home()); });
    });
    implement<ops::FsList>(
        d, [](TypedReply<std::vector<wire::FileItem>> reply, std::optional<uint64_t> id, std::string &&text) {
            const std::string path = pathFromWire(text);
            onMachine(
                id, std::move(reply), [path] { return toWire(listLocalFolder(path)); },
                [path](SftpChannel &c) { return toWire(c.list(path)); });
        });
    implement<ops::FsMkdir>(d, [](TypedReply<void> reply, std::optional<uint64_t> id, std::string &&text) {
        const std::string path = pathFromWire(text);
        onMachine(
            id, std::move(reply), [path] { makeLocalFolder(path); }, [path](SftpChannel &c) { c.makeFolder(path); });
    });
    implement<ops::FsRename>(
        d, [](TypedReply<void> reply, std::optional<uint64_t> id, std::string &&fromText, std::string &&toText) {
            const std::string from = pathFromWire(fromText);
            const std::string to = pathFromWire(toText);
            onMachine(
                id, std::move(reply), [from, to] { renameLocal(from, to); },
                [from, to](SftpChannel &c) { c.rename(from, to); });
        });
    implement<ops::FsDelete>(d, [](TypedReply<void> reply, std::optional<uint64_t> id, std::string &&text) {
        const std::string path = pathFromWire(text);
        if (!id) {
            try {
                deleteLocal(path);
                reply.ok();
            } catch (const std::exception &e) {
                reply.fail(pathToWire(e.what()));
            }
            return;
        }
        // A large tree goes in steps, so that a terminal's shell keeps answering meanwhile.
        DeletionSlice slice{std::make_shared<TypedReply<void>>(std::move(reply)), std::make_shared<RemoteRemoval>(path),
                            *id};
        if (auto error = queueOnConnection(*id, slice)) slice.reply->fail(*error);
    });
    implement<ops::FsChmod>(d,
                            [](TypedReply<void> reply, std::optional<uint64_t> id, std::string &&text, uint32_t mode) {
                                const std::string path = pathFromWire(text);
                                onMachine(
                                    id, std::move(reply), [path, mode] { changeLocalMode(path, mode); },
                                    [path, mode](SftpChannel &c) { c.changeMode(path, mode); });
                            });
    implement<ops::FsChown>(d,
                            [](TypedReply<void> reply, std::optional<uint64_t> id, std::string &&text,
                               std::optional<uint32_t> uid, std::optional<uint32_t> gid) {
                                const std::string path = pathFromWire(text);
                                onMachine(
                                    id, std::move(reply), [path, uid, gid] { changeLocalOwner(path, uid, gid); },
                                    [path, uid, gid](SftpChannel &c) { c.changeOwner(path, uid, gid); });
                            });
    implement<ops::FsReadText>(
        d, [](TypedReply<std::string> reply, std::optional<uint64_t> id, std::string &&text, uint64_t maxBytes) {
            const std::string path = pathFromWire(text);
            onMachine(
                id, std::move(reply), [path, maxBytes] { return readLocalText(path, maxBytes); },
                [path, maxBytes](SftpChannel &c) { return c.readText(path, maxBytes); });
        });
    implement<wire::ops::edit::FsCreateFile>(
        d, [](TypedReply<wire::EditFile> reply, std::optional<uint64_t> id, std::string &&text) {
            const std::string path = pathFromWire(text);
            onMachine(
                id, std::move(reply), [path] { return toWire(createLocalFile(path)); },
                [path](SftpChannel &c) { return toWire(c.createFile(path)); });
        });
}

} // namespace zelvik::sftp
