#include "zelvik/edit/EditOps.h"

#include "zelvik/Implement.h"
#include "zelvik/edit/FileHistoryStore.h"
#include "zelvik/edit/RemoteEdit.h"
#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/SftpChannel.h"
#include "zelvik/sftp/SftpOps.h"
#include "zelvik/transport/ssh/ServerKey.h"
#include "zelvik/vault/SealedStoreFile.h"

#include "core_api/wire/ops/EditOps.h"

#include <memory>

namespace zelvik::edit {

namespace {

namespace ops = wire::ops::edit;

vault::OpenedStore<FileHistoryStore> &openStore()
{
    // Never destroyed: worker threads may still use it while the process exits.
    static auto *store = new vault::OpenedStore<FileHistoryStore>("the file history");
    return *store;
}

// The server a connection reached, by its host key's fingerprint (the same through any route);
// empty when the session shows none.
std::string serverOf(transport::ConnectionScope &scope)
{
    try {
        return ssh::ServerKey::of(scope.session).fingerprint;
    } catch (const std::exception &) {
        return {};
    }
}

// Runs `work` with the SFTP client of the connection `id` and the server's identity, and answers
// with its result or its message (paths and messages as the app's strings carry them).
template<class R, class Work> void onConnection(std::optional<uint64_t> id, TypedReply<R> reply, Work work)
{
    if (!id) {
        reply.fail("files of this computer are not edited here: open them with an editor of this computer");
        return;
    }
    auto shared = std::make_shared<TypedReply<R>>(std::move(reply));
    transport::ConnectionTask task = [shared, work](transport::ConnectionScope *scope) {
        if (scope == nullptr) {
            shared->fail("the connection ended");
            return;
        }
        try {
            shared->ok(work(sftp::SftpChannel::of(*scope).client(), serverOf(*scope)));
        } catch (const std::exception &e) {
            shared->fail(sftp::pathToWire(e.what()));
        }
    };
    if (auto error = sftp::queueOnConnection(*id, std::move(task))) shared->fail(*error);
}

wire::FileItem toWire(wire::FileItem item)
{
    item.name = sftp::pathToWire(item.name);
    item.path = sftp::pathToWire(item.path);
    return item;
}

wire::EditFile toWire(wire::EditFile file)
{
    file.path = sftp::pathToWire(file.path);
    file.item = toWire(std::move(file.item));
    return file;
}

wire::EditOpen toWire(wire::EditOpen open)
{
    if (auto *o = std::get_if<wire::EditOpenOpened>(&open)) o->field0 = toWire(std::move(o->field0));
    if (auto *t = std::get_if<wire::EditOpenTooLarge>(&open)) t->path = sftp::pathToWire(t->path);
    if (auto *n = std::get_if<wire::EditOpenNotAFile>(&open)) n->path = sftp::pathToWire(n->path);
    return open;
}

wire::EditSave toWire(wire::EditSave save)
{
    if (auto *s = std::get_if<wire::EditSaveSaved>(&save)) s->item = toWire(std::move(s->item));
    if (auto *c = std::get_if<wire::EditSaveChanged>(&save); c && c->current)
        c->current = toWire(std::move(*c->current));
    if (auto *f = std::get_if<wire::EditSaveFolderNotWritable>(&save); f && f->item)
        f->item = toWire(std::move(*f->item));
    return save;
}

} // namespace

void implementEditOperations(Dispatcher &d)
{
    implement<ops::FsEditOpen>(
        d, [](TypedReply<wire::EditOpen> reply, std::optional<uint64_t> id, std::string &&text, uint64_t limit) {
            const std::string path = sftp::pathFromWire(text);
            onConnection(id, std::move(reply), [path, limit](sftp::SftpClient &c, const std::string &server) {
                return toWire(openForEdit(c, server, path, limit));
            });
        });
    implement<ops::FsEditSave>(
        d,
        [](TypedReply<wire::EditSave> reply, std::optional<uint64_t> id, std::string &&text,
           std::vector<uint8_t> &&content, std::optional<wire::EditStamp> &&expected, uint8_t way, uint64_t limit) {
            if (way > uint8_t(wire::SaveWay::InPlace)) {
                reply.fail("unknown way of saving: " + std::to_string(way));
                return;
            }
            const std::string path = sftp::pathFromWire(text);
            auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(content));
            onConnection(id, std::move(reply),
                         [path, bytes, expected, way, limit](sftp::SftpClient &c, const std::string &server) {
                             return toWire(saveEdited(c, server, path, *bytes, expected, wire::SaveWay(way), limit));
                         });
        });

    implement<ops::FileHistoryInit>(
        d, [](TypedReply<void> reply, const std::string &folder, const std::vector<uint8_t> &keyRef) {
            answerFrom(reply, [&] { openStore().open(folder, keyRef); });
        });
    implement<ops::FileHistoryAdd>(
        d,
        [](TypedReply<wire::FileVersionItem> reply, const std::string &serverId, const std::string &serverLabel,
           const std::string &path, const std::vector<uint8_t> &content, int64_t savedAt,
           const wire::FileHistoryLimits &limits) {
            answerFrom(reply,
                       [&] { return openStore().get()->add(serverId, serverLabel, path, content, savedAt, limits); });
        });
    implement<ops::FileHistoryList>(d,
                                    [](TypedReply<std::vector<wire::FileVersionItem>> reply,
                                       const std::optional<std::string> &serverId,
                                       const std::optional<std::string> &path) {
                                        answerFrom(reply, [&] { return openStore().get()->list(serverId, path); });
                                    });
    implement<ops::FileHistoryRead>(d, [](TypedReply<std::vector<uint8_t>> reply, const std::string &versionId) {
        answerFrom(reply, [&] { return openStore().get()->read(versionId); });
    });
    implement<ops::FileHistoryEnforce>(d,
                                       [](TypedReply<void> reply, int64_t now, const wire::FileHistoryLimits &limits) {
                                           answerFrom(reply, [&] { openStore().get()->enforce(now, limits); });
                                       });
    implement<ops::FileHistoryUsedBytes>(
        d, [](TypedReply<uint64_t> reply) { answerFrom(reply, [] { return openStore().get()->usedBytes(); }); });
    implement<ops::FileHistoryClear>(
        d, [](TypedReply<void> reply) { answerFrom(reply, [] { openStore().get()->clear(); }); });
}

} // namespace zelvik::edit
