#include "app/editor/JoinEditor.h"

#include "app/editor/panel/DeskEditorTab.h"

namespace editor {

void joinEditor()
{
    files::editorHooks().open = [](const files::EditTarget &file) { return DeskEditorTab::open(file); };
    files::editorHooks().create = [](const files::EditTarget &file) { return DeskEditorTab::create(file); };
}

} // namespace editor
