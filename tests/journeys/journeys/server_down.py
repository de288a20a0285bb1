"""Alice renames a server on her laptop while the sync server is down. The laptop says it is
offline and keeps the edit; once the server is back, the edit reaches her second computer and
nothing is lost. How long it takes after the restart is printed."""

from _shared import add_server, sign_in, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    laptop, desk = world.start_devices(("alice-laptop", "desktop"), ("alice-desk", "desktop"))
    secret_key = sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")
    add_server(laptop, "cache-1", "10.0.0.11")
    laptop.click("Close")
    laptop.do_not_see("Hide details")

    sign_in(desk, EMAIL, PASSWORD, secret_key)
    desk.click("No thanks")
    desk.see("cache-1")

    world.stop_sync_server()
    laptop.click("Edit", near="cache-1")
    laptop.type_into("Name", "cache-1-moved")
    laptop.press("Return")
    laptop.see("Offline", timeout=90)
    laptop.see("cache-1-moved")

    world.start_sync_server()
    restarted = world.now()
    desk.see("cache-1-moved", timeout=120)
    world.say(f"the edit reached the second computer {world.now() - restarted:.1f} s after the restart")
    laptop.do_not_see("Offline", timeout=60)
    laptop.see("cache-1-moved")
