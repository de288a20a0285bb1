"""Alice records a short session: a line, a pause, another line. In Recordings the player lists
the line she typed among its commands. She plays it, then clicks near the start of the timeline:
the player goes back there, with the first line shown and the second gone. She exports it as a
player page without a password, and as a report with a password: the page plays her session in a
browser, and the report opens with that password to a zip holding the recording and its text."""

from _shared import signed_up_with_server

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"
SEAL = "tide pool 17 lantern"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    signed_up_with_server(world, alice, EMAIL, PASSWORD)
    alice.click("Connect")
    alice.click("Trust and connect")
    alice.see("Connected")

    alice.click("Session")
    alice.click("Start recording")
    alice.see("Recording")
    alice.click_terminal()
    # The shell's arithmetic: the typed line does not read as its output.
    alice.type("echo first-$((40 + 2)); sleep 4; echo second-$((40 + 2))")
    alice.press("Return")
    alice.see("second-42")
    alice.click("Stop")

    alice.click("Personal")
    alice.click("Recordings")
    alice.click(alice.text_matching(r"^0:0[4-9]$"))
    # The player lists the line she typed among the commands, read from the screen.
    alice.see("Recognized from the text on screen")
    alice.see("deduced")
    # The pause is played whole, so that once sent back the player shows the first line alone for
    # a while (a click on the timeline plays on from there).
    alice.click("Skip pauses")
    alice.click("Play")
    alice.see("Pause")
    alice.see("second-42")
    # It has played to its end.
    alice.see("Play")
    # Back near the start: the first line shows, the second is gone until the player reaches it.
    alice.click("Position in the recording", along=0.12)
    alice.see("first-42")
    alice.do_not_see("second-42")

    alice.click("Export report")
    alice.see("Export recording")
    alice.click("Export without password")
    alice.click("Export")
    alice.type_into("File name", "session-player.html")
    alice.click("Save")
    kind, shown = world.exported_recording(alice.file_saved("session-player.html"))
    world.check(kind == "player" and "first-42" in shown and "second-42" in shown, "the page plays the session")
    alice.see("Report saved")
    alice.click("Close", near="Report saved")
    alice.do_not_see("Export recording")

    alice.click("Export report")
    alice.click("Report zip")
    alice.type_into("Password", SEAL)
    alice.click("Export")
    alice.type_into("File name", "session-report.html")
    alice.click("Save")
    kind, held = world.exported_recording(alice.file_saved("session-report.html"), SEAL)
    world.check(kind == "report" and "second-42" in held, "the report opens with its password to the session")
