"""Pat's phone has a touch screen and no keyboard plugged in: Pat types on the on-screen keyboard.
Pat sets up the build box with a keyboard at hand, then starts the app again without it. In the
session the key bar shows under the terminal; its Tab key completes a folder's name in the shell.
Pat adds shell integration from the session menu and, once its sheet is closed, types on at once
to start the shell again: the suggestion strip above the key bar then offers what lies in the
folder being typed, and a tap on a suggestion puts it on the line, which runs only when Pat taps
Return."""

from _shared import phone_with_server

PASSWORD = "saffron kettle river nine"


def journey(world):
    world.put_server_file(".profile", "exec bash\n")
    world.put_server_file("projects/alpha/src/main.c", "int main(void) { return 0; }\n")
    world.put_server_file("projects/beta/notes.txt", "the beta notes\n")
    phone, _ = phone_with_server(world, ("pat-phone", "phone", "touch screen", "on-screen keyboard"), PASSWORD,
                                 keep_password=True)
    phone.close_app()
    phone.see_app_end()

    phone.start_app()
    phone.tap("build box")
    phone.tap("Trust and connect")
    phone.see("Session overview")
    phone.see("Tab")
    phone.type_on_screen("cat projects/al")
    phone.tap("Tab")
    phone.see("cat projects/alpha/")

    phone.tap("More", near="Side panel")
    phone.tap("More", near="Share session")
    phone.tap("Shell integration")
    phone.tap("Add to ~/.bashrc")
    phone.see("Open a new session to use it")
    phone.tap("Done")
    # The terminal has the keyboard again once the sheet is gone: no tap on it first.
    phone.type_on_screen("\nclear; exec bash\n")
    phone.do_not_see("Debian GNU/Linux")
    phone.text_matching(r"(?m):~\$ *$")  # the new shell's prompt
    phone.type_on_screen("cat projects/alpha/")
    phone.see("Add src/")
    phone.tap("Add src/")
    phone.see("cat projects/alpha/src/")
    phone.tap("Add main.c")
    phone.see("cat projects/alpha/src/main.c")
    phone.do_not_see("int main")
    phone.type_on_screen("\n")
    phone.see("int main(void)")
