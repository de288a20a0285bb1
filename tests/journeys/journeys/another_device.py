"""Alice has her account on her laptop. On its account page she turns on signing in with another
device, which asks for her vault password. Her desk computer then signs in twice without her
Secret Key. First it shows a code, which she types on the laptop's "Link a device" page and
approves there. Later, signed out, it signs in with her password and asks for the key from a
signed-in device: the laptop shows the request by itself, she types the code the desk computer
shows and approves. Each time her server is on the desk computer."""

from _shared import add_server, open_account_page, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def approve_with_password(person):
    """The approval, confirmed with the vault password the laptop asks for."""
    person.click("Approve")
    person.type_into("Vault password to approve the new device", PASSWORD)
    person.click("OK")


def journey(world):
    laptop, desk = world.start_devices(("alice-laptop", "desktop"), ("alice-desk", "desktop"))
    sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")
    add_server(laptop, "build-box", "10.0.0.7")
    laptop.click("Close")
    laptop.do_not_see("Hide details")

    open_account_page(laptop)
    laptop.click("Sign in with another device")
    laptop.see("Enter your vault password to turn it on")
    laptop.type_into("Vault password", PASSWORD)
    laptop.click("Turn on")
    laptop.do_not_see("Enter your vault password to turn it on")

    desk.see("Welcome to Quorvane")
    desk.click("Sign in")
    desk.click("Sign in with another device")
    code = desk.text_matching(r"^[A-Z0-9]{4}(-[A-Z0-9]{4}){3}$")
    laptop.click("Link a device")
    laptop.type_into("XXXX-XXXX-XXXX-XXXX", code)
    laptop.click("Continue")
    laptop.see("It will open your vault without a password.")
    approve_with_password(laptop)
    desk.see(f"Sign in as {EMAIL}?")
    desk.click("Continue")
    desk.see("build-box")
    laptop.click("Link a device")
    laptop.press("ctrl+w")
    laptop.do_not_see("Link a device")

    open_account_page(desk)
    desk.click("Sign out", near="Its vault leaves this device")
    desk.click("Sign out", near="Sign out?")
    desk.see("Welcome to Quorvane")
    desk.click("Sign in")
    desk.type_into("Email", EMAIL)
    desk.type_into("Vault password", PASSWORD)
    desk.click("Sign in")
    desk.see("This device needs your Secret Key")
    desk.click("Approve from a signed-in device")
    laptop.see("Approve new device", timeout=60)
    laptop.click("Review")
    desk.see("Type this code on the other device")
    laptop.type_into("000 000", desk.text_matching(r"^\d{3} ?\d{3}$"))
    approve_with_password(laptop)
    desk.see("build-box")
