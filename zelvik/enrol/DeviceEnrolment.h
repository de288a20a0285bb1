#pragma once

#include "core_api/wire/records/EnrolRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Adding a device with the Secret Key of another (server/PROTOCOL.md, "Adding a device with the
// Secret Key of another"). The new device's side holds the X25519 key pair of each request it
// opened and its nonce for each offer; the approving device's side holds its key pair, its nonce
// and the code it computed for each request it reviews. Both live in this process only, so a
// request does not outlive the app that opened it; every call may come from any thread.
namespace zelvik::enrol {

inline constexpr const char *kDeviceCodePrefix = "quorvane-enrol:1:";

// The new device.
wire::EnrolStart enrolStart(const std::string &server, const std::string &email, const std::string &deviceName,
                            const std::optional<std::string> &password, bool openVault);
wire::EnrolStep enrolPoll(const std::string &requestId);
std::string enrolConfirm(const std::string &requestId);
void enrolCancel(const std::string &requestId);

// The approving device, signed in to the account with its vault open.
std::vector<wire::EnrolRequestItem> enrolRequests();
void enrolOffer(const std::string &requestId);
bool enrolOfferReady(const std::string &requestId);
wire::CodeResult enrolOfferCheck(const std::string &requestId, const std::string &typed);
void enrolOfferApprove(const std::string &requestId);
void enrolDeny(const std::string &requestId);
// Approves the request a device code names in one call; the new device's name.
std::string enrolApproveQr(const std::string &deviceCode);

} // namespace zelvik::enrol
