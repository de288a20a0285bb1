#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zelvik::account {

struct AccountLink;

// Sign-outs the server did not hear (it could not be reached, or failed on its side): the
// session would stay valid there, so its token is kept, sealed under this device's local key in
// the vault folder, and sent as a sign-out at the next connection to that server. An entry goes
// once the server took it or said the session is no longer valid.
class DeferredSignOut final {
public:
    // Whether a failed sign-out's failure says the server did not take it.
    static bool unheard(const std::exception &error);
    static void keep(const AccountLink &link);
    // Sends the kept sign-outs of this server, if any; failures keep them for the next time.
    // Does nothing while it runs already on this thread (its own requests pass through here).
    static void sendFor(std::string_view server);
    // How many are kept (tests).
    static int pending();
};

} // namespace zelvik::account
