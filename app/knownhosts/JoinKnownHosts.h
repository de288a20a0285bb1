#pragma once

namespace snippets {

// Joins the known hosts page ("Fingerprints") to the vault's sections.
void joinKnownHosts();

} // namespace snippets
