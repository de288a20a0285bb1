#pragma once

// One file transfer: copies or moves files and folders from one machine into a folder of another
// (or of the same one) on a thread of its own, reports progress, asks about names that exist at
// the destination and ends its stream with one done or failed event.
//
// Every file is written under a temporary name beside its target and renamed when complete, so a
// failed, cancelled or cut-off file leaves nothing half-written behind (on a server whose
// connection died, the temporary file stays: nothing can reach it). Sources of a move go only
// once copied.

#include "zelvik/Implement.h"
#include "zelvik/sftp/TransferSide.h"

#include "core_api/wire/records/ToolsRecords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::sftp {

// Paths as bytes: the operation takes them from the app's strings with pathFromWire.
struct TransferRequest {
    uint64_t id = 0;
    std::optional<uint64_t> source;
    std::vector<std::string> sources;
    std::optional<uint64_t> destination;
    std::string destinationFolder;
    bool move = false;
};

// Lexical form of an absolute path: no empty or "." components, ".." applied, no trailing "/".
std::string normalPath(const std::string &path);
// True when `path` is `folder` or lies below it, by whole components of normal paths.
bool isWithin(const std::string &path, const std::string &folder);
// The name "keep both" gives the n-th copy (n from 2): "report 2.pdf", "photos 2".
std::string keptName(const std::string &name, bool isFolder, unsigned n);
// Paths, names and messages as they cross to the app (see pathToWire).
std::string shownText(std::string_view bytes);

class Transfer final : public std::enable_shared_from_this<Transfer> {
public:
    using Sink = TypedSink<wire::TransferEvent>;
    // Registers and forgets conflict request ids (the transfer registry).
    struct Hooks {
        std::function<uint64_t(std::weak_ptr<Transfer>)> openQuestion;
        std::function<void(uint64_t)> closeQuestion;
        std::function<void(uint64_t)> finished; // the transfer id, after its stream closed
    };

    Transfer(TransferRequest request, Sink sink, Hooks hooks);

    // Runs the whole transfer on the calling thread and ends the stream.
    void run();
    void cancel();
    // False when the question is not (or no longer) waiting.
    bool answer(uint64_t requestId, uint8_t answer, bool applyToAll);

    uint64_t id() const { return _request.id; }

private:
    struct Source;
    struct Item;
    struct Copy;
    class Cancelled { };
    class SetupError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    void runSteps();
    void scan(FileSide &side, Item &item, unsigned depth);
    // Copies (or moves) one item into `folder`, asking when its name is taken there; a folder
    // known to be new has no names to ask about. Failures are the item's own.
    void place(Item &item, const std::string &folder, bool folderIsNew, bool top);
    bool copyFolder(Item &item, const std::string &target, bool fresh);
    void copyFile(const Item &item, const std::string &folder, const std::string &target, bool replace);
    void copyBetweenServers(const Item &item, const std::string &temp, const std::string &target, uint32_t mode,
                            bool replace);
    uint8_t ask(const Item &item, const Node &existing);
    bool removeSource(const Item &item);
    std::string tempName(const std::string &folder);
    void sendSmallFiles(Item &folder, const std::string &target, std::vector<bool> &placed);
    void receiveSmallFiles(Item &folder, const std::string &target, std::vector<bool> &placed,
                           const std::function<bool(const Item &)> &free);
    void fail(const Item &item, const std::string &why);
    void skipAll(const Item &item);
    void progress(bool force);
    void checkCancelled() const;
    bool sameMachine() const;

    TransferRequest _request;
    Sink _sink;
    Hooks _hooks;
    std::unique_ptr<FileSide> _from;
    std::unique_ptr<FileSide> _to;

    std::atomic<bool> _cancelled{false};
    std::mutex _mutex; // guards the question
    std::condition_variable _answered;
    uint64_t _questionId = 0;
    std::optional<uint8_t> _answer;
    std::optional<uint8_t> _answerForAll;

    std::atomic<uint64_t> _bytesDone{0};
    uint64_t _bytesTotal = 0;
    uint64_t _filesDone = 0;
    uint64_t _filesTotal = 0;
    uint64_t _filesCopied = 0;
    uint64_t _filesSkipped = 0;
    uint64_t _sourcesRemoved = 0;
    std::vector<std::string> _failures;
    std::string _current;
    std::chrono::steady_clock::time_point _lastProgress{};
    unsigned _tempCounter = 0;
    bool _renameWorks = true;
};

} // namespace zelvik::sftp
