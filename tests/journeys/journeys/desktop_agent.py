"""Alice lets the programs on her computer sign in with the key in her vault: she generates a key,
adds it to her server and turns on Quorvane's SSH agent in Settings. From a plain shell, ssh-add
lists the key through the socket Settings shows, and ssh asks Quorvane first: the question says
what the next ssh gets, and it gets just that. By default terminals are asked every time; with
"Remember approvals for terminals and AI tools" on, the next ssh signs in without asking; with the
key's rule at "Ask every time" each ssh is asked, and at "Always allow" none after the first."""

from _shared import signed_up_with_server

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
ASKS_EVERY_TIME = "For terminals, scripts and AI tools Quorvane asks every time."
REMEMBERS = "can use this key for 5 minutes without asking"
ASKS_AGAIN = "Quorvane will ask again next time."
ALWAYS = "can always use this key from now on."


def ssh_allowed(world, alice, socket, promise):
    """An ssh from the shell asks; the question promises `promise`; Alice allows it with her vault
    password, and ssh signs in."""
    asking = world.start_here(world.ssh_command() + " echo signed-in", socket)
    alice.see("wants to use an SSH key")
    alice.see(promise)
    alice.click("Allow")
    alice.type_into("Vault password to allow ssh to use the key laptop key", PASSWORD)
    alice.press("Return")
    status, output = world.finished_here(asking)
    world.check(status == 0 and "signed-in" in output, f"ssh signed in with the agent's key: {output}")


def to_agent_settings(alice):
    # The questions come over the main window: Settings comes to the front again.
    alice.press("ctrl+comma")
    alice.click("SSH agent")


def signs_in_without_asking(world, socket):
    status, output = world.finished_here(world.start_here(world.ssh_command() + " echo signed-in", socket))
    world.check(status == 0 and "signed-in" in output, f"the next ssh signed in without asking: {output}")


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    signed_up_with_server(world, alice, EMAIL, PASSWORD)

    alice.click("Keys")
    alice.click("New key")
    alice.press("Down")
    alice.press("Return")
    alice.type_into("Name", "laptop key")
    alice.click("Generate")
    alice.click("Add to a server")
    alice.click("web-1")
    alice.click("Trust and connect")
    alice.see("Key added to web-1")

    alice.press("ctrl+comma")
    alice.click("SSH agent")
    alice.click("Use Quorvane for SSH keys")
    socket = alice.text_matching(r"/\S*/agent\.sock")
    status, listed = world.finished_here(world.start_here("ssh-add -l", socket))
    world.check(status == 0 and "laptop key" in listed and "ED25519" in listed, f"ssh-add lists the key: {listed}")

    # By default the question says it asks every time, and the next ssh is asked again.
    ssh_allowed(world, alice, socket, ASKS_EVERY_TIME)
    ssh_allowed(world, alice, socket, ASKS_EVERY_TIME)

    to_agent_settings(alice)
    alice.click("Remember approvals for terminals and AI tools")
    ssh_allowed(world, alice, socket, REMEMBERS)
    signs_in_without_asking(world, socket)

    # The key's own rule: asked every time, then always allowed once approved. (An open list is
    # not read by a screen reader: the keyboard picks.)
    to_agent_settings(alice)
    alice.click("Remember 5 min per app")
    alice.press("Up")
    alice.press("Return")
    ssh_allowed(world, alice, socket, ASKS_AGAIN)
    ssh_allowed(world, alice, socket, ASKS_AGAIN)
    to_agent_settings(alice)
    alice.click("Ask every time")
    alice.press("Down", "Down", "Down", "Down")
    alice.press("Return")
    ssh_allowed(world, alice, socket, ALWAYS)
    signs_in_without_asking(world, socket)
