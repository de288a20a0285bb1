#include "zelvik/sftp/Transfer.h"

#include "zelvik/sftp/FileLists.h"

#include <cinttypes>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace zelvik::sftp {

using Clock = std::chrono::steady_clock;

namespace {

// How long one piece of copying holds the thread it runs on: a terminal session's connection
// serves its shell between two pieces.
constexpr auto kSlice = std::chrono::milliseconds(20);
// Progress reports at most this often (and at the start and the end).
constexpr auto kProgressEvery = std::chrono::milliseconds(100);
// Between two servers: what one piece reads while the other side writes the previous one.
constexpr size_t kRelayBytes = 4u << 20;
// Deeper folders than this are reported instead of followed.
constexpr unsigned kMaxDepth = 256;
// A merged destination folder is listed once instead of asking for each name.
constexpr size_t kListAbove = 8;
// Files up to this size go to a server many at once, in batches of at most so many files and
// bytes (read into memory first).
constexpr uint64_t kSmallFile = 64u << 10;
constexpr size_t kSmallBatch = 512;
constexpr uint64_t kSmallBatchBytes = 16u << 20;

// A name a server (or a caller) gave that cannot name an entry of a folder.
bool usableName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
        name.find('\0') == std::string::npos;
}

// The last component of a source path given by the caller.
std::string lastName(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reasonOf(const std::exception &e) { return e.what(); }

} // namespace

