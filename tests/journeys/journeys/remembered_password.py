"""Alice saves a server without its password, and connects from its form, which stays open: she
trusts the server's key and answers its password question, keeping "Remember it for next time".
She ends the session; back in the form, open all along, she gives the server a new name; the next connection
signs in without asking."""

from _shared import sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()

    alice.click("New server")
    alice.type_into("Address", server.host)
    alice.type_into("Name", "trya-local")
    alice.type_into("Port", str(server.port))
    alice.type_into("User", server.user)
    alice.click("Save")
    alice.see("trya-local")

    alice.click("Connect")
    alice.click("Trust and connect")
    alice.see("Remember it for next time")
    alice.type(server.password)
    alice.press("Return")
    alice.do_not_see("Remember it for next time")

    alice.see("Connected")
    alice.click_terminal()
    alice.type("exit")
    alice.press("Return")
    alice.do_not_see("Connected")

    # Back in the form, open all along: a new name, saved as she leaves the field.
    alice.click("Personal")
    alice.see("trya-local")
    alice.type_into("Name", "trya-box")
    alice.press("Tab")
    alice.see("Saved")

    # The next connection signs in with the kept password: nothing is asked.
    alice.click("Connect")
    alice.see("Connected")
