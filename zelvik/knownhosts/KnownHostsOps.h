#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::knownhosts {

// tools.importKnownHosts: the trusted keys of a known_hosts file.
void implementKnownHostsOperations(Dispatcher &d);

} // namespace zelvik::knownhosts
