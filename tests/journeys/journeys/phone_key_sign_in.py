"""Pat keeps the build box on the phone without its password. From the drawer's Keys Pat generates
a key on the phone and adds it to the build box with "Add to a server": the phone asks to trust
the server and for its password, once. On the toast that follows Pat taps "Use to sign in", and
the phone says the build box now logs in with the key. Tapped again, the build box opens its
terminal with no question at all: the key signs Pat in."""

from _shared import phone_with_server

PASSWORD = "saffron kettle river nine"


def journey(world):
    phone, server = phone_with_server(world, ("pat-phone", "phone"), PASSWORD)

    phone.click("Menu")
    phone.click("Keys")
    phone.click("Generate key")
    phone.click("Generate key", near="Add existing key")
    phone.type_into("Name", "phone key")
    phone.click("Generate")
    phone.click("phone key")
    phone.click("Add to a server")
    phone.click("build box")
    phone.click("Trust and connect")
    phone.type_into("Password", server.password)
    phone.click("Continue")
    # The toast offers its action for a few seconds: Pat reads it and taps at once.
    phone.click("Use to sign in", near="Key added to build box")
    phone.see("build box now logs in with this key")
    world.check("phone key" in world.server_file(".ssh/authorized_keys"), "the key is on the server")

    phone.do_not_see("now logs in")
    phone.click("Keys")
    phone.click("Menu")
    phone.click("Servers")
    phone.click("build box")
    phone.see("Session overview")
    phone.do_not_see("password")
