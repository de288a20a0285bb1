#include "data/stats/StatsScripts.h"

#include <QByteArray>

namespace stats {
namespace {

// The texts are kept as the server must receive them, one raw literal a piece.
constexpr char kInfo[] = R"QV(export LC_ALL=C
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
)QV";

constexpr char kPowerShellPreamble[] = R"QV($ErrorActionPreference = 'SilentlyContinue'
$ProgressPreference = 'SilentlyContinue'
try { [Console]::OutputEncoding = New-Object Text.UTF8Encoding $false } catch {}
[Threading.Thread]::CurrentThread.CurrentCulture = [Globalization.CultureInfo]::InvariantCulture
$o = New-Object Collections.Generic.List[string]
function S($n) { $o.Add("@@$n") }
function L($v) { if ($null -ne $v -and "$v" -ne '') { $o.Add("$v") } }
function Send($tail) { [Console]::Out.Write(($o -join "`n") + "`n" + $tail); [Console]::Out.Flush(); $o.Clear() }
)QV";

constexpr char kWindowsInfoBody[] = R"QV($os = Get-CimInstance Win32_OperatingSystem
$cs = Get-CimInstance Win32_ComputerSystem
$cpu = @(Get-CimInstance Win32_Processor)
S wsys
L "caption=$($os.Caption)"
L "version=$($os.Version)"
L "host=$env:COMPUTERNAME"
L "arch=$env:PROCESSOR_ARCHITECTURE"
if ($cpu.Count) {
  L "cpu=$($cpu[0].Name)"
  L "cores=$(($cpu | Measure-Object NumberOfLogicalProcessors -Sum).Sum)"
  L "mhz=$($cpu[0].MaxClockSpeed)"
}
L "maker=$($cs.Manufacturer)"
L "model=$($cs.Model)"
$q = @(quser 2>$null)
if ($q.Count -gt 1) { L "users=$($q.Count - 1)" }
S wip
Get-NetIPAddress | ForEach-Object { L "$($_.InterfaceAlias)|$($_.IPAddress)" }
S wlisten
Get-NetTCPConnection -State Listen | Select-Object -First 300 | ForEach-Object { L "$($_.LocalAddress) $($_.LocalPort)" }
if (Test-Path 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired') { S reboot }
S end
Send ''
)QV";

constexpr char kLoopHead[] = R"QV(export LC_ALL=C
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
)QV";

constexpr char kLinuxProcesses[] =
    R"QV(    cur=$(cat /proc/[0-9]*/stat 2>/dev/null | awk '{ j = match($0, /\)[^)]*$/); i = index($0, "("); if (!j || !i) next; c = substr($0, i + 1, j - i - 1); split(substr($0, j + 2), f, " "); print $1 "/" f[20], f[12] + f[13], f[22], f[1], c }')
    all=$(printf '%s\n@@\n%s\n' "$prev" "$cur" | awk '$0 == "@@" { now = 1; next } !now { t[$1] = $2; next } { d = ($1 in t) ? $2 - t[$1] : -1; k = $1; r = $3; st = $4; $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print d, k, r, st, $0 }')
    prev=$cur
    echo @@ps
    printf '%s\n' "$all" | sort -k1,1 -rn | head -n 15
    printf '%s\n' "$all" | sort -k3,3 -rn | head -n 15
    echo @@pscount
    printf '%s\n' "$all" | awk 'NF { n++ } $4 ~ /^Z/ { z++ } $4 ~ /^R/ { r++ } END { print n + 0, z + 0, r + 0 }'
)QV";

constexpr char kLoopDarwin[] = R"QV(    ;;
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
)QV";

constexpr char kBsdProcesses[] = R"QV(    all=$(ps -Ao pid=,pcpu=,rss=,state=,comm= 2>/dev/null)
    echo @@ps
    printf '%s\n' "$all" | sort -k2,2 -rn | head -n 15
    printf '%s\n' "$all" | sort -k3,3 -rn | head -n 15
    echo @@pscount
    printf '%s\n' "$all" | awk 'NF { n++ } $4 ~ /^Z/ { z++ } $4 ~ /^R/ { r++ } END { print n + 0, z + 0, r + 0 }'
)QV";

constexpr char kLoopFreeBsd[] = R"QV(    ;;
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
)QV";

constexpr char kLoopTail[] = R"QV(    ;;
  *) echo @@unsupported; echo "$os"; echo QV-STATS-END; exit 0 ;;
  esac
  echo QV-STATS-END
  n=$((n + 1))
  sleep $pause
done
)QV";

constexpr char kWindowsLoopTemplate[] =
    R"QV($n = 0; $prev = @{}; $clock = [Diagnostics.Stopwatch]::StartNew(); $last = 0.0
