"""Alice opens Settings at General and goes to Security: it stays there. She sets a PIN for the
app lock, then locks Quorvane from its menu. Every window is covered; a wrong PIN is refused and
says how many tries are left; the right one unlocks, and her servers page is back.

She then has Quorvane lock by itself after the shortest time Settings offers, "Immediately": as
soon as she turns to another program it is locked, and her PIN opens it again. Last, she checks
her saved passwords against known breaches: the old box's password has been leaked and is named
with how often it was seen, her server's is not; only the first five digits of each password's
hash left the computer."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
PIN = "284751"
LEAKED = "letmein2024"


def unlock_with_pin(alice):
    alice.see("Quorvane is locked")
    alice.see("Enter your PIN")
    alice.do_not_see("No servers yet")
    alice.type("111111")
    alice.see("Wrong PIN")
    alice.type(PIN)
    alice.do_not_see("Quorvane is locked")


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")

    alice.press("ctrl+comma")
    alice.see("Language")
    alice.click("Security")
    alice.see("The vault password always unlocks too.")
    alice.click("Unlock with a PIN")
    alice.see("Choose a 6 digit PIN")
    alice.type(PIN)
    alice.see("Enter the same PIN again")
    alice.type(PIN)
    alice.do_not_see("Enter the same PIN again")
    alice.see("The vault password always unlocks too.")

    # The menu's item above its last, "Quit" (an open menu is not read by a screen reader: the
    # keyboard picks).
    alice.click("Quorvane")
    alice.press("Up")
    alice.press("Up")
    alice.press("Return")
    # The settings window is covered too, and sends her to the main window.
    alice.see("Quorvane is locked. Unlock it in the main window.")
    alice.click("Show main window")
    unlock_with_pin(alice)
    alice.see("No servers yet")

    # Locked by itself once she is away: the shortest wait on offer is none at all.
    alice.press("ctrl+comma")
    alice.click("Security")
    alice.click("Lock automatically")
    alice.click("Immediately")
    alice.see("Immediately")
    alice.press("ctrl+shift+w")
    alice.do_not_see("Lock automatically")
    alice.leave_app()
    # Back in the app, its window is locked.
    alice.click("Enter your PIN")
    unlock_with_pin(alice)
    alice.see("No servers yet")

    # The leaked-password check: the service has seen the old box's password, not the server's.
    server = world.ssh_server()
    add_server(alice, "web-1", server.host, port=server.port, user=server.user, password=server.password)
    alice.see("web-1")
    add_server(alice, "old-box", "10.0.0.9", user="admin", password=LEAKED)
    alice.see("old-box")
    world.leaked_password(LEAKED, 3861)
    alice.press("ctrl+comma")
    alice.click("Security")
    alice.click("Check 2 passwords")
    alice.see("1 found in known breaches:")
    alice.see("Change these on the servers, then in the vault.")
    world.check(alice.text_matching(r"^\d+ times$", near="admin") == "3861 times",
                "the leaked login is named with how often it was seen")
    asked = world.leaked_password_requests()
    world.check(len(asked) == 2 and all(len(path) == len("/range/") + 5 for path in asked),
                f"each password was asked for by five digits of its hash alone: {asked}")
