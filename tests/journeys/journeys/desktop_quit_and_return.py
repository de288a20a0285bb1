"""Alice wants her work back after a restart: in Settings she turns on "Reopen tabs at launch". She
saves her server and a command and opens a session. When she quits, Quorvane asks first, since the
session would end; she stays, then quits after all. Started again, it offers the tab from last time:
it connects again with the saved login and known key, asking nothing, and her server and command
are there. The connection log has the session she quit with, ended then, with how long it lasted."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
ENDS = "The connection to web-1 ends, with what runs in it."


def quit_from_the_menu(alice):
    # The menu's last item (an open menu is not read by a screen reader: the keyboard picks).
    alice.click("Quorvane")
    alice.press("Up")
    alice.press("Return")


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()

    alice.press("ctrl+comma")
    alice.click("Reopen tabs at launch")
    alice.press("ctrl+shift+w")
    alice.do_not_see("Reopen tabs at launch")

    add_server(alice, "web-1", server.host, port=server.port, user=server.user, password=server.password)
    alice.see("web-1")
    alice.click("Commands")
    alice.click("New command")
    alice.type_into("Name", "disk use")
    alice.type_into("Command", "df -h /")
    alice.click("Save")
    alice.see("disk use")

    alice.click("Servers")
    alice.double_click("web-1")
    alice.click("Trust and connect")
    alice.see("Connected")

    # A live session: quitting asks before it ends it; Cancel keeps everything as it was.
    quit_from_the_menu(alice)
    alice.see("Quit Quorvane?")
    alice.see(ENDS)
    alice.click("Cancel")
    alice.do_not_see("Quit Quorvane?")
    alice.see("Connected")
    quit_from_the_menu(alice)
    alice.see(ENDS)
    alice.click("Quit")
    alice.see_app_end()

    alice.start_app()
    alice.see("Open the 1 tabs from last time?")
    alice.click("Open tabs")
    alice.see("Connected")
    alice.do_not_see("Trust and connect")
    # The vault's own tab has the pages.
    alice.click("Personal")
    alice.click("Servers")
    alice.see(f"{server.user}@{server.host}:{server.port}")
    alice.click("Commands")
    alice.see("disk use")
    # The session that was open at the quit ended with it: the log says how long it lasted.
    alice.click("Connection log")
    world.check(alice.text_matching(r"^(\d+s|\d+ min)$", near="web-1") is not None,
                "the session open at the quit has its duration in the connection log")
