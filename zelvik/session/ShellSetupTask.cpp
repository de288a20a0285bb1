#include "zelvik/session/ShellSetupTask.h"

#include "zelvik/session/RemoteShell.h"
#include "zelvik/shell/RemoteScript.h"
#include "zelvik/shell/StartupFileBlock.h"

namespace zelvik::session {

using shell::RemoteScript;
using shell::StartupFileBlock;

namespace {
// Start-up files are small; one that is not is none of ours to rewrite.
constexpr size_t kMaxStartupFile = 4u << 20;
} // namespace

void ShellSetupTask::start(std::shared_ptr<CoreSession> session, shell::ShellSetup setup, Action action, Reply reply)
{
    std::make_shared<ShellSetupTask>(std::move(session), std::move(setup), action, std::move(reply))->read();
}

ShellSetupTask::ShellSetupTask(std::shared_ptr<CoreSession> session, shell::ShellSetup setup, Action action,
                               Reply reply)
    : _session(std::move(session)), _setup(std::move(setup)), _action(action), _reply(std::move(reply)),
      _tag(RemoteScript::newTag())
{ }

void ShellSetupTask::read()
{
    transport::RemoteCommand command;
    command.command = RemoteScript::readFile(_setup.homePath, _tag);
    command.outputLimit = kMaxStartupFile + 2 * _tag.size() + 8;
    RemoteShell::run(_session, std::move(command),
                     [self = shared_from_this()](transport::RemoteCommandResult result) { self->onRead(result); });
}

void ShellSetupTask::onRead(const transport::RemoteCommandResult &result)
{
    std::string text;
    if (!result.error && result.exitStatus == RemoteScript::fileMissing) {
        _fileExists = false;
    } else if (result.succeeded()) {
        auto content = RemoteScript::unframe(result.output, _tag);
        if (!content) {
            _reply.fail("Could not read " + _setup.file + " on the server: its contents did not come back whole.");
            return;
        }
        _fileExists = true;
        text = std::move(*content);
    } else {
        _reply.fail("Could not read " + _setup.file + " on the server: " + RemoteShell::failureText(result) + ".");
        return;
    }

    if (_action == Action::Install) {
        if (StartupFileBlock::contains(text)) {
            answer("already", false);
            return;
        }
        write(RemoteScript::appendToFile(_setup.homePath, shell::ShellSetupPlans::backupSuffix),
              StartupFileBlock::appendix(text, _setup.lines), "added");
        return;
    }

    if (!_fileExists) {
        answer("absent", false);
        return;
    }
    auto removal = StartupFileBlock::remove(text);
    switch (removal.outcome) {
    case StartupFileBlock::Removal::NotThere:
        answer("absent", false);
        return;
    case StartupFileBlock::Removal::Unbalanced:
        _reply.fail(_setup.file +
                    " has a \">>> Quorvane\" line without its \"<<< Quorvane\" line (or the reverse), "
                    "so it was left as it is. Remove the lines by hand.");
        return;
    case StartupFileBlock::Removal::Removed:
        write(RemoteScript::replaceFile(_setup.homePath, shell::ShellSetupPlans::backupSuffix), std::move(removal.text),
              "removed");
        return;
    }
}

void ShellSetupTask::write(std::string commandText, std::string input, std::string outcome)
{
    transport::RemoteCommand command;
    command.command = std::move(commandText);
    command.input = std::move(input);
    RemoteShell::run(_session, std::move(command),
                     [self = shared_from_this(), outcome = std::move(outcome)](transport::RemoteCommandResult result) {
                         if (!result.succeeded()) {
                             self->_reply.fail("Could not change " + self->_setup.file +
                                               " on the server: " + RemoteShell::failureText(result) + ".");
                             return;
                         }
                         self->answer(outcome, self->_fileExists);
                     });
}

void ShellSetupTask::answer(std::string outcome, bool copied)
{
    wire::ShellSetupResult result;
    result.outcome = std::move(outcome);
    result.file = _setup.file;
    if (copied) result.copyPath = _setup.backupFile;
    _reply.ok(result);
}

} // namespace zelvik::session
