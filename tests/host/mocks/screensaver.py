'''A stand-in for the desktop's org.freedesktop.ScreenSaver: inhibition cookies and whether
the screen is locked (the "active" parameter, or SetActive on the mock interface).'''

import dbus

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.active = bool(parameters.get('active', False))
    mock.cookie = 0

    def inhibit(self, application, reason):
        self.cookie += 1
        return dbus.UInt32(self.cookie)

    def get_active(self):
        return dbus.Boolean(self.active)

    def set_active(self, active):
        self.active = bool(active)
        self.EmitSignal(MAIN_IFACE, 'ActiveChanged', 'b', [dbus.Boolean(self.active)])

    mock.AddMethod(MAIN_IFACE, 'Inhibit', 'ss', 'u', inhibit)
    mock.AddMethod(MAIN_IFACE, 'UnInhibit', 'u', '', '')
    mock.AddMethod(MAIN_IFACE, 'GetActive', '', 'b', get_active)
    mock.AddMethod('org.freedesktop.DBus.Mock', 'SetActive', 'b', '', set_active)
