#pragma once

// Symbols of the standard icon font (Material Icons code points) used by the workspace's panes.
namespace workspace::icons {
inline constexpr char32_t focus = 0xe3b4;       // center_focus_strong
inline constexpr char32_t grid = 0xe9b0;        // grid_view
inline constexpr char32_t window = 0xe89e;      // open_in_new
inline constexpr char32_t close = 0xe5cd;       // close
inline constexpr char32_t terminal = 0xeb8e;    // terminal
inline constexpr char32_t swap = 0xe8d4;        // swap_horiz
inline constexpr char32_t left = 0xe5c4;        // arrow_back
inline constexpr char32_t right = 0xe5c8;       // arrow_forward
inline constexpr char32_t up = 0xe5d8;          // arrow_upward
inline constexpr char32_t down = 0xe5db;        // arrow_downward
inline constexpr char32_t chevronUp = 0xe316;   // keyboard_arrow_up
inline constexpr char32_t chevronDown = 0xe313; // keyboard_arrow_down
inline constexpr char32_t upload = 0xf09b;      // upload
inline constexpr char32_t megaphone = 0xef49;   // campaign
inline constexpr char32_t check = 0xe86c;       // check_circle
inline constexpr char32_t circle = 0xe836;      // radio_button_unchecked
inline constexpr char32_t info = 0xe88e;        // info
inline constexpr char32_t noLink = 0xe648;      // wifi_off
inline constexpr char32_t refresh = 0xe5d5;     // refresh
inline constexpr char32_t anchor = 0xf1cd;      // anchor
} // namespace workspace::icons
