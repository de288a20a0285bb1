#pragma once

// The Material Icons code points of the team screens.

namespace teams::icon {

constexpr char32_t groups = 0xf233;       // "groups"
constexpr char32_t cloudOff = 0xe2c1;     // "cloud_off"
constexpr char32_t mail = 0xe0e1;         // "mail_outline"
constexpr char32_t shield = 0xe9e0;       // "shield"
constexpr char32_t shieldCheck = 0xe8e8;  // "verified_user"
constexpr char32_t warning = 0xe002;      // "warning"
constexpr char32_t swap = 0xe8d4;         // "swap_horiz"
constexpr char32_t edit = 0xe3c9;         // "edit"
constexpr char32_t copy = 0xe14d;         // "content_copy"
constexpr char32_t more = 0xe5d3;         // "more_horiz"
constexpr char32_t add = 0xe145;          // "add"
constexpr char32_t personAdd = 0xe7fe;    // "person_add"
constexpr char32_t personRemove = 0xef66; // "person_remove"
constexpr char32_t personCheck = 0xe174;  // "how_to_reg"
constexpr char32_t fingerprint = 0xe90d;  // "fingerprint"
constexpr char32_t arrow = 0xe5c8;        // "arrow_forward"
constexpr char32_t checkCircle = 0xe86c;  // "check_circle"
constexpr char32_t radioOn = 0xe837;      // "radio_button_checked"
constexpr char32_t radioOff = 0xe836;     // "radio_button_unchecked"
constexpr char32_t cancel = 0xe5c9;       // "cancel"
constexpr char32_t send = 0xe163;         // "send"
constexpr char32_t person = 0xe7fd;       // "person"
constexpr char32_t group = 0xe7ef;        // "group"

} // namespace teams::icon
