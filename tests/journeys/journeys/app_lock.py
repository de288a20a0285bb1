"""Alice opens Settings at General and goes to Security: it stays there. She sets a PIN for the
app lock, then locks Quorvane from its menu. Every window is covered; a wrong PIN is refused and
says how many tries are left; the right one unlocks, and her servers page is back."""

from _shared import sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
PIN = "284751"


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

    alice.click("Quorvane")
    alice.click("Lock Quorvane")
    alice.see("Quorvane is locked")
    alice.see("Enter your PIN")
    alice.do_not_see("No servers yet")
    alice.type("111111")
    alice.see("Wrong PIN")
    alice.type(PIN)
    alice.do_not_see("Quorvane is locked")
    alice.see("No servers yet")
