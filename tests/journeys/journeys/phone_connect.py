"""Pat tries Quorvane on a phone. On the first start Pat makes a vault on the phone, adds the test
server from the phone's form without its password and taps it: the phone asks whether to trust the
server's key and then for the password, and the terminal page opens. Once Pat types on the
keyboard, the key bar shows its Esc, Ctrl, Tab and arrow keys under the terminal."""

from _shared import phone_in_session

PASSWORD = "saffron kettle river nine"


def journey(world):
    phone, _ = phone_in_session(world, ("pat-phone", "phone"), PASSWORD)
    phone.type("ls")
    phone.press("Return")
    for key in ("Esc", "Ctrl", "Tab", "Up arrow", "Down arrow", "Left arrow", "Right arrow"):
        phone.see(key)
