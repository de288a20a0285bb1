"""Alice sends Bob a copy of one of her servers. Before the first copy she checks Bob's key: Bob
reads her three groups of his fingerprint from his Security settings. Bob opens the copy from
the sends list and adds it to his vault. A second copy Bob declines, and a third he declines and
blocks its sender."""

from _shared import read_out_fingerprint, sign_up

# A copy waits fourteen days for its receiver; its row says until when.
COPY_LIFE_DAYS = 14


def journey(world):
    alice, bob = world.start_devices(("alice-laptop", "desktop"), ("bob-laptop", "desktop"))
    sign_up(world, alice, "alice@example.test", "correct horse battery staple 42")
    alice.click("No thanks")
    sign_up(world, bob, "bob@example.test", "a different horse entirely 17")
    bob.click("No thanks")

    alice.click("New server")
    alice.type_into("Address", "10.0.0.7")
    alice.type_into("Name", "gift-box")
    alice.type_into("User", "deploy")
    alice.click("Save")
    alice.click("Close")
    alice.see("gift-box")

    alice.right_click("gift-box")
    alice.see("Move to group")
    alice.click("More")
    alice.click("Send a copy...")
    alice.type_into("Their email", "bob@example.test")
    alice.click("Check fingerprint")
    alice.see("Check it is really bob@example.test")
    bob.press("ctrl+comma")
    bob.click("Security")
    bob.scroll_to("Show more", over="Find repeated sign-ins")
    bob.click("Show more")
    bob.scroll_to("My fingerprint", over="Find repeated sign-ins")
    bob.click("My fingerprint")
    read_out_fingerprint(alice, bob)
    alice.click("Mark verified")
    alice.click("Send")
    alice.see("Copy ready")
    alice.click("Done")

    bob.press("ctrl+w")
    bob.click("Sent and received copies")
    bob.see("“alice@example.test” sent you a copy of a server")
    bob.click("Add to vault")
    bob.see("Add a copy of a server")
    bob.click("Add to vault")
    bob.see("Copy added to your vault.")
    bob.press("Escape")
    bob.double_click("alice@example.test")
    bob.see("gift-box")

    alice.right_click("gift-box")
    alice.see("Move to group")
    alice.click("More")
    alice.click("Send a copy...")
    alice.type_into("Their email", "bob@example.test")
    alice.click("Send")
    alice.see("Copy ready")
    alice.click("Done")
    bob.click("Sent and received copies")
    bob.click("Decline")
    bob.click("Decline", near="Decline and block")
    bob.see("Declined")

    alice.right_click("gift-box")
    alice.see("Move to group")
    alice.click("More")
    alice.click("Send a copy...")
    alice.type_into("Their email", "bob@example.test")
    alice.click("Send")
    alice.see("Copy ready")
    alice.click("Done")
    bob.click("Decline", near="Until " + world.day_in(COPY_LIFE_DAYS))
    bob.click("Decline and block")
    bob.click("Decline and block", near="Cancel")
    bob.see("Unblock")
