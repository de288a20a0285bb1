"""Alice tells us what she thinks of the app. From the Help menu she rates it four stars, writes
a message and sends it to our server, which thanks her. The same form opens from the command
palette."""

from _shared import sign_up

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
FORM = "Tell us what works and what does not. We read every message."


def journey(world):
    laptop = world.start_devices(("alice-laptop", "desktop"))
    sign_up(world, laptop, EMAIL, PASSWORD)
    laptop.click("No thanks")

    laptop.click("Help")
    laptop.click("Rate and send feedback")
    laptop.see(FORM)
    laptop.click("4 out of 5")
    laptop.type_into("Message", "Pinned tabs would help")
    laptop.click("Send")
    laptop.see("Thank you. Your feedback has been sent.")
    laptop.click("Close")
    laptop.do_not_see("Thank you. Your feedback has been sent.")

    laptop.press("ctrl+shift+k")
    laptop.type("Rate and send feedback")
    laptop.press("Return")
    laptop.see(FORM)
    laptop.click("Cancel")
    laptop.do_not_see(FORM)
