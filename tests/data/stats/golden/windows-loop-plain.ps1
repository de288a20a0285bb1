$ErrorActionPreference = 'SilentlyContinue'
$ProgressPreference = 'SilentlyContinue'
try { [Console]::OutputEncoding = New-Object Text.UTF8Encoding $false } catch {}
[Threading.Thread]::CurrentThread.CurrentCulture = [Globalization.CultureInfo]::InvariantCulture
$o = New-Object Collections.Generic.List[string]
function S($n) { $o.Add("@@$n") }
function L($v) { if ($null -ne $v -and "$v" -ne '') { $o.Add("$v") } }
function Send($tail) { [Console]::Out.Write(($o -join "`n") + "`n" + $tail); [Console]::Out.Flush(); $o.Clear() }
$n = 0; $prev = @{}; $clock = [Diagnostics.Stopwatch]::StartNew(); $last = 0.0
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

  if ($n % 5 -eq 0) {
    S wdisk; Get-CimInstance Win32_LogicalDisk -Filter 'DriveType=3' | ForEach-Object { L "$($_.Size) $($_.FreeSpace) $($_.DeviceID)" }
    if ($tcp) { S conn; L (@(Get-NetTCPConnection -State Established).Count) }
    $b = @(Get-CimInstance Win32_Battery)
    if ($b.Count) { S wbat; L "$($b[0].EstimatedChargeRemaining) $($b[0].BatteryStatus)" }
  }
  try { Send "QV-STATS-END`n" } catch { break }
  $n++
  Start-Sleep -Seconds 2
}