std::string normalPath(const std::string &path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const auto &p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool isWithin(const std::string &path, const std::string &folder)
{
    const std::string p = normalPath(path);
    const std::string f = normalPath(folder);
    if (f == "/") return true;
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

std::string keptName(const std::string &name, bool isFolder, unsigned n)
{
    const std::string number = " " + std::to_string(n);
    const size_t dot = name.rfind('.');
    if (isFolder || dot == std::string::npos || dot == 0) return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

std::string shownText(std::string_view bytes) { return pathToWire(bytes); }

namespace {

// A copy keeps its source's modification time. A machine that refuses to set it still has the
// whole file, so only a lost connection stops the transfer.
void keepModified(FileSide &side, const std::string &path, const Node &source)
{
    if (!source.modified || source.kind != NodeKind::File) return;
    try {
        side.setModified(path, *source.modified);
    } catch (const LostConnection &) {
        throw;
    } catch (const std::exception &) { }
}

} // namespace

struct Transfer::Item {
    std::string name;    // the name at the destination, raw bytes
    std::string path;    // on the source machine
    std::string shown;   // for failures: the name below the source given, as UTF-8
    Node node;           // File or Folder; Other when it cannot be copied
    std::string problem; // why it cannot be copied
    std::vector<Item> children;
    uint64_t files = 0; // files in it, 1 for a file
    uint64_t bytes = 0;
};

Transfer::Transfer(TransferRequest request, Sink sink, Hooks hooks)
    : _request(std::move(request)), _sink(std::move(sink)), _hooks(std::move(hooks))
{ }

void Transfer::cancel()
{
    std::lock_guard lock(_mutex);
    _cancelled = true;
    _answered.notify_all();
}

bool Transfer::answer(uint64_t requestId, uint8_t answer, bool applyToAll)
{
    std::lock_guard lock(_mutex);
    if (requestId == 0 || requestId != _questionId || _answer) return false;
    const uint8_t known = answer <= uint8_t(wire::ConflictAnswer::Stop) ? answer : uint8_t(wire::ConflictAnswer::Stop);
    _answer = known;
    if (applyToAll) _answerForAll = known;
    _answered.notify_all();
    return true;
}

void Transfer::checkCancelled() const
{
    if (_cancelled) throw Cancelled{};
}

bool Transfer::sameMachine() const { return _request.source == _request.destination; }

void Transfer::run()
{
    bool cancelled = false;
    try {
        runSteps();
    } catch (const SetupError &e) {
        _sink.fail(e.what());
        _sink.close();
        if (_hooks.finished) _hooks.finished(_request.id);
        return;
    } catch (const Cancelled &) {
        cancelled = true;
    } catch (const LostConnection &e) {
        _sink.send(wire::TransferEventFailed{std::string("The transfer stopped: ") + e.what() + "."});
        _sink.close();
        if (_hooks.finished) _hooks.finished(_request.id);
        return;
    } catch (const std::exception &e) {
        _sink.send(wire::TransferEventFailed{shownText(e.what())});
        _sink.close();
        if (_hooks.finished) _hooks.finished(_request.id);
        return;
    }
    progress(true);
    _sink.send(wire::TransferEventDone{_filesCopied, _filesSkipped, _sourcesRemoved, _failures, cancelled});
    _sink.close();
    if (_hooks.finished) _hooks.finished(_request.id);
}

void Transfer::runSteps()
{
    try {
        _from = _request.source ? remoteSide(*_request.source) : localSide();
        if (sameMachine() && _request.source) {
            // One connection, one thread: both ends of the copy go through the same side.
            _to.reset();
        } else {
            _to = _request.destination ? remoteSide(*_request.destination) : localSide();
        }
    } catch (const std::exception &e) {
        throw SetupError(shownText(e.what()));
    }
    FileSide &to = _to ? *_to : *_from;
    const std::string &folder = _request.destinationFolder;
    if (folder.empty() || folder.front() != '/') throw SetupError(shownText(folder) + ": not an absolute path");
    if (_request.sources.empty()) throw SetupError("nothing to transfer");
    if (sameMachine()) {
        for (const auto &source : _request.sources) {
            if (isWithin(folder, source))
                throw SetupError(shownText(lastName(source)) + ": a folder cannot be copied or moved into itself");
        }
    }
    Node target;
    try {
        to.run([&] { target = to.stat(folder); });
    } catch (const LostConnection &) {
        throw;
    } catch (const std::exception &e) {
        throw SetupError(shownText(folder) + ": " + shownText(e.what()));
    }
    if (target.kind != NodeKind::Folder) throw SetupError(shownText(folder) + ": no such folder");

    // Everything is counted first, so that the progress has its totals from the start.
    std::vector<Item> items;
    for (const auto &source : _request.sources) {
        checkCancelled();
        Item item;
        item.path = source;
        item.name = lastName(source);
        item.shown = shownText(item.name);
        if (source.empty() || source.front() != '/') item.problem = "not an absolute path";
        else if (!usableName(item.name)) item.problem = "cannot be copied as a whole";
        if (item.problem.empty()) {
            try {
                _from->run([&] { item.node = _from->stat(source); });
                if (item.node.kind == NodeKind::Missing) item.problem = "no such file or folder";
                else if (item.node.kind == NodeKind::Folder) scan(*_from, item, 0);
                else if (item.node.kind != NodeKind::File) item.problem = "not a file or folder";
            } catch (const LostConnection &) {
                throw;
            } catch (const std::exception &e) {
                item.problem = reasonOf(e);
            }
        }
        if (item.node.kind == NodeKind::File) {
            item.files = 1;
            item.bytes = item.node.size;
        }
        if (item.files == 0 && item.problem.empty() == false) item.files = 1;
        _filesTotal += item.files;
        _bytesTotal += item.bytes;
        items.push_back(std::move(item));
    }
    progress(true);
    for (auto &item : items) place(item, folder, false, true);
}

void Transfer::scan(FileSide &side, Item &folder, unsigned depth)
{
    if (depth > kMaxDepth) {
        folder.problem = "folders nested too deeply";
        folder.files = 1;
        return;
    }
    std::vector<ListedNode> listed;
    try {
        side.run([&] { listed = side.list(folder.path); });
    } catch (const LostConnection &) {
        throw;
    } catch (const std::exception &e) {
        folder.problem = reasonOf(e);
        folder.files = 1;
        return;
    }
    for (auto &entry : listed) {
        checkCancelled();
        Item child;
        child.name = std::move(entry.name);
        child.shown = folder.shown + "/" + shownText(child.name);
        if (!usableName(child.name)) {
            // A server's listing may hold anything; such a name never reaches a path.
            fail(folder, "the listing holds an unusable name");
            continue;
        }
        child.path = childPath(folder.path, child.name);
        child.node = entry.node;
        if (child.node.kind == NodeKind::Link) {
            // A link inside a folder brings the file it points at; links to folders are left
            // alone, so that no loop of links is followed.
            try {
                Node pointed;
                side.run([&] { pointed = side.stat(child.path); });
                if (pointed.kind == NodeKind::File) child.node = pointed;
                else child.node.kind = NodeKind::Other;
            } catch (const LostConnection &) {
                throw;
            } catch (const std::exception &) {
                child.node.kind = NodeKind::Other;
            }
        }
        if (child.node.kind == NodeKind::Folder) {
            scan(side, child, depth + 1);
        } else {
            child.files = 1;
            if (child.node.kind == NodeKind::File) child.bytes = child.node.size;
        }
        folder.files += child.files;
        folder.bytes += child.bytes;
        folder.children.push_back(std::move(child));
    }
}

void Transfer::fail(const Item &item, const std::string &why)
{
    _failures.push_back(item.shown + ": " + shownText(why));
}

void Transfer::skipAll(const Item &item)
{
    _filesSkipped += item.files;
    _filesDone += item.files;
    _bytesDone += item.bytes;
}

uint8_t Transfer::ask(const Item &item, const Node &existing)
{
    if (_answerForAll) return *_answerForAll;
    const uint64_t question = _hooks.openQuestion(weak_from_this());
    {
        std::lock_guard lock(_mutex);
        _questionId = question;
        _answer.reset();
    }
    progress(true);
    const bool heard = _sink.send(
        wire::TransferEventConflict{question, shownText(item.name), item.node.size, existing.size});
    std::optional<uint8_t> answer;
    {
        std::unique_lock lock(_mutex);
        // Nobody listens any more: nobody can answer either.
        if (heard) _answered.wait(lock, [&] { return _answer.has_value() || _cancelled.load(); });
        answer = _answer;
        _questionId = 0;
    }
    _hooks.closeQuestion(question);
    if (!answer || *answer == uint8_t(wire::ConflictAnswer::Stop)) throw Cancelled{};
    return *answer;
}

void Transfer::place(Item &item, const std::string &folder, bool folderIsNew, bool top)
{
    checkCancelled();
    _current = item.path;
    progress(false);
    FileSide &to = _to ? *_to : *_from;
    if (!item.problem.empty()) {
        fail(item, item.problem);
        _filesDone += item.files;
        _bytesDone += item.bytes;
        return;
    }
    if (item.node.kind == NodeKind::Other) {
        skipAll(item);
        return;
    }
    const bool isFolder = item.node.kind == NodeKind::Folder;
    std::string target = childPath(folder, item.name);
    const bool samePlace = sameMachine() && normalPath(target) == normalPath(item.path);
    if (samePlace && _request.move) {
        skipAll(item); // it is where it should go
        return;
    }
    // A name the destination cannot look up fails this item alone.
    auto failed = [&](const std::exception &e) {
        fail(item, reasonOf(e));
        _filesDone += item.files;
        _bytesDone += item.bytes;
    };
    Node existing;
    try {
        if (!folderIsNew) to.run([&] { existing = to.lstat(target); });
    } catch (const LostConnection &) {
        throw;
    } catch (const std::exception &e) {
        failed(e);
        return;
    }
    bool replace = false;
    bool fresh = existing.kind == NodeKind::Missing;
    if (existing.kind != NodeKind::Missing && !(isFolder && existing.kind == NodeKind::Folder && !samePlace)) {
        switch (ask(item, existing)) {
        case uint8_t(wire::ConflictAnswer::Skip):
            skipAll(item);
            return;
        case uint8_t(wire::ConflictAnswer::Replace):
            if (samePlace) {
                skipAll(item); // the file replaces itself: nothing to do
                return;
            }
            if (existing.kind == NodeKind::Folder) {
                fail(item, "a folder of that name is in the way");
                _filesDone += item.files;
                _bytesDone += item.bytes;
                return;
            }
            if (isFolder) {
                // The file or link in the way goes (a link itself, never what it points at).
                try {
                    to.run([&] { to.removeFile(target); });
                } catch (const LostConnection &) {
                    throw;
                } catch (const std::exception &e) {
                    failed(e);
                    return;
                }
                fresh = true;
            } else {
                replace = true;
            }
            break;
        default: { // keep both
            std::string name;
            try {
                for (unsigned n = 2;; ++n) {
                    checkCancelled();
                    name = keptName(item.name, isFolder, n);
                    Node there;
                    const std::string candidate = childPath(folder, name);
                    to.run([&] { there = to.lstat(candidate); });
                    if (there.kind == NodeKind::Missing) break;
                }
            } catch (const LostConnection &) {
                throw;
            } catch (const std::exception &e) {
                failed(e);
                return;
            }
            target = childPath(folder, name);
            fresh = true;
            break;
        }
        }
    }

    bool complete = false;
    bool removed = false;
    if (_request.move && sameMachine() && _renameWorks && (fresh || replace)) {
        // Within one machine a move is a rename when the file system allows it.
        bool renamed = false;
        try {
            to.run([&] { renamed = to.rename(item.path, target, replace); });
        } catch (const LostConnection &) {
            throw;
        } catch (const std::exception &) {
            renamed = false; // copied below, which reports what is wrong
        }
        // Another file system (or a server that cannot): every later move is a copy too.
        if (!renamed) _renameWorks = false;
        if (renamed) {
            _filesCopied += item.files;
            _filesDone += item.files;
            _bytesDone += item.bytes;
            if (top) ++_sourcesRemoved;
            return;
        }
    }
    if (isFolder) {
        complete = copyFolder(item, target, fresh);
    } else {
        const uint64_t bytesBefore = _bytesDone;
        try {
            copyFile(item, folder, target, replace);
            ++_filesCopied;
            complete = true;
        } catch (const Cancelled &) {
            throw;
        } catch (const LostConnection &) {
            throw;
        } catch (const std::exception &e) {
            fail(item, reasonOf(e));
        }
        ++_filesDone;
        _bytesDone = bytesBefore + item.bytes;
    }
    if (complete && _request.move) removed = removeSource(item);
    if (removed && top) ++_sourcesRemoved;
}

bool Transfer::copyFolder(Item &item, const std::string &target, bool fresh)
{
    FileSide &to = _to ? *_to : *_from;
    if (fresh) {
        try {
            // Writable for us while it fills, whatever the source's bits say.
            to.run([&] { to.makeFolder(target, (item.node.mode & 07777) | 0700); });
        } catch (const LostConnection &) {
            throw;
        } catch (const std::exception &e) {
            fail(item, reasonOf(e));
            _filesDone += item.files;
            _bytesDone += item.bytes;
            return false;
        }
    }
    std::unordered_map<std::string, Node> there;
    bool listed = false;
    if (!fresh && item.children.size() > kListAbove) {
        try {
            std::vector<ListedNode> entries;
            to.run([&] { entries = to.list(target); });
            for (auto &e : entries) there.emplace(std::move(e.name), e.node);
            listed = true;
        } catch (const LostConnection &) {
            throw;
        } catch (const std::exception &) {
            listed = false; // each name is looked up instead
        }
    }
    bool complete = true;
    const uint64_t failuresBefore = _failures.size();
    const uint64_t skippedBefore = _filesSkipped;
    std::vector<bool> placed(item.children.size());
    // Small files into a new folder on a server go many at once.
    if (fresh && _request.destination && _from->readsByPulling()) sendSmallFiles(item, target, placed);
    // And from a server to this computer, into names known to be free.
    if (_request.source && !_request.destination && (fresh || listed)) {
        receiveSmallFiles(item, target, placed,
                          [&](const Item &child) { return fresh || there.find(child.name) == there.end(); });
    }
    for (size_t i = 0; i < item.children.size(); ++i) {
        if (placed[i]) continue;
        Item &child = item.children[i];
        const bool known = fresh || (listed && there.find(child.name) == there.end());
        place(child, target, known, false);
    }
    complete = _failures.size() == failuresBefore && _filesSkipped == skippedBefore;
    return complete;
}

std::string Transfer::tempName(const std::string &folder)
{
    char tag[64];
    std::snprintf(tag, sizeof tag, ".quorvane-%" PRIx64 "-%u.part", _request.id, ++_tempCounter);
    return childPath(folder, tag);
}

void Transfer::sendSmallFiles(Item &folder, const std::string &target, std::vector<bool> &placed)
{
    FileSide &to = _to ? *_to : *_from;
    size_t at = 0;
    while (at < folder.children.size()) {
        checkCancelled();
        // One batch: its contents are read here first, so it is bounded.
        std::vector<SmallFile> batch;
        std::vector<size_t> which;
        uint64_t batchBytes = 0;
        for (; at < folder.children.size() && batch.size() < kSmallBatch && batchBytes < kSmallBatchBytes; ++at) {
            Item &child = folder.children[at];
            if (!child.problem.empty() || child.node.kind != NodeKind::File || child.node.size > kSmallFile) continue;
            std::string bytes;
            try {
                auto input = _from->openInput(child.path);
                char buffer[16384];
                while (bytes.size() <= kSmallFile) {
                    const size_t n = input->read(buffer, sizeof buffer);
                    if (n == 0) break;
                    bytes.append(buffer, n);
                }
                input->close();
            } catch (const std::exception &e) {
                fail(child, reasonOf(e));
                ++_filesDone;
                _bytesDone += child.bytes;
                placed[at] = true;
                continue;
            }
            if (bytes.size() > kSmallFile) continue; // it grew: copied on its own
            batchBytes += bytes.size();
            SmallFile file;
            file.temp = tempName(target);
            file.target = childPath(target, child.name);
            file.mode = (child.node.mode & 0777) | 0600;
            file.modified = child.node.modified;
            file.bytes = std::move(bytes);
            batch.push_back(std::move(file));
            which.push_back(at);
        }
        if (batch.empty()) continue;
        std::unique_ptr<FileJob> job;
        to.run([&] { job = to.writeSmallFiles(batch); });
        if (!job) return;
        try {
            bool complete = false;
            while (!complete) {
                checkCancelled();
                const auto until = Clock::now() + kSlice;
                to.run([&] { complete = job->step(until, UINT64_MAX); });
                progress(false);
            }
            to.run([&] { job.reset(); });
        } catch (...) {
            try {
                to.run([&] {
                    job->abandon();
                    job.reset();
                });
            } catch (...) { }
            throw;
        }
        for (size_t k = 0; k < batch.size(); ++k) {
            Item &child = folder.children[which[k]];
            placed[which[k]] = true;
            ++_filesDone;
            _bytesDone += child.bytes;
            _current = child.path;
            if (!batch[k].placed) {
                fail(child, batch[k].error);
                continue;
            }
            ++_filesCopied;
            if (_request.move) removeSource(child);
        }
    }
}

void Transfer::receiveSmallFiles(Item &folder, const std::string &target, std::vector<bool> &placed,
                                 const std::function<bool(const Item &)> &free)
{
    FileSide &to = _to ? *_to : *_from;
    size_t at = 0;
    while (at < folder.children.size()) {
        checkCancelled();
        std::vector<SmallRead> batch;
        std::vector<size_t> which;
        uint64_t batchBytes = 0;
        for (; at < folder.children.size() && batch.size() < kSmallBatch && batchBytes < kSmallBatchBytes; ++at) {
            const Item &child = folder.children[at];
            if (!child.problem.empty() || child.node.kind != NodeKind::File || child.node.size > kSmallFile ||
                !free(child))
                continue;
            SmallRead file;
            file.path = child.path;
            file.size = child.node.size;
            batchBytes += file.size;
            batch.push_back(std::move(file));
            which.push_back(at);
        }
        if (batch.empty()) continue;
        std::unique_ptr<FileJob> job;
        _from->run([&] { job = _from->readSmallFiles(batch); });
        if (!job) return;
        try {
            bool complete = false;
            while (!complete) {
                checkCancelled();
                const auto until = Clock::now() + kSlice;
                _from->run([&] { complete = job->step(until, UINT64_MAX); });
                progress(false);
            }
            _from->run([&] { job.reset(); });
        } catch (...) {
            try {
                _from->run([&] {
                    job->abandon();
                    job.reset();
                });
            } catch (...) { }
            throw;
        }
        for (size_t k = 0; k < batch.size(); ++k) {
            Item &child = folder.children[which[k]];
            if (!batch[k].read && batch[k].error.empty()) continue; // changed meanwhile: copied on its own
            placed[which[k]] = true;
            ++_filesDone;
            _bytesDone += child.bytes;
            _current = child.path;
            if (!batch[k].read) {
                fail(child, batch[k].error);
                continue;
            }
            const std::string temp = tempName(target);
            bool created = false;
            try {
                auto output = to.createOutput(temp, (child.node.mode & 0777) | 0600);
                created = true;
                try {
                    output->write(batch[k].bytes);
                    output->finish();
                } catch (...) {
                    output->abandon();
                    throw;
                }
                keepModified(to, temp, child.node);
                if (!to.rename(temp, childPath(target, child.name), false))
                    throw std::runtime_error("could not be put in place");
            } catch (const std::exception &e) {
                if (created) {
                    try {
                        to.removeFile(temp);
                    } catch (...) { }
                }
                fail(child, reasonOf(e));
                continue;
            }
            ++_filesCopied;
            if (_request.move) removeSource(child);
        }
    }
}

bool Transfer::removeSource(const Item &item)
{
    // A folder's files went one by one as they were copied; what is left is empty folders.
    try {
        _from->run([&] {
            if (item.node.kind == NodeKind::Folder) _from->removeFolder(item.path);
            else _from->removeFile(item.path);
        });
        return true;
    } catch (const LostConnection &) {
        throw;
    } catch (const std::exception &e) {
        fail(item, std::string("copied, but the source could not be removed: ") + e.what());
        return false;
    }
}

// What one file's copy holds while it runs.
struct Transfer::Copy {
    std::unique_ptr<FileInput> input;
    std::unique_ptr<FileOutput> output;
    std::unique_ptr<FileJob> job;
    std::vector<std::string> relay; // read, not yet written
    bool created = false;           // the temporary file exists
};

void Transfer::copyFile(const Item &item, const std::string &folder, const std::string &target, bool replace)
{
    const std::string temp = tempName(folder);
    const uint32_t mode = (item.node.mode & 0777) | 0600;
    if (_to && _request.source && _request.destination) {
        copyBetweenServers(item, temp, target, mode, replace);
        return;
    }
    FileSide &to = _to ? *_to : *_from;
    // The server's thread, when there is a server, moves both ends.
    const bool pull = _from->readsByPulling();
    FileSide &worker = pull ? to : *_from;
    // This computer's file takes the bytes straight from the reading job.
    const bool direct = !pull && to.readsByPulling();
    Copy c;
    auto cleanUp = [&] {
        // On the side that holds each piece; a side whose connection went cannot be cleaned.
        try {
            worker.run([&] {
                if (c.job) c.job->abandon();
            });
        } catch (...) { }
        try {
            to.run([&] {
                if (c.output) c.output->abandon();
                if (c.created) to.removeFile(temp);
            });
        } catch (...) { }
        if (c.input) c.input->close();
    };
    try {
        // Opening goes with the first slice: a small file is one task on the server's thread.
        auto open = [&] {
            if (pull) {
                c.job = to.writeFrom(temp, mode, [this, &c](char *into, size_t max) -> size_t {
                    if (_cancelled) throw Cancelled{};
                    const size_t n = c.input->read(into, max);
                    _bytesDone += n;
                    return n;
                });
                c.created = true;
                return;
            }
            c.output = to.createOutput(temp, mode);
            c.created = true;
            ByteSink sink;
            if (direct) {
                sink = [this, &c](std::string_view bytes) {
                    c.output->write(bytes);
                    _bytesDone += bytes.size();
                };
            } else {
                // One server to itself: the reading job must not wait on the writes.
                sink = [&c](std::string_view bytes) { c.relay.emplace_back(bytes); };
            }
            c.job = _from->readInto(item.path, item.node.size, std::move(sink));
        };
        if (pull) c.input = _from->openInput(item.path);
        bool complete = false;
        while (!complete) {
            checkCancelled();
            const auto until = Clock::now() + kSlice;
            worker.run([&] {
                if (!c.job) open();
                complete = c.job->step(until, pull || direct ? UINT64_MAX : kRelayBytes);
                for (const auto &piece : c.relay) {
                    c.output->write(piece);
                    _bytesDone += piece.size();
                }
                c.relay.clear();
                if (!complete) return;
                c.job.reset();
                if (c.output) {
                    c.output->finish();
                    c.output.reset();
                }
                keepModified(to, temp, item.node);
                if (!to.rename(temp, target, replace)) throw std::runtime_error("could not be put in place");
                c.created = false;
            });
            progress(false);
        }
        if (c.input) c.input->close();
    } catch (...) {
        cleanUp();
        throw;
    }
}

void Transfer::copyBetweenServers(const Item &item, const std::string &temp, const std::string &target, uint32_t mode,
                                  bool replace)
{
    FileSide &from = *_from;
    FileSide &to = *_to;
    Copy c;
    std::vector<std::string> draining;
    auto cleanUp = [&] {
        try {
            from.run([&] {
                if (c.job) c.job->abandon();
            });
        } catch (...) { }
        try {
            to.run([&] {
                if (c.output) c.output->abandon();
                if (c.created) to.removeFile(temp);
            });
        } catch (...) { }
    };
    try {
        from.run([&] {
            c.job = from.readInto(item.path, item.node.size,
                                  [&c](std::string_view bytes) { c.relay.emplace_back(bytes); });
        });
        to.run([&] {
            c.output = to.createOutput(temp, mode);
            c.created = true;
        });
        // Each server works on its own thread: one reads the next piece while the other writes
        // the previous one.
        bool complete = false;
        while (true) {
            checkCancelled();
            std::mutex mutex;
            std::condition_variable settled;
            int waiting = 0;
            std::exception_ptr error;
            auto done = [&](std::exception_ptr e) {
                std::lock_guard lock(mutex);
                if (e && !error) error = e;
                --waiting;
                settled.notify_all();
            };
            if (!complete) {
                {
                    std::lock_guard lock(mutex);
                    ++waiting;
                }
                from.post([&] { complete = c.job->step(Clock::now() + kSlice, kRelayBytes); }, done);
            }
            if (!draining.empty()) {
                {
                    std::lock_guard lock(mutex);
                    ++waiting;
                }
                to.post(
                    [&] {
                        for (const auto &piece : draining) {
                            c.output->write(piece);
                            _bytesDone += piece.size();
                        }
                    },
                    done);
            }
            {
                std::unique_lock lock(mutex);
                settled.wait(lock, [&] { return waiting == 0; });
                if (error) std::rethrow_exception(error);
            }
            draining.clear();
            std::swap(c.relay, draining);
            if (complete && draining.empty()) break;
            progress(false);
        }
        from.run([&] { c.job.reset(); });
        checkCancelled();
        to.run([&] {
            c.output->finish();
            c.output.reset();
            keepModified(to, temp, item.node);
            if (!to.rename(temp, target, replace)) throw std::runtime_error("could not be put in place");
            c.created = false;
        });
    } catch (...) {
        cleanUp();
        throw;
    }
}

void Transfer::progress(bool force)
{
    const auto now = Clock::now();
    if (!force && now - _lastProgress < kProgressEvery) return;
    _lastProgress = now;
    const bool heard = _sink.send(
        wire::TransferEventProgress{shownText(_current), _bytesDone.load(), _bytesTotal, _filesDone, _filesTotal});
    // Nobody listens any more: stop rather than copy what nobody will see the end of.
    if (!heard) _cancelled = true;
}

} // namespace zelvik::sftp
