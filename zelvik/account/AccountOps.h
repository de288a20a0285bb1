#pragma once

#include <cstdint>
#include <string>

namespace zelvik {
class Dispatcher;
}

namespace zelvik::account {

// The account operations that run against the sync server: so far proving an address for
// sign-up (the mailed code). Registered after the vault's, whose refusals they replace.
void implementAccountOperations(Dispatcher &d);

// For securing the account (RecoveryOps.cpp): the password change of the open vault (on the
// server first when it is linked), and signing out every other device of the account with its
// wipe order, giving how many.
void changeAccountPassword(const std::string &current, const std::string &replacement);
uint32_t signOutOtherDevices(const std::string &password);

} // namespace zelvik::account
