'''A stand-in for avahi-daemon's D-Bus interface, enough for service browsing: the
services it announces come from the "services" parameter, a list of
[name, type, host, port].'''

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.Avahi'
MAIN_OBJ = '/'
MAIN_IFACE = 'org.freedesktop.Avahi.Server'
SYSTEM_BUS = False
BROWSER_IFACE = 'org.freedesktop.Avahi.ServiceBrowser'


def load(mock, parameters):
    mock.services = parameters.get('services', [])
    mock.browsers = 0

    def prepare(self, interface, protocol, stype, domain, flags):
        self.browsers += 1
        path = '/Client1/ServiceBrowser%d' % self.browsers
        self.AddObject(path, BROWSER_IFACE, {}, [])
        browser = mockobject.objects[path]
        browser.stype = str(stype)
        browser.services = self.services

        def start(obj):
            for name, kind, _host, _port in obj.services:
                if kind == obj.stype:
                    obj.EmitSignal(BROWSER_IFACE, 'ItemNew', 'iisssu',
                                   [dbus.Int32(2), dbus.Int32(0), name, kind, 'local', dbus.UInt32(0)])

        browser.AddMethod(BROWSER_IFACE, 'Start', '', '', start)
        browser.AddMethod(BROWSER_IFACE, 'Free', '', '', '')
        return dbus.ObjectPath(path)

    def resolve(self, interface, protocol, name, stype, domain, aprotocol, flags):
        for sname, kind, host, port in self.services:
            if sname == name and kind == stype:
                return (interface, protocol, name, stype, domain, host, dbus.Int32(0), '192.0.2.1',
                        dbus.UInt16(port), dbus.Array([], signature='ay'), dbus.UInt32(0))
        raise dbus.exceptions.DBusException('no such service', name='org.freedesktop.Avahi.TimeoutError')

    mock.AddMethod('org.freedesktop.Avahi.Server2', 'ServiceBrowserPrepare', 'iissu', 'o', prepare)
    mock.AddMethod(MAIN_IFACE, 'ResolveService', 'iisssiu', 'iissssisqaayu', resolve)
