"""Ana uses Quorvane on a tablet. She makes a vault on it, adds her build server and connects:
the tablet trusts the server's key and asks for the password, as the phone does. She splits the
terminal and types in the new pane, then opens the settings window and its Terminal page."""

from _shared import add_server, phone_first_start

PASSWORD = "velvet compass eight gulls"


def journey(world):
    tablet = world.start_devices(("ana-tablet", "tablet"))
    server = world.ssh_server()
    phone_first_start(tablet, PASSWORD)

    add_server(tablet, "build box", server.host, port=server.port, user=server.user)
    tablet.see("build box")
    tablet.click("Connect")
    tablet.click("Trust and connect")
    tablet.see("Remember it for next time")
    tablet.type(server.password)
    tablet.press("Return")
    tablet.see("Connected")
    tablet.click_terminal()
    tablet.type("echo one pane > panes.txt")
    tablet.press("Return")
    world.check(world.file_on_server("panes.txt") == "one pane\n", "the first pane ran the command")

    # The new pane takes the keys.
    tablet.press("ctrl+shift+d")
    tablet.see("Close pane")
    tablet.see("Last login")
    # A file of its own: the first pane's is there already, and would be read before this one ran.
    tablet.type("echo two panes > second.txt")
    tablet.press("Return")
    world.check(world.file_on_server("second.txt") == "two panes\n", "the new pane ran the command")

    tablet.press("ctrl+comma")
    tablet.see("Save changes automatically")
    tablet.click("Terminal", near="Keyboard")
    tablet.see("Ask for commands")
