#include "zelvik/transport/tmux/PaneTransport.h"

namespace zelvik::tmux {

PaneTransport::PaneTransport(std::shared_ptr<TmuxLink> link, uint32_t pane, transport::SessionListener &listener,
                             PaneEndpoint::ResizeEmulator resize)
    : _link(std::move(link)), _pane(pane), _endpoint(std::make_shared<PaneEndpoint>(listener, std::move(resize)))
{ }

PaneTransport::~PaneTransport() { close(); }

void PaneTransport::start()
{
    if (_started.exchange(true)) return;
    _link->openPane(_pane, _endpoint);
}

transport::Written PaneTransport::write(std::string_view bytes) { return _link->writePane(_pane, bytes); }

void PaneTransport::close()
{
    _link->closePane(_pane, _endpoint);
    _endpoint->end(std::nullopt);
}

void PaneTransport::checkAlive(uint64_t limitMs) { _link->checkAlive(limitMs); }

} // namespace zelvik::tmux
