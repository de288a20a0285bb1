#pragma once

namespace keys {

// The keychain's part of the app: the keychain section of the vault page.
void joinKeys();

} // namespace keys
