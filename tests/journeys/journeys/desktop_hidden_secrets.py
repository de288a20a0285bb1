"""Alice is about to share her screen. She turns on "Hide sensitive data" for her session and
shows a file on her server that holds an e-mail address, a server's address, a private key and the
very password Quorvane keeps for that server. The terminal shows the file with none of them: each
is covered. She selects the whole terminal and copies it: what a paste would insert has the
file's plain words and none of the secrets either."""

from _shared import add_server, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
MAIL = "billing@corp.example"
ADDRESS = "10.20.30.40"
KEY_LINES = ("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW",
             "QyNTUxOQAAACDw8Rb1k2yFQmZ0VJtq7bV5J1hS0Qe3mP4cXoLr2nA9sgAAAJgT1y0xE9ct")


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, alice, EMAIL, PASSWORD)
    alice.click("No thanks")
    server = world.ssh_server()
    world.put_server_file("notes.txt", f"contact {MAIL}\nprimary at {ADDRESS}\n"
                          f"-----BEGIN OPENSSH PRIVATE KEY-----\n{KEY_LINES[0]}\n{KEY_LINES[1]}\n"
                          f"-----END OPENSSH PRIVATE KEY-----\npw is {server.password} ok\n")
    secrets = (MAIL, ADDRESS, server.password) + KEY_LINES
    add_server(alice, "web-1", server.host, port=server.port, user=server.user, password=server.password)
    alice.see("web-1")
    alice.click("Connect")
    alice.click("Trust and connect")
    alice.see("Connected")

    alice.press("ctrl+shift+k")
    alice.type_into("Find a server, command or place", "Hide sensitive data")
    alice.press("Return")
    alice.click_terminal()
    alice.type("cat notes.txt; echo done-$((6 * 7))")
    alice.press("Return")
    alice.see("done-42")
    alice.see("pw is")
    for secret in secrets:
        alice.do_not_see(secret, timeout=2)

    alice.press("ctrl+shift+a")
    alice.press("ctrl+shift+c")
    copied = alice.clipboard()
    world.check(copied is not None and "done-42" in copied and "pw is" in copied, f"the copy holds the file: {copied}")
    for secret in secrets:
        world.check(secret not in copied, f"the copy holds no secret, but it has {secret}")
