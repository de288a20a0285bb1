// libFuzzer entry: arbitrary bytes read by our own key readers as a private key file (its armour,
// OpenSSH's container and header; opening the key is libssh's) and as a public key line. They
// either answer or refuse with one of their messages; they never crash or read out of bounds, and the
// public key they tell is a public key line.
#include "zelvik/keys/KeyInspector.h"
#include "zelvik/keys/OpenSshKeyFile.h"
#include "zelvik/keys/PublicKeys.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    using namespace zelvik::keys;
    (void)OpenSshKeyFile::read(text);
    try {
        const KeyFileKind kind = classifyPrivateKey(text);
        if (kind.publicKey && !readPublicKeyLine(*kind.publicKey)) std::abort();
    } catch (const KeyFormatError &e) {
        if (std::string(e.what()) != "Incorrect format") std::abort();
    } catch (const KeyRoundsError &) {
        // The documented refusal of a key asking for more derivation rounds than we run.
    }
    (void)readPublicKeyLine(text);
    (void)publicKeyBits(text);
    return 0;
}
