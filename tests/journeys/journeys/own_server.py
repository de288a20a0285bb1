"""Alice runs her own quorvane-sync. She starts Quorvane for the first time on her laptop, which
knows no server: to create her account she types her server's address next to her e-mail, and
the mailed code comes from her server. Her recovery kit names that server, on screen, in the
PDF she saves and in the text she copies."""

EMAIL = "alice@example.test"
PASSWORD = "correct horse battery staple 42"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"), told_server=False)
    server = world.sync_server_address()
    alice.see("Welcome to Quorvane")
    alice.click("Create account")
    alice.see("Create your account")
    alice.type_into("Email", EMAIL)
    alice.click("Continue")
    alice.see("Enter the address of your sync server")

    alice.type_into("Sync server", server)
    alice.click("Continue")
    alice.see("Check your email")
    alice.type_into("Code", world.mail_to(EMAIL).code())

    alice.see("Choose a vault password")
    alice.type_into("Vault password", PASSWORD)
    alice.type_into("Repeat password", PASSWORD)
    alice.click("Create account")

    alice.see("Save your recovery kit")
    alice.see(server)
    alice.click("Save kit")
    alice.type_into("File name", "my-recovery-kit.pdf")
    alice.press("Return")
    kit = alice.file_saved("my-recovery-kit.pdf")
    world.check(world.pdf_says(kit, server), "the saved kit names the account's server")
    alice.click("Copy kit")
    alice.see("Copied")
    alice.click("Continue")
    alice.see("No servers yet")
