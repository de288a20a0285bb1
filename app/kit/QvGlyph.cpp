#include "app/kit/QvGlyph.h"

namespace kit {

// One definition a line; clang-format would fold the semicolon-free macro calls into one statement.
// clang-format off
#define QV_GLYPH(id) const QvGlyph QvGlyph::id{QStringLiteral(#id)};
QV_GLYPH(vault)
QV_GLYPH(connections)
QV_GLYPH(profile)
QV_GLYPH(server)
QV_GLYPH(key)
QV_GLYPH(commands)
QV_GLYPH(tunnel)
QV_GLYPH(fingerprint)
QV_GLYPH(group)
QV_GLYPH(recent)
QV_GLYPH(files)
QV_GLYPH(history)
QV_GLYPH(recordings)
QV_GLYPH(jobs)
QV_GLYPH(quickconnect)
QV_GLYPH(search)
QV_GLYPH(sync)
QV_GLYPH(conflict)
QV_GLYPH(general)
QV_GLYPH(appearance)
QV_GLYPH(terminal)
QV_GLYPH(keyboard)
QV_GLYPH(security)
QV_GLYPH(agent)
QV_GLYPH(advanced)
QV_GLYPH(account)
QV_GLYPH(devices)
QV_GLYPH(team)
QV_GLYPH(feedback)
QV_GLYPH(signout)
QV_GLYPH(lock)
QV_GLYPH(faceid)
QV_GLYPH(recoverykit)
QV_GLYPH(importitem)
QV_GLYPH(trash)
QV_GLYPH(add)
QV_GLYPH(sort)
QV_GLYPH(share)
QV_GLYPH(assistant)
QV_GLYPH(upload)
QV_GLYPH(download)
#undef QV_GLYPH
// clang-format on

const std::vector<QvGlyph> &QvGlyph::all()
{
    static const std::vector<QvGlyph> glyphs = {
        vault,   connections, profile,   server,     key,      commands,     tunnel,     fingerprint, group,
        recent,  files,       history,   recordings, jobs,     quickconnect, search,     sync,        conflict,
        general, appearance,  terminal,  keyboard,   security, agent,        advanced,   account,     devices,
        team,    feedback,    signout,   lock,       faceid,   recoverykit,  importitem, trash,       add,
        sort,    share,       assistant, upload,     download};
    return glyphs;
}

} // namespace kit
