#include "zelvik/session/ShellHistoryImportTask.h"

#include "zelvik/session/RemoteShell.h"
#include "zelvik/shell/RemoteScript.h"
#include "zelvik/shell/ShellHistoryCollector.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace zelvik::session {

using shell::RemoteScript;
using shell::ShellHistoryCollector;

void ShellHistoryImportTask::startRemote(std::shared_ptr<CoreSession> session, Reply reply)
{
    auto task = std::make_shared<ShellHistoryImportTask>(std::move(session), std::move(reply));
    const auto &sources = ShellHistoryCollector::sources();
    task->_results.resize(sources.size());
    task->_pending = sources.size();
    for (size_t i = 0; i < sources.size(); ++i) {
        transport::RemoteCommand command;
        command.command = RemoteScript::readFile(sources[i].homePath, task->_tag);
        command.outputLimit = kMaxHistoryFile + 2 * task->_tag.size() + 8;
        command.timeout = std::chrono::seconds(120);
        RemoteShell::run(task->_session, std::move(command),
                         [task, i](transport::RemoteCommandResult result) { task->onRead(i, std::move(result)); });
    }
}

ShellHistoryImportTask::ShellHistoryImportTask(std::shared_ptr<CoreSession> session, Reply reply)
    : _session(std::move(session)), _reply(std::move(reply)), _tag(RemoteScript::newTag())
{ }

void ShellHistoryImportTask::onRead(size_t index, transport::RemoteCommandResult result)
{
    {
        std::lock_guard lock(_mutex);
        _results[index] = std::move(result);
        if (--_pending > 0) return;
    }
    finish();
}

void ShellHistoryImportTask::finish()
{
    const auto &sources = ShellHistoryCollector::sources();
    ShellHistoryCollector collector;
    for (size_t i = 0; i < sources.size(); ++i) {
        const auto &result = *_results[i];
        if (!result.error && result.exitStatus == RemoteScript::fileMissing) continue;
        if (!result.succeeded()) {
            _reply.fail("Could not read " + sources[i].file + " on the server: " + RemoteShell::failureText(result) +
                        ".");
            return;
        }
        auto text = RemoteScript::unframe(result.output, _tag);
        if (!text) {
            _reply.fail("Could not read " + sources[i].file + " on the server: its contents did not come back whole.");
            return;
        }
        collector.add(sources[i], *text);
    }
    _reply.ok(toWire(collector));
}

void ShellHistoryImportTask::runLocal(const std::string &home, Reply reply)
{
    ShellHistoryCollector collector;
    for (const auto &source : ShellHistoryCollector::sources()) {
        const std::string path = home + "/" + source.homePath;
        struct stat info { };
        if (::stat(path.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            reply.fail("Could not read " + source.file + ": " + std::strerror(errno) + ".");
            return;
        }
        if (!S_ISREG(info.st_mode)) continue;
        if (static_cast<uint64_t>(info.st_size) > kMaxHistoryFile) {
            reply.fail("Could not read " + source.file + ": it is larger than " +
                       std::to_string(kMaxHistoryFile >> 20) + " MiB.");
            return;
        }
        std::ifstream in(path, std::ios::binary);
        std::string text(static_cast<size_t>(info.st_size), '\0');
        if (in) in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (!in && !in.eof()) {
            reply.fail("Could not read " + source.file + ": " + std::strerror(errno) + ".");
            return;
        }
        text.resize(static_cast<size_t>(in.gcount()));
        collector.add(source, text);
    }
    reply.ok(toWire(collector));
}

wire::ShellHistoryImport ShellHistoryImportTask::toWire(ShellHistoryCollector &collector)
{
    wire::ShellHistoryImport out;
    out.items.reserve(collector.items().size());
    for (const auto &entry : collector.items()) out.items.push_back({entry.text, entry.timeMs});
    out.leftOut = collector.leftOut();
    out.files = collector.files();
    return out;
}

} // namespace zelvik::session
