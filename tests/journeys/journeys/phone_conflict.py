"""Alice has her laptop and her phone on one account. While the sync server is down she renames
the build server on her phone and puts the phone away, then gives it another name on her laptop.
Once the server is back the laptop's name reaches it first; when the phone opens again it keeps
both versions: its vaults tab says there is a conflict, the conflicts page shows the two names,
and she keeps the phone's. The laptop then shows that name too."""

from _shared import add_server, sign_in, sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    laptop, phone = world.start_devices(("alice-laptop", "desktop"), ("alice-phone", "phone", "touch screen"))
    secret_key = sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")
    add_server(laptop, "build-box", "10.0.0.7")
    laptop.see("build-box")

    sign_in(phone, EMAIL, PASSWORD, secret_key)
    phone.click("No thanks")
    phone.see("build-box", timeout=60)

    world.stop_sync_server()
    phone.long_press("build-box")
    phone.tap("Edit")
    phone.type_into("Name", "box-from-phone")
    phone.tap("Done")
    phone.see("box-from-phone")
    phone.close_app()

    laptop.click("Edit", near="build-box")
    laptop.type_into("Name", "box-from-laptop")
    laptop.press("Return")
    laptop.see("Offline", timeout=90)

    world.start_sync_server()
    laptop.do_not_see("Offline", timeout=120)
    laptop.see("box-from-laptop")

    phone.start_app()
    phone.tap("1 conflict", timeout=90)
    phone.see("The same item was changed on two devices. Nothing was thrown away: choose what to keep.")
    phone.see("box-from-phone")
    phone.see("box-from-laptop")
    phone.tap("Keep this")
    phone.see("No conflicts")
    laptop.see("box-from-phone", timeout=60)
    laptop.do_not_see("box-from-laptop")
