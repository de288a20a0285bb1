"""Alice has an account on her laptop. On her second computer she signs in with her vault
password and the Secret Key from her recovery kit. A server she adds on the laptop shows on the
second computer, and a new name she gives it there shows on the laptop. How long each edit takes
to arrive is printed."""

from _shared import add_server, sign_in, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    laptop, desk = world.start_devices(("alice-laptop", "desktop"), ("alice-desk", "desktop"))
    secret_key = sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")

    sign_in(desk, EMAIL, PASSWORD, secret_key)
    desk.see("No servers yet")
    desk.click("No thanks")

    add_server(laptop, "build-box", "10.0.0.7")
    laptop.see("build-box")
    saved = world.now()
    desk.see("build-box", timeout=60)
    world.say(f"the new server reached the second computer in {world.now() - saved:.1f} s")

    desk.click("Edit", near="build-box")
    desk.type_into("Name", "build-box-2")
    desk.press("Return")
    renamed = world.now()
    laptop.see("build-box-2", timeout=60)
    world.say(f"the new name reached the laptop in {world.now() - renamed:.1f} s")
