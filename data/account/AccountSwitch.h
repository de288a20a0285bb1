#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vault {
class AppData;
}

namespace account {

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

    // The one-time notice about the merge, in the language of `languageCode` ("en", "es", "fr",
    // "it"; English otherwise). A failure is told at once; a merge only once the sync service
    // holds an account status (`ready`), else the outcome keeps waiting. Handed out once.
    static std::optional<QString> takeMergeNotice(const QString &languageCode, bool ready);

    // The entries of a vault that would go into an account: hosts, groups, identities with a
    // label, keys, snippets, port rules and workgroups (not known hosts, themes or the trash).
    static qint64 vaultItems(const vault::AppData &data);
};

} // namespace account
