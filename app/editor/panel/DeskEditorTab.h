#pragma once

// The SFTP page's editor tab: one open file and its panel, made by the editor's hooks. The tab
// owns both; the panel is made when first shown and then loads the file.

#include "app/files/service/EditorHooks.h"

#include <memory>

namespace editor {

class EditorPanel;
class OpenEditor;

class DeskEditorTab final : public files::EditorTab {
public:
    DeskEditorTab(files::EditTarget target, std::unique_ptr<OpenEditor> editor);
    ~DeskEditorTab() override;

    // A tab over the file; nothing is read until its panel is shown.
    static std::unique_ptr<files::EditorTab> open(const files::EditTarget &target);
    // Creates the empty file on the server first; fails with the creation error.
    static QCoro::Task<std::unique_ptr<files::EditorTab>> create(files::EditTarget target);

    QWidget *panel() override;
    const files::EditTarget &target() const override { return _target; }
    bool dirty() const override;
    QCoro::Task<bool> mayClose() override;
    OpenEditor *editor() const { return _editor.get(); }

private:
    files::EditTarget _target;
    std::unique_ptr<OpenEditor> _editor;
    EditorPanel *_panel = nullptr;
};

} // namespace editor
