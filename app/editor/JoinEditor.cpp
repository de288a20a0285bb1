#include "app/editor/JoinEditor.h"

#include "app/editor/panel/DeskEditorTab.h"
#include "mobile/editor/page/PhoneEditorPage.h"

namespace editor {

namespace {

// The SFTP page's editor tabs.
class DeskTabs final : public files::DeskEditor {
public:
    std::unique_ptr<files::EditorTab> open(const files::EditTarget &file) override { return DeskEditorTab::open(file); }
    QCoro::Task<std::unique_ptr<files::EditorTab>> create(const files::EditTarget &file) override
    {
        return DeskEditorTab::create(file);
    }
};

// The phone's and tablet's editor page.
class PhonePage final : public files::PhoneEditor {
public:
    QCoro::Task<void> open(QWidget *context, const files::EditTarget &file, std::function<void()> afterSave,
                           std::function<void()> toTerminal, bool rootNavigator) override
    {
        return mobile::PhoneEditorPage::open(context, file, std::move(afterSave), std::move(toTerminal), rootNavigator);
    }
    QCoro::Task<void> create(QWidget *context, const files::EditTarget &file, std::function<void()> afterSave,
                             std::function<void()> toTerminal, bool rootNavigator) override
    {
        return mobile::PhoneEditorPage::create(context, file, std::move(afterSave), std::move(toTerminal),
                                               rootNavigator);
    }
};

} // namespace

void joinEditor()
{
    files::deskEditor().provide<DeskTabs>();
    files::phoneEditor().provide<PhonePage>();
}

} // namespace editor
