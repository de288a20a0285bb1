"""Alice turns on two-factor authentication on her laptop: her authenticator app takes the setup
key the screen shows and gives the codes she types. She signs out and signs in again with her
Secret Key: a wrong password and then a wrong code are each told on the sign-in form, where she
mends them without typing the key again, and with the right ones she is in."""

from _shared import open_account_page, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    secret_key = sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")

    open_account_page(alice)
    alice.click("Two-factor authentication")
    alice.see("Setup key")
    setup_key = alice.text_matching(r"^[A-Z2-7 ]{16,}$")
    alice.type_into("2FA code", world.authenticator_code(setup_key))
    alice.type_into("Password", PASSWORD)
    alice.click("On")
    alice.see("Two-factor authentication is on")

    alice.click("Sign out", near="Its vault leaves this device")
    alice.click("Sign out", near="Sign out?")
    alice.see("Welcome to Quorvane")
    alice.click("Sign in")
    alice.type_into("Email", EMAIL)
    alice.type_into("Vault password", "not my password")
    alice.click("Sign in")
    alice.see("This device needs your Secret Key")
    alice.type_into("Secret Key", secret_key)
    alice.click("Continue")
    alice.see("Email or password not recognized.")

    alice.type_into("Vault password", PASSWORD)
    alice.click("Sign in")
    alice.see("Enter the code from your authenticator app")
    alice.type_into("2FA code", "000000")
    alice.click("Sign in")
    alice.see("That authenticator code is wrong.")
    alice.type_into("2FA code", world.authenticator_code(setup_key))
    alice.click("Sign in")
    alice.see("No servers yet")
