"""Lee removes two servers on the phone: one by mistake, one for good. In the trash (from the menu)
each shows its kind and the 30 days it has left; the first is restored and is back among the
servers, the second is deleted now, after a question that says it cannot be undone."""

from _shared import phone_add_server, phone_with_server

PASSWORD = "linen harbour seven owls"


def remove(phone, name):
    phone.long_press(name)
    phone.tap("Delete")
    phone.see(f"Move {name} to the trash?")
    phone.tap("Remove")


def journey(world):
    phone, server = phone_with_server(world, ("lee-phone", "phone", "touch screen"), PASSWORD, "build box")
    phone_add_server(phone, "old box", server)
    phone.see("old box")
    remove(phone, "build box")
    remove(phone, "old box")
    phone.see("No servers yet")

    phone.tap("Menu")
    phone.tap("Trash")
    phone.see("Removed items stay here for 30 days, then go for good.")
    world.check(phone.text_matching(r"^Server · 30 days$", near="build box") is not None,
                "a server just removed has its kind and 30 days left")
    phone.tap("build box")
    phone.tap("Restore")
    phone.do_not_see("build box")

    phone.tap("old box")
    phone.tap("Delete now")
    phone.see("Delete for good?")
    phone.see("old box will be gone from all your devices and cannot be restored.")
    phone.tap("Remove")
    phone.see("The trash is empty")

    phone.tap("Back")
    phone.see("build box")
    phone.do_not_see("old box")
