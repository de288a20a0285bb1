#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::account {

// Starting the account over and restoring the vault of before, against the account's sync
// server: vault.accountSendStartOverCode, vault.accountStartOverCheck, vault.accountStartOver,
// vault.accountStartedOverInfo and vault.accountRestoreStartedOver.
void implementStartOverOperations(Dispatcher &d);

} // namespace zelvik::account
