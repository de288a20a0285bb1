#pragma once

// One environment variable a transport sets for the program it starts (a shell, a command).

#include <string>

namespace zelvik::transport {

struct EnvVar {
    std::string name;
    std::string value;
};

} // namespace zelvik::transport
