#pragma once

// The report signing keys of the account's devices. Each device keeps the public half of its own
// key as an item of the personal vault ("device_signing_key": {"publicKey": hex, "name": the
// device's host name}), which syncs to the account's other devices like any item; a report signed
// by one of them is then named by that device. Items of shared vaults are not trusted for this:
// anyone in the vault could write them.

#include "zelvik/recording/DeviceSigner.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zelvik::vault {
class Vault;
}

namespace zelvik::recording {

constexpr const char *kDeviceKeyType = "device_signing_key";

// Adds this device's key to the personal vault unless an item there holds it already. Nothing
// without an open vault; a vault that refuses the write fails with its error.
void publishDeviceKey(const DeviceSigner &signer);
void publishDeviceKey(vault::Vault &vault, const DeviceSigner &signer, const std::string &name);
// The same where the caller's own work must not fail for it (opening the store, an export): a
// vault that refuses the item leaves the key unpublished until the next try.
void publishOwnKeyQuietly(const DeviceSigner &signer) noexcept;

// The name of the device of the personal vault whose key this is, none when no item holds it or
// no vault is open.
std::optional<std::string> knownDeviceName(std::span<const uint8_t> publicKey);
std::optional<std::string> knownDeviceName(vault::Vault &vault, std::span<const uint8_t> publicKey);

// This machine's host name, as the app names the device to the account (".local" left out).
std::string deviceHostName();

} // namespace zelvik::recording
