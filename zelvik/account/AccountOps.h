#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::account {

// The account operations that run against the sync server: so far proving an address for
// sign-up (the mailed code). Registered after the vault's, whose refusals they replace.
void implementAccountOperations(Dispatcher &d);

} // namespace zelvik::account
