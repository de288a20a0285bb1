'''A stand-in for the desktop portal's settings: org.freedesktop.appearance color-scheme from
the "scheme" parameter (0 no preference, 1 dark, 2 light).'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.scheme = int(parameters.get('scheme', 0))

    def read_one(self, namespace, key):
        if namespace == 'org.freedesktop.appearance' and key == 'color-scheme':
            return dbus.UInt32(self.scheme, variant_level=1)
        raise dbus.exceptions.DBusException('not found', name='org.freedesktop.portal.Error.NotFound')

    mock.AddMethod(MAIN_IFACE, 'ReadOne', 'ss', 'v', read_one)
