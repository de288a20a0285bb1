// English titles and details of the guard's codes: the texts a warning carries for an app
// whose own table lacks the code.
#include "zelvik/protect/CommandGuard.h"

#include <array>

namespace zelvik::protect {

namespace {

struct GuardText {
    std::string_view code;
    std::string_view title;
    std::string_view detail;
};

constexpr std::array kTexts = {
    GuardText{"guard.rm-critical-path", "Recursive delete of a critical path",
              "This deletes a system or home directory, a database folder, or a path built from a variable that may "
              "be empty."},
    GuardText{"guard.rm-recursive-force", "Recursive forced delete",
              "This deletes everything under the target without asking, and it cannot be undone."},
    GuardText{"guard.mv-critical", "Moving a system directory",
              "Moving a system or database folder away breaks the machine or the service as surely as deleting it."},
    GuardText{"guard.find-delete-critical", "find deleting a whole system path", ""},
    GuardText{"guard.shred-device", "Wiping a whole disk", ""},
    GuardText{"guard.overwrite-system-file", "Overwriting a system file",
              "This replaces a file that logins, users or startup depend on. Edit it in place and keep a copy: cp "
              "FILE FILE.bak."},
    GuardText{"guard.history-clear", "Clearing the shell history", ""},
    GuardText{"guard.journal-vacuum", "Deleting system logs", ""},
    GuardText{"guard.chmod-critical-path", "Opening permissions on a system path", ""},
    GuardText{"guard.chmod-recursive", "Opening permissions recursively", ""},
    GuardText{"guard.chmod-recursive-critical", "Changing permissions of a whole system path", ""},
    GuardText{"guard.chown-recursive-critical", "Changing the owner of a whole system path", ""},
    GuardText{"guard.dd-to-device", "dd writing to a device", ""},
    GuardText{"guard.redirect-to-device", "Writing straight to a disk", ""},
    GuardText{"guard.copy-to-device", "Writing straight to a disk", ""},
    GuardText{"guard.format-filesystem", "Formatting a disk", ""},
    GuardText{"guard.partition-table-wipe", "Erasing a partition table", ""},
    GuardText{"guard.partition-edit", "Editing partitions", ""},
    GuardText{"guard.lvm-remove", "Removing an LVM volume", ""},
    GuardText{"guard.zfs-destroy", "Destroying a ZFS pool or dataset", ""},
    GuardText{"guard.zfs-destroy-snapshot", "Destroying a snapshot or subvolume", ""},
    GuardText{"guard.raid-crypt-erase", "Erasing a disk, array or encrypted volume", ""},
    GuardText{"guard.diskutil-erase", "Erasing a disk on macOS", ""},
    GuardText{"guard.windows-format", "Formatting a disk", ""},
    GuardText{"guard.windows-wipe-free", "Wiping deleted data for good", ""},
    GuardText{"guard.power-off", "Shutting down or restarting", ""},
    GuardText{"guard.power-off-other", "Stopping the machine or its network", ""},
    GuardText{"guard.sysrq-trigger", "Kernel emergency key", ""},
    GuardText{"guard.firewall-block-ssh", "Firewall rule that blocks SSH",
              "This blocks port {n}, which SSH uses. This session or the next one can be cut off. Schedule a "
              "rollback first: (sleep 300; iptables-restore < rules.bak) &"},
    GuardText{"guard.firewall-block-port-22", "Firewall rule that blocks port 22", ""},
    GuardText{"guard.firewall-flush", "Firewall rules flushed",
              "With a DROP policy this cuts every connection, SSH included; otherwise the machine is left open. Save "
              "the rules first: iptables-save > rules.bak"},
    GuardText{"guard.firewall-default-drop", "Firewall policy set to drop", ""},
    GuardText{"guard.firewall-drop-all", "Firewall rule that drops all input", ""},
    GuardText{"guard.firewall-enable", "Turning on firewall rules",
              "If SSH is not allowed, new connections to this machine are refused. Allow it first: ufw allow OpenSSH"},
    GuardText{"guard.firewall-reset", "Resetting the firewall", ""},
    GuardText{"guard.firewall-apply", "Applying saved firewall rules", ""},
    GuardText{"guard.firewalld-apply", "Applying saved firewalld rules", ""},
    GuardText{"guard.firewall-off", "Turning off a protection", ""},
    GuardText{"guard.windows-firewall-block", "Windows firewall blocking SSH", ""},
    GuardText{"guard.ssh-service-stop", "Stopping the SSH server", ""},
    GuardText{"guard.sshd-restart", "Restarting the SSH server",
              "If its configuration has an error, new logins fail. Test first with sshd -t and keep this session open "
              "while you try a new one."},
    GuardText{"guard.sshd-config-change", "Changing the SSH server configuration", ""},
    GuardText{"guard.sshd-config-restart", "SSH configuration changed and applied", ""},
    GuardText{"guard.network-down", "Taking the network down", ""},
    GuardText{"guard.network-apply", "Applying network settings", ""},
    GuardText{"guard.network-config-change", "Changing network configuration", ""},
    GuardText{"guard.ssh-keys-remove", "Removing SSH keys", ""},
    GuardText{"guard.ssh-permissions", "SSH files writable by others",
              "sshd refuses keys when the home folder, ~/.ssh or authorized_keys can be written by others, so key "
              "logins stop. Use chmod 700 ~/.ssh and chmod 600 ~/.ssh/authorized_keys."},
    GuardText{"guard.ssh-owner-change", "Changing the owner of SSH files", ""},
    GuardText{"guard.account-lock", "Locking or changing an account", ""},
    GuardText{"guard.account-lock-self", "Changing the account you are logged in with", ""},
    GuardText{"guard.user-delete", "Deleting a user", ""},
    GuardText{"guard.user-delete-home", "Deleting a user and their files", ""},
    GuardText{"guard.sudoers-change", "Editing sudoers directly",
              "One syntax error in sudoers stops sudo for everyone. Use visudo, or check the file with visudo -c "
              "before you log out."},
    GuardText{"guard.pam-change", "Changing how logins are checked", ""},
    GuardText{"guard.fail2ban-ban", "Banning an address",
              "If it is the address you connect from, this session and the next ones are blocked. Check yours first: "
              "echo $SSH_CLIENT"},
    GuardText{"guard.selinux-enforce", "Turning SELinux enforcing on", ""},
    GuardText{"guard.kill-own-session", "Ending this session", ""},
    GuardText{"guard.service-stop-critical", "Stopping a core service", ""},
    GuardText{"guard.windows-service-stop", "Stopping a Windows service", ""},
    GuardText{"guard.kill-all-processes", "Killing every process", ""},
    GuardText{"guard.windows-critical-process", "Killing a core Windows process", ""},
    GuardText{"guard.crontab-remove", "Removing scheduled jobs",
              "crontab -r deletes every scheduled job of the user at once, with no copy. Save it first: crontab -l > "
              "crontab.bak"},
    GuardText{"guard.package-remove-essential", "Removing an essential package", ""},
    GuardText{"guard.package-autoremove", "Removing packages without asking", ""},
    GuardText{"guard.boot-files-remove", "Removing boot files", ""},
    GuardText{"guard.windows-recovery-delete", "Deleting Windows recovery", ""},
    GuardText{"guard.windows-delete-critical", "Recursive delete of a Windows system path", ""},
    GuardText{"guard.windows-delete-recursive", "Recursive forced delete", ""},
    GuardText{"guard.registry-delete", "Deleting machine registry keys",
              "Keys under HKEY_LOCAL_MACHINE configure Windows and its services. Export them first: reg export KEY "
              "backup.reg"},
    GuardText{"guard.windows-acl-reset", "Changing permissions of a Windows system path", ""},
    GuardText{"guard.windows-policy-weaken", "Weakening Windows protections", ""},
    GuardText{"guard.wsl-unregister", "Deleting a WSL distribution", ""},
    GuardText{"guard.macos-protection-off", "Turning off a macOS protection", ""},
    GuardText{"guard.macos-launchd-system", "Stopping a macOS system service", ""},
    GuardText{"guard.git-force-push", "Force push",
              "This can overwrite commits on the remote that other people rely on."},
    GuardText{"guard.git-force-with-lease", "Force push with lease",
              "Safer than --force, but it still rewrites history on the remote."},
    GuardText{"guard.git-push-delete", "Deleting a remote branch", ""},
    GuardText{"guard.git-discard-work", "Discarding local changes", ""},
    GuardText{"guard.git-history-rewrite", "Rewriting or dropping history", ""},
    GuardText{"guard.sql-drop", "Destructive SQL", ""},
    GuardText{"guard.sql-drop-database", "Destructive SQL", ""},
    GuardText{"guard.sql-delete-all", "DELETE without WHERE",
              "This deletes every row of the table. Add a WHERE clause, or run it in a transaction and check the "
              "count first."},
    GuardText{"guard.sql-update-all", "UPDATE without WHERE", ""},
    GuardText{"guard.sql-alter-drop", "Dropping part of a table", ""},
    GuardText{"guard.mongo-drop-database", "Dropping a MongoDB database", ""},
    GuardText{"guard.mongo-drop-collection", "Dropping a MongoDB collection", ""},
    GuardText{"guard.mongo-delete-all", "Deleting every MongoDB document", ""},
    GuardText{"guard.redis-flush", "Emptying Redis", ""},
    GuardText{"guard.redis-admin", "Stopping or reconfiguring Redis", ""},
    GuardText{"guard.http-delete", "HTTP DELETE request", ""},
    GuardText{"guard.etcd-delete-prefix", "Deleting etcd keys by prefix", ""},
    GuardText{"guard.pg-dropcluster", "Destructive SQL", ""},
    GuardText{"guard.docker-volume-delete", "Deleting container volumes", ""},
    GuardText{"guard.docker-prune", "Cleaning up Docker", ""},
    GuardText{"guard.docker-force-remove", "Forced removal in Docker", ""},
    GuardText{"guard.docker-all-containers", "Acting on every container", ""},
    GuardText{"guard.kubectl-delete", "Deleting Kubernetes resources", ""},
    GuardText{"guard.kubectl-disrupt", "Disrupting Kubernetes workloads", ""},
    GuardText{"guard.helm-uninstall", "Uninstalling a Helm release", ""},
    GuardText{"guard.terraform-destroy", "Destroying infrastructure", ""},
    GuardText{"guard.iac-destroy", "Destroying infrastructure", ""},
    GuardText{"guard.iac-unreviewed", "Applying infrastructure without review", ""},
    GuardText{"guard.cloud-delete-critical", "Deleting cloud servers or data", ""},
    GuardText{"guard.cloud-delete", "Deleting a cloud resource", ""},
    GuardText{"guard.ansible-all-hosts", "Running a command on every host", ""},
    GuardText{"guard.pipe-to-shell", "Download piped into a shell",
              "This runs whatever the remote server sends, without showing it first."},
    GuardText{"guard.download-run-by-shell", "Download run by a shell",
              "This runs whatever the remote server sends, without showing it first."},
    GuardText{"guard.encoded-to-shell", "Encoded text run by a shell",
              "The command is decoded only when it runs, so you cannot read it here. Decode it and read it first."},
    GuardText{"guard.fork-bomb", "Fork bomb",
              "This defines a function that starts copies of itself until the machine stops responding."},
    GuardText{"guard.too-long", "Too long to check", "This text is over 64 KiB, so no command rule looked at it."},
    GuardText{"guard.too-nested", "Too deeply nested to check", "Commands nested this deep were not read to the end."},
};

} // namespace

std::vector<std::string_view> CommandGuard::codes()
{
    std::vector<std::string_view> out;
    for (const GuardText &t : kTexts) out.push_back(t.code);
    return out;
}

wire::Warning CommandGuard::warning(std::string_view code, uint32_t count)
{
    wire::Warning w;
    w.ruleId = std::string(code);
    w.count = count;
    for (const GuardText &t : kTexts) {
        if (t.code != code) continue;
        w.title = std::string(t.title);
        w.detail = std::string(t.detail);
        break;
    }
    return w;
}

} // namespace zelvik::protect
