// Not compiled: the writes into the vault model's item lists tools/check-vault-writes.py must
// refuse in a screen (the line after each `fault:` comment) and those it must accept (after
// `fine:`).

void planted(vault::AppData &data, app::OpenVault &vault, Found &found, Holder &held)
{
    // fault: a push into the hosts
    data.hosts.push_back(host);
    // fault: through the open vault
    vault.data().keys.push_back(key);
    // fault: through a pointer to the model
    held.data->groups.emplace_back(group);
    // fault: an erase
    std::erase(data.identities, login);
    // fault: an erase by a rule, through a member
    std::erase_if(_vault.data().portRules, [&](const auto &rule) { return rule->id == id; });
    // fault: every item at once
    _data.sensitiveRules.clear();
    // fault: a list replaced
    data.snippets = {};
    // fault: a push onto the workgroups
    data.workgroups.push_back(workgroup);
    // fine: through the model's own operations
    data.add(host);
    vault.data().remove(key);
    // fine: a list that is not the model's
    found.hosts.push_back(host);
    group->hosts.push_back(host);
    // fine: read only
    if (data.hosts.empty() || data.hosts == other) return;
    // fine: in a comment, data.hosts.push_back(host), and in a text
    label.setText(QStringLiteral("data.hosts.push_back(host)"));
}
