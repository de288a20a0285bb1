#include "app/workspace/TabClosing.h"

#include "app/sessions/AppController.h"

#include <QPointer>

#include <QWidget>
#include <algorithm>

namespace workspace {

std::vector<CloseQuestion> &closeQuestions()
{
    static std::vector<CloseQuestion> questions;
    return questions;
}

QCoro::Task<bool> closeTabsAsking(QWidget *context, app::AppController &controller,
                                  std::vector<app::TerminalTab *> tabs)
{
    QPointer<app::AppController> guard(&controller);
    // Hold the tabs by their owners' pointers: a question may wait while tabs close elsewhere.
    std::vector<std::weak_ptr<app::TerminalTab>> held;
    for (const auto &tab : controller.allTabs())
        if (std::find(tabs.begin(), tabs.end(), tab.get()) != tabs.end()) held.push_back(tab);
    if (held.empty()) co_return false;
    const std::vector<CloseQuestion> questions = closeQuestions();
    for (const CloseQuestion &question : questions) {
        std::vector<app::TerminalTab *> still;
        for (const auto &weak : held)
            if (auto tab = weak.lock()) still.push_back(tab.get());
        if (!guard || still.empty()) co_return false;
        if (!co_await question(context, controller, still)) co_return false;
    }
    if (!guard) co_return false;
    for (const auto &weak : held) {
        const std::shared_ptr<app::TerminalTab> tab = weak.lock();
        if (!tab) continue;
        const auto open = controller.allTabs();
        if (std::find(open.begin(), open.end(), tab) != open.end()) controller.closeTab(tab.get());
    }
    co_return true;
}

QCoro::Task<bool> closeTabAsking(QWidget *context, app::AppController &controller, app::TerminalTab *tab)
{
    std::vector<app::TerminalTab *> one;
    one.push_back(tab);
    co_return co_await closeTabsAsking(context, controller, std::move(one));
}

} // namespace workspace
