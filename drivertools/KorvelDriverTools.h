#ifndef KORVEL_DRIVER_TOOLS_H
#define KORVEL_DRIVER_TOOLS_H

/* The driver tools other programs (installers) call. Each logs its steps to
 * standard output and returns one of these codes:
 *   0 success
 *   1 version check: the installed driver is older than the packaged one, or
 *     none is installed
 *   2 version check: the installed driver is as new or newer; rescan: failure
 *   4 success, but a device takes the change only later: a device that a
 *     program holds (an update running) is left as it is and takes it when
 *     it next connects
 *   5 returned by Dummy
 *   6 failure
 * Dates are "month/day/year" as INF DriverVer lines write them. Removal and
 * installation need the superuser. Where they look: the driver store
 * /var/lib/korvel/driver-store, the devices under /sys and, for the removal
 * of the WinUSB driver, its udev rules in /etc/udev/rules.d. A caller that is
 * not root may move the first two with $KORVEL_DRIVER_STORE and
 * $KORVEL_SYSFS_ROOT; as root, or on someone else's behalf (through pkexec or
 * sudo, set-user-ID), the environment is ignored.
 * Not for concurrent use: two tools at once change the same system state. */

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t KorvelWinUSBVersionCheck(const wchar_t* packagedDate);
int32_t KorvelUSB64VersionCheck(const wchar_t* packagedDate);
int32_t KorvelCDVersionCheck(const wchar_t* packagedDate);

int32_t RemoveKorvelWinUSB(void);
int32_t RemoveKorvelUSB64(void);
int32_t RemoveKorvelCD(void);

int32_t InstallDriver(const wchar_t* infPath);
int32_t RescanPlugAndPlayDevices(void);
int32_t Dummy(void);

#ifdef __cplusplus
}
#endif

#endif
