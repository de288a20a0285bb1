"""Pat's phone has a touch screen. Pat sets it up with a keyboard plugged in: a vault, a custom key
"Disk" that runs df, and the build box with its password. In the session the key bar shows under
the terminal, as it does with a keyboard; Pat works with its keys by touch: Ctrl then c stops a
sleep, Esc leaves vim's insert mode, Tab completes a file name, Up brings back the last command and
Left moves back into it. With "Key bar with a keyboard" set to Hide, the bar goes while the keyboard is
in use. Pat unplugs the keyboard and starts the app again: with only the touch screen the bar is
there, Hide or not, and its custom key, found by swiping the strip, runs df on the server."""

from _shared import phone_open_session, phone_with_server

PASSWORD = "saffron kettle river nine"


def journey(world):
    world.put_server_file("notes.txt", "first line of the notes\n")
    world.put_server_file(".profile", "exec bash\n")
    phone, server = phone_with_server(world, ("pat-phone", "phone", "touch screen"), PASSWORD, keep_password=True)
    phone.click("Profile")
    phone.click("Keyboard")
    phone.click("Custom keys")
    phone.click("New custom key")
    phone.type_into("Name", "Disk")
    phone.type_into("Sequence", "df -h ~\\r")
    phone.click("Done")
    phone.see("df -h ~\\r")
    phone.click("Vaults")
    phone_open_session(phone, "build box", server, by_touch=True, asks_password=False)

    phone.type("sleep 300")
    phone.press("Return")
    phone.tap("Ctrl")
    phone.type("c")
    phone.see("^C")
    phone.type("echo stopped $?")
    phone.press("Return")
    phone.see("stopped 130")

    phone.type("vim notes.txt")
    phone.press("Return")
    phone.see("first line of the notes")
    phone.type("ofrom the key bar")
    phone.tap("Esc")
    phone.type(":wq")
    phone.press("Return")
    phone.do_not_see("first line of the notes")
    world.check(world.server_file("notes.txt") == "first line of the notes\nfrom the key bar\n",
                "Esc left insert mode and vim wrote the line")

    phone.type("cat note")
    phone.tap("Tab")
    phone.press("Return")
    phone.see("from the key bar")
    phone.tap("Up arrow")
    for _ in range(5):  # back over the space the completion added and "txt."
        phone.tap("Left arrow")
    phone.type("-2")
    phone.press("Return")
    phone.see("notes-2.txt: No such file")

    phone.tap("Back")
    phone.tap("Profile")
    phone.tap("Keyboard")
    phone.tap("Key bar with a keyboard")
    phone.tap("Hide")
    phone.tap("Vaults")
    phone.tap("build box")
    phone.see("Session overview")
    phone.do_not_see("Esc")

    phone.close_app()
    phone.see_app_end()
    phone.start_app()
    phone.tap("build box")
    phone.see("Session overview")
    phone.see("Esc")
    phone.swipe("Esc")
    phone.tap("Disk")
    phone.see("Filesystem")
