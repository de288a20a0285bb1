"""Alice is signed in on her laptop and on her desk computer. On the laptop's account page she
signs the desk computer out. The desk computer shows at once that it is signed out, while nobody
touches it."""

from _shared import sign_in, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    laptop, desk = world.start_devices(("alice-laptop", "desktop"), ("alice-desk", "desktop"))
    secret_key = sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")
    sign_in(desk, EMAIL, PASSWORD, secret_key)
    desk.see("No servers yet")
    desk.click("No thanks")

    laptop.click("Account")
    laptop.see("Link a device")
    laptop.click("Account")
    laptop.click("Sign out", near="Last seen")
    laptop.click("Sign out", near="It stops syncing now")
    signed_out = world.now()
    desk.see("Signed out", timeout=60)
    world.say(f"the desk computer showed it was signed out {world.now() - signed_out:.1f} s later")
