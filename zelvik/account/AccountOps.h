#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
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

// For signing a device in from this one (zelvik/enrol): a request proved with the open vault's
// password and Secret Key on a fresh challenge, its answer once the server's M2 holds; and the
// key a device's wipe orders are checked with, from the vault's key.
nlohmann::json postWithFreshProof(const std::string &path, const std::string &password, nlohmann::json body);
std::string wipeKeyForVault(std::span<const uint8_t> vaultKey, const std::string &vaultId);

} // namespace zelvik::account
