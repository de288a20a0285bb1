"""Pat looks for a command run earlier on the build box, on the phone. From the drawer, Command
history opens the History page itself (its "Keep command history" switch, the command), and its
back button, which a screen reader reads as "Back", leads back to the Connections tab. In the session, the side panel's History lists the
same command; its "All history" opens the whole History page, and Back returns to the panel."""

from _shared import phone_in_session

PASSWORD = "saffron kettle river nine"


def journey(world):
    phone, _ = phone_in_session(world, ("pat-phone", "phone", "touch screen"), PASSWORD, keep_password=True)
    phone.type("echo from the history")
    phone.press("Return")
    phone.tap("Back")

    phone.tap("Menu")
    phone.tap("Command history")
    phone.see("Keep command history")
    phone.see("echo from the history")
    phone.do_not_see("not available yet")
    phone.tap("Back")
    phone.do_not_see("echo from the history")
    phone.see("Connections")

    phone.tap("Vaults")
    phone.tap("build box")
    phone.see("Session overview")
    phone.tap("Side panel")
    phone.tap("History")
    phone.see("echo from the history")
    phone.tap("All history")
    phone.see("Keep command history")
    phone.tap("Back")
    phone.do_not_see("Keep command history")
    phone.see("All history")
