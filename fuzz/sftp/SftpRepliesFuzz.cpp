// libFuzzer entry: our SFTP client against a server whose every answer comes from the input. The
// pipe under the client reads each request the client writes and answers it with the next piece
// of the input: one byte for the reply's type (or a raw, unframed piece), two for its length, then
// the body, framed with the request's own id so that replies reach the code that reads them. The
// client opens the session (VERSION, limits@openssh.com), resolves, stats, lists a folder, reads
// a file and a link. It either answers or throws SftpError; a message it throws is fit to be
// shown (the paths it was given are plain, so anything hidden came from the server).
#include "fuzz/ShownText.h"
#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/SftpClient.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace zelvik::sftp;

class ScriptedServer final : public SftpPipe {
public:
    explicit ScriptedServer(std::string_view script) : _script(script) { }

    void write(std::string_view bytes) override
    {
        _written.append(bytes);
        while (_written.size() >= 4) {
            const uint32_t length = PacketReader(std::string_view(_written).substr(0, 4)).u32();
            if (_written.size() - 4 < length) break;
            const std::string_view body = std::string_view(_written).substr(4, length);
            answer(body);
            _written.erase(0, 4 + size_t(length));
        }
    }

    size_t read(char *into, size_t max, std::chrono::milliseconds) override
    {
        if (_out.empty()) throw SftpError("the server closed the file session");
        // Hand the bytes out in pieces of varying size, as a channel does.
        const size_t n = std::min({max, _out.size(), size_t(1 + (_reads++ * 131) % 8192)});
        std::memcpy(into, _out.data(), n);
        _out.erase(0, n);
        return n;
    }

private:
    uint8_t take8()
    {
        if (_script.empty()) return 0;
        const auto b = static_cast<uint8_t>(_script.front());
        _script.remove_prefix(1);
        return b;
    }
    std::string_view takeBytes(size_t n)
    {
        n = std::min(n, _script.size());
        const std::string_view bytes = _script.substr(0, n);
        _script.remove_prefix(n);
        return bytes;
    }

    void answer(std::string_view request)
    {
        if (request.empty() || _script.empty()) return;
        const auto type = static_cast<PacketType>(static_cast<uint8_t>(request[0]));
        const uint8_t kind = take8();
        const size_t length = (size_t(take8()) << 8) | take8();
        const std::string_view body = takeBytes(length);
        if (kind == 0xff) { // a raw piece: the framing itself is what is tested
            _out.append(body);
            return;
        }
        static constexpr PacketType replies[] = {PacketType::Status, PacketType::Handle, PacketType::Data,
                                                 PacketType::Name,   PacketType::Attrs,  PacketType::ExtendedReply,
                                                 PacketType::Version};
        if (type == PacketType::Init) { // extensions follow the version in the same packet
            _out.append(framed(PacketWriter(PacketType::Version).u32(kind % 5).finish(), body));
            return;
        }
        const uint32_t id = PacketReader(request.substr(1, 4)).u32();
        _out.append(framed(PacketWriter(replies[kind % std::size(replies)], id).finish(), body));
    }

    // A finished packet with `body` added after its fields, its length set again.
    static std::string framed(std::string packet, std::string_view body)
    {
        packet.append(body);
        const auto total = uint32_t(packet.size() - 4);
        for (int i = 0; i < 4; ++i) packet[i] = char(total >> (24 - 8 * i));
        return packet;
    }

    std::string_view _script;
    std::string _written;
    std::string _out;
    size_t _reads = 0;
};

void expectShownError(const SftpError &e) { qv_fuzz::expectShown("error", pathToWire(e.what())); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view script(reinterpret_cast<const char *>(data), size);
    std::unique_ptr<SftpClient> client;
    try {
        client = std::make_unique<SftpClient>(std::make_unique<ScriptedServer>(script), std::chrono::milliseconds(1));
    } catch (const SftpError &e) {
        expectShownError(e);
        return 0;
    }
    const auto attempt = [&](auto &&call) {
        if (!client->usable()) return;
        try {
            call();
        } catch (const SftpError &e) {
            expectShownError(e);
        }
    };
    attempt([&] { client->realpath("."); });
    attempt([&] { client->stat("/srv/a"); });
    attempt([&] { client->listFolder("/srv"); });
    attempt([&] {
        const std::string handle = client->open("/srv/a", kOpenRead);
        while (client->read(handle, 0, 4096, "/srv/a")) { }
        client->close(handle, "/srv/a");
    });
    attempt([&] { client->readlink("/srv/link"); });
    return 0;
}
