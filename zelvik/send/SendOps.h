#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::account {

// The send operations (send.*) against quorvane-sync's mailbox: copies of vault items sealed to a
// person's key and signed with the account's key, held until this user checked that key, and
// opened only under a sender's key this user remembers.
void implementSendOperations(Dispatcher &d);

} // namespace zelvik::account
