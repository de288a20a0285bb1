"""Alice is signed in on her laptop and on her desk computer. On the laptop she changes her vault
password. The desk computer keeps working: a server she adds on the laptop still shows there.
Later she signs out on the desk computer and signs in again: out of habit she types the old
password, which is refused on the sign-in form, and then the new one, which lets her in."""

from _shared import add_server, open_account_page, sign_in, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
NEW_PASSWORD = "another horse, another staple 43"


def journey(world):
    laptop, desk = world.start_devices(("alice-laptop", "desktop"), ("alice-desk", "desktop"))
    secret_key = sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")
    sign_in(desk, EMAIL, PASSWORD, secret_key)
    desk.see("No servers yet")
    desk.click("No thanks")

    open_account_page(laptop)
    laptop.click("Change password")
    laptop.type_into("Current password", PASSWORD)
    laptop.type_into("New password", NEW_PASSWORD)
    laptop.type_into("Repeat password", NEW_PASSWORD)
    laptop.press("Return")
    laptop.see("Password changed")
    laptop.press("ctrl+w")
    laptop.do_not_see("Change password")

    add_server(laptop, "build-box", "10.0.0.7")
    desk.see("build-box", timeout=60)

    open_account_page(desk)
    desk.click("Sign out", near="Its vault leaves this device")
    desk.click("Sign out", near="Sign out?")
    sign_in(desk, EMAIL, PASSWORD, secret_key)
    desk.see("Email or password not recognized.")
    desk.type_into("Vault password", NEW_PASSWORD)
    desk.click("Sign in")
    desk.see("build-box", timeout=60)
