"""Pat keeps three sessions to the build box open on the phone. The session overview shows them as
tiles, which a screen reader reads by their names, with a "New session" cell after them. Pat taps
the second tile and its session opens; in the overview again, a long press on the third tile gives
its menu, where Duplicate opens a fourth session and the overview goes into it; in the overview
again the fourth tile is there, and Close session on the second one takes its tile away."""

from _shared import phone_in_session

PASSWORD = "saffron kettle river nine"


def journey(world):
    phone, _ = phone_in_session(world, ("pat-phone", "phone", "touch screen"), PASSWORD, keep_password=True)
    for name in ("build box 2", "build box 3"):
        phone.tap("New session")
        phone.tap("build box", near="Recent")
        phone.see(f"{name}, 127.0.0.1")

    phone.tap("Session overview")
    phone.see("Select")
    for name in ("build box, 127.0.0.1", "build box 2, 127.0.0.1", "build box 3, 127.0.0.1", "New session"):
        phone.see(name)
    phone.tap("build box 2, 127.0.0.1")
    phone.do_not_see("Select")
    phone.see("build box 2, 127.0.0.1")

    phone.tap("Session overview")
    phone.see("Select")
    phone.long_press("build box 3, 127.0.0.1")
    phone.tap("Duplicate")
    phone.do_not_see("Select")
    phone.see("build box 4, 127.0.0.1")

    phone.tap("Session overview")
    phone.see("Select")
    phone.see("build box 4, 127.0.0.1")
    phone.long_press("build box 2, 127.0.0.1")
    phone.tap("Close session")
    phone.do_not_see("build box 2, 127.0.0.1")
    for name in ("build box, 127.0.0.1", "build box 3, 127.0.0.1", "build box 4, 127.0.0.1"):
        phone.see(name)
