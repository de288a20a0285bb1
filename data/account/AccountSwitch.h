#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace vault {
class AppData;
}

namespace account {

// What becomes of the vault that was open before an account switch once the new one is open:
// merged into it, or deleted (`remove`).
enum class MergeChoice { merge, remove };

// What settling the vault of before does on this device; the root gives the real ones.
struct SettleOps {
    std::function<QCoro::Task<void>(QString aside)> deleteAside;
    std::function<bool()> linked;
    std::function<QCoro::Task<void>()> sync;
    // Merges the copy into the open vault and answers how many entries came in.
    std::function<QCoro::Task<uint64_t>(QString aside)> mergeAside;
    // Reads the open vault's model again, so that merged entries show.
    std::function<QCoro::Task<void>()> reload;
};

// The result of merging the vault that was open before an account switch into the new one.
// A failed merge always counts 0 items.
struct MergeOutcome {
    int64_t count = 0;
    bool failed = false;
};

// Decisions around leaving one account and entering another on this device. Process-wide state:
// the outcome of the last merge of the vault of before, kept until its notice has been shown.
class AccountSwitch final {
public:
    // The merge outcome waiting to be shown; filled once the vault of before has been settled.
    static std::optional<MergeOutcome> &pendingMerge();
    // The set-aside name of the vault of before, filled by the root's switch by the choice.
    static std::optional<QString> &asideToDelete();
    static std::optional<QString> &asideToMerge();
    // Records the switch's set-aside copy in the slot of the choice.
    static void recordAside(MergeChoice choice, const QString &aside);

    // Deletes or merges the vault of before once the new account's vault is open; each slot is
    // emptied as it is read. Failures are logged and never stop the opening; a failed merge
    // leaves the copy among the vaults on this device and its notice. Without a link the copy
    // to merge stays on the device.
    static QCoro::Task<void> settleVaultOfBefore(SettleOps ops);

    // Whether the open vault needs an account to go on: only when a sync server is configured,
    // the device is not linked, never was, and the vault was not made to keep to this device.
    // A vault of no account is never shut out where no server is there to take it.
    static bool needsAccount(bool serverConfigured, bool linked, bool hadAccount, bool keepsToDevice);

    // The one-time notice about the merge, in the language of `languageCode` ("en", "es", "fr",
    // "it"; English otherwise). A failure is told at once; a merge only once the sync service
    // holds an account status (`ready`), else the outcome keeps waiting. Handed out once.
    static std::optional<QString> takeMergeNotice(const QString &languageCode, bool ready);

    // The entries of a vault that would go into an account: hosts, groups, identities with a
    // label, keys, snippets, port rules and workgroups (not known hosts, themes or the trash).
    static qint64 vaultItems(const vault::AppData &data);
};

} // namespace account
