"""Alice keeps two servers. She saves a command she uses often, runs it in the session she has
open, then on both servers at once: each server ran it, and the results say so."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
# Each run leaves a line in a file named by the port the server was reached on.
COMMAND = "echo ran >> ran-$(echo $SSH_CONNECTION | cut -d' ' -f4).txt"


def keep_server(person, server, name, port):
    add_server(person, name, server.host, port=port, user=server.user, password=server.password)
    person.see(name)


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()
    keep_server(alice, server, "web-1", server.port)
    keep_server(alice, server, "web-2", server.second_port)

    alice.click("Commands")
    alice.click("New command")
    alice.type_into("Name", "mark the run")
    alice.type_into("Command", COMMAND)
    alice.click("Save")
    alice.see("mark the run")

    alice.click("Servers")
    alice.double_click("web-1")
    alice.click("Trust and connect")
    alice.see("Connected")
    # The palette's first match for the command's name runs it in this session.
    alice.press("ctrl+shift+k")
    alice.type_into("Find a server, command or place", "mark the run")
    alice.press("Return")
    world.check(world.server_file(f"ran-{server.port}.txt") == "ran\n", "the command ran once on web-1")

    alice.click("Personal")
    alice.click("Commands")
    # The menu's first item, "Run…" (an open menu is not read by a screen reader: the keyboard picks).
    alice.right_click("mark the run")
    alice.press("Down")
    alice.press("Return")
    alice.click("Select all")
    alice.click("Review")
    alice.click("Run on 2 servers")
    # web-2 is reached for the first time: its key is trusted as web-1's was.
    alice.see("Trust this server?")
    alice.click("Trust and connect")
    alice.see("2 of 2 finished: 2 succeeded, 0 failed")
    world.check(world.server_file(f"ran-{server.port}.txt") == "ran\nran\n", "web-1 ran it again")
    world.check(world.server_file(f"ran-{server.second_port}.txt") == "ran\n", "web-2 ran it")
