"""Lee names a server on the phone with all 80 characters its place in the rack needs. The
servers page still fits the phone: its "+" is on the screen, and a second server added with it
shows below the long one. The long-named server does not answer; the connect screen says why.
The Connections tab and the Fingerprints page, which list the servers by name, fit the phone too."""

from _shared import phone_add_server, phone_with_server

PASSWORD = "linen harbour seven owls"
LONG_NAME = "Production database primary replica in the Frankfurt datacenter, rack 42, row 07"


def journey(world):
    world.check(len(LONG_NAME) == 80, "the name has 80 characters")
    # Nothing listens on the long-named server's port.
    phone, server = phone_with_server(world, ("lee-phone", "phone"), PASSWORD, LONG_NAME, port=world.free_port())
    phone_add_server(phone, "build box", server)
    phone.see("build box")
    phone.see(LONG_NAME)

    phone.click(LONG_NAME)
    phone.see("The server refused the connection")
    phone.click("Close")
    phone.do_not_see("Try again")

    phone.click("build box")
    phone.click("Trust and connect")
    phone.see("password")
    phone.type(server.password)
    phone.press("Return")
    phone.see("Session overview")
    phone.click("Back")
    # The terminal page slides away with its keys.
    phone.do_not_see("Esc")
    phone.click("Connections")
    # Its own "+" and the failed server's Connect button are on the screen, right of the name.
    phone.see("Failed, server not reachable")
    phone.see("New connection")
    phone.see("Connect")

    phone.click("Vaults")
    phone.click("Menu")
    phone.click("Fingerprints")
    phone.see(world.ssh_host_fingerprint())
    phone.see("Import known_hosts file")
