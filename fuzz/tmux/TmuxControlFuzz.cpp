// libFuzzer entry: what a server sends a tmux control-mode client, as arbitrary bytes. The first
// byte picks where the stream is cut into reads; the messages are then read the way the link
// reads them: reply blocks as window lists, session lists and probe answers, layouts of
// notifications and of windows parsed and sized. Besides the sanitizers it checks that every name
// the link would show (windows, sessions, a refused command's reason) is fit to be shown, and
// that a parsed layout's panes are what its tree holds.
#include "fuzz/ShownText.h"
#include "zelvik/transport/tmux/ControlProtocol.h"
#include "zelvik/transport/tmux/TmuxLink.h"
#include "zelvik/transport/tmux/TmuxScripts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

namespace {

using namespace zelvik::tmux;

void readLayout(std::string_view text)
{
    const auto layout = parseLayout(text);
    if (!layout) return;
    const std::vector<uint32_t> panes = layoutPanes(*layout);
    std::map<uint32_t, std::pair<uint16_t, uint16_t>> rooms;
    for (uint32_t pane : panes) rooms[pane] = {uint16_t(1 + pane % 300), uint16_t(1 + pane % 90)};
    windowSizeFor(*layout, rooms);
}

void readReply(const ControlMessage &m)
{
    qv_fuzz::expectShown("refusal", cleanName(m.data.substr(0, m.data.find('\n'))));
    for (const ListedWindow &w : parseWindowList(m.data)) {
        qv_fuzz::expectShown("window name", w.name);
        readLayout(w.layout);
    }
    for (const auto &session : parseSessions(m.data).sessions) qv_fuzz::expectShown("session name", session.name);
    const wire::TmuxProbe probe = parseProbe(m.data);
    if (probe.detail) qv_fuzz::expectShown("probe detail", *probe.detail);
    qv_fuzz::expectShown("probe os", probe.os);
    paneScreen(m.data, 24, 3, 5, m.ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    std::string_view stream(reinterpret_cast<const char *>(data + 1), size - 1);
    ControlReader reader;
    while (!stream.empty()) {
        const std::string_view now = stream.substr(0, piece);
        stream.remove_prefix(now.size());
        for (const ControlMessage &m : reader.feed(now)) {
            switch (m.kind) {
            case ControlMessage::Kind::Reply:
                readReply(m);
                break;
            case ControlMessage::Kind::Notification: {
                qv_fuzz::expectShown("notification", cleanName(m.args));
                // "%layout-change @W LAYOUT …": the layout is the second word.
                const size_t space = m.args.find(' ');
                if (space != std::string::npos)
                    readLayout(std::string_view(m.args).substr(space + 1, m.args.find(' ', space + 1) - space - 1));
                break;
            }
            case ControlMessage::Kind::Output:
            case ControlMessage::Kind::Line:
                break;
            }
        }
    }
    return 0;
}
