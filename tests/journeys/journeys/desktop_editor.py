"""Alice opens a note on her server in Quorvane's editor, adds a line and saves: the server's copy
is exactly her text. Version history has the version her save replaced; she restores it and the
server has the old text again. A 6 MB log is refused with a clear reason."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
FIRST = "first line\n"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()
    world.put_server_file("notes.txt", FIRST)
    world.put_server_file("big.log", "x" * 6_000_000)

    add_server(alice, "web-1", server.host, port=server.port, user=server.user, password=server.password)
    alice.see("web-1")

    alice.click("Files")
    # The menu's first server (an open menu is not read by a screen reader: the keyboard picks).
    alice.click("Choose a server")
    alice.press("Down")
    alice.press("Return")
    alice.click("Trust and connect")
    # The menu's first item, "Edit".
    alice.right_click("notes.txt")
    alice.press("Down")
    alice.press("Return")
    alice.see("first line")
    alice.press("ctrl+End")
    alice.type("second line")
    alice.press("Return")
    alice.press("ctrl+s")
    alice.see("Saved")
    world.check(world.server_file("notes.txt") == FIRST + "second line\n", "the server has the saved text")

    alice.click("History")
    alice.see("Version history")
    alice.click("Restore")
    alice.see("Restore this version?")
    alice.click("Restore")
    alice.see("Version restored")
    world.check(world.server_file("notes.txt") == FIRST, "the server has the restored text")

    alice.click("Files")
    alice.right_click("big.log")
    alice.press("Down")
    alice.press("Return")
    alice.see("File too large")
    alice.see("The editor opens files up to 5 MB")
