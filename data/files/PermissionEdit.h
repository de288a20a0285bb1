#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace files {

// Whose permission a box is and which one.
enum class PermWho { owner, group, others };
enum class PermWhat { read, write, execute };
// How one permission box shows for the selection.
enum class Tick { on, off, mixed };

// The mode bit of a box: owner read 0400 down to others execute 01.
uint32_t permBit(PermWho who, PermWhat what);

// The permission bits kept of a mode: the nine permission bits with set-user-id, set-group-id
// and sticky.
inline constexpr uint32_t permMask = 07777;

// One pending change of the permissions, owner and group of one or more items of one server. Bits
// in neither mask stay as each item has them, so a selection of mixed modes keeps what each item
// has where the user changed nothing. The two masks never share a bit.
class PermissionEdit final {
public:
    // The items' modes, owner ids and group ids, in item order.
    PermissionEdit(const std::vector<uint32_t> &modes, std::vector<std::optional<uint32_t>> uids,
                   std::vector<std::optional<uint32_t>> gids);

    // The mode an item of that mode gets when the edit is applied.
    uint32_t modeOf(uint32_t mode) const { return ((mode & ~clearBits) | setBits) & permMask; }
    // The common resulting mode in base 8 (three digits, four with a special bit), or none when the
    // items would end with different modes.
    std::optional<QString> octal() const;
    // "rwxr-xr-x": the nine permission bits; the special bits are not shown.
    static QString symbolic(uint32_t mode);
    Tick tick(PermWho who, PermWhat what) const;
    // Flips one box for every item: on turns off, off and mixed turn on.
    void toggle(PermWho who, PermWhat what);
    // A typed mode of three or four octal digits (blanks around are ignored) replaces every box;
    // three digits leave the special bits as each item has them. False, changing nothing, for
    // anything else.
    bool setOctal(const QString &text);
    // The owner (group) id when every item has the same one; none when they differ or all lack it.
    std::optional<uint32_t> commonUid() const { return common(uids); }
    std::optional<uint32_t> commonGid() const { return common(gids); }

    std::vector<uint32_t> modes;
    std::vector<std::optional<uint32_t>> uids;
    std::vector<std::optional<uint32_t>> gids;
    uint32_t setBits = 0;
    uint32_t clearBits = 0;
    // The new owner and group as typed (a name or a number); empty for no change.
    QString ownerText;
    QString groupText;

private:
    static std::optional<uint32_t> common(const std::vector<std::optional<uint32_t>> &ids);
};

} // namespace files
