#include "mobile/terminal/JoinPaneUploads.h"

#include "app/files/panel/TerminalUpload.h"
#include "mobile/terminal/TerminalPagePoints.h"

namespace mobile::term {

namespace {

class TerminalUploads final : public PaneUploads {
public:
    QCoro::Task<void> send(Services services, app::TerminalPane &pane, QStringList paths) override
    {
        auto sending = ::files::TerminalUpload::send(services, pane, std::move(paths));
        co_await std::move(sending);
    }
};

} // namespace

void joinPaneUploads() { paneUploads().provide<TerminalUploads>(); }

} // namespace mobile::term
