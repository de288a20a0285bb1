#pragma once

#include <string>

namespace zelvik {
class Dispatcher;
}

namespace zelvik::product {

void setAppInfo(std::string version, std::string system);
// The app's version ("1.0.2+50") and system label ("Debian 12"), as the app last told them; empty
// until it has.
std::string appVersion();
std::string systemLabel();

// Checks what the operator's release answer may name, then `/api/v1/release/latest` of `server`.
std::string releaseLatest(const std::string &server, const std::string &platform);

// One feedback form (its JSON text, an object) posted to `/api/v1/feedback` of `server`.
void feedbackSend(const std::string &server, const std::string &form);
// This device's version and system, told to the server of the vault's account link with its
// session; the session names the device. Fails without a link or before the app told its version.
void deviceReport();

void implementProductOperations(Dispatcher &d);

} // namespace zelvik::product
