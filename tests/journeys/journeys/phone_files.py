"""Sam looks at the files of a server from the phone's Connections tab: the folders of the
server's home, a file downloaded to the phone, and a file from the phone uploaded to the server."""

from _shared import phone_with_server

PASSWORD = "copper lantern twelve moths"
JUNE = "june: 42 builds, 0 broken\n"


def journey(world):
    world.put_server_file("reports/june.txt", JUNE)
    phone, server = phone_with_server(world, ("sam-phone", "phone"), PASSWORD)

    phone.click("Connections")
    phone.click("New connection")
    phone.click("Files of a server")
    phone.click("build box")
    phone.click("Trust and connect")
    phone.see("password")
    phone.type(server.password)
    phone.press("Return")
    phone.click("reports")
    phone.click("More")
    phone.click("Select")
    phone.click("june.txt")
    phone.click("Download")
    phone.see("1 file saved")
    world.check(phone.saved_text("june.txt") == JUNE, "the phone holds the server's june.txt")

    # Back in the home folder, the copy on the phone goes up beside the reports.
    phone.click(server.user)
    phone.click("Upload")
    phone.double_click("Documents")
    phone.click("june.txt")
    phone.click("Open")
    phone.see("1 file uploaded")
    world.check(world.server_file("june.txt") == JUNE, "the server holds the phone's june.txt in its home")
    phone.see("june.txt")
