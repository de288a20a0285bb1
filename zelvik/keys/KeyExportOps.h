#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::keys {

// Installs tools.keyExport: a public key added to the login user's ~/.ssh/authorized_keys over a
// side connection's SFTP channel (never through a shell).
void implementKeyExportOperation(Dispatcher &dispatcher);

} // namespace zelvik::keys
