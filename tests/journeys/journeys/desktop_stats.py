"""Alice connects to her server and opens the side panel's Server page. The memory it shows is the
server's own: the total is what /proc/meminfo says, the part in use is close to it; the free space
of / and its share in use are what df says; the load is /proc/loadavg's. She opens "Show more": the
system, the memory details and the processes show, and every text is whole, none cut at the
panel's edge or by its scroll bar."""

from _shared import signed_up_with_server

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
GB = 1024 ** 3


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    signed_up_with_server(world, alice, EMAIL, PASSWORD)

    alice.click("Connect")
    alice.click("Trust and connect")
    alice.see("Connected")
    alice.click("Side panel")
    alice.click("Server")
    alice.see("Memory")

    # The panel writes sizes in steps of 1024, with one decimal below 100.
    total = float(alice.text_matching(r"(?<= of )[\d.]+(?= GB$)"))
    used = float(alice.text_matching(r"^[\d.]+(?= GB of [\d.]+ GB$)"))
    meminfo_total = float(world.on_server("awk '/^MemTotal:/ {print $2 * 1024}' /proc/meminfo"))
    in_use = float(world.on_server(
        "awk '/^MemTotal:/ {t = $2} /^MemAvailable:/ {a = $2} END {print (t - a) * 1024}' /proc/meminfo"))
    world.check(abs(total - meminfo_total / GB) <= 0.05, f"the memory total {total} GB is /proc/meminfo's")
    world.check(abs(used - in_use / GB) < 2, f"the memory in use, {used} GB, is close to /proc/meminfo's")

    free = float(alice.text_matching(r"^[\d.]+(?= GB free$)", near="/"))
    percent = float(alice.text_matching(r"^\d+(?=%$)", near="/"))
    df_free = float(world.on_server("df -Pk / | awk 'NR == 2 {print $4 * 1024}'"))
    df_share = float(world.on_server("df -Pk / | awk 'NR == 2 {print 100 * $3 / ($3 + $4)}'"))
    world.check(abs(free - df_free / GB) < 1, f"/ has {free} GB free, as df says")
    world.check(abs(percent - df_share) <= 1, f"/ is {percent}% in use, as df says")

    fifteen = float(alice.text_matching(r"(?<=  )[\d.]+$", near="Load"))
    world.check(abs(fifteen - float(world.on_server("cut -d' ' -f3 /proc/loadavg"))) < 1,
                f"the load over 15 minutes, {fifteen}, is /proc/loadavg's")

    alice.click("Show more")
    alice.see("Show less")
    alice.see("Kernel")
    alice.see("Available")
    alice.see("Processes")
    cut = alice.cut_off_texts()
    world.check(cut == [], f"every text of the panel is whole; cut off: {cut}")
