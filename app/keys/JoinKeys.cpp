#include "app/keys/JoinKeys.h"

#include "app/keys/KeychainPage.h"
#include "app/shell/JoinShell.h"

namespace keys {

void joinKeys()
{
    shell::addSectionPage(app::VaultSection::keychain,
                          [](shell::ShellServices services) -> QWidget * { return new KeychainPage(services); });
}

} // namespace keys
