export LC_ALL=C
if timeout 1 true 2>/dev/null; then t() { timeout 3 "$@"; }; else t() { "$@"; }; fi
os=$(uname -s)
echo @@uname; uname -s; uname -r; uname -m; uname -n
echo @@users; who 2>/dev/null | wc -l
case $os in
Linux)
  echo @@release; grep -E '^(PRETTY_NAME|NAME|VERSION_ID)=' /etc/os-release 2>/dev/null
  echo @@cpu; grep -m1 -E '^(model name|Hardware|Processor|cpu model)' /proc/cpuinfo 2>/dev/null; grep -c '^processor' /proc/cpuinfo 2>/dev/null
  echo @@virt; command -v systemd-detect-virt >/dev/null 2>&1 && systemd-detect-virt 2>/dev/null
  [ -f /.dockerenv ] && echo docker; [ -f /run/.containerenv ] && echo podman
  echo @@page; getconf PAGESIZE 2>/dev/null; getconf CLK_TCK 2>/dev/null
  if command -v ip >/dev/null 2>&1; then echo @@ip; t ip -o addr show 2>/dev/null | head -n 300; else echo @@ifconfig; t ifconfig 2>/dev/null | grep -E '^[^[:space:]]|inet'; fi
  echo @@listen; if command -v ss >/dev/null 2>&1; then t ss -tln 2>/dev/null; else t netstat -tln 2>/dev/null; fi | head -n 300
  if [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then echo @@failed; t systemctl --failed --no-legend --plain --no-pager 2>/dev/null | head -n 20; fi
  if [ -r /var/lib/update-notifier/updates-available ]; then echo @@updates; head -c 2000 /var/lib/update-notifier/updates-available; echo; fi
  if [ -f /var/run/reboot-required ]; then echo @@reboot; fi
  ;;
Darwin)
  echo @@release; sw_vers 2>/dev/null
  echo @@sysctl; sysctl machdep.cpu.brand_string hw.ncpu hw.cpufrequency kern.hv_vmm_present 2>/dev/null
  echo @@ifconfig; ifconfig 2>/dev/null | grep -E '^[^[:space:]]|inet'
  echo @@listen; netstat -an -p tcp 2>/dev/null | grep LISTEN | head -n 300
  ;;
FreeBSD)
  echo @@release; freebsd-version 2>/dev/null
  echo @@sysctl; sysctl hw.model hw.ncpu kern.vm_guest 2>/dev/null
  echo @@ifconfig; ifconfig 2>/dev/null | grep -E '^[^[:space:]]|inet'
  echo @@listen; netstat -an -p tcp 2>/dev/null | grep LISTEN | head -n 300
  ;;
*) echo @@unsupported; echo "$os" ;;
esac
echo @@end
