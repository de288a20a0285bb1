#pragma once

#include <string_view>

namespace zelvik::vault {

// The moments at which the death of the process leaves a change of the vault's files half
// done. Tests install a hook that ends the process at one of them and then reopen the files;
// without a hook, reaching a point does nothing.
class CrashPoints final {
public:
    using Hook = void (*)(std::string_view point);

    static void setHook(Hook hook);
    static void reach(std::string_view point);
};

} // namespace zelvik::vault
