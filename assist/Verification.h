#pragma once

namespace assist {

// How well a suggested command was checked, best first; the order carries meaning.
enum class Verification { verified, checked, unverified, rejected };

} // namespace assist
