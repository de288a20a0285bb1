#include "app/editor/panel/OpenEditor.h"

#include <QTextDocument>

namespace editor {

OpenEditor::OpenEditor(std::unique_ptr<EditSession> session, uint64_t toolId, QObject *parent)
    : QObject(parent), _session(std::move(session)), _toolId(toolId),
      _controller(new CodeController(langFor(_session->fileName()), this))
{ }

bool OpenEditor::dirty() const
{
    // The document's own mark first: comparing the whole text on every keystroke costs more.
    return _session->state == EditState::ready && _controller->document()->isModified() &&
        _controller->text() != _session->text;
}

void OpenEditor::take(const QString &text)
{
    _controller->setLang(langForContent(_session->fileName(), text.section(QLatin1Char('\n'), 0, 0)));
    _controller->setText(text);
}

} // namespace editor
