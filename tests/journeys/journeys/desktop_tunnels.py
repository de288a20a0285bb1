"""Alice reaches a web page that only her server sees: through a local tunnel, then through a SOCKS
tunnel, each made with the New tunnel wizard. curl gets the page through each; stopped, they let
nothing through. After she quits and starts Quorvane again, each starts again and works."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
PAGE = "the page only the server sees\n"
# A tunnel's card says so while it is open.
OPEN = "Open  ·  web-1"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()
    web = world.web_server(PAGE)
    local = world.free_port()
    socks = world.free_port()

    add_server(alice, "web-1", server.host, port=server.port, user=server.user, password=server.password)
    alice.see("web-1")

    alice.click("Tunnels")
    alice.click("New tunnel")
    alice.click("Local")
    alice.click("Next")
    alice.click("web-1")
    alice.click("Next")
    alice.type_into("Port on this computer", str(local))
    alice.type_into("Address seen from the server", "127.0.0.1")
    alice.type_into("Port", str(web))
    alice.see(f"127.0.0.1:{local} to 127.0.0.1:{web} through web-1")
    alice.click("Create")
    alice.click("Trust and connect")
    alice.see(OPEN)
    world.check(world.fetch(f"http://127.0.0.1:{local}/") == PAGE, "the page came through the local tunnel")
    alice.click("Stop", near=f"Local {local}")
    alice.see("Closed")
    world.check(world.fetch(f"http://127.0.0.1:{local}/") is None, "the stopped local tunnel lets nothing through")

    # With the local tunnel closed, the one open is the SOCKS tunnel.
    alice.click("New tunnel")
    alice.click("Dynamic (SOCKS)")
    alice.click("Next")
    alice.click("web-1")
    alice.click("Next")
    alice.type_into("Port on this computer", str(socks))
    alice.see(f"SOCKS on 127.0.0.1:{socks} through web-1")
    alice.click("Create")
    alice.see(OPEN)
    world.check(world.fetch(f"http://127.0.0.1:{web}/", socks_port=socks) == PAGE,
                "the page came through the SOCKS tunnel")
    alice.click("Stop", near=f"Dynamic (SOCKS) {socks}")
    alice.do_not_see(OPEN)
    world.check(world.fetch(f"http://127.0.0.1:{web}/", socks_port=socks) is None,
                "the stopped SOCKS tunnel lets nothing through")

    # Quorvane's last menu item, Quit; then started again.
    alice.click("Quorvane")
    alice.press("Up")
    alice.press("Return")
    alice.see_app_end()
    alice.start_app()
    # The vault has opened on its servers before Alice turns to the tunnels.
    alice.see("web-1")
    alice.click("Tunnels")
    alice.click("Start", near=f"Local {local}")
    alice.click("Start", near=f"Dynamic (SOCKS) {socks}")
    # Each goes from closed through opening to open.
    alice.do_not_see("Closed")
    alice.do_not_see("Opening")
    world.check(world.fetch(f"http://127.0.0.1:{local}/") == PAGE, "the local tunnel works again")
    world.check(world.fetch(f"http://127.0.0.1:{web}/", socks_port=socks) == PAGE, "the SOCKS tunnel works again")
