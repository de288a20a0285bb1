"""Alice runs a small container, "web", on her server (Podman, through its Docker-compatible
service). In the side panel's Containers page she finds it running, opens its log and watches new
lines come, stops it after the question (Podman says it exited; the page says "Stopped" and, as its
status, the runtime's own words), starts it again, and opens a shell inside it, where she runs a
command."""

from _shared import signed_up_with_server

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
# One numbered line a second; a stop ends it at once.
WEB = 'trap "exit 0" TERM; i=0; while :; do i=$((i + 1)); echo "tick $i"; sleep 1 & wait $!; done'


def journey(world):
    world.container_on_server("web", WEB)
    alice = world.start_devices(("alice-laptop", "desktop"))
    signed_up_with_server(world, alice, EMAIL, PASSWORD)
    alice.click("Connect")
    alice.click("Trust and connect")
    alice.see("Connected")
    alice.click("Side panel")
    alice.click("Containers")
    alice.see("journey-busybox")

    # Its log follows: a line written after it opened shows up.
    alice.click("web")
    alice.click("Logs")
    alice.see("Live")
    alice.see("tick 3")
    alice.see("tick 6")
    alice.click("Back")

    alice.click("Stop")
    alice.see("Stop web?")
    alice.click("Stop", near="Stop web?")
    alice.see("Stopped")
    world.check(world.container_state("web") == "exited", "Podman says web has stopped")
    alice.see("Exited")

    alice.click("Start")
    alice.see("Running")
    world.check(world.container_state("web") == "running", "Podman says web runs again")

    alice.click("Shell")
    alice.see("web on web-1")
    alice.click_terminal()
    alice.type("echo inside-$(hostname | wc -c)")
    alice.press("Return")
    alice.see("inside-13")
