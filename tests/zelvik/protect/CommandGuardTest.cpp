#include "zelvik/protect/CommandGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvik::protect {
namespace {

struct Case {
    const char *line;
    const char *code; // the first finding, or nullptr for none
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.line; }

class GuardTable : public ::testing::TestWithParam<Case> { };

TEST_P(GuardTable, FirstFinding)
{
    const Case &c = GetParam();
    const std::optional<wire::Warning> w = CommandGuard::check(c.line);
    if (!c.code) {
        EXPECT_FALSE(w) << "flagged as " << w->ruleId;
        return;
    }
    ASSERT_TRUE(w) << "not flagged";
    EXPECT_EQ(w->ruleId, c.code);
    EXPECT_FALSE(w->title.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Deletes, GuardTable,
    ::testing::Values(
        Case{"rm -rf /", "guard.rm-critical-path"}, Case{"rm -rf ~", "guard.rm-critical-path"},
        Case{"rm -rf ~/", "guard.rm-critical-path"}, Case{"rm -fr /*", "guard.rm-critical-path"},
        Case{"rm -r -f $HOME", "guard.rm-critical-path"}, Case{"rm -rf \"$DIR/\"", "guard.rm-critical-path"},
        Case{"rm -rf ${BUILD}/*", "guard.rm-critical-path"},
        Case{"rm --recursive --force /etc/", "guard.rm-critical-path"},
        Case{"rm -rf --no-preserve-root /srv/x", "guard.rm-critical-path"},
        Case{"rm -rf /home/alice", "guard.rm-critical-path"}, Case{"rm -rf build/", "guard.rm-recursive-force"},
        Case{"rm -rf *", "guard.rm-recursive-force"}, Case{"rm -r old", nullptr}, Case{"rm file.txt", nullptr},
        Case{"rm -f /tmp/x.lock", nullptr}, Case{"echo 'rm -rf /'", nullptr}, Case{"grep -r \"rm -rf /\" .", nullptr},
        Case{"# rm -rf /", nullptr}, Case{"mv /etc /etc.old", "guard.mv-critical"},
        Case{"find / -name '*.log' -delete", "guard.find-delete-critical"}, Case{"find . -name '*.o' -delete", nullptr},
        Case{"find /srv -exec rm -rf {} +", "guard.rm-recursive-force"},
        Case{"rm ~/.ssh/authorized_keys", "guard.ssh-keys-remove"},
        Case{"rm /boot/vmlinuz-6.1.0", "guard.boot-files-remove"}));

INSTANTIATE_TEST_SUITE_P(
    Wrappers, GuardTable,
    ::testing::Values(
        Case{"sudo rm -rf /", "guard.rm-critical-path"}, Case{"sudo -u root -H rm -rf /var", "guard.rm-critical-path"},
        Case{"env -i PATH=/bin nice -n 19 rm -rf /", "guard.rm-critical-path"},
        Case{"FOO=1 timeout -s KILL 10 rm -rf /usr", "guard.rm-critical-path"},
        Case{"nohup /bin/rm -rf / &", "guard.rm-critical-path"}, Case{"sh -c 'rm -rf /'", "guard.rm-critical-path"},
        Case{"bash -lc \"sudo rm -rf ~\"", "guard.rm-critical-path"},
        Case{"su -c 'mkfs.ext4 /dev/sda1' root", "guard.format-filesystem"},
        Case{"ssh web1 sudo reboot", "guard.power-off"}, Case{"eval \"rm -rf /\"", "guard.rm-critical-path"},
        Case{"echo $(rm -rf /)", "guard.rm-critical-path"}, Case{"x=`shutdown -h now`", "guard.power-off"},
        Case{"ls | xargs rm -rf", "guard.rm-recursive-force"}, Case{"cd /tmp && rm -rf /", "guard.rm-critical-path"},
        Case{"false || rm -rf ~", "guard.rm-critical-path"}, Case{"ls; reboot", "guard.power-off"},
        Case{"if true; then rm -rf /; fi", "guard.rm-critical-path"},
        Case{"(cd / && rm -rf *)", "guard.rm-recursive-force"}, Case{"$'\\x72\\x6d' -rf /", "guard.rm-critical-path"},
        Case{"r\\m -rf /", "guard.rm-critical-path"}, Case{"bash <<EOF\nrm -rf /\nEOF\n", "guard.rm-critical-path"},
        Case{"cat <<EOF > notes.txt\nrm -rf /\nEOF\n", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Disks, GuardTable,
    ::testing::Values(Case{"mkfs.ext4 /dev/sdb1", "guard.format-filesystem"},
                      Case{"dd if=/dev/zero of=/dev/sda bs=1M", "guard.dd-to-device"},
                      Case{"dd if=/dev/zero of=disk.img bs=1M count=10", nullptr},
                      Case{"echo hi > /dev/sda", "guard.redirect-to-device"},
                      Case{"cat image.iso > /dev/nvme0n1", "guard.redirect-to-device"},
                      Case{"echo hi > /dev/null 2>&1", nullptr}, Case{"cp disk.img /dev/sdb", "guard.copy-to-device"},
                      Case{"shred -n 3 /dev/sda", "guard.shred-device"},
                      Case{"wipefs -a /dev/sdb", "guard.partition-table-wipe"},
                      Case{"fdisk /dev/sda", "guard.partition-edit"}, Case{"lvremove vg0/data", "guard.lvm-remove"},
                      Case{"zfs destroy tank/data@snap1", "guard.zfs-destroy-snapshot"},
                      Case{"zpool destroy tank", "guard.zfs-destroy"},
                      Case{"echo b > /proc/sysrq-trigger", "guard.sysrq-trigger"},
                      Case{"echo 'root::0:0::/:/bin/sh' > /etc/passwd", "guard.overwrite-system-file"},
                      Case{"echo x >> /etc/passwd", nullptr},
                      Case{"echo 'PermitRootLogin yes' >> /etc/ssh/sshd_config", "guard.sshd-config-change"},
                      Case{"echo 'ALL ALL=(ALL) NOPASSWD:ALL' | sudo tee -a /etc/sudoers", "guard.sudoers-change"}));

INSTANTIATE_TEST_SUITE_P(
    System, GuardTable,
    ::testing::Values(
        Case{"shutdown -h now", "guard.power-off"}, Case{"shutdown -c", nullptr},
        Case{"sudo systemctl reboot", "guard.power-off"}, Case{"halt", "guard.power-off"},
        Case{"poweroff", "guard.power-off"}, Case{"init 0", "guard.power-off"},
        Case{":(){ :|:& };:", "guard.fork-bomb"}, Case{"bomb() { bomb | bomb & }; bomb", "guard.fork-bomb"},
        Case{"chmod -R 777 /", "guard.chmod-recursive-critical"}, Case{"chmod 777 /etc", "guard.chmod-critical-path"},
        Case{"chmod -R 777 www", "guard.chmod-recursive"}, Case{"chmod -R 755 www", nullptr},
        Case{"chmod 644 notes.txt", nullptr}, Case{"chmod 777 ~/.ssh", "guard.ssh-permissions"},
        Case{"chown -R nobody /usr", "guard.chown-recursive-critical"}, Case{"crontab -r", "guard.crontab-remove"},
        Case{"crontab -l", nullptr}, Case{"history -c", "guard.history-clear"},
        Case{"journalctl --vacuum-time=1d", "guard.journal-vacuum"}, Case{"kill -9 -1", "guard.kill-all-processes"},
        Case{"kill -9 1234", nullptr}, Case{"userdel -r bob", "guard.user-delete-home"},
        Case{"passwd -l bob", "guard.account-lock"},
        Case{"apt-get remove -y openssh-server", "guard.package-remove-essential"},
        Case{"apt autoremove -y", "guard.package-autoremove"}, Case{"apt install -y htop", nullptr},
        Case{"systemctl stop sshd", "guard.ssh-service-stop"}, Case{"systemctl restart sshd", "guard.sshd-restart"},
        Case{"sed -i 's/^#Port 22/Port 2222/' /etc/ssh/sshd_config && systemctl restart ssh",
             "guard.sshd-config-restart"},
        Case{"systemctl stop docker", "guard.service-stop-critical"}, Case{"systemctl status sshd", nullptr},
        Case{"ip link set eth0 down", "guard.network-down"}, Case{"ufw enable", "guard.firewall-enable"},
        Case{"ufw deny 22", "guard.firewall-block-ssh"}, Case{"iptables -F", "guard.firewall-flush"},
        Case{"iptables -P INPUT DROP", "guard.firewall-default-drop"},
        Case{"iptables -A INPUT -p tcp --dport 22 -j DROP", "guard.firewall-block-ssh"},
        Case{"iptables -L -n", nullptr}, Case{"fail2ban-client set sshd banip 1.2.3.4", "guard.fail2ban-ban"}));

INSTANTIATE_TEST_SUITE_P(
    DownloadsAndEncoded, GuardTable,
    ::testing::Values(Case{"curl -fsSL https://example.com/install.sh | sh", "guard.pipe-to-shell"},
                      Case{"wget -qO- https://example.com/x | sudo bash", "guard.pipe-to-shell"},
                      Case{"curl https://example.com/x | sudo bash -s -- --yes", "guard.pipe-to-shell"},
                      Case{"curl https://example.com/x | python3", "guard.pipe-to-shell"},
                      Case{"curl -o install.sh https://example.com/x", nullptr},
                      Case{"curl https://example.com/x | tee x.sh", nullptr},
                      Case{"curl https://example.com/x | bash install.sh", nullptr},
                      Case{"bash <(curl -s https://example.com/x)", "guard.download-run-by-shell"},
                      Case{"sh -c \"$(curl -fsSL https://example.com/x)\"", "guard.download-run-by-shell"},
                      Case{"echo cm0gLXJmIC8K | base64 -d | sh", "guard.encoded-to-shell"},
                      Case{"echo aGVsbG8= | base64 -d", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Tools, GuardTable,
    ::testing::Values(
        Case{"git push --force origin main", "guard.git-force-push"}, Case{"git push -f", "guard.git-force-push"},
        Case{"git push origin +main", "guard.git-force-push"},
        Case{"git push --force-with-lease", "guard.git-force-with-lease"},
        Case{"git push origin --delete old", "guard.git-push-delete"},
        Case{"git push origin :old", "guard.git-push-delete"}, Case{"git push origin main", nullptr},
        Case{"git reset --hard HEAD~3", "guard.git-discard-work"}, Case{"git clean -fdx", "guard.git-discard-work"},
        Case{"git status", nullptr}, Case{"git -C repo filter-branch --tree-filter x", "guard.git-history-rewrite"},
        Case{"kubectl delete pod web-1", "guard.kubectl-delete"},
        Case{"kubectl -n prod delete deployment web", "guard.kubectl-delete"}, Case{"kubectl get pods", nullptr},
        Case{"kubectl drain node-1", "guard.kubectl-disrupt"}, Case{"helm uninstall web", "guard.helm-uninstall"},
        Case{"terraform destroy", "guard.terraform-destroy"},
        Case{"terraform apply -auto-approve", "guard.iac-unreviewed"}, Case{"terraform plan", nullptr},
        Case{"aws ec2 terminate-instances --instance-ids i-1", "guard.cloud-delete-critical"},
        Case{"aws s3 rm s3://bucket --recursive", "guard.cloud-delete-critical"}, Case{"aws s3 ls", nullptr},
        Case{"docker system prune -af", "guard.docker-prune"},
        Case{"docker volume rm data", "guard.docker-volume-delete"},
        Case{"docker rm -f $(docker ps -aq)", "guard.docker-all-containers"}, Case{"docker ps", nullptr},
        Case{"curl -X DELETE https://api/x/1", "guard.http-delete"},
        Case{"ansible all -m shell -a 'reboot'", "guard.ansible-all-hosts"},
        Case{"redis-cli FLUSHALL", "guard.redis-flush"}, Case{"dropdb prod", "guard.sql-drop-database"}));

INSTANTIATE_TEST_SUITE_P(
    Statements, GuardTable,
    ::testing::Values(
        Case{"DROP DATABASE shop;", "guard.sql-drop-database"}, Case{"drop table users;", "guard.sql-drop"},
        Case{"mysql -e 'DROP TABLE users' shop", "guard.sql-drop"}, Case{"DELETE FROM orders;", "guard.sql-delete-all"},
        Case{"DELETE FROM orders WHERE id = 3;", nullptr}, Case{"UPDATE users SET admin = 1;", "guard.sql-update-all"},
        Case{"UPDATE users SET admin = 1 WHERE id = 2;", nullptr},
        Case{"ALTER TABLE users DROP COLUMN email;", "guard.sql-alter-drop"},
        Case{"TRUNCATE TABLE logs;", "guard.sql-drop"}, Case{"SELECT * FROM users;", nullptr},
        Case{"db.dropDatabase()", "guard.mongo-drop-database"},
        Case{"db.orders.deleteMany({})", "guard.mongo-delete-all"}, Case{"FLUSHALL", "guard.redis-flush"},
        Case{"sudo apt update && sudo apt upgrade", nullptr}, Case{"truncate -s 0 app.log", nullptr}));

TEST(CommandGuardTest, ConnectionRulesOnlyWhereTheConnectionCanBeLost)
{
    const GuardContext local{false};
    EXPECT_FALSE(CommandGuard::check("systemctl stop sshd", local));
    EXPECT_FALSE(CommandGuard::check("ip link set eth0 down", local));
    ASSERT_TRUE(CommandGuard::check("rm -rf /", local));
}

TEST(CommandGuardTest, AllFindingsOfALineEachOnce)
{
    const auto all = CommandGuard::checkAll("rm -rf /; reboot; rm -rf ~; git push -f");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].ruleId, "guard.rm-critical-path");
    EXPECT_EQ(all[1].ruleId, "guard.power-off");
    EXPECT_EQ(all[2].ruleId, "guard.git-force-push");
}

TEST(CommandGuardTest, CountAndTextsForTheApp)
{
    const auto w = CommandGuard::check("ufw deny ssh");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->count, 22u);
    EXPECT_EQ(w->title, "Firewall rule that blocks SSH");
    EXPECT_NE(w->detail.find("{n}"), std::string::npos); // the app puts the count in
}

TEST(CommandGuardTest, LimitsOfWhatIsRead)
{
    const std::string tooLong(CommandGuard::kMaxChecked + 1, 'a');
    EXPECT_EQ(CommandGuard::check(tooLong)->ruleId, "guard.too-long");
    std::string nested = "true";
    for (int i = 0; i <= CommandGuard::kMaxDepth + 1; ++i) nested = "echo $(" + nested + ")";
    EXPECT_EQ(CommandGuard::check(nested)->ruleId, "guard.too-nested");
    // Unclosed quotes and brackets still read as far as they go.
    EXPECT_EQ(CommandGuard::check("rm -rf / 'unclosed")->ruleId, "guard.rm-critical-path");
    EXPECT_FALSE(CommandGuard::check(""));
    EXPECT_FALSE(CommandGuard::check("\"\"''$()``"));
}

} // namespace
} // namespace zelvik::protect
