"""A device's on-screen keyboard: an input method on the device's D-Bus session, where Qt's IBus
input context finds one (the IBus portal's name, `IBUS_USE_PORTAL`). What the person types on it
is committed text, as a phone's on-screen keyboard hands a word to the app: Qt gives it to the
focused widget as an input-method event, never as key presses of a physical keyboard. It answers
every key press of a physical keyboard "not taken", so such keys reach the app as before.

Run as a process of its own on the device's bus (Debian's python3 with GLib's bindings): it
prints "ready" once it owns the name, then reads one JSON text a line on stdin and commits it to
the input context that has the focus, answering "done" (or "no input context" before the app made one)."""

import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.IBus"
CONTEXT = "org.freedesktop.IBus.InputContext"
XML = f"""
<node>
  <interface name="org.freedesktop.IBus.Portal">
    <method name="CreateInputContext">
      <arg direction="in" type="s" name="client"/>
      <arg direction="out" type="o" name="context"/>
    </method>
  </interface>
  <interface name="{CONTEXT}">
    <method name="ProcessKeyEvent">
      <arg direction="in" type="u"/><arg direction="in" type="u"/><arg direction="in" type="u"/>
      <arg direction="out" type="b"/>
    </method>
    <method name="SetCursorLocation">
      <arg direction="in" type="i"/><arg direction="in" type="i"/>
      <arg direction="in" type="i"/><arg direction="in" type="i"/>
    </method>
    <method name="SetCursorLocationRelative">
      <arg direction="in" type="i"/><arg direction="in" type="i"/>
      <arg direction="in" type="i"/><arg direction="in" type="i"/>
    </method>
    <method name="FocusIn"/>
    <method name="FocusOut"/>
    <method name="Reset"/>
    <method name="Enable"/>
    <method name="Disable"/>
    <method name="Destroy"/>
    <method name="SetCapabilities"><arg direction="in" type="u"/></method>
    <method name="SetEngine"><arg direction="in" type="s"/></method>
    <method name="SetSurroundingText">
      <arg direction="in" type="v"/><arg direction="in" type="u"/><arg direction="in" type="u"/>
    </method>
    <signal name="CommitText"><arg type="v"/></signal>
  </interface>
</node>"""


class Keyboard:
    def __init__(self, connection):
        self.connection = connection
        self.info = Gio.DBusNodeInfo.new_for_xml(XML)
        self.contexts = 0
        # Qt has one input context and tells it when an input-method field takes the focus.
        self.focused = None
        connection.register_object("/org/freedesktop/IBus", self.info.lookup_interface("org.freedesktop.IBus.Portal"),
                                   self.portal_call)

    def portal_call(self, connection, sender, path, interface, method, parameters, invocation):
        self.contexts += 1
        context = f"/org/freedesktop/IBus/InputContext_{self.contexts}"
        connection.register_object(context, self.info.lookup_interface(CONTEXT), self.context_call)
        self.focused = context
        invocation.return_value(GLib.Variant("(o)", (context,)))

    def context_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "ProcessKeyEvent":
            invocation.return_value(GLib.Variant("(b)", (False,)))
            return
        if method == "FocusIn":
            self.focused = path
        invocation.return_value(None)

    def commit(self, text):
        if self.focused is None:
            return "no input context"
        attributes = GLib.Variant("(sa{sv}av)", ("IBusAttrList", {}, []))
        said = GLib.Variant("(sa{sv}sv)", ("IBusText", {}, text, attributes))
        self.connection.emit_signal(None, self.focused, CONTEXT, "CommitText", GLib.Variant("(v)", (said,)))
        self.connection.flush_sync(None)
        return "done"


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    keyboard = Keyboard(connection)

    def owned(*_):
        print("ready", flush=True)

    def lost(*_):
        print("the name is taken", flush=True)
        loop.quit()
    Gio.bus_own_name_on_connection(connection, NAME, Gio.BusNameOwnerFlags.NONE, owned, lost)

    def line(channel, _condition):
        text = channel.readline()
        if not text:
            loop.quit()
            return False
        print(keyboard.commit(json.loads(text)), flush=True)
        return True
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                      line)
    loop.run()


if __name__ == "__main__":
    main()
