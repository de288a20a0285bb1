#include "app/editor/JoinEditor.h"

#include "app/editor/panel/DeskEditorTab.h"
#include "mobile/editor/page/PhoneEditorPage.h"

namespace editor {

void joinEditor()
{
    files::editorHooks().open = [](const files::EditTarget &file) { return DeskEditorTab::open(file); };
    files::editorHooks().create = [](const files::EditTarget &file) { return DeskEditorTab::create(file); };
    files::phoneEditorHooks().open = &mobile::PhoneEditorPage::open;
    files::phoneEditorHooks().create = &mobile::PhoneEditorPage::create;
}

} // namespace editor
