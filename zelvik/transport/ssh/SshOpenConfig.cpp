#include "zelvik/transport/ssh/SshOpenConfig.h"

namespace zelvik::ssh {

void SshHopConfig::forgetSecrets()
{
    for (SshAuth &auth : auths) {
        std::visit(
            [](auto &a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, PasswordAuth>) {
                    a.password.wipe();
                } else if constexpr (std::is_same_v<A, KeyAuth> || std::is_same_v<A, CertificateAuth>) {
                    a.pem.wipe();
                    if (a.passphrase) a.passphrase->wipe();
                }
            },
            auth);
    }
    if (proxy && proxy->password) proxy->password->wipe();
}

void SshOpenConfig::forgetSecrets()
{
    hop.forgetSecrets();
    for (SshHopConfig &jump : jumps) jump.forgetSecrets();
}

} // namespace zelvik::ssh
