"""Alice has a session open on her server and a saved command when she quits Quorvane: it asks
first, since the session would end. She quits; when she starts it again, her server, its login
and known key, and her command are all there, and she connects without being asked anything."""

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
    alice.type_into("Name", "web-1")
    alice.type_into("Port", str(server.port))
    alice.type_into("User", server.user)
    alice.type_into("Password", server.password)
    alice.click("Save")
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

    # A live session: quitting asks before it ends it.
    # The menu's last item (an open menu is not read by a screen reader: the keyboard picks).
    alice.click("Quorvane")
    alice.press("Up")
    alice.press("Return")
    alice.text_matching(r"(?i)\bsessions?\b.*\?|\?.*\bsessions?\b")
    alice.click("Quit")
    alice.see_app_end()

    alice.start_app()
    alice.see("web-1")
    alice.click("Commands")
    alice.see("disk use")
    alice.click("Servers")
    alice.see(f"{server.user}@{server.host}:{server.port}")
    alice.double_click("web-1")
    alice.see("Connected")
    alice.do_not_see("Trust and connect")
