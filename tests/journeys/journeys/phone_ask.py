"""Pat asks for commands in plain words on the phone, where no AI model is installed. From the key
bar's More sheet, "Ask for a command" answers "list the files in this folder" from the command
library and says that the model is not on this device; the chosen ls lands on the line and runs
only when Pat presses Return. Asked to "delete all docker images", which no command of the library
does, Ask says there is no good match instead of offering a command that only lists."""

from _shared import phone_in_session

PASSWORD = "saffron kettle river nine"


def journey(world):
    world.put_server_file("notes.txt", "first line of the notes\n")
    phone, _ = phone_in_session(world, ("pat-phone", "phone", "touch screen"), PASSWORD, keep_password=True)

    phone.tap("More", near="Show keyboard")
    phone.tap("Ask for a command")
    phone.see("Works on this device")
    phone.type("list the files in this folder")
    phone.press("Return")
    phone.see("The AI model is not on this device")
    phone.tap("ls -la")
    phone.do_not_see("Works on this device")
    # Waiting on the line, not run: no listing yet (its first line, which no long name wraps).
    phone.do_not_see("total ")
    phone.press("Return")
    phone.see("total ")

    phone.tap("More", near="Show keyboard")
    phone.tap("Ask for a command")
    phone.see("Works on this device")
    phone.type("delete all docker images")
    phone.press("Return")
    phone.see("No good match in the library")
    phone.do_not_see("docker ps")
