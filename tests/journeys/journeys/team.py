"""Alice makes a team and invites Bob by mail; Bob accepts on his laptop. Alice checks Bob's key
by three groups of his fingerprint that he reads to her, and grants him access with her vault
password. She copies two servers into the Team vault, choosing Copy rather than Move, one with its
saved password; Bob checks Alice's key the same way, sees both and connects to that one without
typing a password. He keeps that session as a workgroup: it is on his laptop's Workgroups page,
and on his phone's once he signs in there, where the Team page lists the team and Alice in it. Alice removes Bob from the team: the servers leave his
laptop and he is told."""

from _shared import add_server, read_out_fingerprint, sign_in, sign_up, signed_up_with_server

ALICE_PASSWORD = "correct horse battery staple 42"
BOB_PASSWORD = "a different horse entirely 17"


def journey(world):
    alice, bob, bob_phone = world.start_devices(("alice-laptop", "desktop"), ("bob-laptop", "desktop"),
                                                ("bob-phone", "phone"))
    signed_up_with_server(world, alice, "alice@example.test", ALICE_PASSWORD, name="team-box")
    bob_key = sign_up(world, bob, "bob@example.test", BOB_PASSWORD)
    bob.click("No thanks")
    add_server(alice, "team-notes", "10.0.0.8")
    alice.click("Close")
    alice.see("team-notes")

    alice.press("ctrl+comma")
    alice.click("Team")
    alice.type_into("Name", "Ops Crew")
    alice.click("Create team")
    alice.scroll_to("Members", over="Require two-factor for everyone")
    alice.click("Invite")
    alice.type_into("Email", "bob@example.test")
    alice.click("Send")
    invite = world.mail_to("bob@example.test")
    world.check("Ops Crew" in invite.text, "the invitation mail names the team")

    bob.press("ctrl+comma")
    bob.click("Team")
    bob.see("You are invited to join “Ops Crew”")
    bob.click("Accept")
    bob.see("Waiting for access")

    alice.click("bob@example.test, 3/4 · You confirm the fingerprint")
    read_out_fingerprint(alice, bob)
    alice.see("The groups are the same")
    alice.type_into("Password", ALICE_PASSWORD)
    alice.click("Grant")
    alice.see("Active")

    alice.click("Add servers to the Team vault")
    alice.click("team-box")
    alice.click("team-notes")
    alice.click("Next")
    alice.see("Move or copy")
    alice.click("How")
    alice.click("Copy", near="Move")
    alice.see("Servers: 2, groups: 0, logins: 1")
    alice.click("Copy")
    alice.do_not_see("Move or copy")

    bob.press("ctrl+w")
    bob.click("Verify")
    read_out_fingerprint(bob, alice)
    bob.see("The groups are the same")
    bob.click("Verify", near="Cancel")
    bob.see("team-notes", timeout=60)
    bob.double_click("team-box")
    bob.click("Trust and connect")
    bob.see("Connected")

    # The tab's menu: the tab beside the Files tab, not the connect screen's title as it fades.
    bob.right_click("team-box", near="Files")
    bob.click("More")
    bob.click("Save as workgroup")
    bob.type_into("Name", "night shift")
    bob.click("Save")
    bob.do_not_see("Save as workgroup")

    bob.click("All vaults")
    bob.see("team-notes")
    bob.click("Workgroups")
    # Its tab is shown under the name too: the page's line of servers is the page's own.
    bob.see("night shift")
    bob.see("1 server")
    bob.click("Servers")
    bob.see("team-notes")
    sign_in(bob_phone, "bob@example.test", BOB_PASSWORD, bob_key)
    bob_phone.click("No thanks")
    bob_phone.click("Menu")
    bob_phone.click("Workgroups")
    bob_phone.see("night shift", timeout=60)
    bob_phone.click("Menu")
    bob_phone.click("Team")
    bob_phone.see("Ops Crew")
    bob_phone.see("alice@example.test")

    alice.click("Can edit · Active")
    alice.click("Remove from team")
    alice.click("Remove")
    bob.see("You are no longer in “Ops Crew”", timeout=60)
    bob.do_not_see("team-notes")
