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


def phone_with_server(world, device, password, name="build box", keep_password=False, port=None):
    """A phone's first start (`device` as `world.start_devices` takes it: its name, "phone" and what
    it has) with the journeys' SSH server added from the phone's form as `name`, its password kept
    when `keep_password` (at another port than the server's when `port` is given); gives the person
    at the phone and the server."""
    phone = world.start_devices(device)
    server = world.ssh_server()
    phone_first_start(phone, password)
    phone_add_server(phone, name, server, password=server.password if keep_password else None, port=port)
    phone.see(name)
    return phone, server


def phone_open_session(phone, name, server, first=True, by_touch=False, asks_password=True):
    """Taps the server (by touch on a touch screen), trusts its key the first time and signs in with
    its password when it asks: the terminal page opens."""
    if by_touch:
        phone.tap(name)
    else:
        phone.click(name)
    if first:
        phone.see("Trust this server?")
        if by_touch:
            phone.tap("Trust and connect")
        else:
            phone.click("Trust and connect")
    if asks_password:
        phone.see("password")
        phone.type(server.password)
        phone.press("Return")
    phone.see("Session overview")


def phone_in_session(world, device, password, name="build box", keep_password=False):
    """A phone's first start with the SSH server added as `name` and its first session open on
    the terminal page (tapped on a phone with a touch screen); gives the person and the server."""
    phone, server = phone_with_server(world, device, password, name, keep_password)
    phone_open_session(phone, name, server, by_touch="touch screen" in device, asks_password=not keep_password)
    return phone, server
