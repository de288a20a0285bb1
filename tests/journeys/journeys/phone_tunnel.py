"""Kim reaches a web page that only her server sees, from the phone: she makes a local tunnel
through the server with the New tunnel steps, turns it on with its card's switch, and curl on
the phone gets the page through it; turned off with the same switch, it lets nothing through."""

from _shared import phone_with_server

PASSWORD = "marble otter fifteen pears"
PAGE = "the page only the server sees\n"


def journey(world):
    web = world.web_server(PAGE)
    local = world.free_port()
    phone, server = phone_with_server(world, ("kim-phone", "phone"), PASSWORD, "web box")

    phone.click("Menu")
    phone.click("Tunnels")
    phone.click("New tunnel")
    phone.click("Local")
    phone.click("Next")
    phone.click("web box")
    phone.click("Next")
    phone.type_into("Port on this phone", str(local))
    phone.type_into("Address seen from the server", "127.0.0.1")
    phone.type_into("Port", str(web))
    phone.see(f"127.0.0.1:{local} to 127.0.0.1:{web} through web box")
    phone.click("Create")
    phone.click("Trust and connect")
    phone.type_into("Password", server.password)
    phone.click("Continue")
    phone.see("On · web box")
    world.check(world.fetch(f"http://127.0.0.1:{local}/") == PAGE, "the page came through the tunnel")

    # The card's switch, drawn over the card, carries the tunnel's name too.
    phone.click(f"Local {local}")
    phone.see("Off · web box")
    world.check(world.fetch(f"http://127.0.0.1:{local}/") is None, "the tunnel turned off lets nothing through")
    # Turned on again, it signs in to the server again, with the password it was not told to keep.
    phone.click(f"Local {local}")
    phone.type_into("Password", server.password)
    phone.click("Continue")
    phone.see("On · web box")
    world.check(world.fetch(f"http://127.0.0.1:{local}/") == PAGE, "the tunnel turned on again carries the page")
