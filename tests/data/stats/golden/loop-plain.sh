export LC_ALL=C
if timeout 1 true 2>/dev/null; then t() { timeout 3 "$@"; }; else t() { "$@"; }; fi
os=$(uname -s)

n=0
prev=
while :; do
  slow=0; [ $((n % 5)) = 0 ] && slow=1
  case $os in
  Linux)
    pause=2
    echo @@up; cat /proc/uptime
    echo @@stat; grep -E '^(cpu|procs_)' /proc/stat
    echo @@mem; grep -E '^(MemTotal|MemFree|MemAvailable|Buffers|Cached|SReclaimable|SwapTotal|SwapFree):' /proc/meminfo
    echo @@load; cat /proc/loadavg
    echo @@net; grep -vE '^ *(lo|veth[^:]*):' /proc/net/dev
    echo @@io; awk '$3 ~ /^((s|v|xv|h)d[a-z]+|nvme[0-9]+n[0-9]+|mmcblk[0-9]+)$/' /proc/diskstats 2>/dev/null
    if [ $slow = 1 ]; then
      echo @@df; t df -Pk 2>/dev/null
      echo @@inodes; t df -Pi 2>/dev/null
      echo @@freq; awk -F: '/^cpu MHz/ { s += $2; c++ } END { if (c) printf "%.0f\n", s / c }' /proc/cpuinfo 2>/dev/null
      echo @@sock; cat /proc/net/sockstat /proc/net/sockstat6 2>/dev/null
      echo @@temp
      for z in /sys/class/thermal/thermal_zone*; do [ -r "$z/temp" ] && echo "$(cat "$z/type" 2>/dev/null) $(cat "$z/temp" 2>/dev/null)"; done
      for h in /sys/class/hwmon/hwmon*; do for s in "$h"/temp*_input; do [ -r "$s" ] && echo "$(cat "$h/name" 2>/dev/null) $(cat "$s" 2>/dev/null)"; done; done
      echo @@bat
      for b in /sys/class/power_supply/BAT*; do [ -r "$b/capacity" ] && echo "$(cat "$b/capacity") $(cat "$b/status" 2>/dev/null)"; done
      if command -v nvidia-smi >/dev/null 2>&1; then echo @@gpu; t nvidia-smi --query-gpu=name,utilization.gpu,memory.used,memory.total,temperature.gpu --format=csv,noheader,nounits 2>/dev/null; fi
    fi

    ;;
  Darwin)
    pause=1
    echo @@now; date +%s
    echo @@sysctl; sysctl hw.ncpu hw.memsize vm.loadavg kern.boottime vm.swapusage 2>/dev/null
    echo @@vm; vm_stat | grep -E '^(Mach|Pages|File-backed|Anonymous)'
    echo @@top; top -l 2 -s 1 -n 0 2>/dev/null | grep -E '^(CPU usage|Processes)' | tail -2
    echo @@netb; netstat -ibn 2>/dev/null | grep -E '^Name|<Link'
    if [ $slow = 1 ]; then
      echo @@df; t df -Pk 2>/dev/null
      echo @@conn; netstat -an -p tcp 2>/dev/null | grep -c ESTABLISHED
      echo @@bat; pmset -g batt 2>/dev/null | grep -E '[0-9]+%'
    fi

    ;;
  FreeBSD)
    pause=2
    echo @@now; date +%s
    echo @@sysctl; sysctl kern.cp_time kern.cp_times hw.ncpu hw.physmem hw.pagesize vm.stats.vm.v_page_count vm.stats.vm.v_free_count vm.stats.vm.v_inactive_count vm.stats.vm.v_active_count vm.stats.vm.v_wire_count vm.stats.vm.v_laundry_count vm.loadavg kern.boottime dev.cpu.0.freq dev.cpu.0.temperature 2>/dev/null
    echo @@swap; swapinfo -k 2>/dev/null
    echo @@netb; netstat -ibn 2>/dev/null | grep -E '^Name|<Link'
    if [ $slow = 1 ]; then
      echo @@df; t df -Pk 2>/dev/null
      echo @@conn; netstat -an -p tcp 2>/dev/null | grep -c ESTABLISHED
    fi

    ;;
  *) echo @@unsupported; echo "$os"; echo QV-STATS-END; exit 0 ;;
  esac
  echo QV-STATS-END
  n=$((n + 1))
  sleep $pause
done
