"""Alice starts Quorvane for the first time on her laptop, creates an account with the code she
is mailed, chooses a vault password, saves her recovery kit as a PDF, copies it too, and arrives
at her (empty) servers page."""

PASSWORD = "correct horse battery staple 42"


def journey(world):
    alice = world.start_devices(("alice-laptop", "desktop"))
    alice.see("Welcome to Quorvane")
    alice.click("Create account")
    alice.see("Create your account")
    alice.type_into("Email", "alice@example.test")
    alice.click("Continue")

    alice.see("Check your email")
    code = world.mail_to("alice@example.test").code()
    alice.type_into("Code", code)

    alice.see("Choose a vault password")
    alice.type_into("Vault password", PASSWORD)
    alice.type_into("Repeat password", PASSWORD)
    alice.see("Strong")
    alice.click("Create account")

    alice.see("Save your recovery kit")
    secret_key = alice.text_matching(r"Q1-[A-Z0-9-]+")
    alice.click("Save kit")
    alice.type_into("File name", "my-recovery-kit.pdf")
    alice.press("Return")
    kit = alice.file_saved("my-recovery-kit.pdf")
    world.check(world.pdf_says(kit, secret_key), "the saved kit holds the Secret Key shown")
    world.check(world.pdf_says(kit, "alice@example.test"), "the saved kit names the account")
    alice.click("Copy kit")
    alice.see("Copied")
    alice.click("Continue")
    alice.see("No servers yet")
