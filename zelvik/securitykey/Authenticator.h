#pragma once

// A FIDO2 authenticator as the core's security keys use it: make an "ssh:" credential, and sign
// with one by an assertion. The real one is the plugged-in device through libfido2; tests put a
// software authenticator in its place (no device exists on the test machines).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zelvik::securitykey {

enum class Algorithm { automatic, ed25519, ecdsa };

// Why an authenticator call failed: one of "no_device", "several_devices", "not_touched",
// "pin_required", "wrong_pin", "pin_not_set", "pin_blocked", "unsupported_algorithm", or
// another code with a message for the user.
struct Failure {
    std::string code;
    std::string message;
};

struct MakeRequest {
    std::string application;
    Algorithm algorithm = Algorithm::automatic;
    bool verify = false;   // user verification (the PIN) for every signature
    bool resident = false; // the credential kept on the device
    std::string userName;
    std::optional<std::string> pin;
};

struct Made {
    bool ed25519 = true;
    std::string publicKey; // Ed25519: 32 bytes; P-256: the uncompressed point
    std::string keyHandle;
};

struct SignRequest {
    std::string application;
    std::string keyHandle;
    std::string clientDataHash; // 32 bytes
    bool presence = true;       // ask for a touch
    bool verify = false;        // ask for user verification
    std::optional<std::string> pin;
};

struct Signed {
    std::string signature; // Ed25519: 64 bytes; P-256: DER (ECDSA-Sig-Value)
    uint8_t flags = 0;     // the authenticator data's flags
    uint32_t counter = 0;
};

class Authenticator {
public:
    virtual ~Authenticator() = default;
    virtual std::variant<Made, Failure> make(const MakeRequest &request) = 0;
    virtual std::variant<Signed, Failure> sign(const SignRequest &request) = 0;
};

// The authenticator in use: the device through libfido2 unless one was put in its place.
std::shared_ptr<Authenticator> authenticator();
// Puts another in place; none brings back libfido2's.
void setAuthenticator(std::shared_ptr<Authenticator> replacement);
// The device through libfido2, alone: the one plugged in (none or several: a failure).
std::shared_ptr<Authenticator> fidoAuthenticator();

} // namespace zelvik::securitykey
