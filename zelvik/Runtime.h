#pragma once

#include "core_api/wire/Abi.h"

namespace zelvik {

// The runtime's message-posting function, stored once by the app; null until then.
ZelvikPostFn runtimePost();
void setRuntimePost(ZelvikPostFn post);

} // namespace zelvik
