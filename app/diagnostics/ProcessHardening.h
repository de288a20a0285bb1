#pragma once

namespace diagnostics {

// Keeps the secrets this process holds (passwords, private keys, the vault's keys) out of core
// dumps: no core file is written, and the process is not dumpable (which also keeps other
// processes of the same user from attaching to it or reading its memory). Called first thing at
// start-up, before any secret exists. Throws std::runtime_error when the system refuses.
void hardenProcess();

} // namespace diagnostics
