$ErrorActionPreference = 'SilentlyContinue'
$ProgressPreference = 'SilentlyContinue'
try { [Console]::OutputEncoding = New-Object Text.UTF8Encoding $false } catch {}
[Threading.Thread]::CurrentThread.CurrentCulture = [Globalization.CultureInfo]::InvariantCulture
$o = New-Object Collections.Generic.List[string]
function S($n) { $o.Add("@@$n") }
function L($v) { if ($null -ne $v -and "$v" -ne '') { $o.Add("$v") } }
function Send($tail) { [Console]::Out.Write(($o -join "`n") + "`n" + $tail); [Console]::Out.Flush(); $o.Clear() }
$os = Get-CimInstance Win32_OperatingSystem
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
