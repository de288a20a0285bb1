#pragma once

namespace knownhosts {

// Joins the known hosts page ("Fingerprints") to the vault's sections.
void joinKnownHosts();

} // namespace knownhosts
