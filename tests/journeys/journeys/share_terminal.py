"""Alice opens a shell on her server and shares the live terminal with Bob. Bob joins with the
code she gives him; both see the same check code before she lets him in. Bob watches what she
types, asks for control, gets it and types a command that runs on her server; Alice takes
control back and stops sharing, and Bob is told the session has ended."""

from _shared import add_server, sign_up


def journey(world):
    server = world.ssh_server()
    alice, bob = world.start_devices(("alice-laptop", "desktop"), ("bob-laptop", "desktop"))
    sign_up(world, alice, "alice@example.test", "correct horse battery staple 42")
    alice.click("No thanks")
    sign_up(world, bob, "bob@example.test", "a different horse entirely 17")
    bob.click("No thanks")

    add_server(alice, "shared-box", server.host, port=server.port, user=server.user, password=server.password)
    alice.click("Connect")
    alice.see("Trust this server?")
    alice.see(world.ssh_host_fingerprint())
    alice.click("Trust and connect")
    alice.see("$")

    alice.click("Session")
    alice.click("Share session")
    alice.see("Share this session")
    code = alice.text_matching(r"^[A-Z0-9]{8}$")
    alice.click("Done")

    bob.click("File")
    bob.click("Join a shared session")
    bob.type_into("Code or link", code)
    bob.click("Join")
    bob.see("Waiting for alice")
    check = bob.text_matching(r"(?<=Check code )[0-9 ]+")
    alice.see("bob asks to join")
    alice.see("Check code " + check)
    alice.click("Let in")
    bob.see("alice let you in")

    alice.click_terminal()
    alice.type("echo typed-by-alice > from-alice.txt")
    alice.press("Return")
    world.check(world.file_on_server("from-alice.txt") == "typed-by-alice\n", "Alice's command ran")
    bob.see("echo typed-by-alice")

    bob.click("Ask for control")
    alice.see("bob asks to type")
    alice.click("Give control")
    bob.see("You have control")
    bob.click_terminal()
    bob.type("echo typed-by-bob > from-bob.txt")
    bob.press("Return")
    world.check(world.file_on_server("from-bob.txt") == "typed-by-bob\n", "Bob's command ran on Alice's server")
    alice.see("echo typed-by-bob")

    alice.click("Take back control")
    bob.see("alice took back control.")
    alice.click("Stop sharing")
    bob.see("The session has ended.")
