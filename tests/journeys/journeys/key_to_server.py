"""Alice keeps her server with its password. On the Keys page she generates an Ed25519 key, adds
it to the server with "Add to a server", and presses "Use to sign in" on the toast that follows:
the app stays and says the server now logs in with the key, and the server's form shows the key
as its login's. She clears the server's password there and connects: the key alone lets her in.

She also brings the key of her old laptop, made with ssh-keygen and kept with a passphrase: "Add
existing key" loads the file, which needs its passphrase; a wrong one does not open it and the
form keeps saying so, the right one does and the public key appears. With that form still open
beside the list, a right-click on the key in the list and its menu's first item, "Copy public
key", put the key of its .pub file on the clipboard, its type and key data exactly (the comment
is inside the encrypted part, and the line read before the passphrase is kept)."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
PASSPHRASE = "old laptop passphrase 7"
NEEDS = "This key needs its passphrase"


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
    # Without its password the server lets her in with the key alone.
    alice.type_into("Password", "")
    alice.press("Tab")
    alice.see("Saved")
    alice.click("Connect")
    alice.see("Connected")
    alice.click("Personal")

    # The old laptop's key: a file made with ssh-keygen, with its .pub beside it.
    made = world.start_here(f"ssh-keygen -q -t ed25519 -N '{PASSPHRASE}' -C alice@old-laptop -f old_key"
                            " && printf %s \"$PWD\"")
    status, said = world.finished_here(made)
    world.check(status == 0, f"ssh-keygen made the key: {said}")
    path = said + "/old_key"
    shown = world.start_here(f'printf %s "$(cut -d " " -f 1,2 {path}.pub)"')
    status, public_key = world.finished_here(shown)
    world.check(status == 0 and public_key[:12] == "ssh-ed25519 ", f"the .pub file's key: {public_key}")

    alice.click("Keys")
    alice.click("New key")
    # The menu's last item is "New login"; "Add existing key" is above it.
    alice.press("Up")
    alice.press("Up")
    alice.press("Return")
    alice.click("Load from file")
    alice.type_into("File name", path)
    alice.press("Return")
    alice.see(NEEDS)
    alice.type_into("Name", "old laptop")
    alice.type_into("Passphrase", "not the passphrase")
    alice.press("Tab")
    alice.see(NEEDS)
    alice.type_into("Passphrase", PASSPHRASE)
    alice.press("Tab")
    alice.do_not_see(NEEDS)
    alice.see(public_key)
    alice.click("Save")
    alice.see("old laptop")

    # With its form still open beside the list, on the list's key: the menu's first item.
    alice.right_click("old laptop")
    alice.press("Down")
    alice.press("Return")
    alice.see("Copied")
    world.check(alice.clipboard() == public_key, "the clipboard holds the key of the .pub file exactly")
