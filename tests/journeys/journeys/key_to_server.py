"""Alice keeps her server with its password. On the Keys page she generates an Ed25519 key, adds
it to the server with "Add to a server", and presses "Use to sign in" on the toast that follows:
the app stays and says the server now logs in with the key, and the server's form shows the key
as its login's."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()

    add_server(alice, "trya-local", server.host, port=server.port, user=server.user, password=server.password)
    alice.see("trya-local")

    alice.click("Keys")
    alice.click("New key")
    alice.press("Down")
    alice.press("Return")
    alice.see("Generate key")
    alice.type_into("Name", "laptop key")
    alice.click("Generate")
    alice.see("laptop key")
    alice.click("Add to a server")
    alice.click("trya-local")
    alice.click("Trust and connect")
    alice.see("Key added to trya-local")
    alice.click("Use to sign in")
    alice.see("trya-local now logs in with this key")

    alice.click("Servers")
    alice.click("trya-local")
    alice.click("Edit", near="trya-local")
    alice.see("laptop key")
