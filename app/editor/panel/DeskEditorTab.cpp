#include "app/editor/panel/DeskEditorTab.h"

#include "app/editor/panel/EditorPanel.h"
#include "app/editor/panel/OpenEditor.h"

namespace editor {

DeskEditorTab::DeskEditorTab(files::EditTarget target, std::unique_ptr<OpenEditor> editor)
    : _target(std::move(target)), _editor(std::move(editor))
{ }

DeskEditorTab::~DeskEditorTab()
{
    // The panel first: it listens to the open file.
    delete _panel;
}

std::unique_ptr<files::EditorTab> DeskEditorTab::open(const files::EditTarget &target)
{
    auto session = std::make_unique<EditSession>(std::make_shared<RemoteEditBackend>(target.connection), target.path,
                                                 target.production, target.hostId, target.serverLabel);
    auto editor = std::make_unique<OpenEditor>(std::move(session), target.connection);
    return std::make_unique<DeskEditorTab>(target, std::move(editor));
}

QCoro::Task<std::unique_ptr<files::EditorTab>> DeskEditorTab::create(files::EditTarget target)
{
    const qsizetype slash = target.path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : target.path.left(slash + 1);
    const QString name = target.path.mid(slash + 1);
    auto backend = std::make_shared<RemoteEditBackend>(target.connection);
    auto creating = EditSession::create(backend, folder, name, target.production, target.hostId, target.serverLabel);
    std::unique_ptr<EditSession> session = co_await std::move(creating);
    target.path = session->path;
    auto editor = std::make_unique<OpenEditor>(std::move(session), target.connection);
    if (editor->session().state == EditState::ready) editor->take(editor->session().text);
    co_return std::make_unique<DeskEditorTab>(target, std::move(editor));
}

QWidget *DeskEditorTab::panel()
{
    if (!_panel) {
        _panel = new EditorPanel(
            _editor.get(),
            [this] {
                if (onClose) onClose();
            },
            [this] {
                if (onChanged) onChanged();
            });
    }
    return _panel;
}

bool DeskEditorTab::dirty() const { return _editor->dirty(); }

QCoro::Task<bool> DeskEditorTab::mayClose()
{
    if (!_panel) co_return true;
    auto asking = _panel->mayClose();
    co_return co_await std::move(asking);
}

} // namespace editor
