"""Pat tries Quorvane on a phone. On the first start Pat makes a vault on the phone, adds the test
server from the phone's form without its password and taps it: the phone asks whether to trust the
server's key and then for the password, and the terminal page opens. Once Pat types on the
keyboard, the key bar shows its Esc, Ctrl, Tab and arrow keys under the terminal."""

PASSWORD = "saffron kettle river nine"


def journey(world):
    phone = world.start_devices(("pat-phone", "phone"))
    server = world.ssh_server()
    phone.see("Welcome to Quorvane")
    phone.click("Create a vault on this device")
    phone.type_into("Vault password", PASSWORD)
    phone.type_into("Repeat password", PASSWORD)
    phone.click("Create vault")
    phone.click("Copy instead")
    phone.click("Continue")
    phone.click("No thanks")

    phone.click("New server")
    phone.see("New group")
    phone.click("New server", near="New group")
    phone.type_into("Address", server.host)
    phone.type_into("Name", "build box")
    phone.type_into("Port", str(server.port))
    phone.type_into("User", server.user)
    phone.click("Done")
    phone.click("build box")

    phone.see("Trust this server?")
    phone.click("Trust and connect")
    phone.see("password")
    phone.type(server.password)
    phone.press("Return")
    phone.see("Session overview")
    phone.type("ls")
    phone.press("Return")
    for key in ("Esc", "Ctrl", "Tab", "Up arrow", "Down arrow", "Left arrow", "Right arrow"):
        phone.see(key)
