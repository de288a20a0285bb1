"""Alice types the moment the app lets her, never clicking into the terminal first: right after
she trusts her server's key, right after a split opens a new pane, right after she answers a
second server's password question, and right after she closes a menu and the command palette.
Every key reaches the shell: each command she typed writes its file on the server."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def typed_at_once(world, alice, name):
    """Alice types a command that writes the file `name` and presses Return; the server has it."""
    alice.type(f"echo {name} > {name}.txt")
    alice.press("Return")
    world.check(world.server_file(f"{name}.txt") == f"{name}\n", f"every key typed {name} reached the shell")


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()
    add_server(alice, "web-1", server.host, port=server.port, user=server.user, password=server.password)
    alice.see("web-1")
    # The second server's password is not kept: it asks for it.
    add_server(alice, "web-2", server.host, port=server.second_port, user=server.user)
    alice.see("web-2")

    alice.double_click("web-1")
    alice.click("Trust and connect")
    typed_at_once(world, alice, "after-trust")

    alice.press("ctrl+shift+d")
    typed_at_once(world, alice, "after-split")

    alice.click("Personal")
    alice.double_click("web-2")
    alice.click("Trust and connect")
    alice.see("Remember it for next time")
    alice.type(server.password)
    alice.press("Return")
    typed_at_once(world, alice, "after-password")

    # A menu opened and closed with Escape gives the keyboard back to the terminal.
    alice.click("Session")
    alice.press("Escape")
    typed_at_once(world, alice, "after-menu")

    # So does the command palette, opened and closed with Escape.
    alice.press("ctrl+shift+k")
    alice.press("Escape")
    typed_at_once(world, alice, "after-dialog")
