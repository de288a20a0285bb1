#include "data/files/PermissionEdit.h"

#include <QRegularExpression>

#include <set>

namespace files {

uint32_t permBit(PermWho who, PermWhat what) { return 1u << (8 - 3 * int(who) - int(what)); }

PermissionEdit::PermissionEdit(const std::vector<uint32_t> &modes_, std::vector<std::optional<uint32_t>> uids_,
                               std::vector<std::optional<uint32_t>> gids_)
    : uids(std::move(uids_)), gids(std::move(gids_))
{
    modes.reserve(modes_.size());
    for (const uint32_t mode : modes_) modes.push_back(mode & permMask);
}

std::optional<QString> PermissionEdit::octal() const
{
    std::set<uint32_t> results;
    for (const uint32_t mode : modes) results.insert(modeOf(mode));
    if (results.size() != 1) return std::nullopt;
    const uint32_t mode = *results.begin();
    return QString::number(mode, 8).rightJustified(mode <= 0777 ? 3 : 4, QLatin1Char('0'));
}

QString PermissionEdit::symbolic(uint32_t mode)
{
    static const char letters[] = {'r', 'w', 'x'};
    QString out;
    out.reserve(9);
    for (const PermWho who : {PermWho::owner, PermWho::group, PermWho::others})
        for (const PermWhat what : {PermWhat::read, PermWhat::write, PermWhat::execute})
            out += (mode & permBit(who, what)) ? QLatin1Char(letters[int(what)]) : QLatin1Char('-');
    return out;
}

Tick PermissionEdit::tick(PermWho who, PermWhat what) const
{
    const uint32_t bit = permBit(who, what);
    if (setBits & bit) return Tick::on;
    if (clearBits & bit) return Tick::off;
    size_t with = 0;
    for (const uint32_t mode : modes)
        if (mode & bit) ++with;
    if (with == modes.size()) return Tick::on;
    if (with == 0) return Tick::off;
    return Tick::mixed;
}

void PermissionEdit::toggle(PermWho who, PermWhat what)
{
    const uint32_t bit = permBit(who, what);
    const Tick before = tick(who, what);
    setBits &= ~bit;
    clearBits &= ~bit;
    if (before == Tick::on) clearBits |= bit;
    else setBits |= bit;
}

bool PermissionEdit::setOctal(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-7]{3,4}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch()) return false;
    const uint32_t value = trimmed.toUInt(nullptr, 8);
    const uint32_t mask = trimmed.size() == 4 ? 07777u : 0777u;
    setBits = value & mask;
    clearBits = mask & ~value;
    return true;
}

std::optional<uint32_t> PermissionEdit::common(const std::vector<std::optional<uint32_t>> &ids)
{
    if (ids.empty() || !ids.front()) return std::nullopt;
    for (const auto &id : ids)
        if (id != ids.front()) return std::nullopt;
    return ids.front();
}

} // namespace files