$net = [bool](Get-Command Get-NetAdapterStatistics)
$tcp = [bool](Get-Command Get-NetTCPConnection)
$until = (Get-Date).AddHours(6)
# The shell that started it (cmd, PowerShell): when the session ends it goes, and so does this.
# A closed output tells nothing on Windows, writes to it are dropped without an error.
$up = (Get-CimInstance Win32_Process -Filter "ProcessId=$PID").ParentProcessId
if (-not $up) { $up = (Get-Process -Id $PID).Parent.Id }
while ((Get-Date) -lt $until -and -not ($up -and -not (Get-Process -Id $up))) {
  $os = Get-CimInstance Win32_OperatingSystem
  S wup; if ($os.LastBootUpTime) { L ([long]((Get-Date) - $os.LastBootUpTime).TotalSeconds) }
  S wmem; if ($os.TotalVisibleMemorySize) { L "$($os.TotalVisibleMemorySize) $($os.FreePhysicalMemory)" }
  S wswap; Get-CimInstance Win32_PageFileUsage | ForEach-Object { L "$($_.AllocatedBaseSize) $($_.CurrentUsage)" }
  S wcpu; Get-CimInstance Win32_PerfRawData_PerfOS_Processor | Where-Object { $_.Name -ne '_Total' } | ForEach-Object { L "$($_.Name) $($_.Timestamp_Sys100NS) $($_.PercentProcessorTime)" }
  S wnet
  if ($net) { Get-NetAdapterStatistics | ForEach-Object { L "$($_.ReceivedBytes) $($_.SentBytes) $($_.Name)" } }
  else { Get-CimInstance Win32_PerfRawData_Tcpip_NetworkInterface | ForEach-Object { L "$($_.BytesReceivedPersec) $($_.BytesSentPersec) $($_.Name)" } }
  S wio; Get-CimInstance Win32_PerfRawData_PerfDisk_PhysicalDisk -Filter "Name='_Total'" | ForEach-Object { L "$($_.DiskReadBytesPersec) $($_.DiskWriteBytesPersec)" }
  $p = @(Get-Process)
  S wprocs; if ($p.Count) { L $p.Count }
{procs}
  if ($n % {slowEvery} -eq 0) {
    S wdisk; Get-CimInstance Win32_LogicalDisk -Filter 'DriveType=3' | ForEach-Object { L "$($_.Size) $($_.FreeSpace) $($_.DeviceID)" }
    if ($tcp) { S conn; L (@(Get-NetTCPConnection -State Established).Count) }
    $b = @(Get-CimInstance Win32_Battery)
    if ($b.Count) { S wbat; L "$($b[0].EstimatedChargeRemaining) $($b[0].BatteryStatus)" }
  }
  try { Send "{end}`n" } catch { break }
  $n++
  Start-Sleep -Seconds {every}
}
)QV";

constexpr char kWindowsProcesses[] = R"QV(  $t = $clock.Elapsed.TotalSeconds; $dt = $t - $last; $last = $t
  $cur = @{}
  $rows = foreach ($x in $p) {
    $c = $x.TotalProcessorTime.TotalSeconds; $d = -1
    if ($null -ne $c) { $cur[$x.Id] = $c; if ($prev.ContainsKey($x.Id) -and $dt -gt 0) { $d = [math]::Round(($c - $prev[$x.Id]) / $dt * 100, 1) } }
    [pscustomobject]@{ d = $d; m = $x.WorkingSet64; i = $x.Id; n = $x.ProcessName }
  }
  $prev = $cur
  S wps
  $rows | Sort-Object d -Descending | Select-Object -First 15 | ForEach-Object { L "$($_.d) $($_.m) $($_.i) $($_.n)" }
  $rows | Sort-Object m -Descending | Select-Object -First 15 | ForEach-Object { L "$($_.d) $($_.m) $($_.i) $($_.n)" }
)QV";

QString posixLoop(bool processes)
{
    // Without process lists each process part leaves one empty line behind.
    const QString none = QStringLiteral("\n");
    QString text = QString::fromUtf8(kLoopHead);
    text += processes ? QString::fromUtf8(kLinuxProcesses) : none;
    text += QString::fromUtf8(kLoopDarwin);
    text += processes ? QString::fromUtf8(kBsdProcesses) : none;
    text += QString::fromUtf8(kLoopFreeBsd);
    text += processes ? QString::fromUtf8(kBsdProcesses) : none;
    text += QString::fromUtf8(kLoopTail);
    return text;
}

} // namespace

const QString &statsInfoScript()
{
    static const QString text = QString::fromUtf8(kInfo);
    return text;
}

const QString &statsWindowsInfoScript()
{
    static const QString text = QString::fromUtf8(kPowerShellPreamble) + QString::fromUtf8(kWindowsInfoBody);
    return text;
}

QString statsLoopScript(bool processes) { return posixLoop(processes); }

QString statsWindowsLoopScript(bool processes)
{
    QString body = QString::fromUtf8(kWindowsLoopTemplate);
    QString procs;
    if (processes) {
        procs = QString::fromUtf8(kWindowsProcesses);
        procs.chop(1); // the placeholder keeps its own line break
    }
    body.replace(QLatin1String("{procs}"), procs);
    body.replace(QLatin1String("{slowEvery}"), QLatin1String("5"));
    body.replace(QLatin1String("{end}"), QLatin1String(kStatsEndMarker));
    body.replace(QLatin1String("{every}"), QLatin1String("2"));
    return QString::fromUtf8(kPowerShellPreamble) + body;
}

const QString &statsWindowsCommand()
{
    static const QString command = [] {
        const QString launcher = QStringLiteral("iex ([Console]::In.ReadToEnd())");
        QByteArray utf16le;
        utf16le.reserve(launcher.size() * 2);
        for (const QChar c : launcher) {
            utf16le.append(char(c.unicode() & 0xff));
            utf16le.append(char(c.unicode() >> 8));
        }
        return QStringLiteral("powershell -NoProfile -NonInteractive -EncodedCommand ") +
            QString::fromLatin1(utf16le.toBase64());
    }();
    return command;
}

StatsSectionMap statsSections(const QString &text)
{
    StatsSectionMap sections;
    QStringList *current = nullptr;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start <= size) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = size;
        QString line = text.mid(start, end - start);
        start = end + 1;
        line.remove(QChar(0xfeff));
        qsizetype keep = line.size();
        while (keep > 0 && line.at(keep - 1).isSpace()) --keep;
        line.truncate(keep);
        if (line.startsWith(QLatin1String("@@"))) {
            const QString name = line.mid(2).trimmed();
            current = &sections.set(name, QStringList());
        } else if (current && !line.isEmpty()) {
            current->append(line);
        }
        if (end == size) break;
    }
    return sections;
}

} // namespace stats
