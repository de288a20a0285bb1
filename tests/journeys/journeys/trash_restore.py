"""Alice deletes a server on her laptop by mistake. On her second computer she finds it in the
trash and restores it; it is back on both."""

from _shared import add_server, sign_in, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    laptop, desk = world.start_devices(("alice-laptop", "desktop"), ("alice-desk", "desktop"))
    secret_key = sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")
    add_server(laptop, "db-primary", "10.0.0.9")
    laptop.click("Close")
    laptop.do_not_see("Hide details")

    sign_in(desk, EMAIL, PASSWORD, secret_key)
    desk.click("No thanks")
    desk.see("db-primary")

    laptop.right_click("db-primary")
    laptop.click("Delete")
    laptop.see("Move db-primary to the trash?")
    laptop.click("Remove")
    laptop.see("No servers yet")
    desk.see("No servers yet", timeout=60)

    desk.click("Trash")
    desk.see("db-primary")
    desk.click("Restore", near="db-primary")
    desk.click("Servers")
    desk.see("db-primary")
    laptop.see("db-primary", timeout=60)
