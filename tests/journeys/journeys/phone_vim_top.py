"""Pat works on the build box from the phone with full-screen programs. Pat prints three long
lines, which wrap on the narrow screen, opens notes.txt in vim, adds a line and saves it. With vim
still open Pat turns the phone on its side, where vim fills the wider terminal, and upright again,
then quits vim: the prompt comes back under the long lines, where it was, and what Pat runs there
answers below it, the long lines untouched. Then top shows the server's processes until Pat
presses q."""

from _shared import phone_in_session

PASSWORD = "saffron kettle river nine"


def journey(world):
    world.put_server_file("notes.txt", "first line of the notes\n")
    phone, _ = phone_in_session(world, ("pat-phone", "phone"), PASSWORD)

    phone.type("for n in 1 2 3; do printf '%0300d|END%s\\n' 0 $n; done")
    phone.press("Return")
    phone.see("|END3")
    phone.type("vim notes.txt")
    phone.press("Return")
    phone.see("first line of the notes")
    phone.press("o")
    phone.type("a line from the phone")
    phone.press("Escape")
    phone.type(":w")
    phone.press("Return")
    phone.see("written")
    world.check("a line from the phone" in world.server_file("notes.txt"), "vim saved the line on the server")

    phone.turn_device()
    phone.see("a line from the phone")
    phone.turn_device()
    phone.see("a line from the phone")
    phone.type(":q")
    phone.press("Return")
    phone.do_not_see("a line from the phone")
    phone.type("echo mark$((6 * 7))")
    phone.press("Return")
    phone.see("mark42")
    rows = phone.read_terminal()
    ends = [i for i, row in enumerate(rows) if row[-5:] in ("|END1", "|END2", "|END3")]
    answer = [i for i, row in enumerate(rows) if row == "mark42"]
    world.check(len(ends) == 3 and len(answer) == 1 and ends[-1] < answer[0],
                f"the prompt after vim is under the long lines, which are whole: {rows}")

    phone.type("top")
    phone.press("Return")
    phone.see("load average")
    phone.press("q")
    phone.do_not_see("load average")
