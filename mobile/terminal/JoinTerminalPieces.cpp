#include "mobile/terminal/JoinTerminalPieces.h"

#include "app/sessions/AppController.h"
#include "app/workspace/JoinWorkspace.h"
#include "mobile/hosts/ServersHooks.h"

#include <QPointer>

namespace mobile {

workspace::ClosedBannerLink phoneBannerLink(app::AppController &controller)
{
    workspace::ClosedBannerLink link = workspace::closedBannerLink(controller);
    QPointer<app::AppController> c(&controller);
    link.editServer = [c](QWidget *context, std::shared_ptr<vault::Host> saved) {
        const auto &show = hosts::ServersHooks::instance().showServerForm;
        if (c && show && saved) show(context, *c, std::move(saved), std::nullopt);
    };
    return link;
}

} // namespace mobile
