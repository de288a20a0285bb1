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

void implementProductOperations(Dispatcher &d);

} // namespace zelvik::product
