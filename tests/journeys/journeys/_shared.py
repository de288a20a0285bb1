"""Steps several journeys take on their way to what they are about."""


def sign_up(world, person, email, password):
    """A new account on this device, through the first screens; gives back the Secret Key the kit
    shows. The kit is copied, which is enough to go on."""
    person.see("Welcome to Quorvane")
    person.click("Create account")
    person.type_into("Email", email)
    person.click("Continue")
    person.see("Check your email")
    person.type_into("Code", world.mail_to(email).code())
    person.see("Choose a vault password")
    person.type_into("Vault password", password)
    person.type_into("Repeat password", password)
    person.click("Create account")
    person.see("Save your recovery kit")
    secret_key = person.text_matching(r"Q1-[A-Z0-9-]+")
    person.click("Copy instead")
    person.click("Continue")
    person.see("No servers yet")
    return secret_key


def sign_in(person, email, password, secret_key):
    """An account made on another device, signed in to here with its password and Secret Key."""
    person.see("Welcome to Quorvane")
    person.click("Sign in")
    person.type_into("Email", email)
    person.type_into("Vault password", password)
    person.click("Sign in")
    person.see("This device needs your Secret Key")
    person.type_into("Secret Key", secret_key)
    person.click("Continue")


def add_server(person, name, address, port=None, user=None, password=None):
    """A new server from the servers page's "New server", saved; what is not given stays as the
    form has it."""
    person.click("New server")
    person.type_into("Address", address)
    person.type_into("Name", name)
    if port is not None:
        person.type_into("Port", str(port))
    if user is not None:
        person.type_into("User", user)
    if password is not None:
        person.type_into("Password", password)
    person.click("Save")


def signed_up_with_server(world, person, email, password, name="web-1"):
    """Signed up on a fresh device, past the statistics question, with the journeys' SSH server
    saved as `name` with its password; gives the server."""
    sign_up(world, person, email, password)
    person.click("No thanks")
    server = world.ssh_server()
    add_server(person, name, server.host, port=server.port, user=server.user, password=server.password)
    person.see(name)
    return server


def open_account_page(person):
    """Settings › Account: Settings opened with the keyboard (Ctrl+,) at General, then its sidebar."""
    person.press("ctrl+comma")
    person.see("Language")
    person.click("Account")


def read_out_fingerprint(asker, teller):
    """The asker's screen asks for three numbered groups of the teller's fingerprint; the teller
    reads each out from the numbered boxes on their screen and the asker types it in."""
    first = asker.text_matching(r"(?<=groups )\d+")
    second = asker.text_matching(r"(?<=groups \d, )\d+")
    third = asker.text_matching(r"(?<=groups \d, \d and )\d+")
    for number in (first, second, third):
        spelled = teller.text_matching(r"(?<=^Group " + number + r": )[0-9A-Za-z ]+")
        group = ""
        for letter in spelled:
            if letter != " ":
                group += letter
        asker.type_into("Group " + number, group)


def phone_first_start(phone, password):
    """A first start on a phone: a vault on this device only, its kit copied, no statistics."""
    phone.see("Welcome to Quorvane")
    phone.click("Create a vault on this device")
    phone.type_into("Vault password", password)
    phone.type_into("Repeat password", password)
    phone.click("Create vault")
    phone.click("Copy instead")
    phone.click("Continue")
    phone.click("No thanks")


def phone_add_server(phone, name, server, password=None, port=None):
    """A server from the phone's New server form, with its password or without (at another port
    than the server's when `port` is given)."""
    phone.click("New server")
    phone.see("New group")
    phone.click("New server", near="New group")
    phone.type_into("Address", server.host)
    phone.type_into("Name", name)
    phone.type_into("Port", str(port if port is not None else server.port))
    phone.type_into("User", server.user)
    if password is not None:
        phone.type_into("Password", password)
    phone.click("Done")


def phone_open_session(phone, name, server, first=True):
    """Taps the server and signs in with its password (trusting its key the first time): the
    terminal page opens."""
    phone.click(name)
    if first:
        phone.see("Trust this server?")
        phone.click("Trust and connect")
    phone.see("password")
    phone.type(server.password)
    phone.press("Return")
    phone.see("Session overview")
